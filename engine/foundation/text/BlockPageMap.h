#ifndef READCORE_ENGINE_FOUNDATION_TEXT_BLOCKPAGEMAP_H
#define READCORE_ENGINE_FOUNDATION_TEXT_BLOCKPAGEMAP_H

#include <cstdint>
#include <map>

#include "engine/foundation/text/Position.h"

// The pages of one block as the line breaking found them: where each page starts, and how many pages the block
// has. The count is kept beside the page keys, never as a key of its own, so a block may have any number of
// pages (a large TXT chapter file easily passes 10,000).
//
// pageCount is what older code read from the page-count entry (key 10000) of a block's page map: 0 means the
// block has no such entry (it was not paginated), n > 0 that pages 0 .. n-1 exist.
// A plain value. Once published in a book model a map is shared read-only and never changed again.
//
// A map of a block that the forward pagination is still laying out is published with `complete` false: it holds
// the pages whose starts are final (0 .. pageCount-1), and later publications of the block add pages; the last of
// them ends where a page not yet published starts. The block's complete map replaces it when the block is done.
struct BlockPageMap
{
    // The key under which older code kept the page count. Here it is an ordinary page index: the count lives in
    // pageCount.
    static constexpr int32_t kPageCountKey = 10000;

    std::map<int32_t, Position> pages; // page index in the block (from 0) -> the position where the page starts
    int32_t pageCount = 0;
    bool complete = true; // false: the block is still being laid out and more pages may follow
    // Table rows taller than a page that start under lines already on their first page: the row's paragraph ->
    // the room that page had left for the row's first part (TableRowSplit), so that the page layout cuts the row
    // alike on every page of it. A row cut over pages without an entry opens its first page.
    std::map<int32_t, int32_t> rowRooms;

    // The page-count entry as older code read it: a Position whose block field holds the page count.
    // False when the block has no pages.
    bool pageCountEntry(Position* entry) const
    {
        if (pageCount <= 0) {
            return false;
        }
        *entry = Position(pageCount, 0, 0);
        return true;
    }
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_BLOCKPAGEMAP_H
