/*
 * Checks decimal printing of 32-bit and 64-bit integers, and splitting a path into suffix, name
 * and base name.
 */
#include "engine/formats/book/FormatUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatUtilTest, NumbersPrintInDecimal)
{
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(longLongToString(100000000000LL), "100000000000");
    // The smallest 64-bit value is written as one less than -9223372036854775807, because
    // 9223372036854775808 does not fit in long long.
    EXPECT_EQ(longLongToString(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(FormatUtilTest, PathPartsComeFromTheLastDelimiters)
{
    struct Case
    {
        const char* path;
        const char* suffix;
        const char* name;
        const char* baseName;
    };
    // The suffix follows the last '.', even across a '/': "/dir.d/file" gives "d/file". "book.txt"
    // has no '/', so its name and base name come out empty.
    const Case cases[] = {
        {"/books/a.b.epub", "epub", "a.b.epub", "a.b"},
        {"/books/README", "", "README", "README"},
        {"book.txt", "txt", "", ""},
        {"/books/", "", "", ""},
        {"/dir.d/file", "d/file", "file", "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(getFileSuffix(c.path), c.suffix);
        EXPECT_EQ(getFileName(c.path), c.name);
        EXPECT_EQ(getFileBaseName(c.path), c.baseName);
    }
}

} // namespace
