/*
 * Tests the plain-text export's exact bytes: a leading CRLF, the title, an author line with the
 * reader's nickname, each chapter title followed by its notes, CRLF line ends, UTF-8 without a
 * byte-order mark, and a fixed footer. exportNow runs a task on this thread and returns the path
 * reported by finish. text() formats a snapshot without writing any file.
 */
#include "qtreader/src/page/ui/NoteExportTxtService.h"

#include <memory>
#include <string>

#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>

#include "tests/qtreader/page/ui/NoteListFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

// The plain-text export of the notes of book "B" by user "N", written into a temporary folder.
class NoteExportTxtServiceTest : public ::testing::Test
{
protected:
    NoteExportTxtServiceTest()
        : m_host(QString::fromStdString(m_folder.path()), QStringLiteral("2"))
    { }

    // Runs the export on this thread; the path it reported, or "fail".
    QString exportNow()
    {
        NoteExportTxtService task(&m_host.chapters, QString::fromStdString(m_out.path()) + QStringLiteral("/"), &m_host,
                                  &m_contents);
        QSignalSpy finished(&task, &NoteExportService::finish);
        QSignalSpy failed(&task, &NoteExportService::fail);
        task.run();
        // "fail" whenever finish did not fire, whether or not fail did.
        return finished.isEmpty() ? QStringLiteral("fail") : finished.first().first().toString();
    }

    static QString footer()
    {
        // The footer closes every export. It is built from siteAddress() so the tests do not fix
        // the address.
        return QStringLiteral("笔记来自 : Lumivel\r\n官方网址 : ") + NoteExportService::siteAddress()
            + QStringLiteral("\r\n");
    }

    TempFolder m_folder;
    TempFolder m_out;
    NoteListHost m_host;
    NoteBookContents m_contents;
};

TEST_F(NoteExportTxtServiceTest, WritesTheBookItsChaptersAndNotesWithCrLfInUtf8WithoutBom)
{
    m_contents.addEntry(1, "C1");
    m_host.note(1, 100, "x");
    // A note with a comment: the text after one tab, a blank line, the comment after two tabs,
    // then a blank line. A note without a comment, like "x", ends with one extra CRLF instead.
    m_host.note(1, 200, "y", "z");

    const QString path = exportNow();

    EXPECT_EQ(path, QString::fromStdString(m_out.filePath("B (42).txt")));
    const QString golden
        = QStringLiteral("\r\nB\r\n作者:N\r\n\r\nC1\r\n\r\n\tx\r\n\r\n\r\n\ty\r\n\r\n\t\tz\r\n\r\n") + footer();
    // Compares bytes, so a byte-order mark or changed line ends would fail.
    EXPECT_EQ(readWholeFile(m_out.filePath("B (42).txt")), golden.toStdString());
}

// Chapters 0 and 4 have no contents entry. Their notes appear without a title, in chapter-number
// order: chapter 0 before C1, chapter 4 after it.
TEST_F(NoteExportTxtServiceTest, NotesOfAChapterWithoutContentsEntryFollowWithoutTitle)
{
    m_contents.addEntry(1, "C1");
    m_host.note(1, 100, "first");
    m_host.note(4, 300, "outside", "note");
    m_host.note(0, 50, "before");

    exportNow();

    const QString golden = QStringLiteral("\r\nB\r\n作者:N\r\n\r\n\tbefore\r\n\r\n\r\nC1\r\n\r\n\tfirst\r\n\r\n\r\n"
                                          "\toutside\r\n\r\n\t\tnote\r\n\r\n")
        + footer();
    EXPECT_EQ(readWholeFile(m_out.filePath("B (42).txt")), golden.toStdString());
}

// Placeholders such as %1 are not substituted, markup is not escaped, and wide characters pass
// through unchanged.
TEST_F(NoteExportTxtServiceTest, TextValuesAreWrittenAsTheyAre)
{
    const struct
    {
        const char* name;
        std::string content;
        std::string comment;
        QString written;
    } cases[] = {
        {"placeholders", "%1 and %6", "%2", QStringLiteral("\t%1 and %6\r\n\r\n\t\t%2\r\n\r\n")},
        {"markup", "<b>&", "", QStringLiteral("\t<b>&\r\n\r\n\r\n")},
        {"wide characters", "书中的字", "读者的笔记", QStringLiteral("\t书中的字\r\n\r\n\t\t读者的笔记\r\n\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder, host and contents for each case, so notes from earlier cases do not build
        // up.
        TempFolder folder;
        NoteListHost host(QString::fromStdString(folder.path()), QStringLiteral("2"));
        host.note(1, 100, c.content, c.comment);
        NoteBookContents contents;
        contents.addEntry(1, "C1");

        // The snapshot copies the notes; text() builds the whole file contents from it alone.
        const NoteExportService::Snapshot snapshot = NoteExportService::takeSnapshot(&host.chapters, &host, &contents);

        EXPECT_EQ(NoteExportTxtService::text(snapshot),
                  QStringLiteral("\r\nB\r\n作者:N\r\n\r\nC1\r\n\r\n") + c.written + footer());
    }
}

} // namespace
