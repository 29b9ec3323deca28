/*
 * Checks that a new page index record has page mode 2 and three page addresses of (-1, -1), and
 * that pageModeText gives "2" only for mode 2 and "1" for every other mode tried, -1 included.
 */
#include "qtreader/src/service/text/PageIndexRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(PageIndexRecordTest, ANewRecordShowsTwoPagesOfNothing)
{
    const PageIndexRecord record;
    EXPECT_EQ(record.pageMode, 2);
    EXPECT_EQ(record.firstPage, PageAddress(-1, -1));
    EXPECT_EQ(record.secondPage, PageAddress(-1, -1));
    EXPECT_EQ(record.thirdPage, PageAddress(-1, -1));
}

TEST(PageIndexRecordTest, PageModeTextIsTwoOnlyForTwo)
{
    const struct
    {
        int32_t mode;
        const char* text;
    } cases[] = {{0, "1"}, {1, "1"}, {2, "2"}, {3, "1"}, {-1, "1"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mode);
        EXPECT_EQ(pageModeText(test.mode), test.text);
    }
}

} // namespace
