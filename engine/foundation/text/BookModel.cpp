/*
 * Holds one opened book's shared state: the catalog tree, per-block page maps, paragraph
 * addresses, block-file states, anchor tables, images, links, styles and fonts. A process-wide
 * registry hands out one model per key. Most maps sit under one reader-writer mutex, while fonts
 * and sheet indexes have mutexes of their own. Several setters only fill block entries that
 * initBlockEntries() made and otherwise return false. Page maps and page styles are published as
 * shared_ptr to const and replaced whole, so a reader keeps a consistent copy after the lock is
 * released.
 */
#include "engine/foundation/text/BookModel.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

const char kClearTag[] = "clearData ";

// Maps registry keys to models; its mutex guards only the map, not the models in it.
struct Registry
{
    Mutex mutex;
    std::map<std::string, std::shared_ptr<BookModel>> models GUARDED_BY(mutex);
};

Registry& registry()
{
    // Never destroyed: models may still be released by engine threads while the process ends.
    static Registry* const instance = new Registry();
    return *instance;
}

// Example: a book with id "42" and an empty modelKey is registered as "42"; with a key from
// newBookModelKey() it gets an entry of its own.
const std::string& registryKey(const BookInfo& book)
{
    return book.modelKey.empty() ? book.bookId : book.modelKey;
}

// Looks up the block, then the key, in a two-level map. The value is copied only when `value` is
// non-null, so a caller can test presence alone.
template<typename Value>
bool findInBlockMap(const std::map<int32_t, std::map<int32_t, Value>>& maps, int32_t block, int32_t key, Value* value)
{
    const auto blockEntry = maps.find(block);
    if (blockEntry == maps.end()) {
        return false;
    }
    const auto entry = blockEntry->second.find(key);
    if (entry == blockEntry->second.end()) {
        return false;
    }
    if (value != nullptr) {
        *value = entry->second;
    }
    return true;
}

} // namespace

BookModel::BookModel(const BookInfo& book)
    : m_tag("BookModel")
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_bookInfo(book)
    , m_catalogRoot(std::make_unique<Catalog>())
{
    m_catalogRoot->setId(0);
    m_catalogRoot->setParentId(-1);
    m_catalogRoot->setTitle(book.bookTitle);
}

BookModel::~BookModel()
{
    clearData();
}

void BookModel::releaseContents()
{
    if (m_catalogRoot) {
        m_logger->debug("tag", "catalog title : " + m_catalogRoot->getTitle() + "  " + m_catalogRoot->getHref());
    }
    // The id map and the reading-order list only point into the tree; empty them before the tree goes.
    m_catalogIndexMap.clear();
    m_catalogList.clear();
    m_noRepetitionCatalogList.clear();
    m_catalogRoot.reset();
    m_logger->debug(kClearTag, "~NoRepetitionCatalogList finish !!");
    // A model that is used after clearData() still has a (bare) root.
    m_catalogRoot = std::make_unique<Catalog>();
    m_catalogRoot->setId(0);
}

void BookModel::clearData()
{
    m_logger->debug(kClearTag, " clearData ");
    releaseContents();

    // Everything below runs under the writer lock, so no reader sees the maps half emptied. The
    // font and sheet-index mutexes are taken while it is held, fixing the lock order: maps first,
    // then those.
    WriterMutexLock lock(&m_mapsMutex);
    m_blockPageIndexMap.clear();
    m_logger->debug(kClearTag, "~blockPageIndexMap finish !!");
    // Swapping with an empty vector also frees its capacity, which clear() would keep.
    std::vector<int32_t>().swap(m_pagesBefore);
    m_logger->debug(kClearTag, "~page numbering finish !!");
    m_htmlFileNames.clear();
    m_htmlFileIndexMap.clear();
    m_logger->debug(kClearTag, "~htmlFileNames finish !!");
    m_logger->debug(kClearTag, "~blockAddressTable finish !!");
    m_logger->debug(kClearTag, "~blockDataLengthTable finish !!");
    m_addressTable.clear();
    m_blockFileStates.clear();
    m_logger->debug(kClearTag, "~addressTable finish !!");
    m_logger->debug(kClearTag, "~blockIndexDataFileMap finish !!");
    m_anchorPlaces.clear();
    m_backwardAnchorPlaces.clear();
    m_logger->debug(kClearTag, "~anchorPlaces finish !!");
    m_hyperlinkIdAddressMap.clear();
    m_logger->debug(kClearTag, "~hyperlinkIdAddressMap finish !!");
    m_pageStyleMap.clear();
    m_logger->debug(kClearTag, "~pageStyleMap finish !!");
    m_blockIndexImagePathMap.clear();
    m_logger->debug(kClearTag, "~blockIndexImagePathMap finish !!");
    m_forwardPageList.clear();
    m_backwardPageList.clear();
    m_forwardPagePositions.clear();
    m_backwardPagePositions.clear();
    m_blockIndexImageOriSizeMap.clear();
    m_logger->debug(kClearTag, "~blockIndexImageOriSizeMap finish !!");
    m_blockIndexImageThumbnailSizeMap.clear();
    m_logger->debug(kClearTag, "~blockIndexImageThumbnailSizeMap finish !!");
    // The indexes point into the selector maps, and those into the style lists: drop them in that order.
    {
        MutexLock indexLock(&m_sheetIndexesMutex);
        m_linkedSheetIndexes.reset();
    }
    m_styleFileCache.clear();
    m_styleFileImports.clear();
    m_importOnlyStyleFiles.clear();
    m_logger->debug(kClearTag, "~styleFileCache finish !!");
    m_styleFileVectorForRelease.clear();
    m_logger->debug(kClearTag, "~styleFileVectorForRelease finish !!");
    {
        MutexLock fontLock(&m_fontMutex);
        m_fontFaceMap.clear();
        m_registeredFontMap.clear();
    }
    m_blockStartIndexMap.clear();
    m_catalogHtmlAddressBlockIndexMap.clear();
    // The book record is reset too, so a model used after clearData() has empty ids and titles.
    m_bookInfo = BookInfo();
}

std::string BookModel::getRegisteredFontFamily(const std::string& family)
{
    // Returns a copy made under the lock; an unknown family gives an empty string.
    MutexLock lock(&m_fontMutex);
    const auto entry = m_registeredFontMap.find(family);
    return entry == m_registeredFontMap.end() ? std::string() : entry->second;
}

// A null result means the block has no style entry; initBlockEntries() gives each block a default
// one.
std::shared_ptr<const TextStyle> BookModel::getPageStyle(int32_t block) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const auto entry = m_pageStyleMap.find(block);
    return entry == m_pageStyleMap.end() ? nullptr : entry->second;
}

void BookModel::mergePageStyle(int32_t block, const TextStyle& bodyStyle)
{
    // The style is fetched under the reader lock, merged outside any lock, then stored under the
    // writer lock. A block without a style entry is left without one.
    const std::shared_ptr<const TextStyle> current = getPageStyle(block);
    if (!current) {
        return;
    }
    // Into a copy: readers may hold and read the published style while this merge runs.
    std::shared_ptr<TextStyle> merged = current->clone();
    merged->merge(bodyStyle);
    WriterMutexLock lock(&m_mapsMutex);
    m_pageStyleMap[block] = std::move(merged);
}

void BookModel::initBlockEntries(int32_t blockCount)
{
    WriterMutexLock lock(&m_mapsMutex);
    // emplace keeps entries that already exist, so calling this again keeps their contents; a
    // blockCount of 0 or less adds nothing.
    for (int32_t block = 0; block < blockCount; ++block) {
        if (m_pageStyleMap.find(block) == m_pageStyleMap.end()) {
            m_pageStyleMap.emplace(block, std::make_shared<const TextStyle>());
        }
        m_addressTable.emplace(block, ParagraphAddressMap());
        m_hyperlinkIdAddressMap.emplace(block, std::map<int32_t, std::string>());
        m_blockIndexImagePathMap.emplace(block, std::map<int32_t, std::string>());
        m_blockIndexImageOriSizeMap.emplace(block, std::map<int32_t, ImageSize>());
        m_blockIndexImageThumbnailSizeMap.emplace(block, std::map<int32_t, ImageSize>());
        // Each block starts with an empty page map (pageCount 0), never a null one.
        m_blockPageIndexMap.emplace(block, std::make_shared<const BlockPageMap>());
    }
}

std::shared_ptr<const BlockPageMap> BookModel::getBlockPageMap(int32_t block) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const auto entry = m_blockPageIndexMap.find(block);
    return entry == m_blockPageIndexMap.end() ? nullptr : entry->second;
}

void BookModel::setBlockPageMap(int32_t block, std::shared_ptr<const BlockPageMap> pageMap)
{
    // A null map is stored as an empty one, so getBlockPageMap() returns null only for blocks
    // never entered.
    if (!pageMap) {
        pageMap = std::make_shared<const BlockPageMap>();
    }
    WriterMutexLock lock(&m_mapsMutex);
    m_blockPageIndexMap[block] = std::move(pageMap);
}

int32_t BookModel::getBlockPageMapCount() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return static_cast<int32_t>(m_blockPageIndexMap.size());
}

int32_t BookModel::getBlockPageCount(int32_t block) const
{
    // The count is read from the shared copy after the lock is released; a published map is never
    // changed.
    const std::shared_ptr<const BlockPageMap> pageMap = getBlockPageMap(block);
    return pageMap ? pageMap->pageCount : 0;
}

bool BookModel::getPageStartPosition(const PageAddress& page, Position* position) const
{
    const std::shared_ptr<const BlockPageMap> pageMap = getBlockPageMap(page.blockIndex);
    if (!pageMap) {
        return false;
    }
    // A page index past the published ones gives false, as for a map still being laid out.
    const auto entry = pageMap->pages.find(page.pageIndex);
    if (entry == pageMap->pages.end()) {
        return false;
    }
    *position = entry->second;
    return true;
}

void BookModel::setPageNumbering(const std::vector<int32_t>& pageCounts)
{
    // Builds prefix sums: counts {3, 0, 2} give pagesBefore {0, 3, 3, 5} and a total of 5, with
    // negative counts taken as 0. The vector is built before the lock, so readers wait only for
    // the swap.
    std::vector<int32_t> pagesBefore;
    pagesBefore.reserve(pageCounts.size() + 1);
    int32_t pages = 0;
    pagesBefore.push_back(pages);
    for (const int32_t count : pageCounts) {
        pages += std::max(count, 0);
        pagesBefore.push_back(pages);
    }
    WriterMutexLock lock(&m_mapsMutex);
    m_pagesBefore.swap(pagesBefore);
    m_pageCount = pages;
}

int32_t BookModel::getGlobalPageIndex(const PageAddress& page) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const int32_t block = page.blockIndex;
    // A block needs its own and the next prefix entry, so the valid blocks are 0 to size - 2.
    if (block < 0 || static_cast<std::size_t>(block) + 1 >= m_pagesBefore.size()) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(block);
    const int32_t before = m_pagesBefore[index];
    if (page.pageIndex < 0 || page.pageIndex >= m_pagesBefore[index + 1] - before) {
        return 0;
    }
    // Global pages count from 1: with pagesBefore {0, 3, 3, 5}, block 2 page 1 is 3 + 1 + 1 = 5.
    // An invalid address gives 0.
    return before + page.pageIndex + 1;
}

PageAddress BookModel::getPageAddressByPageIndex(int32_t globalPage) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    // Out-of-range numbers, including 0, give a default PageAddress.
    if (m_pagesBefore.empty() || globalPage < 1 || globalPage > m_pagesBefore.back()) {
        return PageAddress();
    }
    // The last block with fewer pages before it than the page's: blocks without pages share its count.
    const auto after = std::upper_bound(m_pagesBefore.begin(), m_pagesBefore.end(), globalPage - 1);
    const auto block = static_cast<int32_t>(after - m_pagesBefore.begin()) - 1;
    // Example: with {0, 3, 3, 5}, global page 4 searches for 3, and upper_bound stops at the 5
    // (index 3), giving block 2 and page 4 - 1 - 3 = 0. Block 1, which has no pages, is passed
    // over.
    return PageAddress(block, globalPage - 1 - m_pagesBefore[static_cast<std::size_t>(block)]);
}

int32_t BookModel::getPageCount() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_pageCount;
}

void BookModel::setPageCount(int32_t count)
{
    WriterMutexLock lock(&m_mapsMutex);
    m_pageCount = count;
}

bool BookModel::hasParagraphAddressMap(int32_t block) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_addressTable.find(block) != m_addressTable.end();
}

void BookModel::clearParagraphAddresses(int32_t block)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    if (entry != m_addressTable.end()) {
        // Only an existing block is cleared; an unknown block is not added.
        entry->second.clear();
    }
}

bool BookModel::setParagraphAddresses(int32_t block, ParagraphAddressMap addresses)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    // Only a block that has an entry takes new addresses; false otherwise.
    if (entry == m_addressTable.end()) {
        return false;
    }
    entry->second = std::move(addresses);
    return true;
}

bool BookModel::insertParagraphAddress(int32_t block, int64_t paragraph, int64_t address)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    // False for an unknown block; otherwise whatever the block map's emplace reports.
    return entry != m_addressTable.end() && entry->second.emplace(paragraph, address);
}

int32_t BookModel::getParagraphCount(int32_t block) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    return entry == m_addressTable.end() ? 0 : static_cast<int32_t>(entry->second.size());
}

int64_t BookModel::getParagraphAddress(int32_t block, int64_t paragraph) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    if (entry == m_addressTable.end()) {
        return -1;
    }
    const auto address = entry->second.find(paragraph);
    // -1 means no address, both for an unknown block and for an unknown paragraph.
    return address == entry->second.end() ? -1 : address->second;
}

std::map<int32_t, ParagraphAddressMap> BookModel::getAddressTable() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    // Returns a full copy; readAddressTable() below reads the table in place instead.
    return m_addressTable;
}

void BookModel::readAddressTable(const std::function<void(const std::map<int32_t, ParagraphAddressMap>&)>& read) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    // The callback runs while the reader lock is held, so it should not call methods of this model
    // that take the writer lock.
    read(m_addressTable);
}

void BookModel::beginBlockFile(int32_t block)
{
    WriterMutexLock lock(&m_mapsMutex);
    BlockFileState& state = m_blockFileStates[block];
    // readable 0 means none of the new recording may be read yet; the block's old paragraph
    // addresses are dropped along with it.
    ++state.generation;
    state.writing = true;
    state.readable = 0;
    state.writtenSize = -1;
    state.writtenCheckSum = 0;
    const auto entry = m_addressTable.find(block);
    if (entry != m_addressTable.end()) {
        entry->second.clear();
    }
}

void BookModel::publishBlockPart(int32_t block, ParagraphAddressMap addresses, int64_t readable)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto state = m_blockFileStates.find(block);
    // Publications for a block not being written (never begun, or already ended) are dropped, so a
    // late publish cannot undo endBlockFile().
    if (state == m_blockFileStates.end() || !state->second.writing) {
        return;
    }
    const auto entry = m_addressTable.find(block);
    if (entry != m_addressTable.end()) {
        entry->second = std::move(addresses);
    }
    state->second.readable = readable;
}

void BookModel::endBlockFile(int32_t block, const ParagraphAddressMap* addresses, int64_t writtenSize,
                             uint32_t writtenCheckSum)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_addressTable.find(block);
    if (entry != m_addressTable.end()) {
        // With null `addresses` the block is left with no paragraph addresses, and an incomplete
        // page map is dropped below.
        if (addresses != nullptr) {
            entry->second = *addresses;
        } else {
            entry->second.clear();
        }
    }
    if (addresses == nullptr) {
        // Pages published while the block was laid out start in paragraphs that are gone now.
        const auto pages = m_blockPageIndexMap.find(block);
        if (pages != m_blockPageIndexMap.end() && pages->second && !pages->second->complete) {
            pages->second = std::make_shared<const BlockPageMap>();
        }
    }
    BlockFileState& state = m_blockFileStates[block];
    state.writing = false;
    state.readable = 0;
    // Any negative size is stored as -1 with check sum 0, meaning the file was not written
    // completely in this model.
    state.writtenSize = writtenSize < 0 ? -1 : writtenSize;
    state.writtenCheckSum = writtenSize < 0 ? 0 : writtenCheckSum;
}

BlockFileState BookModel::getBlockFileState(int32_t block) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const auto state = m_blockFileStates.find(block);
    // An unknown block reads as the default state: generation 0, not writing, no written size.
    return state == m_blockFileStates.end() ? BlockFileState() : state->second;
}

void BookModel::recordAnchor(bool forward, const std::string& key, const PageAddress& page, const Position& position)
{
    // Forward and backward pagination record into separate tables, joined later by
    // combineAddressMaps().
    WriterMutexLock lock(&m_mapsMutex);
    (forward ? m_anchorPlaces : m_backwardAnchorPlaces).record(key, page, position);
}

bool BookModel::getAddressPageIndex(const std::string& key, PageAddress* page, bool forward) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const std::optional<AnchorTable::Place> place = (forward ? m_anchorPlaces : m_backwardAnchorPlaces).find(key);
    if (!place) {
        return false;
    }
    *page = place->page;
    return true;
}

bool BookModel::getAddressPosition(const std::string& key, Position* position, bool forward) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    const std::optional<AnchorTable::Place> place = (forward ? m_anchorPlaces : m_backwardAnchorPlaces).find(key);
    if (!place) {
        return false;
    }
    *position = place->position;
    return true;
}

void BookModel::combineAddressMaps()
{
    WriterMutexLock lock(&m_mapsMutex);
    // Forward places win: the backward table only adds keys the forward pass did not record, and
    // it is left as it was.
    m_anchorPlaces.merge(m_backwardAnchorPlaces);
}

void BookModel::clearAnchors()
{
    WriterMutexLock lock(&m_mapsMutex);
    m_anchorPlaces.clear();
    m_backwardAnchorPlaces.clear();
}

bool BookModel::addHyperlink(int32_t block, int32_t linkNumber, const std::string& target)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_hyperlinkIdAddressMap.find(block);
    // False for an unknown block or for a link number already set; the first target stays.
    return entry != m_hyperlinkIdAddressMap.end() && entry->second.emplace(linkNumber, target).second;
}

std::string BookModel::getHyperlinkAddress(int32_t block, int32_t linkNumber) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    std::string target;
    return findInBlockMap(m_hyperlinkIdAddressMap, block, linkNumber, &target) ? target : std::string();
}

bool BookModel::setImagePath(int32_t block, int32_t image, const std::string& path)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_blockIndexImagePathMap.find(block);
    if (entry == m_blockIndexImagePathMap.end()) {
        return false;
    }
    // Unlike a hyperlink, an image path replaces an earlier one for the same image.
    entry->second[image] = path;
    return true;
}

std::string BookModel::getImagePath(int32_t block, int32_t image) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    std::string path;
    return findInBlockMap(m_blockIndexImagePathMap, block, image, &path) ? path : std::string();
}

bool BookModel::setImageOriginalSize(int32_t block, int32_t image, const ImageSize& size)
{
    WriterMutexLock lock(&m_mapsMutex);
    // operator[] makes the block's map when it is missing, so this works before
    // initBlockEntries(); a size already set for the image is kept and false returned.
    return m_blockIndexImageOriSizeMap[block].emplace(image, size).second;
}

bool BookModel::getImageOriginalSize(int32_t block, int32_t image, ImageSize* size) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return findInBlockMap(m_blockIndexImageOriSizeMap, block, image, size);
}

bool BookModel::setImageThumbnailSize(int32_t block, int32_t image, const ImageSize& size)
{
    WriterMutexLock lock(&m_mapsMutex);
    const auto entry = m_blockIndexImageThumbnailSizeMap.find(block);
    if (entry == m_blockIndexImageThumbnailSizeMap.end()) {
        return false;
    }
    entry->second[image] = size;
    return true;
}

bool BookModel::getImageThumbnailSize(int32_t block, int32_t image, ImageSize* size) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return findInBlockMap(m_blockIndexImageThumbnailSizeMap, block, image, size);
}

void BookModel::addImageKey(bool forward, int64_t key, int64_t positionNumber)
{
    // Keys and position numbers are pushed in pairs, so index i of a direction's page list and of
    // its positions belong together.
    WriterMutexLock lock(&m_mapsMutex);
    (forward ? m_forwardPageList : m_backwardPageList).push_back(key);
    (forward ? m_forwardPagePositions : m_backwardPagePositions).push_back(positionNumber);
}

std::vector<int64_t> BookModel::getForwardPageList() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_forwardPageList;
}

std::vector<int64_t> BookModel::getBackwardPageList() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_backwardPageList;
}

std::vector<int64_t> BookModel::getForwardPagePositions() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_forwardPagePositions;
}

std::vector<int64_t> BookModel::getBackwardPagePositions() const
{
    ReaderMutexLock lock(&m_mapsMutex);
    return m_backwardPagePositions;
}

int64_t BookModel::getForwardPagePosition(int32_t index) const
{
    ReaderMutexLock lock(&m_mapsMutex);
    // -1 for an index outside the forward positions.
    if (index < 0 || static_cast<std::size_t>(index) >= m_forwardPagePositions.size()) {
        return -1;
    }
    return m_forwardPagePositions[static_cast<std::size_t>(index)];
}

std::shared_ptr<BookModel> getBookModel(const BookInfo& book)
{
    Registry& models = registry();
    MutexLock lock(&models.mutex);
    // operator[] inserts an empty entry for a new key, which is filled with a model made from this
    // book record. Later calls with the same key return that model whatever their other fields
    // hold.
    std::shared_ptr<BookModel>& model = models.models[registryKey(book)];
    if (!model) {
        model = std::make_shared<BookModel>(book);
    }
    return model;
}

void clearBookModel(const BookInfo& book)
{
    std::shared_ptr<BookModel> removed;
    {
        Registry& models = registry();
        MutexLock lock(&models.mutex);
        const auto entry = models.models.find(registryKey(book));
        if (entry == models.models.end()) {
            return;
        }
        removed = std::move(entry->second);
        models.models.erase(entry);
    }
    LogInstanceProducer::getInstance()->getLogInstance()->debug("clearBookModel ", "clearBookModel erase BookModel");
    // `removed` is released here, outside the registry lock; the model is destroyed now unless another holder
    // keeps it alive.
}

std::string newBookModelKey(const std::string& bookId)
{
    // The counter is process-wide, so each call gives a new key: "42" gives "42#opening-1", then
    // "42#opening-2".
    static std::atomic<uint64_t> openings {0};
    // The separator cannot end a book id the reader makes (a number) and keeps keys of different ids apart.
    return bookId + "#opening-" + std::to_string(++openings);
}

std::shared_ptr<LinkedSheetIndexes> BookModel::linkedSheetIndexes()
{
    MutexLock lock(&m_sheetIndexesMutex);
    if (!m_linkedSheetIndexes) {
        // Made on first use from the style-file cache and kept until clearData() resets it; every
        // caller shares the same instance.
        m_linkedSheetIndexes = std::make_shared<LinkedSheetIndexes>(m_styleFileCache);
    }
    return m_linkedSheetIndexes;
}
