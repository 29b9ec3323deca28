#include "engine/foundation/xhtml/ListItemScanner.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "tests/engine/foundation/xhtml/RecordingBookReader.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// The document is the member OEBPS/Text/ch1.xhtml of a book that also holds OEBPS/Images/a.png, read as the
// parser reads it there; what the scanner is handed reaches the source reader not at all.
TEST(ListItemScannerTest, CountsTheItemsTheParserNumbersInEveryOrderedListInOneReading)
{
    installEngineTestPlatform();
    TempFolder folder;
    // Ordered lists 1 (with 2 inside it, and a ul whose items are its own), 3 hidden (its items show nothing, but it
    // is numbered), 4 empty, 5, 6 (items hidden by a style sheet's class, holding only an empty anchor or a missing
    // picture show nothing).
    const std::string body
        = "<ol><li>a</li><li>\n </li><li><ol><li>b</li><li>c</li></ol></li>"
          "<li><ul><li>d</li><li>e</li><li>f</li></ul></li><LI><img src=\"../Images/a.png\"/></LI></ol>"
          "<ol style=\"display: none\"><li>g</li></ol><ol></ol>"
          "<ol reversed=\"reversed\"><li><span>h</span></li><li>i<br/>j</li></ol>"
          "<ol><li class=\"gone\">k</li><li><a id=\"n1\"></a></li><li><img src=\"../Images/no.png\"/>"
          "</li><li>l</li><li><a id=\"n2\"></a>m</li></ol>";
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/Text/ch1.xhtml", xhtmlDocument(body, "<style>.gone { display: none; }</style>"), 8));
    archive.add(zipMember("OEBPS/Images/a.png", "not really an image", 0));
    const std::string book = folder.writeFile("book.epub", archive.finish());
    const struct
    {
        int32_t list;
        int32_t items;
    } cases[] = {
        {1, 4}, // the blank item holds nothing; the items of the lists inside are not its own
        {2, 2}, {3, 0}, {4, 0}, {5, 2}, {6, 2}, {7, 0}, {0, 0}, {-1, 0},
    };
    RecordingBookReader source;
    ListItemScanner scanner(source);
    scanner.read(File(book + "?OEBPS/Text/ch1.xhtml"), "Text/ch1.xhtml", book + "?OEBPS/");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.list);
        EXPECT_EQ(scanner.items(test.list), test.items);
    }
    EXPECT_TRUE(source.paragraphs().empty());
}

} // namespace
