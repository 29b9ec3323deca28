#include "engine/foundation/text/TableColumnFit.h"

#include <algorithm>
#include <cstddef>

int32_t TableColumnFit::minimalShare(int32_t tableWidth, int32_t columns)
{
    if (tableWidth <= 0 || columns <= 0) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<int64_t>(tableWidth) / (2 * static_cast<int64_t>(columns)));
}

std::vector<int32_t> TableColumnFit::fit(const std::vector<int32_t>& widths, const std::vector<int32_t>& spans,
                                         int32_t tableWidth)
{
    std::vector<int32_t> fitted = widths;
    int64_t columns = 0;
    int64_t unset = 0;
    int64_t set = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int64_t span = i < spans.size() ? std::max<int64_t>(spans[i], 1) : 1;
        columns += span;
        if (span > 1 || widths[i] < 0) {
            unset += span;
        } else {
            set += widths[i];
        }
    }
    if (set <= 0 || columns <= 0) {
        return fitted;
    }
    const int64_t width = std::max(tableWidth, 0);
    const int64_t share = width / (2 * columns);
    const int64_t room = std::max<int64_t>(width - unset * share, 0);
    // Widths the table holds are the book's own, however little they leave the other columns, unless they leave
    // them nothing.
    if (set <= room || set < width) {
        return fitted;
    }
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const int64_t span = i < spans.size() ? std::max<int64_t>(spans[i], 1) : 1;
        if (span == 1 && fitted[i] >= 0) {
            fitted[i] = static_cast<int32_t>(fitted[i] * room / set);
        }
    }
    return fitted;
}
