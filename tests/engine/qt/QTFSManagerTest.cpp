#include "engine/qt/QTFSManager.h"

#include <memory>
#include <string>
#include <unistd.h>

#include <QDir>
#include <gtest/gtest.h>

#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"
#include "engine/foundation/io/UnixFSDir.h"
#include "engine/foundation/io/UnixFileInputStream.h"
#include "engine/qt/QTFileOutputStream.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(QTFSManagerTest, FileInfoOfFilesFoldersAndMissingPaths)
{
    QTFSManager manager;
    TempFolder folder;
    const std::string path = folder.writeFile("caf\xC3\xA9.txt", "0123456789");

    const FileInfo file = manager.fileInfo(path);
    EXPECT_TRUE(file.exists);
    EXPECT_FALSE(file.isDirectory);
    EXPECT_EQ(file.size, 10u);
    EXPECT_GT(file.lastModified, 1500000000u);
    EXPECT_TRUE(file.text.empty());

    const FileInfo directory = manager.fileInfo(folder.path());
    EXPECT_TRUE(directory.exists);
    EXPECT_TRUE(directory.isDirectory);

    const FileInfo missing = manager.fileInfo(folder.filePath("missing"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.lastModified, 0u);
}

TEST(QTFSManagerTest, RemoveFileRemovesItAndReportsWhetherItIsGone)
{
    QTFSManager manager;
    TempFolder folder;
    const std::string path = folder.writeFile("block0", "x");
    EXPECT_TRUE(manager.removeFile(path));
    EXPECT_FALSE(manager.fileInfo(path).exists);
    EXPECT_TRUE(manager.removeFile(path)); // nothing there: gone

    const std::string dangling = folder.filePath("link");
    ASSERT_EQ(symlink("/nonexistent/target", dangling.c_str()), 0);
    EXPECT_TRUE(manager.removeFile(dangling));
    EXPECT_EQ(access(dangling.c_str(), F_OK), -1);
    char target[64];
    EXPECT_EQ(readlink(dangling.c_str(), target, sizeof(target)), -1);

    // A folder with something in it cannot go.
    folder.writeFile("full/item", "x");
    EXPECT_FALSE(manager.removeFile(folder.filePath("full")));
    EXPECT_TRUE(manager.fileInfo(folder.filePath("full/item")).exists);
}

TEST(QTFSManagerTest, FactoriesHandOutTheEngineObjects)
{
    QTFSManager manager;
    EXPECT_NE(dynamic_cast<UnixFileInputStream*>(manager.createPlainInputStream("/x").get()), nullptr);
    EXPECT_NE(dynamic_cast<QTFileOutputStream*>(manager.createOutputStream("/x").get()), nullptr);
    std::unique_ptr<DirectoryService> plain = manager.createPlainDirectory("/books");
    ASSERT_NE(dynamic_cast<UnixFSDir*>(plain.get()), nullptr);
    EXPECT_EQ(plain->path(), "/books");
    EXPECT_NE(dynamic_cast<UnixFSDir*>(manager.createNewDirectory("/nowhere/new").get()), nullptr);
    EXPECT_FALSE(QDir("/nowhere/new").exists());
}

TEST(QTFSManagerTest, DelimitersAndFixedAnswers)
{
    QTFSManager manager;
    EXPECT_EQ(manager.archiveDelimiters(), "?");
    EXPECT_EQ(manager.pathDelimiter(), "/");
    EXPECT_EQ(manager.findArchiveDelimiter("/b/a.epub?OEBPS/x.html"), 9);
    EXPECT_EQ(manager.findArchiveDelimiter("a.zip?b.zip?c"), 11);
    EXPECT_EQ(manager.findArchiveDelimiter("/b/a.epub"), -1);
    EXPECT_EQ(manager.findArchiveDelimiter(""), -1);
    EXPECT_EQ(manager.parentPath("/b/a.epub"), "");
    EXPECT_EQ(manager.reserved1("text"), "text");
    EXPECT_EQ(manager.reserved9("text"), "text");
    EXPECT_EQ(manager.reserved10("text"), "");
    EXPECT_FALSE(manager.reserved14());
    EXPECT_EQ(manager.reserved15(), "");
    EXPECT_TRUE(manager.reserved17("text"));
}

TEST(QTFSManagerTest, RealPathUsesTheHomeAndCurrentFolder)
{
    QTFSManager manager;
    std::string home = "~/books/";
    manager.realPath(home);
    EXPECT_EQ(home, QDir::homePath().toStdString() + "/books");

    std::string relative = "a/./b//c/";
    manager.realPath(relative);
    EXPECT_EQ(relative, QDir::currentPath().toStdString() + "/a/b/c");
}

} // namespace
