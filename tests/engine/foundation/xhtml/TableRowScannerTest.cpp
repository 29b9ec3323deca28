#include "engine/foundation/xhtml/TableRowScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(TableRowScannerTest, CountsTheColumnsOfEveryRowOfEveryTableInOneReading)
{
    installEngineTestPlatform();
    TempFolder folder;
    // Tables 1 (with 2 and 3 inside it), 4 hidden, 5.
    const std::string body
        = "<table><tr><td>a</td><td colspan=\"3\">b<table><tr><td>c</td><td>d</td><td>e</td></tr></table></td>"
          "<td colspan=\"x\">f</td></tr><tr><TD>g</TD><th colspan=\"5000\">h</th></tr>"
          "<tr><td><table><tr><td>i</td></tr></table></td></tr></table>"
          "<table style=\"display: none\"><tr><td>j</td></tr></table>"
          "<table><tr><td>k</td><td>l</td></tr></table>";
    const std::string path = folder.writeFile("ch1.xhtml", xhtmlDocument(body));
    const struct
    {
        int32_t table;
        int32_t row;
        int32_t columns;
    } cases[] = {
        {1, 1, 5}, // the inner table's cells do not count; a colspan that is no number counts 1
        {1, 2, 1001}, // a span counts at most 1000 columns
        {1, 3, 1}, // rows of the tables inside do not count
        {1, 4, 0}, // no such row
        {2, 1, 3},    {3, 1, 1}, {4, 1, 1}, {5, 1, 2}, {6, 1, 0}, {0, 1, 0}, {1, 0, 0},
    };
    TableRowScanner scanner;
    ASSERT_TRUE(scanner.read(File(path)));
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.table) + "/" + std::to_string(test.row));
        EXPECT_EQ(scanner.columns(test.table, test.row), test.columns);
    }
}

TEST(TableRowScannerTest, CountsTheGridColumnsTheCellsOfAllRowsOfATableStartIn)
{
    installEngineTestPlatform();
    TempFolder folder;
    std::string wide = "<table><tr>";
    for (int i = 0; i < 1200; ++i) {
        wide += "<td>w</td>";
    }
    wide += "</tr></table>";
    const struct
    {
        const char* name;
        std::string table;
        int32_t columns;
    } cases[] = {
        {"the first row is the widest", "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td></tr>", 3},
        {"a later row holds more cells", "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr>", 3},
        {"a colspan puts a later cell past the first row's columns",
         "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan=\"3\">d</td><td>e</td></tr>", 4},
        {"a colspan at a row's end starts no column",
         "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td colspan=\"100000\">d</td></tr>", 2},
        {"a cell spanning rows pushes the cells below it right",
         "<tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr>"
         "<tr><td>g</td></tr>",
         3},
        {"a cell spanning rows and columns",
         "<tr><td colspan=\"2\" rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>", 4},
        {"a span of rows ends",
         "<tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td>"
         "<td>e</td></tr>",
         2},
        {"a hostile rowspan", "<tr><td rowspan=\"99999999999\">a</td></tr><tr><td>b</td></tr>", 2},
        {"the cells of a table inside a cell do not count",
         "<tr><td>a<table><tr><td>x</td><td>y</td><td>z</td></tr></table></td></tr>", 1},
        {"no row", "<caption>c</caption>", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path
            = folder.writeFile("ch1.xhtml", xhtmlDocument("<p>x</p><table>" + test.table + "</table>" + wide));
        TableRowScanner scanner;
        ASSERT_TRUE(scanner.read(File(path)));
        EXPECT_EQ(scanner.tableColumns(1), test.columns);
        // A row of more cells than a table is given columns counts that many.
        const int32_t last = test.name == std::string("the cells of a table inside a cell do not count") ? 3 : 2;
        EXPECT_EQ(scanner.tableColumns(last), TextStyle::kMaxTableColumns);
        EXPECT_EQ(scanner.tableColumns(last + 1), 0);
        EXPECT_EQ(scanner.tableColumns(0), 0);
    }
}

} // namespace
