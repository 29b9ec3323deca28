#ifndef READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSERFINISHEDDATA_H
#define READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSERFINISHEDDATA_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"

class AppLogger;
class BookModel;
class Catalog;
class TextStyle;

// The engine's read access to what pagination left in a book's model: pages and their starts, global page
// numbers, paragraph addresses, link targets, images, page styles and the table of contents. The reader side's
// ParseFinishData forwards to it one to one (it implements the same interface). Nothing here changes the model;
// every lookup is exact, and a missing key gives the operation's "none" value.
//
// The model is looked up in the registry by the book record at every call; it is never kept.
// Thread-safety: any thread, while pagination may still write; the model's locks guard each lookup. Global page
// numbers, merged anchors and the page count are complete only after a parse finished. Contents entries handed
// out belong to the book model.
class BookParserFinishedData : public ParseFinishData
{
public:
    // Keeps a copy of `book`.
    explicit BookParserFinishedData(const BookInfo& book);
    ~BookParserFinishedData() override;

    // 1: the start of `page` into *position through its index setters; unchanged when the page is missing.
    void getPageStartPosition(const PageAddress& page, Position* position) override;
    // 2: the page after *page. Blocks without pages are passed over; false (unchanged) after the last page, at a
    // block that has pages but no page count, and after the last page of an incomplete page map (the pages after
    // it are not laid out yet).
    bool nextPageAddress(PageAddress* page) override;
    // 3: the page before *page: the last page of the nearest earlier block with pages before page 0. False for
    // no address, a negative block, and before the first page.
    bool previousPageAddress(PageAddress* page) override;
    // 4: the global page number (from 1); 0 when missing.
    int32_t getGlobalPageIndex(const PageAddress& page) override;
    // 5: the book model's page count.
    int32_t getTotalPageCount() override;
    // 6: (block, page) of a global page number; (-1, -1) when missing; nothing for a null output.
    void getPageAddressByPageIndex(int32_t globalPage, PageAddress* page) override;
    // 7: the page that holds the position number `number` (a place in a block without pages: the first page
    // after it); (-1, -1) when none. The pages of a block start in reading order, so a block's pages are
    // bisected: the lookup costs the logarithm of the block's page count.
    void getPageAddressByNumber(int64_t number, PageAddress* page) override;
    // 8: the page of an anchor address (exact key of the main address map); for an anchor in a block without
    // pages, the first page after it.
    std::optional<PageAddress> getPageIndexByAddress(const std::string& address) override;
    // 9: the position a link points to.
    std::optional<Position> getHyperlinkPosition(int32_t block, int32_t linkId) override;
    // 10: the number of blocks.
    int32_t getHtmlFileCount() override;
    // 11: paragraphs recorded for a block; 0 when the block is missing.
    int32_t getParagraphCount(int32_t block) override;
    // 12: byte address of a paragraph in its block file; -1 when missing.
    int64_t getParagraphAddress(int32_t block, int32_t paragraph) override;
    // 13: the page a link points to.
    std::optional<PageAddress> getHyperlinkPageIndex(int32_t block, int32_t linkId) override;
    // 14: a link's target; "" when missing.
    std::string getHyperlinkAddress(int32_t block, int32_t linkId) override;
    // 15: an image's path; "" when missing.
    std::string getImagePath(int32_t block, int32_t imageId) override;
    // 16: fits the size into the box (see fitSize).
    void scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth,
                        int32_t* outHeight) override;
    // 17: the scaled size recorded for an image.
    std::optional<ImageSize> getThumbnailSize(int32_t block, int32_t imageId) override;
    // 18: a copy of the page style of a block, the caller's own; null when missing.
    std::shared_ptr<const TextStyle> getPageStyle(int32_t block) override;
    // 19: the contents root; null until the contents are made (so are 20, 24 and 25, and 21 is empty).
    const Catalog* getCatalogRoot() override;
    // 20: a contents entry by id; null when missing.
    const Catalog* getCatalogById(int32_t id) override;
    // 21: the model's NoRepetitionCatalogList.
    std::vector<const Catalog*> getNoRepetitionCatalogList() override;
    // 22: the position number of the index-th image of the forward direction; -1 when out of range.
    int64_t getForwardPagePosition(int32_t index) override;
    // 23: the forward direction's image keys.
    std::vector<int64_t> getForwardPageList() override;
    // 24: the contents entry a page belongs to (of entries whose pages are the same, the last); null when none.
    const Catalog* getCatalogByPageIndex(const PageAddress& page) override;
    // 25: the contents entry a position number belongs to; null when none.
    const Catalog* getCatalogByNumber(int64_t number) override;
    // 26: the block of the book's own contents page; -1 when none.
    int32_t getTocPageBlockIndex() override;
    // 27: the family the platform registered for a face key; "" when none.
    std::string getRegisteredFontFamily(const std::string& family) override;
    // 28: the book model's state of the block's cache file.
    BlockFileState getBlockFileState(int32_t block) override;
    // 29: false when the block's published page map is incomplete.
    bool isBlockLaidOut(int32_t block) override;
    // 30: from the block's published page map.
    std::optional<int32_t> getRowCutRoom(int32_t block, int32_t paragraph) override;

private:
    std::shared_ptr<BookModel> model() const;

    const BookInfo m_book;
    AppLogger* const m_logger;
    const std::string m_tag;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSERFINISHEDDATA_H
