/*
 * Checks the engine's free functions that split and join "archive?member" paths, count their
 * nesting and find their directory part, plus the FSManager lookups of the last delimiter. Each
 * test walks a table of cases under SCOPED_TRACE, so a failure names the path that caused it. The
 * fixture installs the engine test platform before every test.
 */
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

// Every way the engine takes an "archive?member" path apart or puts it together, over the awkward paths: no
// delimiter, several, a trailing one (empty member), a leading one (empty archive).
TEST_F(FilePathTest, ArchiveMemberPathsSplitAndJoin)
{
    struct Case
    {
        std::string path;
        bool splits; // at the last delimiter
        std::string container;
        std::string member;
        int depth;
        // With two or more delimiters, archive and entry come back empty. The physical path is the
        // text before the first "?": "a.zip?b.zip?c.txt" gives "a.zip", and "?x" gives "".
        std::string archive; // exactly one delimiter
        std::string entry;
        std::string physical;
    };
    const Case cases[] = {
        {"/b/a.epub", false, "", "", 0, "", "", "/b/a.epub"},
        {"/b/a.epub?OEBPS/ch1.xhtml", true, "/b/a.epub", "OEBPS/ch1.xhtml", 1, "/b/a.epub", "OEBPS/ch1.xhtml",
         "/b/a.epub"},
        {"a.zip?b.zip?c.txt", true, "a.zip?b.zip", "c.txt", 2, "", "", "a.zip"},
        {"a.epub?", true, "a.epub", "", 1, "a.epub", "", "a.epub"},
        {"a?b?", true, "a?b", "", 2, "", "", "a"},
        {"?x", true, "", "x", 1, "", "x", ""},
        {"??", true, "?", "", 2, "", "", ""},
        {"", false, "", "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The sentinel shows that a path which does not split leaves both output strings
        // untouched.
        std::string container = "unchanged";
        std::string member = "unchanged";
        EXPECT_EQ(splitArchiveMemberPath(c.path, &container, &member), c.splits);
        EXPECT_EQ(container, c.splits ? c.container : "unchanged");
        EXPECT_EQ(member, c.splits ? c.member : "unchanged");
        if (c.splits) {
            // Joining the parts must rebuild the exact input, including the empty-member and
            // empty-container rows.
            EXPECT_EQ(archiveMemberPath(container, member), c.path);
        }
        EXPECT_EQ(archiveNestingDepth(c.path), c.depth);
        EXPECT_EQ(getArchivePath(c.path), c.archive);
        EXPECT_EQ(getArchiveEntryName(c.path), c.entry);
        EXPECT_EQ(physicalFilePath(c.path), c.physical);
    }
    // An empty member still gets its delimiter appended, so the join stays the inverse of the
    // split.
    EXPECT_EQ(archiveMemberPath("/b/a.epub", ""), "/b/a.epub?");
}

TEST_F(FilePathTest, DirectoryOfPath)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    // When the member has no "/", the "?" is kept: "x.epub?c.css" gives "x.epub?". A lone leading
    // "/" is dropped, so "/c.css" gives "".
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

TEST_F(FilePathTest, ArchiveEntryDirectoryEndsInItsDelimiter)
{
    struct Case
    {
        std::string path;
        std::string expected;
    };
    // Unlike directoryOfPath, the trailing delimiter is kept: "/ch1.xhtml" gives "/" here, while
    // directoryOfPath gives "" for "/c.css".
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
    // Index 9 is the "?" after "/b/a.epub", even though a "/" follows at index 15, so the archive
    // delimiter wins over later slashes.
    EXPECT_EQ(manager->findLastNameDelimiter("/b/a.epub?OEBPS/x.html"), 9);
    EXPECT_EQ(manager->findLastNameDelimiter("/b/a.epub"), 2);
    EXPECT_EQ(manager->findLastNameDelimiter("a.epub"), -1);
    // The last "?" is found: in "a?b?c" that is index 3. A string with no delimiter, or an empty
    // one, gives -1.
    EXPECT_EQ(manager->findArchiveDelimiter("a?b?c"), 3);
    EXPECT_EQ(manager->findArchiveDelimiter(""), -1);
}

} // namespace
