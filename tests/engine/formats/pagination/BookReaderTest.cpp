#include "engine/formats/pagination/BookReader.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/client/PlatformType.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParser.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xml/XMLParser.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixedWidthLocalService.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextRecordDecoder.h"

namespace {

using Record = TextRecordDecoder::Record;

ReadAreaConfig readerSettings()
{
    ReadAreaConfig config;
    config.screenWidth = 640;
    config.screenHeight = 840;
    config.readWidth = 600;
    config.readHeight = 800;
    config.textSize = 20;
    config.lineSpace = 4;
    config.wordSpace = 1;
    config.density = 1.0f;
    return config;
}

std::string pngHeader(uint32_t width, uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (const uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return bytes + std::string("\x08\x06\0\0\0\0\0\0\0\0", 10);
}

// The local name of an element ("opf:item" -> "item").
std::string localName(const char* tag)
{
    const std::string name = tag;
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The package document's path from META-INF/container.xml.
class ContainerReader : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        const char* path = attributeValue(attributes, "full-path");
        if (localName(tag) == "rootfile" && path != nullptr && opfPath.empty()) {
            opfPath = path;
        }
    }

    std::string opfPath;
};

// The manifest and spine of a package document: content files in reading order and the style sheets.
class PackageReader : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        const std::string name = localName(tag);
        const char* id = attributeValue(attributes, "id");
        const char* href = attributeValue(attributes, "href");
        const char* type = attributeValue(attributes, "media-type");
        if (name == "item" && id != nullptr && href != nullptr) {
            hrefs[id] = urlDecode(href);
            if (type != nullptr && std::string(type) == "text/css") {
                styleSheets.push_back(urlDecode(href));
            }
        } else if (name == "itemref") {
            if (const char* idref = attributeValue(attributes, "idref")) {
                spine.push_back(idref);
            }
        }
    }

    std::map<std::string, std::string> hrefs;
    std::vector<std::string> spine;
    std::vector<std::string> styleSheets;
};

// One pagination direction over a book model, as the parse driver builds it.
class Direction
{
public:
    Direction(const std::shared_ptr<BookModel>& model, const std::string& cacheFolder, bool forward = true)
        : m_config(readerSettings())
        , m_client(cacheFolder, m_config)
        , m_parser(&m_config, &m_local, PlatformType::Mac, 0)
        , m_reader(model, forward, cacheFolder + "/", &m_config, &m_local, &m_client, &m_parser, false)
        , m_xhtml(&m_reader, forward, false)
    { }

    FixedWidthLocalService& local() { return m_local; }
    BookParser& parser() { return m_parser; }
    BookReader& reader() { return m_reader; }
    XHTMLParser& xhtml() { return m_xhtml; }

    // Reads one block as the driver does; false when any step fails.
    bool readBlock(int32_t block, const std::string& filePrefix, const std::string& fileName)
    {
        m_xhtml.clearStyleStack();
        bool ok = m_reader.startBlock(block);
        ok = m_xhtml.readFile(File(filePrefix + fileName), fileName, filePrefix, std::string(), nullptr) && ok;
        ok = m_reader.flushTextModel() && ok;
        ok = m_reader.closeTextModel() && ok;
        m_reader.getBookModel()->setBlockPageMap(block, m_parser.getBlockPageMap());
        return ok;
    }

private:
    ReadAreaConfig m_config;
    FixedWidthLocalService m_local {10};
    RecordingClientService m_client;
    BookParser m_parser;
    BookReader m_reader;
    XHTMLParser m_xhtml;
};

class BookReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        BookInfo book;
        book.bookId = "book-reader-test";
        book.bookPath = m_folder.filePath("book.epub");
        m_model = std::make_shared<BookModel>(book);
        m_model->initBlockEntries(4);
        m_direction = std::make_unique<Direction>(m_model, m_folder.path());
    }

    BookReader& reader() { return m_direction->reader(); }

    std::string blockFile(int32_t block) const { return m_folder.filePath(std::to_string(block) + ".cache"); }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    std::shared_ptr<BookModel> m_model;
    std::unique_ptr<Direction> m_direction;
};

TEST_F(BookReaderTest, RecordsTheBlockAndItsParagraphs)
{
    const std::string document
        = m_folder.writeFile("ch1.xhtml", "<html><body><p>Hello <b>world</b></p><p>second\n line</p></body></html>");
    reader().init(true);
    ASSERT_TRUE(m_direction->readBlock(0, m_folder.path() + "/", "ch1.xhtml"));
    static_cast<void>(document);

    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(blockFile(0)), &records, &error)) << error;
    std::string text;
    std::vector<int32_t> kinds;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Text) {
            text += TextRecordDecoder::toUtf8(record.text);
        } else if (record.kind == Record::Kind::TextTypeBegin) {
            kinds.push_back(record.textType);
        }
    }
    EXPECT_EQ(text, "Hello worldsecond line");
    EXPECT_EQ(kinds, (std::vector<int32_t> {51, 28, 51}));
    EXPECT_EQ(m_model->getParagraphCount(0), 2);
    EXPECT_EQ(reader().getParagraphCounter(), 1);
    EXPECT_GE(m_model->getBlockPageCount(0), 1);
}

TEST_F(BookReaderTest, WithoutRecordingNoFileIsWrittenButLayoutAndImagesGoOn)
{
    m_model->setImageOriginalSize(2, 0, ImageSize(100, 50));
    reader().init(false);
    ASSERT_TRUE(reader().startBlock(2));
    reader().beginParagraph(51);
    reader().addData("text");
    reader().passDataToParser();
    reader().endParagraph();
    TextStyle style;
    const std::optional<ImageSize> size
        = reader().addImage(m_model->getBookInfo().bookPath, "OEBPS/a.png", style, -1, -1);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, ImageSize(100, 50));
    EXPECT_TRUE(reader().flushTextModel());
    EXPECT_FALSE(reader().closeTextModel());
    EXPECT_FALSE(File(blockFile(2)).exists());
    EXPECT_EQ(m_model->getForwardPageList(), (std::vector<int64_t> {200000}));
    EXPECT_EQ(m_model->getImagePath(2, 0), m_model->getBookInfo().bookPath + "?OEBPS/a.png");
    EXPECT_EQ(m_model->getParagraphCount(2), 0);
}

TEST_F(BookReaderTest, ImagesAreScaledByTheirCssSize)
{
    struct Case
    {
        const char* name;
        ImageSize intrinsic;
        std::vector<std::pair<int32_t, TextStyleLength>> lengths;
        int32_t maxWidth;
        ImageSize expected;
    };
    const Case cases[] = {
        {"no CSS size: fitted into the reading area", {1200, 600}, {}, -1, {600, 300}},
        {"width 50%", {400, 300}, {{TextStyle::kLengthWidth, {50, TextStyle::kUnitPercent}}}, -1, {300, 225}},
        {"width auto, height 2em",
         {100, 100},
         {{TextStyle::kLengthWidth, {TextStyle::kAutoValue, TextStyle::kUnitPx}},
          {TextStyle::kLengthHeight, {2, TextStyle::kUnitEm}}},
         -1,
         {40, 40}},
        {"height only", {400, 200}, {{TextStyle::kLengthHeight, {100, TextStyle::kUnitPx}}}, -1, {200, 100}},
        {"width and height",
         {400, 200},
         {{TextStyle::kLengthWidth, {30, TextStyle::kUnitPx}}, {TextStyle::kLengthHeight, {70, TextStyle::kUnitPx}}},
         -1,
         {30, 70}},
        {"within a maximum width", {400, 200}, {{TextStyle::kLengthWidth, {200, TextStyle::kUnitPx}}}, 50, {50, 25}},
        {"a zero-width fitted image", {1, 100000}, {{TextStyle::kLengthHeight, {10, TextStyle::kUnitPx}}}, -1, {0, 10}},
    };
    reader().init(false);
    ASSERT_TRUE(reader().startBlock(1));
    int32_t image = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_model->setImageOriginalSize(1, image, test.intrinsic);
        TextStyle style;
        for (const auto& [id, length] : test.lengths) {
            style.setLength(id, length);
        }
        const std::optional<ImageSize> size
            = reader().addImage("book.epub", "i" + std::to_string(image) + ".png", style, test.maxWidth, -1);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, test.expected);
        ImageSize recorded;
        ASSERT_TRUE(m_model->getImageThumbnailSize(1, image, &recorded));
        EXPECT_EQ(recorded, test.expected);
        ++image;
        EXPECT_EQ(reader().getImageIndex(), image);
    }
}

TEST_F(BookReaderTest, IntrinsicSizesComeFromHeadersOrThePlatform)
{
    ZipTestArchive archive;
    archive.add(zipMember("p.png", pngHeader(64, 32), 0));
    archive.add(zipMember("j.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\0'), 0));
    archive.add(zipMember("x.bin", "not an image at all, long enough for a header", 0));
    const std::string bookPath = m_folder.writeFile("book.epub", archive.finish());
    m_direction->local().setImageSize("j.jpg", ImageSize(300, 200));

    reader().init(true);
    ASSERT_TRUE(reader().startBlock(0));
    TextStyle style;
    EXPECT_EQ(reader().addImage(bookPath, "p.png", style, -1, -1), ImageSize(64, 32));
    EXPECT_EQ(reader().addImage(bookPath, "j.jpg", style, -1, -1), ImageSize(300, 200));
    EXPECT_EQ(reader().addImage(bookPath, "x.bin", style, -1, -1), std::nullopt);
    EXPECT_EQ(reader().addImage(bookPath, "missing.png", style, -1, -1), std::nullopt);
    // A second image of the same member is not read again.
    EXPECT_EQ(reader().addImage(bookPath, "j.jpg", style, -1, -1), ImageSize(300, 200));
    EXPECT_EQ(m_direction->local().imageSizeRequests().size(), 1u);
    EXPECT_EQ(reader().getImageIndex(), 3);
    EXPECT_EQ(m_model->getForwardPageList(), (std::vector<int64_t> {0, 1, 2}));
    ASSERT_TRUE(reader().flushTextModel());
    ASSERT_TRUE(reader().closeTextModel());
    std::vector<Record> records;
    ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(blockFile(0)), &records));
    std::vector<int32_t> numbers;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Image) {
            numbers.push_back(record.imageNumber);
        }
    }
    // Images without a size are recorded too; they keep the number the next image takes.
    EXPECT_EQ(numbers, (std::vector<int32_t> {0, 1, 2, 2, 2}));
}

// A block's cache file is emptied before the block is recorded again; one that cannot be emptied is reported
// with the reason and fails the block instead of growing by a second copy of the records.
TEST_F(BookReaderTest, BlockStartEmptiesTheOldFileOrReportsWhyItCannot)
{
    struct Case
    {
        const char* name;
        int32_t block;
        const char* oldContent; // null: no file; "/": a folder in place of the file
        bool started;
    };
    const Case cases[] = {
        {"no file yet", 0, nullptr, true},
        {"an old file", 1, "stale records of an earlier parse", true},
        {"a folder in place of the file", 2, "/", false},
    };
    reader().init(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = blockFile(c.block);
        if (c.oldContent != nullptr && std::string(c.oldContent) == "/") {
            m_folder.writeFile(std::to_string(c.block) + ".cache/keep", "x");
        } else if (c.oldContent != nullptr) {
            m_folder.writeFile(std::to_string(c.block) + ".cache", c.oldContent);
        }
        m_log->clear();
        testing::internal::CaptureStdout();
        const bool started = reader().startBlock(c.block);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, c.started);
        reader().beginParagraph(51);
        reader().addData("new");
        reader().endParagraph();
        EXPECT_EQ(reader().flushTextModel(), c.started);
        EXPECT_EQ(reader().closeTextModel(), c.started);

        const std::vector<LogLine> lines = m_log->linesWithTag("BookReader ");
        if (c.started) {
            std::vector<Record> records;
            ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(path), &records));
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(TextRecordDecoder::toUtf8(records[0].text), "new");
            EXPECT_EQ(printed, "");
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(printed,
                      "\xE6\x97\xA0\xE6\xB3\x95\xE6\x89\x93\xE5\xBC\x80\xE6\xAD\xA4\xE6\x96\x87\xE4\xBB\xB6\n"
                      "open fail errno = 21 reason = Is a directory \n");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].message, "delete fail : open fail reason = Is a directory errno = 21  " + path);
            EXPECT_EQ(readWholeFile(path + "/keep"), "x");
            EXPECT_EQ(m_model->getParagraphCount(c.block), 0);
        }
    }
}

TEST_F(BookReaderTest, PendingTextIsDroppedByANewParagraph)
{
    reader().init(true);
    ASSERT_TRUE(reader().startBlock(0));
    reader().beginParagraph(51);
    reader().addData("lost");
    reader().beginParagraph(51);
    reader().addData("kept");
    reader().addData("");
    reader().endParagraph();
    ASSERT_TRUE(reader().flushTextModel());
    ASSERT_TRUE(reader().closeTextModel());
    std::vector<Record> records;
    ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(blockFile(0)), &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(TextRecordDecoder::toUtf8(records[0].text), "kept");
}

// Every content file of every test book, in spine order, through the XHTML parser, the book reader and the
// page estimation, with style sheets linked from the book's cache as the package reader fills it.
TEST_F(BookReaderTest, EveryChapterOfEveryTestBookParses)
{
    const std::string folder = testDataPath("epub");
    std::vector<std::string> books;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (endsWith(entry->d_name, ".epub")) {
                books.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(books.begin(), books.end());
    ASSERT_GE(books.size(), 10u);
    std::size_t checkedBooks = 0;
    int checkedChapters = 0;

    for (const std::string& name : books) {
        SCOPED_TRACE(name);
        TempFolder cache;
        const std::string bookPath = cache.copyTestBook("epub/" + name);
        ContainerReader container;
        ASSERT_TRUE(container.readDocument(File(bookPath + "?META-INF/container.xml")));
        ASSERT_FALSE(container.opfPath.empty());
        PackageReader package;
        ASSERT_TRUE(package.readDocument(File(bookPath + "?" + container.opfPath)));
        const std::size_t slash = container.opfPath.rfind('/');
        const std::string filePrefix
            = bookPath + "?" + (slash == std::string::npos ? std::string() : container.opfPath.substr(0, slash + 1));

        BookInfo book;
        book.bookId = name;
        book.bookPath = bookPath;
        auto model = std::make_shared<BookModel>(book);
        for (const std::string& id : package.spine) {
            ASSERT_EQ(package.hrefs.count(id), 1u) << id;
            model->getHtmlFileNames().push_back(package.hrefs[id]);
        }
        ASSERT_FALSE(model->getHtmlFileNames().empty());
        model->initBlockEntries(model->getHtmlFileCount());
        for (const std::string& sheet : package.styleSheets) {
            StyleMap map;
            CSSService service;
            MutexLock lock(model->getFontMutex());
            std::unique_ptr<StyleList> list = service.parseFile(filePrefix + sheet, &map, &model->getFontFaceMap());
            if (list != nullptr) {
                model->getStyleFileCache().emplace(filePrefix + sheet, map);
                model->getStyleFileVectorForRelease().push_back(std::move(list));
            }
        }

        Direction direction(model, cache.path());
        direction.reader().init(true);
        m_log->clear();
        int64_t content = 0; // characters and images
        int chapters = 0;
        for (int32_t block = 0; block < model->getHtmlFileCount(); ++block) {
            SCOPED_TRACE(model->getHtmlFileNames()[block]);
            const std::string& fileName = model->getHtmlFileNames()[block];
            if (!File(filePrefix + fileName).exists()) {
                // A preview book lists chapters it does not hold: such a block fails, nothing else.
                EXPECT_FALSE(direction.readBlock(block, filePrefix, fileName));
                continue;
            }
            ++chapters;
            ASSERT_TRUE(direction.readBlock(block, filePrefix, fileName));
            std::vector<Record> records;
            std::string error;
            ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(cache.filePath(std::to_string(block) + ".cache")),
                                                  &records, &error))
                << error;
            for (const Record& record : records) {
                if (record.kind == Record::Kind::Text) {
                    content += static_cast<int64_t>(record.text.size());
                } else if (record.kind == Record::Kind::Image) {
                    ++content;
                }
            }
            EXPECT_GE(model->getBlockPageCount(block), 1);
        }
        EXPECT_EQ(content > 0, chapters > 0);
        for (const LogLine& line : m_log->lines()) {
            EXPECT_NE(line.slot, 8) << line.tag << line.message; // no error line
        }
        ++checkedBooks;
        checkedChapters += chapters;
    }
    EXPECT_EQ(checkedBooks, books.size());
    EXPECT_GT(checkedChapters, 50);
}

} // namespace
