#ifndef READCORE_QTREADER_COMMON_SRC_UI_LABELWIDGET_H
#define READCORE_QTREADER_COMMON_SRC_UI_LABELWIDGET_H

#include <QLabel>
#include <QString>

class QEvent;
class QMouseEvent;

// A label of a list row that identifies itself in its signals by a name and a 64-bit id, so that one slot can
// serve every row. Pointer enter, leave, press and double click only emit their signal: the label's own mouse
// handling (such as text selection) does not run.
//
// Thread-safety: interface thread only. `name` and `id` are plain fields the creator sets.
class LabelWidget : public QLabel
{
    Q_OBJECT
public:
    explicit LabelWidget(qint64 id, QWidget* parent = nullptr);

    // The row's name; empty until the creator sets it.
    QString name;
    qint64 id;

signals:
    void enter(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void leave(QString name, qlonglong id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    // Carries no name.
    void doubleClick(qlonglong id, QWidget* widget, QMouseEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_LABELWIDGET_H
