/*
 * Tests the HTML export of a book's notes by running the export on the test thread into a
 * temporary folder and comparing the written page with text built from helpers that reproduce its
 * exact lines. headLines, bookLines, chapterLines, noteLines and footerLines are joined in page
 * order, each line after the first prefixed by kIndent. The fixture's host and contents supply the
 * notes and chapter entries; the cases cover grouping under chapters, colour and kind classes,
 * escaping, the style folder and a missing output folder.
 */
#include "qtreader/src/page/ui/NoteExportHtmlService.h"

#include <string>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "qtreader/src/page/PageResources.h"
#include "tests/qtreader/page/ui/NoteListFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

// Twelve spaces the page puts before every line but the first; the helpers join lines with it,
// while the closing script lines carry their own indents.
const QString kIndent = QStringLiteral("            ");

QString noteTime()
{
    // The time shown on every expected note heading: second 1700000000 of the epoch, formatted in
    // local time.
    return QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString headLines(const QString& title)
{
    // The site link is taken from the service itself, so the expected page follows whatever
    // address it holds.
    const QString site = NoteExportService::siteAddress();
    return QStringLiteral("<!doctype html>\n") + kIndent + "<html>\n" + kIndent + "<head>\n" + kIndent
        + "<meta charset=\"utf-8\">\n" + kIndent + "<title>[Lumivel-" + title + "-笔记]</title>\n" + kIndent
        + "<meta name=\"apple-mobile-web-app-capable\" content=\"yes\">\n" + kIndent
        + "<meta name=\"apple-mobile-web-app-status-bar-style\" content=\"black\">\n" + kIndent
        + "<meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, minimum-scale=1.0, "
          "user-scalable=no\">\n"
        + kIndent + "<link rel=\"shortcut icon\" href=\"/favicon.ico\"/>\n" + kIndent
        + "<link rel=\"bookmark\" href=\"/favicon.ico\"/>\n" + kIndent
        + "<link rel=\"stylesheet\" type=\"text/css\" href=\"style/style.css\">\n" + kIndent + "</head>\n" + kIndent
        + "<body>\n" + kIndent + "<div class=\"header\">\n" + kIndent + "<a href=\"" + site
        + "\" target=\"_blank\"><embed id=\"readerLogo\" src=\"style/reader_Logo.svg\"/>Lumivel</a>"
          "<span>笔记导出</span>\n"
        + kIndent + "</div>\n" + kIndent + "<div class=\"warp\">\n";
}

QString bookLines(const QString& name, const QString& author)
{
    return "<h1>" + name + "</h1>\n" + kIndent + "<div class=\"author\"><span>笔记作者: " + author + "</span></div>\n"
        + kIndent + "<div class=\"section\">\n";
}

QString chapterLines(const QString& title)
{
    return QStringLiteral("<div class=\"section\">\n") + kIndent + "<h2>" + title + "<span></span></h2>\n" + kIndent
        + "<div class=\"clearfix linec\"><span></span></div>\n";
}

QString noteLines(const QString& classes, const QString& content, const QString& comment)
{
    // A note without a comment still gets its h4, hidden by inline style; with a comment the tag
    // is written with two spaces, which the comparison must match.
    const QString hidden
        = comment.isEmpty() ? QStringLiteral("<h4 style=\"display:none\" >") : QStringLiteral("<h4  >");
    return "<div class=\"sec_tag " + classes + "\">\n" + kIndent + "<h3><cite></cite>" + noteTime() + "</h3>\n"
        + kIndent + "<h6><cite></cite><span>" + content + "</span></h6>\n" + kIndent + hidden
        + "<cite></cite><span></span>" + comment + "</h4>\n" + kIndent + "</div>\n";
}

QString footerLines()
{
    const QString site = NoteExportService::siteAddress();
    // Closes the book section and the warp div, then ends with the script.
    return QStringLiteral("</div>\n") + kIndent + "</div>\n" + kIndent + "<div class=\"footer\">\n" + kIndent
        + "<p>笔记来自 : Lumivel</p>\n" + kIndent + "<p>官方网址 : <a href=\"" + site + "\" target=\"_blank\">" + site
        + "</a></p>\n" + kIndent + "</div>\n" + kIndent + "<script>\n" + kIndent
        + "var embed = document.querySelector('#readerLogo');\n" + "    var d = embed.getSVGDocument();\n"
        + "    var svg = d.querySelector('svg');\n" + "    svg.setAttribute(\"viewBox\",\"0 0 660 342\");\n"
        + "                      </script>\n";
}

// The HTML export of the notes of book "B" by user "N", into a temporary output folder.
class NoteExportHtmlServiceTest : public ::testing::Test
{
protected:
    NoteExportHtmlServiceTest()
        : m_host(QString::fromStdString(m_folder.path()), QStringLiteral("2"))
    { }

    // Runs the export on this thread into `folder`; the path it reported, or "fail".
    QString exportInto(const QString& folder)
    {
        // run() is called directly, so the export finishes on this thread before the spy is read.
        NoteExportHtmlService task(&m_host.chapters, folder, &m_host, &m_contents);
        QSignalSpy finished(&task, &NoteExportService::finish);
        task.run();
        // No finish signal also gives fail, so a test expecting fail passes whether the export
        // reports fail or stays silent.
        return finished.isEmpty() ? QStringLiteral("fail") : finished.first().first().toString();
    }
    // With a trailing slash; the escaping case calls exportInto without one.
    QString exportNow() { return exportInto(QString::fromStdString(m_out.path()) + QStringLiteral("/")); }
    // The page is named after the book title and the book id 42.
    QString page() const { return QString::fromStdString(readWholeFile(m_out.filePath("B (42).html"))); }

    // m_folder is declared before m_host, so its path exists when the host is built on it.
    TempFolder m_folder;
    TempFolder m_out;
    NoteListHost m_host;
    NoteBookContents m_contents;
};

TEST_F(NoteExportHtmlServiceTest, WritesHeadBookChaptersNotesAndFooterWithoutClosingTags)
{
    m_contents.addEntry(1, "C1");
    // Kind 3 with background 0 and kind 2 with background 4 give the classes mark green and line
    // purple below.
    m_host.note(1, 100, "x", "", 3, "0");
    m_host.note(1, 200, "y", "z", 2, "4");

    EXPECT_EQ(exportNow(), QString::fromStdString(m_out.filePath("B (42).html")));

    EXPECT_EQ(page(),
              headLines("B") + bookLines("B", "N") + chapterLines("C1") + noteLines("mark green", "x", "")
                  + noteLines("line purple", "y", "z") + footerLines());
    // Neither a closing body nor a closing html tag is written.
    EXPECT_FALSE(page().contains(QStringLiteral("</body>")) || page().contains(QStringLiteral("</html>")));
}

TEST_F(NoteExportHtmlServiceTest, NotesOfAChapterWithoutContentsEntryFollowWithoutHeading)
{
    m_contents.addEntry(1, "C1");
    // Chapter 0 has no entry, so its note comes first without a heading; chapter 4 has none either
    // and its note follows the C1 notes.
    m_host.note(0, 50, "before");
    m_host.note(1, 100, "first");
    m_host.note(4, 300, "outside");

    exportNow();

    EXPECT_EQ(page(),
              headLines("B") + bookLines("B", "N") + noteLines("mark yellow", "before", "") + chapterLines("C1")
                  + noteLines("mark yellow", "first", "") + noteLines("mark yellow", "outside", "") + footerLines());
}

TEST_F(NoteExportHtmlServiceTest, ABookmarkWithoutAChapterIsListedUnderTheChapterHoldingIt)
{
    // C1 starts at 100 and C2 at 200, so the unchaptered note at 250 falls under C2 and the one at
    // 50 before any chapter.
    m_contents.addEntry(1, "C1", 100);
    m_contents.addEntry(2, "C2", 200);
    m_host.note(1, 110, "first");
    m_host.note(-1, 250, "marked", "", 1); // a bookmark made where no chapter was known
    m_host.note(-1, 50, "before"); // before the first chapter: no chapter holds it

    exportNow();

    EXPECT_EQ(page(),
              headLines("B") + bookLines("B", "N") + noteLines("mark yellow", "before", "") + chapterLines("C1")
                  + noteLines("mark yellow", "first", "") + chapterLines("C2") + noteLines("mark yellow", "marked", "")
                  + footerLines());
}

TEST_F(NoteExportHtmlServiceTest, ColourAndKindClasses)
{
    const struct
    {
        const char* background;
        const char* colour;
    } colours[] = {{"0", "green"}, {"1", "yellow"}, {"2", "orange"}, {"3", "red"},  {"4", "purple"},
                   {"5", "blue"},  {"7", "green"},  {"-1", "green"}, {"", "green"}, {"x", "green"}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.background);
        EXPECT_EQ(NoteExportHtmlService::colourClass(QString::fromLatin1(c.background)), QString::fromLatin1(c.colour));
    }
    const struct
    {
        int kind;
        const char* name;
    } kinds[] = {{2, "line"}, {51, "line"}, {10, "wavy"}, {52, "wavy"}, {3, "mark"}, {5, "mark"}, {-1, "mark"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(NoteExportHtmlService::kindClass(k.kind), QString::fromLatin1(k.name));
    }
}

TEST_F(NoteExportHtmlServiceTest, ValuesAreEscapedOnceAndPlaceholdersInThemStayLiteral)
{
    m_host.info.bookTitle = "Tom & Jerry";
    m_host.nickName = QStringLiteral("<me>");
    m_contents.addEntry(1, "\"C\" <1>");
    // Markup characters must be escaped once into entities, while percent placeholders in the
    // comment come out unchanged.
    m_host.note(1, 100, "<b>&", "%1 %5 %6");

    exportInto(QString::fromStdString(m_out.path()));

    // The file name uses the unescaped title.
    const QString written = QString::fromStdString(readWholeFile(m_out.filePath("Tom & Jerry (42).html")));
    EXPECT_EQ(written,
              headLines("Tom &amp; Jerry") + bookLines("Tom &amp; Jerry", "&lt;me&gt;")
                  + chapterLines("&quot;C&quot; &lt;1&gt;") + noteLines("mark yellow", "&lt;b&gt;&amp;", "%1 %5 %6")
                  + footerLines());
}

TEST_F(NoteExportHtmlServiceTest, StyleFolderIsFilledOnceAndKeptOnLaterExports)
{
    m_contents.addEntry(1, "C1");
    m_host.note(1, 100, "x");
    const QDir style(QString::fromStdString(m_out.filePath("style")));

    exportNow();
    ASSERT_EQ(style.entryList(QDir::Files, QDir::Name),
              QStringList({"bi.png", "pen1.png", "pen2.png", "pen3.png", "reader_Logo.svg", "style.css", "time.png"}));
    // An edited stylesheet must survive: later exports leave the folder's files alone yet still
    // write the page.
    m_out.writeFile("style/style.css", "body { color: red; }");
    m_host.note(1, 200, "second");
    exportNow();

    EXPECT_EQ(readWholeFile(m_out.filePath("style/style.css")), "body { color: red; }");
    EXPECT_TRUE(page().contains(QStringLiteral("second")));
}

TEST_F(NoteExportHtmlServiceTest, StylesheetStylesTheLogoTheKindsAndTheColours)
{
    // Resources are initialised before the stylesheet is opened from its resource path.
    initPageResources();
    QFile css(QStringLiteral(":/style/style/style.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(css.readAll());
    // The logo id selector and six colour values, then one class selector per name below.
    QStringList wanted {QStringLiteral("#") + QString::fromLatin1(NoteExportService::kLogoElementId),
                        QStringLiteral("#85c253"),
                        QStringLiteral("#ece400"),
                        QStringLiteral("#ff7e00"),
                        QStringLiteral("#e22828"),
                        QStringLiteral("#d81ea6"),
                        QStringLiteral("#5679e8")};
    for (const char* name : {"header", "warp", "author", "section", "clearfix", "linec", "sec_tag", "footer", "mark",
                             "wavy", "line", "green", "yellow", "orange", "red", "purple", "blue"}) {
        wanted << QStringLiteral(".") + QString::fromLatin1(name);
    }
    for (const QString& piece : wanted) {
        SCOPED_TRACE(piece.toStdString());
        EXPECT_TRUE(text.contains(piece));
    }
}

TEST_F(NoteExportHtmlServiceTest, MissingOutputFolderFailsAndMakesNothing)
{
    m_host.note(1, 100, "x");
    // A folder name under the output folder that does not exist.
    const QString missing = QString::fromStdString(m_out.filePath("Desktop"));

    EXPECT_EQ(exportInto(missing + QStringLiteral("/")), QStringLiteral("fail"));

    // The failed export must not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
