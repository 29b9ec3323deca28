// engine_floor: the least work any EPUB reader has to do before it can lay a book out: inflate each content
// document of the reading order and tokenize it with expat (handlers that do nothing), with no styles, no text
// model and no layout. Prints one JSON object per book with the milliseconds per document (reading order) and
// in total, the best of several rounds. See bench/README.md.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <expat.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include <QCoreApplication>
#include <sys/resource.h>

#include "engine/formats/client/PlatformType.h"
#include "engine/formats/epub/EpubService.h"
#include "engine/formats/epub/OPFService.h"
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

bool floorOfBook(const std::string& path, int index)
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
    std::vector<double> best(documents.size(), 1e300);
    std::vector<char> buffer;
    int64_t elements = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const Clock::time_point start = Clock::now();
            if (!readDocument(archive, documents[i], buffer, &elements)) {
                std::printf("{\"book\": \"%s\", \"error\": \"cannot read %s\"}\n", path.c_str(),
                            documents[i].name.c_str());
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
                "\"first_document_ms\": %.3f, \"all_documents_ms\": %.3f, \"peak_rss_kb\": %ld}\n",
                path.c_str(), documents.size(), static_cast<long long>(elements / kRounds), list.c_str(),
                best.empty() ? 0.0 : best[0], total, usage.ru_maxrss);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: engine_floor BOOK.epub...\n");
        return 2;
    }
    // No log producer is installed: the engine's built-in one drops every line.
    static_cast<void>(QTFSManager::install());
    bool allOk = true;
    for (int i = 1; i < argc; ++i) {
        allOk = floorOfBook(argv[i], i) && allOk;
    }
    return allOk ? 0 : 1;
}
