/*
 * A list-row widget that forwards its enter, leave, press and double-click events as signals
 * tagged with its name and id. It shows its menu on a context-menu request.
 */
#include "qtreader/common/src/ui/Widget.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

Widget::Widget(QWidget* parent)
    : QWidget(parent)
    , menu(new QMenu(this))
{
    // Without this attribute, a QWidget subclass does not paint a style-sheet background.
    setAttribute(Qt::WA_StyledBackground, true);
}

Widget::Widget(qint64 id, QWidget* parent)
    : QWidget(parent)
    , id(id)
    , menu(new QMenu(this))
{
    setAttribute(Qt::WA_StyledBackground, true);
}

void Widget::setMenuStyleSheet(const QString& styleSheet)
{
    menu->setStyleSheet(styleSheet);
}

void Widget::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens at the cursor's global position, not at the event's position.
    Q_UNUSED(event)
    menu->exec(QCursor::pos());
}

void Widget::enterEvent(QEvent* event)
{
    emit enter(name, id, this, event);
}

void Widget::leaveEvent(QEvent* event)
{
    emit leave(name, id, this, event);
}

void Widget::mousePressEvent(QMouseEvent* event)
{
    emit mousePress(name, id, this, event);
}

void Widget::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClick(name, id, this, event);
}
