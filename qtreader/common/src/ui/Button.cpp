/*
 * Implements Button, whose right-click runs its own menu and whose pointer entry and exit are
 * re-emitted as signals. Three factories return it preconfigured, and createIconLabelButton builds
 * on createMenuButton by laying a centred label over the button.
 */
#include "qtreader/common/src/ui/Button.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPair>

Button::Button(const QString& text, const QFont& font, QWidget* parent)
    : QPushButton(parent)
    , menu(new QMenu(this))
{
    setText(text);
    setFont(font);
}

void Button::contextMenuEvent(QContextMenuEvent* event)
{
    // The event's position is ignored: exec() uses the current global cursor position and blocks
    // until the menu closes.
    Q_UNUSED(event)
    menu->exec(QCursor::pos());
}

void Button::enterEvent(QEvent* event)
{
    emit enter(event);
}

void Button::leaveEvent(QEvent* event)
{
    emit leave(event);
}

Button* createMenuButton(const QSize& size)
{
    auto* button = new Button(QString(), QFont(), nullptr);
    button->setFixedSize(size);
    return button;
}

Button* createToolButton(const QString& text, const QString& toolTip, const QSize& size, QWidget* parent)
{
    // Created without a parent and attached afterwards; when `parent` is null the caller owns the
    // button.
    auto* button = new Button(QString(), QFont(), nullptr);
    button->setToolTip(toolTip);
    button->setParent(parent);
    button->setFixedSize(size);
    button->setText(text);
    return button;
}

QPair<Button*, QLabel*>* createIconLabelButton(const QSize& size, const QString& objectName, const QString& toolTip,
                                               QWidget* parent)
{
    Button* button = createMenuButton(size);
    button->setParent(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(button);
    // The label matches the button's fixed size, so it covers the whole face of the button.
    label->setFixedSize(size);
    label->setMargin(0);
    label->setContentsMargins(0, 0, 0, 0);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    button->setStyleSheet(QStringLiteral("QPushButton { border : none;}"));
    label->setStyleSheet(QStringLiteral("QLabel { border : none;}"));
    // The pair is a separate heap object. Deleting it frees neither widget, and the caller must
    // delete it.
    return new QPair<Button*, QLabel*>(button, label);
}
