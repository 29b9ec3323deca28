#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOGNOTE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOGNOTE_H

#include <QList>
#include <QPointer>

#include "qtreader/src/page/service/BookMindBridge.h"

class CatalogService;
class ReaderHandler;

// One chapter's notes as a read-only mind map: the chapter in the middle, each note (its marked text, the comment
// below it) around it. A press on a note or comment turns to the note's start. The map is built anew every time;
// saving writes its cache file, which is never read.
//
// Thread-safety: interface thread only.
// Ownership: the entry and notes are only read while the bridge is made (expired notes are skipped); `handler`
// and `source` are borrowed and must outlive the bridge.
class MindBridgeCatalogNote : public BookMindBridge
{
    Q_OBJECT
public:
    // `cachePath`: the folder of the book's maps, "/", "catalog_note_", the book id, "_", the entry's index and
    // ".mind".
    MindBridgeCatalogNote(const QString& cachePath, const Catalog* entry, const QList<QPointer<Stress>>& notes,
                          ReaderHandler* handler, CatalogService* source, QObject* parent = nullptr);

    void clickMindNode(MindNode* node) override;
    void entryMindNode(MindNode* node) override;

private:
    ReaderHandler* const m_handler;
    CatalogService* const m_source;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOGNOTE_H
