#include "qtreader/src/page/service/MindBridgeALLNote.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

// The largest index of the entries below `root`. Walks without recursion.
qint64 largestIndexBelow(const Catalog* root)
{
    qint64 largest = 0;
    std::vector<const Catalog*> stack {root};
    while (!stack.empty()) {
        const Catalog* entry = stack.back();
        stack.pop_back();
        if (!entry || !entry->getChildren()) {
            continue;
        }
        for (const auto& child : *entry->getChildren()) {
            if (child) {
                largest = std::max<qint64>(largest, child->getId());
                stack.push_back(child.get());
            }
        }
    }
    return largest;
}

// A note's node and every node below it.
void deleteBranch(MindNode* node)
{
    std::vector<MindNode*> stack {node};
    while (!stack.empty()) {
        MindNode* current = stack.back();
        stack.pop_back();
        if (current->children) {
            stack.insert(stack.end(), current->children->begin(), current->children->end());
        }
        delete current;
    }
}

// Notes are matched by the low 32 bits of their start numbers.
quint32 noteKey(qint64 number)
{
    return static_cast<quint32>(static_cast<quint64>(number) & 0xFFFFFFFFu);
}

} // namespace

MindBridgeALLNote::MindBridgeALLNote(const QString& cachePath, const Catalog* rootEntry,
                                     const QMap<int, QList<QPointer<Stress>>>& notes, ReaderHandler* handler,
                                     CatalogService* source, QObject* parent)
    : BookMindBridge(cachePath, parent)
    , m_handler(handler)
    , m_source(source)
{
    if (rootEntry) {
        m_root->title = QString::fromStdString(rootEntry->getTitle());
    }
    m_root->expand = true;
    m_root->type = 20;
    if (readCache()) {
        m_maxNodeId = std::max(largestIdBelowRoot(), m_root->nodeId);
        refreshNotes(notes);
        return;
    }
    // The root takes an id above every entry's index: a plain-text book numbers its entries from 0, as its root,
    // and a chapter must not share its id (by which its notes find it) with the root.
    m_maxNodeId = largestIndexBelow(rootEntry) + 1;
    m_root->nodeId = m_maxNodeId;
    appendChapters(m_root.data(), rootEntry, &notes);
}

MindNode* MindBridgeALLNote::findChapter(qint64 index)
{
    if (MindNode* chapter = m_mindFile.nodeMap.value(index, nullptr); chapter && chapter->type == 20) {
        return chapter;
    }
    // A chapter that had neither notes nor sub-entries was cached without a child list, so reading did not enter
    // it in the map: it is found in the tree instead.
    std::vector<MindNode*> stack {m_root.data()};
    while (!stack.empty()) {
        MindNode* node = stack.back();
        stack.pop_back();
        if (node->nodeId == index && node->type == 20) {
            return node;
        }
        if (node->children) {
            stack.insert(stack.end(), node->children->begin(), node->children->end());
        }
    }
    return nullptr;
}

void MindBridgeALLNote::refreshNotes(const QMap<int, QList<QPointer<Stress>>>& notes)
{
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        MindNode* chapter = findChapter(it.key());
        if (!chapter) {
            continue;
        }
        if (it.value().isEmpty()) {
            // No notes left: the chapter's note nodes go, its sub-entries stay.
            if (chapter->children) {
                QList<MindNode*> kept;
                for (MindNode* child : qAsConst(*chapter->children)) {
                    if (child->type == 21) {
                        deleteBranch(child);
                    } else {
                        kept.append(child);
                    }
                }
                *chapter->children = kept;
            }
            continue;
        }
        if (!chapter->children) {
            chapter->children = new QList<MindNode*>;
        }
        QMap<quint32, MindNode*> shown;
        for (MindNode* child : qAsConst(*chapter->children)) {
            if (child->type == 21) {
                shown.insert(noteKey(child->number), child);
            }
        }
        for (const QPointer<Stress>& note : it.value()) {
            if (!note) {
                continue;
            }
            const quint32 key = noteKey(note->getStartNumber());
            MindNode* node = shown.value(key, nullptr);
            if (note->deleted == 1) {
                if (node) {
                    chapter->children->removeAll(node);
                    shown.remove(key);
                    deleteBranch(node);
                }
            } else if (!node) {
                shown.insert(key, appendNoteNodes(chapter, *note, false));
            }
        }
    }
}

void MindBridgeALLNote::clickMindNode(MindNode* node)
{
    if (!node) {
        return;
    }
    if (node->type == 20) {
        if (!m_source || !m_handler || node->nodeId < 0 || node->nodeId > INT32_MAX) {
            return;
        }
        const Catalog* entry = m_source->catalogByIndex(static_cast<int>(node->nodeId));
        if (entry && entry->getId() > 0) {
            m_handler->entryPageByCatalog(entry);
        }
    } else if ((node->type == 21 || node->type == 22) && m_handler) {
        m_handler->entryPageByNumber(node->number);
    }
}

void MindBridgeALLNote::entryMindNode(MindNode* node)
{
    Q_UNUSED(node)
}
