/*
 * Builds and stores a read-only mind-map tree for a book. The tree has a root held here, a chapter
 * node for each contents entry, and for each note a note node with one comment child. The tree is
 * written through m_mindFile, which receives the root at construction and again before each save.
 * readCache loads an earlier tree from the same path and throws it away when its ids repeat.
 * save() ties the caller's callbacks to the finish and fail signals per receiver, writes the file
 * and emits one of the two. Nodes are made with new and freed by walking the tree in the
 * destructor while m_root still refers to a root.
 */
#include "qtreader/src/page/service/BookMindBridge.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

// Every node of the tree under `root`, the root first. Walks without recursion.
std::vector<MindNode*> treeOf(MindNode* root)
{
    // Children are pushed in list order, so siblings pop last first. The root always comes first,
    // and null entries are skipped.
    std::vector<MindNode*> order;
    std::vector<MindNode*> stack {root};
    while (!stack.empty()) {
        MindNode* node = stack.back();
        stack.pop_back();
        if (!node) {
            continue;
        }
        order.push_back(node);
        if (node->children) {
            for (MindNode* child : *node->children) {
                stack.push_back(child);
            }
        }
    }
    return order;
}

} // namespace

BookMindBridge::BookMindBridge(const QString& cachePath, QObject* parent)
    : QObject(parent)
    , m_root(new MindNode(-1))
    , m_mindFile(cachePath, m_root.data())
{
    m_root->orientation = MindNode::Center;
    m_root->s = 4;
    m_root->onlyRead = true;
}

BookMindBridge::~BookMindBridge()
{
    // A view that showed the tree deleted it with its layout; otherwise it is still ours.
    if (m_root) {
        // Every node is collected before any is deleted, so no child list is read after its node
        // is gone.
        for (MindNode* node : treeOf(m_root.data())) {
            delete node;
        }
    }
}

bool BookMindBridge::isNeedSave()
{
    // Always false, and setNeedSave records nothing, so this value never changes.
    return false;
}

void BookMindBridge::setNeedSave() { }

bool BookMindBridge::save(FinishCall onFinish, FailCall onFail, QObject* receiver)
{
    if (receiver) {
        // take() removes this receiver's earlier connections, so repeated saves do not run its
        // callbacks twice.
        for (const QMetaObject::Connection& connection : m_calls.take(receiver)) {
            disconnect(connection);
        }
        QList<QMetaObject::Connection> calls;
        if (onFinish) {
            calls << connect(this, &BookMindBridge::finish, receiver, std::move(onFinish));
        }
        if (onFail) {
            calls << connect(this, &BookMindBridge::fail, receiver, std::move(onFail));
        }
        m_calls.insert(receiver, calls);
    }
    QString error;
    // The node and text arguments are not used; the whole tree under m_root is written.
    const bool saved = updateMindNode(m_root.data(), QString(), &error);
    // Success needs both a true result and an empty error; anything else emits fail, possibly with
    // an empty message.
    if (saved && error.isEmpty()) {
        emit finish();
        return true;
    }
    emit fail(error);
    return false;
}

bool BookMindBridge::updateMindNode(MindNode* node, const QString& plainText, QString* error)
{
    Q_UNUSED(node)
    Q_UNUSED(plainText)
    m_mindFile.root = m_root.data();
    // Creates the cache file's folder first, so the write does not fail on a missing directory.
    QDir().mkpath(QFileInfo(m_mindFile.mindPath).absolutePath());
    return m_mindFile.saveMindJsonFile(error);
}

bool BookMindBridge::modifyMindNode(MindNode* node, QString* error)
{
    Q_UNUSED(node)
    Q_UNUSED(error)
    return false;
}

MindNode* BookMindBridge::rootMindNode()
{
    return m_root.data();
}

QString BookMindBridge::userId()
{
    return QString();
}

int BookMindBridge::bookId()
{
    return 0;
}

void BookMindBridge::askSave(FinishCall onFinish, FailCall onFail, QObject* receiver, QCloseEvent* event)
{
    Q_UNUSED(onFinish)
    Q_UNUSED(onFail)
    Q_UNUSED(receiver)
    Q_UNUSED(event)
}

bool BookMindBridge::readCache()
{
    // A missing cache returns false without touching the tree.
    if (!QFileInfo::exists(m_mindFile.mindPath)) {
        return false;
    }
    QString error;
    if (!m_mindFile.readMindJsonFile(&error)) {
        qDebug().noquote() << "BookMindBridge cache unreadable, rebuilt from the book:" << error;
        return false;
    }
    // Any count above zero means the reader had to renumber ids, and the loaded tree is discarded.
    if (m_mindFile.renumberedIds > 0) {
        // A chapter's id is its entry's index: a cache whose ids repeat (a plain-text book's root and first
        // entry, both 0, as older versions wrote them) no longer says which node is which entry.
        qDebug().noquote() << "BookMindBridge cache repeats node ids, rebuilt from the book:" << m_mindFile.mindPath;
        // Deletes every node but the root, which m_mindFile still points at. The root's child list
        // and the node map are then emptied, leaving a bare root.
        const std::vector<MindNode*> nodes = treeOf(m_root.data());
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            delete nodes[i];
        }
        delete m_root->children;
        m_root->children = nullptr;
        m_mindFile.nodeMap.clear();
        return false;
    }
    return true;
}

void BookMindBridge::appendChapters(MindNode* node, const Catalog* entry,
                                    const QMap<int, QList<QPointer<Stress>>>* notes)
{
    // Depth first without recursion: a book's contents may nest deeply.
    std::vector<std::pair<MindNode*, const Catalog*>> stack {{node, entry}};
    // Each stack item pairs a built node with the contents entry whose children still need nodes
    // under it.
    while (!stack.empty()) {
        const auto [parentNode, parentEntry] = stack.back();
        stack.pop_back();
        if (!parentEntry || !parentEntry->getChildren()) {
            continue;
        }
        const auto& entries = *parentEntry->getChildren();
        std::vector<std::pair<MindNode*, const Catalog*>> next;
        for (const auto& child : entries) {
            if (!child) {
                continue;
            }
            auto* chapter = new MindNode(parentNode->nodeId);
            // The chapter takes the entry's id, and the notes are looked up by that same id.
            chapter->nodeId = child->getId();
            chapter->title = QString::fromStdString(child->getTitle());
            // In this file chapters get type 20, notes 21 and comments 22.
            chapter->type = 20;
            chapter->onlyRead = true;
            chapter->expand = false;
            if (!parentNode->children) {
                parentNode->children = new QList<MindNode*>;
            }
            parentNode->children->append(chapter);
            if (notes) {
                // value() returns an empty list for a chapter without notes; notes already deleted
                // show as null QPointers and are skipped.
                const QList<QPointer<Stress>> chapterNotes = notes->value(child->getId());
                for (const QPointer<Stress>& note : chapterNotes) {
                    if (note) {
                        appendNoteNodes(chapter, *note, false);
                    }
                }
            }
            // The child list is created before the chapter is queued, so it is ready when its
            // sub-entries are appended.
            if (child->getChildCount() > 0) {
                if (!chapter->children) {
                    chapter->children = new QList<MindNode*>;
                }
                next.emplace_back(chapter, child.get());
            }
        }
        // Reversed, so that the first entry's sub-entries are built first.
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
}

MindNode* BookMindBridge::appendNoteNodes(MindNode* chapter, const Stress& note, bool expanded)
{
    auto* noteNode = new MindNode(chapter->nodeId);
    // Note and comment ids continue from m_maxNodeId, which is raised by one before each use, so
    // each new node takes the next number.
    noteNode->nodeId = ++m_maxNodeId;
    noteNode->number = note.getStartNumber();
    noteNode->title = QString::fromStdString(note.content);
    noteNode->type = 21;
    noteNode->onlyRead = true;
    noteNode->expand = expanded;
    noteNode->children = new QList<MindNode*>;

    auto* comment = new MindNode(noteNode->nodeId);
    comment->nodeId = ++m_maxNodeId;
    comment->number = noteNode->number;
    // A note without a comment still gets a comment node, showing the translated placeholder.
    comment->title = note.commentcontent.empty() ? tr("None note") : QString::fromStdString(note.commentcontent);
    comment->type = 22;
    comment->onlyRead = true;
    comment->expand = expanded;
    noteNode->children->append(comment);

    if (!chapter->children) {
        chapter->children = new QList<MindNode*>;
    }
    chapter->children->append(noteNode);
    return noteNode;
}

qint64 BookMindBridge::largestIdBelowRoot() const
{
    qint64 largest = 0;
    const std::vector<MindNode*> nodes = treeOf(m_root.data());
    // Starts at 1 to skip the root, which treeOf puts first. A tree with only a root gives 0;
    // chapters 1 to 12 plus notes 13 and 14 give 14.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        largest = std::max(largest, nodes[i]->nodeId);
    }
    return largest;
}
