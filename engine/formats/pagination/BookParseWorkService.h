#ifndef READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSEWORKSERVICE_H
#define READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSEWORKSERVICE_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/PageAddress.h"

class AbstractBookFile;
class AppLogger;
class BookModel;
class ClientService;
class LocalService;
struct BlockPageMap;
struct ParseParameter;

// Paginates one opened book. The book's format service makes it, prepares it once (initDataSpace,
// initParseComponent) and calls readBookByFileName for every parse the reader asks for. One parse:
//
// 0. makes the components again when the book model was made anew or the client service finds its local services
//    outdated (ClientService::localServicesOutdated: the reader's font changed);
// 1. decides from the paragraph cache whether the text model must be recorded (block cache files and paragraph
//    addresses) or is still valid from an earlier opening; before recording, an old cache file is removed, so
//    that a recording that does not complete leaves no cache vouching for half-written block files;
// 2. forgets the anchors earlier parses recorded (their pages belong to the layout of then), then parses the
//    blocks (content files, numbered from 0 in reading order) from the target's block to the last one
//    on the calling thread and from the block before the target down to block 0 on a backward thread at the same
//    time, each direction with its own XHTML parser, book reader and book parser; a parse from the very beginning
//    (number 0) runs the forward direction alone and starts no thread;
// 3. calls ClientService::finishPart on the forward direction once the pages around the target exist: right
//    after the block holding a link's anchor, or up to three blocks after the target's block; a target in a
//    block without pages is reported as the first page after it. For a target by position the report does not
//    wait for that last block to be complete: as soon as, while it is laid out, the target page and the two pages
//    after it exist, the part of the block laid out so far is published (BookReader::publishBlockPart: the
//    complete paragraphs' records and addresses, then the pages with final starts as an incomplete page map) and
//    the page is reported; a book that is one large content file shows its first page long before the file is
//    laid out. Afterwards the block's part is published again now and then (whenever half as many pages again
//    are finished) until its complete page map replaces it; a block that fails or is cancelled after such a
//    publication is left with an empty page map;
// 4. joins the backward thread, merges the backward anchors into the forward maps, numbers all pages from 1, calls
//    ClientService::finishParse and, when it recorded the text model and succeeded, saves the paragraph cache
//    (not when a page start's paragraph or element index reached 100,000: position numbers cannot tell such
//    places apart, so the book is recorded again at every opening).
//
// A block in which no paragraph began shows nothing and gets no page (an empty page map), unless it is the book's
// last block: a book of nothing still opens on a page. Such a block is the opening chapter of a TXT book whose
// text opens with a chapter title; its places and anchors are shown by the first page after it.
//
// Result codes: 0 paginated; 402 a direction failed (its error text goes to the owner's error text); 1000 the
// book model's cancel flag was set (nothing merged, numbered or saved); -1 nothing could be paginated, for want
// of a client service or of the local services it makes (nothing parsed).
//
// Cancelling: the book model's cancel flag is set from another thread; both directions stop at the next block
// boundary and the XHTML parser stops inside a block at the next tag action. The flag is not cleared here: the
// parse's starter (BookDataService) clears it together with its check for cancels issued before the parse
// began, so such a cancel is never lost. A parse started while the flag is set returns 1000 at once.
//
// Failures inside a direction, exceptions included, end that direction with a failure; no exception leaves a
// thread or this class.
//
// Thread-safety: readBookByFileName runs on the reader's parse task, never two at a time for one book; the
// other operations run on that task too, before the first parse. finishPart may come while the forward direction
// is still inside a block: everything a reader can find through the book model then (pages, paragraph addresses,
// the readable length of the block file) was published under the model's lock after it was written. The client
// service and the chapter maker are borrowed and must outlive the service.
class BookParseWorkService
{
public:
    static constexpr int32_t kParseSucceeded = 0;
    static constexpr int32_t kParseFailed = 402;
    static constexpr int32_t kParseCancelled = 1000;
    static constexpr int32_t kParseNoService = -1;

    // `book`: the book record (copied; the model is looked up by it). `abstractBookFile`: the chapter maker of
    // a TXT book, null for EPUB. `platformType`: handed to every BookParser. `errorMessage` (may be null): the
    // owner's error text.
    BookParseWorkService(const BookInfo& book, ClientService* clientService, AbstractBookFile* abstractBookFile,
                         int32_t platformType, std::string* errorMessage);
    ~BookParseWorkService();
    BookParseWorkService(const BookParseWorkService&) = delete;
    BookParseWorkService& operator=(const BookParseWorkService&) = delete;

    // Gives every block of the book model the per-block entries pagination fills (entries that exist stay).
    void initDataSpace();
    // Makes both directions' components (local service, book parser, book reader, XHTML parser). Without a
    // client service nothing is made.
    void initParseComponent();

    // One whole parse to the position `number` (a number whose block is not in the book starts at the
    // beginning), with a link's `anchor` and `address` ("file#anchor") or both empty. `filePrefix` turns a
    // content file name into its path. Returns 0, 402, 1000 or -1 (see above).
    int32_t readBookByFileName(int64_t number, const std::string& filePrefix, const std::string& anchor,
                               const std::string& address);

    // Numbers the pages of every block from 1 in block order into the book model (global page -> page, page ->
    // global page, page count). Runs at the end of every successful parse.
    void numberPages();

    // The block after whose parsing finishPart is due for the target number of `parameter`, given the page
    // map of block `blockIndex` (-1: not yet); *recordPageIndex receives the target's page in the block (-1:
    // the last page of the previous block). An incomplete map (the pages laid out so far) gives an answer only
    // where the complete one must give the same; -1 otherwise. Throws std::out_of_range when the map lacks one
    // of its pages.
    int32_t checkPosition(int32_t blockIndex, int32_t* recordPageIndex, const ParseParameter& parameter,
                          const BlockPageMap& pageMap) const;

private:
    void loadCache(BookModel& bookModel);
    void saveCache(BookModel& bookModel);
    int32_t startParse(int32_t blockIndex, int64_t number, const std::string& anchor, const std::string& address);
    bool beginForwardAll(int64_t number, const std::string& anchor, const std::string& address);
    int32_t startThread(int32_t blockIndex, int64_t number, const std::string& anchor, const std::string& address);
    // Runs the forward direction (runDirection) on the process-wide forward thread, whose fonts earlier parses
    // loaded, or on the calling thread while another parse holds that one; returns when it has run.
    void runForward();
    // Runs a direction's body and turns every exception into the direction's failure.
    void runDirection(ParseParameter* parameter, bool forward);
    // What the forward direction knows of the first part while it runs.
    struct ForwardPart
    {
        bool pageKnown = false; // the page to report is known
        bool reported = false; // finishPart was called
        int32_t dueBlock = -1; // the block after (or during) whose layout the part is reported
        PageAddress page {0, 0}; // the page to report (before the rule for blocks without pages)
        int32_t seenPages = 0; // finished pages of the block being laid out at the last look
        int32_t publishedPages = 0; // finished pages of that block published so far
    };
    void parseForward(ParseParameter* parameter);
    // The forward direction's paragraph listener while block `blockIndex` is laid out: finds the target page in
    // the block's finished pages, reports the part early (see above) and publishes later parts.
    void onForwardParagraph(ParseParameter* parameter, int32_t blockIndex, ForwardPart* part);
    // The page checkPosition's *recordPageIndex stands for in block `blockIndex` (-1: the last page of the
    // previous block with pages).
    PageAddress targetPage(const ParseParameter& parameter, int32_t blockIndex, int32_t recordPageIndex) const;
    void parseBackward(ParseParameter* parameter);
    bool parserFileHandler(int32_t blockIndex, ParseParameter* parameter, bool forward, int32_t* targetPageIndex);
    // Copies the backward direction's anchors that the forward maps lack into them (pages and positions).
    void combineAddressMaps();
    // True when a page start of the book has an element index of 100,000 or more: position numbers no longer
    // tell it from the next paragraph.
    bool hasPositionOverflow(BookModel& bookModel);
    void createParameter(std::unique_ptr<ParseParameter>* parameter, LocalService* localService, bool forward,
                         const std::shared_ptr<BookModel>& bookModel);

    AppLogger* const m_logger;
    const std::string m_tag;
    std::string* const errorMessage; // the owner's; may be null
    const BookInfo m_book;
    std::string filePrefix;
    ClientService* const clientService; // borrowed
    const int32_t platformType;
    AbstractBookFile* const abstractBookFile; // borrowed; may be null
    bool recordModel = false;
    std::unique_ptr<LocalService> localServiceF;
    std::unique_ptr<LocalService> localServiceB;
    std::unique_ptr<ParseParameter> parameterF;
    std::unique_ptr<ParseParameter> parameterB;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSEWORKSERVICE_H
