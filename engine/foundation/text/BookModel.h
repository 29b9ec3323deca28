#ifndef READCORE_ENGINE_FOUNDATION_TEXT_BOOKMODEL_H
#define READCORE_ENGINE_FOUNDATION_TEXT_BOOKMODEL_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/SharedMutex.h"
#include "engine/foundation/base/ThreadAnnotations.h"
#include "engine/foundation/css/LinkedSheetIndexes.h"
#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/text/AnchorTable.h"
#include "engine/foundation/text/BlockFileState.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/ParagraphAddressMap.h"
#include "engine/foundation/text/Position.h"

class AppLogger;
class TextStyle;

// Everything the engine learns about one opened book: the reading order of its content files ("blocks",
// numbered from 0 by their index in getHtmlFileNames()), its table of contents, where each paragraph starts in
// the block cache files, the pages pagination found and their global numbers, anchors, link targets, images and
// their sizes, the parsed style sheets and the book's fonts.
//
// Models live in a process-wide registry keyed by the book record's model key, or its book id when it has none
// (getBookModel, clearBookModel), and are shared owned: clearBookModel only unregisters, and a thread that still holds
// the model keeps using it safely until it lets go. The last holder destroys it (clearData).
//
// Thread-safety, by member group:
// - Fixed before pagination (written by the format service's preparation on one thread, before any
//   pagination thread or results reader starts; read-only afterwards): the book record, the package paths,
//   htmlFileNames, htmlFileIndexMap, the style sheet cache and its owners and the TXT maps.
// - The contents (root, id map, reading-order list, NoRepetitionCatalogList): written only by the contents
//   loader, which marks them made (markContentsMade) when it is done and never writes them again; readers read
//   them after the loader has returned, or, on another thread while it may still run (painting during a parse),
//   only once contentsMade() says so.
// - The cancel flag and isCacheLoaded: atomic.
// - The font maps: the book-wide font mutex (getFontMutex()), held around every use of them.
// - The parse results (page maps, page styles, page numbering and page count, the paragraph address table, the
//   block file states, the anchor maps, link targets, image paths, image sizes and image lists): a reader/writer
//   lock inside the model. Both pagination directions write them while the page-preparation side reads them;
//   every operation below takes the lock itself and hands out copies or immutable shared maps, never references
//   into them. The page map and the paragraph addresses of a block are built by their writer outside the model
//   and published whole when the block is complete. While the forward direction still lays a block out it may
//   publish a part of it first: the addresses of the paragraphs it recorded completely together with the length
//   of the block file that holds them (publishBlockPart), then a page map marked incomplete whose pages all
//   start in those paragraphs. A reader that sees a page therefore finds its paragraphs' records readable; it
//   never sees a paragraph, a page start or a byte that is still being written.
class BookModel
{
public:
    // A new model with a copy of `book`: every container empty, flags false, page count 0, startFileIndex -1,
    // and a contents root with id 0, parent id -1 and the book's title.
    explicit BookModel(const BookInfo& book);
    // Runs clearData().
    ~BookModel();
    BookModel(const BookModel&) = delete;
    BookModel& operator=(const BookModel&) = delete;

    // Releases every owned member (contents, maps, styles, lists), logging each step with the tag "clearData ".
    // REQUIRES: no other thread uses the model.
    void clearData();

    // --- fixed before pagination ---

    // The model's copy of the book record; the package reader fills its metadata.
    BookInfo& getBookInfo() { return m_bookInfo; }
    std::string getOpfFilePath() const { return m_opfFilePath; }
    void setOpfFilePath(const std::string& path) { m_opfFilePath = path; }
    std::string getNcxTocFileName() const { return m_ncxTocFileName; }
    void setNcxTocFileName(const std::string& path) { m_ncxTocFileName = path; }
    // The full path of the EPUB 3 navigation document; empty when the package marks none.
    std::string getNavTocFileName() const { return m_navTocFileName; }
    void setNavTocFileName(const std::string& path) { m_navTocFileName = path; }
    // The href of the package guide's contents reference.
    const std::string& getStartFileName() const { return m_startFileName; }
    void setStartFileName(const std::string& name) { m_startFileName = name; }
    // What turns a content file name into a full engine path: the book path and "?" (EPUB), empty (TXT).
    const std::string& getFilePrefix() const { return m_filePrefix; }
    void setFilePrefix(const std::string& prefix) { m_filePrefix = prefix; }
    // Index in getHtmlFileNames() of the file named by getStartFileName(); -1 for none.
    int32_t getStartFileIndex() const { return m_startFileIndex; }
    void setStartFileIndex(int32_t index) { m_startFileIndex = index; }

    // The content file names in reading order, one per block.
    std::vector<std::string>& getHtmlFileNames() { return m_htmlFileNames; }
    int32_t getHtmlFileCount() const { return static_cast<int32_t>(m_htmlFileNames.size()); }
    // Content file name -> its first index in getHtmlFileNames().
    std::map<std::string, int32_t>& getHtmlFileIndexMap() { return m_htmlFileIndexMap; }

    // Style sheet path -> its selector map; the maps point into the style lists below.
    std::map<std::string, StyleMap>& getStyleFileCache() { return m_styleFileCache; }
    // The owners of the style sheets' styles.
    std::vector<std::unique_ptr<StyleList>>& getStyleFileVectorForRelease() { return m_styleFileVectorForRelease; }
    // Style sheet path -> the paths of the sheets its "@import" rules name, in their order (sheets that import
    // none have no entry). Filled with the cache, before pagination.
    std::map<std::string, std::vector<std::string>>& getStyleFileImports() { return m_styleFileImports; }
    // The paths of the cached sheets the manifest does not list, read only because a sheet imports them. Such a
    // sheet never decides how text splits into elements, even where a document links it itself: before imports
    // were read it was not in force there, and stored positions count the elements as they were.
    std::set<std::string>& getImportOnlyStyleFiles() { return m_importOnlyStyleFiles; }
    // The rule indexes of the style sheets above, shared by every parse of the book; made on the first call from
    // the sheets cached then (the cache is complete before pagination starts). Thread-safe.
    std::shared_ptr<LinkedSheetIndexes> linkedSheetIndexes();
    // TXT: block -> byte offset where the chapter starts in the text file.
    std::map<int32_t, int32_t>& getBlockStartIndexMap() { return m_blockStartIndexMap; }
    // TXT: chapter file name -> block.
    std::map<std::string, int32_t>& getCatalogHtmlAddressBlockIndexMap() { return m_catalogHtmlAddressBlockIndexMap; }

    // --- contents ---

    Catalog& getCatalogRoot() { return *m_catalogRoot; }
    // Id -> entry of the tree below the root (not owned by the map).
    std::map<int32_t, Catalog*>& getCatalogIndexMap() { return m_catalogIndexMap; }
    // Every entry of the tree except the root, in reading order (not owned by the list).
    std::vector<Catalog*>& getCatalogList() { return m_catalogList; }
    // Entries the reader side keeps for itself; owned by the model.
    std::vector<std::unique_ptr<Catalog>>& getNoRepetitionCatalogList() { return m_noRepetitionCatalogList; }
    // The contents loader is done (made or failed) and writes the contents no more; what it wrote before is seen by a
    // thread that then finds contentsMade() true.
    void markContentsMade() { m_contentsMade.store(true, std::memory_order_release); }
    bool contentsMade() const { return m_contentsMade.load(std::memory_order_acquire); }

    // --- flags ---

    // The cancel flag: set to stop a running parse, read by the parsers between elements and blocks.
    void setOver(bool over) { m_over.store(over); }
    bool getOver() const { return m_over.load(); }
    // The paragraph cache was loaded or saved for this opened book.
    bool isCacheLoaded() const { return m_isCacheLoaded.load(); }
    void setCacheLoaded(bool loaded) { m_isCacheLoaded.store(loaded); }

    // --- fonts (hold getFontMutex() around every use) ---

    Mutex* getFontMutex() LOCK_RETURNED(m_fontMutex) { return &m_fontMutex; }
    // Face key (StyleSheetParser::fontFaceKey: CSS family, bold, italic) -> font file path inside the book.
    FontFaceMap& getFontFaceMap() EXCLUSIVE_LOCKS_REQUIRED(m_fontMutex) { return m_fontFaceMap; }
    // Face key -> family name the platform registered the face's font under ("" when it was rejected).
    std::map<std::string, std::string>& getRegisteredFontMap() EXCLUSIVE_LOCKS_REQUIRED(m_fontMutex)
    {
        return m_registeredFontMap;
    }
    // The registered family for a face key; "" when none. Takes the font mutex itself.
    std::string getRegisteredFontFamily(const std::string& family) LOCKS_EXCLUDED(m_fontMutex);
    // Counts the times a pagination direction had the platform register the book's fonts (a style element's
    // font faces): a CSS family may stand for another face afterwards, so each direction asks the character
    // widths it keeps again at its next block when the count has changed. Any thread.
    void noteFontsRegistered() { m_fontRegistrations.fetch_add(1); }
    uint64_t getFontRegistrations() const { return m_fontRegistrations.load(); }

    // --- parse results (each operation takes the model's reader/writer lock) ---

    // The style of a block's page; null when the block has none. A published style is never changed again (a
    // merge publishes a new one), so a results reader may keep and read it while pagination goes on.
    std::shared_ptr<const TextStyle> getPageStyle(int32_t block) const;
    // Publishes, as the block's page style, a copy of it that also takes from `bodyStyle` every property it does
    // not have yet (TextStyle::merge); nothing when the block has no page style. Each block's page style is
    // merged by the one pagination direction that parses the block.
    void mergePageStyle(int32_t block, const TextStyle& bodyStyle);

    // Gives every block 0 .. blockCount-1 the per-block entries pagination fills, where they are missing: an
    // empty paragraph address map, a default page style, and empty link, image path, image size and page maps.
    // Entries that exist stay. Runs before the pagination threads start.
    void initBlockEntries(int32_t blockCount);

    // Page maps. A block has a page map once initBlockEntries() made one or a map was published for it.
    // The published map of `block`, or null when the block has no page map.
    std::shared_ptr<const BlockPageMap> getBlockPageMap(int32_t block) const;
    // Publishes the complete page map of `block`, replacing the block's earlier map (null publishes an empty one).
    void setBlockPageMap(int32_t block, std::shared_ptr<const BlockPageMap> pageMap);
    // Number of blocks that have a page map.
    int32_t getBlockPageMapCount() const;
    // The page count of `block`; 0 when it has no page map or no pages.
    int32_t getBlockPageCount(int32_t block) const;
    // The start of a page into *position; false (and *position unchanged) when the block or page is missing.
    bool getPageStartPosition(const PageAddress& page, Position* position) const;

    // Global page numbering (from 1), replaced whole after each successful parse: the blocks' pages in block order,
    // `pageCounts[block]` of them from the block's page 0 (a block past the end has none); the page count is their
    // sum.
    void setPageNumbering(const std::vector<int32_t>& pageCounts);
    // The global page number of a page; 0 when it has none.
    int32_t getGlobalPageIndex(const PageAddress& page) const;
    // The page of a global page number; (-1, -1) when there is none.
    PageAddress getPageAddressByPageIndex(int32_t globalPage) const;
    // Number of pages of the book (0 until a parse numbered them).
    int32_t getPageCount() const;
    void setPageCount(int32_t count);

    // Paragraph addresses: block -> (paragraph index -> byte offset of its first record in the block file).
    bool hasParagraphAddressMap(int32_t block) const;
    // Empties the block's address map, if it has one.
    void clearParagraphAddresses(int32_t block);
    // Replaces the block's address map with `addresses`; false (nothing stored) when the block has no map.
    bool setParagraphAddresses(int32_t block, ParagraphAddressMap addresses);
    // Adds one address unless the paragraph has one already (the first stays); false when the block has no map
    // or the paragraph had an address.
    bool insertParagraphAddress(int32_t block, int64_t paragraph, int64_t address);
    // Number of paragraphs recorded for the block; 0 when it has no map.
    int32_t getParagraphCount(int32_t block) const;
    // The address of a paragraph; -1 when it has none.
    int64_t getParagraphAddress(int32_t block, int64_t paragraph) const;
    // A copy of the whole table.
    std::map<int32_t, ParagraphAddressMap> getAddressTable() const;
    // Calls `read` once with the whole table, under the model's lock and without copying it (the cache file is
    // made from it at the end of a parse, when the table is largest). `read` must not call into this model.
    void readAddressTable(const std::function<void(const std::map<int32_t, ParagraphAddressMap>&)>& read) const;

    // Block file states (see BlockFileState). A text model starts writing a block's file: the block's generation
    // changes, nothing of the file may be read yet, its record of what it holds is dropped and its address map
    // (if any) is emptied.
    void beginBlockFile(int32_t block);
    // The text model wrote the first `readable` bytes of the block's file, which hold paragraphs 0 .. n-1
    // completely: their `addresses` replace the block's address map (when it has one) and that many bytes may be
    // read. Nothing happens unless the block's file is being written.
    void publishBlockPart(int32_t block, ParagraphAddressMap addresses, int64_t readable);
    // The block's file is closed: with `addresses` (a block written completely) they replace the block's map, else
    // (a failed block) its map is emptied, and so is a page map published while it was laid out (marked
    // incomplete); the file may be read whole from now on. `writtenSize` (-1: the file was not written completely)
    // and `writtenCheckSum` become the state's record of what the file holds.
    void endBlockFile(int32_t block, const ParagraphAddressMap* addresses, int64_t writtenSize = -1,
                      uint32_t writtenCheckSum = 0);
    // The block's state; a block never written in this model is not being written, generation 0.
    BlockFileState getBlockFileState(int32_t block) const;

    // Anchors ("file#id", or a content file name for the start of a file). Each direction records into its own
    // map (forward: the main map, backward: the second map). The position of a key keeps its first
    // record, the page its last one.
    void recordAnchor(bool forward, const std::string& key, const PageAddress& page, const Position& position);
    // Looks a key up in the main maps (forward plus merged entries) or, with forward false, in the backward maps.
    bool getAddressPageIndex(const std::string& key, PageAddress* page, bool forward = true) const;
    bool getAddressPosition(const std::string& key, Position* position, bool forward = true) const;
    // Copies every backward entry whose key the main maps lack into them (on equal keys the forward entry stays);
    // the backward maps keep their entries.
    void combineAddressMaps();
    // Forgets every anchor of both directions: a parse starts with none, so that no page of an earlier layout
    // survives the merge.
    void clearAnchors();

    // Link targets: block -> (link number -> target text). The first target of a number stays; false when the
    // block has no link map or the number has a target already.
    bool addHyperlink(int32_t block, int32_t linkNumber, const std::string& target);
    // "" when there is none.
    std::string getHyperlinkAddress(int32_t block, int32_t linkNumber) const;

    // Image paths: block -> (image number -> archive member path). Sets (or replaces) the path when the block
    // has an image path map; false otherwise.
    bool setImagePath(int32_t block, int32_t image, const std::string& path);
    // "" when there is none.
    std::string getImagePath(int32_t block, int32_t image) const;

    // Intrinsic image sizes. Stores a size unless the image has one (the first stays), creating the block's map
    // when it is missing; false when the image had a size.
    bool setImageOriginalSize(int32_t block, int32_t image, const ImageSize& size);
    // False when the image has no intrinsic size; *size (when not null) receives it otherwise.
    bool getImageOriginalSize(int32_t block, int32_t image, ImageSize* size) const;
    // Scaled image sizes. Sets (or replaces) the size when the block has a scaled-size map; false otherwise.
    bool setImageThumbnailSize(int32_t block, int32_t image, const ImageSize& size);
    bool getImageThumbnailSize(int32_t block, int32_t image, ImageSize* size) const;

    // Image lists of one direction: key block * 100000 + image number, and the position number of the image.
    void addImageKey(bool forward, int64_t key, int64_t positionNumber);
    std::vector<int64_t> getForwardPageList() const;
    std::vector<int64_t> getBackwardPageList() const;
    std::vector<int64_t> getForwardPagePositions() const;
    std::vector<int64_t> getBackwardPagePositions() const;
    // Entry `index` of the forward position list; -1 when the index is negative or not below its count.
    int64_t getForwardPagePosition(int32_t index) const;

private:
    void releaseContents();

    std::string m_tag;
    AppLogger* m_logger;

    // Fixed before pagination.
    BookInfo m_bookInfo;
    std::string m_opfFilePath;
    std::string m_ncxTocFileName;
    std::string m_navTocFileName;
    std::string m_startFileName;
    std::string m_filePrefix;
    int32_t m_startFileIndex = -1;
    std::vector<std::string> m_htmlFileNames;
    std::map<std::string, int32_t> m_htmlFileIndexMap;
    std::map<std::string, StyleMap> m_styleFileCache;
    std::map<std::string, std::vector<std::string>> m_styleFileImports;
    std::set<std::string> m_importOnlyStyleFiles;
    std::vector<std::unique_ptr<StyleList>> m_styleFileVectorForRelease;
    Mutex m_sheetIndexesMutex;
    std::shared_ptr<LinkedSheetIndexes> m_linkedSheetIndexes GUARDED_BY(m_sheetIndexesMutex);
    std::map<int32_t, int32_t> m_blockStartIndexMap;
    std::map<std::string, int32_t> m_catalogHtmlAddressBlockIndexMap;

    // Contents: written by the contents loader only.
    std::unique_ptr<Catalog> m_catalogRoot;
    std::map<int32_t, Catalog*> m_catalogIndexMap;
    std::vector<Catalog*> m_catalogList;
    std::vector<std::unique_ptr<Catalog>> m_noRepetitionCatalogList;

    std::atomic<bool> m_over {false};
    std::atomic<bool> m_contentsMade {false};
    std::atomic<uint64_t> m_fontRegistrations {0};
    std::atomic<bool> m_isCacheLoaded {false};

    Mutex m_fontMutex;
    FontFaceMap m_fontFaceMap GUARDED_BY(m_fontMutex);
    std::map<std::string, std::string> m_registeredFontMap GUARDED_BY(m_fontMutex);

    mutable SharedMutex m_mapsMutex;
    std::map<int32_t, std::shared_ptr<const BlockPageMap>> m_blockPageIndexMap GUARDED_BY(m_mapsMutex);
    std::map<int32_t, std::shared_ptr<const TextStyle>> m_pageStyleMap GUARDED_BY(m_mapsMutex);
    // By block, the numbered pages before it, and last the numbered pages of the book; empty before a numbering.
    std::vector<int32_t> m_pagesBefore GUARDED_BY(m_mapsMutex);
    int32_t m_pageCount GUARDED_BY(m_mapsMutex) = 0;
    std::map<int32_t, ParagraphAddressMap> m_addressTable GUARDED_BY(m_mapsMutex);
    std::map<int32_t, BlockFileState> m_blockFileStates GUARDED_BY(m_mapsMutex);
    AnchorTable m_anchorPlaces GUARDED_BY(m_mapsMutex); // forward, then merged
    AnchorTable m_backwardAnchorPlaces GUARDED_BY(m_mapsMutex);
    std::map<int32_t, std::map<int32_t, std::string>> m_hyperlinkIdAddressMap GUARDED_BY(m_mapsMutex);
    std::map<int32_t, std::map<int32_t, std::string>> m_blockIndexImagePathMap GUARDED_BY(m_mapsMutex);
    std::vector<int64_t> m_forwardPageList GUARDED_BY(m_mapsMutex);
    std::vector<int64_t> m_backwardPageList GUARDED_BY(m_mapsMutex);
    std::vector<int64_t> m_forwardPagePositions GUARDED_BY(m_mapsMutex);
    std::vector<int64_t> m_backwardPagePositions GUARDED_BY(m_mapsMutex);
    std::map<int32_t, std::map<int32_t, ImageSize>> m_blockIndexImageOriSizeMap GUARDED_BY(m_mapsMutex);
    std::map<int32_t, std::map<int32_t, ImageSize>> m_blockIndexImageThumbnailSizeMap GUARDED_BY(m_mapsMutex);
};

// The model registered under the book's key (book.modelKey, or book.bookId when the record has no model key);
// when there is none, a new model is made from `book`, registered and returned. Never null. Two threads asking at
// once for a new key get the same model.
// Thread-safety: any thread; one process-wide mutex guards the registry.
std::shared_ptr<BookModel> getBookModel(const BookInfo& book);

// Unregisters the model of the book's key, if any (logged at debug level with the tag "clearBookModel "); it is
// destroyed when its last holder lets go. The next getBookModel for that key makes a fresh model.
// Thread-safety: any thread.
void clearBookModel(const BookInfo& book);

// A model key that no other opening in this process has had: `bookId` followed by a process-wide count. A
// reading area that puts it in its book record before anything of the book is read gets a model of its own, so
// closing another opening of the same book (which unregisters that opening's model) or cancelling its parse
// leaves this one whole. Thread-safety: any thread.
std::string newBookModelKey(const std::string& bookId);

#endif // READCORE_ENGINE_FOUNDATION_TEXT_BOOKMODEL_H
