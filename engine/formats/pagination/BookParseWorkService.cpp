#include "engine/formats/pagination/BookParseWorkService.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/formats/book/AbstractBookFile.h"
#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/LocalService.h"
#include "engine/formats/pagination/BookDataCacheService.h"
#include "engine/formats/pagination/PaginationThread.h"
#include "engine/formats/pagination/ParseParameter.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

// What a missing page map or page is reported as; the direction that meets it fails.
const char kMissingKey[] = "invalid map<K, T> key";

// Page starts with a paragraph or element index from this value on no longer have numbers of their own.
constexpr int32_t kIndexLimit = 100000;

// A direction's job on a process-wide pagination thread, waited for when the object goes (also when the parse
// leaves by an exception): nothing the job uses may be released before it has run.
class HeldThread
{
public:
    HeldThread() = default;
    ~HeldThread() { end(); }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

    // Starts `job` on `thread`; false when another parse holds it (nothing runs then).
    bool begin(PaginationThread& thread, std::function<void()> job)
    {
        if (!thread.begin(std::move(job))) {
            return false;
        }
        m_thread = &thread;
        return true;
    }
    // Waits for the job begun, if any.
    void end()
    {
        if (m_thread != nullptr) {
            m_thread->end();
            m_thread = nullptr;
        }
    }

private:
    PaginationThread* m_thread = nullptr;
};

} // namespace

BookParseWorkService::BookParseWorkService(const BookInfo& book, ClientService* clientService,
                                           AbstractBookFile* abstractBookFile, int32_t platformType,
                                           std::string* errorMessage)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParseWorkService ")
    , errorMessage(errorMessage)
    , m_book(book)
    , clientService(clientService)
    , platformType(platformType)
    , abstractBookFile(abstractBookFile)
{ }

BookParseWorkService::~BookParseWorkService()
{
    // The components borrow the local services: release them first.
    parameterF.reset();
    parameterB.reset();
}

void BookParseWorkService::initDataSpace()
{
    m_logger->info(m_tag, "initDataSpace start...");
    const std::shared_ptr<BookModel> bookModel = getBookModel(m_book);
    bookModel->initBlockEntries(bookModel->getHtmlFileCount());
    m_logger->info(m_tag, "initDataSpace end !!");
}

void BookParseWorkService::createParameter(std::unique_ptr<ParseParameter>* parameter, LocalService* localService,
                                           bool forward, const std::shared_ptr<BookModel>& bookModel)
{
    const ReadAreaConfig* config = clientService->getReadAreaConfig();
    auto created = std::make_unique<ParseParameter>();
    created->verbose = false;
    created->bookModel = bookModel;
    created->clientService = clientService;
    created->abstractBookFile = abstractBookFile;
    created->bookParser = std::make_unique<BookParser>(config, localService, platformType, 0);
    created->bookReader = std::make_unique<BookReader>(bookModel, forward, clientService->getCachePath(), config,
                                                       localService, clientService, created->bookParser.get(), false);
    created->xhtmlParser = std::make_unique<XHTMLParser>(created->bookReader.get(), forward, false);
    *parameter = std::move(created);
}

void BookParseWorkService::initParseComponent()
{
    m_logger->info(m_tag, "init parse component start...");
    if (clientService == nullptr) {
        m_logger->info(m_tag, "init parse component clientService == nullptr");
        return;
    }
    const std::shared_ptr<BookModel> bookModel = getBookModel(m_book);
    // Components of an earlier preparation go first: they borrow the local services made below.
    parameterF.reset();
    parameterB.reset();

    m_logger->info(m_tag, "init parse parameterF start...");
    localServiceF = clientService->createLocalService();
    createParameter(&parameterF, localServiceF.get(), true, bookModel);
    m_logger->info(m_tag, "init parse parameterF end ");

    m_logger->info(m_tag, "init parse parameterB start...");
    localServiceB = clientService->createLocalService();
    createParameter(&parameterB, localServiceB.get(), false, bookModel);
    m_logger->info(m_tag, "init parse parameterB end ");
    m_logger->info(m_tag, "init parse component end !!!");
}

int32_t BookParseWorkService::readBookByFileName(int64_t number, const std::string& prefix, const std::string& anchor,
                                                 const std::string& address)
{
    const int32_t bookType = m_book.bookType;
    m_logger->info("readBookByFileName ",
                   std::string(bookType == BookInfo::kEpubBook ? " Epub" : "Txt") + " bookType: ", bookType);
    if (clientService == nullptr) {
        m_logger->info(m_tag, "readBookByFileName clientService == nullptr");
        return kParseNoService;
    }
    try {
        filePrefix = prefix;
        const std::shared_ptr<BookModel> bookModel = getBookModel(m_book);
        // A book whose model was dropped and made again (closed and opened) needs components on the new model; one
        // whose reading font changed needs local services that measure in it.
        if (parameterF && (parameterF->bookModel != bookModel || clientService->localServicesOutdated())) {
            initParseComponent();
        }
        // The starter clears the flag; one that is still set cancelled this parse before it began.
        if (bookModel->getOver()) {
            m_logger->info(m_tag, "over() == true saveCache is no !! ");
            return kParseCancelled;
        }
        loadCache(*bookModel);

        const std::map<std::string, int32_t>& chapters = bookModel->getCatalogHtmlAddressBlockIndexMap();
        m_logger->info(m_tag, "catalogHtmlAddressBlockIndexMap : ", static_cast<int32_t>(chapters.size()));
        for (const auto& chapter : chapters) {
            m_logger->info(m_tag, "catalogHtmlAddressBlockIndexMap path : " + chapter.first + "     _", chapter.second);
        }
        const int32_t blockCount = bookModel->getHtmlFileCount();
        m_logger->info(m_tag, "catalogHtmlAddressBlockIndexMap readBook html file cout : ", blockCount);

        Position target;
        target.setCurrentNumber(number);
        int32_t blockIndex = target.getBlockIndex();
        if (static_cast<uint32_t>(blockIndex) >= static_cast<uint32_t>(blockCount)) {
            // The invalid position and numbers beyond the book start at the beginning.
            blockIndex = 0;
            number = 0;
        }

        m_logger->info(m_tag, "readBook startParse......");
        const int32_t result = startParse(blockIndex, number, anchor, address);
        m_logger->info(m_tag, "readBook startParse end !! ");

        if (bookModel->getOver()) {
            m_logger->info(m_tag, "over() == true saveCache is no !! ");
            return kParseCancelled;
        }
        m_logger->info(m_tag, "readBook saveCache......");
        if (recordModel) {
            if (result == kParseSucceeded) {
                saveCache(*bookModel);
            } else {
                // A failed parse recorded some blocks only: no cache may say they are complete.
                m_logger->info(m_tag, "readBook saveCache skipped, result : ", result);
            }
        }
        m_logger->info(m_tag, "readBook over.........................................");
        return result;
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("readBookByFileName exception : ") + e.what());
    } catch (...) {
        m_logger->error(m_tag, "readBookByFileName unknown exception");
    }
    return getBookModel(m_book)->getOver() ? kParseCancelled : kParseFailed;
}

void BookParseWorkService::loadCache(BookModel& bookModel)
{
    if (bookModel.isCacheLoaded()) {
        recordModel = false;
        m_logger->info(m_tag, "BookParseWorkService::loadCache : isCacheLoaded == true ");
        return;
    }
    const std::string cachePath = clientService->getParagraphCachePath();
    m_logger->info(m_tag, "CacheFilePath : " + cachePath);
    BookDataCacheService cache(&bookModel, cachePath, clientService->getCachePath());
    const BookDataCacheService::CheckResult check = cache.checkCache();
    m_logger->info(m_tag, "CacheType : " + BookDataCacheService::getCacheTypeName(check.type));

    bool usable = check.type == BookDataCacheService::kCacheFile;
    if (usable && abstractBookFile != nullptr) {
        // Chapter files made on demand are only made again while recording: without them the cache is no use.
        const std::vector<std::string>& names = bookModel.getHtmlFileNames();
        for (const std::string& name : names) {
            File content(filePrefix + name);
            if (!content.exists()) {
                m_logger->info(m_tag, "loadCache content file missing : " + filePrefix + name);
                usable = false;
                break;
            }
        }
    }
    if (usable && cache.loadCache()) {
        bookModel.setCacheLoaded(true);
        recordModel = false;
        return;
    }
    recordModel = true;
    bookModel.setCacheLoaded(false);
    // This parse rewrites block files; if it does not complete, an old cache file must not vouch for them.
    File cacheFile(cachePath);
    if (cacheFile.exists() && !cacheFile.remove()) {
        m_logger->info(m_tag, "loadCache cannot remove the old cache file : " + cachePath);
    }
}

bool BookParseWorkService::hasPositionOverflow(BookModel& bookModel)
{
    const int32_t blockCount = bookModel.getBlockPageMapCount();
    for (int32_t block = 0; block < blockCount; ++block) {
        const std::shared_ptr<const BlockPageMap> pageMap = bookModel.getBlockPageMap(block);
        if (!pageMap) {
            continue;
        }
        for (const auto& page : pageMap->pages) {
            if (page.second.getElementIndex() >= kIndexLimit || page.second.getParagraphIndex() >= kIndexLimit) {
                m_logger->info(m_tag,
                               "position index overflow, block : " + intToString(block)
                                   + " paragraph : " + intToString(page.second.getParagraphIndex())
                                   + " element : " + intToString(page.second.getElementIndex()));
                return true;
            }
        }
    }
    return false;
}

void BookParseWorkService::saveCache(BookModel& bookModel)
{
    const std::string cachePath = clientService->getParagraphCachePath();
    if (hasPositionOverflow(bookModel)) {
        // Recording again at every opening is slow but gives right positions; a cache would not.
        m_logger->info(m_tag, "readBook saveCache skipped : position numbers overflow");
    } else {
        try {
            BookDataCacheService cache(&bookModel, cachePath, clientService->getCachePath());
            if (!cache.saveToCache()) {
                m_logger->info(m_tag, "readBook saveCache not written : " + cachePath);
            }
        } catch (const std::exception& e) {
            m_logger->info(m_tag, std::string("saveCache exception what : ") + e.what());
        }
    }
    // The model holds the table and the block files exist: later parses of this opening record nothing.
    bookModel.setCacheLoaded(true);
    m_logger->info(m_tag, "readBook saveCache end.");
}

int32_t BookParseWorkService::startParse(int32_t blockIndex, int64_t number, const std::string& anchor,
                                         const std::string& address)
{
    // Without the platform's measuring services no page can be laid out.
    if (!localServiceF || !localServiceB) {
        m_logger->info(m_tag, "startParse localService == nullptr");
        return kParseNoService;
    }
    // Anchors of an earlier parse hold pages of its layout; one the backward direction meets again would lose the
    // merge to such an entry and keep its old page.
    getBookModel(m_book)->clearAnchors();
    if (number == 0 && blockIndex == 0) {
        m_logger->info(m_tag, "startParse beginForwardAll start...");
        localServiceF->setMultiThreadMode(false);
        localServiceB->setMultiThreadMode(false);
        if (!beginForwardAll(0, anchor, address)) {
            m_logger->info(m_tag,
                           "startParse beginForwardAll is error ; "
                               + (errorMessage != nullptr ? *errorMessage : std::string()));
            return kParseFailed;
        }
        m_logger->info(m_tag, "startParse beginForwardAll end !!");
    } else {
        m_logger->info(m_tag, "startParse startThread start...");
        const int32_t result = startThread(blockIndex, number, anchor, address);
        if (result != kParseSucceeded) {
            m_logger->info(m_tag,
                           "startThread is error : " + (errorMessage != nullptr ? *errorMessage : std::string()));
            return result;
        }
        m_logger->info(m_tag, "startParse startThread end !!");
    }

    if (getBookModel(m_book)->getOver()) {
        return kParseCancelled;
    }
    m_logger->info(m_tag, "startParse start combine data start ...");
    combineAddressMaps();
    numberPages();
    m_logger->info(m_tag, "startParse start combine data end !!");
    clientService->finishParse(0);
    return kParseSucceeded;
}

bool BookParseWorkService::beginForwardAll(int64_t number, const std::string& anchor, const std::string& address)
{
    m_logger->info(m_tag, "beginForwardAll start...");
    if (!parameterF) {
        m_logger->info(m_tag, "beginForwardAll this->parameterF == nullptr");
        return false;
    }
    parameterF->currentNumber = number;
    parameterF->startBlockIndex = 0;
    parameterF->anchor = anchor;
    parameterF->address = address;
    parameterF->recordModel = recordModel;
    parameterF->filePrefix = filePrefix;
    parameterF->errorMessage.clear();
    parameterF->success = true;
    m_logger->info(m_tag, "beginForwardAll bookReader->init start");
    parameterF->bookReader->init(recordModel);
    m_logger->info(m_tag, "beginForwardAll bookReader->init over");

    runForward();
    if (errorMessage != nullptr) {
        *errorMessage = parameterF->errorMessage;
    }
    return parameterF->success;
}

int32_t BookParseWorkService::startThread(int32_t blockIndex, int64_t number, const std::string& anchor,
                                          const std::string& address)
{
    if (!parameterF || !parameterB) {
        m_logger->info(m_tag, "startThread parameter == nullptr");
        return kParseFailed;
    }
    if (!localServiceF || !localServiceB) {
        m_logger->info(m_tag, "startThread localService == nullptr");
        return kParseNoService;
    }
    clientService->setThreadsRunning(true);
    localServiceF->setMultiThreadMode(true);
    localServiceB->setMultiThreadMode(true);

    for (ParseParameter* parameter : {parameterF.get(), parameterB.get()}) {
        parameter->startBlockIndex = blockIndex;
        parameter->currentNumber = number;
        parameter->recordModel = recordModel;
        parameter->filePrefix = filePrefix;
        parameter->errorMessage.clear();
        parameter->success = true;
    }
    parameterF->anchor = anchor;
    parameterF->address = address;
    parameterB->anchor.clear();
    parameterB->address.clear();
    try {
        parameterF->bookReader->init(recordModel);
        parameterB->bookReader->init(recordModel);
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("startThread init exception : ") + e.what());
        clientService->setThreadsRunning(false);
        return kParseFailed;
    }

    // Each direction runs on its process-wide thread, where the text measuring's fonts stay loaded from one parse
    // to the next. While another parse holds one (two books paginated at once), the forward direction runs on the
    // calling thread and the backward one on a thread made for it. Both are waited for here, whatever happens:
    // nothing they use is released before.
    HeldThread heldBackward;
    std::thread backwardThread;
    try {
        if (!heldBackward.begin(PaginationThread::backward(), [this]() { runDirection(parameterB.get(), false); })) {
            backwardThread = std::thread([this]() { runDirection(parameterB.get(), false); });
        }
    } catch (const std::exception& e) {
        parameterB->success = false;
        parameterB->errorMessage = std::string("cannot start the backward thread : ") + e.what();
        m_logger->error(m_tag, parameterB->errorMessage);
    }
    runForward();
    heldBackward.end();
    if (backwardThread.joinable()) {
        backwardThread.join();
    }

    if (errorMessage != nullptr) {
        // The failing direction's text (the forward one's when both failed).
        *errorMessage
            = !parameterF->success || parameterB->success ? parameterF->errorMessage : parameterB->errorMessage;
    }
    m_logger->info(m_tag,
                   "BookParseWorkService::startThread testStyle xigou : "
                       + longLongToString(static_cast<int64_t>(TextStyle::deletedCount())));
    m_logger->info(m_tag,
                   "BookParseWorkService::startThread testStyle gouzao : "
                       + longLongToString(static_cast<int64_t>(TextStyle::createdCount())));
    clientService->setThreadsRunning(false);

    if (parameterF->success && parameterB->success) {
        return getBookModel(m_book)->getOver() ? kParseCancelled : kParseSucceeded;
    }
    return kParseFailed;
}

void BookParseWorkService::runForward()
{
    HeldThread held;
    bool handedOver = false;
    try {
        handedOver = held.begin(PaginationThread::forward(), [this]() { runDirection(parameterF.get(), true); });
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("cannot hand over the forward direction : ") + e.what());
    }
    if (!handedOver) {
        runDirection(parameterF.get(), true);
    }
}

void BookParseWorkService::runDirection(ParseParameter* parameter, bool forward)
{
    try {
        if (forward) {
            parseForward(parameter);
        } else {
            parseBackward(parameter);
        }
    } catch (const std::exception& e) {
        parameter->success = false;
        parameter->errorMessage = e.what();
        m_logger->error(m_tag,
                        std::string(forward ? "parseForward exception : " : "parseBackward exception : ") + e.what());
    } catch (...) {
        parameter->success = false;
        parameter->errorMessage = "unknown exception";
        m_logger->error(m_tag, forward ? "parseForward unknown exception" : "parseBackward unknown exception");
    }
}

namespace {

// Pages laid out after the last publication of a block before its part is published again for page turns during
// the parse: at least this many, and at least half as many as were published (a few publications per block).
constexpr int32_t kMinRepublishPages = 16;

// The page after `page` among the pages that exist while block `current` is laid out: the pages of the complete
// blocks before it (the forward direction laid out every block from the target's on) and the first `finished`
// pages of block `current`. False when it does not exist yet.
bool pageAfter(const BookModel& bookModel, int32_t current, int32_t finished, PageAddress* page)
{
    if (page->blockIndex == current) {
        if (page->pageIndex + 1 < finished) {
            ++page->pageIndex;
            return true;
        }
        return false;
    }
    if (page->pageIndex + 1 < bookModel.getBlockPageCount(page->blockIndex)) {
        ++page->pageIndex;
        return true;
    }
    for (int32_t block = page->blockIndex + 1; block < current; ++block) {
        if (bookModel.getBlockPageCount(block) > 0) {
            *page = PageAddress(block, 0);
            return true;
        }
    }
    if (finished > 0) {
        *page = PageAddress(current, 0);
        return true;
    }
    return false;
}

} // namespace

void BookParseWorkService::onForwardParagraph(ParseParameter* parameter, int32_t blockIndex, ForwardPart* part)
{
    const int32_t finished = parameter->bookParser->getFinishedPageCount();
    if (finished <= part->seenPages) {
        return; // no page was finished since the last look
    }
    part->seenPages = finished;
    BookModel& bookModel = *parameter->bookModel;
    if (bookModel.getOver()) {
        return;
    }
    if (part->reported) {
        // Later pages of the block, for page turns while it is still laid out.
        if (finished - part->publishedPages >= std::max(kMinRepublishPages, part->publishedPages / 2)
            && parameter->bookReader->publishBlockPart()) {
            part->publishedPages = finished;
        }
        return;
    }
    const int32_t blockCount = bookModel.getHtmlFileCount();
    if (!part->pageKnown) {
        // A link's anchor is placed once its block is complete.
        if (!parameter->anchor.empty()) {
            return;
        }
        // Nothing to decide before a finished page starts at or after the target (starts only grow).
        Position target;
        target.setCurrentNumber(parameter->currentNumber);
        Position newest;
        if (!parameter->bookParser->getPageStart(finished - 1, &newest) || newest < target) {
            return;
        }
        const std::shared_ptr<const BlockPageMap> pages = parameter->bookParser->getFinishedPages();
        if (!pages) {
            return;
        }
        int32_t recordPageIndex = -1;
        const int32_t due = checkPosition(blockIndex, &recordPageIndex, *parameter, *pages);
        if (due == -1) {
            return;
        }
        part->page = targetPage(*parameter, blockIndex, recordPageIndex);
        part->dueBlock = due;
        part->pageKnown = true;
    }
    if (blockIndex != part->dueBlock && part->dueBlock <= blockCount - 1) {
        return;
    }
    // The block that completes the first part: it is reported as soon as the target page and the two pages after
    // it exist (a spread and the start of the page after it), before the block is complete.
    PageAddress shown = part->page;
    if (shown.blockIndex != blockIndex && bookModel.getBlockPageCount(shown.blockIndex) <= 0) {
        // The target lies in a block without pages: the first page after it shows it.
        shown.pageIndex = -1;
        if (!pageAfter(bookModel, blockIndex, finished, &shown)) {
            return;
        }
    }
    PageAddress after = shown;
    if (!pageAfter(bookModel, blockIndex, finished, &after) || !pageAfter(bookModel, blockIndex, finished, &after)) {
        return;
    }
    if (!parameter->bookReader->publishBlockPart()) {
        return;
    }
    part->publishedPages = finished;
    if (bookModel.getOver()) {
        return;
    }
    m_logger->info(m_tag, "finishPart before the block is complete, block : ", blockIndex);
    parameter->clientService->finishPart(shown);
    part->reported = true;
}

PageAddress BookParseWorkService::targetPage(const ParseParameter& parameter, int32_t blockIndex,
                                             int32_t recordPageIndex) const
{
    if (recordPageIndex >= 0) {
        return PageAddress(blockIndex, recordPageIndex);
    }
    // The target lies after the last page start of the previous block with pages (blocks without pages that
    // this direction laid out are passed over).
    const BookModel& bookModel = *parameter.bookModel;
    int32_t previous = blockIndex - 1;
    while (previous > parameter.startBlockIndex && bookModel.getBlockPageCount(previous) <= 0) {
        --previous;
    }
    const int32_t previousCount = previous >= 0 ? bookModel.getBlockPageCount(previous) : 0;
    return previousCount > 0 ? PageAddress(previous, previousCount - 1) : PageAddress(blockIndex, 0);
}

void BookParseWorkService::parseForward(ParseParameter* parameter)
{
    ForwardPart part;
    BookModel& bookModel = *parameter->bookModel;
    const int32_t blockCount = bookModel.getHtmlFileCount();
    int32_t currentBlock = -1;
    // The listener lives as long as this call, however it ends.
    struct ListenerGuard
    {
        BookReader* reader;
        ~ListenerGuard() { reader->setParagraphListener(nullptr); }
    } guard {parameter->bookReader.get()};
    parameter->bookReader->setParagraphListener(
        [this, parameter, &part, &currentBlock]() { onForwardParagraph(parameter, currentBlock, &part); });

    m_logger->info(m_tag, " parseForward start...");
    parameter->success = true;
    for (int32_t i = parameter->startBlockIndex; i < blockCount; ++i) {
        if (bookModel.getOver()) {
            m_logger->info(m_tag, "parseForward parameter->bookModel->getOver() == true");
            break;
        }
        currentBlock = i;
        part.seenPages = 0;
        part.publishedPages = 0;
        int32_t targetPageIndex = -1;
        const bool parsed = parserFileHandler(i, parameter, true, &targetPageIndex);
        if ((!parsed || bookModel.getOver()) && part.publishedPages > 0) {
            // A part of the block was shown while it was laid out; its paragraphs may be gone now.
            bookModel.setBlockPageMap(i, nullptr);
        }
        if (!parsed) {
            m_logger->info(m_tag, "errorMessage : " + parameter->errorMessage);
            parameter->success = false;
            break;
        }
        if (bookModel.getOver()) {
            m_logger->info(m_tag, "parseForward parameter->bookModel->getOver() == true");
            return;
        }

        if (!part.pageKnown) {
            if (targetPageIndex >= 0 && !parameter->anchor.empty()) {
                m_logger->info(m_tag,
                               "parseForward isfinishPart == false && targetPageIndex > -1 && parameter->anchor !=  ");
                // A target recorded on the blank last page the block dropped is shown by its last page.
                part.page = PageAddress(i, std::min(targetPageIndex, std::max(0, bookModel.getBlockPageCount(i) - 1)));
                part.dueBlock = i;
                part.pageKnown = true;
            } else {
                m_logger->info(m_tag, "finishPart checkArrivedCurrentPosition ");
                const std::shared_ptr<const BlockPageMap> pageMap = bookModel.getBlockPageMap(i);
                if (!pageMap) {
                    throw std::out_of_range(kMissingKey);
                }
                int32_t recordPageIndex = part.page.pageIndex;
                const int32_t result = checkPosition(i, &recordPageIndex, *parameter, *pageMap);
                part.page = targetPage(*parameter, i, recordPageIndex);
                if (result != -1) {
                    part.dueBlock = result;
                    part.pageKnown = true;
                    m_logger->info(m_tag,
                                   "startFinishPartBlockIndex != -1 startFinishPartBlockIndex : ", part.dueBlock);
                }
            }
        }

        if (part.pageKnown && !part.reported) {
            m_logger->info(m_tag, "finishPart isfinishPart == true && isPartRunFinish == false ");
            if (i == part.dueBlock || part.dueBlock > blockCount - 1) {
                PageAddress page = part.page;
                if (bookModel.getBlockPageCount(page.blockIndex) <= 0) {
                    // The target lies in a block without pages: the first page after it shows it, once a block
                    // with pages is laid out (the last block always has pages).
                    int32_t shown = page.blockIndex + 1;
                    while (shown <= i && bookModel.getBlockPageCount(shown) <= 0) {
                        ++shown;
                    }
                    if (shown > i) {
                        part.dueBlock = i + 1;
                        continue;
                    }
                    page = PageAddress(shown, 0);
                }
                if (bookModel.getOver()) {
                    m_logger->info(m_tag, "parseForward parameter->bookModel->getOver() == true");
                    return;
                }
                m_logger->info(m_tag, "finishPart start...");
                parameter->clientService->finishPart(page);
                m_logger->info(m_tag, "finishPart end !!!");
                part.reported = true;
                m_logger->info(m_tag, "finishPart finish !!");
            }
        }
    }
    m_logger->info(m_tag, " parseForward end");
}

void BookParseWorkService::parseBackward(ParseParameter* parameter)
{
    BookModel& bookModel = *parameter->bookModel;
    parameter->success = true;
    for (int32_t i = parameter->startBlockIndex - 1; i >= 0; --i) {
        if (bookModel.getOver()) {
            m_logger->info(m_tag, "parseBackward parameter->bookModel->getOver() == true");
            return;
        }
        if (!parserFileHandler(i, parameter, false, nullptr)) {
            m_logger->info(m_tag, " parseBackward is fail : " + parameter->errorMessage);
            parameter->success = false;
            break;
        }
    }
    m_logger->info(m_tag, " parseBackward end");
}

bool BookParseWorkService::parserFileHandler(int32_t blockIndex, ParseParameter* parameter, bool forward,
                                             int32_t* targetPageIndex)
{
    BookModel& bookModel = *parameter->bookModel;
    const std::vector<std::string>& names = bookModel.getHtmlFileNames();
    if (blockIndex < 0 || static_cast<std::size_t>(blockIndex) >= names.size()) {
        parameter->errorMessage = kMissingKey;
        return false;
    }
    const std::string& fileName = names[static_cast<std::size_t>(blockIndex)];
    const std::string path = parameter->filePrefix + fileName;
    File file(path);

    // A content file the make started may be written while the block is parsed: the block counts only once it is
    // there, and one that could not be written fails the block as a failed make does, whatever the parse did.
    bool madeFile = false;
    const std::string makeFailure = forward ? "parserFileHandler exception : makeXHtmlParseForward fail "
                                            : "parserFileHandler exception : makeXHtmlParseBackward fail ";
    const auto fileWritten = [&]() {
        if (!madeFile) {
            return true;
        }
        madeFile = false;
        if (parameter->abstractBookFile->waitXHtmlFile(blockIndex, forward)) {
            return true;
        }
        parameter->errorMessage = makeFailure + path;
        m_logger->info(m_tag, makeFailure + path);
        return false;
    };
    if (parameter->recordModel) {
        if (parameter->abstractBookFile != nullptr) {
            try {
                madeFile = forward ? parameter->abstractBookFile->makeXHtmlParseForward(blockIndex)
                                   : parameter->abstractBookFile->makeXHtmlParseBackward(blockIndex);
                if (!madeFile) {
                    parameter->errorMessage = makeFailure + path;
                    m_logger->info(m_tag, makeFailure + path);
                    return false;
                }
            } catch (const std::exception& e) {
                parameter->errorMessage = e.what();
                m_logger->info(
                    m_tag, "parserFileHandler exception : makeXHtml fail " + parameter->errorMessage + "  " + fileName);
                return false;
            }
        } else {
            m_logger->info(m_tag, "parserFileHandler parameter->abstractBookFile == nullptr ");
        }
    }
    if (bookModel.getOver()) {
        m_logger->info(m_tag, "parserFileHandler  parameter->bookModel->getOver() == true");
        return fileWritten();
    }

    bool read = false;
    bool started = true;
    bool threw = false;
    try {
        // A chapter the book's file maker holds in memory is read from there, not written out and read back.
        const std::shared_ptr<const std::string> document = parameter->abstractBookFile != nullptr
            ? parameter->abstractBookFile->takeContentDocument(blockIndex, forward)
            : nullptr;
        parameter->xhtmlParser->clearStyleStack();
        started = parameter->bookReader->startBlock(blockIndex);
        read = parameter->xhtmlParser->readFile(file, fileName, parameter->filePrefix, parameter->address,
                                                targetPageIndex, document.get());
    } catch (const std::exception& e) {
        threw = true;
        parameter->errorMessage = e.what();
    }
    if (!fileWritten()) {
        static_cast<void>(parameter->bookReader->closeTextModel()); // the block failed either way
        return false;
    }
    if (threw) {
        m_logger->info(m_tag,
                       "parserFileHandler exception : : " + parameter->errorMessage
                           + " readFile parse file exception : " + fileName);
        static_cast<void>(parameter->bookReader->closeTextModel()); // the block failed either way
        return false;
    }

    if (read) {
        const bool flushed = parameter->bookReader->flushTextModel();
        const bool closed = parameter->bookReader->closeTextModel();
        if (parameter->recordModel && (!started || !flushed || !closed)) {
            // The block's records did not all reach its cache file: the block, and so the parse, failed.
            parameter->errorMessage = "block cache file not written : " + intToString(blockIndex) + ".cache";
            m_logger->info(m_tag, "parserFileHandler " + parameter->errorMessage);
            return false;
        }
        parameter->bookReader->endBlock();
        PageAddress target;
        if (targetPageIndex != nullptr && *targetPageIndex >= 0 && !parameter->xhtmlParser->targetKey().empty()
            && bookModel.getAddressPageIndex(parameter->xhtmlParser->targetKey(), &target, forward)
            && target.blockIndex == blockIndex) {
            // A target in a table row stands on the page that shows it once the row is laid out.
            *targetPageIndex = target.pageIndex;
        }
        std::shared_ptr<const BlockPageMap> pageMap = parameter->bookParser->getBlockPageMap();
        if (!parameter->bookParser->hasParagraphs() && static_cast<std::size_t>(blockIndex) + 1 < names.size()) {
            // Nothing to show (a TXT book's opening chapter when the text opens with a title): no blank page.
            pageMap = std::make_shared<const BlockPageMap>();
        }
        bookModel.setBlockPageMap(blockIndex, std::move(pageMap));
        return true;
    }
    m_logger->info(m_tag, "readFile parse file exception : " + fileName);
    static_cast<void>(parameter->bookReader->closeTextModel()); // the block failed either way
    if (bookModel.getOver()) {
        m_logger->info(m_tag,
                       forward ? "parseForward parameter->bookModel->getOver() == true"
                               : "parseBackward parameter->bookModel->getOver() == true");
        return true;
    }
    parameter->errorMessage = "readFile parse file exception : " + path;
    const std::string& refusal = parameter->xhtmlParser->refusalReason();
    if (!refusal.empty()) {
        parameter->errorMessage += " : " + refusal;
    }
    return false;
}

int32_t BookParseWorkService::checkPosition(int32_t blockIndex, int32_t* recordPageIndex,
                                            const ParseParameter& parameter, const BlockPageMap& pageMap) const
{
    const int32_t pageCount = pageMap.pageCount > 0 ? pageMap.pageCount : 0;
    const int32_t blockCount = parameter.bookModel->getHtmlFileCount();
    const int64_t target = parameter.currentNumber;
    Position targetPosition;
    targetPosition.setCurrentNumber(target);
    m_logger->info(m_tag, "checkPosition pageIndexCount : ", pageCount);
    m_logger->info(m_tag, "checkPosition start : ", blockIndex);
    m_logger->info(m_tag, "checkPosition parameter->currentNumber :" + longLongToString(target));

    int32_t found = -1;
    bool exact = false;
    for (int32_t index = 0; index < pageCount; ++index) {
        if (parameter.bookModel->getOver()) {
            break;
        }
        const auto start = pageMap.pages.find(index);
        if (start == pageMap.pages.end()) {
            throw std::out_of_range(kMissingKey);
        }
        const int64_t startNumber = start->second.getCurrentNumber();
        m_logger->info(m_tag, "checkPosition position->getCurrentNumber() :" + longLongToString(startNumber));
        if (start->second >= targetPosition) {
            found = index;
            exact = start->second == targetPosition;
            break;
        }
    }

    if (found < 0) {
        if (blockIndex == blockCount - 1 && pageMap.complete) {
            *recordPageIndex = pageCount - 1;
            return blockIndex;
        }
        return -1;
    }
    int32_t result = 0;
    if (pageCount - found >= 2) {
        m_logger->info(m_tag, "AAAAAAAAAAAA checkPosition pageIndexCount - pageIndex >= 2 : ", found);
        result = blockIndex + 3;
    } else if (!pageMap.complete) {
        return -1; // the block's later pages decide
    } else if (blockIndex + 2 >= blockCount - 1) {
        m_logger->info(m_tag, "BBBBBBBBBBBBBB checkPosition blockIndex + 2 >= blockCount - 1 : ", found);
        result = blockCount - 1;
    } else {
        m_logger->info(m_tag, "CCCCCCCCCCCCCCC checkPosition other : ", found);
        result = blockIndex + 3;
    }
    if (blockIndex == 0 && found == 0) {
        m_logger->info(m_tag, "DDDDDDDDDDDDDDD checkPosition blockIndex == 0 && pageIndex == 0");
        *recordPageIndex = 0;
    } else if (exact) {
        m_logger->info(m_tag, "EEEEEEEEEEEEEE checkPosition *recordPageIndex = pageIndex;");
        *recordPageIndex = found;
    } else {
        m_logger->info(m_tag, "FFFFFFFFFFFFFF checkPosition *recordPageIndex = pageIndex - 1");
        *recordPageIndex = found - 1;
    }
    return result;
}

void BookParseWorkService::combineAddressMaps()
{
    getBookModel(m_book)->combineAddressMaps();
}

void BookParseWorkService::numberPages()
{
    const std::shared_ptr<BookModel> bookModel = getBookModel(m_book);
    // Each block's pages from its page 0 up to the first it lacks.
    const int32_t blockCount = bookModel->getBlockPageMapCount();
    std::vector<int32_t> pageCounts(static_cast<std::size_t>(std::max(blockCount, 0)), 0);
    for (int32_t block = 0; block < blockCount; ++block) {
        const std::shared_ptr<const BlockPageMap> pageMap = bookModel->getBlockPageMap(block);
        if (!pageMap) {
            continue;
        }
        int32_t page = 0;
        while (page < pageMap->pageCount && pageMap->pages.find(page) != pageMap->pages.end()) {
            ++page;
        }
        pageCounts[static_cast<std::size_t>(block)] = page;
    }
    bookModel->setPageNumbering(pageCounts);
}
