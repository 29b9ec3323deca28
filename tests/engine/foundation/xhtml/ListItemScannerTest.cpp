#include "engine/foundation/xhtml/ListItemScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(ListItemScannerTest, CountsTheItemsHoldingSomethingOfEveryOrderedListInOneReading)
{
    installEngineTestPlatform();
    TempFolder folder;
    // Ordered lists 1 (with 2 inside it, and a ul whose items are its own), 3 hidden (its items show nothing, but it
    // is numbered), 4 empty, 5.
    const std::string body = "<ol><li>a</li><li>\n </li><li><ol><li>b</li><li>c</li></ol></li>"
                             "<li><ul><li>d</li><li>e</li><li>f</li></ul></li><LI><img src=\"x.png\"/></LI></ol>"
                             "<ol style=\"display: none\"><li>g</li></ol><ol></ol>"
                             "<ol reversed=\"reversed\"><li><span>h</span></li><li>i<br/>j</li></ol>";
    const std::string path = folder.writeFile("ch1.xhtml", xhtmlDocument(body));
    const struct
    {
        int32_t list;
        int32_t items;
    } cases[] = {
        {1, 4}, // the blank item holds nothing; the items of the lists inside are not its own
        {2, 2}, {3, 0}, {4, 0}, {5, 2}, {6, 0}, {0, 0}, {-1, 0},
    };
    ListItemScanner scanner;
    ASSERT_TRUE(scanner.read(File(path)));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.list);
        EXPECT_EQ(scanner.items(test.list), test.items);
    }
}

} // namespace
