#include "engine/foundation/text/TableColumnFit.h"

#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kNo = TableColumnFit::kNoWidth;

struct FitCase
{
    const char* what;
    std::vector<int32_t> widths;
    std::vector<int32_t> spans;
    int32_t tableWidth;
    std::vector<int32_t> fitted;
};

TEST(TableColumnFitTest, SetWidthsAreScaledDownOnlyWhereTheyLeaveTheOtherColumnsLessThanTheirShare)
{
    const FitCase cases[] = {
        {"no width set", {kNo, kNo}, {}, 600, {kNo, kNo}},
        {"widths within the table", {120, kNo, 300}, {}, 600, {120, kNo, 300}},
        {"60% and 70%", {360, 420}, {}, 600, {276, 323}},
        {"60% and 70% and a column without", {360, 420, kNo}, {}, 600, {230, 269, kNo}},
        // 100 + 500 leave nothing to the third column, less than its share of 600 / 6 = 100: 500 are shared out.
        {"nothing left", {100, 500, kNo}, {}, 600, {83, 416, kNo}},
        {"less than a share left, but something", {100, 450, kNo}, {}, 600, {100, 450, kNo}},
        {"just a share left", {100, 400, kNo}, {}, 600, {100, 400, kNo}},
        // A cell spanning columns takes its width from them: it counts as columns without a width (600 / 8 each).
        {"a spanning cell", {600, 300}, {0, 3}, 600, {375, 300}},
        {"a cell of span 1", {400, 400}, {1, 0}, 600, {300, 300}},
        {"widths of nothing", {0, 0, kNo}, {}, 600, {0, 0, kNo}},
        {"a table of no width", {100, kNo}, {}, 0, {0, kNo}},
        {"a table of negative width", {100}, {}, -20, {0}},
        {"no cells", {}, {}, 600, {}},
    };
    for (const FitCase& test : cases) {
        EXPECT_EQ(TableColumnFit::fit(test.widths, test.spans, test.tableWidth), test.fitted) << test.what;
    }
}

TEST(TableColumnFitTest, SetWidthsWithinTheTableAreKeptWhateverTheyLeaveTheOtherColumns)
{
    // A narrow column without a width (a note's number) beside one set to most of the table keeps what the set
    // widths leave it, as the book laid them out.
    const FitCase cases[] = {
        {"90% beside a column without", {kNo, 540}, {}, 600, {kNo, 540}},
        {"30% three times beside a column without", {180, 180, 180, kNo}, {}, 600, {180, 180, 180, kNo}},
        // (Unless they leave it nothing: then it keeps half an equal share.)
        {"100% beside a column without", {600, kNo}, {}, 600, {450, kNo}},
        {"one column of 100%", {600}, {}, 600, {600}},
        {"90% beside a spanning cell", {540, kNo}, {0, 2}, 600, {540, kNo}},
    };
    for (const FitCase& test : cases) {
        EXPECT_EQ(TableColumnFit::fit(test.widths, test.spans, test.tableWidth), test.fitted) << test.what;
    }
}

TEST(TableColumnFitTest, CellsAsWideAsTheTableInEveryColumnAddUpToNoOverflow)
{
    const int32_t width = 2000000000;
    const std::vector<int32_t> widths(1000, width);
    const std::vector<int32_t> fitted = TableColumnFit::fit(widths, {}, width);
    int64_t sum = 0;
    for (const int32_t each : fitted) {
        EXPECT_GE(each, 0);
        sum += each;
    }
    EXPECT_LE(sum, width);
    EXPECT_EQ(TableColumnFit::minimalShare(600, 3), 100);
    EXPECT_EQ(TableColumnFit::minimalShare(600, 0), 0);
}

TEST(TableColumnFitTest, ARowsCellsStandInTheirRealColumnsAndNeverRunPastTheTable)
{
    using Cell = TableColumnFit::RowCell;
    using Above = TableColumnFit::AboveCell;
    const std::map<int32_t, int32_t> three {{0, 200}, {1, 200}, {2, 200}};
    const struct
    {
        const char* what;
        std::vector<Cell> cells;
        std::vector<Above> above;
        std::vector<int32_t> widths;
    } cases[] = {
        {"the columns' widths", {{kNo, 0}, {kNo, 0}, {kNo, 0}}, {}, {200, 200, 200}},
        {"a set width that fits beside the other columns", {{100, 0}, {kNo, 0}, {kNo, 0}}, {}, {100, 200, 200}},
        // 480 beside two columns of 200: the set width takes what they leave.
        {"a set width past what the other columns leave", {{480, 0}, {kNo, 0}, {kNo, 0}}, {}, {200, 200, 200}},
        {"two set widths past it share it", {{300, 0}, {100, 0}, {kNo, 0}}, {}, {300, 100, 200}},
        {"two set widths past it share it alike", {{450, 0}, {150, 0}, {kNo, 0}}, {}, {300, 100, 200}},
        {"a cell spanning columns takes them", {{kNo, 2}, {kNo, 0}}, {}, {400, 200}},
        {"a spanning cell's own width does not count", {{500, 2}, {kNo, 0}}, {}, {400, 200}},
        // A cell spanning down into the row stands in column 0: the row's cells stand in columns 1 and 2.
        {"a cell spanning down shifts the row's cells",
         {{360, 0}, {kNo, 0}},
         {{0, 1, 200, true}, {1, 1, 200, false}, {2, 1, 200, false}},
         {200, 200}},
        {"a cell spanning down from a wide cell",
         {{kNo, 0}, {kNo, 0}},
         {{0, 1, 500, true}, {1, 1, 200, false}},
         {100, 0}},
        {"a cell past the columns ends at the table's edge",
         {{kNo, 0}, {kNo, 0}, {kNo, 0}, {300, 0}},
         {},
         {200, 200, 200, 0}},
        {"a cell past the columns that fits", {{kNo, 0}, {kNo, 0}, {kNo, 0}, {0, 0}}, {}, {200, 200, 200, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(TableColumnFit::rowWidths(test.cells, test.above, three, 600), test.widths);
    }
}

} // namespace
