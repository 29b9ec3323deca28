#ifndef READCORE_QTREADER_SRC_PAGE_CATALOGSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_CATALOGSERVICE_H

#include <optional>
#include <string>

#include <QMetaType>
#include <QtGlobal>

#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/PageAddress.h"

// Contents lookups over the book open in a reading area, for the contents panel, the note panels and the
// mind-map bridges.
//
// Entries are read-only here: they belong to the book's contents tree, which outlives every caller that holds
// the reading area. Every lookup returns null (or no page) while the book's contents are not known yet.
// Thread-safety: interface thread only.
class CatalogService
{
public:
    virtual ~CatalogService() = default;

    // The root of the contents tree (never shown itself: its children are the top-level entries).
    virtual const Catalog* catalogList() = 0;
    // The entry with that catalogue index (the entry's id).
    virtual const Catalog* catalogByIndex(int index) = 0;
    // The entry whose text holds the position number (block * 10^11 + paragraph * 10^5 + element).
    virtual const Catalog* catalogByPosition(qint64 position) = 0;
    // The (block, page) where the content file of that address (UTF-8, inside the book) starts.
    virtual std::optional<PageAddress> pageIndexByHtmlName(const std::string& htmlName) = 0;
    // Announces that the reader reached `entry`.
    virtual void emitEntryCatalog(const Catalog* entry) = 0;
};

// Contents entries travel in signals, also queued ones.
Q_DECLARE_METATYPE(const Catalog*)

#endif // READCORE_QTREADER_SRC_PAGE_CATALOGSERVICE_H
