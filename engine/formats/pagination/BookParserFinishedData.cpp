#include "engine/formats/pagination/BookParserFinishedData.h"

#include <algorithm>
#include <map>

#include "engine/formats/book/FormatUtil.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

// Orders page addresses: block * 100000 + page, in 64 bits so that no block index overflows it.
int64_t pageKey(const PageAddress& page)
{
    return static_cast<int64_t>(page.blockIndex) * 100000 + page.pageIndex;
}

// The number of pages 0, 1, ... of the map that are there, up to `pageCount`.
int32_t contiguousPages(const BlockPageMap& pageMap, int32_t pageCount)
{
    if (pageCount <= 0 || pageMap.pages.empty()) {
        return 0;
    }
    // Distinct keys from 0 up to size - 1 are all of them: the usual map, told at once.
    const int32_t size = static_cast<int32_t>(pageMap.pages.size());
    if (pageMap.pages.begin()->first == 0 && pageMap.pages.rbegin()->first == size - 1) {
        return std::min(size, pageCount);
    }
    int32_t count = 0;
    for (auto entry = pageMap.pages.lower_bound(0);
         entry != pageMap.pages.end() && entry->first == count && count < pageCount; ++entry) {
        ++count;
    }
    return count;
}

} // namespace

BookParserFinishedData::BookParserFinishedData(const BookInfo& book)
    : m_book(book)
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
{ }

BookParserFinishedData::~BookParserFinishedData() = default;

std::shared_ptr<BookModel> BookParserFinishedData::model() const
{
    return getBookModel(m_book);
}

void BookParserFinishedData::getPageStartPosition(const PageAddress& page, Position* position)
{
    Position start;
    if (position == nullptr || !model()->getPageStartPosition(page, &start)) {
        return;
    }
    position->setBlockIndex(start.getBlockIndex());
    position->setParagraphIndex(start.getParagraphIndex());
    position->setElementIndex(start.getElementIndex());
}

bool BookParserFinishedData::nextPageAddress(PageAddress* page)
{
    if (page == nullptr) {
        return false;
    }
    const std::shared_ptr<BookModel> bookModel = model();
    int32_t block = page->blockIndex;
    int32_t next = page->pageIndex + 1;
    const int32_t blockCount = bookModel->getBlockPageMapCount();
    if (block > blockCount) {
        return false;
    }
    for (; block < blockCount; ++block) {
        const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
        if (!pageMap) {
            continue;
        }
        // A block without pages (not paginated, or nothing to show) is passed over like a block without map:
        // the next page of a block's last page is page 0 of the next block that has pages.
        if (pageMap->pageCount <= 0) {
            next = 0;
            continue;
        }
        if (next < pageMap->pageCount) {
            if (pageMap->pages.find(next) != pageMap->pages.end()) {
                *page = PageAddress(block, next);
                return true;
            }
            continue;
        }
        if (block == blockCount - 1 || !pageMap->complete) {
            return false;
        }
        next = 0;
    }
    return false;
}

bool BookParserFinishedData::previousPageAddress(PageAddress* page)
{
    if (page == nullptr || page->blockIndex < 0) {
        return false;
    }
    const std::shared_ptr<BookModel> bookModel = model();
    int32_t block = page->blockIndex;
    int32_t previous = page->pageIndex - 1;
    while (true) {
        if (previous >= 0) {
            const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
            if (pageMap && pageMap->pages.find(previous) != pageMap->pages.end()) {
                *page = PageAddress(block, previous);
                return true;
            }
            previous = -1;
        }
        block -= 1;
        if (block < 0) {
            return false;
        }
        const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
        // Blocks without pages are passed over (see nextPageAddress).
        if (pageMap && pageMap->pageCount > 0 && !pageMap->pages.empty()) {
            m_logger->info(m_tag,
                           "blockIndex : " + intToString(block)
                               + " size : " + intToString(static_cast<int32_t>(pageMap->pages.size()) + 1));
            previous = pageMap->pageCount - 1;
        }
    }
}

int32_t BookParserFinishedData::getGlobalPageIndex(const PageAddress& page)
{
    return model()->getGlobalPageIndex(page);
}

int32_t BookParserFinishedData::getTotalPageCount()
{
    return model()->getPageCount();
}

void BookParserFinishedData::getPageAddressByPageIndex(int32_t globalPage, PageAddress* page)
{
    if (page == nullptr) {
        return;
    }
    *page = model()->getPageAddressByPageIndex(globalPage);
}

void BookParserFinishedData::getPageAddressByNumber(int64_t number, PageAddress* page)
{
    if (page == nullptr) {
        return;
    }
    const std::shared_ptr<BookModel> bookModel = model();
    Position target;
    target.setCurrentNumber(number);
    const int32_t blockCount = bookModel->getHtmlFileCount();
    if (target.getBlockIndex() < 0) {
        *page = PageAddress();
        return;
    }
    for (int32_t block = target.getBlockIndex(); block < blockCount; ++block) {
        const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
        if (!pageMap) {
            continue;
        }
        const int32_t pageCount
            = pageMap->pageCount > 0 ? pageMap->pageCount : static_cast<int32_t>(pageMap->pages.size());
        const int32_t shown = contiguousPages(*pageMap, pageCount);
        if (shown <= 0) {
            continue;
        }
        // The pages of a block start in reading order: the first page whose start is not before the target.
        const auto startOf
            = [&pageMap](int32_t index) -> const Position& { return pageMap->pages.find(index)->second; };
        int32_t low = 0;
        int32_t high = shown;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (startOf(middle) < target) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        // Only a place in a block without pages lies before the first page from its block on: the page after it
        // shows it. A target at a page start is on that page, one inside a page on the page before the next start.
        if (low < shown && (low == 0 || startOf(low) == target)) {
            *page = PageAddress(block, low);
            return;
        }
        if (low < shown) {
            *page = PageAddress(block, low - 1);
            return;
        }
        // After the last page start: the last page reaches to the end unless the next block's first page starts
        // at or before the target (or the block's pages end early).
        Position followingStart;
        if (shown < pageCount || block == blockCount - 1
            || !bookModel->getPageStartPosition(PageAddress(block + 1, 0), &followingStart)
            || target < followingStart) {
            *page = PageAddress(block, shown - 1);
            return;
        }
    }
    *page = PageAddress();
}

std::optional<PageAddress> BookParserFinishedData::getPageIndexByAddress(const std::string& address)
{
    const std::shared_ptr<BookModel> bookModel = model();
    PageAddress page;
    if (!bookModel->getAddressPageIndex(address, &page)) {
        return std::nullopt;
    }
    // An anchor in a block without pages is shown by the first page after it.
    if (bookModel->getBlockPageMap(page.blockIndex) && bookModel->getBlockPageCount(page.blockIndex) <= 0) {
        PageAddress shown(page.blockIndex, -1);
        if (nextPageAddress(&shown)) {
            return shown;
        }
    }
    // A target after the block's last shown content was recorded on the blank page the block then dropped: its
    // last page shows the end.
    const int32_t count = bookModel->getBlockPageCount(page.blockIndex);
    if (count > 0 && page.pageIndex >= count) {
        page.pageIndex = count - 1;
    }
    return page;
}

std::optional<Position> BookParserFinishedData::getHyperlinkPosition(int32_t block, int32_t linkId)
{
    const std::string address = getHyperlinkAddress(block, linkId);
    if (address.empty()) {
        return std::nullopt;
    }
    Position position;
    if (!model()->getAddressPosition(address, &position)) {
        return std::nullopt;
    }
    return position;
}

int32_t BookParserFinishedData::getHtmlFileCount()
{
    return model()->getHtmlFileCount();
}

int32_t BookParserFinishedData::getParagraphCount(int32_t block)
{
    return model()->getParagraphCount(block);
}

int64_t BookParserFinishedData::getParagraphAddress(int32_t block, int32_t paragraph)
{
    return model()->getParagraphAddress(block, paragraph);
}

std::optional<PageAddress> BookParserFinishedData::getHyperlinkPageIndex(int32_t block, int32_t linkId)
{
    const std::string address = getHyperlinkAddress(block, linkId);
    if (address.empty()) {
        return std::nullopt;
    }
    return getPageIndexByAddress(address);
}

std::string BookParserFinishedData::getHyperlinkAddress(int32_t block, int32_t linkId)
{
    return model()->getHyperlinkAddress(block, linkId);
}

std::string BookParserFinishedData::getImagePath(int32_t block, int32_t imageId)
{
    return model()->getImagePath(block, imageId);
}

void BookParserFinishedData::scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                                            int32_t* outWidth, int32_t* outHeight)
{
    fitSize(width, height, maxWidth, maxHeight, outWidth, outHeight);
}

std::optional<ImageSize> BookParserFinishedData::getThumbnailSize(int32_t block, int32_t imageId)
{
    ImageSize size;
    if (!model()->getImageThumbnailSize(block, imageId, &size)) {
        return std::nullopt;
    }
    return size;
}

std::shared_ptr<const TextStyle> BookParserFinishedData::getPageStyle(int32_t block)
{
    const std::shared_ptr<const TextStyle> style = model()->getPageStyle(block);
    return style ? std::shared_ptr<const TextStyle>(style->clone()) : nullptr;
}

// The contents may still be being read on another thread while the interface already shows pages: none of them is
// looked at until they are made.
const Catalog* BookParserFinishedData::getCatalogRoot()
{
    const std::shared_ptr<BookModel> bookModel = model();
    return bookModel->contentsMade() ? &bookModel->getCatalogRoot() : nullptr;
}

const Catalog* BookParserFinishedData::getCatalogById(int32_t id)
{
    const std::shared_ptr<BookModel> bookModel = model();
    if (!bookModel->contentsMade()) {
        return nullptr;
    }
    const auto entry = bookModel->getCatalogIndexMap().find(id);
    return entry == bookModel->getCatalogIndexMap().end() ? nullptr : entry->second;
}

std::vector<const Catalog*> BookParserFinishedData::getNoRepetitionCatalogList()
{
    const std::shared_ptr<BookModel> bookModel = model();
    std::vector<const Catalog*> list;
    if (!bookModel->contentsMade()) {
        return list;
    }
    for (const auto& entry : bookModel->getNoRepetitionCatalogList()) {
        list.push_back(entry.get());
    }
    return list;
}

int64_t BookParserFinishedData::getForwardPagePosition(int32_t index)
{
    return model()->getForwardPagePosition(index);
}

std::vector<int64_t> BookParserFinishedData::getForwardPageList()
{
    return model()->getForwardPageList();
}

const Catalog* BookParserFinishedData::getCatalogByPageIndex(const PageAddress& page)
{
    const std::shared_ptr<BookModel> bookModel = model();
    // The contents may still be being read on another thread: no entry until they are made.
    if (!bookModel->contentsMade()) {
        return nullptr;
    }
    const std::vector<Catalog*>& entries = bookModel->getCatalogList();
    if (entries.empty()) {
        return nullptr;
    }
    const int64_t key = pageKey(page);
    std::vector<std::optional<PageAddress>> pages;
    pages.reserve(entries.size());
    for (const Catalog* entry : entries) {
        pages.push_back(getPageIndexByAddress(entry->getHref()));
    }
    // Entries that start on the same page (a contents entry of a block without pages and the one after it):
    // the page belongs to the last of them.
    if (pages[0] && key < pageKey(*pages[0])) {
        return entries[0];
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!pages[i]) {
            continue;
        }
        if (i + 1 == entries.size()) {
            return entries[i];
        }
        std::size_t j = i + 1;
        while (j < entries.size() && !pages[j]) {
            ++j;
        }
        if (j == entries.size()) {
            return entries[i];
        }
        if (key >= pageKey(*pages[i]) && key < pageKey(*pages[j])) {
            return entries[i];
        }
    }
    return nullptr;
}

const Catalog* BookParserFinishedData::getCatalogByNumber(int64_t number)
{
    const std::shared_ptr<BookModel> bookModel = model();
    if (!bookModel->contentsMade()) {
        return nullptr;
    }
    const std::vector<Catalog*>& entries = bookModel->getCatalogList();
    Position target;
    target.setCurrentNumber(number);
    // The start of an entry's page; the invalid position when the page has no start.
    auto pageStart = [&bookModel](const PageAddress& page) {
        Position start;
        return bookModel->getPageStartPosition(page, &start) ? start : kInvalidPosition;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<PageAddress> entryPage = getPageIndexByAddress(entries[i]->getHref());
        if (!entryPage) {
            m_logger->info(m_tag, "BookParserFinishedData::getCatalogByNumber pageIndexHandle == nullptr");
            return nullptr;
        }
        const Position start = pageStart(*entryPage);
        if (i + 1 == entries.size()) {
            return target >= start ? entries[i] : nullptr;
        }
        const std::optional<PageAddress> nextPage = getPageIndexByAddress(entries[i + 1]->getHref());
        if (!nextPage) {
            m_logger->info(m_tag, "BookParserFinishedData::getCatalogByNumber nextPageIndexHandle == nullptr");
            return nullptr;
        }
        if (start <= target && target < pageStart(*nextPage)) {
            return entries[i];
        }
    }
    return nullptr;
}

int32_t BookParserFinishedData::getTocPageBlockIndex()
{
    return model()->getStartFileIndex();
}

std::string BookParserFinishedData::getRegisteredFontFamily(const std::string& family)
{
    return model()->getRegisteredFontFamily(family);
}

BlockFileState BookParserFinishedData::getBlockFileState(int32_t block)
{
    return model()->getBlockFileState(block);
}

bool BookParserFinishedData::isBlockLaidOut(int32_t block)
{
    const std::shared_ptr<const BlockPageMap> pageMap = model()->getBlockPageMap(block);
    return !pageMap || pageMap->complete;
}

std::optional<int32_t> BookParserFinishedData::getRowCutRoom(int32_t block, int32_t paragraph)
{
    const std::shared_ptr<const BlockPageMap> pageMap = model()->getBlockPageMap(block);
    if (!pageMap) {
        return std::nullopt;
    }
    const auto room = pageMap->rowRooms.find(paragraph);
    if (room == pageMap->rowRooms.end()) {
        return std::nullopt;
    }
    return room->second;
}
