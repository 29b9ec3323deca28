#ifndef READCORE_QTREADER_SRC_PAGE_CATALOGPAGESWITCHSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_CATALOGPAGESWITCHSERVICE_H

class Catalog;

// The jump to a contents entry, which a reading area offers to its panels.
//
// Thread-safety: interface thread only. The entry is borrowed from the book's contents tree.
class CatalogPageSwitchService
{
public:
    virtual ~CatalogPageSwitchService() = default;

    // Shows the page where `entry` starts.
    virtual void entryPageByCatalog(const Catalog* entry) = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_CATALOGPAGESWITCHSERVICE_H
