// Feeds arbitrary bytes to the XHTML parser as one content file of a book, through its tag actions and list
// buffering into a real book reader and page estimation, as a pagination direction does: with or without
// recording the text model (the input's size picks the options), with a linked style sheet in the book's cache, images
// in the book's archive, and a cancel that the input may trigger after a number of measured characters. The same parser
// then reads a small fixed document, which must come out whole: nothing of the fuzzed document may leak into it. Aborts
// when a promise is broken.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <zlib.h>

#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/client/Times.h"
#include "engine/formats/pagination/BookParser.h"
#include "engine/formats/pagination/BookReader.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/io/OutputStream.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "fuzz/MemoryStream.h"
#include "fuzz/PathOnlyFSManager.h"

namespace {

const std::string kFolder = "/fuzz/";
const std::string kDocument = "/fuzz/Text/doc.xhtml";
const std::string kBook = "/fuzz/book.epub";
const std::string kSheet = "/fuzz/Text/style.css";

// A file's bytes, kept alive while the stream reads them even when the file is replaced.
class SharedMemoryStream : public MemoryStream
{
public:
    explicit SharedMemoryStream(std::shared_ptr<const std::string> bytes)
        : MemoryStream(bytes->data(), bytes->size())
        , m_bytes(std::move(bytes))
    { }

private:
    const std::shared_ptr<const std::string> m_bytes;
};

// Accepts every write and forgets it.
class DiscardStream : public OutputStream
{
public:
    bool open(const std::string&) override { return true; }
    void write(const char*) override { }
    int write(const std::string&) override { return 1; }
    int write(const char*, int length) override { return length > 0 ? 1 : 0; }
    void close() override { }
};

// Files in memory; every other path below the folder exists (as an empty file) so that image references reach
// the book reader.
class MemoryFSManager : public PathOnlyFSManager
{
public:
    void setFile(const std::string& path, const std::string& bytes)
    {
        m_files[path] = std::make_shared<const std::string>(bytes);
    }

    std::unique_ptr<InputStream> createPlainInputStream(const std::string& path) override
    {
        const auto found = m_files.find(path);
        return found == m_files.end() ? nullptr : std::make_unique<SharedMemoryStream>(found->second);
    }
    std::unique_ptr<OutputStream> createOutputStream(const std::string&) override
    {
        return std::make_unique<DiscardStream>();
    }
    FileInfo fileInfo(const std::string& path) override
    {
        FileInfo info;
        const auto found = m_files.find(path);
        if (found != m_files.end()) {
            info.exists = true;
            info.size = static_cast<uint32_t>(found->second->size());
            info.lastModified = 1;
        } else if (path.size() > kFolder.size() && path.compare(0, kFolder.size(), kFolder) == 0
                   && path.back() != '/') {
            info.exists = true;
        }
        return info;
    }

private:
    std::map<std::string, std::shared_ptr<const std::string>> m_files;
};

void putLe(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A zip archive of stored members.
std::string storedZip(const std::map<std::string, std::string>& members)
{
    std::string bytes;
    std::string central;
    uint16_t count = 0;
    for (const auto& [name, content] : members) {
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        const auto offset = static_cast<uint32_t>(bytes.size());
        const auto size = static_cast<uint32_t>(content.size());
        putLe(bytes, 0x04034b50, 4);
        putLe(bytes, 20, 2);
        putLe(bytes, 0, 2);
        putLe(bytes, 0, 2);
        putLe(bytes, 0, 4);
        putLe(bytes, crc, 4);
        putLe(bytes, size, 4);
        putLe(bytes, size, 4);
        putLe(bytes, static_cast<uint32_t>(name.size()), 2);
        putLe(bytes, 0, 2);
        bytes += name + content;
        putLe(central, 0x02014b50, 4);
        putLe(central, 20, 2);
        putLe(central, 20, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 4);
        putLe(central, crc, 4);
        putLe(central, size, 4);
        putLe(central, size, 4);
        putLe(central, static_cast<uint32_t>(name.size()), 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 2);
        putLe(central, 0, 4);
        putLe(central, offset, 4);
        central += name;
        ++count;
    }
    const auto centralOffset = static_cast<uint32_t>(bytes.size());
    bytes += central;
    putLe(bytes, 0x06054b50, 4);
    putLe(bytes, 0, 2);
    putLe(bytes, 0, 2);
    putLe(bytes, count, 2);
    putLe(bytes, count, 2);
    putLe(bytes, static_cast<uint32_t>(central.size()), 4);
    putLe(bytes, centralOffset, 4);
    putLe(bytes, 0, 2);
    return bytes;
}

MemoryFSManager& fileSystem()
{
    static MemoryFSManager* manager = [] {
        auto* created = new MemoryFSManager();
        FSManager::setInstance(created);
        std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0", 29);
        created->setFile(kBook,
                         storedZip({{"Images/a.png", png + std::string(8, '\0')},
                                    {"Images/b.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\0')},
                                    {"Images/c.gif", std::string("GIF89a\x10\0\x08\0", 10) + std::string(30, '\0')},
                                    {"Images/d.bin", std::string(40, 'x')}}));
        created->setFile(kSheet,
                         "p { text-indent: 1em; color: #123456; } .c { font-weight: bold; } li { "
                         "list-style-type: square; } img { width: 50%; }");
        return created;
    }();
    return *manager;
}

// Measures every character as half its font size; sets the book's cancel flag after a number of measures.
class FuzzLocalService : public LocalService
{
public:
    std::optional<ImageSize> getImageSize(const BookInfo&, const std::string&, const std::string&) override
    {
        return ImageSize(40, 30);
    }
    int32_t measureText(int32_t fontSize, const std::string&, const std::string&, bool = false, bool = false,
                        bool = false) override
    {
        if (cancelAfter > 0 && ++measured == cancelAfter && model != nullptr) {
            model->setOver(true);
        }
        return fontSize / 2;
    }
    int32_t reserved3() override { return 20; }
    bool reserved4(const std::string&, const std::string&) override { return false; }
    void setMultiThreadMode(bool) override { }

    long cancelAfter = 0;
    long measured = 0;
    BookModel* model = nullptr;
};

class FuzzClientService : public ClientService
{
public:
    explicit FuzzClientService(const ReadAreaConfig& config)
        : m_config(config)
    { }
    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override
    {
        for (const auto& face : fontFaces) {
            registeredFonts.emplace(face.first, face.second);
        }
    }
    void finishPart(const PageAddress&) override { }
    void finishParse(int32_t) override { }
    std::string getCachePath() override { return "/fuzz/cache/"; }
    std::string getParagraphCachePath() override { return "/fuzz/cache/book.p"; }
    std::unique_ptr<LocalService> createLocalService() override { return std::make_unique<FuzzLocalService>(); }
    const ReadAreaConfig* getReadAreaConfig() override { return &m_config; }
    std::string getFileBaseName(const std::string&) override { return "book"; }
    void setThreadsRunning(bool) override { }
    std::unique_ptr<Times> createTimes() override { return nullptr; }

private:
    const ReadAreaConfig m_config;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    MemoryFSManager& files = fileSystem();
    // The options come from the input's size, so that a document stays well-formed whatever they are.
    const auto flags = static_cast<uint8_t>((size * 7) & 31);
    files.setFile(kDocument, std::string(reinterpret_cast<const char*>(data), size));

    ReadAreaConfig config;
    config.screenWidth = 400;
    config.screenHeight = 600;
    config.readWidth = 360;
    config.readHeight = 540;
    config.textSize = 20;
    config.lineSpace = 4;
    config.density = (flags & 2) != 0 ? 1.5f : 1.0f;

    BookInfo book;
    book.bookId = "fuzz";
    book.bookPath = kBook;
    auto model = std::make_shared<BookModel>(book);
    model->getHtmlFileNames() = {"Text/doc.xhtml", "Text/fixed.xhtml"};
    model->initBlockEntries(2);
    StyleMap sheet;
    {
        CSSService service;
        MutexLock lock(model->getFontMutex());
        std::unique_ptr<StyleList> list = service.parseFile(kSheet, &sheet, &model->getFontFaceMap());
        if (list != nullptr) {
            model->getStyleFileCache().emplace(kSheet, sheet);
            model->getStyleFileVectorForRelease().push_back(std::move(list));
        }
    }

    FuzzLocalService local;
    local.model = model.get();
    local.cancelAfter = (flags & 4) != 0 && size > 0 ? data[size / 2] + 1 : 0;
    FuzzClientService client(config);
    BookParser parser(&config, &local, PlatformType::Mac, 0);
    BookReader reader(model, (flags & 8) == 0, "/fuzz/cache/", &config, &local, &client, &parser, false);
    XHTMLParser xhtml(&reader, (flags & 8) == 0, (flags & 16) != 0);
    reader.init((flags & 1) != 0);

    static_cast<void>(reader.startBlock(0));
    xhtml.clearStyleStack();
    const bool read
        = xhtml.readFile(File(kDocument), "Text/doc.xhtml", "/fuzz/book.epub?", "Text/doc.xhtml#a", nullptr);
    if (read && model->getOver()) {
        std::abort(); // a cancelled document never counts as read
    }
    static_cast<void>(reader.flushTextModel());
    reader.closeTextModel();
    model->setBlockPageMap(0, parser.getBlockPageMap());

    // The next block with the same parser starts afresh.
    model->setOver(false);
    local.cancelAfter = 0;
    files.setFile("/fuzz/Text/fixed.xhtml", "<html><body><p>one two</p></body></html>");
    static_cast<void>(reader.startBlock(1));
    xhtml.clearStyleStack();
    if (!xhtml.readFile(File("/fuzz/Text/fixed.xhtml"), "Text/fixed.xhtml", "/fuzz/book.epub?", std::string(),
                        nullptr)) {
        std::abort();
    }
    if (reader.getParagraphCounter() != 0 || xhtml.getReadState() != XHTMLParser::kReadOutside
        || !xhtml.getStyleStack().empty() || xhtml.getListState().listDepth != 0) {
        std::abort();
    }
    static_cast<void>(reader.flushTextModel());
    reader.closeTextModel();
    return 0;
}
