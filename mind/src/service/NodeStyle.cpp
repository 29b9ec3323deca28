/*
 * Builds a node's text style and reports whether every field still holds its default value.
 */
#include "mind/src/service/NodeStyle.h"

NodeStyle::NodeStyle(QObject* parent)
    : QObject(parent)
{ }

bool NodeStyle::isDefault() const
{
    // The 16 must match the fontSize initializer in the header; change both together.
    return fontSize == 16 && typeface.isEmpty() && color.isEmpty() && background.isEmpty() && !bold && !italic
        && !underline && !strikeOut;
}
