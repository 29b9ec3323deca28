/*
 * Lays out items in rows that wrap, in the order they were added. setGeometry and heightForWidth
 * share placeItems: the first positions every item at its size hint inside the given rectangle,
 * and the second only measures the height the rows need for a width. Spacing is worked out
 * separately for each item, in this order: the layout's own value, then the parent widget's style
 * or parent layout, then the item widget's push-button spacing. The size hint and the minimum size
 * ignore wrapping and report only the largest single item plus the margins.
 */
#include "qtreader/common/src/ui/FlowLayout.h"

#include <algorithm>

#include <QWidget>

FlowLayout::FlowLayout(int margin, int horizontalSpacing, int verticalSpacing)
    : QLayout()
    , horizontalSpacing(horizontalSpacing)
    , verticalSpacing(verticalSpacing)
{
    // The same margin goes on all four sides; placeItems takes it off the rectangle before placing
    // anything.
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // Only items still in the list are deleted; an item removed through takeAt is no longer in the
    // list and stays alive.
    qDeleteAll(items);
    items.clear();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
}

int FlowLayout::count() const
{
    return items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    if (index < 0 || index >= items.size()) {
        return nullptr;
    }
    return items.at(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size()) {
        return nullptr;
    }
    return items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // An empty set of directions means the layout never asks for more space than its items' hints.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    // This makes the parent ask heightForWidth, so the widget grows taller as it gets narrower and
    // the rows wrap.
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A zero-height rectangle at the origin makes the returned value the total height. Example:
    // margins 5, two rows 20 high, vertical spacing 6: the second row's y is 5 + 20 + 6 = 31, and
    // the result is 31 + 20 - 0 + 5 = 56.
    return placeItems(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : items) {
        // expandedTo keeps the maximum of each dimension separately, so the result may take its
        // width from one item and its height from another.
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The return value is not needed here; the rectangle was already stored by the base call, so
    // geometry() reports it.
    placeItems(rect, false);
}

int FlowLayout::horizontalSpacingInUse() const
{
    return horizontalSpacing >= 0 ? horizontalSpacing : environmentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacingInUse() const
{
    return verticalSpacing >= 0 ? verticalSpacing : environmentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::environmentSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    if (owner == nullptr) {
        // -1 means no environment value was found; itemSpacing then falls back to the item
        // widget's style.
        return -1;
    }
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // Any parent that is not a widget is treated as a layout.
    return static_cast<QLayout*>(owner)->spacing();
}

int FlowLayout::itemSpacing(QLayoutItem* item, int ownSpacing, QStyle::PixelMetric metric,
                            Qt::Orientation orientation) const
{
    int spacing = ownSpacing >= 0 ? ownSpacing : environmentSpacing(metric);
    // The style fallback is used only when nothing else was found; a layout item with no widget
    // keeps -1.
    if (spacing == -1 && item->widget() != nullptr) {
        spacing = item->widget()->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation);
    }
    return spacing;
}

int FlowLayout::placeItems(const QRect& rect, bool measureOnly) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items) {
        const int spaceX = itemSpacing(item, horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing, Qt::Horizontal);
        const int spaceY = itemSpacing(item, verticalSpacing, QStyle::PM_LayoutVerticalSpacing, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // nextX includes the spacing after this item, ready for the next one.
        int nextX = x + hint.width() + spaceX;
        // The test leaves out the trailing spacing. Example: area x 0, width 100, x 70, hint width
        // 40: 110 > 100, so the item wraps. While rowHeight is 0, as on the first row, the item
        // never wraps, so it can run past the right edge.
        if (nextX - spaceX > area.x() + area.width() && rowHeight > 0) {
            x = area.x();
            // The vertical spacing used between the two rows is the one of the item that starts
            // the new row.
            y = y + rowHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            rowHeight = 0;
        }
        if (!measureOnly) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x = nextX;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // The height is measured from the rectangle's top, so it includes the top margin through
    // area.y() and then adds the bottom margin.
    return y + rowHeight - rect.y() + margins.bottom();
}
