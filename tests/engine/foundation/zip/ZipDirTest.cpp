/*
 * Tests the directory view of a zip archive. File::directory hands out a DirectoryService whose
 * item paths join the archive path and the member name with '?', and collectFiles lists the
 * members. The expected listing is built from referenceMembers, a std::map, so names are compared
 * in byte order.
 */
#include "engine/foundation/zip/ZipDir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(ZipDirTest, ListsTheEntriesOfABookInByteOrderAndJoinsWithTheDelimiter)
{
    installEngineTestPlatform();
    TempFolder folder;
    const std::string path = folder.copyTestBook("epub/childrens-literature.epub");
    File book(path);
    std::unique_ptr<DirectoryService> directory = book.directory(false);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->delimiter(), "?");
    EXPECT_EQ(directory->itemPath("META-INF/container.xml"), path + "?META-INF/container.xml");

    std::vector<std::string> files;
    directory->collectFiles(files, false);
    std::vector<std::string> expected;
    for (const auto& member : referenceMembers(readWholeFile(path))) {
        expected.push_back(member.first);
    }
    EXPECT_EQ(files, expected);

    // Every listed item opens through its item path.
    for (const std::string& item : files) {
        // Each listed name is turned back into a full path and must open as a member stream.
        File member(directory->itemPath(item));
        std::unique_ptr<InputStream> stream = member.inputStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->open()) << item;
    }
    // This test has no fixture, so it drops the archive's scan from the process-wide cache itself.
    ZipEntryCache::remove(path);
}

TEST(ZipDirTest, AnArchiveThatCannotBeScannedListsNothing)
{
    installEngineTestPlatform();
    TempFolder folder;
    ZipDir missing(folder.filePath("missing.epub"));
    // collectFiles appends to the vector: the entry already there survives, and a failed scan adds
    // nothing.
    std::vector<std::string> files {"kept"};
    missing.collectFiles(files, true);
    EXPECT_EQ(files, std::vector<std::string> {"kept"});
    // For an archive that does not exist, File::directory gives no service at all.
    EXPECT_EQ(File(folder.filePath("missing.epub")).directory(false), nullptr);
}

} // namespace
