/*
 * Tests the handler that decodes paragraphs from block cache files through a ParagraphBuilder and
 * keeps one decoded object per paragraph. Before each test, the fixture writes two small blocks
 * into a temporary folder and registers their paragraph addresses in the shared book model. The
 * tests cover several cases: lookups that ignore the element index, the uncached build path,
 * freeing by clear and destruction, trimming under element and paragraph bounds with kept ranges,
 * and a missing builder. They also cover malformed, unknown and not yet published paragraphs. A
 * parameterised suite paginates real books and decodes every paragraph and page start.
 */
#include "qtreader/src/service/text/TextParagraphServiceHandler.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSettings>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class TextParagraphServiceHandlerTest : public ::testing::Test
{
protected:
    // Block 0 holds two plain paragraphs, "one" and "two". Block 1 holds a good paragraph, an
    // empty begin/end pair and a region whose third paragraph address is inserted by hand.
    void SetUp() override
    {
        installEngineTestPlatform();
        m_book.bookId = "paragraph-handler-test";
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        model->getHtmlFileNames() = {"ch0.xhtml", "ch1.xhtml"};
        model->initBlockEntries(2);
        {
            TextBlockWriter block(model.get(), m_folder.filePath("0.cache"), 0);
            block.paragraph(51, "one");
            block.paragraph(51, "two");
            block.finish();
        }
        {
            // A paragraph without its style record.
            TextBlockWriter block(model.get(), m_folder.filePath("1.cache"), 1);
            block.paragraph(51, "fine");
            block.beginParagraph(51);
            block.endParagraph(51);
            block.beginRegion(51);
            block.text("bare");
            block.endRegion(51);
            // The addresses are read before finish, and the last one anchors the hand-inserted
            // paragraph address below.
            const std::vector<int64_t> addresses = block.addresses();
            block.finish();
            // The third paragraph starts where the bare begin record was written.
            ASSERT_TRUE(model->insertParagraphAddress(1, 2, addresses.back() + 4 + 4 + 4));
        }
        // The results wrap this book, and the builder reads the cache files from the temporary
        // folder using a pointer to those results, so the results are built first.
        m_results = std::make_unique<QTBookParseFinishData>(m_book);
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_folder.path()));
    }

    // The builder is reset before the results it points to. clearBookModel then drops this book's
    // model so the next test starts from an empty one.
    void TearDown() override
    {
        m_builder.reset();
        m_results.reset();
        clearBookModel(m_book);
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
};

// Position(0, 1, 2) is block 0, paragraph 1, element 2, which is the paragraph "two". Its cache
// entry is keyed by block and paragraph only.
TEST_F(TextParagraphServiceHandlerTest, DecodesOnceAndKeepsTheParagraph)
{
    TextParagraphServiceHandler handler(m_builder.get(), m_results.get());
    TextParagraphService* first = handler.getTextParagraphService(Position(0, 1, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), "two");
    EXPECT_EQ(first->blockIndex, 0);
    EXPECT_EQ(first->paragraphIndex, 1);
    EXPECT_TRUE(first->hasText);
    EXPECT_EQ(first->getParagraphBuilder(), m_builder.get());
    EXPECT_EQ(first->getParseFinishData(), m_results.get());
    // Any element of the same paragraph finds the same object.
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 1, 0)), first);
    EXPECT_NE(handler.getTextParagraphService(Position(0, 0, 0)), first);
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 0, 0))->getText(), "one");

    // The uncached way makes a new object every time, owned by the caller.
    const std::unique_ptr<TextParagraphService> copy = handler.buildTextParagraphService(Position(0, 1, 0));
    EXPECT_NE(copy.get(), first);
    EXPECT_EQ(copy->getText(), "two");
    // Building a fresh copy leaves the cached entry for the same paragraph untouched.
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 1, 0)), first);
}

// Clear frees every cached paragraph and the elements it hands out, yet the handler keeps working
// and decodes again on demand. Destroying the handler frees what it cached in every block.
TEST_F(TextParagraphServiceHandlerTest, ClearAndDestructionFreeEveryParagraph)
{
    auto handler = std::make_unique<TextParagraphServiceHandler>(m_builder.get(), m_results.get());
    const QPointer<TextParagraphService> first = handler->getTextParagraphService(Position(0, 0, 0));
    const QPointer<TextElement> word = first->getParagraphElement(2);
    handler->clear();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(word.isNull());

    const QPointer<TextParagraphService> again = handler->getTextParagraphService(Position(0, 0, 0));
    const QPointer<TextParagraphService> other = handler->getTextParagraphService(Position(1, 0, 0));
    ASSERT_FALSE(again.isNull());
    handler.reset();
    EXPECT_TRUE(again.isNull());
    EXPECT_TRUE(other.isNull());
}

// Trim works in periods: a paragraph used since the previous trim survives it, while unused ones
// are first dropped when they exceed the element bound alone, then cut down to kKeptParagraphs.
TEST_F(TextParagraphServiceHandlerTest, TrimKeepsTheLastUsesParagraphsAndBoundsTheOthers)
{
    // A block of 300 short paragraphs and one of more elements than the bound.
    BookInfo book;
    book.bookId = "paragraph-handler-trim-test";
    const std::shared_ptr<BookModel> model = getBookModel(book);
    model->getHtmlFileNames() = {"ch0.xhtml"};
    model->initBlockEntries(1);
    const std::string folder = m_folder.filePath("trim");
    {
        TextBlockWriter block(model.get(), m_folder.writeFile("trim/0.cache", ""), 0);
        for (int i = 0; i < 300; ++i) {
            block.paragraph(51, "p" + std::to_string(i));
        }
        // Paragraph 300, sized kKeptElements + 10 characters so it alone passes the element bound.
        block.paragraph(51, std::string(TextParagraphServiceHandler::kKeptElements + 10, 'x'));
        block.finish();
    }
    QTBookParseFinishData results(book);
    ParagraphBuilder builder(&results, QString::fromStdString(folder));
    TextParagraphServiceHandler handler(&builder, &results);
    const QPointer<TextParagraphService> huge = handler.getTextParagraphService(Position(0, 300, 0));
    ASSERT_FALSE(huge.isNull());
    // Each turn uses the huge paragraph between trims, so it survives despite its size. Element 7
    // still maps to the same cached object.
    for (int turn = 0; turn < 3; ++turn) {
        handler.trim();
        EXPECT_EQ(handler.getTextParagraphService(Position(0, 300, 7)), huge.data()) << "turn " << turn;
    }
    std::vector<QPointer<TextParagraphService>> small;
    // This trim opens a period in which only the 300 small paragraphs are used.
    handler.trim();
    for (int i = 0; i < 300; ++i) {
        small.emplace_back(handler.getTextParagraphService(Position(0, i, 0)));
    }
    // The huge paragraph was not used by the last use and exceeds the bound alone; the 300 were.
    handler.trim();
    EXPECT_TRUE(huge.isNull());
    EXPECT_EQ(std::count_if(small.begin(), small.end(), [](const auto& p) { return !p.isNull(); }), 300);
    // Unused for a whole use, the least recently used ones go down to the bound.
    handler.trim();
    EXPECT_EQ(std::count_if(small.begin(), small.end(), [](const auto& p) { return !p.isNull(); }),
              static_cast<long>(TextParagraphServiceHandler::kKeptParagraphs));
    // Emptying the cache here lets the keep phase start from nothing.
    handler.clear();
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](const auto& p) { return p.isNull(); }));

    // Paragraphs kept before each trim (a spread still shown points into them) stay, the huge one too, while the
    // others are bounded as before; keeping a reversed range keeps nothing.
    std::vector<QPointer<TextParagraphService>> all;
    // The inclusive bound fetches all 301 paragraphs, so all[300] is the huge one.
    for (int i = 0; i <= 300; ++i) {
        all.emplace_back(handler.getTextParagraphService(Position(0, i, 0)));
    }
    for (int turn = 0; turn < 3; ++turn) {
        // The first range covers paragraphs 290 to 300, including 290 even though it starts at
        // element 4. The second range starts after its end, so it keeps nothing. Both are set
        // again before every trim.
        handler.keep(Position(0, 290, 4), Position(0, 300, 0));
        handler.keep(Position(0, 5, 0), Position(0, 2, 0));
        handler.trim();
    }
    // Indices 290 to 300 are the 11 kept paragraphs, the huge one among them.
    EXPECT_TRUE(std::all_of(all.begin() + 290, all.end(), [](const auto& p) { return !p.isNull(); }));
    EXPECT_LE(std::count_if(all.begin(), all.begin() + 290, [](const auto& p) { return !p.isNull(); }),
              static_cast<long>(TextParagraphServiceHandler::kKeptParagraphs));
    // Paragraphs 2 and 5 sit at the ends of the reversed range and were freed like any unkept
    // paragraph.
    EXPECT_TRUE(all[2].isNull() && all[5].isNull());
    clearBookModel(book);
}

// Without a builder, both the cached lookup and the uncached build return null instead of an empty
// paragraph.
TEST_F(TextParagraphServiceHandlerTest, NothingIsDecodedWithoutABuilder)
{
    TextParagraphServiceHandler handler(nullptr, m_results.get());
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 0, 0)), nullptr);
    EXPECT_EQ(handler.buildTextParagraphService(Position(0, 0, 0)), nullptr);
}

// Position(1, 2, 0) is the hand-inserted third paragraph of block 1. It still decodes to "bare",
// and the log line must match exactly, double space included.
TEST_F(TextParagraphServiceHandlerTest, AParagraphWithoutStyleRecordIsDecodedAndLogged)
{
    TextParagraphServiceHandler handler(m_builder.get(), m_results.get());
    MessageCapture log;
    TextParagraphService* bare = handler.getTextParagraphService(Position(1, 2, 0));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getText(), "bare");
    EXPECT_TRUE(MessageCapture::messages().contains(
        "illegal paragraph secondElement is not style,  blockIndex : 1 paragraphIndex : 2 count : 5"));
}

TEST_F(TextParagraphServiceHandlerTest, UnknownParagraphsAreCachedEmpty)
{
    TextParagraphServiceHandler handler(m_builder.get(), m_results.get());
    // These are a paragraph past block 0's two, a block past the model's two, and an all-negative
    // position.
    for (const Position& position : {Position(0, 7, 0), Position(5, 0, 0), Position(-1, -1, -1)}) {
        // Failures are labelled with the position's number.
        SCOPED_TRACE(position.getCurrentNumber());
        MessageCapture log;
        TextParagraphService* paragraph = handler.getTextParagraphService(position);
        ASSERT_NE(paragraph, nullptr);
        EXPECT_EQ(paragraph->getParagraphElementCount(), 0);
        EXPECT_FALSE(MessageCapture::messages().filter("illegal paragraph blockIndex : ").isEmpty());
        // The empty result is cached, so a second lookup returns the same object without decoding
        // again.
        EXPECT_EQ(handler.getTextParagraphService(position), paragraph);
    }
}

// While pagination writes block 0 and has published its first paragraph only, the second is not there yet: it is
// neither decoded nor cached empty, and it decodes once the block is complete.
TEST_F(TextParagraphServiceHandlerTest, AParagraphNotPublishedYetIsNeitherDecodedNorCached)
{
    // A copy of block 0's address table is taken first, because it is handed back to endBlockFile
    // once the block is reopened.
    const std::shared_ptr<BookModel> model = getBookModel(m_book);
    const ParagraphAddressMap addresses = model->getAddressTable().at(0);
    ASSERT_EQ(addresses.size(), 2u);
    model->beginBlockFile(0);
    // Only paragraph 0's entry is published, with paragraph 1's address as the end of the
    // published part.
    model->publishBlockPart(0, {*addresses.begin()}, addresses.find(1)->second);
    TextParagraphServiceHandler handler(m_builder.get(), m_results.get());

    EXPECT_EQ(handler.getTextParagraphService(Position(0, 1, 0)), nullptr);
    TextParagraphService* first = handler.getTextParagraphService(Position(0, 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getText(), QStringLiteral("one"));
    // A null result is not cached, so paragraph 1 stays absent even after paragraph 0 is decoded.
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 1, 0)), nullptr);

    // Closing the block with the full table publishes paragraph 1, while paragraph 0 remains the
    // same cached object.
    model->endBlockFile(0, &addresses);
    TextParagraphService* second = handler.getTextParagraphService(Position(0, 1, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getText(), QStringLiteral("two"));
    EXPECT_EQ(handler.getTextParagraphService(Position(0, 0, 0)), first);
}

// Real books paginated by the engine: every paragraph the engine recorded decodes cleanly, and every page
// start names an element of its paragraph.
class RealBookDecodingTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { installEngineTestPlatform(); }

    TempFolder m_folder;
};

// Paginates one test book, decodes every recorded paragraph with no illegal or corrupt log lines,
// and then checks that each page start lies inside its paragraph.
TEST_P(RealBookDecodingTest, EveryParagraphAndPageStartDecodes)
{
    // The reader's own default geometry for an 800 x 900 page area.
    QSettings settings(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")), QSettings::IniFormat);
    ConfigCoreService config(QStringLiteral("-1"), &settings);
    config.load();
    config.setReaderAreaSize(QSize(800, 900));
    PaginatedBook book(m_folder.copyTestBook(GetParam()), m_folder.filePath("cache"), config.getReadAreaConfig(),
                       std::string("real-book-") + GetParam());
    std::string error;
    // Any parse result other than kParseSucceeded stops the test and prints the error text.
    ASSERT_EQ(book.paginate(&error), BookDataService::kParseSucceeded) << error;

    QTBookParseFinishData results(book.book());
    ParagraphBuilder builder(&results, QString::fromStdString(book.cacheFolder()));
    TextParagraphServiceHandler handler(&builder, &results);
    MessageCapture log;
    int paragraphs = 0;
    for (int32_t block = 0; block < results.getHtmlFileCount(); ++block) {
        for (int32_t paragraph = 0; paragraph < results.getParagraphCount(block); ++paragraph) {
            TextParagraphService* decoded = handler.getTextParagraphService(Position(block, paragraph, 0));
            ASSERT_NE(decoded, nullptr);
            ++paragraphs;
        }
    }
    EXPECT_GT(paragraphs, 0);
    EXPECT_TRUE(MessageCapture::messages().filter("illegal paragraph").isEmpty())
        << MessageCapture::messages().filter("illegal paragraph").join('\n').toStdString();
    EXPECT_TRUE(MessageCapture::messages().filter("corrupt paragraph").isEmpty())
        << MessageCapture::messages().filter("corrupt paragraph").join('\n').toStdString();

    const int32_t pages = results.getTotalPageCount();
    ASSERT_GT(pages, 0);
    // Page indices run from 1 through the total page count inclusive.
    for (int32_t page = 1; page <= pages; ++page) {
        PageAddress address;
        results.getPageAddressByPageIndex(page, &address);
        // The start position begins invalid, so a lookup that writes nothing fails the assertion
        // below.
        Position start(-1, -1, -1);
        results.getPageStartPosition(address, &start);
        ASSERT_FALSE(start.isInvalid()) << "page " << page;
        TextParagraphService* paragraph = handler.getTextParagraphService(start);
        ASSERT_NE(paragraph, nullptr);
        EXPECT_GE(start.getElementIndex(), 0) << "page " << page;
        // A valid page start has an element index from 0 up to one less than its paragraph's
        // element count.
        EXPECT_LT(start.getElementIndex(), paragraph->getParagraphElementCount())
            << "page " << page << " starts at " << start.getCurrentNumber();
    }
}

// Test names allow only letters, digits and underscores, so "epub/wasteland.epub" becomes
// "epub_wasteland_epub".
INSTANTIATE_TEST_SUITE_P(Books, RealBookDecodingTest,
                         ::testing::Values("epub/wasteland.epub", "epub/israelsailing.epub", "txt/sanguo-utf8.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
