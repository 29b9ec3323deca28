/*
 * Re-emits each font-change event of the dialog as fontChange, carrying the currently selected
 * font.
 */
#include "qtreader/common/src/ui/FontDialog.h"

#include <QEvent>

FontDialog::FontDialog(QWidget* parent)
    : QFontDialog(parent)
{ }

void FontDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        emit fontChange(currentFont());
        return;
    }
    QFontDialog::changeEvent(event);
}
