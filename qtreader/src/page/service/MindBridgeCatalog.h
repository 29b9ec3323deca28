#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOG_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOG_H

#include "qtreader/src/page/service/BookMindBridge.h"

class CatalogService;

// A book's contents as a read-only mind map: the root entry in the middle, every entry a node (collapsed below
// the first level). A press on an entry opens it in the reading area. Once its cache file exists the map opens
// from it unchanged; a cache that cannot be read is rebuilt from the contents.
//
// Thread-safety: interface thread only.
// Ownership: `rootEntry` is only read while the bridge is made; `source` is borrowed and must outlive the bridge.
class MindBridgeCatalog : public BookMindBridge
{
    Q_OBJECT
public:
    // `cachePath`: the folder of the book's maps, "/", "catalog_", the book id and ".mind".
    MindBridgeCatalog(const Catalog* rootEntry, const QString& cachePath, CatalogService* source,
                      QObject* parent = nullptr);

    void clickMindNode(MindNode* node) override;
    // Opens the entry of the node's id (when it is found and its index is above 0).
    void entryMindNode(MindNode* node) override;

private:
    CatalogService* const m_source;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_MINDBRIDGECATALOG_H
