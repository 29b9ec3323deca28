#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTHTMLSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTHTMLSERVICE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "qtreader/src/page/ui/NoteExportService.h"

// The notes of the open book as one HTML page: a head with the product's logo, the book name and author, then per
// chapter its heading (when the contents have one) and one block per note with its time, marked text and note, and
// a footer. The page links the stylesheet of a "style" folder beside it, which the task fills from the program's
// resources, never replacing a file already there. Every value taken from the book or the user is HTML-escaped.
//
// Thread-safety and ownership: as NoteExportService.
class NoteExportHtmlService : public NoteExportService
{
    Q_OBJECT
public:
    NoteExportHtmlService(const ChapterMap* map, const QString& folder, ReaderHandler* reader,
                          CatalogService* catalogs);

    // The files of the style folder, in the order they are copied.
    static const QStringList& styleFiles();
    // The colour class of a colour index: "green", "yellow", "orange", "red", "purple", "blue" for 0 to 5; "green"
    // for any other value and for text that is not a number.
    static QString colourClass(const QString& background);
    // The kind class: "line" for 2 and 51, "wavy" for 10 and 52, "mark" for any other kind.
    static QString kindClass(int kind);
    // The whole page.
    static QString page(const Snapshot& snapshot);

protected:
    QString suffix() const override { return QStringLiteral(".html"); }
    QByteArray content() const override { return page(snapshot()).toUtf8(); }
    // Makes the style folder and copies the missing style files into it; a failed copy is passed over.
    void prepareFolder() override;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTHTMLSERVICE_H
