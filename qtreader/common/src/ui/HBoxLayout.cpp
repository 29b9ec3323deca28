/*
 * A horizontal box layout with no parent and the toolkit's default margins and spacing.
 */
#include "qtreader/common/src/ui/HBoxLayout.h"

HBoxLayout::HBoxLayout()
    : QHBoxLayout()
{ }
