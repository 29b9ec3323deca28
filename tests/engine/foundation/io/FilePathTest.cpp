#include "engine/foundation/io/FilePath.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/FSManager.h"
#include "tests/support/EngineTestPlatform.h"

namespace {

class FilePathTest : public ::testing::Test
{
protected:
    void SetUp() override { installEngineTestPlatform(); }
};

TEST_F(FilePathTest, ArchivePathAndEntryNameNeedExactlyOneDelimiter)
{
    struct Case
    {
        std::string path;
        std::string archive;
        std::string entry;
    };
    const Case cases[] = {
        {"/b/a.epub?OEBPS/ch1.xhtml", "/b/a.epub", "OEBPS/ch1.xhtml"},
        {"a?b?c", "", ""},
        {"abc", "", ""},
        {"a?", "a", ""},
        {"?b", "", "b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(getArchivePath(c.path), c.archive);
        EXPECT_EQ(getArchiveEntryName(c.path), c.entry);
    }
}

TEST_F(FilePathTest, DirectoryOfPath)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"a/b/c.css", "a/b"},
        {"x.epub?c.css", "x.epub?"},
        {"x.epub?s/c.css", "x.epub?s"},
        {"/b/x.epub?s/t/c.css", "/b/x.epub?s/t"},
        {"c.css", ""},
        {"/c.css", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryOfPath(c.path), c.expected);
    }
}

TEST_F(FilePathTest, PhysicalFilePathIsTheOutermostFile)
{
    EXPECT_EQ(physicalFilePath("a.zip?b.zip?c.txt"), "a.zip");
    EXPECT_EQ(physicalFilePath("/b/a.epub?OEBPS/ch1.xhtml"), "/b/a.epub");
    EXPECT_EQ(physicalFilePath("/b/a.epub"), "/b/a.epub");
    EXPECT_EQ(physicalFilePath("?x"), "");
}

TEST_F(FilePathTest, ArchiveEntryDirectoryEndsInItsDelimiter)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"a.epub?OEBPS/x.html", "a.epub?OEBPS/"},
        {"a.epub?OEBPS/Text/x.html", "a.epub?OEBPS/Text/"},
        {"a.epub?x.html", "a.epub?"},
        {"C:/t/ch1.xhtml", "C:/t/"},
        {"/ch1.xhtml", "/"},
        {"ch1.xhtml", ""},
        {"/t/", ""}, // the name is the whole path: nothing stands before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(archiveEntryDirectory(c.path), c.expected);
    }
}

TEST_F(FilePathTest, LastNameDelimiterPrefersTheArchiveDelimiter)
{
    FSManager* manager = FSManager::getInstance();
    EXPECT_EQ(manager->findLastNameDelimiter("/b/a.epub?OEBPS/x.html"), 9);
    EXPECT_EQ(manager->findLastNameDelimiter("/b/a.epub"), 2);
    EXPECT_EQ(manager->findLastNameDelimiter("a.epub"), -1);
    EXPECT_EQ(manager->findArchiveDelimiter("a?b?c"), 3);
    EXPECT_EQ(manager->findArchiveDelimiter(""), -1);
}

} // namespace
