/*
 * Builds the HTML page from the snapshot NoteExportService takes. page() joins head, bookBlock, a
 * chapterHeading and a noteBlock for each chapter and note, and footer by plain string
 * concatenation, with values escaped before they are joined. content() encodes the page as UTF-8
 * for the base class's run(), which calls prepareFolder first so that the style files sit in a
 * "style" folder beside the page. colourClass and kindClass turn a note's colour index and mark
 * kind into CSS class names.
 */
#include "qtreader/src/page/ui/NoteExportHtmlService.h"

#include <QDir>
#include <QFile>

#include "qtreader/src/page/PageResources.h"

namespace {

// Indentation put before most lines of the page; it carries no structure.
const QString kIndent = QStringLiteral("            ");
// Resource prefix that prepareFolder copies the style files from.
const QString kStyleResources = QStringLiteral(":/style/style/");

// The product's link around its logo or its address, as the head and the footer write it.
QString siteLink(const QString& site, const QString& text)
{
    // Both arguments go in unchanged; page() escapes the site, and the logo passed by head is
    // fixed markup.
    return QStringLiteral("<a href=\"") + site + QStringLiteral("\" target=\"_blank\">") + text
        + QStringLiteral("</a>");
}

QString head(const QString& bookName, const QString& site)
{
    // The footer's script looks this id up to reach the logo's SVG document.
    const QString logo = QStringLiteral("<embed id=\"") + QString::fromLatin1(NoteExportService::kLogoElementId)
        + QStringLiteral("\" src=\"style/reader_Logo.svg\"/>Lumivel");
    QString text;
    text += QStringLiteral("<!doctype html>\n");
    text += kIndent + QStringLiteral("<html>\n");
    text += kIndent + QStringLiteral("<head>\n");
    text += kIndent + QStringLiteral("<meta charset=\"utf-8\">\n");
    // bookName arrives already escaped from page().
    text += kIndent + QStringLiteral("<title>[Lumivel-") + bookName + QStringLiteral("-笔记]</title>\n");
    text += kIndent + QStringLiteral("<meta name=\"apple-mobile-web-app-capable\" content=\"yes\">\n");
    text += kIndent + QStringLiteral("<meta name=\"apple-mobile-web-app-status-bar-style\" content=\"black\">\n");
    text += kIndent
        + QStringLiteral("<meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, "
                         "minimum-scale=1.0, user-scalable=no\">\n");
    text += kIndent + QStringLiteral("<link rel=\"shortcut icon\" href=\"/favicon.ico\"/>\n");
    text += kIndent + QStringLiteral("<link rel=\"bookmark\" href=\"/favicon.ico\"/>\n");
    text += kIndent + QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"style/style.css\">\n");
    text += kIndent + QStringLiteral("</head>\n");
    text += kIndent + QStringLiteral("<body>\n");
    text += kIndent + QStringLiteral("<div class=\"header\">\n");
    text += kIndent + siteLink(site, logo) + QStringLiteral("<span>笔记导出</span>\n");
    text += kIndent + QStringLiteral("</div>\n");
    // Opens the wrapper div that footer closes.
    text += kIndent + QStringLiteral("<div class=\"warp\">\n");
    return text;
}

QString bookBlock(const QString& bookName, const QString& author)
{
    // Opens the section div that footer closes before the wrapper.
    return QStringLiteral("<h1>") + bookName + QStringLiteral("</h1>\n") + kIndent
        + QStringLiteral("<div class=\"author\"><span>笔记作者: ") + author + QStringLiteral("</span></div>\n")
        + kIndent + QStringLiteral("<div class=\"section\">\n");
}

QString chapterHeading(const QString& title)
{
    return QStringLiteral("<div class=\"section\">\n") + kIndent + QStringLiteral("<h2>") + title
        + QStringLiteral("<span></span></h2>\n") + kIndent
        + QStringLiteral("<div class=\"clearfix linec\"><span></span></div>\n");
}

QString noteBlock(const NoteExportService::Note& note)
{
    // A note without a comment keeps its h4, hidden by an inline style, so every block has the
    // same structure.
    const QString hidden = note.comment.isEmpty() ? QStringLiteral("style=\"display:none\"") : QString();
    // Unlike the other helpers, noteBlock escapes its own values; its class names come from the
    // fixed lists in kindClass and colourClass.
    return QStringLiteral("<div class=\"sec_tag ") + NoteExportHtmlService::kindClass(note.kind) + QStringLiteral(" ")
        + NoteExportHtmlService::colourClass(note.background) + QStringLiteral("\">\n") + kIndent
        + QStringLiteral("<h3><cite></cite>") + note.time.toHtmlEscaped() + QStringLiteral("</h3>\n") + kIndent
        + QStringLiteral("<h6><cite></cite><span>") + note.content.toHtmlEscaped() + QStringLiteral("</span></h6>\n")
        + kIndent + QStringLiteral("<h4 ") + hidden + QStringLiteral(" ><cite></cite><span></span>")
        + note.comment.toHtmlEscaped() + QStringLiteral("</h4>\n") + kIndent + QStringLiteral("</div>\n");
}

QString footer(const QString& site)
{
    QString text;
    text += QStringLiteral("</div>\n");
    text += kIndent + QStringLiteral("</div>\n");
    text += kIndent + QStringLiteral("<div class=\"footer\">\n");
    text += kIndent + QStringLiteral("<p>笔记来自 : Lumivel</p>\n");
    text += kIndent + QStringLiteral("<p>官方网址 : ") + siteLink(site, site) + QStringLiteral("</p>\n");
    text += kIndent + QStringLiteral("</div>\n");
    text += kIndent + QStringLiteral("<script>\n");
    // Finds the logo by the id head gave it and sets a viewBox on its SVG root.
    text += kIndent + QStringLiteral("var embed = document.querySelector('#")
        + QString::fromLatin1(NoteExportService::kLogoElementId) + QStringLiteral("');\n");
    text += QStringLiteral("    var d = embed.getSVGDocument();\n");
    text += QStringLiteral("    var svg = d.querySelector('svg');\n");
    text += QStringLiteral("    svg.setAttribute(\"viewBox\",\"0 0 660 342\");\n");
    text += QStringLiteral("                      </script>\n");
    return text;
}

} // namespace

NoteExportHtmlService::NoteExportHtmlService(const ChapterMap* map, const QString& folder, ReaderHandler* reader,
                                             CatalogService* catalogs)
    : NoteExportService(map, folder, reader, catalogs)
{
    initPageResources();
}

const QStringList& NoteExportHtmlService::styleFiles()
{
    // The page links style/style.css and embeds style/reader_Logo.svg by these names.
    static const QStringList kFiles {QStringLiteral("bi.png"),          QStringLiteral("pen1.png"),
                                     QStringLiteral("pen2.png"),        QStringLiteral("pen3.png"),
                                     QStringLiteral("reader_Logo.svg"), QStringLiteral("style.css"),
                                     QStringLiteral("time.png")};
    return kFiles;
}

QString NoteExportHtmlService::colourClass(const QString& background)
{
    static const QStringList kClasses {QStringLiteral("green"), QStringLiteral("yellow"), QStringLiteral("orange"),
                                       QStringLiteral("red"),   QStringLiteral("purple"), QStringLiteral("blue")};
    bool number = false;
    // Whitespace is trimmed before parsing: " 3 " gives "red"; "6", "-1" and "abc" give "green".
    const int index = background.trimmed().toInt(&number);
    return number && index >= 0 && index < kClasses.size() ? kClasses.at(index) : kClasses.first();
}

QString NoteExportHtmlService::kindClass(int kind)
{
    // Kinds are plain numbers: 2 and 51 both give "line", 10 and 52 give "wavy", 0 gives "mark".
    switch (kind) {
    case 2:
    case 51:
        return QStringLiteral("line");
    case 10:
    case 52:
        return QStringLiteral("wavy");
    default:
        return QStringLiteral("mark");
    }
}

QString NoteExportHtmlService::page(const Snapshot& snapshot)
{
    // Every value is escaped on its own and put in place by concatenation: nothing a value holds is read again as
    // markup or as a placeholder.
    const QString site = siteAddress().toHtmlEscaped();
    const QString bookName = snapshot.bookName.toHtmlEscaped();
    QString text = head(bookName, site) + bookBlock(bookName, snapshot.author.toHtmlEscaped());
    for (const Chapter& chapter : snapshot.chapters) {
        // A chapter without a heading still adds its notes, right after those of the chapter
        // before it.
        if (chapter.hasHeading) {
            text += chapterHeading(chapter.title.toHtmlEscaped());
        }
        for (const Note& note : chapter.notes) {
            text += noteBlock(note);
        }
    }
    return text + footer(site);
}

void NoteExportHtmlService::prepareFolder()
{
    // Only inside an existing output folder: a missing one makes the export fail, not appear.
    const QString styleFolder = QDir(folder()).filePath(QStringLiteral("style"));
    // The result is not checked: an existing style folder is fine, and copies into a missing one
    // fail one by one.
    QDir(folder()).mkdir(QStringLiteral("style"));
    for (const QString& name : styleFiles()) {
        const QString target = QDir(styleFolder).filePath(name);
        // An existing file is kept, whatever its content.
        if (QFile::exists(target)) {
            continue;
        }
        // Copies of resources are read-only; the user may want to change or replace them.
        if (QFile::copy(kStyleResources + name, target)) {
            // Owner read-write, group and others read-only.
            QFile::setPermissions(target,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
        }
    }
}
