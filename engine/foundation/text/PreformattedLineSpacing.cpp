#include "engine/foundation/text/PreformattedLineSpacing.h"

#include <algorithm>

int32_t PreformattedLineSpacing::between(int32_t fontSize, int32_t lineGap, int32_t readerSpacing)
{
    // The usual line height of a face: its size and a fifth of it.
    const int32_t usual = std::max(fontSize, 0) / 5;
    return std::max(std::min(usual - std::max(lineGap, 0), readerSpacing), 0);
}
