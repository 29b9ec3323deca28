/*
 * Reports presses and focus changes of a line edit through signals.
 */
#include "qtreader/common/src/ui/LineEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

LineEdit::LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMouseTracking(true);
    setEnabled(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void LineEdit::mousePressEvent(QMouseEvent* event)
{
    // The base press handler is not called, so a press neither moves the text cursor nor starts a
    // selection.
    emit mousePress(event);
}

void LineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit focusIn(event);
}

void LineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit focusOut(event);
}
