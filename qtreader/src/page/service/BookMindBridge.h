#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_BOOKMINDBRIDGE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_BOOKMINDBRIDGE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "mind/src/service/MindBridge.h"
#include "mind/src/service/MindFile.h"
#include "mind/src/service/MindNode.h"

class Catalog;
class Stress;

// What the read-only maps of an open book have in common: a tree built from the book's contents and notes (or
// read from its cache file), where every node is read-only and nothing is ever marked for saving; saving writes
// the cache file (through a temporary file that replaces the old one when complete, in a folder made when
// missing). Node kinds: 20 a contents entry (its id is the entry's index), 21 a note's marked text, 22 a note's
// comment (both with the note's start position number).
//
// Thread-safety: interface thread only.
// Ownership: the bridge owns its tree until a view shows it (see MindBridge); it deletes what no view took. The
// contents entries and notes are only read while the bridge is made.
class BookMindBridge : public QObject, public MindBridge
{
    Q_OBJECT
public:
    ~BookMindBridge() override;
    Q_DISABLE_COPY(BookMindBridge)

    bool isNeedSave() override;
    void setNeedSave() override;
    // Writes the cache file; finish() on success, fail(reason) otherwise.
    bool save(FinishCall onFinish, FailCall onFail, QObject* receiver) override;
    // Writes the cache file; false when that failed.
    bool updateMindNode(MindNode* node, const QString& plainText, QString* error) override;
    // Never: every node is read-only.
    bool modifyMindNode(MindNode* node, QString* error) override;
    MindNode* rootMindNode() override;
    QString userId() override;
    int bookId() override;
    void askSave(FinishCall onFinish, FailCall onFail, QObject* receiver, QCloseEvent* event) override;

    QString cachePath() const { return m_mindFile.mindPath; }
    // The largest id handed to a note's nodes so far.
    qint64 maxNodeId() const { return m_maxNodeId; }

signals:
    void fail(QString message);
    void finish();

protected:
    // The root is made here (parent id -1, centre, s 4, read-only); the subclass fills it.
    BookMindBridge(const QString& cachePath, QObject* parent);

    // Reads the cache file into the root when it exists; false when there is none, it cannot be read (root
    // unchanged) or it repeats node ids (the root then without children).
    bool readCache();
    // Appends a chapter node per entry below `entry` to `node`, depth first (ids are the entries' indexes, parent
    // ids the ids of the nodes they hang under). With `notes`, a chapter's notes come before its sub-entries.
    void appendChapters(MindNode* node, const Catalog* entry, const QMap<int, QList<QPointer<Stress>>>* notes);
    // Appends a note's node (its marked text) with its comment node below to `chapter`; each takes the next id.
    MindNode* appendNoteNodes(MindNode* chapter, const Stress& note, bool expanded);
    // The largest node id below the root (the root excluded); 0 for a root without children.
    qint64 largestIdBelowRoot() const;

    QPointer<MindNode> m_root;
    MindFile m_mindFile;
    qint64 m_maxNodeId = 0;

private:
    QMap<QObject*, QList<QMetaObject::Connection>> m_calls;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_BOOKMINDBRIDGE_H
