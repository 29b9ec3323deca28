/*
 * Forwards enter, leave, press and double click on a row label as signals tagged with its name and
 * id, without calling QLabel's own handlers.
 */
#include "qtreader/common/src/ui/LabelWidget.h"

#include <QMouseEvent>

LabelWidget::LabelWidget(qint64 id, QWidget* parent)
    : QLabel(parent)
    , id(id)
{ }

void LabelWidget::enterEvent(QEvent* event)
{
    emit enter(name, id, this, event);
}

void LabelWidget::leaveEvent(QEvent* event)
{
    emit leave(name, id, this, event);
}

void LabelWidget::mousePressEvent(QMouseEvent* event)
{
    emit mousePress(name, id, this, event);
}

void LabelWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClick(id, this, event);
}
