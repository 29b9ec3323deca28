/*
 * Tests CalcDirSizeThread's static dirSize walk and its pooled run. Table-driven cases build small
 * trees from "path:bytes" specs, each in its own subfolder, and compare the summed size. Dot-named
 * entries and symbolic links are expected to add nothing, and a missing folder gives 0. The last
 * test starts a count on a QThreadPool and checks that finishDirSize brings the byte count onto
 * the receiver's thread.
 */
#include "VidivuVO/service/CalcDirSizeThread.h"

#include <filesystem>
#include <string>

#include <QObject>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// An empty name gives the folder itself; otherwise the path of that entry inside it.
QString pathOf(const TempFolder& folder, const std::string& name = std::string())
{
    return QString::fromStdString(name.empty() ? folder.path() : folder.filePath(name));
}

TEST(CalcDirSizeThreadTest, CountsVisibleFilesAtEveryDepthAndNoLinks)
{
    TempFolder folder;
    // Expected sizes are sums of the listed byte counts. In the hidden case only a:3 counts, so
    // dot-named files and anything under a dot-named folder are left out.
    const struct
    {
        const char* name;
        std::string files;
        quint64 size;
    } cases[] = {
        {"empty", "", 0},
        {"flat", "a:3 b:5", 8},
        {"nested", "a:3 sub/b:5 sub/deeper/c:7 other/d:11", 26},
        {"hidden files and folders", "a:3 .hidden:100 .cache/e:1000 sub/.f:10000", 3},
    };
    // Each case writes under a subfolder named after the case, so files from earlier cases never
    // add to a later sum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = std::string(c.name) + "/";
        fs::create_directories(folder.filePath(root));
        std::string remaining = c.files;
        while (!remaining.empty()) {
            const std::size_t end = remaining.find(' ');
            const std::string entry = remaining.substr(0, end);
            // The last entry has no space, so npos empties remaining and ends the loop; "a:3 b:5"
            // yields "a:3", then "b:5".
            remaining = end == std::string::npos ? std::string() : remaining.substr(end + 1);
            const std::size_t colon = entry.find(':');
            // Writes that many 'x' bytes; "sub/b:5" gives a 5-byte file at sub/b under the case's
            // root.
            folder.writeFile(root + entry.substr(0, colon), std::string(std::stoul(entry.substr(colon + 1)), 'x'));
        }
        EXPECT_EQ(CalcDirSizeThread::dirSize(pathOf(folder, root)), c.size);
    }
    EXPECT_EQ(CalcDirSizeThread::dirSize(pathOf(folder, "absent")), 0U);
}

TEST(CalcDirSizeThreadTest, ALinkLoopEndsAndLinkedBytesAreNotCounted)
{
    TempFolder folder;
    TempFolder outside;
    folder.writeFile("tree/a", std::string(4, 'x'));
    outside.writeFile("big", std::string(1000, 'x'));
    // tree/loop points back at tree, so following links would never end, and the other two links
    // reach 1000 bytes outside; only tree/a's 4 bytes may count.
    fs::create_directory_symlink(folder.filePath("tree"), folder.filePath("tree/loop"));
    fs::create_directory_symlink(outside.path(), folder.filePath("tree/elsewhere"));
    fs::create_symlink(outside.filePath("big"), folder.filePath("tree/big-link"));
    EXPECT_EQ(CalcDirSizeThread::dirSize(pathOf(folder, "tree")), 4U);
}

TEST(CalcDirSizeThreadTest, RunReportsTheCountFromThePool)
{
    TempFolder folder;
    folder.writeFile("cache/one", std::string(1500, 'x'));
    // The pool deletes the count after its run; the receiver lives here, so the report arrives queued.
    auto* count = new CalcDirSizeThread(pathOf(folder, "cache"));
    QObject receiver;
    bool onInterfaceThread = false;
    quint64 size = 0;
    QObject::connect(count, &CalcDirSizeThread::finishDirSize, &receiver, [&](quint64 bytes) {
        onInterfaceThread = QThread::currentThread() == receiver.thread();
        size = bytes;
    });
    QThreadPool pool;
    pool.start(count);
    // Spins the event loop for up to 30 s so the queued report can be delivered; the 1500-byte
    // file makes size nonzero once it arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return size != 0; }, 30000));
    EXPECT_EQ(size, 1500U);
    EXPECT_TRUE(onInterfaceThread);
}

} // namespace
