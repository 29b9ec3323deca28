/*
 * Checks where the selection popup's top-left corner lands on a page of 600 by 800 with margins of
 * 40. A table drives the static SelectionPopupPlacement::place with optional start and end areas
 * on one or two pages. A second test goes through an instance that reads the geometry and page
 * mode from a handler and finds a mark's ends among the areas registered in a TextPagePair.
 * Expected points are written out as numbers, so any change to the placement rules shows up here
 * as a changed point.
 */
#include "qtreader/src/page/ui/SelectionPopupPlacement.h"

#include <memory>
#include <optional>

#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/support/RecordingReaderHandler.h"

namespace {

struct Box
{
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    bool rightToLeft = false; // the area stands in text read right to left
};

std::unique_ptr<ElementArea> makeArea(const Box& box)
{
    auto area = std::make_unique<ElementArea>();
    area->left = box.left;
    area->right = box.right;
    area->top = box.top;
    area->bottom = box.bottom;
    area->rightToLeft = box.rightToLeft;
    return area;
}

// One page of 600 x 800 with margins of 40 (text column 520 wide).
ReadAreaConfig pageOf600x800()
{
    ReadAreaConfig geometry;
    geometry.screenWidth = 600;
    geometry.screenHeight = 800;
    geometry.leftRightSpace = 40;
    geometry.readWidth = 520;
    return geometry;
}

// One row of the table: pageMode 1 is a single page 600 wide, and 2 is a spread 1200 wide. An
// empty start or end becomes a null area pointer.
struct PlacementCase
{
    const char* name;
    int32_t pageMode;
    std::optional<Box> start;
    std::optional<Box> end;
    QPoint expected;
};

// The selection menu's size.
constexpr int32_t kWidth = 210;
constexpr int32_t kHeight = 326;

// On a spread, a start too high for either side goes beside its page's text column: right of the
// left column at 40 + 520 + 5 = 565, or left of the right column at 640 − 210 = 430. Right to
// left, the popup's right edge meets the area's left, so an end at 280 gives 280 − 210 = 70.
TEST(SelectionPopupPlacementTest, PlacesBesideTheRangeByTable)
{
    // Worked numbers: below the end, the popup starts at the end's right and 5 under its bottom
    // (300, 200 gives 300, 205). The right limit is 600 − 210 − 5 = 385 and the left limit is 5.
    // Centred is ((600 − 210) / 2, (800 − 326) / 2) = (195, 237), or 495 across the spread. Above
    // the start, the top sits 346 over the start's top (400 gives 54).
    const PlacementCase cases[] = {
        {"room below the end", 1, Box {100, 120, 160, 180}, Box {280, 300, 180, 200}, {300, 205}},
        {"end near the right edge is pulled back", 1, Box {100, 120, 160, 180}, Box {480, 500, 180, 200}, {385, 205}},
        {"no area on the spread is centred", 1, std::nullopt, std::nullopt, {195, 237}},
        {"two pages centre over the spread", 2, std::nullopt, std::nullopt, {495, 237}},
        {"no room below goes above the start", 1, Box {60, 80, 400, 420}, Box {280, 300, 700, 720}, {60, 54}},
        {"above the start is clamped too", 1, Box {500, 520, 400, 420}, Box {280, 300, 700, 720}, {385, 54}},
        {"start too high on the left page of a spread",
         2,
         Box {60, 80, 100, 120},
         Box {280, 300, 700, 720},
         {565, 389}},
        {"start too high on the right page", 2, Box {700, 720, 100, 120}, Box {880, 900, 700, 720}, {430, 389}},
        // Beside the left page's text column would leave a single page: kept inside it like every other x.
        {"start too high on a single page", 1, Box {60, 80, 100, 120}, Box {280, 300, 700, 720}, {385, 389}},
        {"two pages let the end use the spread", 2, Box {700, 720, 160, 180}, Box {880, 900, 180, 200}, {900, 205}},
        {"only the end, no room below: above it, maybe negative",
         1,
         std::nullopt,
         Box {280, 300, 300, 500},
         {300, -46}},
        {"only the start, room below", 1, Box {250, 270, 160, 180}, std::nullopt, {250, 185}},
        {"only the start near the left edge", 1, Box {100, 120, 160, 180}, std::nullopt, {5, 185}},
        {"only the start near the right edge", 1, Box {400, 420, 160, 180}, std::nullopt, {385, 185}},
        {"only the start, no room below", 1, Box {250, 270, 600, 620}, std::nullopt, {250, 254}},
        // Text read right to left ends at the left: the popup ends where it ends, and starts at its start's right.
        {"right to left: below the end, leftwards",
         1,
         Box {400, 420, 160, 180, true},
         Box {280, 300, 180, 200, true},
         {70, 205}},
        {"right to left: an end near the left edge is kept in",
         1,
         Box {400, 420, 160, 180, true},
         Box {100, 120, 180, 200, true},
         {5, 205}},
        {"right to left: above the start",
         1,
         Box {500, 520, 400, 420, true},
         Box {280, 300, 700, 720, true},
         {310, 54}},
        {"right to left: only the start", 1, Box {400, 420, 160, 180, true}, std::nullopt, {210, 185}},
        {"a right-to-left word ending a left-to-right range",
         1,
         Box {60, 80, 160, 180},
         Box {280, 300, 180, 200, true},
         {70, 205}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The areas live for one iteration only, and place receives raw pointers, null where the
        // row has no box.
        const std::unique_ptr<ElementArea> start = c.start ? makeArea(*c.start) : nullptr;
        const std::unique_ptr<ElementArea> end = c.end ? makeArea(*c.end) : nullptr;
        EXPECT_EQ(SelectionPopupPlacement::place(pageOf600x800(), c.pageMode, kWidth, kHeight, start.get(), end.get()),
                  c.expected);
    }
}

// The reading area's geometry and page mode, as a test sets them.
class GeometryHandler : public RecordingReaderHandler
{
public:
    // Both values are read on each placement, so the mode change later in the test moves the last
    // result.
    ReadAreaConfig pageGeometry() override { return geometry; }
    int32_t pageMode() override { return mode; }

    ReadAreaConfig geometry = pageOf600x800();
    int32_t mode = 1;
};

TEST(SelectionPopupPlacementTest, FindsAMarksEndsOnTheSpreadShown)
{
    GeometryHandler handler;
    TextPagePair pages;
    handler.pages = &pages;
    QWidget area;
    const SelectionPopupPlacement placement(&handler, &area);

    constexpr int64_t kStart = 100000000003LL;
    constexpr int64_t kEnd = 100000000009LL;
    auto start = makeArea({60, 80, 400, 420});
    start->setCurrentNumber(kStart);
    auto end = makeArea({280, 300, 180, 200});
    end->setCurrentNumber(kEnd);
    Stress mark;
    mark.setStartNumber(kStart);
    mark.setEndNumber(kEnd);

    // Each SCOPED_TRACE stays active until the test ends, so a failure lists its own label after
    // all the earlier ones.
    SCOPED_TRACE("neither end laid out: centred");
    // With neither number registered in the pages, the result equals the table's centred
    // single-page case.
    EXPECT_EQ(placement.placeForStress(kWidth, kHeight, &mark), QPoint(195, 237));
    pages.registerArea(start.get());
    SCOPED_TRACE("only the start laid out");
    // Only the start is found: the top is 420 + 5 = 425, since 425 + 326 still fits within 800.
    EXPECT_EQ(placement.placeForStress(kWidth, kHeight, &mark), QPoint(5, 425));
    pages.registerArea(end.get());
    SCOPED_TRACE("both laid out: below the end");
    EXPECT_EQ(placement.placeForStress(kWidth, kHeight, &mark), QPoint(300, 205));
    SCOPED_TRACE("a footnote link is both ends");
    // Width 300 below the end: 300 + 300 passes 600 − 5, so x is pulled back to 600 − 300 − 5 =
    // 295. With mode 2, the 1200 spread leaves it at 300.
    EXPECT_EQ(placement.placeForRange(300, 260, end.get(), end.get()), QPoint(295, 205));
    handler.mode = 2;
    SCOPED_TRACE("two pages");
    EXPECT_EQ(placement.placeForRange(300, 260, end.get(), end.get()), QPoint(300, 205));
}

} // namespace
