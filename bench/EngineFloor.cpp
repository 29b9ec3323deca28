// engine_floor: the least work any reader has to do before it can lay a book out, with no styles, no text model
// and no layout. EPUB: inflate each content document of the reading order and tokenize it with expat (handlers
// that do nothing). TXT: read each chapter's bytes from the book as the shelf stores it (in UTF-8) and check that
// they are UTF-8. Prints one JSON object per book with the milliseconds per document (reading order, or chapter
// order) and in total, the best of several rounds. See bench/README.md.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expat.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include <QCoreApplication>
#include <sys/resource.h>

#include "bench/BenchClientService.h"
#include "bench/TxtBookCopy.h"
#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/epub/EpubService.h"
#include "engine/formats/epub/OPFService.h"
#include "engine/formats/txt/TxtService.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/qt/QTFSManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// Where a content document's bytes lie in the archive.
struct Document
{
    std::string name;
    uint32_t offset = 0;
    uint16_t method = 0;
    uint32_t size = 0; // uncompressed bytes, as the header says (0 when it does not)
};

void XMLCALL onStart(void* userData, const XML_Char*, const XML_Char**)
{
    ++*static_cast<int64_t*>(userData);
}

void XMLCALL onEnd(void*, const XML_Char*) { }

void XMLCALL onText(void*, const XML_Char*, int) { }

// Inflates one document into `buffer` and tokenizes it; false when it cannot be read.
bool readDocument(const std::string& archive, const Document& document, std::vector<char>& buffer, int64_t* elements)
{
    if (document.offset >= archive.size()) {
        return false;
    }
    const char* data = archive.data() + document.offset;
    const std::size_t available = archive.size() - document.offset;
    std::size_t length = 0;
    if (document.method == 0) {
        length = std::min<std::size_t>(document.size, available);
        buffer.assign(data, data + length);
    } else {
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            return false;
        }
        if (buffer.size() < std::max<std::size_t>(document.size, 65536)) {
            buffer.resize(std::max<std::size_t>(document.size, 65536));
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(available, 0x7fffffff));
        int result = Z_OK;
        while (result == Z_OK) {
            if (length == buffer.size()) {
                buffer.resize(buffer.size() * 2);
            }
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data() + length);
            stream.avail_out = static_cast<uInt>(buffer.size() - length);
            result = inflate(&stream, Z_SYNC_FLUSH);
            length = buffer.size() - stream.avail_out;
        }
        inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            return false;
        }
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, elements);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    static_cast<void>(
        XML_Parse(parser, buffer.data(), static_cast<int>(length), 1)); // a fault ends it, as in the engine
    XML_ParserFree(parser);
    return true;
}

// What the floor of one document takes: false when it cannot be read.
using DocumentFloor = std::function<bool(std::size_t document)>;

// Times every document kRounds times and prints the book's JSON object, with the elements counted in all rounds
// (`elements`, may be null) per round and `extra` (fields, each led by ", ") at its end; false when a document
// cannot be read.
bool printFloor(const std::string& path, const std::vector<std::string>& names, const DocumentFloor& readDocument,
                const int64_t* elements, const std::string& extra = std::string())
{
    std::vector<double> best(names.size(), 1e300);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Clock::time_point start = Clock::now();
            if (!readDocument(i)) {
                std::printf("{\"book\": \"%s\", \"error\": \"cannot read %s\"}\n", path.c_str(), names[i].c_str());
                return false;
            }
            best[i] = std::min(best[i], std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    double total = 0;
    std::string list;
    for (std::size_t i = 0; i < best.size(); ++i) {
        total += best[i];
        char number[32];
        std::snprintf(number, sizeof(number), "%s%.3f", i == 0 ? "" : ", ", best[i]);
        list += number;
    }
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    std::printf("{\"book\": \"%s\", \"documents\": %zu, \"elements\": %lld, \"document_ms\": [%s], "
                "\"first_document_ms\": %.3f, \"all_documents_ms\": %.3f, \"peak_rss_kb\": %ld%s}\n",
                path.c_str(), names.size(), static_cast<long long>(elements != nullptr ? *elements / kRounds : 0),
                list.c_str(), best.empty() ? 0.0 : best[0], total, usage.ru_maxrss, extra.c_str());
    std::fflush(stdout);
    return true;
}

bool epubFloor(const std::string& path, int index)
{
    BookInfo info;
    info.bookId = "engine-floor-" + std::to_string(index);
    info.bookPath = path;
    // Finding the reading order is not timed: every reader does it once, before the first page.
    std::vector<Document> documents;
    {
        std::string error;
        EpubService epub(&info, nullptr, PlatformType::Linux, &error, 0);
        std::string message;
        if (!epub.init(&message)) {
            std::printf("{\"book\": \"%s\", \"error\": \"%s\"}\n", path.c_str(), message.c_str());
            return false;
        }
        const std::shared_ptr<BookModel> model = getBookModel(info);
        OPFService package(model->getOpfFilePath(), model.get());
        package.init();
        const std::shared_ptr<const ZipEntryCache> table = ZipEntryCache::cache(path);
        for (const std::string& name : model->getHtmlFileNames()) {
            const ZipEntryInfo* entry = table ? table->info(name) : nullptr;
            if (entry != nullptr) {
                documents.push_back({name, entry->dataOffset, entry->method, entry->uncompressedSize});
            }
        }
        epub.clear();
    }

    std::ifstream in(path, std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> buffer;
    int64_t elements = 0;
    std::vector<std::string> names;
    for (const Document& document : documents) {
        names.push_back(document.name);
    }
    const bool read = printFloor(
        path, names, [&](std::size_t i) { return readDocument(archive, documents[i], buffer, &elements); }, &elements);
    return read;
}

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool isUtf8(const unsigned char* bytes, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        uint32_t value = 0;
        uint32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + length > size) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (bytes[i + k] & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool txtFloor(const std::string& book, int index)
{
    // The scan keeps its result in a cache folder, and a book not in UTF-8 needs a UTF-8 copy: a temporary folder.
    char folder[] = "/tmp/engine-floor-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::printf("{\"book\": \"%s\", \"error\": \"cannot make a work folder\"}\n", book.c_str());
        return false;
    }
    struct RemoveFolder
    {
        ~RemoveFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    } removeFolder {folder};
    // The engine reads the book as the shelf stores it, in UTF-8; the conversion is the shelf's, made once when
    // the book is added, so it is reported apart from the floor of an opening.
    TxtBookCopy copy;
    {
        std::string error;
        const std::string copyFolder = std::string(folder) + "/book";
        std::filesystem::create_directories(copyFolder);
        if (!copy.prepare(book, copyFolder, &error)) {
            std::printf("{\"book\": \"%s\", \"error\": \"%s\"}\n", book.c_str(), error.c_str());
            return false;
        }
    }
    const std::string& path = copy.path();
    BookInfo info;
    info.bookId = "engine-floor-" + std::to_string(index);
    info.bookPath = path;
    info.bookType = BookInfo::kTxtBook;
    // The chapters are found once, before the first page, as the engine's title scan finds them: not timed.
    std::vector<std::pair<int64_t, int64_t>> chapters; // byte ranges
    std::vector<std::string> names;
    {
        const std::string scanFolder = std::string(folder) + "/scan/";
        std::filesystem::create_directories(scanFolder);
        BenchClientService client(info, scanFolder, ReadAreaConfig());
        std::string error;
        TxtService txt(&info, std::string(), &client, PlatformType::Linux, &error, 0);
        std::string message;
        if (!txt.init(&message)) {
            std::printf("{\"book\": \"%s\", \"error\": \"%s\"}\n", book.c_str(), message.c_str());
            return false;
        }
        const std::shared_ptr<BookModel> model = getBookModel(info);
        const std::map<int32_t, int32_t>& starts = model->getBlockStartIndexMap();
        const auto fileSize = static_cast<int64_t>(std::filesystem::file_size(path));
        for (auto start = starts.begin(); start != starts.end(); ++start) {
            const auto next = std::next(start);
            const int64_t end = next == starts.end() ? fileSize : next->second;
            chapters.emplace_back(start->second, std::max<int64_t>(start->second, end));
            names.push_back("chapter " + std::to_string(start->first));
        }
        txt.clear();
    }
    const int file = ::open(path.c_str(), O_RDONLY);
    if (file < 0) {
        std::printf("{\"book\": \"%s\", \"error\": \"cannot open the file\"}\n", book.c_str());
        return false;
    }
    std::vector<unsigned char> buffer;
    int64_t validBytes = 0;
    char extra[160];
    std::snprintf(extra, sizeof(extra), ", \"encoding\": \"%s\", \"converted_to_utf8\": %s, \"conversion_ms\": %.3f",
                  copy.encoding().c_str(), copy.converted() ? "true" : "false", copy.conversionMs());
    const bool read = printFloor(
        book, names,
        [&](std::size_t i) {
            const int64_t size = chapters[i].second - chapters[i].first;
            buffer.resize(static_cast<std::size_t>(size));
            int64_t done = 0;
            while (done < size) {
                const ssize_t count = ::pread(file, buffer.data() + done, static_cast<std::size_t>(size - done),
                                              static_cast<off_t>(chapters[i].first + done));
                if (count <= 0) {
                    return false;
                }
                done += count;
            }
            // The bytes that pass count as the book's elements.
            if (isUtf8(buffer.data(), buffer.size())) {
                validBytes += size;
            }
            return true;
        },
        &validBytes, extra);
    ::close(file);
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_floor BOOK.epub|BOOK.txt...\n");
        return 2;
    }
    // No log producer is installed: the engine's built-in one drops every line.
    static_cast<void>(QTFSManager::install());
    // The reader's TXT chapter words.
    EngineSettings::setTxtParseConfig("第", {"节", "章", "篇", "卷", "部"},
                                      {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"});
    bool allOk = true;
    for (int i = 1; i < argc; ++i) {
        const bool txt = BookDataService::getBookTypeBySuffix(argv[i]) == BookInfo::kTxtBook;
        allOk = (txt ? txtFloor(argv[i], i) : epubFloor(argv[i], i)) && allOk;
    }
    return allOk ? 0 : 1;
}
