#ifndef READCORE_ENGINE_FORMATS_CLIENT_PARSEFINISHDATA_H
#define READCORE_ENGINE_FORMATS_CLIENT_PARSEFINISHDATA_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/text/BlockFileState.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"

class Catalog;
class TextStyle;

// The reader side's read access to a paginated book: pages and their starts, global page numbers, paragraph
// addresses, links, images, page styles and the table of contents. The reader side's implementation is built
// on the book record and forwards every operation to the engine's results reader of the same name.
//
// Thread-safety: called from the reader's interface thread and its page-preparation task while pagination may
// still run; the book model's locks make that safe. While the forward pagination still lays a block out, the block
// may show its first pages (an incomplete page map, isBlockLaidOut false) and its complete paragraphs: every page
// found has its paragraphs' addresses and records published before it. Global page numbers, merged anchors and the page
// count are complete only after the parse finished. Contents entries handed out belong to the book model and live as
// long as the model.
class ParseFinishData
{
public:
    ParseFinishData() = default;
    virtual ~ParseFinishData() = default;
    ParseFinishData(const ParseFinishData&) = delete;
    ParseFinishData& operator=(const ParseFinishData&) = delete;

    // 1: the start of `page` into *position (through its index setters); unchanged when the page is missing.
    virtual void getPageStartPosition(const PageAddress& page, Position* position) = 0;
    // 2: moves *page to the next page; false (unchanged) after the last page.
    virtual bool nextPageAddress(PageAddress* page) = 0;
    // 3: moves *page to the previous page; false before the first page.
    virtual bool previousPageAddress(PageAddress* page) = 0;
    // 4: the global page number (from 1) of `page`; 0 when it has none.
    virtual int32_t getGlobalPageIndex(const PageAddress& page) = 0;
    // 5: the number of pages of the book.
    virtual int32_t getTotalPageCount() = 0;
    // 6: the page of a global page number into *page; (-1, -1) when missing.
    virtual void getPageAddressByPageIndex(int32_t globalPage, PageAddress* page) = 0;
    // 7: the page that holds the position number into *page; (-1, -1) when none.
    virtual void getPageAddressByNumber(int64_t number, PageAddress* page) = 0;
    // 8: the page of an anchor address ("file#id", or a file name); none when unknown.
    virtual std::optional<PageAddress> getPageIndexByAddress(const std::string& address) = 0;
    // 9: the position a link of a block points to; none when unknown.
    virtual std::optional<Position> getHyperlinkPosition(int32_t block, int32_t linkId) = 0;
    // 10: the number of blocks.
    virtual int32_t getHtmlFileCount() = 0;
    // 11: the number of paragraphs of a block; 0 when unknown.
    virtual int32_t getParagraphCount(int32_t block) = 0;
    // 12: the byte address of a paragraph in its block file; -1 when unknown.
    virtual int64_t getParagraphAddress(int32_t block, int32_t paragraph) = 0;
    // 13: the page a link of a block points to; none when unknown.
    virtual std::optional<PageAddress> getHyperlinkPageIndex(int32_t block, int32_t linkId) = 0;
    // 14: the target of a link of a block; "" when unknown.
    virtual std::string getHyperlinkAddress(int32_t block, int32_t linkId) = 0;
    // 15: the archive member path of an image of a block; "" when unknown.
    virtual std::string getImagePath(int32_t block, int32_t imageId) = 0;
    // 16: fits width x height into maxWidth x maxHeight, keeping the proportions.
    virtual void scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth,
                                int32_t* outHeight)
        = 0;
    // 17: the scaled size recorded for an image of a block; none when unknown.
    virtual std::optional<ImageSize> getThumbnailSize(int32_t block, int32_t imageId) = 0;
    // 18: a copy of the page style of a block, the caller's own (pagination never changes it); null when unknown.
    virtual std::shared_ptr<const TextStyle> getPageStyle(int32_t block) = 0;
    // 19-21, 24, 25: the contents are read on a thread of their own; until they are made, there is no root, no entry
    // and an empty list.
    // 19: the root of the table of contents.
    virtual const Catalog* getCatalogRoot() = 0;
    // 20: a contents entry by id; null when unknown.
    virtual const Catalog* getCatalogById(int32_t id) = 0;
    // 21: the book model's NoRepetitionCatalogList entries.
    virtual std::vector<const Catalog*> getNoRepetitionCatalogList() = 0;
    // 22: the position number of the index-th image the forward direction met; -1 when out of range.
    virtual int64_t getForwardPagePosition(int32_t index) = 0;
    // 23: the forward direction's image keys (block * 100000 + image number).
    virtual std::vector<int64_t> getForwardPageList() = 0;
    // 24: the contents entry a page belongs to; null when none.
    virtual const Catalog* getCatalogByPageIndex(const PageAddress& page) = 0;
    // 25: the contents entry a position number belongs to; null when none.
    virtual const Catalog* getCatalogByNumber(int64_t number) = 0;
    // 26: the block of the book's own contents page; -1 when none.
    virtual int32_t getTocPageBlockIndex() = 0;
    // 27: the family the platform registered for a face of the book (a face key, StyleSheetParser::fontFaceKey);
    // "" when none.
    virtual std::string getRegisteredFontFamily(const std::string& family) = 0;
    // 28: how far the block's cache file may be read now (BlockFileState): while pagination writes it, only the
    // part that holds its published paragraphs.
    virtual BlockFileState getBlockFileState(int32_t block) = 0;
    // 29: false while pagination still lays the block out and has published only its first pages (more follow:
    // the block's last page known so far has no known end yet); true otherwise.
    virtual bool isBlockLaidOut(int32_t block) = 0;
    // 30: the room its first page left for the first part of a table row taller than a page (a paragraph of the
    // block) that starts under lines already on that page (BlockPageMap::rowRooms); none for any other row.
    virtual std::optional<int32_t> getRowCutRoom(int32_t block, int32_t paragraph) = 0;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_PARSEFINISHDATA_H
