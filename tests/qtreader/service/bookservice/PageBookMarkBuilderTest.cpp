/*
 * Tests PageBookMarkBuilder on pages laid out line by line through StoreReadService.
 * locateFirstLine returns the position number of the first area of the page's first line that has
 * areas, or -1. buildStress then turns that line into a bookmark Stress. The fixture's bookmark()
 * runs the two in that order and builds only when a line was found. The static convertOldContent
 * is checked on its own against a table of contents and data types.
 */
#include "qtreader/src/service/bookservice/PageBookMarkBuilder.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"

namespace {

class PageBookMarkBuilderTest : public ::testing::Test
{
protected:
    // m_folder is declared before m_service, so its path exists when the service opens its
    // configuration file there.
    PageBookMarkBuilderTest()
        : m_service(m_folder.path())
    {
        m_book.bookId = "42";
    }

    TextPage& page() { return m_service.getTextPagePair()->leftPage; }

    // The bookmark of the page; null when the builder found no line.
    std::unique_ptr<Stress> bookmark(int64_t* start)
    {
        PageBookMarkBuilder builder(&m_book, &m_service);
        *start = builder.locateFirstLine(page());
        if (*start == -1) {
            return nullptr;
        }
        // buildStress hands back a guarded pointer; the test takes ownership of the Stress it
        // points to.
        return std::unique_ptr<Stress>(builder.buildStress().data());
    }

    TempFolder m_folder;
    BookInfo m_book;
    StoreReadService m_service;
};

TEST_F(PageBookMarkBuilderTest, MarksTheFirstLineWithAreasFromItsFirstToItsLastArea)
{
    // The empty line is skipped; "abc" lies at elements 2 to 4 of paragraph 4, so the mark runs
    // from numberAt(4, 2) to numberAt(4, 4), the 'c'. Its content is "abc" alone, not the second
    // line's "def".
    m_service.addEmptyLine(&page());
    m_service.addTextLine(&page(), 4, 2, "abc");
    m_service.addTextLine(&page(), 4, 5, "def");

    int64_t start = 0;
    const std::unique_ptr<Stress> mark = bookmark(&start);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(start, numberAt(4, 2));
    EXPECT_EQ(mark->getStartNumber(), numberAt(4, 2));
    EXPECT_EQ(mark->endPosition.getCurrentNumber(), numberAt(4, 4));
    EXPECT_EQ(mark->content, "abc");
    // A text line's mark carries "1" as commentcontent, and an image line's carries "2".
    EXPECT_EQ(mark->commentcontent, "1");
    EXPECT_EQ(mark->stressType, 1);
    EXPECT_EQ(mark->dataType, 1);
    EXPECT_EQ(mark->bookId, "42");
    EXPECT_EQ(mark->userId, "7");
    EXPECT_EQ(mark->catalogId, -1);
    EXPECT_EQ(mark->stressId, -1);
    EXPECT_EQ(mark->times, 0);
}

TEST_F(PageBookMarkBuilderTest, APictureFirstLineGivesItsMemberName)
{
    // A one-area image line gives a mark that starts and ends at the same position, with the
    // image's member name as content.
    m_service.addImageLine(&page(), 6, 1, "images/cover.png");
    m_service.addTextLine(&page(), 7, 0, "after");

    int64_t start = 0;
    const std::unique_ptr<Stress> mark = bookmark(&start);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(start, numberAt(6, 1));
    EXPECT_EQ(mark->content, "images/cover.png");
    EXPECT_EQ(mark->commentcontent, "2");
    EXPECT_EQ(mark->getStartNumber(), numberAt(6, 1));
    EXPECT_EQ(mark->endPosition.getCurrentNumber(), numberAt(6, 1));
}

TEST_F(PageBookMarkBuilderTest, APageWithoutAreasGivesNoLine)
{
    int64_t start = 0;
    EXPECT_EQ(bookmark(&start), nullptr);
    EXPECT_EQ(start, -1) << "no lines";

    m_service.addEmptyLine(&page());
    m_service.addEmptyLine(&page());
    EXPECT_EQ(bookmark(&start), nullptr);
    EXPECT_EQ(start, -1) << "lines without areas";
}

// Conversion happens only when dataType is not 1 and the content has exactly one ';'. It keeps the
// text after the semicolon, so "a;b" becomes "b" and ";" becomes "". dataType is never changed. A
// null QPointer returns false.
TEST_F(PageBookMarkBuilderTest, ConvertsContentsOfTheOlderFormatOnly)
{
    const struct
    {
        const char* content;
        int32_t dataType;
        bool converted;
        const char* after;
    } cases[] = {
        {"a;b", 0, true, "b"},    {"ab", 0, false, "ab"}, {"a;b;c", 0, false, "a;b;c"}, {";", 0, true, ""},
        {"a;b", 1, false, "a;b"}, {"a;b", 2, true, "b"},  {"", 0, false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << '"' << test.content << "\" dataType " << test.dataType);
        Stress stress;
        stress.content = test.content;
        stress.dataType = test.dataType;
        EXPECT_EQ(PageBookMarkBuilder::convertOldContent(&stress), test.converted);
        EXPECT_EQ(stress.content, test.after);
        EXPECT_EQ(stress.dataType, test.dataType);
    }
    EXPECT_FALSE(PageBookMarkBuilder::convertOldContent(QPointer<Stress>()));
}

} // namespace
