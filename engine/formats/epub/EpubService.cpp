/*
 * Implements the EPUB format service. init caches the archive's zip table, finds the package
 * document, and stores its path and member prefix in the BookModel registered for the book.
 * initParseInfo reads that package once per model (spine, NCX and nav names, start file, style
 * sheets), registers fonts and prepares the pagination worker. readCatalog builds the contents
 * tree from those names, and startParse and readModel hand positions to the worker. A process-wide
 * count of archive holders, taken under two locks in a fixed order, makes clear drop a zip table
 * only when no other service still holds the archive.
 */
#include "engine/formats/epub/EpubService.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/epub/ContainerFileReader.h"
#include "engine/formats/epub/NCXReader.h"
#include "engine/formats/epub/NavDocumentReader.h"
#include "engine/formats/epub/OEBCoverReader.h"
#include "engine/formats/epub/OEBMetaInfoReader.h"
#include "engine/formats/epub/OPFService.h"
#include "engine/formats/pagination/BookParseWorkService.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/io/DirectoryService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/zip/ZipEntryCache.h"

namespace {

// How the owner's error text starts for a book without any content file to show.
const char kNoContentText[] = "EpubService parse error, the book has no content file";

// The file part of a target: the text before its first "#".
std::string filePartOf(const std::string& href)
{
    // For example, "ch1.xhtml#s2" gives "ch1.xhtml", and a target without "#" is returned whole.
    const std::size_t hash = href.find('#');
    return hash == std::string::npos ? href : href.substr(0, hash);
}

// How many EpubServices hold each archive open. A service's clear() drops the archive's zip table only when it
// was the last holder: the metadata reader of the shelf and the reader of an open book may use one archive at
// the same time, and the shelf must not take the reader's table away.
struct ArchiveHolders
{
    // Guards counts; callers take it after their own m_archiveMutex, the same order in holdArchive
    // and releaseArchive.
    Mutex mutex;
    // Keyed by book path; an entry is erased as soon as its count reaches zero.
    std::map<std::string, int32_t> counts GUARDED_BY(mutex);
};

ArchiveHolders& archiveHolders()
{
    // Never destroyed: services may be cleared while the process exits.
    static ArchiveHolders* const holders = new ArchiveHolders();
    return *holders;
}

} // namespace

// The pagination worker exists only when both a book and a client service are given. The metadata
// reader passes no client service, so startParse and readModel then return -1. The worker writes
// its errors into the same text as this service.
EpubService::EpubService(BookInfo* book, ClientService* clientService, int32_t platformType, std::string* errorMessage,
                         uint8_t traceFlag)
    : traceFlag(traceFlag)
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
    , errorText(errorMessage)
    , m_workService(book != nullptr && clientService != nullptr ? std::make_unique<BookParseWorkService>(
                        *book, clientService, nullptr, platformType, errorMessage)
                                                                : nullptr)
    , m_book(book)
    , clientService(clientService)
{ }

EpubService::~EpubService()
{
    // Gives up the hold but never drops the table, even for the last holder; only clear() removes
    // it.
    releaseArchive(false);
}

void EpubService::holdArchive()
{
    if (m_book == nullptr) {
        return;
    }
    MutexLock lock(&m_archiveMutex);
    // Counts once per service: later calls from init and getCoverPath change nothing. An empty
    // book path stays "not held" and is never counted.
    if (!m_heldArchive.empty()) {
        return;
    }
    m_heldArchive = m_book->bookPath;
    ArchiveHolders& holders = archiveHolders();
    MutexLock holdersLock(&holders.mutex);
    ++holders.counts[m_heldArchive];
}

void EpubService::releaseArchive(bool dropTable)
{
    MutexLock lock(&m_archiveMutex);
    // Nothing held: a second clear, or destruction after clear, leaves the counts alone.
    if (m_heldArchive.empty()) {
        return;
    }
    ArchiveHolders& holders = archiveHolders();
    MutexLock holdersLock(&holders.mutex);
    const auto count = holders.counts.find(m_heldArchive);
    // A missing entry is tolerated; the table is dropped only when this release takes the count to
    // zero.
    if (count != holders.counts.end() && --count->second <= 0) {
        holders.counts.erase(count);
        // Under the holders' lock: a service that starts holding the archive now waits, and builds a new table.
        if (dropTable) {
            ZipEntryCache::remove(m_heldArchive);
        }
    }
    m_heldArchive.clear();
}

// Returns a File with an empty path on failure, after putting the reason in failureText (when
// given) and in the log.
File EpubService::getOPFFileService(File& book, std::string* failureText)
{
    const std::string tag = "getOPFFileService ";
    const File emptyFile("");
    const auto fail = [&](const std::string& text) {
        if (failureText != nullptr) {
            *failureText = text;
        }
        m_logger->warn(tag, text);
        return emptyFile;
    };

    // A path that is itself a package document is used as it is, without opening any archive.
    if (book.extension() == "opf") {
        m_logger->info(tag, "parameter is opf !!");
        return book;
    }
    book.setArchiveType(File::kZip);
    const std::unique_ptr<DirectoryService> directory = book.directory(false);
    if (!directory) {
        return fail("zipDirectoryService == nullptr " + book.path() + " n : " + book.name());
    }
    const std::string containerPath = directory->itemPath("META-INF/container.xml");
    File container(containerPath);
    if (!container.exists()) {
        return fail("META-INF/container.xml is not exist !! path :" + containerPath + "\n filePath : " + book.path());
    }
    ContainerFileReader reader;
    // The read's result is not needed: the container either gave a root path or it did not.
    static_cast<void>(reader.readDocument(container)); // stopped at the rootfile, or read without one
    if (!reader.rootPath().empty()) {
        return File(directory->itemPath(reader.rootPath()));
    }

    m_logger->info(tag, "rootPath : " + reader.rootPath());
    std::vector<std::string> names;
    directory->collectFiles(names, false);
    m_logger->info(tag, "epub filecout : ", static_cast<int32_t>(names.size()));
    if (names.empty()) {
        return fail("epub content is zero !!");
    }
    // Fallback for a missing or empty rootfile: the first member ending in ".opf", in the order
    // collectFiles lists them.
    for (const std::string& name : names) {
        if (endsWith(name, ".opf")) {
            return File(directory->itemPath(name));
        }
    }
    return fail("Can't find OPF !!");
}

bool EpubService::init(std::string* message)
{
    const auto setMessage = [message](const std::string& text) {
        if (message != nullptr) {
            *message = text;
        }
    };
    m_logger->info(m_tag, "EpubService::init start...");
    if (m_book == nullptr) {
        setMessage("Epub init error, book is null");
        return false;
    }
    m_logger->info(m_tag, "EpubService::init bookPath : " + m_book->bookPath);

    m_logger->info(m_tag, "EpubService::init parse zip start...");
    // The hold is taken before caching, so even a failed cache leaves a hold for clear() to
    // release.
    holdArchive();
    if (!ZipEntryCache::cache(m_book->bookPath)) {
        const std::string text = "EpubService init error, can't read the epub archive";
        m_logger->warn(m_tag, text + " : " + m_book->bookPath);
        setMessage(text);
        return false;
    }
    m_logger->info(m_tag, "EpubService::init parse zip finish !!");

    File bookFile(m_book->bookPath);
    m_logger->info(m_tag, "EpubService::init get opf file path parse start...");
    // The lookup's reason goes to the owner's error text, while the caller's message gets the
    // generic text set below.
    File opf = getOPFFileService(bookFile, errorText);
    if (!opf.path().empty() && !opf.exists()) {
        // Found by the container but not in the archive: nothing of the book could be read later.
        const std::string text = "OPF file is not exist !! path :" + opf.path();
        m_logger->warn("getOPFFileService ", text);
        if (errorText != nullptr) {
            *errorText = text;
        }
        opf = File("");
    }
    if (opf.path().empty()) {
        setMessage("EpubService init error, can't find opf file in the epub");
        return false;
    }
    m_logger->info(m_tag, "EpubService::init get opf file path finish : " + opf.path());
    // The path and prefix stored here are what readMetainfo, initParseInfo and the contents
    // builder read later.
    const std::shared_ptr<BookModel> bookModel = getBookModel(*m_book);
    bookModel->setOpfFilePath(opf.path());

    const std::string archivePath = getArchivePath(opf.path());
    // Ends init with false without setting the caller's message.
    if (archivePath.empty()) {
        m_logger->info(m_tag, "opf filePrefix is empty !!");
        return false;
    }
    // initParseInfo appends package-relative entry names (NCX, nav) to this prefix to make their
    // full paths.
    bookModel->setFilePrefix(archiveMemberPath(archivePath, std::string()));
    m_logger->info(m_tag, "EpubService::init filePrefix : " + archivePath);
    m_logger->info(m_tag, "EpubService::init  init finish");
    return true;
}

bool EpubService::readMetainfo()
{
    m_logger->info(m_tag, "EpubService::readMetainfo start...");
    if (m_book == nullptr || m_book->bookPath.empty()) {
        m_logger->info(m_tag, "EpubService::readMetainfo book path is null !!");
        return false;
    }
    // Uses the path init stored; without a successful init, this File has an empty path.
    const File opf(getBookModel(*m_book)->getOpfFilePath());
    // The reader writes the title, author and other metadata straight into m_book.
    OEBMetaInfoReader reader(m_book);
    const bool result = reader.readMetaInfo(opf);
    m_logger->info(m_tag, "EpubService::readMetainfo finish !!");
    return result;
}

std::string EpubService::getCoverPath()
{
    if (m_book == nullptr) {
        return std::string();
    }
    holdArchive();
    File bookFile(m_book->bookPath);
    std::string failureText; // the lookup's own reason; the cover has no place for it
    // Finds the package document again instead of using the model's stored path.
    const File opf = getOPFFileService(bookFile, &failureText);
    OEBCoverReader reader;
    return reader.readCover(opf);
}

// Returns 0 when nothing matches; the start index only limits the substring search.
int32_t EpubService::findHtmlIndex(BookModel& bookModel, const std::string& href, int32_t start)
{
    // An exact name first: a substring test alone takes "1.xhtml" for the target "11.xhtml".
    const std::map<std::string, int32_t>& indexes = bookModel.getHtmlFileIndexMap();
    const auto exact = indexes.find(filePartOf(href));
    if (exact != indexes.end()) {
        return exact->second;
    }
    const std::vector<std::string>& names = bookModel.getHtmlFileNames();
    // Substring fallback from `start` on. For names {"1.xhtml","11.xhtml"}, an href
    // "text/11.xhtml" that is not an exact key matches index 0 when start is 0.
    for (std::size_t i = start < 0 ? 0 : static_cast<std::size_t>(start); i < names.size(); ++i) {
        if (href.find(names[i]) != std::string::npos) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

int32_t EpubService::makeCatalog(BookModel& bookModel)
{
    const std::string ncx = bookModel.getNcxTocFileName();
    // kCatalogDone unless the NCX is missing or unreadable; a nav document can still supply the
    // contents in either case.
    int32_t result = kCatalogDone;
    // Empty only when no package was read into the model. After initParseInfo the name is at least
    // the file prefix, and an NCX-less book then takes the unreadable path.
    if (ncx.empty()) {
        m_logger->info(m_tag, "EpubService::makeCatalog None ncx file !!");
        result = kCatalogNoNcx;
    } else {
        NCXReader reader(archiveEntryDirectory(ncx));
        if (!reader.readDocument(File(ncx))) {
            m_logger->info(m_tag, "EpubService::makeCatalog ncx parse fail\xE3\x80\x80: " + ncx);
            result = kCatalogNcxUnreadable;
        } else if (!reader.navPoints().empty()) {
            buildCatalog(bookModel, reader.navPoints());
            return kCatalogDone;
        }
    }
    // No NCX to read, or one without entries: an EPUB 3 book carries its contents in its navigation document.
    const std::string nav = bookModel.getNavTocFileName();
    if (nav.empty()) {
        // Only an NCX that was read but had no entries gets a root-only catalog. A failure code
        // leaves the id map empty, so a later readCatalog tries the build again.
        if (result == kCatalogDone) {
            buildCatalog(bookModel, {}); // an NCX without entries: the root alone, as before
        }
        return result;
    }
    NavDocumentReader navReader(archiveEntryDirectory(nav));
    if (!navReader.readDocument(File(nav)) || navReader.navPoints().empty()) {
        m_logger->info(m_tag, "EpubService::makeCatalog nav document without contents : " + nav);
        if (result == kCatalogDone) {
            buildCatalog(bookModel, {});
        }
        return result;
    }
    m_logger->info(m_tag, "EpubService::makeCatalog contents from the nav document : " + nav);
    buildCatalog(bookModel, navReader.navPoints());
    return kCatalogDone;
}

void EpubService::buildCatalog(BookModel& bookModel, const std::vector<NavPoint*>& points)
{
    // The root has id 0 and parent -1. Entries get ids from 1 upward and order numbers from 0
    // upward, both in document pre-order.
    Catalog& root = bookModel.getCatalogRoot();
    root.setParentId(-1);
    root.setId(0);
    root.setTitle(m_book != nullptr ? m_book->bookTitle : std::string());
    m_logger->info(m_tag, "EpubService::makeCatalog start......");
    std::map<int32_t, Catalog*>& indexMap = bookModel.getCatalogIndexMap();
    indexMap.emplace(0, &root);

    // The tree is walked in document pre-order without recursion (an NCX may nest as deep as it likes). Each
    // frame is one level: its entries are made in document order and attached to their parent, sorted by
    // their order keys, when the level is done.
    struct Frame
    {
        const std::vector<NavPoint*>* points;
        std::size_t next;
        Catalog* parent;
        int32_t level;
        int32_t previous; // block of the previous sibling, where the search for the next one starts
        std::vector<std::pair<int32_t, std::unique_ptr<Catalog>>> entries;
    };
    int32_t nextId = 1;
    int32_t nextOrder = 0;
    std::vector<std::pair<int32_t, Catalog*>> all;
    std::vector<Frame> frames;
    frames.push_back(Frame {&points, 0, &root, 0, 0, {}});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.points->size()) {
            // Stable, so siblings with equal order keys keep their document order. A level's
            // entries are attached only after all their own children are done.
            std::stable_sort(frame.entries.begin(), frame.entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& entry : frame.entries) {
                frame.parent->addChild(std::move(entry.second));
            }
            frames.pop_back();
            continue;
        }
        const NavPoint* point = (*frame.points)[frame.next++];
        auto entry = std::make_unique<Catalog>();
        std::string title = point->label;
        strip(title);
        entry->setTitle(title);
        entry->setHref(point->src);
        entry->setParentId(frame.parent->getId());
        entry->setId(nextId++);
        // Each search starts at the previous sibling's block; the first entry of every level
        // starts at block 0.
        const int32_t block = findHtmlIndex(bookModel, point->src, frame.previous);
        entry->setBlockIndex(block);
        frame.previous = block;
        entry->setOrderNumber(nextOrder++);
        entry->setLevel(frame.level);
        // The Catalog object does not move when its unique_ptr passes to the frame and then to the
        // parent, so the id map and the flat list can keep this pointer.
        Catalog* made = entry.get();
        indexMap.emplace(made->getId(), made);
        all.emplace_back(point->orderKey, made);
        frame.entries.emplace_back(point->orderKey, std::move(entry));
        if (!point->children.empty()) {
            m_logger->info(m_tag, "EpubService::makeCatalog np->navPointVector size : ",
                           static_cast<int32_t>(point->children.size()));
            // Computed before the push, because push_back may reallocate `frames` and leave
            // `frame` dangling.
            const int32_t childLevel = frame.level + 1;
            frames.push_back(Frame {&point->children, 0, made, childLevel, 0, {}}); // `frame` is invalid now
        }
    }

    // The flat list follows the order keys across all levels, not the pre-order of ids.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Catalog*>& list = bookModel.getCatalogList();
    for (const auto& entry : all) {
        list.push_back(entry.second);
    }
    m_logger->info(m_tag, "EpubService::makeCatalog end !!!!!");
    m_logger->info(m_tag,
                   "EpubService::makeCatalog catalog success catalog size : ", static_cast<int32_t>(list.size()));
}

Catalog* EpubService::readCatalog()
{
    if (m_book == nullptr) {
        return nullptr;
    }
    // Serialises builds, so two callers cannot both see an empty id map and build twice.
    MutexLock lock(&m_catalogMutex);
    m_logger->info(m_tag, "EpubService::readCatalog readCatalog start...");
    const std::shared_ptr<BookModel> bookModel = getBookModel(*m_book);
    // The root is in the id map once a build succeeded: a second build would add every entry again.
    if (bookModel->getCatalogIndexMap().empty()) {
        // An exception is logged and swallowed; the root is returned anyway.
        try {
            static_cast<void>(makeCatalog(*bookModel)); // without contents the root stays as it is
        } catch (const std::exception& e) {
            m_logger->error(m_tag, std::string("EpubService::readCatalog exception : ") + e.what());
        }
    }
    // Painting may look for the entry of a page while the parse runs: it reads the contents from now on.
    bookModel->markContentsMade();
    Catalog* root = &bookModel->getCatalogRoot();
    m_logger->info(m_tag, "EpubService::readCatalog readCatalog finish !!");
    m_logger->info(m_tag, "EpubService::readCatalog catalotRoot title : " + root->getTitle() + " children size : ",
                   static_cast<int32_t>(root->getChildCount()));
    // Never null for a book, though it may have no children.
    return root;
}

// Returns 0 on success (also for a null book), kCssFailed or kNoContent. Run it after init and
// before readCatalog and parsing, which need the file names and contents names it stores.
int32_t EpubService::initParseInfo()
{
    m_logger->info(m_tag, "EpubService::initParseInfo initParseInfo start...");
    if (m_book == nullptr) {
        return 0;
    }
    const std::shared_ptr<BookModel> bookModel = getBookModel(*m_book);
    // The package is read once per book model: reading it again would list every content file twice.
    if (bookModel->getHtmlFileNames().empty()) {
        m_logger->info(m_tag, "EpubService::initParseInfo opf parse start...");
        OPFService opfService(bookModel->getOpfFilePath(), bookModel.get());
        // Malformed XML counts as read, the elements before the fault standing; a document that never opened a
        // package element (bytes that are no XML, another kind of document) was still not read as a package.
        const bool packageRead = opfService.init() == OPFService::kOk && opfService.hasPackageElement();
        m_logger->info(m_tag, "EpubService::initParseInfo opf parse finish !!");

        // Without an NCX this is the file prefix alone, which the contents builder cannot read: the book then has
        // no contents, which is no reason to fail.
        bookModel->setNcxTocFileName(bookModel->getFilePrefix() + opfService.getNcxEntryName());
        if (!opfService.getNavEntryName().empty()) {
            bookModel->setNavTocFileName(bookModel->getFilePrefix() + opfService.getNavEntryName());
        }
        m_logger->info(m_tag, "EpubService::initParseInfo ncxTocFileName : " + bookModel->getNcxTocFileName());

        const std::string& tocHref = opfService.getGuideTocHref();
        bookModel->setStartFileName(tocHref);
        std::string startName = tocHref;
        const std::size_t hash = startName.rfind('#');
        // "hash >= 1" keeps an href that is only an anchor: "#top" stays "#top", while
        // "Text/toc.xhtml#top" becomes "Text/toc.xhtml" before its file-name part is taken.
        if (hash != std::string::npos && hash >= 1) {
            startName.resize(hash);
        }
        startName = getFileName(startName);
        if (!startName.empty()) {
            const std::vector<std::string>& names = bookModel->getHtmlFileNames();
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The first content file whose name contains the start name; with no match, the
                // start file index is left as the model had it.
                if (names[i].find(startName) != std::string::npos) {
                    bookModel->setStartFileIndex(static_cast<int32_t>(i));
                    break;
                }
            }
        }

        m_logger->info(m_tag, "EpubService::initParseInfo css parser start...");
        // Returns before the content check, the fonts and the data space.
        if (opfService.handleCss() != OPFService::kOk) {
            m_logger->info(m_tag, "EpubService::initParseInfo css parser fail......");
            return kCssFailed;
        }
        m_logger->info(m_tag, "EpubService::initParseInfo css parser finish !!");
        if (bookModel->getHtmlFileNames().empty()) {
            // The contents and style sheets stay readable; pagination could only give no page.
            reportNoContent(packageRead, opfService.getMissingSpineEntries());
            return kNoContent;
        }
    }

    m_logger->info(m_tag, "EpubService::initParseInfo register start...");
    if (clientService != nullptr) {
        // Held while the client fills the model's font maps, which other users of the model lock
        // with the same mutex.
        MutexLock lock(bookModel->getFontMutex());
        clientService->loadBookFonts(bookModel->getFontFaceMap(), bookModel->getRegisteredFontMap());
    }
    m_logger->info(m_tag, "EpubService::initParseInfo register finish !!");
    if (m_workService) {
        m_workService->initDataSpace();
    }
    m_logger->info(m_tag, "EpubService::initParseInfo initDataSpace finish !!");
    return 0;
}

void EpubService::initParseComponent()
{
    if (m_workService) {
        m_workService->initParseComponent();
    }
}

int32_t EpubService::cancelReadModel()
{
    if (m_book == nullptr) {
        m_logger->info(m_tag, "EpubService::cancelReadModel bookModel == nullptr");
        return -1;
    }
    // Only sets the model's over flag; whatever runs on that model is expected to check it.
    getBookModel(*m_book)->setOver(true);
    return 0;
}

void EpubService::reportNoContent(bool packageRead, const std::vector<std::string>& missing)
{
    // Three cases: the package could not be read, the spine names nothing, or every spine document
    // is missing. For example: "...: the archive lacks every document its spine names (a.xhtml,
    // b.xhtml)".
    std::string text = std::string(kNoContentText) + ": ";
    if (!packageRead) {
        text += "its package document cannot be read";
    } else if (missing.empty()) {
        text += "its spine names no document to show";
    } else {
        text += "the archive lacks every document its spine names (";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            text += (i > 0 ? ", " : "") + missing[i];
        }
        text += ")";
    }
    // m_book is non-null here: the only caller, initParseInfo, checked it.
    m_logger->warn(m_tag, text + " : " + m_book->bookPath);
    if (errorText != nullptr) {
        *errorText = text;
    }
    // Kept so that hasContent repeats this exact reason on every later parse request.
    m_noContentText = text;
}

bool EpubService::hasContent(BookModel& bookModel)
{
    // Checked on every parse request, so a book without content fails before any work reaches the
    // worker.
    if (bookModel.getHtmlFileCount() > 0) {
        return true;
    }
    // The reason the preparation found stays the message: a parse cannot find more.
    const std::string text = m_noContentText.empty() ? std::string(kNoContentText) : m_noContentText;
    m_logger->warn(m_tag, text + " : " + m_book->bookPath);
    if (errorText != nullptr) {
        *errorText = text;
    }
    return false;
}

int32_t EpubService::startParse(std::string fileName, std::string anchor, std::string address)
{
    if (!m_workService || m_book == nullptr) {
        return -1;
    }
    const std::shared_ptr<BookModel> bookModel = getBookModel(*m_book);
    if (!hasContent(*bookModel)) {
        return BookParseWorkService::kParseFailed;
    }
    int32_t blockIndex = 0;
    const std::map<std::string, int32_t>& indexes = bookModel->getHtmlFileIndexMap();
    // An exact file name first, then the first content file whose name occurs in fileName; with
    // neither, parsing starts at block 0.
    const auto exact = indexes.find(fileName);
    if (exact != indexes.end()) {
        blockIndex = exact->second;
        m_logger->info(m_tag, "source : " + exact->first);
        m_logger->info(m_tag, "targetFileName : " + fileName);
    } else {
        const std::vector<std::string>& names = bookModel->getHtmlFileNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (fileName.find(names[i]) != std::string::npos) {
                blockIndex = static_cast<int32_t>(i);
                m_logger->info(m_tag, "source : " + names[i]);
                m_logger->info(m_tag, "targetFileName : " + fileName);
                break;
            }
        }
    }
    m_logger->info(m_tag, "EpubService::startParse " + fileName + " blockIndex : ", blockIndex);
    // The position at the start of the chosen block, in the number form the worker reads.
    const int64_t number = Position(blockIndex, 0, 0).getCurrentNumber();
    const std::string filePrefix = bookModel->getFilePrefix();
    if (anchor.empty()) {
        // Without an anchor, any address given is dropped as well.
        return m_workService->readBookByFileName(number, filePrefix, std::string(), std::string());
    }
    return m_workService->readBookByFileName(number, filePrefix, anchor, address);
}

int32_t EpubService::readModel(int64_t number)
{
    if (!m_workService || m_book == nullptr) {
        return -1;
    }
    const std::shared_ptr<BookModel> bookModel = getBookModel(*m_book);
    if (!hasContent(*bookModel)) {
        return BookParseWorkService::kParseFailed;
    }
    // clientService is non-null here, because m_workService only exists when a client service was
    // given.
    if (traceFlag == 1) {
        const ReadAreaConfig* config = clientService->getReadAreaConfig();
        m_logger->info(m_tag, "EpubService::readModel readAreaConfig->wordSpace : ", config->wordSpace);
    }
    m_logger->info(m_tag, "EpubService::startParse strNumber : " + longLongToString(number));
    m_logger->info(m_tag, "EpubService::startParse bookPath : " + m_book->bookPath);
    return m_workService->readBookByFileName(number, bookModel->getFilePrefix(), std::string(), std::string());
}

void EpubService::clear()
{
    if (m_book == nullptr) {
        return;
    }
    m_logger->info(m_tag, "clear : " + m_book->bookPath);
    m_logger->info(m_tag, "clear bookId: " + m_book->bookId);
    // Drops the zip table only when this was the last holder; the model is cleared whatever other
    // services hold.
    releaseArchive(true);
    clearBookModel(*m_book);
}
