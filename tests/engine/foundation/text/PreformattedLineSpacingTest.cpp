/*
 * Checks PreformattedLineSpacing::between against a table of font size, CSS line gap and reader's
 * spacing, one expectation per case.
 */
#include "engine/foundation/text/PreformattedLineSpacing.h"

#include <gtest/gtest.h>

namespace {

TEST(PreformattedLineSpacingTest, LinesStandAtTheUsualLineHeightOrTheBooksNeverWiderThanTheReadersSpacing)
{
    const struct
    {
        const char* name;
        int32_t fontSize;
        int32_t lineGap;
        int32_t readerSpacing;
        // In every case this is a fifth of fontSize, less lineGap, kept at zero or above and no
        // wider than readerSpacing: 20 / 5 − 2 = 2.
        int32_t between;
    } cases[] = {
        {"no CSS line height: a fifth of the size", 18, 0, 25, 3},
        {"a larger size", 30, 0, 25, 6},
        {"a size not divisible by five", 14, 0, 25, 2},
        {"a CSS line height of 1.1", 20, 2, 25, 2},
        {"a CSS line height of 1.5 leaves more than the usual gap", 18, 9, 25, 0},
        {"the reader's spacing is narrower", 18, 0, 2, 2},
        {"no reader's spacing", 18, 0, 0, 0},
        {"a size below five", 4, 0, 25, 0},
        {"nonsense lengths give nothing below zero", -10, -3, -1, 0},
    };
    for (const auto& c : cases) {
        // Tags any failure with the case's name, since all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreformattedLineSpacing::between(c.fontSize, c.lineGap, c.readerSpacing), c.between);
    }
}

} // namespace
