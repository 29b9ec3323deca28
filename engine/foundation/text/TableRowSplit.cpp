/*
 * Cuts a row into parts one at a time. next holds, for each cell, the index of the first line it
 * has not yet given. Each part starts from next and ends where its lines stop fitting, so every
 * unfinished cell advances by at least one line, and the loop ends once all cells are done.
 */
#include "engine/foundation/text/TableRowSplit.h"

#include <algorithm>
#include <limits>

std::vector<TableRowSplit::Part> TableRowSplit::split(const std::vector<std::vector<Line>>& cells, int32_t firstRoom,
                                                      int32_t room, int32_t padding, int32_t extraHeight)
{
    std::vector<Part> parts;
    int32_t partRoom = firstRoom;
    std::vector<std::size_t> next(cells.size(), 0);
    for (;;) {
        Part part;
        part.first = next;
        // Starts at the largest int, so the minimum over the cells that still hold a line picks
        // the earliest element.
        part.startElement = std::numeric_limits<int32_t>::max();
        int32_t tallest = 0;
        bool any = false;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::vector<Line>& lines = cells[c];
            std::size_t j = next[c];
            if (j >= lines.size()) {
                continue;
            }
            part.startElement = std::min(part.startElement, lines[j].element);
            int64_t used = lines[j].height;
            for (++j; j < lines.size(); ++j) {
                const int64_t more = used + padding + lines[j].height;
                if (more + extraHeight > partRoom) {
                    break;
                }
                used = more;
            }
            next[c] = j;
            any = true;
            // Capping at INT32_MAX / 2 keeps tallest + extraHeight from overflowing while the
            // extra height stays within that bound.
            tallest = static_cast<int32_t>(std::max<int64_t>(tallest, std::min<int64_t>(used, INT32_MAX / 2)));
        }
        if (!any) {
            return parts;
        }
        part.end = next;
        part.height = tallest + extraHeight;
        parts.push_back(std::move(part));
        partRoom = room;
    }
}

bool TableRowSplit::firstLinesFit(const std::vector<std::vector<Line>>& cells, int32_t room, int32_t extraHeight)
{
    bool any = false;
    for (const std::vector<Line>& lines : cells) {
        if (lines.empty()) {
            continue;
        }
        // Summing in 64 bits keeps a huge line height plus the extra height from overflowing.
        if (static_cast<int64_t>(lines.front().height) + extraHeight > room) {
            return false;
        }
        any = true;
    }
    return any;
}
