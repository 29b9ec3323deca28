/*
 * Tests FileCommonService::clearDir on temporary folders. The folder itself stays, along with
 * hidden entries and the folders that hold them. Links are removed without entering their targets,
 * and a missing folder is left missing.
 */
#include "qtreader/common/src/service/FileCommonService.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

TEST(FileCommonServiceTest, ClearDirEmptiesTheFolderButKeepsItAndHiddenEntries)
{
    TempFolder cache;
    cache.writeFile("a.txt", "a");
    cache.writeFile("sub/b.txt", "b");
    cache.writeFile("sub/deeper/c.txt", "c");
    cache.writeFile("keep/.hidden", "h");
    cache.writeFile(".top-hidden", "h");

    // Visible files and nested folders go, including the sub folder's deeper levels.
    FileCommonService::clearDir(QString::fromStdString(cache.path()));

    EXPECT_TRUE(fs::is_directory(cache.path()));
    EXPECT_FALSE(fs::exists(cache.filePath("a.txt")));
    EXPECT_FALSE(fs::exists(cache.filePath("sub")));
    // A hidden file is not listed, so it and the folder holding it stay.
    EXPECT_TRUE(fs::exists(cache.filePath("keep/.hidden")));
    EXPECT_TRUE(fs::exists(cache.filePath(".top-hidden")));
}

TEST(FileCommonServiceTest, ClearDirRemovesLinksWithoutEnteringTheirTargets)
{
    TempFolder outside;
    const std::string precious = outside.writeFile("books/precious.epub", "keep me");
    TempFolder cache;
    cache.writeFile("x.txt", "x");
    // One link to a folder and one to a file, both pointing outside the cleared folder.
    fs::create_directory_symlink(outside.filePath("books"), cache.filePath("link-to-books"));
    fs::create_symlink(precious, cache.filePath("link-to-file"));

    FileCommonService::clearDir(QString::fromStdString(cache.path()));

    EXPECT_TRUE(fs::is_empty(cache.path()));
    // The target is untouched, so the folder link was not followed into.
    EXPECT_EQ(readWholeFile(precious), "keep me");
}

TEST(FileCommonServiceTest, ClearDirOfAMissingFolderDoesNothing)
{
    TempFolder root;
    // The call must neither fail nor create the folder.
    FileCommonService::clearDir(QString::fromStdString(root.filePath("absent")));
    EXPECT_FALSE(fs::exists(root.filePath("absent")));
}

} // namespace
