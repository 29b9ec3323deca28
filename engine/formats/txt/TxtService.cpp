/*
 * Implements the TXT book format on top of the in-memory text and the book model. init records the
 * book file's size and modification time. It then either loads a catalogue file that passes every
 * check, or reads the whole text, scans its lines for chapter titles and writes a new catalogue.
 * Either way applyCatalog fills the model's block start map, name-to-block map, file name list and
 * contents. initParseInfo loads the chapter style sheet. initParseComponent builds one
 * TxtXHtmlMaker per pagination direction over the same text buffer. The parse work service then
 * calls back makeXHtml*, waitXHtmlFile and takeContentDocument, whose block indexes blockRange
 * turns into byte ranges and file names.
 */
#include "engine/formats/txt/TxtService.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>

#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/pagination/BookParseWorkService.h"
#include "engine/formats/txt/FileOperService.h"
#include "engine/formats/txt/TxtXHtmlMaker.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

// A chapter file is complete when it ends with this tail. The comment names the way the file was made: a chapter
// file an earlier build made (the title twice, a page of the book's name before a first title) ends otherwise
// and is made again.
const std::string kTail = "</body></html>\n<!-- chapter file 2 -->\n";
// The style sheet the reader places beside the chapter files.
const std::string kStyleSheetName = "Txt.css";
// Lines longer than this many bytes are never chapter titles; that is 20 characters of three bytes
// each.
constexpr int32_t kMaxTitleBytes = 60;
// A template line this long is no template: reading stops there.
constexpr std::size_t kMaxTemplateLine = 10000;
// Offsets are written in decimal ("%d"); more digits than this cannot be an int32.
constexpr std::size_t kMaxOffsetDigits = 10;

// The template text shared by every TxtService in the process; text is read and written only with
// mutex held, by templateText and initTemplate.
struct TemplateStore
{
    Mutex mutex;
    std::string text GUARDED_BY(mutex);
};

// The function-local static is initialised on the first call, and the language makes that first
// initialisation thread-safe.
TemplateStore& templateStore()
{
    // Never destroyed: pagination threads of a book may still start while the process ends.
    static TemplateStore* const store = new TemplateStore();
    return *store;
}

// Each entry is one whole character as nextCharacter returns it: the CJK numerals one to ten,
// hundred and thousand, and the ASCII digits.
const std::set<std::string>& numeralSet()
{
    // Filled exactly once, whichever thread opens the first TXT book.
    static const std::set<std::string> numerals = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百",
                                                   "千", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "0"};
    return numerals;
}

// The decimal number `text` (digits only, at most 10 of them) when it fits an int32.
bool parseOffset(const std::string& text, int32_t* value)
{
    // Eleven or more characters cannot be an int32 offset, so they are refused before any digit is
    // read.
    if (text.empty() || text.size() > kMaxOffsetDigits) {
        return false;
    }
    // Accumulated in 64 bits so that ten digits (at most 9999999999) cannot overflow; "2147483648"
    // then fails the check below.
    int64_t number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        number = number * 10 + (digit - '0');
    }
    if (number > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    *value = static_cast<int32_t>(number);
    return true;
}

} // namespace

// Without a client service the paths stay empty and no parse work service is made. init then only
// checks the book file, startParse and readModel return -1, and the maker calls return false or
// null.
TxtService::TxtService(BookInfo* book, const std::string& xhtmlTemplateFilePath, ClientService* clientService,
                       int32_t platformType, std::string* errorMessage, uint8_t flag)
    : flag(flag)
    , m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("TxtService")
    , clientService(clientService)
    , m_errorMessage(errorMessage)
    , xhtmlTemplateFilePath(xhtmlTemplateFilePath)
    , m_book(book)
{
    if (clientService == nullptr) {
        m_logger->info(m_tag, "this->clientService == nullptr");
        return;
    }
    if (m_book != nullptr) {
        bookName = getFileBaseName(m_book->bookPath);
    }
    // For example "/cache/" becomes "/cache", and the catalogue becomes "/cache/<bookName>.d". A
    // lone "/" is kept because the loop needs more than one byte.
    bookCachePath = clientService->getCachePath();
    // The chapter file names begin with "/", and so do the file names made below.
    while (bookCachePath.size() > 1 && bookCachePath.back() == '/') {
        bookCachePath.pop_back();
    }
    catalogFileNamePath = bookCachePath + "/" + bookName + ".d";
    xHtmlFileNamePath = bookCachePath + "/" + bookName + ".b";
    // Every parse entry point checks m_parseWorkService, so a null book turns them all into no-ops
    // or -1.
    if (m_book != nullptr) {
        m_parseWorkService
            = std::make_unique<BookParseWorkService>(*m_book, clientService, this, platformType, errorMessage);
    }
    m_logger->info(m_tag, "TxtService xHtmlFileNamePath " + xHtmlFileNamePath);
    m_logger->info(m_tag, "TxtService catalogFileNamePath " + catalogFileNamePath);
    m_logger->info(m_tag, "TxtService bookCachePath " + bookCachePath);
    m_logger->info(m_tag, "TxtService xhtmlTemplateFilePath " + xhtmlTemplateFilePath);
}

TxtService::~TxtService() = default;

void TxtService::clear()
{
    if (m_book != nullptr) {
        clearBookModel(*m_book);
    }
}

bool TxtService::init(std::string* error)
{
    if (m_book == nullptr) {
        if (error != nullptr) {
            *error = "Book is null";
        }
        return false;
    }
    const auto fail = [&](const std::string& text) {
        m_logger->info(m_tag, text);
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    File bookFile(m_book->bookPath);
    const FileInfo& info = bookFile.info();
    // A missing path or a folder fails before anything is opened.
    if (!info.exists || info.isDirectory) {
        return fail("TxtService init error, cannot read the book file : " + m_book->bookPath);
    }
    // Saved before the catalogue check because bookLine builds the catalogue's last line from
    // these values, and readText refuses a text whose size differs from m_bookSize.
    m_bookSize = info.size;
    m_bookModified = info.lastModified;

    if (clientService == nullptr) {
        // Nothing of the scan could be kept: only make sure the book can be read.
        std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(m_book->bookPath);
        if (!stream || !stream->open()) {
            return fail("TxtService init error, cannot read the book file : " + m_book->bookPath);
        }
        stream->close();
        return true;
    }

    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    // applyCatalog appends to the model's lists, so filling a model that already has chapter files
    // would add every block twice.
    if (model->getHtmlFileCount() > 0) {
        m_logger->info(m_tag, "TxtService::init the book model holds the chapters already");
        return true;
    }
    // Reads the template file only while the process-wide text is still empty; the makers need it,
    // the scan does not.
    initTemplate();

    std::vector<Chapter> chapters;
    if (File(catalogFileNamePath).exists()) {
        m_logger->info(m_tag, "catalog index file is exist !!");
        if (loadCatalog(catalogFileNamePath, &chapters)) {
            applyCatalog(*model, chapters);
            m_logger->debug("TxtService::init", "over");
            return true;
        }
        // Made from another book file, cut short or damaged: scan as if there were none.
        m_logger->info(m_tag, "catalog index file is not usable, scan the book again");
    } else {
        m_logger->info(m_tag, "catalog index file is not exist !!");
    }

    if (!readText()) {
        // Nothing is stored: a book that cannot be read now must not become an empty book for good.
        return fail("TxtService init error, cannot read the book file : " + m_book->bookPath);
    }
    std::string indexText;
    // The scan needs textBuffer, so readText must have succeeded before this call.
    chapters = parseMakeCatalogInfo(&indexText);
    // Removing old chapter files before the new catalogue is written keeps a file made from the
    // old text, ending in kTail, from being taken as complete for a block whose range has moved.
    dropStaleCaches(chapters);
    static_cast<void>(makeCatalogResultFile(catalogFileNamePath, indexText)); // logged; the next opening scans
    applyCatalog(*model, chapters);
    m_logger->debug("TxtService::init", "over");
    return true;
}

Catalog* TxtService::readCatalog()
{
    if (m_book == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    Catalog& root = model->getCatalogRoot();
    m_logger->info(m_tag, "readCatalog size : ", static_cast<int32_t>(root.getChildCount()));
    return &root;
}

// Does work only when the service has both a book and a client service; returns 0 in every case.
int32_t TxtService::initParseInfo()
{
    if (m_parseWorkService) {
        loadChapterStyleSheet(*getBookModel(*m_book));
        m_parseWorkService->initDataSpace();
    }
    return 0;
}

void TxtService::loadChapterStyleSheet(BookModel& model)
{
    // The chapter files link the sheet by a name relative to themselves; the XHTML reader looks linked sheets up
    // in the style cache only, under the same resolved path.
    const std::string path
        = resolveRelativePath(archiveEntryDirectory(bookCachePath + makeXHtmlFileName(0)), kStyleSheetName);
    // A path already in the cache, or a sheet that does not exist, leaves the model unchanged.
    std::map<std::string, StyleMap>& cache = model.getStyleFileCache();
    if (cache.count(path) != 0 || !File(path).exists()) {
        return;
    }
    StyleMap styles;
    CSSService cssService;
    std::unique_ptr<StyleList> list = cssService.parseFile(path, &styles, nullptr);
    if (!list) {
        m_logger->info(m_tag, "loadChapterStyleSheet cannot read " + path);
        return;
    }
    for (const std::unique_ptr<TextStyle>& style : *list) {
        style->setStyleSheetFlag(1);
    }
    // The parsed list moves into the model's release vector, and the style map goes into the cache
    // under the resolved path.
    model.getStyleFileVectorForRelease().push_back(std::move(list));
    cache.emplace(path, std::move(styles));
}

void TxtService::initParseComponent()
{
    if (m_book == nullptr || clientService == nullptr) {
        return;
    }
    // init does not read the text when a valid catalogue was loaded, so it is read here on first
    // use. A failure is only logged: the makers are still built, and makeXHtml and
    // takeContentDocument then refuse through m_textRead.
    if (!m_textRead && !readText()) {
        m_logger->info(m_tag, "initParseComponent cannot read the book file : " + m_book->bookPath);
    }
    // A copy taken under the lock; it is empty when no template file could be read.
    const std::string text = templateText();
    // Both makers get the same buffer and size, one per pagination direction, so the two threads
    // never share a maker.
    forwardMaker = std::make_unique<TxtXHtmlMaker>(*m_book, textBuffer.data(), fileSize, text, kTail);
    backwardMaker = std::make_unique<TxtXHtmlMaker>(*m_book, textBuffer.data(), fileSize, text, kTail);
    if (m_parseWorkService) {
        m_parseWorkService->initParseComponent();
    }
}

void TxtService::logChapterMap(BookModel& model, const std::string& address)
{
    const std::map<std::string, int32_t>& chapters = model.getCatalogHtmlAddressBlockIndexMap();
    m_logger->info(m_tag, " catalogHtmlAddressBlockIndexMap size : ", static_cast<int32_t>(chapters.size()));
    m_logger->info(m_tag, " anchorAllPath : " + address);
    int count = 0;
    for (const auto& chapter : chapters) {
        // Logs at most 12 entries, in the map's key order.
        if (++count > 12) {
            break;
        }
        m_logger->info(m_tag, "path : " + chapter.first, chapter.second);
    }
}

int32_t TxtService::startParse(std::string fileName, std::string anchor, std::string address)
{
    static_cast<void>(fileName); // the address names the chapter file
    if (!m_parseWorkService) {
        return -1;
    }
    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    logChapterMap(*model, address);
    const std::map<std::string, int32_t>& chapters = model->getCatalogHtmlAddressBlockIndexMap();
    const auto found = chapters.find(address);
    // A negative block index is refused just like an unknown name.
    if (found == chapters.end() || found->second < 0) {
        if (m_errorMessage != nullptr) {
            *m_errorMessage = " error : can't find block index";
        }
        return -1;
    }
    // The block index with the other two position components at zero, converted to the number the
    // parse work service takes.
    const int64_t number = Position(found->second, 0, 0).getCurrentNumber();
    if (anchor.empty()) {
        m_logger->info(m_tag, "startParse anchor == \"\"");
        return m_parseWorkService->readBookByFileName(number, bookCachePath, std::string(), std::string());
    }
    m_logger->info(m_tag, "startParse anchor == " + anchor + "  " + address);
    return m_parseWorkService->readBookByFileName(number, bookCachePath, anchor, address);
}

int32_t TxtService::readModel(int64_t number)
{
    if (!m_parseWorkService) {
        return -1;
    }
    logChapterMap(*getBookModel(*m_book), std::string());
    return m_parseWorkService->readBookByFileName(number, bookCachePath, std::string(), std::string());
}

// Forward uses forwardMaker only; the backward thread has its own maker.
bool TxtService::makeXHtmlParseForward(int32_t blockIndex)
{
    return makeXHtml(blockIndex, forwardMaker.get(), true);
}

bool TxtService::makeXHtmlParseBackward(int32_t blockIndex)
{
    return makeXHtml(blockIndex, backwardMaker.get(), false);
}

bool TxtService::blockRange(int32_t blockIndex, bool forward, int32_t* start, int32_t* end, std::string* fileName)
{
    const std::shared_ptr<BookModel> model = getBookModel(*m_book);
    const std::map<int32_t, int32_t>& starts = model->getBlockStartIndexMap();
    const std::vector<std::string>& names = model->getHtmlFileNames();
    const auto found = starts.find(blockIndex);
    // The block needs both a start offset and a file name, and applyCatalog fills the two
    // together.
    if (found == starts.end() || blockIndex < 0 || static_cast<std::size_t>(blockIndex) >= names.size()) {
        if (forward) {
            m_logger->info("makeXHtmlParseForward ", "makeXHtmlParseForward it == blockStartIndexMap.end()");
        }
        return false;
    }
    *start = found->second;
    *end = fileSize;
    // A block ends where the next one starts, and the last block runs to the end of the text. For
    // example, with starts {0:0, 1:120, 2:900} and fileSize 1500, block 1 is [120, 900) and block
    // 2 is [900, 1500).
    const auto next = starts.find(blockIndex + 1);
    if (next != starts.end()) {
        *end = next->second;
    } else if (forward) {
        m_logger->info(m_tag, "loadContentToXHtmlFile use this->fileSize end !!!");
    }
    // A catalogue must never lead reading beyond the text.
    *start = std::min(*start, fileSize);
    *end = std::min(*end, fileSize);
    *fileName = names[static_cast<std::size_t>(blockIndex)];
    return true;
}

bool TxtService::makeXHtml(int32_t blockIndex, TxtXHtmlMaker* maker, bool forward)
{
    if (maker == nullptr || !m_textRead) {
        if (forward) {
            m_logger->info(m_tag, "makeXHtmlParseForward the book text is not available");
        }
        return false;
    }
    int32_t start = 0;
    int32_t end = 0;
    std::string fileName;
    if (!blockRange(blockIndex, forward, &start, &end, &fileName)) {
        return false;
    }
    // The file name begins with "/", so it is appended directly to the cache folder.
    const bool result = maker->loadContentToXHtmlFile(start, end, bookCachePath + fileName);
    if (!result && forward) {
        m_logger->info(m_tag, "loadContentToXHtmlFile is false !!");
    }
    return result;
}

bool TxtService::waitXHtmlFile(int32_t blockIndex, bool forward)
{
    static_cast<void>(blockIndex); // a maker writes one chapter file at a time
    TxtXHtmlMaker* const maker = forward ? forwardMaker.get() : backwardMaker.get();
    // With no maker nothing is being written, so there is nothing to wait for.
    if (maker == nullptr) {
        return true;
    }
    const bool written = maker->waitChapterFile();
    if (!written && forward) {
        m_logger->info(m_tag, "loadContentToXHtmlFile is false !!");
    }
    return written;
}

std::shared_ptr<const std::string> TxtService::takeContentDocument(int32_t blockIndex, bool forward)
{
    TxtXHtmlMaker* const maker = forward ? forwardMaker.get() : backwardMaker.get();
    if (maker == nullptr || !m_textRead) {
        return nullptr;
    }
    int32_t start = 0;
    int32_t end = 0;
    std::string fileName;
    // Passes false for forward so that blockRange logs nothing for this lookup in either
    // direction.
    if (!blockRange(blockIndex, false, &start, &end, &fileName)) {
        return nullptr;
    }
    return maker->takeChapterText(start, end);
}

bool TxtService::readFileToBuffer(const std::string& path, std::vector<char>* buffer, int32_t* size)
{
    buffer->clear();
    *size = 0;
    std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(path);
    if (!stream || !stream->open()) {
        return false;
    }
    constexpr std::size_t kLimit = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    // Reserves only when the reported size is plausible; the read loop below still enforces the
    // limit itself.
    const int expected = stream->size();
    if (expected > 0 && static_cast<std::size_t>(expected) < kLimit) {
        buffer->reserve(static_cast<std::size_t>(expected));
    }
    // 64 KiB on the stack per call.
    constexpr int kChunk = 1 << 16;
    char chunk[kChunk];
    int count = 0;
    while ((count = stream->read(chunk, kChunk)) > 0) {
        // Uses >= so the final size stays below INT32_MAX and fits *size; a file of exactly
        // INT32_MAX bytes fails.
        if (buffer->size() + static_cast<std::size_t>(count) >= kLimit) {
            // Offsets into the text are int32: such a file cannot be a TXT book.
            stream->close();
            buffer->clear();
            buffer->shrink_to_fit();
            return false;
        }
        buffer->insert(buffer->end(), chunk, chunk + count);
    }
    stream->close();
    *size = static_cast<int32_t>(buffer->size());
    return true;
}

bool TxtService::readText()
{
    m_textRead = false;
    if (!readFileToBuffer(m_book->bookPath, &textBuffer, &fileSize)) {
        return false;
    }
    // Compared in 32 bits because m_bookSize keeps only the low 32 bits. A file that changed size
    // between init's check and this read is refused, leaving m_textRead false.
    if (static_cast<uint32_t>(fileSize) != m_bookSize) {
        m_logger->info(m_tag, "the book file changed while it was read : " + m_book->bookPath);
        textBuffer.clear();
        fileSize = 0;
        return false;
    }
    m_textRead = true;
    return true;
}

int32_t TxtService::nextCharacter(int32_t* position, std::string* character, const std::string& line)
{
    character->clear();
    const int32_t size = static_cast<int32_t>(line.size());
    // Out of range, the character stays empty and the position is unchanged, so the callers' c[]
    // slots past the end become "".
    if (*position < 0 || *position >= size) {
        return *position;
    }
    const unsigned char lead = static_cast<unsigned char>(line[static_cast<std::size_t>(*position)]);
    int32_t length = 4;
    // Bytes below 0xC0, which are ASCII bytes and stray continuation bytes, count as one character
    // each.
    if (lead < 0xC0) {
        length = 1;
    } else if (lead <= 0xDF) {
        length = 2;
    } else if (lead <= 0xEF) {
        length = 3;
    }
    // A character cut off by the line's end is copied short, yet the position still moves by the
    // full length. For example, lead 0xE4 at position 4 of a 5-byte line gives 1 byte and position
    // 7.
    const int32_t available = std::min(length, size - *position);
    character->assign(line, static_cast<std::size_t>(*position), static_cast<std::size_t>(available));
    *position += length;
    return *position;
}

void TxtService::initChapterWords()
{
    // Builds the shared numeral set now, before the scan starts using it.
    static_cast<void>(numeralSet());
    const std::shared_ptr<const EngineSettings> settings = EngineSettings::current();
    m_firstWord = settings->txtParseConfig.firstWord;
    m_measureWords.clear();
    m_separatorSet = {".", "、", " ", "  "};
    m_measureWordSet.clear();
    for (const std::string& word : settings->txtParseConfig.measureWords) {
        // An empty word would match the end of every line.
        if (!word.empty()) {
            m_measureWords.push_back(word);
            m_measureWordSet.insert(word);
        }
    }
}

bool TxtService::isNumeral(const std::string& character)
{
    return numeralSet().count(character) != 0;
}

bool TxtService::isSeparator(const std::string& character) const
{
    return m_separatorSet.count(character) != 0;
}

bool TxtService::isMeasureWord(const std::string& character) const
{
    // A space counts as a measure word whatever the settings say.
    return character == " " || m_measureWordSet.count(character) != 0;
}

bool TxtService::isChapterTitle(const std::string& line, int32_t* titleStart) const
{
    *titleStart = 0;
    const int32_t size = static_cast<int32_t>(line.size());
    // Empty lines and lines over 60 bytes are rejected before any character is read.
    if (size == 0 || size > kMaxTitleBytes) {
        return false;
    }
    // c[0] is the first character after a leading run of one repeated character, c[1] to c[9] the nine after
    // it ("" beyond the end of the line).
    std::string c[10];
    int32_t position = 0;
    std::string lead;
    // Reads the first character, then peeks at the second through probe without moving position.
    nextCharacter(&position, &lead, line);
    int32_t probe = position;
    std::string next;
    nextCharacter(&probe, &next, line);
    if (next == lead) {
        int32_t lastStart = 0;
        // For example, in "===第一章" the loop stops when next is "第". That leaves position at byte
        // 3, the start of "第", which becomes titleStart, and "第" becomes c[0].
        while (next == lead) {
            lastStart = position;
            position = probe;
            nextCharacter(&probe, &next, line);
        }
        // For example, "***" ends with position 3 and lastStart 2, so c[0] is "*" and the stored
        // title is the last "*".
        if (position >= size) {
            // The whole line is the run: its character is c0 and nothing follows.
            c[0] = lead;
            *titleStart = lastStart;
        } else {
            *titleStart = position;
            nextCharacter(&position, &c[0], line);
        }
    } else {
        c[0] = lead;
    }
    for (int i = 1; i < 10; ++i) {
        nextCharacter(&position, &c[i], line);
    }

    // Lines whose c[0] is none of the three kinds fail at once, before any rule is tried.
    const bool first = !m_firstWord.empty() && c[0] == m_firstWord;
    const bool numeral = isNumeral(c[0]);
    if (!first && !numeral && !isMeasureWord(c[0])) {
        return false;
    }
    // The search starts at c[2], so at least one character stands between the two. For example, in
    // "第二十三章" with 章 configured, c[4] is 章; in "第一个人 走了", c[4] is the space.
    if (first) {
        // 第 ... 章: whatever stands between (a space counts as a measure word here).
        for (int i = 2; i < 10; ++i) {
            if (isMeasureWord(c[i])) {
                return true;
            }
        }
    }
    if (numeral) {
        // A numbered heading: numerals, then a separator.
        int k = 0;
        // k counts the leading numerals, up to 10.
        while (k < 10 && isNumeral(c[k])) {
            ++k;
        }
        // k <= 9 keeps c[k] inside the array, and k <= 6 keeps c[k+3] at most c[9]. For
        // "3.1415926", k=1 and c[1] is ".", but c[2..4] are numerals, so the line is refused. For
        // "12、开端", k=2 and c[3] is not a numeral, so it is accepted. Either result returns here,
        // and the later rules are never tried.
        if (k <= 9 && isSeparator(c[k])) {
            if (k <= 6) {
                // Three more numerals after the separator make a number ("3.1415926"), not a heading.
                return !(isNumeral(c[k + 1]) && isNumeral(c[k + 2]) && isNumeral(c[k + 3]));
            }
            return true;
        }
    }
    // c[0] to c[j-1] must all be numerals and c[j] the word. For example, "12节" with 节 configured
    // matches at j=2; a c[0] that is only a measure word stops at j=1.
    for (const std::string& word : m_measureWords) {
        for (int j = 1; j <= 5; ++j) {
            if (!isNumeral(c[j - 1])) {
                break;
            }
            if (c[j] == word) {
                return true;
            }
        }
    }
    // Plain byte searches over the whole line. For example, with 卷 and 章 configured, "卷一 第三章"
    // passes the c[0] check through 卷, finds 第 at byte 7 and finds 卷 at byte 0. 卷 is skipped
    // because it is at byte 0, and the line is accepted through 章.
    if (!m_firstWord.empty()) {
        const std::size_t firstAt = line.find(m_firstWord);
        if (firstAt != std::string::npos && firstAt > 0) {
            for (const std::string& word : m_measureWords) {
                const std::size_t wordAt = line.find(word);
                if (wordAt != std::string::npos && wordAt > 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

// For example, bookName "b" and block 3 give "/b_3.html".
std::string TxtService::makeXHtmlFileName(int32_t block) const
{
    return "/" + bookName + "_" + intToString(block) + ".html";
}

// Built from the values init saved, so loading the catalogue compares it with the book file as
// init found it.
std::string TxtService::bookLine() const
{
    return "size=" + std::to_string(m_bookSize) + ";mtime=" + std::to_string(m_bookModified);
}

std::vector<TxtService::Chapter> TxtService::parseMakeCatalogInfo(std::string* indexText)
{
    const std::clock_t begin = std::clock();
    initChapterWords();

    std::vector<Chapter> chapters;
    // Block 0 always exists at offset 0. When the first line is itself a title, that title becomes
    // block 1, also at offset 0, and block 0 is empty.
    Chapter start;
    start.title = "Start";
    start.offset = 0;
    start.fileName = makeXHtmlFileName(0);
    *indexText = start.title + ";0;" + start.fileName + "\n";
    m_logger->info(m_tag, "xhtmlFileName : " + start.fileName);
    chapters.push_back(start);

    FileOperService reader;
    std::string line;
    int32_t lineStart = 0;
    int32_t position = 0;
    while (reader.getLine(textBuffer.data(), line, &position, fileSize, false)) {
        // Only a line getLine left empty keeps lineStart in place. For example, in "a\n\n第二章" the
        // title's offset is 2, the start of the blank line.
        if (line.empty()) {
            continue;
        }
        // The title check and the stored title both see the trimmed line.
        strip(line);
        int32_t titleStart = 0;
        if (isChapterTitle(line, &titleStart)) {
            Chapter chapter;
            // The stored title drops the leading run, so "===第一章" is stored as "第一章".
            chapter.title = line.substr(static_cast<std::size_t>(titleStart));
            chapter.offset = lineStart;
            // The size before the push is the new block's index, so the file names run 0, 1, 2… in
            // order, as loadCatalog requires.
            chapter.fileName = makeXHtmlFileName(static_cast<int32_t>(chapters.size()));
            indexText->append(chapter.title + ";" + intToString(lineStart) + ";" + chapter.fileName + "\n");
            chapters.push_back(std::move(chapter));
        }
        // Blank lines before a title belong to the title's block.
        lineStart = position;
        line.clear();
    }
    // This last line is the one loadCatalog compares with bookLine().
    indexText->append(bookLine() + "\n");
    m_logger->debug("use times",
                    "parseMakeCatalogInfoe : " + longLongToString(static_cast<int64_t>(std::clock() - begin)));
    return chapters;
}

bool TxtService::makeCatalogResultFile(const std::string& path, const std::string& indexText)
{
    m_logger->info(m_tag, "TxtService::makeCatalogResultFile start......");
    FileOperService writer;
    if (!writer.writeFile(indexText, path)) {
        m_logger->info(m_tag, "TxtService::makeCatalogResultFile open file fail : " + path);
        return false;
    }
    m_logger->info(m_tag, "TxtService::makeCatalogResultFile success !!");
    return true;
}

bool TxtService::loadCatalog(const std::string& path, std::vector<Chapter>* chapters)
{
    chapters->clear();
    m_logger->info(m_tag, " TxtService::loadCatalog reader content start...");
    std::vector<char> buffer;
    int32_t size = 0;
    // An empty file is rejected just like an unreadable one.
    if (!readFileToBuffer(path, &buffer, &size) || size == 0) {
        m_logger->info(m_tag, "TxtService::loadCatalog fail : buffer == 0");
        return false;
    }
    const auto reject = [&](const std::string& why) {
        m_logger->info(m_tag, "TxtService::loadCatalog error : " + why);
        chapters->clear();
        return false;
    };
    // The writer ends every line; a file that does not end so was cut short.
    if (buffer.back() != '\n') {
        return reject("the file is incomplete");
    }
    FileOperService reader;
    std::vector<std::string> lines;
    std::string line;
    int32_t position = 0;
    // Every entry becomes one line. An empty line gets no ';' and is rejected below as a bad line.
    while (reader.getLine(buffer.data(), line, &position, size, false)) {
        lines.push_back(line);
        line.clear();
    }
    // There must be at least block 0 and the book line. A different size or modification time
    // rejects the whole file.
    if (lines.size() < 2 || lines.back() != bookLine()) {
        return reject("made from another book file");
    }
    lines.pop_back();
    for (const std::string& entry : lines) {
        // Read from the right: a title may hold ";" itself.
        const std::size_t nameAt = entry.rfind(';');
        const std::size_t offsetAt
            = nameAt == std::string::npos || nameAt == 0 ? std::string::npos : entry.rfind(';', nameAt - 1);
        if (offsetAt == std::string::npos) {
            return reject("bad line " + entry);
        }
        Chapter chapter;
        chapter.title = entry.substr(0, offsetAt);
        chapter.fileName = entry.substr(nameAt + 1);
        const int32_t block = static_cast<int32_t>(chapters->size());
        const bool offsetRead = parseOffset(entry.substr(offsetAt + 1, nameAt - offsetAt - 1), &chapter.offset);
        const int32_t previous = chapters->empty() ? 0 : chapters->back().offset;
        // Offsets may repeat (a title on the first line gives blocks 0 and 1 both at 0) but never
        // decrease, and must not lie past the book's size. Block 0 must start at 0, and each name
        // must be the one makeXHtmlFileName gives for its position.
        if (!offsetRead || chapter.offset < previous || static_cast<uint32_t>(chapter.offset) > m_bookSize
            || (block == 0 && chapter.offset != 0) || chapter.fileName != makeXHtmlFileName(block)) {
            return reject("bad line " + entry);
        }
        chapters->push_back(std::move(chapter));
    }
    m_logger->info(m_tag, " TxtService::loadCatalog reader content end ");
    return true;
}

void TxtService::applyCatalog(BookModel& model, const std::vector<Chapter>& chapters)
{
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const int32_t block = static_cast<int32_t>(i);
        const Chapter& chapter = chapters[i];
        // The keys are block indexes 0..n-1 in catalogue order, which is what blockRange and
        // startParse look up.
        model.getBlockStartIndexMap()[block] = chapter.offset;
        model.getCatalogHtmlAddressBlockIndexMap()[chapter.fileName] = block;
        model.getHtmlFileNames().push_back(chapter.fileName);
        addCatalog(model, chapter.title, chapter.fileName, block);
    }
    model.markContentsMade();
}

// Each block becomes a level-1 child of the root, with its block index as id, order number and
// block. The list and the index map hold the pointer that addChild returned.
void TxtService::addCatalog(BookModel& model, const std::string& title, const std::string& fileName, int32_t block)
{
    Catalog& root = model.getCatalogRoot();
    auto entry = std::make_unique<Catalog>();
    entry->setId(block);
    entry->setParentId(root.getId());
    entry->setBlockIndex(block);
    entry->setOrderNumber(block);
    entry->setLevel(1);
    entry->setTitle(title);
    entry->setHref(fileName);
    Catalog* added = root.addChild(std::move(entry));
    model.getCatalogList().push_back(added);
    model.getCatalogIndexMap().emplace(block, added);
}

void TxtService::dropStaleCaches(const std::vector<Chapter>& chapters)
{
    // clientService is used without a check: init calls this only after its early return for a
    // null client service.
    File paragraphCache(clientService->getParagraphCachePath());
    if (paragraphCache.exists() && !paragraphCache.remove()) {
        m_logger->info(m_tag, "cannot remove the paragraph cache : " + paragraphCache.path());
    }
    for (const Chapter& chapter : chapters) {
        File chapterFile(bookCachePath + chapter.fileName);
        if (chapterFile.exists() && !chapterFile.remove()) {
            m_logger->info(m_tag, "cannot remove the chapter file : " + chapterFile.path());
        }
    }
}

// Returns a copy, so no reference into the store outlives the lock.
std::string TxtService::templateText()
{
    TemplateStore& store = templateStore();
    MutexLock lock(&store.mutex);
    return store.text;
}

void TxtService::initTemplate()
{
    // The file is read without holding the lock, so two books may both read it; the store keeps
    // the first text. A failed read leaves the store empty, and the next init tries again.
    if (!templateText().empty()) {
        return;
    }
    m_logger->info(m_tag, "initTemplate");
    std::vector<char> bytes;
    int32_t size = 0;
    if (!readFileToBuffer(xhtmlTemplateFilePath, &bytes, &size)) {
        m_logger->info(m_tag, "initTemplate open file fail : " + xhtmlTemplateFilePath);
        return;
    }
    // The lines joined without their line ends (LF or CR LF).
    std::string text;
    std::size_t lineStart = 0;
    // For example, the bytes "<a>\r\n<b>\n" give "<a><b>".
    while (lineStart < bytes.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < bytes.size() && bytes[lineEnd] != '\n') {
            ++lineEnd;
        }
        std::size_t contentEnd = lineEnd;
        // Every CR directly before the LF is dropped, not only one.
        while (contentEnd > lineStart && bytes[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        // A line of 10000 bytes or more ends the reading, and the text keeps only the lines before
        // it.
        if (contentEnd - lineStart >= kMaxTemplateLine) {
            break;
        }
        text.append(bytes.data() + lineStart, contentEnd - lineStart);
        // lineEnd + 1 steps over the LF; after the last byte the loop ends.
        lineStart = lineEnd + 1;
    }
    {
        TemplateStore& store = templateStore();
        MutexLock lock(&store.mutex);
        // Another book may have read it meanwhile; the first text stays.
        if (store.text.empty()) {
            store.text = text;
        }
    }
    m_logger->info(m_tag, "initTemplate success .");
}
