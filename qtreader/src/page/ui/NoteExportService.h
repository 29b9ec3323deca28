#ifndef READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTSERVICE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class ReaderHandler;

// What the two note exports (HTML and plain text) share: one task that writes all notes of the open book into
// one file of an output folder, run once on a pool thread. The subclass gives the file's suffix and content.
//
// The file is the output folder + exportFileName(): the book name made into one safe file-name component, the
// book's id (so two books never write the same file, whatever their titles) and the suffix. It is written through
// a temporary file that replaces an older export only once it is complete, so a failed export
// leaves the older one as it was. finish(path) follows a complete write; fail(text) an output that could not be
// opened, written or committed (nothing of it is left behind).
//
// The notes are copied when the task is made, on the interface thread: chapter titles and each note's kind,
// colour, time, marked text and note. run() reads that copy only, so notes may change or go while it runs.
//
// Thread-safety: construct on the interface thread; run() on any one thread; the signals are emitted from the
// thread of run().
// Ownership: the chapter map, the reading area and its contents service are only read in the constructor. The
// pool deletes the task after run() when auto-delete is on.
class NoteExportService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // The store's notes per chapter index (the notes' catalogId), each list in the store's order.
    using ChapterMap = QMap<int, QList<QPointer<Stress>>>;

    // One note as it is exported; texts already decoded from UTF-8.
    struct Note
    {
        int kind = 0; // the stressType
        QString background; // the colour index as decimal text
        QString time; // "yyyy-MM-dd hh:mm:ss" in local time
        QString content;
        QString comment;
    };
    // One chapter key of the map: its heading when the contents have an entry for it, then its notes.
    struct Chapter
    {
        bool hasHeading = false;
        QString title;
        QList<Note> notes;
    };
    struct Snapshot
    {
        QString bookName;
        QString bookId;
        QString author;
        QList<Chapter> chapters; // in ascending order of the chapter index
    };

    // The logo element's id, the same in the page's head, in its footer script and in the exported stylesheet.
    static constexpr const char* kLogoElementId = "readerLogo";
    // The product's web site named in the exports (the same address the shelf opens).
    static QString siteAddress();

    // The longest export file name in UTF-8 bytes: the usual limit of 255 less room for the temporary name the
    // file is written under first.
    static constexpr int kMaxFileNameBytes = 240;

    // `bookName` as one component of a file name: "/ \ : * ? " < > |" and control characters become "_",
    // bidirectional controls (which would show the name reversed) go, leading dots and blanks go; "notes" when
    // nothing is left.
    static QString safeFileName(const QString& bookName);
    // The export's file name: safeFileName(bookName), cut at a character boundary so that the whole name stays
    // within kMaxFileNameBytes, then " (" + the book id + ")" when the id is known, then `suffix`.
    static QString exportFileName(const QString& bookName, const QString& bookId, const QString& suffix);
    // The notes of `map` as the exports read them: chapters in key order, each note that still exists in list
    // order. `reader` gives the book name and the author; `catalogs` the headings (both may be null).
    static Snapshot takeSnapshot(const ChapterMap* map, ReaderHandler* reader, CatalogService* catalogs);

    ~NoteExportService() override;
    Q_DISABLE_COPY(NoteExportService)

    // Writes the file (see the class).
    void run() override;

    const Snapshot& snapshot() const { return m_snapshot; }
    // The output folder as given, and the path of the file the task writes.
    const QString& folder() const { return m_folder; }
    QString outputPath() const;

signals:
    void finish(QString path);
    void fail(QString message);

protected:
    // `folder` is the output folder (with or without a trailing separator).
    NoteExportService(const ChapterMap* map, const QString& folder, ReaderHandler* reader, CatalogService* catalogs);

    // ".html" or ".txt".
    virtual QString suffix() const = 0;
    // The whole file as UTF-8.
    virtual QByteArray content() const = 0;
    // Runs before the file is written (the HTML export's style folder).
    virtual void prepareFolder() { }

private:
    const Snapshot m_snapshot;
    const QString m_folder;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NOTEEXPORTSERVICE_H
