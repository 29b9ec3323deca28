#include "engine/formats/pagination/TableRowLayout.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A text width of 200 px, a word space of 1 px, text size 18; characters 10 px wide at 18 px unless said.
class TableRowLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_layout.configure(200, 1, 18);
        m_layout.startTable();
    }

    // A cell of `text` (one 10 px character per byte; '|' is a paragraph in the cell, '/' a line break).
    void cell(const std::string& text, TableRowLayout::CellStyle style = TableRowLayout::CellStyle())
    {
        m_layout.markContent();
        m_layout.startCell();
        m_layout.setCellStyle(style);
        for (const char c : text) {
            if (c == '|') {
                m_layout.breakLine();
            } else if (c == '/') {
                m_layout.addLineBreak();
            } else {
                m_layout.addCharacter(10, 18, false, std::string(1, c));
            }
        }
    }

    int32_t row(const std::vector<std::string>& cells)
    {
        m_layout.startRow();
        for (const std::string& text : cells) {
            cell(text);
        }
        return m_layout.endRow();
    }

    TableRowLayout m_layout;
};

constexpr int32_t kPad = TableRowLayout::kCellPadding;
constexpr int32_t kExtra = TableRowLayout::kRowExtraHeight;

TEST_F(TableRowLayoutTest, CellsWrapInTheirColumnAndTheTallestSetsTheRow)
{
    // Three columns of 66 px: a line holds (66 - 2 * 5) / 10 = 5 characters.
    EXPECT_EQ(row({"abc", "", "x"}), 18 + kExtra);
    EXPECT_EQ(row({"abcdef", "a", "b"}), kPad + 18 + 18 + kExtra) << "the sixth character wraps";
    EXPECT_EQ(row({"a|b|c", "a", ""}), 2 * (kPad + 18) + 18 + kExtra) << "a paragraph in a cell breaks its line";
    EXPECT_EQ(row({"abcdefghijk", "", ""}), 2 * (kPad + 18) + 18 + kExtra);
}

TEST_F(TableRowLayoutTest, ALineBreakEndsTheCellsLineAndAnEmptyLineIsTheTextSizeHigh)
{
    m_layout.configure(200, 1, 24); // empty lines 24 px high, characters 18 px
    const struct
    {
        const char* cell;
        int32_t height;
    } cases[] = {
        {"ab/cd", kPad + 18 + 18},
        {"ab/", kPad + 18}, // the line after the last break holds nothing: it adds no height
        {"/ab", kPad + 24 + 18},
        {"ab//cd", 2 * kPad + 18 + 24 + 18},
        {"ab|/cd", 2 * kPad + 18 + 24 + 18}, // a paragraph ends the line; a break on the empty line is one
        {"abcdef/g", 2 * kPad + 2 * 18 + 18}, // "f" wrapped: the break ends the line holding it
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.cell);
        EXPECT_EQ(row({test.cell, "x", "y"}), test.height + kExtra);
    }
}

TEST_F(TableRowLayoutTest, CellLinesBreakWhereAParagraphsLineWouldBreak)
{
    // Five characters a line: "ab cd" would leave "ef gh" for the second line; the word "cdef" moves on whole.
    EXPECT_EQ(row({"ab cdef gh", "", ""}), 2 * (kPad + 18) + 18 + kExtra);
    EXPECT_EQ(row({"abcdefgh", "", ""}), kPad + 18 + 18 + kExtra) << "a word longer than the line is cut";

    // A closing mark that may not begin a line takes the character before it along: seven wide characters fit
    // a line of the 200 px column, so "。" after seven of them starts the second line with the seventh.
    const LineBreakRule rule({"\xE3\x80\x82"}, {});
    m_layout.configure(200, 1, 18, &rule);
    m_layout.startTable();
    m_layout.startRow();
    m_layout.markContent();
    m_layout.startCell();
    const std::string kanji = "\xE6\x98\xA5";
    for (int i = 0; i < 14; ++i) {
        m_layout.addCharacter(24, 24, true, i == 7 ? "\xE3\x80\x82" : kanji);
    }
    EXPECT_EQ(m_layout.endRow(), 2 * (kPad + 24) + 24 + kExtra) << "six, then seven, then one";
}

TEST_F(TableRowLayoutTest, ALineBreaksAgainWhenWhatMovesOnLeavesNoRoomForTheCharacterThatDidNotFit)
{
    // Three columns of 66 px, room up to 61 px: "i bcdW" fills the first line (5 + 2 + 2 + 30 + 20 = 59 px), "X"
    // does not fit, "bcdW" moves on after the blank and leaves 55 px on the second line: "X" does not fit there
    // either, so it starts a third line rather than run past the cell.
    m_layout.startRow();
    m_layout.markContent();
    m_layout.startCell();
    m_layout.setCellStyle(TableRowLayout::CellStyle());
    const std::pair<const char*, int32_t> characters[]
        = {{"i", 2}, {" ", 2}, {"b", 10}, {"c", 10}, {"d", 10}, {"W", 20}, {"X", 10}};
    for (const auto& [text, width] : characters) {
        m_layout.addCharacter(width, 18, false, text);
    }
    cell("");
    cell("");
    EXPECT_EQ(m_layout.endRow(), 2 * (kPad + 18) + 18 + kExtra);
    ASSERT_EQ(m_layout.cellLines().size(), 3u);
    EXPECT_EQ(m_layout.cellLines()[0].size(), 3u);
}

TEST_F(TableRowLayoutTest, ASignThatOpensACellsLineAfterADigitJoinsThatNumber)
{
    // Three columns of 56 px: four characters a line. "1770" fills a line, the sign after it opens the next and
    // stays there alone: the year after it moves on whole rather than be cut "-184" / "4)".
    m_layout.configure(168, 1, 18);
    m_layout.startTable();
    for (const std::string sign : {"-", "+", "±"}) {
        SCOPED_TRACE(sign);
        m_layout.startRow();
        m_layout.markContent();
        m_layout.startCell();
        m_layout.setCellStyle(TableRowLayout::CellStyle());
        const std::vector<std::string> characters = {"(", "1", "7", "7", "0", sign, "1", "8", "4", "4", ")"};
        for (const std::string& character : characters) {
            m_layout.addCharacter(10, 18, false, character);
        }
        cell("");
        cell("");
        m_layout.endRow();
        std::vector<std::string> lines;
        const std::vector<TableRowSplit::Line>& starts = m_layout.cellLines()[0];
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t first = static_cast<std::size_t>(starts[k].element - starts[0].element);
            const std::size_t end = k + 1 < starts.size()
                ? static_cast<std::size_t>(starts[k + 1].element - starts[0].element)
                : characters.size();
            std::string line;
            for (std::size_t c = first; c < end; ++c) {
                line += characters[c];
            }
            lines.push_back(line);
        }
        EXPECT_EQ(lines, (std::vector<std::string> {"(", "1770", sign, "1844", ")"}));
    }
}

TEST_F(TableRowLayoutTest, WideCharactersTakeTheirSizeAndAWordSpace)
{
    m_layout.startRow();
    m_layout.markContent();
    m_layout.startCell();
    for (int i = 0; i < 4; ++i) {
        m_layout.addCharacter(24, 24, true); // each takes 24 + 1 from 5 on
    }
    EXPECT_EQ(m_layout.endRow(), 24 + kExtra) << "one column of 200 px holds all four";
    m_layout.startRow();
    m_layout.markContent();
    m_layout.startCell();
    for (int i = 0; i < 9; ++i) {
        m_layout.addCharacter(24, 24, true); // the eighth starts at 5 + 7 * 25 = 180 and would end at 204 > 195
    }
    EXPECT_EQ(m_layout.endRow(), kPad + 24 + 24 + kExtra);
}

TEST_F(TableRowLayoutTest, ColumnsComeFromTheFirstRowWithContent)
{
    // An empty row is passed over; the first row with cells gives a 40 px column and one of 160.
    m_layout.startRow();
    EXPECT_EQ(m_layout.endRow(), 0);
    m_layout.startRow();
    TableRowLayout::CellStyle fixed;
    fixed.width = 40;
    fixed.rowSpan = 2;
    cell("abcd", fixed); // 5 + 40 > 35: "d" wraps
    cell("x");
    // A cell spanning rows leaves its last line to the rows below it, as the page layout counts it.
    EXPECT_EQ(m_layout.endRow(), kPad + 18 + kExtra);
    // The first cell spans down: this row's only cell stands in the 160 px column and does not wrap.
    EXPECT_EQ(row({"abcdefghij"}), 18 + kExtra);
    // A cell spanning two columns has both; the last cell's paddings count.
    m_layout.startRow();
    TableRowLayout::CellStyle spanning;
    spanning.columnSpan = 2;
    spanning.paddings = 7;
    cell("abcdefghijklmnop", spanning); // 200 px wide: 19 characters on a line
    EXPECT_EQ(m_layout.endRow(), 18 + 7 + kExtra);
}

TEST_F(TableRowLayoutTest, ATableHasTheColumnsItsRowsStartCellsIn)
{
    const auto cellSpanning = [](int32_t columns) {
        TableRowLayout::CellStyle style;
        style.columnSpan = columns;
        return style;
    };
    // The start counts four columns: the first row's two cells stand in 50 px columns, the later row's four cells
    // in a column each. Four characters fit a 50 px cell's line; a fifth wraps.
    m_layout.setTableColumns(4);
    EXPECT_EQ(row({"abcd", "ab"}), 18 + kExtra);
    EXPECT_EQ(row({"a", "b", "c", "abcd"}), 18 + kExtra) << "the fourth cell has a column of its own";
    EXPECT_EQ(row({"a", "b", "c", "abcde"}), kPad + 18 + 18 + kExtra);
    // A cell spanning three columns puts the next one in the fourth.
    m_layout.startRow();
    cell("abcdefghijkl", cellSpanning(3)); // 150 px: 14 characters a line
    cell("abcd");
    EXPECT_EQ(m_layout.endRow(), 18 + kExtra);
    // The count goes with its table; counts past the most a table is given are held there.
    m_layout.startTable();
    EXPECT_EQ(row({"abcdefghijklmnopqrs"}), 18 + kExtra) << "one column of 200 px";
    m_layout.startTable();
    m_layout.setTableColumns(2147483647);
    m_layout.startRow();
    cell("a", cellSpanning(2147483647));
    cell("b", cellSpanning(2147483647));
    EXPECT_GT(m_layout.endRow(), 0);
    EXPECT_GT(row({"a", "b"}), 0);
}

TEST_F(TableRowLayoutTest, ACellSpanningRowsKeepsItsGridColumnBehindACellSpanningColumns)
{
    // Columns of 80, 80 and 40 px; the 40 px cell spans down into the next row's third column.
    m_layout.startRow();
    TableRowLayout::CellStyle wide;
    wide.columnSpan = 2;
    cell("a", wide);
    TableRowLayout::CellStyle tall;
    tall.rowSpan = 2;
    tall.width = 40;
    cell("b", tall);
    m_layout.endRow();
    // The next row's cells take the first two columns: five characters fit the second one's 70 px line (they
    // would wrap in the third's 30 px).
    EXPECT_EQ(row({"a", "abcde"}), 18 + kExtra);
}

TEST_F(TableRowLayoutTest, TheColumnsShareTheWidthBetweenTheTablesMargins)
{
    m_layout.setMargins(50, 30); // one column of 120 px: eleven characters a line
    EXPECT_EQ(row({"abcdefghijk"}), 18 + kExtra);
    EXPECT_EQ(row({"abcdefghijkl"}), kPad + 18 + 18 + kExtra);
    m_layout.startTable(); // a table starts without margins: 19 characters a line
    EXPECT_EQ(row({"abcdefghijkl"}), 18 + kExtra);
}

TEST_F(TableRowLayoutTest, ATableKnowsTheColumnsMeasuredForTheTableBeforeIt)
{
    // Columns of 40, 80 and 80 px.
    m_layout.startRow();
    TableRowLayout::CellStyle fixed;
    fixed.width = 40;
    cell("a", fixed);
    cell("b");
    cell("c");
    m_layout.endRow();
    m_layout.startTable();
    int32_t before = -1;
    int32_t width = -1;
    ASSERT_TRUE(m_layout.previousColumns(1, 1, &before, &width));
    EXPECT_EQ(before, 40);
    EXPECT_EQ(width, 80);
    ASSERT_TRUE(m_layout.previousColumns(0, 3, &before, &width));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(width, 200);
    EXPECT_FALSE(m_layout.previousColumns(2, 2, &before, &width)) << "past the last column";
    // This table stands in the second column: its one column is 80 px, seven characters a line.
    m_layout.setMargins(40, 80);
    EXPECT_EQ(row({"abcdefg"}), 18 + kExtra);
    EXPECT_EQ(row({"abcdefgh"}), kPad + 18 + 18 + kExtra);
    m_layout.startTable();
    m_layout.interrupt(); // a table without columns
    m_layout.startTable();
    EXPECT_FALSE(m_layout.previousColumns(0, 1, &before, &width));
}

TEST_F(TableRowLayoutTest, TablesStandingInCellsLeaveTheColumnsOfTheTableAroundThem)
{
    // Columns of 40, 80 and 80 px; then two tables in its cells, the second of one column.
    m_layout.startRow();
    TableRowLayout::CellStyle fixed;
    fixed.width = 40;
    cell("a", fixed);
    cell("b");
    cell("c");
    m_layout.endRow();
    for (int inner = 0; inner < 2; ++inner) {
        m_layout.startTable();
        int32_t before = -1;
        int32_t width = -1;
        ASSERT_TRUE(m_layout.previousColumns(2, 1, &before, &width)) << "table " << inner;
        EXPECT_EQ(before, 120) << "table " << inner;
        EXPECT_EQ(width, 80) << "table " << inner;
        m_layout.standInCell();
        m_layout.setMargins(120, 0);
        m_layout.startRow();
        cell(inner == 0 ? "d" : "e");
        m_layout.endRow();
    }
    // A table standing in no cell is the table around those after it.
    m_layout.startTable();
    m_layout.startRow();
    cell("f");
    m_layout.endRow();
    m_layout.startTable();
    int32_t before = -1;
    int32_t width = -1;
    EXPECT_FALSE(m_layout.previousColumns(2, 1, &before, &width));
    ASSERT_TRUE(m_layout.previousColumns(0, 1, &before, &width));
    EXPECT_EQ(width, 200);
}

TEST_F(TableRowLayoutTest, ATableWithoutColumnsHasRowsOfNoHeight)
{
    m_layout.noteCaption(); // a caption right after the start is passed over
    EXPECT_EQ(row({"a", "b"}), 18 + kExtra);

    m_layout.startTable();
    m_layout.interrupt(); // a paragraph stands before the first row
    EXPECT_EQ(row({"a", "b"}), 0);

    m_layout.startTable();
    m_layout.startRow();
    m_layout.markContent(); // content, but no cell
    EXPECT_EQ(m_layout.endRow(), 0);
    EXPECT_EQ(row({"a"}), 0);
}

TEST_F(TableRowLayoutTest, ARowTallerThanAPageIsCutBetweenItsCellsLines)
{
    // Elements from the row's start: each cell's start and style, then its characters and paragraphs. Five
    // characters a line in each of the three 66 px columns.
    EXPECT_EQ(row({"abcdefghijklm", "a|b|c|d", "x"}), 4 * 18 + 3 * kPad + kExtra);
    using Line = TableRowSplit::Line;
    const std::vector<std::vector<Line>> lines = m_layout.cellLines();
    ASSERT_EQ(lines.size(), 3u);
    const auto elements = [](const std::vector<Line>& cell) {
        std::vector<int32_t> starts;
        for (const Line& line : cell) {
            EXPECT_EQ(line.height, 18);
            starts.push_back(line.element);
        }
        return starts;
    };
    EXPECT_EQ(elements(lines[0]), (std::vector<int32_t> {2, 7, 12})) << "wrapped lines start where they wrapped";
    EXPECT_EQ(elements(lines[1]), (std::vector<int32_t> {17, 19, 21, 23})) << "paragraphs in the cell";
    EXPECT_EQ(elements(lines[2]), (std::vector<int32_t> {26}));

    // 60 px hold two lines of each cell (18 + 5 + 18 + 10 = 51): the second part takes the rest of the first two
    // cells and starts where the first cell's third line starts.
    const std::vector<TableRowSplit::Part> parts = TableRowSplit::split(lines, 60, 60, kPad, kExtra);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].startElement, 2);
    EXPECT_EQ(parts[0].height, 51);
    EXPECT_EQ(parts[0].end, (std::vector<std::size_t> {2, 2, 1}));
    EXPECT_EQ(parts[1].startElement, 12);
    EXPECT_EQ(parts[1].height, 51);
    EXPECT_EQ(parts[1].first, (std::vector<std::size_t> {2, 2, 1}));
    EXPECT_EQ(parts[1].end, (std::vector<std::size_t> {3, 4, 1}));

    // A line taller than the room stands alone on its part; every part advances.
    const std::vector<TableRowSplit::Part> tall
        = TableRowSplit::split({{Line {100, 5}, Line {18, 9}}, {}}, 60, 60, kPad, kExtra);
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_EQ(tall[0].startElement, 5);
    EXPECT_EQ(tall[0].height, 110);
    EXPECT_EQ(tall[1].startElement, 9);
    EXPECT_EQ(tall[1].height, 28);
    EXPECT_TRUE(TableRowSplit::split({{}, {}}, 60, 60, kPad, kExtra).empty());

    // Under lines already on a page the first part has the room left there: 30 px hold one line of each cell
    // (18 + 10), and the parts after it a page each.
    EXPECT_TRUE(TableRowSplit::firstLinesFit(lines, 28, kExtra));
    const std::vector<TableRowSplit::Part> under = TableRowSplit::split(lines, 30, 60, kPad, kExtra);
    ASSERT_EQ(under.size(), 3u);
    EXPECT_EQ(under[0].height, 28);
    EXPECT_EQ(under[0].end, (std::vector<std::size_t> {1, 1, 1}));
    EXPECT_EQ(under[1].startElement, 7);
    EXPECT_EQ(under[1].end, (std::vector<std::size_t> {3, 3, 1}));
    EXPECT_EQ(under[2].startElement, 23);
    EXPECT_EQ(under[2].height, 28);
    // Less room than a cell's first line takes: the row cannot start there (it opens a page).
    EXPECT_FALSE(TableRowSplit::firstLinesFit(lines, 27, kExtra));
    EXPECT_FALSE(TableRowSplit::firstLinesFit({{Line {18, 5}}, {Line {40, 9}}}, 40, kExtra));
    EXPECT_TRUE(TableRowSplit::firstLinesFit({{Line {18, 5}}, {}}, 28, kExtra)) << "an empty cell needs no room";
    EXPECT_FALSE(TableRowSplit::firstLinesFit({{}, {}}, 60, kExtra)) << "no line";
}

} // namespace
