/*
 * Exercises QTFSManager inside a fresh temporary folder. It covers file information for files,
 * folders and missing paths; which paths removeFile deletes; the stream and directory types the
 * factories return; fixed delimiters and answers; and how realPath normalises paths. Results are
 * checked against the real file system with access and readlink.
 */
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
    // 10 is the length of "0123456789"; for the modification time only a lower bound is checked.
    EXPECT_EQ(file.size, 10u);
    EXPECT_GT(file.lastModified, 1500000000u);
    EXPECT_TRUE(file.text.empty());

    const FileInfo directory = manager.fileInfo(folder.path());
    EXPECT_TRUE(directory.exists);
    EXPECT_TRUE(directory.isDirectory);

    // A missing path reports zeros instead of failing.
    const FileInfo missing = manager.fileInfo(folder.filePath("missing"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.lastModified, 0u);
}

// Only a file (or a link) on disk is removed, and only a removal answers true: the engine must never take a
// folder for a file it may delete, nor a member of a book archive for one it has removed.
TEST(QTFSManagerTest, RemoveFileRemovesFilesOnly)
{
    QTFSManager manager;
    TempFolder folder;
    const std::string book = folder.writeFile("a.epub", "PK");
    folder.writeFile("full/item", "x");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.filePath("empty"))));
    const std::string dangling = folder.filePath("link");
    // A link whose target does not exist: the link itself is on disk, but access, which follows
    // links, reports it missing.
    ASSERT_EQ(symlink("/nonexistent/target", dangling.c_str()), 0);

    struct Case
    {
        const char* name;
        std::string path;
        bool removed;
    };
    // The archive-member path names nothing on disk, while the last case is a real file whose name
    // contains the delimiter; removeFile is expected to refuse both.
    const Case cases[] = {
        {"a file", folder.writeFile("block0", "x"), true},
        {"a dangling link", dangling, true},
        {"nothing there", folder.filePath("missing"), false},
        {"an empty folder", folder.filePath("empty"), false},
        {"a folder with files", folder.filePath("full"), false},
        {"a member of an archive", book + "?x", false},
        {"a member path whose member is a file", folder.writeFile("b.epub?x", "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // access follows links, so the dangling link is counted as present by comparing its name.
        const bool wasThere = access(c.path.c_str(), F_OK) == 0 || c.path == dangling;
        EXPECT_EQ(manager.removeFile(c.path), c.removed);
        char target[64];
        // readlink succeeds on the link itself, so a link that was left behind still counts as
        // present.
        const bool isThere = access(c.path.c_str(), F_OK) == 0 || readlink(c.path.c_str(), target, sizeof(target)) >= 0;
        // A path must be gone only if it existed and removal answered true; a refused path stays
        // as it was.
        EXPECT_EQ(isThere, wasThere && !c.removed);
    }
    // The refused removals left the archive file and the content of the non-empty folder in place.
    EXPECT_TRUE(manager.fileInfo(book).exists);
    EXPECT_TRUE(manager.fileInfo(folder.filePath("full/item")).exists);
}

TEST(QTFSManagerTest, FactoriesHandOutTheEngineObjects)
{
    QTFSManager manager;
    // The paths need not exist, because the factories only build objects.
    EXPECT_NE(dynamic_cast<UnixFileInputStream*>(manager.createPlainInputStream("/x").get()), nullptr);
    EXPECT_NE(dynamic_cast<QTFileOutputStream*>(manager.createOutputStream("/x").get()), nullptr);
    std::unique_ptr<DirectoryService> plain = manager.createPlainDirectory("/books");
    ASSERT_NE(dynamic_cast<UnixFSDir*>(plain.get()), nullptr);
    EXPECT_EQ(plain->path(), "/books");
    EXPECT_NE(dynamic_cast<UnixFSDir*>(manager.createNewDirectory("/nowhere/new").get()), nullptr);
    // createNewDirectory returns an object but does not create the folder on disk.
    EXPECT_FALSE(QDir("/nowhere/new").exists());
}

TEST(QTFSManagerTest, DelimitersAndFixedAnswers)
{
    QTFSManager manager;
    EXPECT_EQ(manager.archiveDelimiters(), "?");
    EXPECT_EQ(manager.pathDelimiter(), "/");
    // Returns the delimiter's index: "/b/a.epub" has 9 characters, so the '?' is at 9. With two
    // delimiters the last one counts, so "a.zip?b.zip?c" gives 11, not 5; no delimiter or an empty
    // path gives -1.
    EXPECT_EQ(manager.findArchiveDelimiter("/b/a.epub?OEBPS/x.html"), 9);
    EXPECT_EQ(manager.findArchiveDelimiter("a.zip?b.zip?c"), 11);
    EXPECT_EQ(manager.findArchiveDelimiter("/b/a.epub"), -1);
    EXPECT_EQ(manager.findArchiveDelimiter(""), -1);
    // parentPath answers empty even for a path that has folders.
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
    // realPath rewrites its argument in place: a leading ~ becomes the home folder and the
    // trailing slash is dropped.
    manager.realPath(home);
    EXPECT_EQ(home, QDir::homePath().toStdString() + "/books");

    std::string relative = "a/./b//c/";
    // A relative path is resolved against the current folder, with "." parts and doubled slashes
    // removed.
    manager.realPath(relative);
    EXPECT_EQ(relative, QDir::currentPath().toStdString() + "/a/b/c");
}

} // namespace
