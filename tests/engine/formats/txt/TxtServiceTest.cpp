#include "engine/formats/txt/TxtService.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "tests/support/BookTextProbe.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextRecordDecoder.h"

namespace fs = std::filesystem;

namespace {

// The chapter template and style sheet as the reader prepares them.
const std::string kTemplate = "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
                              "xml:lang=\"zh-CN\"><head><meta http-equiv=\"Content-Type\" "
                              "content=\"application/xhtml+xml; charset=utf-8\" /><link href=\"Txt.css\" "
                              "rel=\"stylesheet\" type=\"text/css\"/></head><body>";
// How the reader ends a chapter file it made.
const std::string kChapterTail = "</body></html>\n<!-- chapter file 2 -->\n";
const std::string kStyleSheet = "p {\n    font-size: 1.0em;\n    line-height: 1.5em;\n"
                                "    text-align: justify;\n}\n";
// The chapter words of the reader's configuration.
const std::string kFirstWord = "第";
const std::vector<std::string> kMeasureWords = {"节", "章", "篇", "卷", "部"};
const std::vector<std::string> kStartsWithWords = {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"};

const std::string kReplacement = "\xEF\xBF\xBD";

void useReaderChapterWords()
{
    EngineSettings::setTxtParseConfig(kFirstWord, kMeasureWords, kStartsWithWords);
}

struct Entry
{
    std::string title;
    std::string href;
    bool operator==(const Entry& other) const { return title == other.title && href == other.href; }
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << entry.title << " -> " << entry.href;
}

// One opened TXT book, driven the way the reader drives it: the book data service with a client service over
// the cache folder `cache` (which ends with "/").
class Reader
{
public:
    Reader(const std::string& bookPath, const std::string& cache, const std::string& templatePath,
           const std::string& bookId)
    {
        m_book.bookId = bookId;
        m_book.bookPath = bookPath;
        m_book.bookTitle = "The Book";
        ReadAreaConfig config;
        config.screenWidth = 440;
        config.screenHeight = 340;
        config.readWidth = 400;
        config.readHeight = 300;
        config.textSize = 20;
        m_client = std::make_unique<RecordingClientService>(cache, config, 10, "book");
        m_service = std::make_unique<BookDataService>(&m_book, templatePath, m_client.get(), PlatformType::Mac,
                                                      &m_error, false);
    }
    ~Reader() { m_service->clear(); }

    // init, then the preparation of pagination when it succeeded.
    bool open()
    {
        if (!m_service->init(&m_error)) {
            return false;
        }
        EXPECT_EQ(m_service->initParseInfo(), 0);
        m_service->initParseComponent();
        return true;
    }

    std::vector<Entry> contents()
    {
        std::vector<Entry> entries;
        const Catalog* root = m_service->readCatalog();
        if (root != nullptr && root->getChildren() != nullptr) {
            for (const auto& child : *root->getChildren()) {
                entries.push_back({child->getTitle(), child->getHref()});
            }
        }
        return entries;
    }

    int32_t pageCount() { return BookParserFinishedData(m_book).getTotalPageCount(); }
    const BookInfo& book() const { return m_book; }
    std::shared_ptr<BookModel> model() { return getBookModel(m_book); }
    BookDataService& service() { return *m_service; }
    RecordingClientService& client() { return *m_client; }
    const std::string& error() const { return m_error; }

private:
    BookInfo m_book;
    std::string m_error;
    std::unique_ptr<RecordingClientService> m_client;
    std::unique_ptr<BookDataService> m_service;
};

class TxtServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        useReaderChapterWords();
        m_templatePath = m_folder.writeFile("xhtml.temp", kTemplate + "\r\n");
    }

    // A cache folder with the chapter style sheet in it, as the reader prepares it; ends with "/".
    std::string cacheFolder(const std::string& name)
    {
        m_folder.writeFile(name + "/Txt.css", kStyleSheet);
        return m_folder.filePath(name) + "/";
    }

    std::unique_ptr<Reader> reader(const std::string& bookPath, const std::string& cache)
    {
        static int counter = 0;
        return std::make_unique<Reader>(bookPath, cache, m_templatePath, "txt-test-" + std::to_string(++counter));
    }

    // The lines of a catalogue file.
    static std::vector<std::string> fileLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    // The catalogue's last line for the book file as it is now.
    static std::string bookLine(const std::string& bookPath)
    {
        struct stat info = {};
        EXPECT_EQ(stat(bookPath.c_str(), &info), 0);
        return "size=" + std::to_string(info.st_size) + ";mtime=" + std::to_string(info.st_mtime);
    }

    int countLog(const std::string& message) const
    {
        int count = 0;
        for (const LogLine& line : m_log->lines()) {
            if (line.message == message) {
                ++count;
            }
        }
        return count;
    }

    // The text of every paragraph of a block as the text model recorded it.
    static std::string blockText(const std::string& cache, int32_t block)
    {
        std::vector<TextRecordDecoder::Record> records;
        std::string error;
        EXPECT_TRUE(
            TextRecordDecoder::decode(readWholeFile(cache + std::to_string(block) + ".cache"), &records, &error))
            << error;
        std::string text;
        for (const auto& record : records) {
            if (record.kind == TextRecordDecoder::Record::Kind::Text) {
                text += TextRecordDecoder::toUtf8(record.text);
            }
        }
        return text;
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::string m_templatePath;
};

// --- title detection ---

TEST(TxtServiceTitles, ChapterTitlesAreFoundByTheConfiguredWords)
{
    installEngineTestPlatform();
    useReaderChapterWords();
    BookInfo book;
    book.bookPath = "/books/t.txt";
    TxtService service(&book, "", nullptr, PlatformType::Mac, nullptr, 0);
    service.initChapterWords();

    const std::string ideographic = "\xE3\x80\x80";
    struct Case
    {
        std::string line;
        bool title;
        int32_t titleStart;
    };
    const Case cases[] = {
        {"第一章 风起", true, 0},
        {"第十二节", true, 0},
        {"第十二回", false, 0},
        {"第一个人 走了", true, 0}, // the space counts as a measure word after "第"
        {"第二十三章", true, 0},
        {ideographic + ideographic + "第三卷", true, 6},
        {ideographic + "第三卷", false, 0},
        {"——第一章", true, 6},
        {"1. Introduction", true, 0},
        {"12、开端", true, 0},
        {"一章", true, 0},
        {"12节", true, 0},
        {"1234567.x", true, 0},
        {"3.1415926", false, 0},
        {"1234", false, 0},
        {"12345678", false, 0},
        {"卷一 第三章", true, 0},
        {"正文 第一章", false, 0},
        {"零章", false, 0},
        {"\xEF\xBC\x91. x", false, 0}, // a full-width digit is no numeral
        {"Chapter 1", false, 0},
        {"第第第", false, 0},
        {"", false, 0},
        {"第一章 " + std::string(50, 'a'), true, 0}, // 60 bytes
        {"第一章 " + std::string(51, 'a'), false, 0}, // 61 bytes
        {"1. " + std::string(58, 'a'), false, 0}, // 61 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t titleStart = -1;
        EXPECT_EQ(service.isChapterTitle(c.line, &titleStart), c.title);
        if (c.title) {
            EXPECT_EQ(titleStart, c.titleStart);
        }
    }

    // Only the configured measure words count.
    EngineSettings::setTxtParseConfig(kFirstWord, {"回"}, {});
    service.initChapterWords();
    int32_t titleStart = -1;
    EXPECT_TRUE(service.isChapterTitle("第十二回", &titleStart));
    EXPECT_FALSE(service.isChapterTitle("一章", &titleStart));
}

TEST(TxtServiceTitles, CharacterLengthComesFromTheLeadByte)
{
    struct Case
    {
        std::string line;
        int32_t position;
        std::string character;
        int32_t next;
    };
    const Case cases[] = {
        {"\xE0\xA0\x80z", 0, "\xE0\xA0\x80", 3},
        {"\xF0\x9F\x98\x80z", 0, "\xF0\x9F\x98\x80", 4},
        {"\xC3\xA9", 0, "\xC3\xA9", 2},
        {"\x80z", 0, "\x80", 1},
        {"a\xE4", 1, "\xE4", 4}, // cut at the end of the line; the position still moves by three
        {"ab", 2, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        int32_t position = c.position;
        std::string character;
        EXPECT_EQ(TxtService::nextCharacter(&position, &character, c.line), c.next);
        EXPECT_EQ(position, c.next);
        EXPECT_EQ(character, c.character);
    }
}

// --- catalogue ---

TEST_F(TxtServiceTest, ScanWritesTheCatalogueAndReopeningLoadsIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Title, then the text the title's block starts after ("" for offset 0).
        std::vector<std::pair<std::string, std::string>> chapters;
    };
    const Case cases[] = {
        {"no title", "just text\nmore text", {}},
        {"first line is a title",
         "第一章 风起\n正文一\n\n\n第二章 雨落\r\n正文二",
         {{"第一章 风起", ""}, {"第二章 雨落", "正文一\n"}}},
        {"text before the first title and a title holding \";\"",
         "前言\n\n第一章 甲;乙\n内容\n  \t\n第二章 丙",
         {{"第一章 甲;乙", "前言\n"}, {"第二章 丙", "\t\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string book = folder.writeFile("b.txt", c.text);
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";

        std::vector<std::string> catalogue = {"Start;0;/b_0.html"};
        std::vector<Entry> contents = {{"Start", "/b_0.html"}};
        for (std::size_t i = 0; i < c.chapters.size(); ++i) {
            const std::string& after = c.chapters[i].second;
            const std::size_t offset = after.empty() ? 0 : c.text.find(after) + after.size();
            const std::string name = "/b_" + std::to_string(i + 1) + ".html";
            catalogue.push_back(c.chapters[i].first + ";" + std::to_string(offset) + ";" + name);
            contents.push_back({c.chapters[i].first, name});
        }
        catalogue.push_back(bookLine(book));

        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening == 0 ? "first opening" : "second opening");
            m_log->clear();
            auto opened = reader(book, cache);
            ASSERT_TRUE(opened->open()) << opened->error();
            EXPECT_EQ(countLog("catalog index file is not exist !!"), opening == 0 ? 1 : 0);
            EXPECT_EQ(countLog("catalog index file is exist !!"), opening == 0 ? 0 : 1);
            EXPECT_EQ(countLog("catalog index file is not usable, scan the book again"), 0);
            EXPECT_EQ(fileLines(cache + "b.d"), catalogue);
            EXPECT_EQ(opened->contents(), contents);
            const std::shared_ptr<BookModel> model = opened->model();
            ASSERT_EQ(model->getHtmlFileCount(), static_cast<int32_t>(contents.size()));
            for (std::size_t i = 0; i < contents.size(); ++i) {
                EXPECT_EQ(model->getHtmlFileNames()[i], contents[i].href);
                EXPECT_EQ(model->getCatalogHtmlAddressBlockIndexMap()[contents[i].href], static_cast<int32_t>(i));
            }
            EXPECT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        }
    }
}

// Block 0 stays the "Start" chapter even when nothing but blanks precede the first title: every chapter keeps the
// block number it had, so reading positions, bookmarks and highlights stored (or synced from another device) before
// the catalogue was scanned again still open at their place. It shows nothing, so it has no page: the book opens on
// its first chapter, its title then its text, and the "Start" entry and places stored in block 0 lead there too.
TEST_F(TxtServiceTest, BlankOpeningBeforeTheFirstTitleKeepsBlockZeroWithoutAPage)
{
    const std::string ideographic = "\xE3\x80\x80";
    const struct
    {
        const char* name;
        std::string opening;
    } cases[] = {
        {"the title on the first line", ""},
        {"blank lines before the title", "\n\r\n\n"},
        {"lines of blanks before the title", "\t\n" + ideographic + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        const std::string book = folder.writeFile("b.txt", c.opening + "第一章 风起\nA&B\nc<d\n");
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        EXPECT_EQ(opened->contents(), std::vector<Entry>({{"Start", "/b_0.html"}, {"第一章 风起", "/b_1.html"}}));
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        EXPECT_EQ(readWholeFile(cache + "b_0.html"), kTemplate + kChapterTail);
        // The title's own paragraph stays, empty, so that the paragraphs after it keep their places.
        EXPECT_EQ(readWholeFile(cache + "b_1.html"),
                  kTemplate + "<h4>第一章 风起</h4>\n<p></p>\n<p>A&amp;B</p>\n<p>c&lt;d</p>\n" + kChapterTail);
        EXPECT_EQ(blockText(cache, 1), "第一章 风起A&Bc<d");

        EXPECT_EQ(opened->model()->getBlockPageCount(0), 0);
        const PageAddress first(1, 0);
        EXPECT_EQ(opened->client().finishedParts(), std::vector<PageAddress> {first});
        BookParserFinishedData results(opened->book());
        PageAddress page;
        results.getPageAddressByPageIndex(1, &page);
        EXPECT_EQ(page, first);
        EXPECT_EQ(results.getPageIndexByAddress("/b_0.html"), std::optional<PageAddress>(first));
        results.getPageAddressByNumber(Position(0, 0, 0).getCurrentNumber(), &page);
        EXPECT_EQ(page, first);
        const Catalog* chapter = results.getCatalogByPageIndex(first);
        ASSERT_NE(chapter, nullptr);
        EXPECT_EQ(chapter->getTitle(), "第一章 风起");
    }
}

// Chapter files of an earlier build end with the bare closing tags: when the book is parsed anew (its paragraph
// cache is of that build too), they are made again, so that the book opens as this build makes it.
TEST_F(TxtServiceTest, ChapterFilesOfAnEarlierBuildAreMadeAgain)
{
    const std::string cache = cacheFolder("cache");
    const std::string book = m_folder.writeFile("b.txt", "第一章 风起\nA&B\n");
    {
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        ASSERT_EQ(opened->model()->getBlockPageCount(0), 0);
        // As an earlier build left them: the book's name on the opening, the title twice, no paragraph cache.
        m_folder.writeFile("cache/b_0.html", kTemplate + "<h4>The Book</h4>\n</body></html>");
        m_folder.writeFile("cache/b_1.html",
                           kTemplate + "<h4>第一章 风起</h4>\n<p>第一章 风起</p>\n<p>A&amp;B</p>\n</body></html>");
        fs::remove(opened->client().getParagraphCachePath());
    }
    auto opened = reader(book, cache);
    ASSERT_TRUE(opened->open()) << opened->error();
    ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
    EXPECT_EQ(readWholeFile(cache + "b_0.html"), kTemplate + kChapterTail);
    EXPECT_EQ(blockText(cache, 1), "第一章 风起A&B");
    EXPECT_EQ(opened->model()->getBlockPageCount(0), 0);
}

// A book without text still opens, on one page showing the book's title.
TEST_F(TxtServiceTest, BookWithoutTextOpensOnItsTitle)
{
    for (const std::string text : {"", "\n \t\n\n"}) {
        SCOPED_TRACE("\"" + text + "\"");
        TempFolder folder;
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        auto opened = reader(folder.writeFile("b.txt", text), cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        EXPECT_EQ(opened->contents(), std::vector<Entry>({{"Start", "/b_0.html"}}));
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        EXPECT_EQ(readWholeFile(cache + "b_0.html"), kTemplate + "<h4>The Book</h4>\n" + kChapterTail);
        EXPECT_EQ(opened->pageCount(), 1);
        EXPECT_EQ(opened->client().finishedParts(), std::vector<PageAddress> {PageAddress(0, 0)});
    }
}

TEST_F(TxtServiceTest, UnusableCatalogueIsReplacedByANewScan)
{
    const std::string text = "前言\n第一章 风起\n正文\n第二章 雨落\n正文";
    struct Case
    {
        const char* name;
        // Turns the catalogue's content into the damaged one.
        std::string (*damage)(const std::string& catalogue);
    };
    const Case cases[] = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut short", [](const std::string& d) { return d.substr(0, d.size() - 3); }},
        {"cut at a line end", [](const std::string& d) { return d.substr(0, d.find('\n') + 1); }},
        {"made from another file",
         [](const std::string& d) { return d.substr(0, d.rfind("size=")) + "size=1;mtime=2\n"; }},
        {"a line without fields", [](const std::string& d) { return "garbage\n" + d; }},
        {"renumbered names",
         [](const std::string& d) {
             std::string changed = d;
             changed.replace(changed.find("/b_1.html"), 9, "/b_7.html");
             return changed;
         }},
        {"offset beyond the book",
         [](const std::string& d) {
             std::string changed = d;
             const std::size_t at = changed.find(";/b_2.html");
             const std::size_t start = changed.rfind(';', at - 1) + 1;
             changed.replace(start, at - start, "99999");
             return changed;
         }},
        {"no offset",
         [](const std::string& d) {
             std::string changed = d;
             changed.replace(changed.find("Start;0;"), 8, "Start;;");
             return changed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string book = folder.writeFile("b.txt", text);
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        std::string catalogue;
        std::vector<Entry> contents;
        {
            auto first = reader(book, cache);
            ASSERT_TRUE(first->open()) << first->error();
            ASSERT_EQ(first->service().startParse(0), BookDataService::kParseSucceeded) << first->error();
            contents = first->contents();
            catalogue = readWholeFile(cache + "b.d");
        }
        ASSERT_TRUE(fs::exists(cache + "book.p"));
        ASSERT_EQ(contents.size(), 3u);
        std::ofstream(cache + "b.d", std::ios::binary | std::ios::trunc) << c.damage(catalogue);

        m_log->clear();
        auto second = reader(book, cache);
        ASSERT_TRUE(second->open()) << second->error();
        EXPECT_EQ(countLog("catalog index file is exist !!"), 1);
        EXPECT_EQ(countLog("catalog index file is not usable, scan the book again"), 1);
        EXPECT_FALSE(fs::exists(cache + "book.p")) << "the paragraph cache was made for the old catalogue";
        EXPECT_EQ(second->contents(), contents);
        EXPECT_EQ(readWholeFile(cache + "b.d"), catalogue);
        EXPECT_EQ(second->service().startParse(0), BookDataService::kParseSucceeded) << second->error();
    }
}

TEST_F(TxtServiceTest, UnreadableBookFailsToOpenAndStoresNothing)
{
    const std::string cache = cacheFolder("cache");
    fs::create_directory(m_folder.filePath("folder.txt"));
    for (const std::string name : {"missing.txt", "folder.txt"}) {
        SCOPED_TRACE(name);
        auto opened = reader(m_folder.filePath(name), cache);
        EXPECT_FALSE(opened->open());
        EXPECT_NE(opened->error().find("cannot read the book file"), std::string::npos) << opened->error();
        EXPECT_TRUE(opened->contents().empty());
    }
    EXPECT_FALSE(fs::exists(cache + "missing.d"));
    EXPECT_FALSE(fs::exists(cache + "folder.d"));
}

TEST_F(TxtServiceTest, ServiceWithoutClientOnlyAnswersMetadata)
{
    const std::string book = m_folder.writeFile("b.txt", "第一章 风起\n正文\n");
    const auto before = std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator());
    BookInfo info;
    info.bookId = "txt-metadata";
    info.bookPath = book;
    info.bookType = BookInfo::kTxtBook;
    {
        TxtService service(&info, m_templatePath, nullptr, PlatformType::Windows, nullptr, 0);
        std::string error;
        EXPECT_TRUE(service.init(&error)) << error;
        EXPECT_TRUE(service.readMetainfo());
        EXPECT_EQ(service.getCoverPath(), "");
        EXPECT_EQ(service.readModel(0), -1);
        service.clear();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), before);

    info.bookPath = m_folder.filePath("missing.txt");
    TxtService missing(&info, m_templatePath, nullptr, PlatformType::Windows, nullptr, 0);
    std::string error;
    EXPECT_FALSE(missing.init(&error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TxtServiceTest, ContentsAddressStartsTheParseAtItsChapter)
{
    const std::string cache = cacheFolder("cache");
    std::string text;
    for (int chapter = 1; chapter <= 4; ++chapter) {
        text += "第" + std::to_string(chapter) + "章\n";
        for (int line = 0; line < 30; ++line) {
            text += "这是第" + std::to_string(chapter) + "章的正文，一行又一行。\n";
        }
    }
    const std::string book = m_folder.writeFile("b.txt", text);
    auto opened = reader(book, cache);
    ASSERT_TRUE(opened->open()) << opened->error();
    const std::vector<Entry> contents = opened->contents();
    ASSERT_EQ(contents.size(), 5u);

    EXPECT_EQ(opened->service().startParseFromFile(contents[3].href), BookDataService::kParseSucceeded)
        << opened->error();
    ASSERT_FALSE(opened->client().finishedParts().empty());
    EXPECT_EQ(opened->client().finishedParts().front().blockIndex, 3);

    EXPECT_EQ(opened->service().startParseFromFile(contents[3].href + "#x"), BookDataService::kParseNoHandler);
    EXPECT_EQ(opened->error(), " error : can't find block index");
    EXPECT_EQ(opened->service().startParseFromFile("/b_9.html"), BookDataService::kParseNoHandler);
}

// A chapter file is written while its chapter is laid out from memory; one that cannot be written (a folder stands
// at its name) fails the parse, in either direction, with the text of a chapter that could not be made, and
// nothing of the parse is kept.
TEST_F(TxtServiceTest, ChapterFileThatCannotBeWrittenFailsTheParse)
{
    std::string text;
    for (int chapter = 1; chapter <= 4; ++chapter) {
        text += "第" + std::to_string(chapter) + "章\n";
        for (int line = 0; line < 30; ++line) {
            text += "这是第" + std::to_string(chapter) + "章的正文，一行又一行。\n";
        }
    }
    struct Case
    {
        const char* name;
        int32_t blocked; // the block whose chapter file cannot be written; the parse starts at block 2
        const char* error;
    };
    const Case cases[] = {
        {"forward", 3, "parserFileHandler exception : makeXHtmlParseForward fail "},
        {"backward", 1, "parserFileHandler exception : makeXHtmlParseBackward fail "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        const std::string book = folder.writeFile("b.txt", text);
        const std::string blocked = cache + "b_" + std::to_string(c.blocked) + ".html";
        fs::create_directory(blocked);
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        EXPECT_EQ(opened->service().startParse(Position(2, 0, 0).getCurrentNumber()), BookDataService::kParseFailed);
        EXPECT_EQ(opened->error(), c.error + blocked);
        EXPECT_FALSE(fs::exists(cache + "book.p"));

        fs::remove(blocked);
        ASSERT_EQ(opened->service().startParse(Position(2, 0, 0).getCurrentNumber()), BookDataService::kParseSucceeded)
            << opened->error();
        EXPECT_EQ(readWholeFile(blocked).substr(0, kTemplate.size()), kTemplate);
    }
}

// A parse cancelled while chapter files are being written leaves each chapter file whole or absent and no
// temporary beside them: the next opening trusts only whole files and lays the book out as an opening that was
// never cancelled does. The cancel lands at whatever point the parse has reached.
TEST_F(TxtServiceTest, CancelledParseLeavesOnlyWholeChapterFiles)
{
    const auto chapterFiles = [](const std::string& folder) {
        int count = 0;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            count += entry->path().extension() == ".html" ? 1 : 0;
        }
        return count;
    };
    std::string text;
    for (int chapter = 1; chapter <= 40; ++chapter) {
        text += "第" + std::to_string(chapter) + "章\n";
        for (int line = 0; line < 20; ++line) {
            text += "这是第" + std::to_string(chapter) + "章的正文，一行又一行。\n";
        }
    }
    const std::string book = m_folder.writeFile("b.txt", text);
    int32_t pages = 0;
    {
        auto opened = reader(book, cacheFolder("whole"));
        ASSERT_TRUE(opened->open()) << opened->error();
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        pages = opened->pageCount();
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string cache = cacheFolder("cancelled" + std::to_string(round));
        {
            auto opened = reader(book, cache);
            ASSERT_TRUE(opened->open()) << opened->error();
            // Cancelled once `round` * 8 chapter files are there (or once the parse has ended): the ticket makes the
            // cancel reach the parse even before it starts.
            const int64_t ticket = opened->service().newParseTicket();
            std::atomic<int32_t> result {-1};
            std::thread parse(
                [&]() { result = opened->service().startParse(Position(20, 0, 0).getCurrentNumber(), ticket); });
            while (result == -1 && chapterFiles(cache) < round * 8) {
                std::this_thread::yield();
            }
            opened->service().cancel();
            parse.join();
            // A parse the cancel reaches only after it saved its paragraph cache reports the cancel too.
            EXPECT_TRUE(result == BookDataService::kParseCancelled || result == BookDataService::kParseSucceeded)
                << result.load();
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(cache)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            EXPECT_EQ(name.find(".html."), std::string::npos); // no temporary left
            if (entry.path().extension() == ".html") {
                const std::string chapter = readWholeFile(entry.path().string());
                EXPECT_EQ(chapter.substr(0, kTemplate.size()), kTemplate);
                ASSERT_GE(chapter.size(), kChapterTail.size());
                EXPECT_EQ(chapter.substr(chapter.size() - kChapterTail.size()), kChapterTail);
            }
        }
        auto reopened = reader(book, cache);
        ASSERT_TRUE(reopened->open()) << reopened->error();
        ASSERT_EQ(reopened->service().startParse(0), BookDataService::kParseSucceeded) << reopened->error();
        EXPECT_EQ(reopened->pageCount(), pages);
    }
}

TEST_F(TxtServiceTest, ChapterStyleSheetShapesThePages)
{
    std::string text = "第一章 开始\n";
    for (int line = 0; line < 60; ++line) {
        text += "这是一段正文，用来填满几页纸。这是一段正文，用来填满几页纸。\n";
    }
    const std::string book = m_folder.writeFile("b.txt", text);
    fs::create_directory(m_folder.filePath("plain"));
    struct Case
    {
        std::string cache;
        std::size_t sheets;
        int32_t pages = 0;
    };
    Case cases[] = {{cacheFolder("styled"), 1}, {m_folder.filePath("plain") + "/", 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.cache);
        auto opened = reader(book, c.cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        EXPECT_EQ(opened->model()->getStyleFileCache().size(), c.sheets);
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        c.pages = opened->pageCount();
    }
    // A line height of 1.5em and the first-line indent take room.
    EXPECT_GT(cases[0].pages, cases[1].pages);
}

// --- real books ---

TEST_F(TxtServiceTest, SanguoHasTwentyChaptersAndPaginatesFromAnyPosition)
{
    const std::string book = m_folder.copyTestBook("txt/sanguo-utf8.txt");
    const std::string fromStart = cacheFolder("start");
    const std::string fromMiddle = cacheFolder("middle");
    int32_t pages = 0;
    {
        auto opened = reader(book, fromStart);
        ASSERT_TRUE(opened->open()) << opened->error();
        const std::vector<Entry> contents = opened->contents();
        ASSERT_EQ(contents.size(), 21u);
        EXPECT_EQ(contents[0].title, "Start");
        for (std::size_t i = 1; i < contents.size(); ++i) {
            EXPECT_EQ(contents[i].title.rfind("第" + std::to_string(i) + "章 ", 0), 0u) << contents[i].title;
        }
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        pages = opened->pageCount();
        EXPECT_GT(pages, 20);
    }
    {
        auto opened = reader(book, fromMiddle);
        ASSERT_TRUE(opened->open()) << opened->error();
        ASSERT_EQ(opened->service().startParse(Position(10, 3, 0).getCurrentNumber()), BookDataService::kParseSucceeded)
            << opened->error();
        EXPECT_EQ(opened->pageCount(), pages);
    }

    // Reopening uses the catalogue and the paragraph cache: nothing is scanned or written again.
    m_log->clear();
    {
        auto opened = reader(book, fromStart);
        ASSERT_TRUE(opened->open()) << opened->error();
        ASSERT_EQ(opened->service().startParse(Position(5, 0, 0).getCurrentNumber()), BookDataService::kParseSucceeded)
            << opened->error();
        EXPECT_EQ(opened->pageCount(), pages);
    }
    EXPECT_EQ(countLog("catalog index file is exist !!"), 1);
    EXPECT_EQ(countLog("catalog index file is not usable, scan the book again"), 0);
    EXPECT_EQ(countLog("CacheType : file"), 1);
    EXPECT_EQ(countLog("TxtService::makeCatalogResultFile start......"), 0);
    for (const LogLine& line : m_log->lines()) {
        EXPECT_EQ(line.message.rfind("loadContentToXHtmlFile success", 0), std::string::npos) << line.message;
    }

    // A touched book file is scanned again, and its chapters are made again.
    fs::last_write_time(book, fs::last_write_time(book) + std::chrono::seconds(100));
    m_log->clear();
    {
        auto opened = reader(book, fromStart);
        ASSERT_TRUE(opened->open()) << opened->error();
        EXPECT_EQ(countLog("catalog index file is not usable, scan the book again"), 1);
        EXPECT_FALSE(fs::exists(fromStart + "book.p"));
        EXPECT_FALSE(fs::exists(fromStart + "sanguo-utf8_1.html"));
        EXPECT_EQ(opened->contents().size(), 21u);
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        EXPECT_EQ(opened->pageCount(), pages);
        EXPECT_EQ(countLog("CacheType : None"), 1);
    }
    EXPECT_EQ(fileLines(fromStart + "sanguo-utf8.d").back(), bookLine(book));
}

TEST_F(TxtServiceTest, ChangedBookUnderTheSameNameGetsNewChapters)
{
    const std::string cache = cacheFolder("cache");
    const std::string book = m_folder.writeFile("b.txt", "第一章 旧\n旧的正文\n");
    {
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
    }
    m_folder.writeFile("b.txt", "第一章 新\n新的正文\n第二章 又\n更多\n");
    fs::last_write_time(book, fs::last_write_time(book) + std::chrono::seconds(100));
    auto opened = reader(book, cache);
    ASSERT_TRUE(opened->open()) << opened->error();
    EXPECT_EQ(opened->contents(),
              std::vector<Entry>({{"Start", "/b_0.html"}, {"第一章 新", "/b_1.html"}, {"第二章 又", "/b_2.html"}}));
    ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
    EXPECT_EQ(blockText(cache, 1), "第一章 新新的正文");
}

// The chapters of an open book are those of the text it was opened on, whatever happens to its file afterwards that
// its size and modification time (in whole seconds) do not tell: a file touched without a change keeps the book
// readable, and a file rewritten at the same size within the second it was opened in never lends a chapter its
// new bytes at the places the scan found in the old ones.
TEST_F(TxtServiceTest, AnOpenBookReadsTheTextItWasOpenedOn)
{
    const std::string first = "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0 \xe7\x94\xb2\nold text one\n"; // 第一章 甲
    const std::string second = "\xe7\xac\xac\xe4\xba\x8c\xe7\xab\xa0 \xe4\xb9\x99\nold text two\n"; // 第二章 乙
    const std::string original = first + second;
    struct Case
    {
        const char* name;
        std::string changed; // the file's bytes after the opening
        int moved; // seconds the modification time moves by
    };
    const Case cases[] = {
        {"touched, the same bytes", original, 100},
        {"replaced by the same bytes", original, 0},
        {"rewritten at the same size in the same second", std::string(original.size(), 'z'), 0},
        {"rewritten with its chapters swapped in the same second", second + first, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        const std::string book = folder.writeFile("b.txt", original);
        const fs::file_time_type opened_at = fs::last_write_time(book);
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        folder.writeFile("b.txt", c.changed);
        fs::last_write_time(book, opened_at + std::chrono::seconds(c.moved));
        const auto parse = opened->service().startParse(0);
        EXPECT_EQ(parse, BookDataService::kParseSucceeded) << opened->error();
        if (parse != BookDataService::kParseSucceeded) {
            continue;
        }
        EXPECT_EQ(blockText(cache, 1), "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0 \xe7\x94\xb2old text one");
        EXPECT_EQ(blockText(cache, 2), "\xe7\xac\xac\xe4\xba\x8c\xe7\xab\xa0 \xe4\xb9\x99old text two");
    }
}

TEST_F(TxtServiceTest, MobyDickIsFewBlocksAndKeepsItsLastLine)
{
    const std::string original = readWholeFile(testDataPath("txt/moby-dick.txt"));
    ASSERT_FALSE(original.empty());
    {
        // The whole book: no line of it is a title of the reader's chapter words.
        auto opened = reader(m_folder.copyTestBook("txt/moby-dick.txt"), cacheFolder("whole"));
        ASSERT_TRUE(opened->open()) << opened->error();
        const std::size_t blocks = opened->contents().size();
        EXPECT_GE(blocks, 1u);
        EXPECT_LE(blocks, 10u);
    }

    // Its last 32 KiB (from a line start), as shipped (ending in a line with a form feed) and cut right after its
    // last text line: the end of the file is what decides whether the last line is kept.
    const std::string tail = original.substr(original.find('\n', original.size() - 32 * 1024) + 1);
    const std::string lastLine = "Copyright Page";
    const std::string cut = tail.substr(0, tail.rfind(lastLine) + lastLine.size());
    for (const std::string& text : {tail, cut}) {
        SCOPED_TRACE(text.size());
        TempFolder folder;
        const std::string book = folder.writeFile("moby-dick.txt", text);
        folder.writeFile("cache/Txt.css", kStyleSheet);
        const std::string cache = folder.filePath("cache") + "/";
        auto opened = reader(book, cache);
        ASSERT_TRUE(opened->open()) << opened->error();
        const auto blocks = static_cast<int32_t>(opened->contents().size());
        ASSERT_GE(blocks, 1);
        ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
        EXPECT_GT(opened->pageCount(), 10);
        const std::string last = blockText(cache, blocks - 1);
        ASSERT_GE(last.size(), lastLine.size());
        EXPECT_EQ(last.substr(last.size() - lastLine.size()), lastLine);
    }
}

TEST_F(TxtServiceTest, WholeSanguoHas120Chapters)
{
    const std::string book = m_folder.copyTestBook("txt/sanguo-full-utf8.txt");
    auto opened = reader(book, cacheFolder("cache"));
    ASSERT_TRUE(opened->open()) << opened->error();
    const std::vector<Entry> contents = opened->contents();
    ASSERT_EQ(contents.size(), 121u);
    for (std::size_t i = 1; i < contents.size(); ++i) {
        EXPECT_EQ(contents[i].title.rfind("第" + std::to_string(i) + "章", 0), 0u) << contents[i].title;
    }
}

TEST_F(TxtServiceTest, Gb18030BookGivenDirectlyShowsReplacementCharacters)
{
    const std::string book = m_folder.copyTestBook("txt/sanguo-gb18030.txt");
    const std::string cache = cacheFolder("cache");
    auto opened = reader(book, cache);
    ASSERT_TRUE(opened->open()) << opened->error();
    ASSERT_FALSE(opened->contents().empty());
    ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
    EXPECT_NE(readWholeFile(cache + "sanguo-gb18030_0.html").find(kReplacement), std::string::npos);
    EXPECT_GT(opened->pageCount(), 0);
}

// A TXT book as the shelf stores it on import: UTF-8 without byte-order mark. A UTF-8 file is copied as it is;
// a file in another encoding is decoded (with iconv here, not the shelf's code) and each line trimmed of white
// space, full-width spaces included, at both ends.
std::string importedText(const std::string& original, const char* encoding)
{
    if (encoding == nullptr) {
        return original.rfind("\xEF\xBB\xBF", 0) == 0 ? original.substr(3) : original;
    }
    std::string decoded;
    iconv_t converter = iconv_open("UTF-8", encoding);
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string input = original;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string output(input.size() * 2 + 16, '\0');
    char* out = output.data();
    std::size_t outLeft = output.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte that does not decode becomes U+FFFD.
            const std::size_t used = output.size() - outLeft;
            output.resize(used);
            output += "\xEF\xBF\xBD";
            output.resize(output.size() + inLeft * 2 + 16, '\0');
            out = output.data() + used + 3;
            outLeft = output.size() - used - 3;
            ++in;
            --inLeft;
        }
    }
    output.resize(output.size() - outLeft);
    iconv_close(converter);
    if (output.rfind("\xEF\xBB\xBF", 0) == 0) {
        output.erase(0, 3);
    }
    const auto isEdgeSpace = [](const std::string& line, std::size_t at) {
        return std::isspace(static_cast<unsigned char>(line[at])) != 0;
    };
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(start, end - start);
        bool trimmed = true;
        while (trimmed && !line.empty()) {
            trimmed = false;
            if (isEdgeSpace(line, 0)) {
                line.erase(0, 1);
                trimmed = true;
            } else if (line.rfind("\xE3\x80\x80", 0) == 0) {
                line.erase(0, 3);
                trimmed = true;
            }
            if (!line.empty() && isEdgeSpace(line, line.size() - 1)) {
                line.pop_back();
                trimmed = true;
            } else if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\xE3\x80\x80") == 0) {
                line.resize(line.size() - 3);
                trimmed = true;
            }
        }
        decoded += line + "\n";
        start = end + 1;
    }
    return decoded;
}

struct TxtBook
{
    const char* file;
    const char* encoding; // null for UTF-8
    // A long book is compared in `parts` parts cut at line ends (each a book of its own, parsed in a few seconds);
    // this is part `part` (from 0).
    int part = 0;
    int parts = 1;
};

// Part `part` of `parts` of a text, cut after the line end nearest each share.
std::string textPart(const std::string& text, int part, int parts)
{
    const auto cut = [&text, parts](int index) {
        if (index <= 0) {
            return std::size_t {0};
        }
        if (index >= parts) {
            return text.size();
        }
        const std::size_t lineEnd
            = text.find('\n', text.size() / static_cast<std::size_t>(parts) * static_cast<std::size_t>(index));
        return lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    };
    const std::size_t from = cut(part);
    return text.substr(from, cut(part + 1) - from);
}

// What a parse left of a TXT book, in one number (64-bit FNV-1a): the bytes of every block file, the paragraph
// address table and where every page starts. Stored positions point into all three.
uint64_t parseDigest(const std::string& cache, BookModel& model)
{
    uint64_t digest = 14695981039346656037ull;
    const auto add = [&digest](const std::string& bytes) {
        for (const char c : bytes) {
            digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    };
    add(std::to_string(model.getHtmlFileCount()) + " blocks;");
    for (int32_t block = 0; block < model.getHtmlFileCount(); ++block) {
        add(readWholeFile(cache + std::to_string(block) + ".cache"));
        for (int32_t p = 0; p < model.getParagraphCount(block); ++p) {
            add(std::to_string(model.getParagraphAddress(block, p)) + ",");
        }
        const std::shared_ptr<const BlockPageMap> pages = model.getBlockPageMap(block);
        add(";" + std::to_string(pages ? pages->pageCount : -1) + ":");
        if (pages) {
            for (const auto& page : pages->pages) {
                add(std::to_string(page.first) + "=" + std::to_string(page.second.getCurrentNumber()) + ",");
            }
        }
    }
    return digest;
}

class TxtBookTextTest : public TxtServiceTest, public ::testing::WithParamInterface<TxtBook>
{
protected:
    // What a parse of a text left: the text of every paragraph, in order, and its digest (parseDigest).
    struct ParsedText
    {
        std::string text;
        std::u16string paragraphs;
        uint64_t digest = 0;
    };

    // The case's part of its book, imported as the shelf imports it.
    std::string caseText() const
    {
        const TxtBook& param = GetParam();
        return textPart(importedText(readWholeFile(testDataPath(std::string("txt/") + param.file)), param.encoding),
                        param.part, param.parts);
    }

    // Parses `text` as a TXT book: null (and a failure) when it does not parse. What the last parse in the process
    // left is kept for the next case of the same text: the encodings of one book import to the same bytes, and
    // the two tests of one part read one parse when they run in one process.
    const ParsedText* parsed(const std::string& text)
    {
        static ParsedText last;
        static bool kept = false;
        if (kept && last.text == text) {
            return &last;
        }
        kept = false;
        const std::string book = m_folder.writeFile("book.txt", text);
        const std::string cache = cacheFolder("cache");
        auto opened = reader(book, cache);
        if (!opened->open() || opened->service().startParse(0) != BookDataService::kParseSucceeded) {
            ADD_FAILURE() << "the book does not parse: " << opened->error();
            return nullptr;
        }
        const std::shared_ptr<BookModel> model = opened->model();
        last.text = text;
        last.paragraphs.clear();
        for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
            std::vector<int64_t> addresses;
            for (int32_t p = 0; p < model->getParagraphCount(block); ++p) {
                addresses.push_back(model->getParagraphAddress(block, p));
            }
            for (const std::u16string& paragraph :
                 BookTextProbe::paragraphTexts(readWholeFile(cache + std::to_string(block) + ".cache"), addresses)) {
                last.paragraphs += paragraph;
            }
        }
        last.digest = parseDigest(cache, *model);
        kept = true;
        return &last;
    }
};

// Every character of a TXT book, imported as the shelf imports it, is in the paragraphs of its chapters, in
// order, and nothing else is (white space aside).
TEST_P(TxtBookTextTest, EveryCharacterReachesTheParagraphs)
{
    const std::string text = caseText();
    const ParsedText* parse = parsed(text);
    ASSERT_NE(parse, nullptr);
    const std::u16string& engine = parse->paragraphs;
    const std::u16string expected = BookTextProbe::nonBlank(text);
    if (engine != expected) {
        std::size_t at = 0;
        while (at < engine.size() && at < expected.size() && engine[at] == expected[at]) {
            ++at;
        }
        const std::size_t from = at > 40 ? at - 40 : 0;
        ADD_FAILURE() << "the paragraphs part from the book after " << at << " of " << expected.size()
                      << " characters (paragraphs hold " << engine.size()
                      << ")\n  book:       " << TextRecordDecoder::toUtf8(expected.substr(from, 120))
                      << "\n  paragraphs: " << TextRecordDecoder::toUtf8(engine.substr(from, 120));
    }
}

const TxtBook kTxtBooks[] = {
    {"moby-dick.txt", nullptr, 0, 6},
    {"moby-dick.txt", nullptr, 1, 6},
    {"moby-dick.txt", nullptr, 2, 6},
    {"moby-dick.txt", nullptr, 3, 6},
    {"moby-dick.txt", nullptr, 4, 6},
    {"moby-dick.txt", nullptr, 5, 6},
    {"sanguo-full-utf8.txt", nullptr, 0, 2},
    {"sanguo-full-utf8.txt", nullptr, 1, 2},
    {"sanguo-gb18030.txt", "GB18030"},
    {"sanguo-utf16be-bom.txt", "UTF-16"},
    {"sanguo-utf16le-bom.txt", "UTF-16"},
    {"sanguo-utf8-bom.txt", nullptr},
    {"sanguo-utf8.txt", nullptr},
};

INSTANTIATE_TEST_SUITE_P(SharedBooks, TxtBookTextTest, ::testing::ValuesIn(kTxtBooks),
                         [](const ::testing::TestParamInfo<TxtBook>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.rfind('.'));
                             if (info.param.parts > 1) {
                                 name += "_part" + std::to_string(info.param.part + 1);
                             }
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// The block files, paragraph addresses and page starts of every shared TXT book are those the engine has always
// made of it: positions stored in marks, notes and caches keep pointing where they did. (The English book's page
// starts moved once its lines could end after an em dash or a compound's hyphen; its records did not.)
TEST_P(TxtBookTextTest, RecordsAndPagesAreThoseOfEarlierBuilds)
{
    const TxtBook& param = GetParam();
    const ParsedText* parse = parsed(caseText());
    ASSERT_NE(parse, nullptr);
    const std::string name = std::string(param.file) + " " + std::to_string(param.part);
    const std::map<std::string, uint64_t> expected = {
        {"moby-dick.txt 0", 10527308238945200030ull},
        {"moby-dick.txt 1", 1902995270841920957ull},
        {"moby-dick.txt 2", 546112294880971481ull},
        {"moby-dick.txt 3", 8860297998556956623ull},
        {"moby-dick.txt 4", 2544869562675361970ull},
        {"moby-dick.txt 5", 2964915825027002610ull},
        {"sanguo-full-utf8.txt 0", 1738422836532645598ull},
        {"sanguo-full-utf8.txt 1", 3218423867293587086ull},
        // The same text in five encodings, imported as the shelf imports it.
        {"sanguo-gb18030.txt 0", 121862831885496919ull},
        {"sanguo-utf16be-bom.txt 0", 121862831885496919ull},
        {"sanguo-utf16le-bom.txt 0", 121862831885496919ull},
        {"sanguo-utf8-bom.txt 0", 121862831885496919ull},
        {"sanguo-utf8.txt 0", 121862831885496919ull},
    };
    ASSERT_EQ(expected.count(name), 1u) << name;
    EXPECT_EQ(parse->digest, expected.at(name)) << name;
}

// A text with every kind of line a TXT file brings: blank lines, CR LF, lone CR, tabs, leading blanks (ASCII and
// ideographic), a line of 20,000 characters, chapter titles, markup characters, control bytes and stray bytes.
TEST_F(TxtServiceTest, OddLinesGiveTheRecordsAndPagesOfEarlierBuilds)
{
    std::string text = "Before any title\r\n\r\n\tA tab\there & there < > \"quoted\" 'single'\r\n"
                       "   three leading blanks\rlone carriage return\r\r\n";
    text += "\xE3\x80\x80\xE3\x80\x80ideographic indent, then a form feed \x0C and a stray byte \xFF end\n";
    text += "第一章 风起\n\n\n";
    for (int i = 0; i < 2000; ++i) {
        text += "word&<>" + std::to_string(i % 10) + "  ";
    }
    text += "\n天下大势，分久必合，合久必分。\t&amp; &lt;\n";
    text += "1. Introduction\r\n";
    text += "   \n\t\n\xE3\x80\x80\n";
    text += "An ending line without a line end, U+FFFE \xEF\xBF\xBE and a cut character \xE4\xB8";
    const std::string book = m_folder.writeFile("odd.txt", text);
    const std::string cache = cacheFolder("cache");
    auto opened = reader(book, cache);
    ASSERT_TRUE(opened->open()) << opened->error();
    ASSERT_EQ(opened->service().startParse(0), BookDataService::kParseSucceeded) << opened->error();
    EXPECT_EQ(opened->model()->getHtmlFileCount(), 3);
    // (Its runs of two blanks no longer lose one where the reader's chunks of the chapter ended.)
    EXPECT_EQ(parseDigest(cache, *opened->model()), 4943079762543524876ull);
}

// The files the reader will build into its resources hold what the engine expects of them.
TEST(TxtServiceResources, ProductCopiesMatchWhatTheEngineExpects)
{
    const std::string folder = std::string(LUMIVEL_SOURCE_DIR) + "/engine/formats/txt/resources/";
    EXPECT_EQ(readWholeFile(folder + "xhtml.temp"), kTemplate + "\r\n");
    EXPECT_EQ(kTemplate.size(), 253u);
    EXPECT_EQ(readWholeFile(folder + "Txt.css"), kStyleSheet);

    std::string words;
    for (const std::string& word : kMeasureWords) {
        words += (words.empty() ? "" : ",") + word;
    }
    std::string starts;
    for (const std::string& word : kStartsWithWords) {
        starts += (starts.empty() ? "" : ",") + word;
    }
    EXPECT_EQ(readWholeFile(folder + "config.ini"),
              "[TxtParse]\nfirst=" + kFirstWord + "\nMeasureWords=" + words + "\nStartsWithWord=" + starts + "\n");
}

} // namespace
