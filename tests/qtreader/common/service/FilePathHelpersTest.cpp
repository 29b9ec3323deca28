/*
 * Checks the path-splitting helpers against a table of paths, then checks how
 * makeFileNameWithSuffix joins a name to a source path's suffix. Each row runs under a trace of
 * its path, so a failing expectation names the row it came from.
 */
#include "qtreader/common/src/service/FilePathHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePathHelpersTest, SplitsPathsAtTheLastSlashAndTheLastDot)
{
    // One row per path, giving the expected suffix after the last dot, the name after the last
    // slash, that name without its suffix, and the folder up to and including the last slash.
    const struct
    {
        const char* path;
        const char* suffix;
        const char* name;
        const char* baseName;
        const char* dir;
    } cases[] = {
        {"/a/b/book.epub", "epub", "book.epub", "book", "/a/b/"},
        {"/a/b/book.tar.gz", "gz", "book.tar.gz", "book.tar", "/a/b/"},
        // The last "." may sit in a folder name: the suffix then runs across the "/".
        {"/a/v1.2/README", "2/README", "README", "README", "/a/v1.2/"},
        // Without any "/" there is no file name, and so no base name either.
        {"book.epub", "epub", "", "", ""},
        {"/a/b/", "", "", "", "/a/b/"},
        {"", "", "", "", ""},
        {"/a/.hidden", "hidden", ".hidden", "", "/a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(getFileSuffix(path), QString::fromUtf8(c.suffix));
        EXPECT_EQ(getFileName(path), QString::fromUtf8(c.name));
        EXPECT_EQ(getFileBaseName(path), QString::fromUtf8(c.baseName));
        EXPECT_EQ(getFileDir(path), QString::fromUtf8(c.dir));
    }
}

// With no dot in the source, the suffix is empty, so the result ends in a bare dot: "d41d8cd9" +
// "." + "" gives "d41d8cd9.".
TEST(FilePathHelpersTest, MakeFileNameWithSuffixTakesTheSourceSuffix)
{
    EXPECT_EQ(makeFileNameWithSuffix(QStringLiteral("d41d8cd9"), QStringLiteral("/x/book.pdf")),
              QStringLiteral("d41d8cd9.pdf"));
    EXPECT_EQ(makeFileNameWithSuffix(QStringLiteral("d41d8cd9"), QStringLiteral("/x/book")),
              QStringLiteral("d41d8cd9."));
}

} // namespace
