#ifndef READCORE_ENGINE_FORMATS_PAGINATION_BOOKREADER_H
#define READCORE_ENGINE_FORMATS_PAGINATION_BOOKREADER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/images/ImageHeaderReader.h"
#include "engine/formats/images/ImageService.h"
#include "engine/formats/images/ResourceDataService.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextModel.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"

class AppLogger;
class BookModel;
class BookParser;
class ClientService;
class LocalService;
struct ReadAreaConfig;

// The sink of one pagination direction's XHTML parser: collects the text pieces of the character data, writes
// the text model records of each block to its block cache file (when the parse records the model), numbers the
// paragraphs, images and links of each block, finds and scales image sizes, and hands every layout event to the
// direction's BookParser. In its log lines it calls its BookParser "pageService".
//
// Without recording (the book's paragraph cache was loaded) it writes no records and no files, but still feeds
// the BookParser, numbers images and links and records image sizes, because pagination runs again.
//
// Images: the intrinsic size of an image comes from its header (PNG, BMP, GIF) or, for JPEG, from the local
// service; it is kept in the book model per block and image number, and per member path for the life of the
// reader. The laid-out size is the intrinsic size fitted into the reading area, then resized by the CSS width
// and height (lengths in pt and em relate to the text size, others to the reading width or height) and fitted
// into the requested maximum. An image without a size is recorded in the text model but takes no place in the
// layout and gets no image number in the layout's lists.
//
// Thread-safety: one reader per pagination direction, used by that direction's thread only. The book model's
// maps it fills are the book model's own (they take its lock); the two directions write different blocks, and
// the image lists and anchor maps exist once per direction. The settings record, the local service, the client
// service and the book parser are borrowed and must outlive the reader; the book model is shared.
class BookReader : public AbstractBookReader
{
public:
    // `forward` picks the book model's anchor maps and image lists of the forward (true) or backward direction.
    // `cacheFolder` ends with a path delimiter; block b's records go to cacheFolder + b + ".cache".
    // `localService` may be null (JPEG images then have no size).
    BookReader(std::shared_ptr<BookModel> bookModel, bool forward, const std::string& cacheFolder,
               const ReadAreaConfig* config, LocalService* localService, ClientService* clientService,
               BookParser* bookParser, bool debug);
    ~BookReader() override;

    // Prepares a parse: counters reset, nothing pending, the BookParser and the text model initialised.
    void init(bool recordModel);

    // Starts block `blockIndex`: counters reset; when recording, an old cache file of the block is emptied and
    // the text model starts the block on it; the BookParser starts the block. False when recording and the cache
    // file could not be emptied (reported on the standard output and in the log: "delete fail : open fail
    // reason = <text> errno = <number>  <file>") or opened: the block is still read, but its records are not
    // written.
    [[nodiscard]] bool startBlock(int32_t blockIndex);

    // Called at the start of every paragraph, once the text model has marked it and before the BookParser lays it
    // out: every paragraph before it is complete then. Empty (the default): nothing is called.
    void setParagraphListener(std::function<void()> listener) { m_paragraphListener = std::move(listener); }
    // Publishes the part of the current block laid out so far, for readers while the block goes on: when
    // recording, the text model's complete paragraphs and the file length that holds them (TextModel::publishPart),
    // then the BookParser's pages with final starts as an incomplete page map of the block. Meant to be called from
    // the paragraph listener. False, with nothing published, before the block's first page is finished or when
    // the text model cannot publish (the block failed).
    bool publishBlockPart();

    // When recording: writes what the text model buffered to the block's file. False when that failed.
    [[nodiscard]] bool flushTextModel();
    // When recording: closes the block's file and publishes its paragraph addresses; the text model's result.
    // False without recording.
    bool closeTextModel();
    // Ends the block's layout (BookParser::endBlock()): the anchors of a table row that ends the block are placed
    // then too.
    void endBlock();

    bool isDebugTrace() const;

    // --- AbstractBookReader ---
    void beginParagraph(int32_t kind) override;
    void endParagraph() override;
    void addParagraphStyle(const TextStyle& style) override;
    void addStyle(const TextStyle& style, bool toParser) override;
    void startTextType(int32_t kind) override;
    void endTextType(int32_t kind) override;
    void addData(const std::string& text) override;
    void passDataToParser() override;
    void flushData() override;
    void addIsExistAttribute(bool flag) override;
    void addAttribute(int32_t key, int32_t value) override;
    std::optional<ImageSize> addImage(const std::string& archivePath, const std::string& memberPath,
                                      const TextStyle& style, int32_t maxWidth, int32_t maxHeight) override;
    void addRowAnchor(const std::string& key) override;
    BookModel* getBookModel() override { return m_bookModel.get(); }
    bool isForward() const override { return m_forward; }
    int32_t getBlockIndex() const override { return blockIndex; }
    int64_t getParagraphCounter() const override { return paragraphCounter; }
    int32_t getLinkCounter() const override { return linkCounter; }
    void setLinkCounter(int32_t counter) override { linkCounter = counter; }
    int32_t getPageIndex() const override;
    int32_t getTextSize() const override;
    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override;
    void addKeptParagraphStyle(const TextStyle& style, uint64_t keptStyle) override;
    void takeData(std::string&& text) override;

    // --- getters ---
    BookParser* getBookParser() const { return m_bookParser; }
    LocalService* getLocalService() const { return m_localService; }
    ClientService* getClientService() const { return m_clientService; }
    const ReadAreaConfig* getReadAreaConfig() const { return m_config; }
    int32_t getImageIndex() const { return imageIndex; }
    bool isRecordModel() const { return recordModel; }
    bool isDebug() const { return m_debug; }

private:
    // The next piece of pendingPieces, for text to be copied or moved into.
    std::string& nextPiece();
    // Forgets the pending text, keeping the room of a few pieces (see pendingPieces).
    void clearPieces()
    {
        if (m_pieceCount != 0) {
            trimPieces();
        }
        m_passedPieces = 0;
    }
    void trimPieces();
    // Records the anchors of the table row laid out last at the pages that show them.
    void recordRowAnchors();
    // Empties the block file `fileName` when one exists; false (reported) when an existing one cannot be reopened
    // for writing.
    bool emptyBlockFile(const std::string& fileName);
    // The intrinsic size of an image from its first bytes (or the local service for JPEG, and for SVG pictures,
    // known by their ".svg" or ".svgz" name); none when unknown.
    std::optional<ImageSize> readImageSize(const std::string& archivePath, const std::string& memberPath);

    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    const std::shared_ptr<BookModel> m_bookModel;
    const bool m_forward;
    const std::string cacheFolder;
    const ReadAreaConfig* const m_config; // borrowed
    LocalService* const m_localService; // borrowed, may be null
    ClientService* const m_clientService; // borrowed
    BookParser* const m_bookParser; // borrowed
    const bool m_debug;
    const BookInfo m_bookInfo; // the book model's record at construction

    int32_t blockIndex = 0;
    uint64_t m_fontRegistrations = 0; // the book model's count of font registrations at this direction's last block
    int64_t paragraphCounter = -1;
    int32_t imageIndex = 0;
    int32_t linkCounter = 0;
    bool recordModel = false;
    // The text of the open paragraph not yet written to the text model: the first m_pieceCount pendingPieces.
    // The strings past them are kept (up to kKeptPieces, each with at most kKeptPieceRoom bytes of room) so that
    // the next paragraphs' text is copied into room that exists instead of allocated piece by piece.
    static constexpr std::size_t kKeptPieces = 8;
    static constexpr std::size_t kKeptPieceRoom = 4096;
    std::vector<std::string> pendingPieces;
    std::size_t m_pieceCount = 0;
    std::size_t m_passedPieces = 0; // the first pendingPieces handed to the BookParser already
    std::function<void()> m_paragraphListener;

    TextModel m_textModel;
    ResourceDataService m_resourceDataService;
    ImageHeaderReader m_imageHeaderReader;
    ImageService m_imageService;
    Position m_position;
    // Member path -> intrinsic size (none: the image has no readable size).
    std::map<std::string, std::optional<ImageSize>> imageSizeCache;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_BOOKREADER_H
