/*
 * Builds the plain-text notes export: text() turns the snapshot that the base task took into CR LF
 * lines, and content() encodes that text as UTF-8 for the base run() to write under a ".txt" name.
 */
#include "qtreader/src/page/ui/NoteExportTxtService.h"

NoteExportTxtService::NoteExportTxtService(const ChapterMap* map, const QString& folder, ReaderHandler* reader,
                                           CatalogService* catalogs)
    : NoteExportService(map, folder, reader, catalogs)
{ }

QString NoteExportTxtService::text(const Snapshot& snapshot)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = lineEnd + snapshot.bookName + lineEnd;
    text += QStringLiteral("作者:") + snapshot.author + lineEnd + lineEnd;
    for (const Chapter& chapter : snapshot.chapters) {
        // A chapter without a contents entry adds no heading, so its notes follow straight after
        // the previous chapter's.
        if (chapter.hasHeading) {
            text += chapter.title + lineEnd + lineEnd;
        }
        for (const Note& note : chapter.notes) {
            text += QStringLiteral("\t") + note.content + lineEnd + lineEnd;
            // A note without a comment ends with three line ends, e.g. "\tword\r\n\r\n\r\n"; with
            // one it is "\tword\r\n\r\n\t\tcomment\r\n\r\n".
            if (note.comment.isEmpty()) {
                text += lineEnd;
            } else {
                text += QStringLiteral("\t\t") + note.comment + lineEnd + lineEnd;
            }
        }
    }
    text += QStringLiteral("笔记来自 : Lumivel") + lineEnd;
    text += QStringLiteral("官方网址 : ") + siteAddress() + lineEnd;
    return text;
}
