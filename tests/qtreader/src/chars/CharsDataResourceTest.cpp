/*
 * Checks that the character table is embedded as a compressed Qt resource whose text equals the
 * generated data file, that text read from it loads into the process-wide table that findCharData
 * queries, and that reading from a missing resource path fails, empties the output and names the
 * path in the error.
 */
#include "qtreader/src/chars/CharsDataResource.h"

#include <string>

#include <QResource>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qtreader/src/chars/CharTable.h"
#include "tests/support/TestFiles.h"

using ::testing::ElementsAre;

namespace {

TEST(CharsDataResourceTest, HoldsTheGeneratedTableCompressed)
{
    std::string text;
    std::string error;
    ASSERT_TRUE(CharsDataResource::read(&text, &error)) << error;
    EXPECT_TRUE(text == readWholeFile(LUMIVEL_CHARS_DATA_FILE));
    const QResource resource(CharsDataResource::path());
    ASSERT_TRUE(resource.isValid());
    EXPECT_NE(resource.compressionAlgorithm(), QResource::NoCompression);
    // The stored size must be under half the text's length, so the resource is not only marked
    // compressed but actually takes less room than the table.
    EXPECT_LT(resource.size(), static_cast<qint64>(text.size()) / 2);
}

TEST(CharsDataResourceTest, TheProcessTableLoadsFromTheResource)
{
    std::string text;
    ASSERT_TRUE(CharsDataResource::read(&text));
    std::string error;
    ASSERT_TRUE(loadCharsData(text, &error)) << error;
    EXPECT_TRUE(isCharsDataLoaded());

    const CharTable::Entry fa = findCharData("发");
    ASSERT_NE(fa, nullptr);
    EXPECT_THAT(fa->traditional, ElementsAre("發", "髮"));
    EXPECT_THAT(fa->pinyin, ElementsAre("fā,fà"));
    const CharTable::Entry guo = findCharData("國");
    ASSERT_NE(guo, nullptr);
    // The entry for 國 lists no traditional forms and gives its simplified form instead.
    EXPECT_TRUE(guo->traditional.empty());
    EXPECT_THAT(guo->simplified, ElementsAre("国"));
    EXPECT_EQ(findCharData("A"), nullptr);
}

TEST(CharsDataResourceTest, AMissingResourceIsAFailure)
{
    // The text starts non-empty so the test shows that a failed read() empties it rather than
    // leaving earlier text behind.
    std::string text = "left over";
    std::string error;
    EXPECT_FALSE(CharsDataResource::read(&text, &error, QStringLiteral(":/config/config/missing.json")));
    EXPECT_TRUE(text.empty());
    EXPECT_THAT(error, ::testing::HasSubstr("missing.json"));
}

} // namespace
