/*
 * Builds a grid layout with the same margin on every side and no gaps between rows or columns.
 */
#include "qtreader/common/src/ui/GridLayout.h"

GridLayout::GridLayout(int spacing, int margin, QWidget* parent)
    : QGridLayout(parent)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
    setHorizontalSpacing(0);
    setVerticalSpacing(0);
}
