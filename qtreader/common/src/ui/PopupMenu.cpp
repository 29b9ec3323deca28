#include "qtreader/common/src/ui/PopupMenu.h"

#include <QShowEvent>

PopupMenu::PopupMenu(QWidget* anchor, QWidget* parent)
    : QMenu(parent)
    , anchor(anchor)
{ }

// The move comes after QMenu::showEvent, so it shifts the position the menu was given for this
// showing; it repeats each time the menu opens.
void PopupMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    if (anchor != nullptr) {
        move(x() + anchor->width() - 20, y());
    }
}
