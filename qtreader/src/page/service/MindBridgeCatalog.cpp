/*
 * Builds the contents map: a readable cache file is used unchanged; otherwise the root takes the
 * root entry's id and title and gets one node per entry below it. A press or entry on a node asks
 * the contents service to open the entry that has the node's id.
 */
#include "qtreader/src/page/service/MindBridgeCatalog.h"

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/CatalogService.h"

MindBridgeCatalog::MindBridgeCatalog(const Catalog* rootEntry, const QString& cachePath, CatalogService* source,
                                     QObject* parent)
    : BookMindBridge(cachePath, parent)
    , m_source(source)
{
    if (readCache()) {
        return;
    }
    if (rootEntry) {
        m_root->nodeId = rootEntry->getId();
        m_root->title = QString::fromStdString(rootEntry->getTitle());
    }
    m_root->expand = true;
    appendChapters(m_root.data(), rootEntry, nullptr);
}

void MindBridgeCatalog::clickMindNode(MindNode* node)
{
    entryMindNode(node);
}

void MindBridgeCatalog::entryMindNode(MindNode* node)
{
    // Ids outside 0 to INT32_MAX cannot be passed as an int index, so they are ignored rather than
    // cut short.
    if (!node || !m_source || node->nodeId > INT32_MAX || node->nodeId < 0) {
        return;
    }
    const Catalog* entry = m_source->catalogByIndex(static_cast<int>(node->nodeId));
    // An entry that is found but has an id of 0 or less is not opened.
    if (entry && entry->getId() > 0) {
        m_source->emitEntryCatalog(entry);
    }
}
