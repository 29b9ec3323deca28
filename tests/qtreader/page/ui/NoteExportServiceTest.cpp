/*
 * Tests what the text and HTML note exports share: turning a book title into one file-name
 * component, keeping every written file directly inside the output folder and within the byte
 * limit, failing on a folder that refuses writes while leaving an older export as it was,
 * replacing an existing file whole, and still exporting notes that are freed after the task is
 * queued. The fixture gives a host with book "B" (id 42), one contents entry titled "C1" and one
 * note at position 100 with text "x". Each test builds a task over the host's chapter map and
 * contents, then runs it on this thread or on the host's one-thread pool. Signal spies on finish
 * and fail capture the outcome.
 */
#include "qtreader/src/page/ui/NoteExportService.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "qtreader/src/page/ui/NoteExportHtmlService.h"
#include "qtreader/src/page/ui/NoteExportTxtService.h"
#include "tests/qtreader/page/ui/NoteListFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

// A folder nobody may add to or rename in while this lives: read-only mode bits and, for root (who ignores them),
// the file system's immutable flag. writable() tells whether that held here.
class LockedFolder
{
public:
    explicit LockedFolder(const QString& path)
        : m_path(path)
    {
        // Owner read and execute only, so the folder can still be listed and entered but a
        // non-root user cannot create, rename or remove entries in it.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Root ignores mode bits, so the immutable flag is tried as well; m_immutable records
        // whether it was actually set, so the destructor only clears a flag this object set.
        if (geteuid() == 0) {
            m_immutable = setImmutable(true);
        }
    }
    ~LockedFolder()
    {
        if (m_immutable) {
            setImmutable(false);
        }
        // Write permission comes back last, after the immutable flag is cleared, because a folder
        // that is still immutable refuses mode changes too; the temporary folder must be writable
        // again to be cleaned up.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Creates and removes a hidden file. True means neither lock took hold, for example root on a
    // file system without the flag, and callers then skip the test.
    bool writable() const
    {
        QFile probe(m_path + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly)) {
            return false;
        }
        probe.close();
        probe.remove();
        return true;
    }

private:
    // Reads the inode flags with the Linux ioctl, changes only the immutable bit and writes them
    // back. Returns false if the folder cannot be opened or either ioctl fails, such as on a file
    // system without these flags. The descriptor is closed on every path after a successful open.
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    const QString m_path;
    // True only when the constructor managed to set the flag.
    bool m_immutable = false;
};

// What both exports share: the file name, the folder it lands in, the way it is written, and the copy of the
// notes taken when the task is made.
class NoteExportServiceTest : public ::testing::Test
{
protected:
    // m_folder is declared before m_host, so its path already exists when the host is built from
    // it here.
    NoteExportServiceTest()
        : m_host(QString::fromStdString(m_folder.path()), QStringLiteral("2"))
    {
        m_contents.addEntry(1, "C1");
        m_host.note(1, 100, "x");
    }

    // Tasks are given the output folder with a trailing separator.
    QString outFolder() const { return QString::fromStdString(m_out.path()) + QStringLiteral("/"); }

    TempFolder m_folder;
    TempFolder m_out;
    NoteListHost m_host;
    NoteBookContents m_contents;
};

TEST_F(NoteExportServiceTest, BookNameBecomesOneSafeFileNameComponent)
{
    const struct
    {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("../Documents/report"), QStringLiteral("_Documents_report")},
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("a_b_c_d_e_f_g_h_i")},
        {QStringLiteral("line\nbreak\ttab"), QStringLiteral("line_break_tab")},
        {QStringLiteral(" . .hidden"), QStringLiteral("hidden")},
        {QStringLiteral(".."), QStringLiteral("notes")},
        {QString(), QStringLiteral("notes")},
        {QStringLiteral("书名 v1.2"), QStringLiteral("书名 v1.2")},
        {QStringLiteral("notes\u202Elmth.exe"), QStringLiteral("noteslmth.exe")},
        {QStringLiteral("\u2067a\u200Fb\u2069\u061C"), QStringLiteral("ab")},
    };
    // The expected names show the rules: "../Documents/report" becomes "_Documents_report", so
    // separators turn into underscores and leading dots and spaces go. ".." and the empty name
    // fall back to "notes". The direction controls U+202E, U+2067, U+200F, U+2069 and U+061C are
    // dropped without leaving an underscore. CJK text and inner dots are kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(NoteExportService::safeFileName(c.name), c.safe);
    }
}

// Every title with a path separator must still produce a file directly in m_out, named as the safe
// title plus " (42).txt".
TEST_F(NoteExportServiceTest, FilesOfAnyBookNameLandInsideTheOutputFolder)
{
    const struct
    {
        const char* title;
        const char* file;
    } cases[] = {{"../Documents/report", "_Documents_report (42).txt"},
                 {"a/b", "a_b (42).txt"},
                 {"/etc/passwd", "_etc_passwd (42).txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_host.info.bookTitle = c.title;
        NoteExportTxtService task(&m_host.chapters, outFolder(), &m_host, &m_contents);
        QSignalSpy finished(&task, &NoteExportService::finish);

        task.run();

        ASSERT_EQ(finished.size(), 1);
        // The first argument of finish is the full path of the file that was written.
        EXPECT_EQ(finished.first().first().toString(), QString::fromStdString(m_out.filePath(c.file)));
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_out.filePath(c.file))));
    }
    // No "Documents" or "a" entry appears next to the output folder, so "../" or "/" in a title
    // never reached the file system as a path.
    EXPECT_EQ(QDir(QString::fromStdString(m_out.path()) + QStringLiteral("/..")).entryList({"Documents", "a"}),
              QStringList());
}

// Book titles as readers meet them: very long ones, ones that differ only in a character a file name cannot hold,
// and ones carrying a direction mark.
TEST_F(NoteExportServiceTest, EveryBookGetsAnExportNameOfItsOwnWithinTheLimit)
{
    // 300 characters of three UTF-8 bytes each make 900 bytes, well over the limit, so the name
    // has to be cut.
    QString longTitle;
    for (int i = 0; i < 300; ++i) {
        longTitle += QStringLiteral("书");
    }
    const struct
    {
        QString title;
        const char* bookId;
        QString file;
    } cases[] = {
        // 240 bytes at most: 77 whole characters of three bytes, then " (42).txt".
        {longTitle, "42", longTitle.left(77) + QStringLiteral(" (42).txt")},
        {QStringLiteral("Notes: Vol 1"), "42", QStringLiteral("Notes_ Vol 1 (42).txt")},
        {QStringLiteral("Notes? Vol 1"), "43", QStringLiteral("Notes_ Vol 1 (43).txt")},
        {QStringLiteral("evil\u202Etxt.exe"), "44", QStringLiteral("eviltxt.exe (44).txt")},
    };
    // "Notes: Vol 1" and "Notes? Vol 1" have the same safe title; only the book id suffix (42 or
    // 43) keeps their files apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_host.info.bookTitle = c.title.toStdString();
        m_host.info.bookId = c.bookId;
        NoteExportTxtService task(&m_host.chapters, outFolder(), &m_host, &m_contents);
        QSignalSpy finished(&task, &NoteExportService::finish);

        task.run();

        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(QFileInfo(finished.first().first().toString()).fileName(), c.file);
        // This checks the expected name, and the equality above ties it to the name that was
        // actually written.
        EXPECT_LE(c.file.toUtf8().size(), NoteExportService::kMaxFileNameBytes);
    }
    // Each book's export is still there, with its own title.
    for (const auto& c : cases) {
        // Runs only after every export, so a later export that overwrote an earlier book's file
        // would be caught here.
        const QString written = QString::fromStdString(readWholeFile(m_out.filePath(c.file.toStdString())));
        EXPECT_TRUE(written.contains(c.title)) << c.file.toStdString();
    }
}

TEST_F(NoteExportServiceTest, ALockedFolderFailsAndKeepsTheOlderExport)
{
    // Written before any locking. The txt pass checks this file, and it also sits in the folder
    // during the html pass.
    const std::string older = m_out.writeFile("B (42).txt", "older export");
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "txt");
        // The html pass adds its own older page to check. The txt pass reuses the older txt file.
        const std::string keep = html ? m_out.writeFile("B (42).html", "older page") : older;
        // The lock is scoped to one pass, so its destructor unlocks the folder before the html
        // pass calls writeFile.
        LockedFolder locked(QString::fromStdString(m_out.path()));
        if (locked.writable()) {
            // Neither mode bits nor the immutable flag stopped writing, so a failure cannot be
            // provoked here.
            GTEST_SKIP() << "this system lets the test write into a read-only folder";
        }
        std::unique_ptr<NoteExportService> task;
        if (html) {
            task = std::make_unique<NoteExportHtmlService>(&m_host.chapters, outFolder(), &m_host, &m_contents);
        } else {
            task = std::make_unique<NoteExportTxtService>(&m_host.chapters, outFolder(), &m_host, &m_contents);
        }
        QSignalSpy finished(task.get(), &NoteExportService::finish);
        QSignalSpy failed(task.get(), &NoteExportService::fail);

        task->run();

        EXPECT_EQ(finished.size(), 0);
        ASSERT_EQ(failed.size(), 1);
        // The message starts with a fixed prefix, the task's output path and ": "; the reason that
        // follows is not pinned.
        EXPECT_TRUE(failed.first().first().toString().startsWith(QStringLiteral("The notes could not be exported to ")
                                                                 + task->outputPath() + QStringLiteral(": ")))
            << failed.first().first().toString().toStdString();
        EXPECT_EQ(readWholeFile(keep), html ? "older page" : "older export");
    }
}

TEST_F(NoteExportServiceTest, SecondExportReplacesTheFileWhole)
{
    // 5000 'o' characters, longer than the new export, so any 'o' left over would show that the
    // old file was written over without being cut to the new length.
    m_out.writeFile("B (42).txt", std::string(5000, 'o'));
    NoteExportTxtService task(&m_host.chapters, outFolder(), &m_host, &m_contents);

    task.run();

    const std::string written = readWholeFile(m_out.filePath("B (42).txt"));
    EXPECT_EQ(written.find('o'), std::string::npos);
    // rfind with position 0 tests for a prefix: the file must start with CRLF, "B", CRLF.
    EXPECT_EQ(written.rfind("\r\nB\r\n", 0), 0U);
}

TEST_F(NoteExportServiceTest, NotesFreedWhileTheTaskWaitsAreStillExported)
{
    // A second note at position 200, in the same chapter, with comment "kept".
    m_host.note(1, 200, "second", "kept");
    auto* task = new NoteExportTxtService(&m_host.chapters, outFolder(), &m_host, &m_contents);
    // The pool deletes the task once it has run.
    task->setAutoDelete(true);
    // Blocks the pool's only thread, so the task below is queued and does not run yet.
    m_host.holdPool();
    m_host.threads.start(task);

    // Both notes are freed and taken out of the chapter map before the task can run; release then
    // lets it run, and waitForDone waits for it to finish.
    m_host.forget(100);
    m_host.forget(200);
    m_host.release();
    m_host.threads.waitForDone();

    const QString written = QString::fromStdString(readWholeFile(m_out.filePath("B (42).txt")));
    // The copy taken when the task was built still holds both notes: note text after one tab, a
    // comment after two.
    EXPECT_TRUE(written.contains(QStringLiteral("\tx\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\t\tkept\r\n")));
}

} // namespace
