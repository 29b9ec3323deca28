#include "engine/foundation/xhtml/TableRowScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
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

} // namespace
