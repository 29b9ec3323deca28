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
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "engine/foundation/xml/XMLParser.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/BookTextProbe.h"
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
    EXPECT_EQ(reader().getImageIndex(), 5);
    EXPECT_EQ(m_model->getForwardPageList(), (std::vector<int64_t> {0, 1, 4}));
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
    // Images without a size are recorded too, each with a number of its own: the next image does not take its
    // place (its path and size are not given to the one that failed).
    EXPECT_EQ(numbers, (std::vector<int32_t> {0, 1, 2, 3, 4}));
    EXPECT_EQ(m_model->getImagePath(0, 2), bookPath + "?x.bin");
    EXPECT_EQ(m_model->getImagePath(0, 4), bookPath + "?j.jpg");
}

// A drawing has no header that states its size: the platform sizes it, plain or compressed, by its name.
TEST_F(BookReaderTest, DrawingsAreSizedByThePlatform)
{
    const std::string drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"/>";
    const struct
    {
        const char* member;
        std::string bytes;
    } cases[] = {
        {"d.svg", drawing},
        {"Packed.SVGZ", gzipData(drawing)},
        {"plain.svgz", drawing},
    };
    ZipTestArchive archive;
    for (const auto& c : cases) {
        archive.add(zipMember(c.member, c.bytes, 0));
        m_direction->local().setImageSize(c.member, ImageSize(300, 200));
    }
    const std::string bookPath = m_folder.writeFile("book.epub", archive.finish());
    reader().init(true);
    ASSERT_TRUE(reader().startBlock(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(reader().addImage(bookPath, c.member, TextStyle(), -1, -1), ImageSize(300, 200));
    }
}

// A picture that does not load is an element of its paragraph, as the text model holds it: pagination counts it
// as the page layout does, so that the elements after it keep their numbers in page starts.
TEST_F(BookReaderTest, APictureThatDoesNotLoadIsCountedAsAnElementOfItsParagraph)
{
    ZipTestArchive archive;
    archive.add(zipMember("p.png", pngHeader(64, 32), 0));
    archive.add(zipMember("x.bin", "not an image at all, long enough for a header", 0));
    const std::string bookPath = m_folder.writeFile("book.epub", archive.finish());
    const auto element = [this] {
        Position position;
        m_direction->parser().getCurrentPosition(&position);
        return position.getElementIndex();
    };

    reader().init(true);
    ASSERT_TRUE(reader().startBlock(0));
    reader().beginParagraph(51);
    reader().startTextType(51);
    reader().addData("a");
    reader().passDataToParser();
    reader().flushData();
    const int32_t first = element();
    TextStyle style;
    ASSERT_TRUE(reader().addImage(bookPath, "p.png", style, -1, -1).has_value());
    EXPECT_EQ(element(), first + 1);
    EXPECT_EQ(reader().addImage(bookPath, "x.bin", style, -1, -1), std::nullopt);
    EXPECT_EQ(element(), first + 2);
    ASSERT_TRUE(reader().addImage(bookPath, "p.png", style, -1, -1).has_value());
    EXPECT_EQ(element(), first + 3);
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

// The widths a direction was given stay known from block to block, until either direction has the book's fonts
// registered (a style element's font faces): a CSS family may stand for another face then, so the next block asks
// them again.
TEST_F(BookReaderTest, WidthsAreAskedAgainAtTheBlockAfterEitherDirectionRegisteredFonts)
{
    m_folder.writeFile("ch.xhtml", "<html><body><p>abc</p></body></html>");
    reader().init(true);
    Direction backward(m_model, m_folder.path(), false);
    const auto measuredInBlock = [this](int32_t block) {
        const std::size_t before = m_direction->local().measuredTexts().size();
        EXPECT_TRUE(m_direction->readBlock(block, m_folder.path() + "/", "ch.xhtml"));
        return m_direction->local().measuredTexts().size() - before;
    };
    EXPECT_EQ(measuredInBlock(0), 3u);
    EXPECT_EQ(measuredInBlock(1), 0u);
    {
        MutexLock lock(m_model->getFontMutex());
        backward.reader().loadBookFonts(m_model->getFontFaceMap(), m_model->getRegisteredFontMap());
    }
    EXPECT_EQ(measuredInBlock(2), 3u);
    EXPECT_EQ(measuredInBlock(3), 0u);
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

// The reader copies each paragraph's text into room an earlier paragraph's pieces left: whatever the pieces before
// (longer, more of them, one longer than the room kept, some taken over, some written out mid-paragraph), a
// paragraph's records hold its own text, once.
TEST_F(BookReaderTest, EachParagraphRecordsItsOwnPieces)
{
    struct Piece
    {
        std::string text;
        bool taken = false; // handed over with takeData()
        bool flushAfter = false; // the pending text is written out after it, as before a region
    };
    const std::string longPiece(5000, 'L');
    const std::vector<std::vector<Piece>> paragraphs = {
        {{"a first piece with room to spare"}, {"and a second"}},
        {{"b"}},
        {{"0"}, {"1"}, {"2"}, {"3", true}, {"4"}, {"5"}, {"6"}, {"7"}, {"8", true}, {"9"}, {"10"}, {"11"}},
        {{"c"}, {"d"}},
        {{longPiece}, {"e", true}},
        {{"f"}},
        {{"gh", false, true}, {"ij"}, {longPiece, true, true}, {"k"}},
        {{"l", true}},
    };
    reader().init(true);
    ASSERT_TRUE(reader().startBlock(0));
    std::vector<std::string> expected;
    for (const std::vector<Piece>& paragraph : paragraphs) {
        reader().beginParagraph(51);
        std::string written;
        for (const Piece& piece : paragraph) {
            written += piece.text;
            if (piece.taken) {
                std::string text = piece.text;
                reader().takeData(std::move(text));
            } else {
                reader().addData(piece.text);
            }
            if (piece.flushAfter) {
                reader().passDataToParser();
                reader().flushData();
                expected.push_back(written);
                written.clear();
            }
        }
        reader().passDataToParser();
        reader().endParagraph();
        expected.push_back(written);
    }
    ASSERT_TRUE(reader().flushTextModel());
    ASSERT_TRUE(reader().closeTextModel());
    std::vector<Record> records;
    ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(blockFile(0)), &records));
    std::vector<std::string> texts;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Text) {
            texts.push_back(TextRecordDecoder::toUtf8(record.text));
        }
    }
    EXPECT_EQ(texts, expected);
}

// What a block's records hold for a reader of its pages: its text, whether a paragraph address reaches the
// first text (text before the first paragraph, or in a block without any, cannot be paged to), the list
// markers (list-style-type codes) in order and the number of images.
struct PagedBlock
{
    std::string text;
    bool textAddressed = true;
    std::vector<int32_t> markers;
    int images = 0;
};

PagedBlock pagedBlock(const std::string& bytes, const BookModel& model, int32_t block)
{
    PagedBlock paged;
    std::vector<Record> records;
    std::string error;
    EXPECT_TRUE(TextRecordDecoder::decode(bytes, &records, &error)) << error;
    const int64_t firstParagraph = model.getParagraphCount(block) > 0 ? model.getParagraphAddress(block, 0) : -1;
    bool firstText = true;
    for (const Record& record : records) {
        if (record.kind == Record::Kind::Text) {
            if (firstText) {
                paged.textAddressed = firstParagraph >= 0 && static_cast<int64_t>(record.offset) >= firstParagraph;
                firstText = false;
            }
            paged.text += TextRecordDecoder::toUtf8(record.text);
        } else if (record.kind == Record::Kind::Image) {
            ++paged.images;
        } else if (record.kind == Record::Kind::Style) {
            for (const TextRecordDecoder::StyleEntry& entry : record.styleEntries) {
                if (entry.key == TextStyle::kPropertyListStyleType) {
                    paged.markers.push_back(TextRecordDecoder::integerValue(entry));
                }
            }
        }
    }
    return paged;
}

// Text that no paragraph or run closes, text before an image that follows a closed paragraph, and list items
// that begin with an image: every character must reach the records, where a paragraph address reaches it; the
// code of a script element is no text of the book.
TEST_F(BookReaderTest, LooseTextAndListItemsStartingWithImagesReachThePages)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* text;
        std::vector<int32_t> markers;
        int images;
    };
    const Case cases[] = {
        // Each cell is a region of its row: no blank is added between cells.
        {"cells after a paragraph",
         "<p>a</p><table><tr><td>cell one</td><td>cell two</td></tr></table>",
         "acell onecell two",
         {},
         0},
        {"loose end of a section", "<section><p>a</p>Loose end</section>", "aLoose end", {}, 0},
        {"loose end of the body", "<p>a</p><span>b</span>tail", "abtail", {}, 0},
        {"script code is no text", "<p>a</p><script>var x = 1;</script><p>b</p>", "ab", {}, 0},
        {"loose text before an image",
         "<div><p>first</p>Loose caption <img src=\"a.png\"/></div>",
         "firstLoose caption ",
         {},
         1},
        {"list item starting with a missing image",
         "<ol><li><img src=\"missing.png\"/>Item text</li></ol>",
         "Item text",
         {5},
         0},
        {"list item starting with an image",
         "<ol><li><img src=\"a.png\"/>Item text</li><li>Next</li></ol>",
         "Item textNext",
         {5, 5},
         1},
    };
    ZipTestArchive archive;
    archive.add(zipMember("a.png", pngHeader(40, 20), 0));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        archive.add(zipMember("p" + std::to_string(i) + ".xhtml",
                              std::string("<html><body>") + cases[i].body + "</body></html>", 8));
    }
    const std::string bookPath = m_folder.writeFile("probes.epub", archive.finish());
    m_model->initBlockEntries(static_cast<int32_t>(std::size(cases)));
    reader().init(true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto block = static_cast<int32_t>(i);
        ASSERT_TRUE(m_direction->readBlock(block, bookPath + "?", "p" + std::to_string(i) + ".xhtml"));
        const PagedBlock paged = pagedBlock(readWholeFile(blockFile(block)), *m_model, block);
        EXPECT_EQ(paged.text, c.text);
        EXPECT_TRUE(paged.textAddressed);
        EXPECT_EQ(paged.markers, c.markers);
        EXPECT_EQ(paged.images, c.images);
    }
}

// Pictures in a row outside any paragraph, each as high as a good share of the page, among paragraphs of words,
// between runs of loose text and at a document's start and end: each picture is a paragraph of its own, ended
// before the next begins, so that no picture is carried into the next one's paragraph. Every page starts at an
// element of the block, later than the page before.
TEST_F(BookReaderTest, LoosePicturesInARowStartPagesAtTheirOwnElements)
{
    const std::string words = "<p>" + std::string(40, 'w') + " " + std::string(30, 'w') + " end</p>";
    const std::string two = "<img src=\"a.png\"/><img src=\"a.png\"/>";
    const std::string three = two + "<img src=\"a.png\"/>";
    std::string rows;
    for (int row = 0; row < 6; ++row) {
        rows += words + (row % 2 == 0 ? two : three);
    }
    const struct
    {
        const char* name;
        std::string body;
    } cases[] = {
        {"two or three between paragraphs", rows},
        {"between runs of loose text in a block", "<div>" + words + "Loose words " + three + " more loose words "
                                                      + two + " last" + words + "</div>" + words + two},
        {"at the start and the end", three + words + three},
    };
    ZipTestArchive archive;
    archive.add(zipMember("a.png", pngHeader(100, 300), 0));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        archive.add(zipMember("p" + std::to_string(i) + ".xhtml", "<html><body>" + cases[i].body + "</body></html>", 8));
    }
    const std::string bookPath = m_folder.writeFile("pictures.epub", archive.finish());
    m_model->initBlockEntries(static_cast<int32_t>(std::size(cases)));
    reader().init(true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto block = static_cast<int32_t>(i);
        ASSERT_TRUE(m_direction->readBlock(block, bookPath + "?", "p" + std::to_string(i) + ".xhtml"));
        const std::shared_ptr<const BlockPageMap> pages = m_direction->parser().getBlockPageMap();
        ASSERT_NE(pages, nullptr);
        EXPECT_GT(pages->pages.size(), 1U);
        std::optional<Position> before;
        for (const auto& [page, start] : pages->pages) {
            SCOPED_TRACE("page " + std::to_string(page));
            EXPECT_GE(start.getParagraphIndex(), 0);
            EXPECT_GE(start.getElementIndex(), 0);
            if (before) {
                EXPECT_LT(*before, start);
            }
            before = start;
        }
    }
}

// Shapes of markup whose text went missing, was glued to the wrong paragraph or was shown though hidden, and
// links that led nowhere: each document's paragraphs (white space removed, read the way the reader's paragraph
// decoder reads them) and where its anchors lead.
TEST_F(BookReaderTest, EveryWordOfAShapeReachesAParagraphOfItsOwn)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::vector<std::u16string> paragraphs;
        std::vector<std::pair<const char*, int32_t>> anchors; // id, the paragraph it leads to
    };
    const Case cases[] = {
        {"bare text before the first block", "Once upon a time<p>there was</p>", {u"Onceuponatime", u"therewas"}, {}},
        {"a body of bare text and line breaks", "One<br/>Two<br/>Three", {u"OneTwoThree"}, {}},
        {"text after a leading line break", "<br/>After<p>p</p>", {u"After", u"p"}, {}},
        {"bare text in a section", "<section>Intro<p>p</p></section>", {u"Intro", u"p"}, {}},
        {"a block inside a span", "<p>A <span>B<div>C</div> D</span> E</p>", {u"AB", u"C", u"DE"}, {}},
        {"a paragraph inside em", "<em><p>Inner</p></em> tail<p>next</p>", {u"Inner", u"tail", u"next"}, {}},
        {"a link around a div",
         "<p>Go <a href=\"#x\">to <div>there</div> now</a> end</p>",
         {u"Goto", u"there", u"nowend"},
         {}},
        {"a definition list after a heading",
         "<h2>Title</h2><dl><dt>Term</dt><dd>Definition</dd></dl>",
         {u"Title", u"Term", u"Definition"},
         {}},
        {"an aside after a paragraph", "<p>Text</p><aside>Note</aside><p>More</p>", {u"Text", u"Note", u"More"}, {}},
        {"blocks without a paragraph of their own",
         "<article><header>Head</header><main>Body<figure>F<figcaption>Cap</figcaption></figure></main>"
         "<footer>Foot</footer></article>",
         {u"Head", u"Body", u"F", u"Cap", u"Foot"},
         {}},
        {"hidden content",
         "<p>Shown</p><nav hidden=\"\"><p>Landmarks</p></nav><p style=\"display: none\">Gone</p>"
         "<div class=\"off\">Off</div><p>End</p>",
         {u"Shown", u"End"},
         {}},
        {"targets without text of their own",
         "<p>a</p><section id=\"s\"><h2 id=\"h\">Heading</h2><p>b <span id=\"n\">c</span></p></section>"
         "<a id=\"e\"/><div id=\"d\"><p>d</p></div><p>last</p><span id=\"end\"/>",
         {u"a", u"Heading", u"bc", u"", u"d", u"last"},
         {{"s", 1}, {"h", 1}, {"n", 2}, {"e", 4}, {"d", 4}, {"end", 5}}},
    };
    ZipTestArchive archive;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        archive.add(zipMember("s" + std::to_string(i) + ".xhtml",
                              std::string("<html><head><style>.off { display: none }</style></head><body>")
                                  + cases[i].body + "</body></html>",
                              8));
    }
    const std::string bookPath = m_folder.writeFile("shapes.epub", archive.finish());
    m_model->initBlockEntries(static_cast<int32_t>(std::size(cases)));
    reader().init(true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto block = static_cast<int32_t>(i);
        const std::string name = "s" + std::to_string(i) + ".xhtml";
        ASSERT_TRUE(m_direction->readBlock(block, bookPath + "?", name));
        std::vector<int64_t> addresses;
        for (int32_t p = 0; p < m_model->getParagraphCount(block); ++p) {
            addresses.push_back(m_model->getParagraphAddress(block, p));
        }
        const std::vector<std::u16string> paragraphs
            = BookTextProbe::paragraphTexts(readWholeFile(blockFile(block)), addresses);
        std::vector<std::string> texts;
        for (const std::u16string& paragraph : paragraphs) {
            texts.push_back(TextRecordDecoder::toUtf8(paragraph));
        }
        std::vector<std::string> expected;
        for (const std::u16string& paragraph : c.paragraphs) {
            expected.push_back(TextRecordDecoder::toUtf8(paragraph));
        }
        EXPECT_EQ(texts, expected);
        for (const auto& [id, paragraph] : c.anchors) {
            Position position;
            ASSERT_TRUE(m_model->getAddressPosition(name + "#" + id, &position)) << id;
            EXPECT_EQ(position.getParagraphIndex(), paragraph) << id;
        }
    }
}

// The text content of a document's body, in document order, without the text of script and style elements
// and of elements with the hidden attribute: what a reader of the book should find on its pages. Read with expat
// on its own, outside the XHTML parser.
class BodyTextReader : public XMLParser
{
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        const std::string name = UnicodeUtil::toLower(tag);
        if (name == "body") {
            m_inBody = true;
        } else if (m_inBody
                   && (m_excluded > 0 || name == "script" || name == "style"
                       || attributeValue(attributes, "hidden") != nullptr)) {
            ++m_excluded;
        }
    }
    void endElementHandler(const char* tag) override
    {
        const std::string name = UnicodeUtil::toLower(tag);
        if (name == "body") {
            m_inBody = false;
        } else if (m_inBody && m_excluded > 0) {
            --m_excluded;
        }
    }
    void characterDataHandler(const char* text, int length) override
    {
        if (m_inBody && m_excluded == 0) {
            m_text.append(text, static_cast<std::size_t>(length));
        }
    }

    const std::string& text() const { return m_text; }

private:
    bool m_inBody = false;
    int m_excluded = 0;
    std::string m_text;
};

// The characters of UTF-8 text as the text model stores them (one 16-bit unit each, "X" beyond U+FFFF),
// without white space.
std::u16string nonBlank(const std::string& text)
{
    std::u16string units;
    UnicodeUtil::utf8ToUcs2(units, text);
    std::u16string result;
    for (const char16_t unit : units) {
        if (!UnicodeUtil::isSpace(unit)) {
            result.push_back(unit);
        }
    }
    return result;
}

// One shared test book copied into its own folder, its package read with small readers of this test (not the
// engine's package reader), and a book model holding its spine and style sheets as the package reader fills
// them.
struct TestBook
{
    std::string name;
    std::unique_ptr<TempFolder> cache;
    std::string filePrefix; // the book path, "?" and the package's folder
    std::shared_ptr<BookModel> model;
};

std::vector<std::string> testBookNames()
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
    return books;
}

TestBook openTestBook(const std::string& name)
{
    TestBook book;
    book.name = name;
    book.cache = std::make_unique<TempFolder>();
    const std::string bookPath = book.cache->copyTestBook("epub/" + name);
    ContainerReader container;
    EXPECT_TRUE(container.readDocument(File(bookPath + "?META-INF/container.xml")));
    EXPECT_FALSE(container.opfPath.empty());
    PackageReader package;
    EXPECT_TRUE(package.readDocument(File(bookPath + "?" + container.opfPath)));
    const std::size_t slash = container.opfPath.rfind('/');
    book.filePrefix
        = bookPath + "?" + (slash == std::string::npos ? std::string() : container.opfPath.substr(0, slash + 1));

    BookInfo info;
    info.bookId = name;
    info.bookPath = bookPath;
    book.model = std::make_shared<BookModel>(info);
    for (const std::string& id : package.spine) {
        EXPECT_EQ(package.hrefs.count(id), 1u) << id;
        book.model->getHtmlFileNames().push_back(package.hrefs[id]);
    }
    book.model->initBlockEntries(book.model->getHtmlFileCount());
    for (const std::string& sheet : package.styleSheets) {
        StyleMap map;
        CSSService service;
        MutexLock lock(book.model->getFontMutex());
        std::unique_ptr<StyleList> list
            = service.parseFile(book.filePrefix + sheet, &map, &book.model->getFontFaceMap());
        if (list != nullptr) {
            book.model->getStyleFileCache().emplace(book.filePrefix + sheet, map);
            book.model->getStyleFileVectorForRelease().push_back(std::move(list));
        }
    }
    return book;
}

// Every content file of every test book, in spine order, through the XHTML parser, the book reader and the
// page estimation, with style sheets linked from the book's cache as the package reader fills it.
TEST_F(BookReaderTest, EveryChapterOfEveryTestBookParses)
{
    const std::vector<std::string> books = testBookNames();
    ASSERT_GE(books.size(), 10u);
    std::size_t checkedBooks = 0;
    int checkedChapters = 0;

    for (const std::string& name : books) {
        SCOPED_TRACE(name);
        const TestBook book = openTestBook(name);
        BookModel& model = *book.model;
        ASSERT_FALSE(model.getHtmlFileNames().empty());

        Direction direction(book.model, book.cache->path());
        direction.reader().init(true);
        m_log->clear();
        int64_t content = 0; // characters and images
        int chapters = 0;
        for (int32_t block = 0; block < model.getHtmlFileCount(); ++block) {
            SCOPED_TRACE(model.getHtmlFileNames()[block]);
            const std::string& fileName = model.getHtmlFileNames()[block];
            if (!File(book.filePrefix + fileName).exists()) {
                // A preview book lists chapters it does not hold: such a block fails, nothing else.
                EXPECT_FALSE(direction.readBlock(block, book.filePrefix, fileName));
                continue;
            }
            ++chapters;
            ASSERT_TRUE(direction.readBlock(block, book.filePrefix, fileName));
            std::vector<Record> records;
            std::string error;
            ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(book.cache->filePath(std::to_string(block) + ".cache")),
                                                  &records, &error))
                << error;
            for (const Record& record : records) {
                if (record.kind == Record::Kind::Text) {
                    content += static_cast<int64_t>(record.text.size());
                } else if (record.kind == Record::Kind::Image) {
                    ++content;
                }
            }
            EXPECT_GE(model.getBlockPageCount(block), 1);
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

// No character of a real book is lost on its way to the text model: for every content file of every test book,
// the characters of the block's text records, white space aside, are the characters of the body's text, in
// the same order. (List markers are styles, not text, and images are no characters.)
TEST_F(BookReaderTest, EveryCharacterOfEveryTestBookReachesTheTextModel)
{
    int compared = 0;
    for (const std::string& name : testBookNames()) {
        SCOPED_TRACE(name);
        const TestBook book = openTestBook(name);
        Direction direction(book.model, book.cache->path());
        direction.reader().init(true);
        for (int32_t block = 0; block < book.model->getHtmlFileCount(); ++block) {
            const std::string& fileName = book.model->getHtmlFileNames()[block];
            SCOPED_TRACE(fileName);
            const File document(book.filePrefix + fileName);
            if (!File(book.filePrefix + fileName).exists()) {
                continue;
            }
            ASSERT_TRUE(direction.readBlock(block, book.filePrefix, fileName));
            std::vector<Record> records;
            ASSERT_TRUE(TextRecordDecoder::decode(readWholeFile(book.cache->filePath(std::to_string(block) + ".cache")),
                                                  &records));
            std::u16string recorded;
            for (const Record& record : records) {
                if (record.kind == Record::Kind::Text) {
                    for (const char16_t unit : record.text) {
                        if (!UnicodeUtil::isSpace(unit)) {
                            recorded.push_back(unit);
                        }
                    }
                }
            }
            BodyTextReader body;
            ASSERT_TRUE(body.readDocument(document));
            const std::u16string expected = nonBlank(body.text());
            if (recorded != expected) {
                // Where they part, with some text around it, so that a failure says what was lost.
                std::size_t at = 0;
                while (at < recorded.size() && at < expected.size() && recorded[at] == expected[at]) {
                    ++at;
                }
                const std::size_t from = at > 40 ? at - 40 : 0;
                ADD_FAILURE() << "the text model parts from the body after " << at
                              << " characters\n  body:  " << TextRecordDecoder::toUtf8(expected.substr(from, 120))
                              << "\n  model: " << TextRecordDecoder::toUtf8(recorded.substr(from, 120));
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 50);
}

} // namespace
