/*
 * Builds a vertical layout from one spacing and one uniform margin.
 */
#include "qtreader/common/src/ui/VBoxLayout.h"

VBoxLayout::VBoxLayout(int spacing, int margin, QWidget* parent)
    : QVBoxLayout(parent)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}
