#include "qtreader/src/service/text/TextPageService.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QSettings>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/LayoutBook.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Every character measures 10 px; the text area is 200 px wide (a 320 px page with 60 px margins); the text
// size is 18 px and the word space 1 px.
constexpr int32_t kCharWidth = 10;
constexpr int32_t kScreenWidth = 320;
constexpr int32_t kReadWidth = 200;
constexpr int32_t kTextSize = 18;
constexpr int32_t kLeftRightSpace = 60;
// Pagination gives every paragraph of a chapter a first-line indent: two cells of 18 + 1 px.
constexpr int32_t kIndent = 2 * (kTextSize + 1);

const char* const kHan = "\xE4\xB8\xAD"; // U+4E2D

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

std::string pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The texts of the word areas of a line, one string per area.
std::vector<std::string> areaTexts(const TextLine& line)
{
    std::vector<std::string> texts;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kWord) {
            texts.push_back(static_cast<const TextWordElement*>(area->element.data())->text);
        }
    }
    return texts;
}

// An XHTML chapter whose body is `body`, with `css` as its style sheet when given.
std::string chapterOf(const std::string& body, const std::string& css = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
        + (css.empty() ? std::string() : "<style>" + css + "</style>") + "</head><body>\n" + body + "</body></html>\n";
}

// One div element per text (the reader's style sheet for plain books indents p elements).
std::string divs(const std::vector<std::string>& texts, const std::string& style = std::string())
{
    std::string body;
    for (const std::string& text : texts) {
        body += (style.empty() ? std::string("<div>") : "<div style=\"" + style + "\">") + text + "</div>\n";
    }
    return body;
}

ParagraphPosition nowhere()
{
    ParagraphPosition limit;
    limit.setInvalid();
    return limit;
}

class TextPageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), kCharWidth);
        m_service->config().setReaderAreaSize(QSize(kScreenWidth, 400));
        m_book = std::make_unique<LayoutBook>(m_folder, m_service.get());
        m_layout = std::make_unique<TextPageService>(m_service.get(), true);
    }

    void TearDown() override
    {
        m_page.clear();
        m_layout.reset();
        m_book.reset();
        m_service.reset();
        m_tableBuilder.reset();
        m_tableResults.reset();
        if (!m_tableBook.bookId.empty()) {
            clearBookModel(m_tableBook);
        }
    }

    // A book of one chapter, one div element per paragraph text.
    void openParagraphs(const std::vector<std::string>& paragraphs)
    {
        ASSERT_TRUE(m_book->openChapters({chapterOf(divs(paragraphs))}));
    }

    // One paragraph for each case of a table, holding the case's `text`, in the table's order.
    template<typename Case, std::size_t N>
    void openCaseTexts(const Case (&cases)[N])
    {
        std::vector<std::string> paragraphs;
        for (const Case& test : cases) {
            paragraphs.push_back(test.text);
        }
        openParagraphs(paragraphs);
    }

    TextParagraphService* paragraph(int32_t index, int32_t block = 0)
    {
        return m_service->getTextParagraphService(Position(block, index, 0));
    }

    // Index of the first word element with `text` at or after `from`; -1 when none.
    static int32_t indexOf(const TextParagraphService& paragraph, const std::string& text, int32_t from = 0)
    {
        for (int32_t i = from; i < paragraph.getParagraphElementCount(); ++i) {
            const QPointer<TextElement> element = paragraph.getParagraphElement(i);
            if (!element.isNull() && element->getKind() == TextElement::kWord
                && static_cast<const TextWordElement*>(element.data())->text == text) {
                return i;
            }
        }
        return -1;
    }

    std::unique_ptr<TextLine> line(TextParagraphService* paragraph, int32_t start,
                                   const ParagraphPosition& limit = nowhere(), QPointer<ElementArea> last = nullptr)
    {
        return m_layout->buildTextLine(&m_page, last, paragraph, limit, start);
    }

    // Lays the whole paragraph out line by line, chaining the areas as page filling does; the lines go onto the
    // test's page.
    std::vector<TextLine*> layOut(TextParagraphService* paragraph)
    {
        std::vector<TextLine*> lines;
        QPointer<ElementArea> last;
        int32_t start = 0;
        while (start < paragraph->getParagraphElementCount()) {
            std::unique_ptr<TextLine> built = line(paragraph, start, nowhere(), last);
            if (built == nullptr) {
                break;
            }
            EXPECT_GT(built->nextElement, start) << "the layout must advance";
            if (built->nextElement <= start) {
                break;
            }
            start = built->nextElement;
            last = built->lastArea();
            lines.push_back(built.get());
            m_page.appendLine(std::move(built));
        }
        return lines;
    }

    TextPagePair& pair() { return *m_service->getTextPagePair(); }

    // A block of text-model records written directly, for tables (XHTML tables do not reach the text model).
    // `write` fills block 0; images may be given sizes through `model`.
    template<typename Writer>
    void openBlock(const Writer& write)
    {
        m_service->attachBook(nullptr, nullptr);
        m_tableBuilder.reset();
        m_tableResults.reset();
        if (!m_tableBook.bookId.empty()) {
            clearBookModel(m_tableBook);
        }
        static int opened = 0;
        m_tableBook.bookId = "table-book-" + std::to_string(++opened);
        const std::shared_ptr<BookModel> model = getBookModel(m_tableBook);
        model->getHtmlFileNames() = {"ch0.xhtml"};
        model->initBlockEntries(1);
        const std::string folder = m_folder.filePath(m_tableBook.bookId);
        std::filesystem::create_directories(folder);
        {
            TextBlockWriter block(model.get(), folder + "/0.cache", 0);
            write(block, *model);
            block.finish();
        }
        m_tableResults = std::make_unique<QTBookParseFinishData>(m_tableBook);
        m_tableBuilder = std::make_unique<ParagraphBuilder>(m_tableResults.get(), QString::fromStdString(folder));
        m_service->attachBook(m_tableResults.get(), m_tableBuilder.get());
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
    std::unique_ptr<LayoutBook> m_book;
    std::unique_ptr<TextPageService> m_layout;
    TextPage m_page;
    BookInfo m_tableBook;
    std::unique_ptr<QTBookParseFinishData> m_tableResults;
    std::unique_ptr<ParagraphBuilder> m_tableBuilder;
};

// --- words and lines ---

TEST_F(TextPageServiceTest, WideCharactersAdvanceTextSizePlusWordSpace)
{
    openParagraphs({repeat(kHan, 4)});
    const std::unique_ptr<TextLine> built = line(paragraph(0), 0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->textElementAreaList.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const ElementArea& area = *built->textElementAreaList[i];
        EXPECT_EQ(area.left, kIndent + static_cast<int32_t>(i) * (kTextSize + 1));
        EXPECT_EQ(area.right - area.left, kTextSize + 1);
        EXPECT_TRUE(area.wide);
    }
    // CJK text is never measured.
    EXPECT_TRUE(m_service->measured().empty());
}

TEST_F(TextPageServiceTest, NarrowCharacterBeforeAWideOneGetsTheWordSpace)
{
    const struct
    {
        std::string text;
        int32_t firstWidth;
    } cases[] = {
        {"ab", kCharWidth},
        {std::string("a") + kHan, kCharWidth + 1},
        // As pagination measures it: the word space goes to the character right before a wide one in one run of
        // text.
        {std::string("a<i>") + kHan + "</i>", kCharWidth},
        {std::string(kHan) + "a", kTextSize + 1},
    };
    openCaseTexts(cases);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const std::unique_ptr<TextLine> built = line(paragraph(static_cast<int32_t>(i)), 0);
        ASSERT_NE(built, nullptr);
        ASSERT_FALSE(built->textElementAreaList.empty());
        const ElementArea& first = *built->textElementAreaList.front();
        EXPECT_EQ(first.right - first.left, cases[i].firstWidth);
    }
}

TEST_F(TextPageServiceTest, WordsAreMeasuredInTheirStylesFamilyAndSize)
{
    openParagraphs({"<span style=\"font-family: Body Face, serif; font-size: 2em\">a</span>"});
    const std::unique_ptr<TextLine> built = line(paragraph(0), 0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(m_service->measured().size(), 1u);
    EXPECT_EQ(m_service->measured()[0].text, "a");
    EXPECT_EQ(m_service->measured()[0].pixelSize, 2 * kTextSize);
    EXPECT_EQ(m_service->measured()[0].family, "Body Face");
    // The line is as high as its tallest word.
    EXPECT_EQ(built->height - built->marginTop - built->marginBottom, 2 * kTextSize);
}

// Margins and paddings each as wide as a length can be add up to no more than two thirds of the column, on each
// side and on both, without overflowing on the way.
TEST(TextPageServiceInsetTest, ColumnInsetsOfHugeMarginsAndPaddingsKeepAThirdOfTheColumn)
{
    const QTTextLength huge {1e9, TextStyle::kUnitEm};
    const QTTextLength none;
    const struct
    {
        QTTextLength marginLeft, paddingLeft, marginRight, paddingRight;
        std::pair<int32_t, int32_t> insets;
    } cases[] = {
        {huge, huge, none, none, {200, 0}},
        {none, none, huge, huge, {0, 200}},
        {huge, huge, huge, huge, {100, 100}},
        {huge, none, none, huge, {100, 100}},
    };
    for (const auto& test : cases) {
        QTTextStyle style;
        style.marginLeft = test.marginLeft;
        style.paddingLeft = test.paddingLeft;
        style.marginRight = test.marginRight;
        style.paddingRight = test.paddingRight;
        EXPECT_EQ(TextPageService::columnInsets(&style, 20, 300), test.insets);
    }
}

TEST_F(TextPageServiceTest, FirstLineIndentIsTheStylesLengthOrTheReadersCells)
{
    constexpr int32_t kUnitPx = 0;
    constexpr int32_t kUnitEm = 2;
    constexpr int32_t kUnitPercent = 5;
    constexpr int32_t kTextIndentKey = 111;
    constexpr int32_t kMarginLeftKey = 106;
    const struct
    {
        const char* name;
        double value;
        int32_t unit;
        double margin; // em
        int32_t left;
        int32_t next;
    } cases[] = {
        {"the reader's two cells", 2, TextStyle::kUnitCell, 0, kIndent, 0},
        {"2em", 2, kUnitEm, 0, 2 * kTextSize, 0},
        {"40px", 40, kUnitPx, 0, 40, 0},
        {"50%", 50, kUnitPercent, 0, kTextSize / 2, 0},
        {"0em", 0, kUnitEm, 0, 0, 0},
        {"hanging: -1em after a 3em margin", -1, kUnitEm, 3, 2 * kTextSize, 3 * kTextSize},
        {"hanging beyond the margin stops at the edge", -3, kUnitEm, 1, 0, kTextSize},
        {"absent", 0, -1, 0, 0, 0},
    };
    openBlock([&](TextBlockWriter& block, BookModel&) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            block.paragraph(51, repeat("w", 30));
        }
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TextParagraphService* text = paragraph(static_cast<int32_t>(i));
        ASSERT_NE(text, nullptr);
        const QPointer<QTTextStyle> style = m_layout->getParagraphStyle(text);
        ASSERT_FALSE(style.isNull());
        style->setLength(kTextIndentKey, cases[i].value, cases[i].unit);
        if (cases[i].margin > 0) {
            style->setLength(kMarginLeftKey, cases[i].margin, kUnitEm);
        }
        const std::vector<TextLine*> lines = layOut(text);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0]->textElementAreaList.front()->left, cases[i].left);
        EXPECT_EQ(lines[1]->textElementAreaList.front()->left, cases[i].next) << "later lines are not indented";
    }
}

TEST_F(TextPageServiceTest, TheBooksIndentsAndMarginsWinOverTheReadersIndent)
{
    const std::string css = "p.hang { margin-left: 3em; text-indent: -2em }\n"
                            "p.deep { margin-left: 1em; text-indent: -3em }\n"
                            "p.flat { text-indent: 0 }\n"
                            "p.own { text-indent: 1em }\n"
                            "div.flat { text-indent: 0 }\n"
                            "div.set { margin-left: 2em }\n"
                            "p.home { margin-left: 0 }\n"
                            "p { margin-left: 1em }\n";
    const struct
    {
        const char* markup;
        int32_t left;
        int32_t next;
    } cases[] = {
        // As every length read back from the book's styles, -2em (read as -1.99999em) is truncated toward 0.
        {"<p class=\"hang\">%</p>", 3 * kTextSize - (2 * kTextSize - 1), 3 * kTextSize},
        {"<p class=\"deep\">%</p>", 0, kTextSize},
        {"<p class=\"flat\">%</p>", kTextSize, kTextSize},
        {"<p class=\"own\">%</p>", 2 * kTextSize, kTextSize},
        {"<p>%</p>", kTextSize + kIndent, kTextSize},
        {"<div class=\"flat\"><p>%</p></div>", kTextSize, kTextSize},
        {"<div class=\"set\"><div>%</div></div>", 2 * kTextSize + kIndent, 2 * kTextSize},
        {"<p class=\"home\">%</p>", kIndent, 0},
        {"<blockquote><div>%</div></blockquote>", 2 * kTextSize + kIndent, 2 * kTextSize},
    };
    std::string body;
    for (const auto& test : cases) {
        std::string markup = test.markup;
        markup.replace(markup.find('%'), 1, repeat("w", 30));
        body += markup + "\n";
    }
    ASSERT_TRUE(m_book->openChapters({chapterOf(body, css)}));
    std::size_t next = 0;
    for (int32_t index = 0; next < std::size(cases) && paragraph(index) != nullptr; ++index) {
        const std::vector<TextLine*> lines = layOut(paragraph(index));
        if (lines.empty()) {
            continue; // a container
        }
        SCOPED_TRACE(cases[next].markup);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0]->textElementAreaList.front()->left, cases[next].left);
        EXPECT_EQ(lines[1]->textElementAreaList.front()->left, cases[next].next);
        ++next;
    }
    EXPECT_EQ(next, std::size(cases));
}

// A list item's marker stands left of its first line's text, which the reader's indent sets in: its later lines,
// and its later paragraphs, start under that text. A book's own indent stays its first line's.
TEST_F(TextPageServiceTest, AListItemsLinesAllStartUnderItsFirstLinesText)
{
    const std::string css = "ul.bare { list-style-type: none }\n"
                            "li.own { text-indent: 1em }\n"
                            "li.flat { text-indent: 0 }\n"
                            "p.listed { list-style-type: square }\n";
    const int32_t level = 2 * kTextSize; // each list level's margin: 2 em
    const struct
    {
        const char* markup; // each % a paragraph that wraps
        int32_t left;
        int32_t next;
    } cases[] = {
        {"<ul><li>%</li></ul>", level + kIndent, level + kIndent},
        {"<ol><li>%</li></ol>", level + kIndent, level + kIndent},
        {"<ul><li><ul><li>%</li></ul></li></ul>", 2 * level + kIndent, 2 * level + kIndent},
        {"<ul class=\"bare\"><li>%</li></ul>", level + kIndent, level + kIndent},
        {"<ul><li><div>%</div><div>%</div></li></ul>", level + kIndent, level + kIndent},
        {"<ol><li class=\"own\">%</li></ol>", level + kTextSize, level},
        {"<ol><li class=\"flat\">%</li></ol>", level, level},
        {"<p class=\"listed\">%</p>", kIndent, 0}, // not an item
    };
    std::string body;
    for (const auto& test : cases) {
        std::string markup = test.markup;
        for (std::size_t at = markup.find('%'); at != std::string::npos; at = markup.find('%')) {
            markup.replace(at, 1, repeat("w", 30));
        }
        body += markup + "\n";
    }
    ASSERT_TRUE(m_book->openChapters({chapterOf(body, css)}));
    std::size_t next = 0;
    std::size_t read = 0;
    for (int32_t index = 0; next < std::size(cases) && paragraph(index) != nullptr; ++index) {
        const std::vector<TextLine*> lines = layOut(paragraph(index));
        if (lines.empty()) {
            continue; // a container
        }
        SCOPED_TRACE(cases[next].markup);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0]->textElementAreaList.front()->left, cases[next].left);
        for (std::size_t k = 1; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k]->textElementAreaList.front()->left, cases[next].next) << "line " << k;
        }
        ++read;
        // (A case of two paragraphs reads both against its row.)
        const std::string markup = cases[next].markup;
        if (static_cast<std::size_t>(std::count(markup.begin(), markup.end(), '%')) == read) {
            ++next;
            read = 0;
        }
    }
    EXPECT_EQ(next, std::size(cases));
}

TEST_F(TextPageServiceTest, PreformattedLinesKeepTheirSpacesAndAreNeverIndentedNorStretched)
{
    ASSERT_TRUE(m_book->openChapters(
        {chapterOf("<pre>int  a;\n" + repeat("word ", 12) + "</pre><p>" + repeat("word ", 12) + "</p>")}));
    const std::vector<TextLine*> code = layOut(paragraph(0));
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(areaTexts(*code[0]), (std::vector<std::string> {"i", "n", "t", " ", " ", "a", ";"}));
    EXPECT_EQ(code[0]->textElementAreaList.front()->left, 0);
    for (const TextLine* each : code) {
        EXPECT_FALSE(each->justified) << "a line of code is never stretched";
    }
    const std::vector<TextLine*> prose = layOut(paragraph(1));
    ASSERT_GE(prose.size(), 2u);
    EXPECT_TRUE(prose[0]->justified) << "a wrapped line of prose is";
}

TEST_F(TextPageServiceTest, ChapterParagraphsAreIndented)
{
    // Pagination gives every paragraph of a chapter an indent, whatever its own style says.
    openParagraphs({"abc"});
    const std::unique_ptr<TextLine> built = line(paragraph(0), 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->textElementAreaList.front()->left, kIndent);
}

TEST_F(TextPageServiceTest, LineBreakEndsTheLineAsHighAsItsText)
{
    openParagraphs({"<span style=\"font-size: 2em\">ab</span><br/>cd"});
    TextParagraphService* text = paragraph(0);
    const int32_t breakIndex = indexOf(*text, "b") + 1;
    ASSERT_EQ(TextControlElement::getInstance(8), text->getParagraphElement(breakIndex).data());

    const std::unique_ptr<TextLine> first = line(text, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(areaTexts(*first), (std::vector<std::string> {"a", "b"}));
    EXPECT_TRUE(first->hardBreak);
    EXPECT_EQ(first->nextElement, breakIndex + 1);
    EXPECT_EQ(first->height, first->lineGap + first->marginTop + 2 * kTextSize)
        << "the line is as high as its 2em words, as pagination counts it";

    const std::unique_ptr<TextLine> second = line(text, first->nextElement);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(areaTexts(*second), (std::vector<std::string> {"c", "d"}));
    EXPECT_FALSE(second->hardBreak);
    EXPECT_EQ(second->nextElement, text->getParagraphElementCount());
}

TEST_F(TextPageServiceTest, PageCutInsideALatinWordAddsAHyphen)
{
    // After the 38 px indent, 15 characters take 150 of the 200 px: less than three 18 px cells remain, and a
    // 10 px hyphen still fits; after 16 it would cross the line's end. A line the page ends before a word that
    // would not have fitted is justified, however much room is left.
    const struct
    {
        const char* name;
        std::string text;
        int32_t limitAt; // the character the next page starts with (index into the text's characters)
        bool hyphen;
        bool justified;
    } cases[] = {
        {"inside a word", repeat("a", 15) + "bcd", 15, true, true},
        {"inside a word, no room for a hyphen", repeat("a", 16) + "bcd", 16, false, true},
        {"before a blank", repeat("a", 16) + " bcd", 16, false, true},
        {"after a blank", repeat("a", 15) + " bcd", 16, false, true},
        {"after a comma", repeat("a", 15) + ",bcd", 16, false, true},
        {"after a full stop", repeat("a", 15) + ".bcd", 16, false, true},
        {"after an em dash between two words",
         repeat("a", 14)
             + "\xE2\x80\x94"
               "bcd",
         15, false, true},
        {"after a hyphen between two letters", repeat("a", 14) + "-bcd", 15, false, true},
        {"after a U+2010 hyphen between two letters", repeat("a", 14) + "\u2010bcd", 15, false, true},
        // (Nor after one where a word longer than the line was cut.)
        {"after a hyphen before a quote", repeat("a", 14) + "-“bcd”", 15, false, true},
        // (A hyphen would fit there: the comma keeps it off. A comma that would not fit takes the letter before
        // it along to the next line, so that no page ends right before it after 16 characters.)
        {"before a comma", repeat("a", 15) + ",bcd", 15, false, true},
        {"before a wide character", repeat("a", 16) + kHan + "b", 16, false, true},
        // Halfwidth katakana are narrow, but no word of Latin text: a line breaks between any two of them.
        {"inside a run of halfwidth katakana", repeat("\xEF\xBD\xB6", 15) + "\xEF\xBE\x80\xEF\xBE\x85", 15, false,
         true},
        {"after a Latin word before halfwidth katakana", repeat("a", 15) + "\xEF\xBD\xB6\xEF\xBE\x80", 15, false, true},
        // A number moved on whole (with its bracket or sign) left no word cut behind.
        {"before a number moved on whole", repeat("a", 13) + "Qz0009x", 15, false, true},
        {"before a bracket opening a number", repeat("a", 15) + "(1870)", 15, false, true},
        {"before a pound sign opening a number", repeat("a", 15) + "£100", 15, false, true},
        // A word cut where the line ran out is cut all the same before a digit: a mathematical digit measures two
        // UTF-16 units here, 20 px, and does not fit where the hyphen does.
        {"before a digit that did not fit", repeat("a", 15) + "\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90", 15, true, true},
        {"plenty of room", "abcdefgh", 5, false, false},
        {"room, but not for the next word", repeat("a", 9) + " " + repeat("b", 10), 10, false, true},
    };
    openCaseTexts(cases);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TextParagraphService* text = paragraph(static_cast<int32_t>(i));
        ASSERT_NE(text, nullptr);
        // Characters start at element 2, after the control and style elements.
        ParagraphPosition limit;
        limit.set(text, 2 + cases[i].limitAt);
        const std::unique_ptr<TextLine> built = line(text, 0, limit);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->nextElement, 2 + cases[i].limitAt);
        EXPECT_EQ(built->justified, cases[i].justified);
        const std::vector<std::string> texts = areaTexts(*built);
        ASSERT_FALSE(texts.empty());
        // (The book's own hyphen may end the line: an added one stands for the next page's first character.)
        EXPECT_EQ(texts.back() == "-" && built->textElementAreaList.back()->getElementIndex() == 2 + cases[i].limitAt,
                  cases[i].hyphen);
        if (cases[i].hyphen) {
            const ElementArea& hyphen = *built->textElementAreaList.back();
            const ElementArea& before = *built->textElementAreaList[built->textElementAreaList.size() - 2];
            EXPECT_EQ(hyphen.left, before.right);
            EXPECT_EQ(hyphen.right, before.right + kCharWidth);
            EXPECT_FALSE(hyphen.wide);
            EXPECT_EQ(hyphen.getElementIndex(), 2 + cases[i].limitAt);
            EXPECT_EQ(pair().findArea(hyphen.getCurrentNumber()).data(), &hyphen);
            EXPECT_EQ(built->getText(), QString::fromStdString(repeat("a", 15) + "-"));
        }
    }
}

TEST_F(TextPageServiceTest, PageEndInsideAWordCutBeforeItsNumberBreaksTheLinesBeforeAsPaginationDid)
{
    // The first line holds 16 characters after the indent, the next 20. The word after "ab " does not fit after it
    // and moves on whole; on the next line, longer than that line, it is cut before its number, which moves on
    // whole: the page ends after the word's letters. Laid out up to that end, the text before it fits one line, but
    // the lines break where the words after the page's end broke them: the page shows the same two lines.
    const struct
    {
        const char* name;
        std::string text;
        const char* digit; // the number's
        std::vector<std::string> firstLine;
        std::vector<std::string> lastLine;
    } cases[] = {
        {"letters before a number, a letter after it",
         "ab Qz" + repeat("0", 19) + "x",
         "0",
         {"a", "b", " "},
         {"Q", "z"}},
        {"a letter before a number, a bracket after it", "by p" + repeat("7", 19) + ")", "7", {"b", "y", " "}, {"p"}},
    };
    openCaseTexts(cases);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TextParagraphService* text = paragraph(static_cast<int32_t>(i));
        ASSERT_NE(text, nullptr);
        // The next page starts with the number's first digit.
        const int32_t number = indexOf(*text, cases[i].digit);
        ASSERT_GT(number, 0);
        ParagraphPosition limit;
        limit.set(text, number);
        // Filled as a page is, up to its end.
        std::vector<std::vector<std::string>> shown;
        std::vector<int32_t> ends;
        QPointer<ElementArea> last;
        for (int32_t start = 0; start < number && shown.size() < 4;) {
            std::unique_ptr<TextLine> built = line(text, start, limit, last);
            ASSERT_NE(built, nullptr);
            ASSERT_GT(built->nextElement, start);
            EXPECT_TRUE(built->justified) << "line " << shown.size();
            shown.push_back(areaTexts(*built));
            ends.push_back(built->nextElement);
            start = built->nextElement;
            last = built->lastArea();
            m_page.appendLine(std::move(built));
        }
        EXPECT_EQ(shown, (std::vector<std::vector<std::string>> {cases[i].firstLine, cases[i].lastLine}));
        // The same lines as the paragraph laid out without the page's end.
        const std::vector<TextLine*> free = layOut(text);
        ASSERT_GE(free.size(), 3U);
        EXPECT_EQ(areaTexts(*free[0]), cases[i].firstLine);
        EXPECT_EQ(areaTexts(*free[1]), cases[i].lastLine);
        EXPECT_EQ(ends, (std::vector<int32_t> {free[0]->nextElement, free[1]->nextElement}));
        EXPECT_EQ(free[1]->nextElement, number);
    }
}

TEST_F(TextPageServiceTest, OverflowingWordMovesWholeOnShortLinesToo)
{
    // A left margin (with the indent) leaves room for five or six characters; "ab cdefgh" overflows inside
    // "cdefgh", which moves to the next line however few characters the line keeps.
    ASSERT_TRUE(m_book->openChapters(
        {chapterOf(divs({"ab cdefgh"}, "margin-left: 112px") + divs({"ab cdefgh"}, "margin-left: 102px"))}));
    const struct
    {
        const char* name;
        std::vector<std::string> firstLine;
        std::string nextLineStarts;
    } cases[] = {
        {"five areas: the partial word moves to the next line", {"a", "b", " "}, "c"},
        {"six areas: the partial word moves to the next line", {"a", "b", " "}, "c"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TextParagraphService* text = paragraph(static_cast<int32_t>(i));
        const std::unique_ptr<TextLine> first = line(text, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->justified);
        EXPECT_EQ(areaTexts(*first), cases[i].firstLine);
        EXPECT_EQ(first->nextElement, indexOf(*text, cases[i].nextLineStarts));
        // What left the line also left the area map; what stayed is in it.
        for (int32_t e = 0; e < text->getParagraphElementCount(); ++e) {
            const QPointer<ElementArea> mapped
                = pair().findArea(Position(text->blockIndex, text->paragraphIndex, e).getCurrentNumber());
            EXPECT_EQ(!mapped.isNull(),
                      e < first->nextElement && text->getParagraphElement(e)->getKind() == TextElement::kWord)
                << "element " << e;
        }
    }
}

// Curly quotes, apostrophes, dashes and the ellipsis belong to the Latin words they touch: measured like letters
// (10 px here, no cell, no word space before them) and moved whole to the next line with their word.
TEST_F(TextPageServiceTest, LatinPunctuationIsPartOfTheWord)
{
    // After the 38 px indent 162 px hold 16 characters: "abcdef children’s" overflows at its "s".
    openParagraphs({"abcdef children’s", "“In” sad—Go…"});
    const std::unique_ptr<TextLine> broken = line(paragraph(0), 0);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(areaTexts(*broken), (std::vector<std::string> {"a", "b", "c", "d", "e", "f", " "}));
    EXPECT_EQ(broken->nextElement, 2 + 7) << "the word moves whole, its apostrophe too";

    const std::unique_ptr<TextLine> marks = line(paragraph(1), 0);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->textElementAreaList.size(), 12u);
    for (std::size_t i = 0; i < marks->textElementAreaList.size(); ++i) {
        const ElementArea& area = *marks->textElementAreaList[i];
        SCOPED_TRACE(static_cast<const TextWordElement*>(area.element.data())->text);
        EXPECT_FALSE(area.wide);
        EXPECT_EQ(area.right - area.left, kCharWidth);
        if (i > 0) {
            EXPECT_EQ(area.left, marks->textElementAreaList[i - 1]->right);
        }
    }
}

TEST_F(TextPageServiceTest, WordAreasChainAcrossLines)
{
    openParagraphs({repeat("abcd ", 10)});
    const std::vector<TextLine*> lines = layOut(paragraph(0));
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QPointer<ElementArea> last = lines[i - 1]->lastArea();
        const QPointer<ElementArea> first = lines[i]->textElementAreaList.front();
        EXPECT_EQ(last->nextArea, first);
        EXPECT_EQ(first->previousArea, last);
    }
    // Inside a line, too.
    const auto& areas = lines[0]->textElementAreaList;
    EXPECT_EQ(areas[0]->nextArea, areas[1]);
    EXPECT_TRUE(areas[0]->previousArea.isNull()) << "a paragraph's first area has no predecessor";
}

// A font that tucks a "T" 3 px towards the blank before it, as real faces kern some capitals after a blank, and
// sets a hyphen 2 px further from an "S" before it, as they space some pairs.
class KerningReadService : public FixedWidthReadService
{
public:
    static constexpr int32_t kTuck = 3;
    static constexpr int32_t kSpread = 2;

    using FixedWidthReadService::FixedWidthReadService;

    int32_t getTextWidthAfter(int32_t pixelSize, const QString& previous, const QString& text, const QString& family,
                              bool bold = false, bool italic = false) override
    {
        const int32_t width = getTextWidth(pixelSize, text, family, bold, italic);
        if (previous == QLatin1String(" ") && text == QLatin1String("T")) {
            return width - kTuck;
        }
        return previous == QLatin1String("S") && text == QLatin1String("-") ? width + kSpread : width;
    }
};

class TextPageServiceKerningTest : public TextPageServiceTest
{
protected:
    void SetUp() override
    {
        TextPageServiceTest::SetUp();
        m_layout.reset();
        m_book.reset();
        m_service = std::make_unique<KerningReadService>(m_settings.get(), kCharWidth);
        m_service->config().setReaderAreaSize(QSize(kScreenWidth, 400));
        m_book = std::make_unique<LayoutBook>(m_folder, m_service.get());
        m_layout = std::make_unique<TextPageService>(m_service.get(), true);
    }
};

// A line that opens with a character measured after the blank the line before broke at: its width, narrowed by
// the kerning with that blank, is what pagination counts, but its glyph is painted alone at its area's left edge
// with its whole advance. The area starts that much further left (into the margin), holds the whole glyph and ends
// where the narrowed width ends it; the characters after it follow at the column's arithmetic. With or without
// margins around the text.
TEST_F(TextPageServiceKerningTest, ALinesFirstCharacterHoldsItsWholeGlyph)
{
    const int32_t narrowed = kCharWidth - KerningReadService::kTuck;
    const struct
    {
        const char* style;
        int32_t columnLeft;
    } cases[] = {
        {"text-indent: 0", 0},
        {"text-indent: 0; margin-left: 40px", 40},
        {"text-indent: 0; margin-left: 10px; padding-left: 10px; margin-right: 20px", 20},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.style);
        ASSERT_TRUE(m_book->openChapters({chapterOf(divs({repeat("abc ", 20) + "Tbc"}, test.style))}));
        m_page.clear();
        const std::vector<TextLine*> lines = layOut(paragraph(0));
        const TextLine* opened = nullptr;
        for (const TextLine* each : lines) {
            const std::vector<std::string> texts = areaTexts(*each);
            if (!texts.empty() && texts.front() == "T") {
                opened = each;
            }
        }
        ASSERT_NE(opened, nullptr) << "a line opens with the T";
        const auto& areas = opened->textElementAreaList;
        ASSERT_GE(areas.size(), 2u);
        EXPECT_EQ(areas[0]->right - areas[0]->left, kCharWidth) << "the glyph's whole advance";
        EXPECT_EQ(areas[0]->right, test.columnLeft + narrowed) << "as wide as pagination measured it";
        EXPECT_EQ(areas[0]->kerning, 0) << "no character before it on its line";
        EXPECT_EQ(areas[1]->left, areas[0]->right);
    }
}

// A word longer than the line cut right before its hyphen: the next line opens with the hyphen, measured after the
// "S" that ended the line before. Pagination counts the room the kerning between the two keeps, but the hyphen's
// glyph stands alone: its area is as wide as the glyph's own advance, after that room, and ends where the measured
// width ends it, so that it is no wider than the face draws it.
TEST_F(TextPageServiceKerningTest, AHyphenThatOpensALineAfterACutHoldsOnlyItsGlyph)
{
    const struct
    {
        const char* style;
        int32_t columnLeft;
        int32_t letters; // as many as fill the column
    } cases[] = {
        {"text-indent: 0", 0, kReadWidth / kCharWidth},
        {"text-indent: 0; margin-left: 40px", 40, (kReadWidth - 40) / kCharWidth},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.style);
        ASSERT_TRUE(m_book->openChapters({chapterOf(divs({repeat("S", test.letters) + "-abc"}, test.style))}));
        m_page.clear();
        const std::vector<TextLine*> lines = layOut(paragraph(0));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(areaTexts(*lines[1]), (std::vector<std::string> {"-", "a", "b", "c"}));
        const auto& areas = lines[1]->textElementAreaList;
        EXPECT_EQ(areas[0]->right - areas[0]->left, kCharWidth) << "the glyph's own advance";
        EXPECT_EQ(areas[0]->right, test.columnLeft + kCharWidth + KerningReadService::kSpread)
            << "as wide as pagination measured it";
        EXPECT_EQ(areas[0]->kerning, 0) << "no character before it on its line";
        EXPECT_EQ(areas[1]->left, areas[0]->right);
    }
}

TEST_F(TextPageServiceTest, LinesGiveEveryCharacterOnceInOrder)
{
    // A style change inside a word that moves to the next line must not drop the letters before it.
    const std::vector<std::string> paragraphs = {
        "one two three four five six seven eight nine ten eleven twelve",
        repeat("a", 12) + " he<i>llo</i> world and more words",
        repeat("x", 45),
        std::string("mixed ") + repeat(kHan, 5) + " latin words " + repeat(kHan, 9) + "end",
    };
    openParagraphs(paragraphs);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        SCOPED_TRACE(paragraphs[i]);
        TextParagraphService* text = paragraph(static_cast<int32_t>(i));
        const std::vector<TextLine*> lines = layOut(text);
        ASSERT_GE(lines.size(), 2u);
        QString laidOut;
        for (const TextLine* each : lines) {
            laidOut += each->getText();
        }
        // Only blanks at a line end may be dropped.
        QString expected = text->getText();
        EXPECT_EQ(laidOut.remove(QLatin1Char(' ')).toStdString(), expected.remove(QLatin1Char(' ')).toStdString());
        for (const TextLine* each : lines) {
            EXPECT_LE(each->textElementAreaList.back()->right, kReadWidth) << each->getText().toStdString();
        }
    }
}

TEST_F(TextPageServiceTest, RuleAndEmptyParagraphs)
{
    ASSERT_TRUE(m_book->openChapters({chapterOf("<div>a</div><hr style=\"height: 4px\"/><div>b</div>")}));
    TextParagraphService* rule = paragraph(1);
    ASSERT_NE(rule, nullptr);
    const std::unique_ptr<TextLine> built = line(rule, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->horizontalRule);
    EXPECT_EQ(built->height, 4);
    EXPECT_EQ(built->nextElement, rule->getParagraphElementCount());
    EXPECT_TRUE(built->textElementAreaList.empty());
}

TEST_F(TextPageServiceTest, AParagraphWithoutStyleLaysOutWithoutLengths)
{
    int64_t bareAddress = 0;
    openBlock([&](TextBlockWriter& block, BookModel&) {
        block.paragraph(51, "x");
        bareAddress = block.offset();
        block.beginRegion(51); // a begin record with no style record after it
        block.text("bare");
        block.endRegion(51);
    });
    ASSERT_TRUE(getBookModel(m_tableBook)->insertParagraphAddress(0, 1, bareAddress));
    TextParagraphService* bare = paragraph(1);
    ASSERT_NE(bare, nullptr);
    MessageCapture log;
    const std::unique_ptr<TextLine> built = line(bare, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(MessageCapture::messages().filter("textStyle.isNull() == true").isEmpty());
    EXPECT_EQ(areaTexts(*built), (std::vector<std::string> {"b", "a", "r", "e"}));
    EXPECT_EQ(built->textElementAreaList.front()->left, 0);
    EXPECT_EQ(built->height, kTextSize);
}

// Every paragraph of real books lays out line by line, always advancing, and the lines give back every
// non-blank character of the paragraph once, in order.
class TextPageServiceRealBookTest : public TextPageServiceTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(TextPageServiceRealBookTest, EveryParagraphLaysOutCompletely)
{
    ASSERT_TRUE(m_book->openBook(m_folder.copyTestBook(GetParam())));
    ParseFinishData* results = m_service->getParseFinishData();
    int32_t laidOutParagraphs = 0;
    for (int32_t block = 0; block < results->getHtmlFileCount(); ++block) {
        for (int32_t index = 0; index < results->getParagraphCount(block); ++index) {
            TextParagraphService* text = paragraph(index, block);
            ASSERT_NE(text, nullptr);
            const std::vector<TextLine*> lines = layOut(text);
            QString laidOut;
            for (const TextLine* each : lines) {
                laidOut += each->getText();
            }
            QString expected = text->getText();
            ASSERT_EQ(laidOut.remove(QLatin1Char(' ')).toStdString(), expected.remove(QLatin1Char(' ')).toStdString())
                << "block " << block << " paragraph " << index;
            laidOutParagraphs += lines.empty() ? 0 : 1;
            m_page.clear();
            pair().clear();
        }
        m_service->clearParagraphCache();
    }
    EXPECT_GT(laidOutParagraphs, 0);
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceRealBookTest,
                         ::testing::Values("epub/wasteland.epub", "epub/israelsailing.epub"));

// --- pictures ---

class TextPageServiceImageTest : public TextPageServiceTest
{
protected:
    void openImages(const std::string& chapter)
    {
        EpubMembers members = smallBook(1);
        setMember(members, "OEBPS/Text/ch1.xhtml", chapter);
        setMember(members, "OEBPS/Styles/book.css", "");
        setMember(members, "OEBPS/Images/wide.png", pngImage(100, 30));
        setMember(members, "OEBPS/Images/small.png", pngImage(40, 20));
        setMember(members, "OEBPS/Images/broken.png", "not a picture");
        ASSERT_TRUE(m_book->openBook(writeEpub(m_folder, "pictures.epub", members)));
    }

    // The image elements of a paragraph, in order.
    static std::vector<int32_t> imageIndices(const TextParagraphService& paragraph)
    {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < paragraph.getParagraphElementCount(); ++i) {
            if (paragraph.getParagraphElement(i)->getKind() == TextElement::kImage) {
                indices.push_back(i);
            }
        }
        return indices;
    }
};

TEST_F(TextPageServiceImageTest, AParagraphOfPicturesGivesALinePerPicture)
{
    openImages(chapterOf("<div><img src=\"../Images/wide.png\"/><img src=\"../Images/small.png\"/></div>"));
    TextParagraphService* pictures = paragraph(0);
    ASSERT_NE(pictures, nullptr);
    const std::vector<int32_t> images = imageIndices(*pictures);
    ASSERT_EQ(images.size(), 2u);
    const std::vector<TextLine*> lines = layOut(pictures);
    ASSERT_EQ(lines.size(), 2u);
    const struct
    {
        int32_t width;
        int32_t height;
    } sizes[] = {{100, 30}, {40, 20}};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(lines[i]->textElementAreaList.size(), 1u);
        const ElementArea& area = *lines[i]->textElementAreaList.front();
        EXPECT_EQ(area.getElementIndex(), images[i]);
        EXPECT_EQ(area.areaWidth, sizes[i].width);
        EXPECT_EQ(area.areaHeight, sizes[i].height);
        EXPECT_EQ(area.left, 0) << "placed by the arrangement";
        EXPECT_EQ(lines[i]->nextElement, images[i] + 1);
        EXPECT_EQ(pair().findArea(area.getCurrentNumber()).data(), &area);
    }
}

TEST_F(TextPageServiceImageTest, PictureWithoutSizeIsSkipped)
{
    openImages(chapterOf("<div>ab<img src=\"../Images/broken.png\"/>cd</div>"));
    TextParagraphService* text = paragraph(0);
    const std::vector<int32_t> images = imageIndices(*text);
    ASSERT_EQ(images.size(), 1u);
    // It takes no room and ends no line, as pagination counts it: the text goes on beside it.
    const std::unique_ptr<TextLine> first = line(text, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(areaTexts(*first), (std::vector<std::string> {"a", "b", "c", "d"}));
    EXPECT_EQ(first->textElementAreaList.size(), 4u) << "no area for the picture";
    EXPECT_EQ(first->nextElement, text->getParagraphElementCount());
}

TEST_F(TextPageServiceImageTest, PictureThatDoesNotFitAfterWordsOpensTheNextLine)
{
    // 12 characters take 120 px; the 100 px picture does not fit beside them.
    openImages(chapterOf(divs({repeat("w", 12) + "<img src=\"../Images/wide.png\"/>ab"})
                         + divs({"<img src=\"../Images/wide.png\"/>ab"}, "margin-left: 150px")));
    TextParagraphService* text = paragraph(0);
    const int32_t image = imageIndices(*text).at(0);
    const std::unique_ptr<TextLine> first = line(text, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textElementAreaList.size(), 12u);
    EXPECT_EQ(first->nextElement, image) << "the picture is not dropped";
    EXPECT_TRUE(first->justified);
    const std::unique_ptr<TextLine> second = line(text, first->nextElement, nowhere(), first->lastArea());
    ASSERT_NE(second, nullptr);
    ASSERT_FALSE(second->textElementAreaList.empty());
    const ElementArea& placed = *second->textElementAreaList.front();
    EXPECT_EQ(placed.getElementIndex(), image);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right, 100);
    EXPECT_EQ(areaTexts(*second), (std::vector<std::string> {"a", "b"}));

    // Alone on its line a picture is placed even where it does not fit, so the layout always advances.
    TextParagraphService* indented = paragraph(1);
    const int32_t alone = imageIndices(*indented).at(0);
    const std::unique_ptr<TextLine> only = line(indented, 0);
    ASSERT_NE(only, nullptr);
    ASSERT_EQ(only->textElementAreaList.size(), 1u);
    EXPECT_EQ(only->textElementAreaList.front()->getElementIndex(), alone);
    // (The 150 px margin gives way to keep a third of the 200 px column: 133 px.)
    EXPECT_EQ(only->textElementAreaList.front()->left, 133 + kIndent);
    EXPECT_GT(only->nextElement, alone);
}

// --- tables ---

struct CellContent
{
    std::string text;
    int32_t code = TextPageService::kTableCell;
    int32_t colspan = 0;
    int32_t rowspan = 0;
    TextStyleLength width {-1.0, TextStyle::kUnitPx};
    int32_t textAlign = 0;
    int32_t paddingTop = 0;
    int32_t paddingBottom = 0;
};
using RowContent = std::vector<CellContent>;

// The text of each line of a table cell, as laid out.
std::vector<std::string> cellLineTexts(const TextTableCell& cell)
{
    std::vector<std::string> lines;
    for (const auto& cellLine : cell.lines) {
        std::string text;
        for (const QPointer<ElementArea>& area : cellLine) {
            text += static_cast<const TextWordElement*>(area->element.data())->text;
        }
        lines.push_back(text);
    }
    return lines;
}

class TextPageServiceTableTest : public TextPageServiceTest
{
protected:
    // Block 0: paragraph 0 the table start, then (after an optional caption) one paragraph per row.
    void openTable(const std::vector<RowContent>& rows, const std::string& caption = std::string(),
                   bool emptyFirstRow = false, const TextStyle* tableStyle = nullptr)
    {
        openBlock([&](TextBlockWriter& block, BookModel&) {
            block.beginParagraph(TextPageService::kTableStart, tableStyle);
            block.endParagraph(TextPageService::kTableStart);
            if (!caption.empty()) {
                block.paragraph(TextPageService::kTableCaption, caption);
            }
            if (emptyFirstRow) {
                block.beginParagraph(TextPageService::kTableRow);
                block.endParagraph(TextPageService::kTableRow);
            }
            for (const RowContent& row : rows) {
                block.beginParagraph(TextPageService::kTableRow);
                for (const CellContent& cell : row) {
                    block.beginRegion(cell.code);
                    TextStyle style;
                    style.setColumnSpan(cell.colspan);
                    style.setRowSpan(cell.rowspan);
                    style.setTextAlign(cell.textAlign);
                    if (cell.width.value >= 0) {
                        style.setLength(TextStyle::kLengthWidth, cell.width);
                    }
                    if (cell.paddingTop > 0) {
                        style.setLength(TextStyle::kLengthPaddingTop, {double(cell.paddingTop), TextStyle::kUnitPx});
                    }
                    if (cell.paddingBottom > 0) {
                        style.setLength(TextStyle::kLengthPaddingBottom,
                                        {double(cell.paddingBottom), TextStyle::kUnitPx});
                    }
                    block.style(style);
                    // A line break ('\n') is a region of its own, as the parser writes a br.
                    for (std::size_t from = 0;;) {
                        const std::size_t end = cell.text.find('\n', from);
                        const std::string piece = cell.text.substr(from, end - from);
                        if (!piece.empty()) {
                            block.text(piece);
                        }
                        if (end == std::string::npos) {
                            break;
                        }
                        block.beginRegion(TextPageService::kLineBreak);
                        block.emptyStyle();
                        block.endRegion(TextPageService::kLineBreak);
                        from = end + 1;
                    }
                    block.endRegion(cell.code);
                }
                block.endParagraph(TextPageService::kTableRow);
            }
        });
    }

    // Lays out the table start and then every row, as page filling would; returns the row lines.
    std::vector<TextLine*> layOutTable()
    {
        std::vector<TextLine*> rows;
        const int32_t count = m_tableResults->getParagraphCount(0);
        for (int32_t index = 0; index < count; ++index) {
            TextParagraphService* each = paragraph(index);
            std::unique_ptr<TextLine> built = line(each, 0);
            if (built != nullptr && built->table != nullptr) {
                rows.push_back(built.get());
                m_page.appendLine(std::move(built));
            }
        }
        return rows;
    }

    static std::string cellText(const TextTableCell& cell)
    {
        std::string text;
        for (const auto& cellLine : cell.lines) {
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull() && area->element->getKind() == TextElement::kWord) {
                    text += static_cast<const TextWordElement*>(area->element.data())->text;
                }
            }
        }
        return text;
    }
};

TEST_F(TextPageServiceTableTest, ColumnWidthsComeFromTheFirstRowWithCells)
{
    const auto em = [](double value) { return TextStyleLength {value, TextStyle::kUnitEm}; };
    const struct
    {
        const char* name;
        std::vector<RowContent> rows;
        std::string caption;
        bool emptyFirstRow;
        std::map<int32_t, int32_t> widths;
    } cases[] = {
        {"no widths: equal shares", {{{"a"}, {"b"}, {"c"}}}, "", false, {{0, 66}, {1, 66}, {2, 66}}},
        {"an em width is kept, the rest shares the remainder",
         {{{"a", 83, 0, 0, em(4)}, {"b"}}},
         "",
         false,
         {{0, 72}, {1, 128}}},
        {"every column in em", {{{"a", 83, 0, 0, em(2)}, {"b", 83, 0, 0, em(3)}}}, "", false, {{0, 36}, {1, 54}}},
        {"a percent width is taken of the text width",
         {{{"a", 83, 0, 0, {25, TextStyle::kUnitPercent}}, {"b"}}},
         "",
         false,
         {{0, 50}, {1, 150}}},
        {"pixel widths are not used",
         {{{"a", 83, 0, 0, {50, TextStyle::kUnitPx}}, {"b"}}},
         "",
         false,
         {{0, 100}, {1, 100}}},
        {"a column span counts its columns", {{{"a", 83, 2}, {"b"}}}, "", false, {{0, 66}, {1, 66}, {2, 66}}},
        {"a caption and an empty row are passed over", {{{"a"}, {"b"}}}, "caption", true, {{0, 100}, {1, 100}}},
        {"header cells are columns",
         {{{"h1", TextPageService::kTableHeaderCell}, {"h2", TextPageService::kTableHeaderCell}}},
         "",
         false,
         {{0, 100}, {1, 100}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        openTable(test.rows, test.caption, test.emptyFirstRow);
        EXPECT_EQ(line(paragraph(0), 0), nullptr) << "a table start makes no line";
        EXPECT_EQ(m_layout->columnWidths, test.widths);
        EXPECT_TRUE(m_layout->tableRows.empty());
    }
}

TEST_F(TextPageServiceTableTest, ColumnSpanIsTheSumOfItsColumns)
{
    openTable({{{"a"}, {"b"}, {"c"}}, {{"x", 83, 2}, {"y"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    const TextTable& spanned = *rows[1]->table;
    ASSERT_EQ(spanned.cells.size(), 2u);
    EXPECT_EQ(spanned.cells[0]->width, 132);
    EXPECT_EQ(spanned.cells[1]->width, 66);
    EXPECT_EQ(cellText(*spanned.cells[1]), "y");
    // The second cell's content starts right of the spanned columns.
    EXPECT_EQ(spanned.cells[1]->lines[0][0]->left, 132 + TextPageService::kCellPadding);
}

TEST_F(TextPageServiceTableTest, RowSpanAddsAContinuationCellAndSumsTheHeights)
{
    openTable({{{"a", 83, 0, 2}, {"b"}}, {{"c"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    const TextTable& upper = *rows[0]->table;
    const TextTable& lower = *rows[1]->table;
    EXPECT_EQ(upper.rowIndex, 0);
    EXPECT_EQ(lower.rowIndex, 1);
    const TextTableCell& origin = *upper.cells[0];
    EXPECT_EQ(origin.origin.data(), &origin);
    EXPECT_EQ(origin.rowspan, 2);
    ASSERT_EQ(lower.cells.size(), 2u);
    EXPECT_TRUE(lower.cells[0]->isContinuation());
    EXPECT_EQ(lower.cells[0]->origin.data(), &origin);
    EXPECT_EQ(lower.cells[0]->width, origin.width);
    EXPECT_EQ(cellText(*lower.cells[1]), "c");
    EXPECT_EQ(lower.cells[1]->lines[0][0]->left, origin.width + TextPageService::kCellPadding);
    EXPECT_EQ(origin.height, upper.height + lower.height);
    EXPECT_EQ(rows[1]->height, lower.height);
}

TEST_F(TextPageServiceTableTest, ATableHasTheColumnsItsStartCountsOverAllItsRows)
{
    const auto percent = [](double value) { return TextStyleLength {value, TextStyle::kUnitPercent}; };
    const struct
    {
        const char* name;
        int32_t tableColumns;
        std::vector<RowContent> rows;
        std::map<int32_t, int32_t> widths;
        std::vector<int32_t> lastRowWidths;
    } cases[] = {
        {"a later row holds more cells",
         4,
         {{{"a"}, {"b"}}, {{"c"}, {"d"}, {"e"}, {"f"}}},
         {{0, 50}, {1, 50}, {2, 50}, {3, 50}},
         {50, 50, 50, 50}},
        {"a colspan puts a later cell past the first row's columns",
         4,
         {{{"a"}, {"b"}, {"c"}}, {{"d", 83, 3}, {"e"}}},
         {{0, 50}, {1, 50}, {2, 50}, {3, 50}},
         {150, 50}},
        {"the first row's set widths leave the later columns their shares",
         3,
         {{{"a", 83, 0, 0, percent(50)}, {"b", 83, 0, 0, percent(50)}}, {{"c"}, {"d"}, {"e"}}},
         {{0, 83}, {1, 83}, {2, 34}},
         {83, 83, 34}},
        {"no fewer columns than the first row takes", 1, {{{"a"}, {"b"}}, {{"c"}}}, {{0, 100}, {1, 100}}, {100}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TextStyle start;
        start.setTableColumns(test.tableColumns);
        openTable(test.rows, "", false, &start);
        const std::vector<TextLine*> rows = layOutTable();
        ASSERT_EQ(rows.size(), test.rows.size());
        EXPECT_EQ(m_layout->columnWidths, test.widths);
        std::vector<int32_t> widths;
        for (const std::unique_ptr<TextTableCell>& cell : rows.back()->table->cells) {
            widths.push_back(cell->width);
        }
        EXPECT_EQ(widths, test.lastRowWidths);
        m_page.clear();
    }
}

TEST_F(TextPageServiceTableTest, HostileSpansAndColumnCountsGiveATableAtMostAThousandColumns)
{
    // (Read from a file a book or a damaged cache wrote: a span past any table, a count of columns past any.)
    TextStyle start;
    start.setTableColumns(2147483647);
    openTable({{{"a", 83, 2147483647, 2147483647}, {"b", 83, 2147483647}}, {{"c"}, {"d", 83, 5000}}}, "", false,
              &start);
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(m_layout->columnWidths.size(), 1000u);
    for (const TextLine* row : rows) {
        for (const std::unique_ptr<TextTableCell>& cell : row->table->cells) {
            EXPECT_GE(cell->width, 0);
            EXPECT_LE(cell->width, 200);
        }
    }
    m_page.clear();
}

TEST_F(TextPageServiceTableTest, ACellSpanningRowsKeepsItsGridColumnBehindACellSpanningColumns)
{
    // Three columns of 66 px: "b" spans down into the third column of the next row, whose cells take the first two.
    openTable({{{"a", 83, 2}, {"b", 83, 0, 2}}, {{"c"}, {"d"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    const TextTable& lower = *rows[1]->table;
    ASSERT_EQ(lower.cells.size(), 3u);
    EXPECT_EQ(cellText(*lower.cells[0]), "c");
    EXPECT_EQ(cellText(*lower.cells[1]), "d");
    ASSERT_FALSE(lower.cells[1]->lines.empty());
    ASSERT_FALSE(lower.cells[1]->lines[0].empty());
    EXPECT_EQ(lower.cells[1]->lines[0][0]->left, 66 + TextPageService::kCellPadding);
    EXPECT_TRUE(lower.cells[2]->isContinuation());
    EXPECT_EQ(lower.cells[2]->origin.data(), rows[0]->table->cells[1].get());
}

TEST_F(TextPageServiceTableTest, CellLinesWrapAndSetTheRowHeight)
{
    // Two 100 px columns leave 95 px inside a cell: nine characters a line, so 25 need three lines.
    openTable({{{"b"}, {repeat("w", 25), 83, 0, 0, {-1.0, 0}, 1, 3, 2}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 1u);
    const TextTable& row = *rows[0]->table;
    const TextTableCell& tall = *row.cells[1];
    ASSERT_EQ(tall.lines.size(), 3u);
    EXPECT_EQ(tall.lines[0].size(), 9u);
    EXPECT_EQ(tall.lines[2].size(), 7u);
    EXPECT_EQ(tall.contentHeight, 3 * kTextSize + 2 * TextPageService::kCellPadding);
    // The cell's paddings (3 + 2) and the extra 10 px.
    EXPECT_EQ(row.height, tall.contentHeight + 5 + TextPageService::kRowExtraHeight);
    EXPECT_EQ(rows[0]->height, row.height);
    EXPECT_EQ(rows[0]->nextElement, paragraph(1)->getParagraphElementCount());
    EXPECT_EQ(m_page.tableRowCount, 1);
    // Cell areas are neither mapped nor chained.
    EXPECT_TRUE(pair().areaMap.empty());
    EXPECT_TRUE(tall.lines[0][0]->nextArea.isNull());
}

TEST_F(TextPageServiceTableTest, ALineBreakEndsTheCellsLineAndAnEmptyLineIsTheTextSizeHigh)
{
    constexpr int32_t kPad = TextPageService::kCellPadding;
    const struct
    {
        const char* cell;
        std::vector<std::string> lines;
        int32_t contentHeight;
        int32_t lastBottom; // of the last line holding text, below the cell's top
    } cases[] = {
        {"ab\ncd", {"ab", "cd"}, kTextSize + kPad + kTextSize, kPad + kTextSize + kPad + kTextSize},
        {"ab\n", {"ab", ""}, kTextSize + kPad, kPad + kTextSize},
        {"\nab", {"", "ab"}, kTextSize + kPad + kTextSize, kPad + kTextSize + kPad + kTextSize},
        {"ab\n\ncd", {"ab", "", "cd"}, 3 * kTextSize + 2 * kPad, 3 * kPad + 3 * kTextSize},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.cell);
        m_page.clear();
        openTable({{{test.cell}, {"x"}}});
        const std::vector<TextLine*> rows = layOutTable();
        ASSERT_EQ(rows.size(), 1u);
        TextLine& row = *rows[0];
        const TextTableCell& cell = *row.table->cells[0];
        const std::vector<std::string> lines = cellLineTexts(cell);
        EXPECT_EQ(lines, test.lines);
        EXPECT_EQ(cell.contentHeight, test.contentHeight);
        EXPECT_EQ(row.table->height, test.contentHeight + TextPageService::kRowExtraHeight);
        // Arranged, each line stands below the one before it, an empty one taking the text size.
        row.top = 0;
        row.height = row.table->height;
        m_layout->arrangeTableRowCoordinate(0, &row);
        const ElementArea& last
            = cell.lines.back().empty() ? *cell.lines[cell.lines.size() - 2].back() : *cell.lines.back().back();
        EXPECT_EQ(last.bottom, cell.y + test.lastBottom);
    }
}

TEST_F(TextPageServiceTableTest, CellLinesBreakWhereAParagraphsLineWouldBreak)
{
    // Nine characters a line of a 100 px column: a word that does not fit moves on whole, and its areas with it.
    openTable({{{"abc defghij"}, {"x"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 1u);
    const TextTableCell& cell = *rows[0]->table->cells[0];
    ASSERT_EQ(cell.lines.size(), 2u);
    const std::vector<std::string> lines = cellLineTexts(cell);
    EXPECT_EQ(lines, (std::vector<std::string> {"abc ", "defghij"}));
    EXPECT_EQ(cell.lines[1].front()->left, TextPageService::kCellPadding);
    EXPECT_EQ(cell.lines[1].back()->right, TextPageService::kCellPadding + 70);
    EXPECT_EQ(cell.contentHeight, 2 * kTextSize + TextPageService::kCellPadding);
}

TEST_F(TextPageServiceTableTest, HeaderCellsKeepTheirText)
{
    openTable(
        {{{"Name", TextPageService::kTableHeaderCell}, {"Age", TextPageService::kTableHeaderCell}}, {{"Al"}, {"30"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0]->table->cells.size(), 2u);
    EXPECT_EQ(cellText(*rows[0]->table->cells[0]), "Name");
    EXPECT_EQ(cellText(*rows[0]->table->cells[1]), "Age");
    EXPECT_EQ(cellText(*rows[1]->table->cells[1]), "30");
    EXPECT_GT(rows[0]->height, 0);
    EXPECT_GT(rows[1]->height, 0);
}

TEST_F(TextPageServiceTableTest, APageStartingInsideATableMeasuresTheSameWidths)
{
    openTable({{{"a", 83, 0, 0, {3, TextStyle::kUnitEm}}, {"b"}}, {{"c"}, {"d"}}, {{"e"}, {"f"}}});
    layOutTable();
    const std::map<int32_t, int32_t> firstPage = m_layout->columnWidths;
    ASSERT_EQ(firstPage.size(), 2u);

    // A new page empties the widths; its first line is the third row.
    m_page.clear();
    m_layout->columnWidths.clear();
    TextParagraphService* third = paragraph(3);
    const std::unique_ptr<TextLine> row = line(third, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->table, nullptr);
    EXPECT_EQ(m_layout->columnWidths, firstPage);
    EXPECT_EQ(row->table->cells[0]->width, 54);
}

TEST_F(TextPageServiceTableTest, ATableStandsBetweenTheMarginsOfItsStart)
{
    // 1 em (18 px) on the left and 25 % on the right leave the two columns 89 px: a table's start carries the
    // margins of the blocks around it, measured as their text measures them (per cent of the 18 px text size: 4 px).
    TextStyle margins;
    margins.setLength(TextStyle::kLengthMarginLeft, {1.0, TextStyle::kUnitEm});
    margins.setLength(TextStyle::kLengthMarginRight, {25.0, TextStyle::kUnitPercent});
    openTable({{{"a"}, {"b"}}, {{"c"}, {"d"}}}, "", false, &margins);
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(m_layout->columnWidths, (std::map<int32_t, int32_t> {{0, 89}, {1, 89}}));
    TextLine& row = *rows[1];
    row.top = 0;
    row.height = row.table->height;
    m_layout->arrangeTableRowCoordinate(kScreenWidth, &row);
    EXPECT_EQ(row.table->cells[0]->x, kScreenWidth + kLeftRightSpace + 18);
    EXPECT_EQ(row.table->cells[1]->x, kScreenWidth + kLeftRightSpace + 18 + 89);

    // A page that starts inside the table finds the same area.
    m_page.clear();
    m_layout->columnWidths.clear();
    m_layout->tableLeft = 0;
    m_layout->tableWidth = kReadWidth;
    const std::unique_ptr<TextLine> again = line(paragraph(2), 0);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->table, nullptr);
    EXPECT_EQ(m_layout->columnWidths, (std::map<int32_t, int32_t> {{0, 89}, {1, 89}}));
    EXPECT_EQ(again->table->left, 18);
}

TEST_F(TextPageServiceTableTest, TheFirstRowOfATableStandingForAListItemCarriesItsMarker)
{
    TextStyle item;
    item.setListStyleType(5);
    item.setListItemNumber(2);
    openTable({{{"a"}, {"b"}}, {{"c"}, {"d"}}}, "", true, &item);
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 3u); // the empty row first
    EXPECT_EQ(rows[0]->listType, 0) << "an empty row shows no marker";
    EXPECT_EQ(rows[1]->listType, 5);
    EXPECT_EQ(rows[1]->attribute6, 2);
    EXPECT_EQ(rows[2]->listType, 0);

    // A page that starts inside the table shows no marker again.
    m_page.clear();
    m_layout->columnWidths.clear();
    const std::unique_ptr<TextLine> again = line(paragraph(3), 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->listType, 0);
}

TEST_F(TextPageServiceTableTest, ATableStandingForAListItemStandsAtTheItemsFirstLineIndent)
{
    // The item's level (2 em) and the reader's first-line indent: its marker stands where the other items' do.
    TextStyle item;
    item.setListStyleType(5);
    item.setListItemNumber(2);
    item.setOuterListMarker(4, 3);
    item.setLength(TextStyle::kLengthMarginLeft, {2.0, TextStyle::kUnitEm});
    item.setLength(TextStyle::kLengthTextIndent, {2.0, TextStyle::kUnitCell});
    openTable({{{"a"}, {"b"}}, {{"c"}, {"d"}}}, "", false, &item);
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->table->left, 2 * kTextSize + kIndent);
    const int32_t share = (kReadWidth - 2 * kTextSize - kIndent) / 2;
    EXPECT_EQ(m_layout->columnWidths, (std::map<int32_t, int32_t> {{0, share}, {1, share}}));
    EXPECT_EQ(rows[0]->listType, 5);
    // The item one level up, which showed nothing before the list this one stands in, has its marker there too.
    EXPECT_EQ(rows[0]->outerListType, 4);
    EXPECT_EQ(rows[0]->outerItemNumber, 3);
    EXPECT_EQ(rows[0]->outerMarkerShift, 2 * kTextSize);
    EXPECT_EQ(rows[1]->outerListType, 0);

    // A page that starts inside the table finds the same place.
    m_page.clear();
    m_layout->columnWidths.clear();
    const std::unique_ptr<TextLine> again = line(paragraph(2), 0);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->table, nullptr);
    EXPECT_EQ(again->table->left, 2 * kTextSize + kIndent);
}

TEST_F(TextPageServiceTableTest, RowsBelongToTheirLines)
{
    openTable({{{"a", 83, 0, 2}, {"b"}}, {{"c"}}});
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<TextLine*> rows = layOutTable();
        ASSERT_EQ(rows.size(), 2u);
        const QPointer<TextTable> table = rows[0]->table.get();
        const QPointer<TextTableCell> cell = rows[0]->table->cells[0].get();
        const QPointer<ElementArea> area = rows[0]->table->cells[0]->lines[0][0];
        m_page.clear();
        EXPECT_TRUE(table.isNull());
        EXPECT_TRUE(cell.isNull());
        EXPECT_TRUE(area.isNull());
        for (const QPointer<TextTable>& each : m_layout->tableRows) {
            EXPECT_TRUE(each.isNull()) << "the layout's row list only refers to the rows";
        }
    }
}

TEST_F(TextPageServiceTableTest, CellsArePlacedAndOneLineCellsCentred)
{
    openTable({{{"ab", 83, 0, 0, {-1.0, 0}, 1}, {repeat("w", 12), 83, 0, 0, {-1.0, 0}, 1}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 1u);
    TextLine& row = *rows[0];
    row.top = 100;
    row.height = row.top + row.table->height; // the arrangement's bottom y
    m_layout->arrangeTableRowCoordinate(kScreenWidth, &row);

    const TextTableCell& centred = *row.table->cells[0];
    EXPECT_EQ(centred.x, kScreenWidth + kLeftRightSpace);
    EXPECT_EQ(centred.y, 100);
    EXPECT_EQ(centred.height, row.table->height);
    const ElementArea& firstWord = *centred.lines[0].front();
    const ElementArea& lastWord = *centred.lines[0].back();
    // Centred within the cell's inner width, though the style asked for left alignment.
    const int32_t leftRoom = firstWord.left - (centred.x + TextPageService::kCellPadding);
    const int32_t rightRoom = (centred.x + centred.width - TextPageService::kCellPadding) - lastWord.right;
    EXPECT_LE(std::abs(leftRoom - rightRoom), 1);
    EXPECT_GT(leftRoom, 0);

    const TextTableCell& twoLines = *row.table->cells[1];
    EXPECT_EQ(twoLines.x, centred.x + centred.width);
    EXPECT_EQ(twoLines.lines[0].front()->left, twoLines.x + TextPageService::kCellPadding) << "left aligned";
    const int32_t v = (twoLines.height - twoLines.contentHeight - TextPageService::kRowExtraHeight) / 2;
    EXPECT_EQ(twoLines.lines[0].front()->top, 100 + TextPageService::kCellPadding + v);
    EXPECT_EQ(twoLines.lines[1].front()->top,
              100 + TextPageService::kCellPadding + v + kTextSize + TextPageService::kCellPadding);
    EXPECT_EQ(twoLines.lines[0].front()->bottom - twoLines.lines[0].front()->top, kTextSize);
}

TEST_F(TextPageServiceTableTest, CellBaselinesStandOnTheReadersFont)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_GE(id, 0) << "fonts-dejavu-core is installed with the build dependencies";
    const QString family = QFontDatabase::applicationFontFamilies(id).first();
    m_service->config().setFontName(family);
    m_layout->refreshReadAreaConfig();

    openTable({{{"ab"}, {"cd"}}});
    const std::vector<TextLine*> rows = layOutTable();
    ASSERT_EQ(rows.size(), 1u);
    TextLine& row = *rows[0];
    row.top = 0;
    row.height = row.table->height;
    m_layout->arrangeTableRowCoordinate(0, &row);

    QFont font(family);
    font.setPixelSize(kTextSize);
    const int descent = QFontMetrics(font).descent();
    ASSERT_GT(descent, 0);
    for (const auto& cell : row.table->cells) {
        for (const QPointer<ElementArea>& area : cell->lines[0]) {
            EXPECT_EQ(area->baseline, area->bottom - descent);
        }
    }
    QFontDatabase::removeApplicationFont(id);
}

} // namespace
