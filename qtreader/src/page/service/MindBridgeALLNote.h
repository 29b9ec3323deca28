#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGEALLNOTE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGEALLNOTE_H

#include <QList>
#include <QMap>
#include <QPointer>

#include "qtreader/src/page/service/BookMindBridge.h"

class CatalogService;
class ReaderHandler;

// All of a book's notes as a read-only mind map: the contents entries as nodes, each with its notes (the marked
// text, the comment below it) before its sub-entries. A press on an entry opens it (index above 0), a press on a
// note or comment turns to the note's start. The root's id lies above every entry's index, the notes' above it.
//
// A cached map is refreshed with the current notes when it opens: notes deleted since leave it, new ones are
// appended (two notes whose start numbers agree in their low 32 bits count as one), a chapter whose note list is
// empty loses its notes (its sub-entries stay). A chapter cached without a child list is looked for in the whole
// tree. Changed note texts are not refreshed. A cache that cannot be read, or that repeats an id, is rebuilt from
// the book.
//
// Thread-safety: interface thread only.
// Ownership: the entries and notes are only read while the bridge is made (expired notes are skipped); `handler`
// and `source` are borrowed and must outlive the bridge.
class MindBridgeALLNote : public BookMindBridge
{
    Q_OBJECT
public:
    // `cachePath`: the folder of the book's maps, "/", "catalog_all_note_", the book id and ".mind". `notes`: the
    // notes by contents index.
    MindBridgeALLNote(const QString& cachePath, const Catalog* rootEntry,
                      const QMap<int, QList<QPointer<Stress>>>& notes, ReaderHandler* handler, CatalogService* source,
                      QObject* parent = nullptr);

    void clickMindNode(MindNode* node) override;
    void entryMindNode(MindNode* node) override;

private:
    void refreshNotes(const QMap<int, QList<QPointer<Stress>>>& notes);
    MindNode* findChapter(qint64 index);

    ReaderHandler* const m_handler;
    CatalogService* const m_source;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGEALLNOTE_H
