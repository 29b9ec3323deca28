#ifndef READCORE_QTREADER_COMMON_SRC_UI_BUTTON_H
#define READCORE_QTREADER_COMMON_SRC_UI_BUTTON_H

#include <QFont>
#include <QPair>
#include <QPushButton>
#include <QSize>
#include <QString>

class QEvent;
class QLabel;
class QMenu;

// A push button with its own context menu (run at the global cursor position) that reports pointer enter and
// leave. Interface thread only; `menu` is a child of the button, empty until the creator adds actions.
class Button : public QPushButton
{
    Q_OBJECT
public:
    Button(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QMenu* menu;

signals:
    void enter(QEvent* event);
    void leave(QEvent* event);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A Button with empty text, the default font and no parent, fixed to `size`. The caller owns it.
Button* createMenuButton(const QSize& size);

// A Button with empty text and the default font; then the tool tip, the parent, the fixed size and finally the
// text are set. Owned by `parent` (by the caller when it is null).
Button* createToolButton(const QString& text, const QString& toolTip, const QSize& size, QWidget* parent);

// A button from createMenuButton(size) with the parent, object name, tool tip and a borderless style, holding a
// borderless label of the same size centred in a horizontal layout (margins and spacing 0); the caller puts an
// icon or text into the label. The pair is newly allocated and the caller frees it (the button itself belongs
// to `parent`, or to the caller when it is null; the label is the button's child).
QPair<Button*, QLabel*>* createIconLabelButton(const QSize& size, const QString& objectName, const QString& toolTip,
                                               QWidget* parent);

#endif // READCORE_QTREADER_COMMON_SRC_UI_BUTTON_H
