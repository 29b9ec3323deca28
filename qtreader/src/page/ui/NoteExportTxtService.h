#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTTXTSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTTXTSERVICE_H

#include <QByteArray>
#include <QString>

#include "qtreader/src/page/ui/NoteExportService.h"

// The notes of the open book as plain text with CR LF line ends: an empty line, the book name, the author, then
// per chapter its title (when the contents have one) and per note its marked text after a tab and its note after
// two tabs, then where the notes come from. No times, colours or kinds.
//
// Thread-safety and ownership: as NoteExportService.
class NoteExportTxtService : public NoteExportService
{
    Q_OBJECT
public:
    NoteExportTxtService(const ChapterMap* map, const QString& folder, ReaderHandler* reader, CatalogService* catalogs);

    // The whole text.
    static QString text(const Snapshot& snapshot);

protected:
    QString suffix() const override { return QStringLiteral(".txt"); }
    QByteArray content() const override { return text(snapshot()).toUtf8(); }
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTTXTSERVICE_H
