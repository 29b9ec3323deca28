#ifndef READCORE_QTREADER_COMMON_SRC_UI_LINEEDIT_H
#define READCORE_QTREADER_COMMON_SRC_UI_LINEEDIT_H

#include <QLineEdit>

class QFocusEvent;
class QMouseEvent;

// A line edit that reports presses and focus changes. Focus in and out run the line edit's own handling first
// and then emit; a mouse press only emits (the line edit's own press handling does not run).
// Thread-safety: interface thread only.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);

signals:
    void mousePress(QMouseEvent* event);
    void focusIn(QFocusEvent* event);
    void focusOut(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_LINEEDIT_H
