/*
 * Checks PictureLineHeight: how high a line holding a picture is when the picture stands alone,
 * sits beside text or comes before text, and how a picture is scaled, keeping its proportions, to
 * fit half the text area or a table cell.
 */
#include "engine/foundation/text/PictureLineHeight.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PictureLineHeightTest, LinesAreAsHighAsTheirPictureAloneAndAsTheTallestElementBesideText)
{
    // alone adds the spacing to the picture height, so 100 and 6 give 106; negative inputs give 0,
    // not a negative height.
    EXPECT_EQ(PictureLineHeight::alone(100, 0), 100);
    EXPECT_EQ(PictureLineHeight::alone(100, 6), 106);
    EXPECT_EQ(PictureLineHeight::alone(-5, -3), 0);
    // besideText takes the larger of the two heights and never goes below 0.
    EXPECT_EQ(PictureLineHeight::besideText(48, 100), 100); // the picture is the tallest
    EXPECT_EQ(PictureLineHeight::besideText(60, 30), 60); // the text is
    EXPECT_EQ(PictureLineHeight::besideText(-1, -1), 0);
    // The expected values equal the first two arguments plus the third times the fourth: 48 + 100
    // + 1 × 25 = 173 and 48 + 200 + 2 × 25 = 298.
    EXPECT_EQ(PictureLineHeight::beforeText(48, 100, 1, 25), 173);
    EXPECT_EQ(PictureLineHeight::beforeText(48, 200, 2, 25), 298);
    EXPECT_EQ(PictureLineHeight::beforeText(48, 0, 0, 25), 48);
}

TEST(PictureLineHeightTest, APictureBesideTextIsDrawnAtMostHalfTheTextAreaHighInProportion)
{
    const struct
    {
        const char* name;
        ImageSize size;
        int32_t readHeight;
        ImageSize drawn;
    } cases[] = {
        {"low enough: kept", {30, 100}, 800, {30, 100}},
        {"exactly half: kept", {30, 400}, 800, {30, 400}},
        {"taller: scaled", {12, 800}, 800, {6, 400}},
        {"a thin one keeps a pixel of width", {1, 2000}, 300, {1, 150}},
        {"an odd text area", {100, 100}, 81, {40, 40}},
        {"a text area of one pixel", {10, 10}, 1, {1, 1}},
        {"no size stays none", {0, 0}, 800, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageSize drawn = PictureLineHeight::besideTextSize(c.size, c.readHeight);
        EXPECT_EQ(drawn.width, c.drawn.width);
        EXPECT_EQ(drawn.height, c.drawn.height);
        // Only a scaled picture is checked here. Its line must fit within the text area, or within
        // 2 pixels when the area is smaller than that.
        if (drawn != c.size) {
            EXPECT_LE(PictureLineHeight::besideText(0, drawn.height), std::max(c.readHeight, 2)); // its line fits
        }
    }
}

TEST(PictureLineHeightTest, APictureInACellIsDrawnNoLargerThanItsRoomInProportion)
{
    const struct
    {
        const char* name;
        ImageSize size;
        int32_t maxWidth;
        int32_t maxHeight;
        ImageSize drawn;
    } cases[] = {
        {"small enough: kept", {30, 100}, 230, 665, {30, 100}},
        {"wider: scaled to the width", {1200, 300}, 230, 665, {230, 57}},
        {"taller: scaled to the height", {12, 2000}, 230, 665, {3, 665}},
        {"wider and then still taller", {1000, 2000}, 500, 100, {50, 100}},
        {"a thin one keeps a pixel", {1, 2000}, 230, 100, {1, 100}},
        {"no room keeps a pixel", {30, 100}, 0, -5, {1, 1}},
        {"no size stays none", {0, 0}, 230, 665, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageSize drawn = PictureLineHeight::inCellSize(c.size, c.maxWidth, c.maxHeight);
        EXPECT_EQ(drawn.width, c.drawn.width);
        EXPECT_EQ(drawn.height, c.drawn.height);
    }
}

} // namespace
