/*
 * Builds one chapter's note map anew each time and never reads the cache. The root takes the
 * chapter's id and title, and each live note adds its marked-text node with its comment node below
 * it, all expanded. A press or entry on a chapter node opens that entry, and one on a note or
 * comment turns to the note's start.
 */
#include "qtreader/src/page/service/MindBridgeCatalogNote.h"

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/CatalogService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/Stress.h"

MindBridgeCatalogNote::MindBridgeCatalogNote(const QString& cachePath, const Catalog* entry,
                                             const QList<QPointer<Stress>>& notes, ReaderHandler* handler,
                                             CatalogService* source, QObject* parent)
    : BookMindBridge(cachePath, parent)
    , m_handler(handler)
    , m_source(source)
{
    if (entry) {
        m_root->nodeId = entry->getId();
        m_root->title = QString::fromStdString(entry->getTitle());
    }
    m_root->expand = true;
    // With no notes the root is left without a child list.
    if (notes.isEmpty()) {
        return;
    }
    // Note ids continue from the chapter's id. For a chapter with id 5, the first note takes 6 and
    // its comment takes 7.
    m_maxNodeId = m_root->nodeId;
    m_root->children = new QList<MindNode*>;
    for (const QPointer<Stress>& note : notes) {
        if (note) {
            appendNoteNodes(m_root.data(), *note, true);
        }
    }
}

void MindBridgeCatalogNote::clickMindNode(MindNode* node)
{
    entryMindNode(node);
}

void MindBridgeCatalogNote::entryMindNode(MindNode* node)
{
    if (!node || !m_handler) {
        return;
    }
    if (node->type == 20) {
        if (!m_source || node->nodeId < 0 || node->nodeId > INT32_MAX) {
            return;
        }
        if (const Catalog* entry = m_source->catalogByIndex(static_cast<int>(node->nodeId))) {
            m_handler->entryPageByCatalog(entry);
        }
    } else if (node->type == 21 || node->type == 22) {
        m_handler->entryPageByNumber(node->number);
    }
}
