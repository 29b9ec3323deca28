// Whole books laid out page by page. The book services are the real ones (no chapter-list stand-in is installed
// in this program), so that TXT books are read as the reader reads them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/PreformattedLineSpacing.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/BookDataClient.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/PageLayoutTest.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/qtreader/service/text/PaintingReadService.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

// Sets the book's member `name` to a PNG picture of `width` x `height` pixels filled with `color`; false when the
// picture cannot be written.
bool setPicture(EpubMembers& members, const std::string& name, int width, int height, Qt::GlobalColor color)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        return false;
    }
    setMember(members, name, png.toStdString());
    return true;
}

struct WholeBookCase
{
    const char* book;
    int32_t pageMode;
    // When not 0: the TXT book's first oneLine bytes with their line ends turned into blanks, one paragraph (of
    // more elements than a position number's element part holds).
    std::size_t oneLine = 0;
};

void PrintTo(const WholeBookCase& test, std::ostream* out)
{
    *out << test.book << (test.oneLine != 0 ? " as one line" : "") << " in page mode " << test.pageMode;
}

// The first `bytes` bytes of a TXT book as one line, written into `folder`.
std::string oneLineCopy(const TempFolder& folder, const std::string& book, std::size_t bytes)
{
    std::string text = readWholeFile(testDataPath(book)).substr(0, bytes);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return folder.writeFile("one-line.txt", text);
}

// A real book paginated by the engine and laid out page by page (or spread by spread) as the reader turns the
// pages: every page prepares, and the pages together show every paragraph's text once, in order.
class TextPageServiceWholeBookTest : public ::testing::TestWithParam<WholeBookCase>
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), 9);
        m_service->config().setReaderAreaSize(QSize(600, 800));
        const std::string path = GetParam().oneLine != 0 ? oneLineCopy(m_folder, GetParam().book, GetParam().oneLine)
                                                         : m_folder.copyTestBook(GetParam().book);
        m_book = std::make_unique<PaginatedBook>(path, m_folder.filePath("cache"),
                                                 m_service->config().getReadAreaConfig(), "whole-book");
        std::string error;
        ASSERT_EQ(m_book->paginate(&error), BookDataService::kParseSucceeded) << error;
        m_results = std::make_unique<QTBookParseFinishData>(m_book->book());
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_book->cacheFolder()));
        m_service->attachBook(m_results.get(), m_builder.get());
        m_layout = std::make_unique<TextPageService>(m_service.get());
    }

    void TearDown() override
    {
        m_service->getTextPagePair()->clear();
        m_layout.reset();
        m_service->attachBook(nullptr, nullptr);
        m_builder.reset();
        m_results.reset();
        m_book.reset();
        m_service.reset();
    }

    PageAddress address(int32_t globalPage)
    {
        PageAddress page;
        if (globalPage <= m_results->getTotalPageCount()) {
            m_results->getPageAddressByPageIndex(globalPage, &page);
        }
        return page;
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
    std::unique_ptr<PaginatedBook> m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
    std::unique_ptr<TextPageService> m_layout;
};

TEST_P(TextPageServiceWholeBookTest, PagesShowEveryParagraphOnceInOrder)
{
    QString expected;
    for (int32_t block = 0; block < m_results->getHtmlFileCount(); ++block) {
        for (int32_t index = 0; index < m_results->getParagraphCount(block); ++index) {
            TextParagraphService* paragraph = m_service->getTextParagraphService(Position(block, index, 0));
            ASSERT_NE(paragraph, nullptr);
            expected += nonBlank(paragraph->getText());
        }
        m_service->clearParagraphCache();
    }
    ASSERT_FALSE(expected.isEmpty());

    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    PageIndexRecord& record = *m_service->getPageIndexRecord();
    QString laidOut;
    for (int32_t page = 1; page <= pages; page += mode) {
        record.setFirstPage(address(page));
        record.setSecondPage(address(page + 1));
        record.setThirdPage(address(page + 2));
        spread.clear();
        const bool prepared = mode == 1 ? m_layout->prepareSinglePage(&spread) : m_layout->prepareDoublePage(&spread);
        ASSERT_TRUE(prepared) << "page " << page;
        // A page that failed is cleared, which leaves its start invalid.
        ASSERT_FALSE(spread.leftPage.startPosition.isInvalid()) << "page " << page;
        const QString left = pageText(spread.leftPage);
        if (GetParam().oneLine != 0) {
            ASSERT_FALSE(left.isEmpty()) << "page " << page << " is blank";
        }
        laidOut += left;
        if (mode == 2 && page < pages) {
            ASSERT_FALSE(spread.rightPage.startPosition.isInvalid()) << "page " << page + 1;
            laidOut += pageText(spread.rightPage);
        }
        spread.clear();
        if (GetParam().oneLine == 0) {
            m_service->clearParagraphCache(); // (one paragraph is decoded once)
        }
    }
    expectSameText(expected, laidOut);
}

INSTANTIATE_TEST_SUITE_P(
    Books, TextPageServiceWholeBookTest,
    ::testing::Values(WholeBookCase {"epub/wasteland.epub", 1}, WholeBookCase {"epub/wasteland.epub", 2},
                      WholeBookCase {"epub/childrens-literature.epub", 1},
                      WholeBookCase {"epub/childrens-literature.epub", 2}, WholeBookCase {"txt/sanguo-utf8.txt", 1},
                      WholeBookCase {"txt/sanguo-utf8.txt", 2}, WholeBookCase {"txt/moby-dick.txt", 1, 160000}),
    [](const ::testing::TestParamInfo<WholeBookCase>& info) {
        std::string name = info.param.book;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name + (info.param.oneLine != 0 ? "_oneLine" : "")
            + (info.param.pageMode == 1 ? "_onePage" : "_spreads");
    });

// The reader's settings a book is opened with where they differ from the defaults (0: the default).
struct ReaderGeometry
{
    QSize pageSize; // invalid: the reader's page of the page mode
    int32_t textSize = 0;
    int32_t lineSpace = 0;
};

// A part of a book read by the typesetting test: every `parts`-th page (or spread) from the `part`-th on, so
// that the pages of a long book are read by several tests of a few seconds each.
struct TypesetCase
{
    const char* book;
    int32_t pageMode;
    int32_t part;
    int32_t parts;
    const char* family = ""; // the reader's font; empty: the application font
    ReaderGeometry geometry = {};
    std::size_t bytes = 0; // when not 0: only the (TXT) book's first bytes, cut where a character ends
};

// The reader's font when none is chosen: a CJK face.
constexpr const char* kDefaultReadingFace = "WenQuanYi Micro Hei";

// The name of a TXT book the typesetting tests write: prose full of numbers (see proseNumbersText()).
constexpr const char* kProseNumbers = "prose-numbers.txt";

// The name of a TXT book the typesetting tests write: paragraphs that open with quotes and brackets (see
// openingParagraphsText()).
constexpr const char* kOpeningParagraphs = "opening-paragraphs.txt";

// The name of a copy of internallinks the typesetting tests write with CR LF line ends, read leniently (see
// windowsLineEndCopy()).
constexpr const char* kCrLfInternalLinks = "internallinks-crlf.epub";

// `xhtml` with CR LF line ends, and a stray ampersand in a paragraph right after the body's start tag: the rest of
// the document is not well-formed XML and is read by the lenient HTML reader, which hands CR LF on as it stands.
// (With "&amp;" and `crLf` false: the same text, well-formed, with its line feeds.)
std::string windowsLineEnds(const std::string& xhtml, const std::string& ampersand, bool crLf = true)
{
    std::string text;
    for (const char c : xhtml) {
        if (c == '\n' && crLf) {
            text += '\r';
        }
        if (c != '\r') {
            text += c;
        }
    }
    const std::size_t body = text.find("<body");
    const std::size_t open = body == std::string::npos ? body : text.find('>', body);
    if (open != std::string::npos) {
        text.insert(open + 1, "<p>Line ends of Windows " + ampersand + " a stray ampersand</p>\r\n");
    }
    return text;
}

// The name of a book the typesetting tests write: one long block of code with CR LF line ends, read leniently (see
// longCrLfCodeChapter()).
constexpr const char* kLongCrLfCode = "long-code-crlf.epub";

// A chapter of one block of code of some 70,000 characters with CR LF line ends, read leniently: lines of every
// length from 0 to 40, so that CR LF meets every place of the readers' buffers (a CR the last byte of one, its LF
// the first of the next), a CR the last unit of a text record of the book's model and its LF the first of the next
// (a record holds 32,767 units), lone CRs before a CR LF, and a CR that ends the block.
std::string longCrLfCodeChapter()
{
    constexpr std::size_t kRecordUnits = 32767;
    const auto lines = [](std::size_t firstLine) {
        std::string code = std::string(firstLine, 'f') + "\r\n";
        for (int line = 0; code.size() < 70000; ++line) {
            code += "n" + std::to_string(line) + std::string(static_cast<std::size_t>(line % 41), 'c')
                + (line % 97 == 5 ? "\r\r\n" : "\r\n");
        }
        return code + "last\r";
    };
    // The first line takes what brings a CR to the first record's last unit.
    std::string code = lines(0);
    const std::size_t before = code.rfind('\r', kRecordUnits - 1);
    code = lines(kRecordUnits - 1 - before);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Code</title></head><body>\r\n<p>Code of Windows & a stray ampersand</p>\r\n<pre>"
        + code + "</pre>\r\n<p>The end.</p>\r\n</body></html>\r\n";
}

// The name of a book the typesetting tests write: paragraphs with margins whose last line stands alone on a column
// narrower than most characters (see markLinesChapter()).
constexpr const char* kMarkLines = "mark-lines.epub";

// A chapter for a column that holds one character a line (a narrow page in large text, wide margins): paragraphs
// with top and bottom margins, each ending in a line that none of its text goes on to (the blank after a closing
// quote, dropped where the line breaks, before an empty element; a dash wider than the column, alone on its line)
// and followed by a paragraph that opens with a quote. Words of every length before them bring those lines to every
// place of a page. Last, a word longer than a line of large text, with a quote it opens inside.
std::string markLinesChapter()
{
    std::string body;
    for (int paragraph = 0; paragraph < 24; ++paragraph) {
        const std::string word(static_cast<std::size_t>(paragraph % 5 + 1), 'w');
        body += paragraph % 2 == 0
            ? "<p>" + word + " \"I do not know it myself!\" <span id=\"m" + std::to_string(paragraph) + "\"/></p>\n"
            : "<p>" + word + " and said—</p>\n";
        body += "<p>\"Drink to the good company.\"</p>\n";
    }
    // A word longer than a line of large text that opens a quote: cut, it leaves no opening quote at a line's end.
    body += "<p>She ruminated for an instant; then exclaimed—“No! I haven’t seen it since I put it there.”</p>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Marks</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: brackets and quotes with blanks inside them (see
// spacedBracketsChapter()).
constexpr const char* kSpacedBrackets = "spaced-brackets.epub";

// Paragraphs of brackets and quotes that hold blanks inside ("( foo )", "{ \"a\": 1 }", "“ so ”"), words of every
// length before them bringing each to every place of a line, and of words joined by hyphens (a place to break in
// prose, but for a command's options); then a block of code, which keeps its blanks, with lines wider than a narrow
// column, hyphens between letters among them (no place to break in code); then words after a one-letter prefix (no
// place to break either).
std::string spacedBracketsChapter()
{
    std::string body;
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
        const std::string word(static_cast<std::size_t>(paragraph % 10 + 1), 'w');
        body += "<p>" + word + " ( foo ) and { \"a\": 1 } or “ so ” " + word + " [ x ] end.</p>\n";
    }
    for (int paragraph = 0; paragraph < 10; ++paragraph) {
        const std::string word(static_cast<std::size_t>(paragraph + 1), 'w');
        body += "<p>" + word + " a well-known sea-captain, a Sub-Sub-Librarian; run --dry-run " + word
            + " x-1 re-“enter” end.</p>\n";
    }
    body += "<pre>if ( ready ) {  run( { \"a\": 1, \"b\": [ 2, 3 ] } );  }\nwhile ( x ) { x = next( x ); }\n"
            "tool --dry-run --no-color a-b well-known-name-of-a-thing</pre>\n";
    for (int paragraph = 0; paragraph < 10; ++paragraph) {
        const std::string word(static_cast<std::size_t>(paragraph + 1), 'w');
        body += "<p>" + word + " a-whaling, an X-ray e-mail end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Brackets</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs that open with an opening mark and a blank, set in by
// first-line indents of every width (see openingIndentsChapter()).
constexpr const char* kOpeningIndents = "opening-indents.epub";

// Paragraphs that open with an opening mark and a blank before a short word, their first-line indents a pixel
// apart over the width of a narrow column: at one of them the mark fits after the indent and the blank does not.
std::string openingIndentsChapter()
{
    std::string body;
    for (int indent = 100; indent < 240; ++indent) {
        body += "<p style=\"text-indent: " + std::to_string(indent) + "px\">“ Wh ho.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Indents</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: runs of text that open with a blank or in larger text (see
// runStartsChapter()).
constexpr const char* kRunStarts = "run-starts.epub";

// The name of a book the typesetting tests write: runStartsChapter() with words in very large text too.
constexpr const char* kHugeRuns = "huge-runs.epub";

// A chapter for a narrow column: words of every length, each followed by an inline run whose text opens with a
// blank (the blank after the start tag, where a line may wrap) or by a run of larger text after a blank (it raises
// its line, which may then no longer fit on the page), so that both meet the line's and the page's end at every
// place. With `huge`, some runs are of text so large that it raises a line by many lines' heights, or that one
// word of it is wider than the line and is cut, and some runs of larger text open with their blank.
std::string runStartsChapter(bool huge = false)
{
    static const char* const kRuns[] = {"<em> and</em>", " <em> and</em>", " <span class=\"big\">Big</span>"};
    static const char* const kLargeRuns[] = {"<em> and</em>", " <em> and</em>", " <span class=\"big\">Big</span>",
        "<em> </em>", "<em><strong> and</strong></em>", "<em><br/> and</em>",
        "<em><img src=\"../Images/dot.png\" alt=\"\"/> and</em>", " <span class=\"huge\">Huge</span>",
        " <em>  </em>", "<em> <strong> and</strong></em>", "<span class=\"big\"> Big</span>", "<em> <br/>and</em>"};
    std::string body;
    for (int paragraph = 0; paragraph < 24; ++paragraph) {
        body += "<p>";
        for (int word = 0; word < 12; ++word) {
            const std::string text(static_cast<std::size_t>((paragraph + word) % 6 + 1), 'w');
            body += text + (huge ? kLargeRuns[(paragraph * 5 + word) % 12] : kRuns[word % 3]);
            body += word < 11 ? " " : "";
        }
        body += "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Runs</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs that open with a quote before a word of larger text
// (see cutOpeningRunChapter()).
constexpr const char* kCutOpeningRuns = "cut-opening-runs.epub";

// Paragraphs of words of many lengths, each followed by one that opens with a quote before a word of larger text
// wider than a narrow column: the first-line indent gives way to the word, which is cut, and its line meets the
// page's end at many places.
std::string cutOpeningRunChapter()
{
    std::string body;
    for (int group = 0; group < 48; ++group) {
        std::string words;
        for (int word = 0; word < (group * 7 + group / 13) % 17 + 1; ++word) {
            words += std::string(static_cast<std::size_t>((group + word) % 5 + 1), 'w') + " ";
        }
        body += "<p>" + words + "end.</p>\n<p>\xE2\x80\x9C<span class=\"big\">Whale</span> ho there.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Whale</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: words that run on from text of one size into another (see
// mixedSizeChapter()).
constexpr const char* kMixedSizes = "mixed-sizes.epub";

// Paragraphs of words of many lengths that run on from one size of text into another: larger text (1.4 em) before
// a superscript, after a word of the paragraph's text, after a superscript or a subscript; on a narrow column in
// large text, a line often wraps such a word whole, or cuts it right where its larger text begins.
std::string mixedSizeChapter()
{
    const std::string letters = "tallhillonitisofain";
    const auto word = [&letters](std::size_t at, std::size_t length) {
        return letters.substr(at % (letters.size() - 4), length);
    };
    const std::string up = "<span class=\"up\">";
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 100; ++paragraph) {
        body += "<p>";
        for (std::size_t w = 0; w < 3 + paragraph * 7 % 13; ++w) {
            const std::size_t at = paragraph * 5 + w * 3;
            switch ((paragraph * 3 + w) % 6) {
            case 0:
                body += up + word(at, 1 + w % 3) + "</span><sup>" + std::to_string(w + 1) + "</sup>";
                break;
            case 1:
                body += word(at, 1 + at % 2) + up + word(at + 1, 2 + w % 3) + "</span>";
                break;
            case 2:
                body += "<sup>" + std::to_string(paragraph % 20) + "</sup>" + up + word(at, 2 + w % 2) + "</span>";
                break;
            case 3:
                body += up + word(at, 1 + w % 4) + "</span>";
                break;
            case 4:
                body += word(at, 1 + w % 4) + "<sub>" + word(at + 2, 1) + "</sub>";
                break;
            default:
                body += word(at, 1 + w % 2) + up + "W" + word(at + 1, 2) + "</span>";
                break;
            }
            body += " ";
        }
        body += "end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Sizes</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The names of books the typesetting tests write: paragraphs that end in a run of large text closed by a line
// break, or in a word, a blank and a line break (see closingRunBreakChapter()).
constexpr const char* kClosingRunBreaks = "closing-run-breaks.epub";
constexpr const char* kClosingWordBreaks = "closing-word-breaks.epub";

// Paragraphs of words of many lengths that end in a run of text three times as large, a line break last in it, each
// followed by a paragraph of words. On a narrow page in large text each letter of the run wraps onto a line of its
// own, so the last wrap opens a line right before the break, which may open a page: that line shows nothing.
// With `plain`, the paragraphs end in a word, a blank and the break instead, at the text's size, and stand apart by
// a bottom margin twice their top one: the last wrap falls on that blank.
std::string closingRunBreakChapter(bool plain = false)
{
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 24; ++paragraph) {
        std::string words;
        for (std::size_t word = 0; word < 2 + paragraph % 13; ++word) {
            words += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        body += plain ? "<p style=\"margin: 1em 0 2em\">" + words + "text <br/></p>\n<p>" + words + "end.</p>\n"
                      : "<p>" + words + "<span style=\"font-size: 3em\"> text<br/></span></p>\n<p>" + words
                + "end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Closing</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The names of books the typesetting tests write: pictures several lines high beside runs of text nine times as
// large (see tallPictureChapter()), all its kinds of paragraphs; only those where the run raises the picture's line
// before or after it; only its pictures taller than half the page; only its pictures that a closing mark right after
// them takes along to the next line.
constexpr const char* kTallPictures = "tall-pictures.epub";
constexpr const char* kRaisedPictureLines = "raised-picture-lines.epub";
constexpr const char* kPageTallPictures = "page-tall-pictures.epub";
constexpr const char* kMarkedPictures = "marked-pictures.epub";

// A chapter of paragraphs that set a picture 100 px high ("tall.png") or one drawn half a page high ("long.png")
// beside a run of text nine times as large: the picture early and the run late in the line and the other way round,
// the two right after each other, the picture inside the run, two or three pictures on a line, a picture at the
// line's start or end, and pictures followed right away by a closing mark, with which they move on when the line
// wraps there. The words before them have many lengths, so that each meets the line's and the page's end at many
// places. `kinds` picks the kinds of paragraphs, in turn (all when empty).
std::string tallPictureChapter(const std::vector<std::size_t>& kinds = {})
{
    const std::string tall = "<img src=\"../Images/tall.png\" alt=\"\"/>";
    const std::string huge = "<span class=\"huge\">Huge</span>";
    // (Each @ is a word of v's.)
    const std::vector<std::string> paragraphs = {
        tall + " @ @ " + huge + " @",
        "@ " + huge + " @ " + tall + " @",
        tall + "<span class=\"huge\"> Huge</span> @",
        "<span class=\"huge\">Huge " + tall + " more</span> @",
        tall + ", @ @",
        tall + " " + tall + " @ " + huge + " @",
        "<img src=\"../Images/long.png\" alt=\"\"/> @ " + huge + " @",
        "@ " + huge + tall + " @",
        tall + "\xE2\x80\x9D @ " + huge,
        "@ " + tall + " " + huge + " " + tall + " @",
    };
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 40; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 4 + paragraph % 5; ++word) {
            body += std::string((paragraph * 3 + word) % 7 + 1, 'w') + " ";
        }
        std::string text = paragraphs[kinds.empty() ? paragraph % paragraphs.size() : kinds[paragraph % kinds.size()]];
        for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
            text.replace(at, 1, std::string(paragraph % 4 + 2, 'v'));
        }
        body += text + " end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Tall</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: pictures in centred paragraphs and before line breaks (see
// centredPicturesChapter()).
constexpr const char* kCentredPictures = "centred-pictures.epub";

// A chapter of paragraphs that hold pictures among prose: centred paragraphs of a picture alone, a picture and a
// caption, two pictures, a picture and a line break; pictures before a line break (then text, then another picture;
// after text); and words and two pictures of different heights, each followed by a closing mark. In turn their
// pictures are narrow, wider than the text area and taller than half a page. The prose paragraphs before them have
// many lengths, so that each meets the page's end at many places. Last, two pictures that one wrap moves to the
// next line, where the second no longer fits the page.
std::string centredPicturesChapter()
{
    const char* const names[] = {"picture.png", "wide.png", "tall.png"};
    const std::string small = "<img src=\"../Images/small.png\" alt=\"\"/>";
    // (Each @ is a word of v's, each # the picture.)
    const std::vector<std::string> paragraphs = {
        "<p class=\"c\">#</p>",
        "<p class=\"c\"># Figure</p>",
        "<p class=\"c\">#" + small + "</p>",
        "<p class=\"c\">#<br/></p>",
        "<p>#<br/>@ @ end.</p>",
        "<p>#<br/>" + small + "</p>",
        "<p>@ @ #<br/></p>",
        "<p>@ @ @ " + small + "\xE2\x80\x9D#\xE2\x80\x9D @ end.</p>",
    };
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 72; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 3 + paragraph % 7; ++word) {
            body += std::string((paragraph * 5 + word) % 7 + 1, 'w') + " ";
        }
        body += "end.</p>\n";
        std::string text = paragraphs[paragraph % paragraphs.size()];
        for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
            text.replace(at, 1, std::string(paragraph % 4 + 2, 'v'));
        }
        const std::string picture
            = std::string("<img src=\"../Images/") + names[paragraph / paragraphs.size() % 3] + "\" alt=\"\"/>";
        for (std::size_t at = 0; (at = text.find('#', at)) != std::string::npos;) {
            text.replace(at, 1, picture);
        }
        body += text + "\n";
    }
    // A short word and two pictures, each followed by a closing mark and the second after an opening one, that
    // wrap to the next line together, after first-line indents a pixel apart and below top margins of many heights.
    for (std::size_t paragraph = 0; paragraph < 48; ++paragraph) {
        body += "<p>" + std::string(paragraph % 5 * 7 + 2, 'w') + " end.</p>\n";
        body += "<p style=\"text-indent: " + std::to_string(paragraph) + "px; margin-top: "
            + std::to_string(paragraph * 7 % 64) + "px\">ii<img src=\"../Images/low.png\" alt=\"\"/>"
            + "\xE2\x80\x9Di\xE2\x80\x9C<img src=\"../Images/high.png\" alt=\"\"/>\xE2\x80\x9D end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Centred</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: pictures in table cells, and SVG pictures sized by their view box
// alone (see cellPictureChapter()).
constexpr const char* kCellPictures = "cell-pictures.epub";

// A chapter of tables whose cells hold pictures: alone in a cell, beside text in the cell and in the cell beside it,
// several after one another, wider than their cell, drawn taller than a page (alone in its row, in a cell spanning
// two rows, beside a cell of many lines, so that the row is cut over pages), in header cells, and sized by the view
// box of the drawing they stand in; and SVG pictures that only a view box sizes (of a fraction of a pixel, too) in
// a paragraph of their own, beside text and in a cell. The words before and in the tables have many lengths, so
// that the rows meet the page's end at many places.
std::string cellPictureChapter()
{
    const auto img = [](const char* name) { return std::string("<img src=\"../Images/") + name + "\" alt=\"\"/>"; };
    const std::string square = img("square.png");
    const std::string tall = img("tall.png");
    const std::string wide = img("wide.png");
    const std::string page = img("page.png");
    const std::string box = img("box.svg");
    const std::string tiny = img("tiny.svg");
    // (A picture's share of a side is a share of the drawing's view box.)
    const std::string drawing
        = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "viewBox=\"0 0 600 800\"><image width=\"100%\" height=\"100%\" "
          "xlink:href=\"../Images/photo.png\"/></svg>";
    const std::string many = "@ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @";
    const std::vector<std::string> tables = {
        "<tr><td>" + square + "</td><td>@ @ @</td></tr>",
        "<tr><td>@ @ " + square + " @ @ @</td><td>" + tall + "</td></tr><tr><td>@</td><td>@ @</td></tr>",
        "<tr><td>" + square + square + square + square + square + "</td><td>@</td></tr>",
        "<tr><td>" + wide + " @ @</td><td>" + wide + "</td><td>@ " + wide + "</td></tr>",
        "<tr><td>" + page + "</td><td>@ @ @ @</td></tr><tr><td>@</td><td>" + tall + " @</td></tr>",
        "<tr><th>" + tall + "</th><th>@ @</th></tr><tr><td>@ " + tall + " @</td><td>@</td></tr>",
        "<tr><td>@ " + box + " @</td><td>" + tiny + "</td><td>" + drawing + "</td></tr>",
        "<tr><td rowspan=\"2\">" + page + "</td><td>@</td></tr><tr><td>@ @</td></tr>",
        "<tr><td>@ " + page + "</td><td>" + many + "</td></tr>",
    };
    std::string body;
    for (std::size_t table = 0; table < 27; ++table) {
        body += "<p>";
        for (std::size_t word = 0; word < 3 + table % 7; ++word) {
            body += std::string((table * 5 + word) % 9 + 1, 'w') + " ";
        }
        body += "end.</p>\n";
        std::string rows = tables[table % tables.size()];
        for (std::size_t at = 0; (at = rows.find('@', at)) != std::string::npos;) {
            rows.replace(at, 1, std::string(table % 4 + 2, 'v'));
        }
        body += "<table>" + rows + "</table>\n";
        if (table % 9 == 4) {
            body += "<p>" + box + "</p>\n<p>w " + tiny + " ww " + box + "</p>\n<div>" + drawing + "</div>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Cells</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs of words that end in pictures and a line break (see
// breakPicturesChapter()).
constexpr const char* kBreakPictures = "break-pictures.epub";

// Paragraphs of words of many lengths that end in a picture and a line break, or in a picture, a line break and
// another picture, so that the last wrap of some opens the line their first picture stands on. Each is followed
// by a paragraph that opens a page or by a paragraph of one picture.
std::string breakPicturesChapter()
{
    const std::string square = "<img src=\"../Images/square.png\" alt=\"\"/>";
    const std::string box = "<img src=\"../Images/box.svg\" alt=\"\"/>";
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 60; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        body += (paragraph % 2 == 0 ? box + "<br/>" : square + "<br/>" + square) + "</p>\n";
        body += paragraph % 3 == 0 ? "<p style=\"page-break-before: always\">after break</p>\n"
                                   : "<p>" + box + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Breaks</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs of words that end in a picture and a line break,
// each followed by a paragraph of words (see closingBreakPicturesChapter()).
constexpr const char* kClosingBreakPictures = "closing-break-pictures.epub";

// Paragraphs of words of many lengths that end in a picture and a line break, each followed by a paragraph of
// words. The picture is a drawing its view box sizes or a photo wider than the page, both drawn as wide as a small
// page's text area, or a narrow one; a line break may also stand before it, or words after it. So the line the
// paragraph's last wrap (or the break) opens for the picture meets the page's end at many places.
std::string closingBreakPicturesChapter()
{
    const char* const names[] = {"box.svg", "wide.png", "square.png"};
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 45; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        const std::string picture = std::string("<img src=\"../Images/") + names[paragraph % 3] + "\" alt=\"\"/>";
        const std::size_t shape = paragraph / 3 % 3;
        body += (shape == 2 ? "<br/>" : "") + picture + (shape == 1 ? "<br/>and words</p>\n" : "<br/></p>\n");
        body += "<p>" + std::string(paragraph % 6 + 1, 'v') + " end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Closing</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The names of books the typesetting tests write: paragraphs of words that end in a blank and two line breaks,
// each followed by a paragraph that holds a picture, or by a rule and such a paragraph; and paragraphs of words
// that open with a line break, each followed by such a paragraph (see doubleBreakPicturesChapter()).
constexpr const char* kDoubleBreakPictures = "double-break-pictures.epub";
constexpr const char* kRuledBreakPictures = "ruled-break-pictures.epub";
constexpr const char* kOpeningBreakWords = "opening-break-words.epub";

// Where the line breaks of doubleBreakPicturesChapter() stand.
enum class WordBreaks {
    Closing, // two end the paragraph
    ClosingRule, // two end the paragraph, a rule follows it
    Opening, // one opens the paragraph, a blank after it
};

// Paragraphs of words of many lengths that end in a blank and two line breaks, so that at some the last wrap falls
// on that blank and opens the line the first break passes over (or, by `breaks`, followed by a rule, or that open
// with a line break instead, whose empty line stands above their words); each is followed by a paragraph of a
// picture alone or of a picture and words (a narrow picture, one wider than the page, a drawing its view box
// sizes, a tall one), which stands below the empty lines the breaks open.
std::string doubleBreakPicturesChapter(WordBreaks breaks = WordBreaks::Closing)
{
    const char* const names[] = {"square.png", "wide.png", "box.svg", "tall.png"};
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 60; ++paragraph) {
        body += breaks == WordBreaks::Opening ? "<p><br/> " : "<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        const std::string picture = std::string("<img src=\"../Images/") + names[paragraph % 4] + "\" alt=\"\"/>";
        body += breaks == WordBreaks::Opening   ? "end.</p>\n"
            : breaks == WordBreaks::ClosingRule ? "end. <br/><br/></p>\n<hr/>\n"
                                                : "end. <br/><br/></p>\n";
        body += "<p>" + picture + (paragraph / 4 % 2 == 0 ? "" : " vvv end.") + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Double</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs that open with a picture as wide as a small page's
// text area and go on with a run of text (see pictureLedRunsChapter()).
constexpr const char* kPictureLedRuns = "picture-led-runs.epub";

// The name of a book the typesetting tests write: as kPictureLedRuns, a line break between the picture and the run
// (see pictureLedRunsChapter()).
constexpr const char* kPictureBreakRuns = "picture-break-runs.epub";

// Paragraphs of words of many lengths, each followed by a paragraph that opens with a drawing its view box sizes or
// a photo wider than the page, both drawn as wide as a small page's text area, then (after `between`) a run of text
// and words of many lengths. The picture stands alone on the paragraph's first line, as high as the taller of it
// and the text, and that line meets the page's end at many places.
std::string pictureLedRunsChapter(const std::string& between = std::string())
{
    const char* const names[] = {"wide.png", "box.svg"};
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 45; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        body += "end.</p>\n<p><img src=\"../Images/" + std::string(names[paragraph % 2]) + "\" alt=\"\"/>" + between
            + "<span>lead</span>";
        for (std::size_t word = 0; word < 1 + paragraph % 8; ++word) {
            body += " " + std::string((paragraph * 5 + word) % 7 + 1, 'v');
        }
        body += "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Led</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The names of books the typesetting tests write: pictures inside runs of text (see pictureRunChapter()).
constexpr const char* kSizedRunPictures = "sized-run-pictures.epub";
constexpr const char* kNestedRunPictures = "nested-run-pictures.epub";
constexpr const char* kLinkedPictures = "linked-pictures.epub";
constexpr const char* kBrokenRunPictures = "broken-run-pictures.epub";
constexpr const char* kLinkedBreakPictures = "linked-break-pictures.epub";
constexpr const char* kOpeningBreakPictures = "opening-break-pictures.epub";

// Where pictureRunChapter() sets its pictures.
enum class PictureRun {
    Sized, // alone in a run of text twice as large, after words and before more
    Nested, // two in nested runs of larger text, the taller one last, after words and before more
    Linked, // in a link that opens a paragraph of words
    Broken, // with a line break after it in a run of larger text, after words and before more
    LinkedBreak, // in a link, a line break in a run of text three times as large right after it: after words, or
                 // opening the paragraph
    OpeningBreak, // opening the paragraph in a run of larger text, a line break after it, words after
};

// Paragraphs of words of many lengths, each with pictures set by `run` ("square.png", "tall.png" and "page.png" of
// cellPicturesCopy() in turn, or the first two together), so that the line they stand on meets the page's end at
// many places.
std::string pictureRunChapter(PictureRun run)
{
    const auto img = [](const char* name) { return std::string("<img src=\"../Images/") + name + "\" alt=\"\"/>"; };
    const char* const names[] = {"square.png", "tall.png", "page.png"};
    std::string body;
    const bool broken = run == PictureRun::Broken || run == PictureRun::OpeningBreak;
    for (std::size_t paragraph = 0; paragraph < (broken ? 120U : 90U); ++paragraph) {
        std::string words;
        for (std::size_t word = 0; word < 2 + paragraph % 13; ++word) {
            words += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        const std::string picture = img(names[paragraph / 2 % 3]);
        switch (run) {
        case PictureRun::Sized:
            body += "<p>" + words + "<span style=\"font-size: 2em\">" + picture + "</span> www end.</p>\n";
            break;
        case PictureRun::Nested:
            body += "<p>" + words + "<span style=\"font-size: 1.5em\">" + img("square.png")
                + "<span style=\"font-size: 2em\">" + img("tall.png") + "</span></span> www end.</p>\n";
            break;
        case PictureRun::Broken: {
            // (Runs of several sizes, and pictures of cellPicturesCopy() five paragraphs each, three words after.)
            const char* const sizes[] = {"2em", "3em", "1.5em", "30px", "80px"};
            const char* const shown[] = {"square.png", "tall.png", "photo.png", "page.png"};
            std::string after;
            for (std::size_t word = 0; word < 3; ++word) {
                after += std::string(word == 0 ? "" : " ") + std::string((paragraph * 7 + word) % 9 + 1, 'w');
            }
            body += "<p>" + words + "<span style=\"font-size:" + sizes[paragraph % 5] + "\">"
                + img(shown[paragraph / 5 % 4]) + "<br/></span>" + after + "</p>\n";
            break;
        }
        case PictureRun::OpeningBreak: {
            // (Pictures as wide as the text area too, which stand beside the words rather than over them.)
            const char* const sizes[] = {"2em", "3em", "1.5em", "30px", "80px"};
            const char* const shown[] = {"square.png", "tall.png", "photo.png", "page.png", "wide.png"};
            body += std::string("<p><span style=\"font-size:") + sizes[paragraph % 5] + "\">"
                + img(shown[paragraph / 5 % 5]) + "<br/></span>" + words + "end.</p>\n";
            break;
        }
        case PictureRun::LinkedBreak:
            body += std::string("<p>") + (paragraph % 2 == 0 ? words : "") + "<a href=\"#x\">" + picture
                + "</a><span style=\"font-size: 3em\"><br/></span>" + words + "end.</p>\n";
            break;
        case PictureRun::Linked:
            body += "<p><a href=\"#x\">" + picture + "</a> " + words + "end.</p>\n<p>" + words + "end.</p>\n";
            break;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Runs</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: a chapter that opens with a picture and text in no paragraph, and
// further such pictures and text between paragraphs (see loosePictureTextChapter()).
constexpr const char* kLoosePictureText = "loose-picture-text.epub";

// A chapter whose body opens with a picture followed by words in no paragraph, then paragraphs of words of many
// lengths, each followed by a picture and words in no paragraph again (a narrow picture, a drawing its view box
// sizes or a photo wider than the page). The picture and the words after it make one paragraph of text, whose first
// line holds the picture.
std::string loosePictureTextChapter()
{
    const char* const names[] = {"square.png", "wide.png", "box.svg"};
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 30; ++paragraph) {
        body += "<img src=\"../Images/" + std::string(names[paragraph % 3]) + "\" alt=\"\"/>Some words";
        for (std::size_t word = 0; word < 4 + paragraph % 9; ++word) {
            body += " " + std::string((paragraph * 5 + word) % 7 + 1, 'v');
        }
        body += "\n<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        body += "end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Loose</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: runs of two, three or four pictures in no paragraph (see
// loosePictureRunsChapter()).
constexpr const char* kLoosePictureRuns = "loose-picture-runs.epub";

// A chapter that opens and ends with pictures in a row in no paragraph, with paragraphs of words of many lengths
// between further such runs of two, three or four pictures (narrow ones, a drawing its view box sizes, a photo
// wider than the page), some of them in a block between runs of loose text. Each picture is a paragraph of its own
// and stands on a line of its own.
std::string loosePictureRunsChapter()
{
    const char* const names[] = {"square.png", "box.svg", "photo.png", "wide.png"};
    const auto pictures = [&names](std::size_t first, std::size_t count) {
        std::string run;
        for (std::size_t i = 0; i < count; ++i) {
            run += "<img src=\"../Images/" + std::string(names[(first + i) % 4]) + "\" alt=\"\"/>";
        }
        return run;
    };
    std::string body = pictures(0, 2);
    for (std::size_t paragraph = 0; paragraph < 30; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 2 + paragraph % 11; ++word) {
            body += std::string((paragraph * 7 + word) % 9 + 1, 'w') + " ";
        }
        body += "end.</p>\n";
        const std::string run = pictures(paragraph, 2 + paragraph % 3);
        body += paragraph % 4 == 3 ? "<div>Loose words " + run + " more words</div>\n" : run + "\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Runs</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>"
        + body + pictures(1, 3) + "</body></html>\n";
}

// The names of books the typesetting tests write: paragraphs of words, each followed by a block that holds one
// picture lower than a line of text and nothing else, or two such pictures (see lonePictureChapter()).
constexpr const char* kLonePictures = "lone-pictures.epub";
constexpr const char* kLonePicturePairs = "lone-picture-pairs.epub";
constexpr const char* kLonePictureBreaks = "lone-picture-breaks.epub";
constexpr const char* kLonePicturesAfterBreaks = "lone-pictures-after-breaks.epub";
constexpr const char* kLonePicturesAfterCode = "lone-pictures-after-code.epub";

// How each paragraph of words before a block of pictures ends: as it is; with a line break (the empty line it
// opens, as high as a line of text, meets the page's end right before a picture); or as preformatted text whose
// last line end stands right before its end tag (it opens no line).
enum class WordsEnd {
    Plain,
    LineBreak,
    LineEnd,
};

// Paragraphs of words of many lengths, each followed by a block of `pictures` small pictures ("dot.png") and no
// text, so that the first picture meets the page's end at many places: where the room left is lower than a line
// of text and still holds the picture. With `lineBreak`, a line break follows the pictures.
std::string lonePictureChapter(std::size_t pictures = 1, bool lineBreak = false, WordsEnd end = WordsEnd::Plain)
{
    std::string figure;
    for (std::size_t k = 0; k < pictures; ++k) {
        figure += "<img src=\"../Images/dot.png\" alt=\"\"/>";
    }
    if (lineBreak) {
        figure += "<br/>";
    }
    const char* const tag = end == WordsEnd::LineEnd ? "pre" : "p";
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 120; ++paragraph) {
        body += std::string("<") + tag + " style=\"margin-bottom: " + std::to_string(paragraph * 13 % 60) + "px\">";
        for (std::size_t word = 0; word < 3 + paragraph * 7 % 23; ++word) {
            // (Preformatted text: a line of two words.)
            const char* const space = end == WordsEnd::LineEnd && word % 2 == 1 ? "\n" : " ";
            body += std::string((paragraph + word) % 6 + 1, 'w') + space;
        }
        const char* const lastWord[] = {"end.", "end.<br/>", "end.\n"}; // in the order of WordsEnd
        body += std::string(lastWord[static_cast<int>(end)]) + "</" + tag + ">\n<div>" + figure + "<p>Figure "
            + std::to_string(paragraph) + "</p></div>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Lone</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: ranges of years in brackets (see yearRangesChapter()).
constexpr const char* kYearRanges = "year-ranges.epub";

// Paragraphs of words of many lengths, each followed by ranges of years ("(1770-1844)", "1805-1875,", with the
// hyphen and second year in italics "(1770<i>-1844</i>)", or "1805±1875"), so that on a column a few digits wide the
// sign between two years meets the line's end at many places.
std::string yearRangesChapter()
{
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 24; ++paragraph) {
        body += "<p>";
        for (std::size_t word = 0; word < 6; ++word) {
            const std::size_t first = 1700 + (paragraph * 37 + word * 11) % 300;
            const bool italic = word == 2 || word == 3;
            const std::string sign = italic ? "<i>-" : word == 5 ? "±" : "-";
            body += std::string((paragraph + word) % 5 + 1, 'w') + (word % 2 == 0 ? " (" : " ") + std::to_string(first)
                + sign + std::to_string(first + 9 + word * 17) + (italic ? "</i>" : "")
                + (word % 2 == 0 ? "). " : ", ");
        }
        body += "end.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Years</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: the entries of a book's index (see indexEntriesChapter()).
constexpr const char* kIndexEntries = "index-entries.epub";

// An index: entries of a word and a number in a span, then a comma and the number again as a link, at two levels
// whose hanging indent leaves a column a few digits wide in large text. A number of the span that moves on to a line
// it is wider than is cut there, before its first digit that does not fit, and its last digits take the comma and
// blank after them along.
std::string indexEntriesChapter()
{
    static const char* const kTerms[] = {"Nor", "At", "He", "\xE2\x80\x9CHow", "Oh,", "The", "I", "It"};
    std::string body;
    for (std::size_t entry = 0; entry < 48; ++entry) {
        const std::string number = std::to_string(4100 + entry * 7);
        body += std::string("<p class=\"ix") + (entry % 2 == 0 ? "1" : "2") + "\"><span class=\"term\">"
            + kTerms[entry % 8] + " " + number + "</span>, <a class=\"ixref\" href=\"ch1.xhtml\">" + number
            + "</a></p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Index</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: words with an apostrophe after an "f" (see fApostropheChapter()).
constexpr const char* kFApostrophes = "f-apostrophes.epub";

// Paragraphs of large text on columns a few letters wide, each a little narrower than the one before, of words with
// an apostrophe after an "f" ("calf’s", "thereof’"), so that many a line holds an "f" alone and the apostrophe after
// it hangs past the line's end. Then the apostrophe in a span of its own after the "f", on hanging indents: before
// a letter, at the paragraph's end and before a CJK character, each a Latin one by the letter before it.
std::string fApostropheChapter()
{
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 24; ++paragraph) {
        body += "<p style=\"font-size: 200%; margin-left: " + std::to_string(100 + paragraph * 6)
            + "px\">a calf\xE2\x80\x99s head, thereof\xE2\x80\x99 ere, Langsdorff\xE2\x80\x99s</p>\n";
    }
    const char* spanEndings[] = {"s", "", "\xE4\xB8\x80"};
    for (std::size_t paragraph = 0; paragraph < 36; ++paragraph) {
        body += "<p style=\"margin-left: " + std::to_string(120 + paragraph / 3 * 9) + "px; text-indent: -"
            + std::to_string(60 + paragraph % 3 * 40) + "px\">a f<span>\xE2\x80\x99</span>"
            + spanEndings[paragraph % 3] + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Apostrophes</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: long numbers whose runs mix text sizes, cut over many lines (see
// cutMixedNumberChapter()).
constexpr const char* kCutMixedNumbers = "cut-mixed-numbers.epub";

// Paragraphs of a short word and a long number, each of whose digits is a run of its own with no blank between
// them, one of the digits (the first, third, fifth or seventh) at twice the paragraph's text size; on columns a few
// digits wide with a hanging first line, each a little wider than the one before, the number is cut over several
// lines, most of which hold only digits of the paragraph's text, before or after the large one.
std::string cutMixedNumberChapter()
{
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 30; ++paragraph) {
        std::string number;
        for (std::size_t digit = 1; digit <= 9; ++digit) {
            number += (digit == 1 + paragraph % 4 * 2 ? "<span style=\"font-size: 200%\">" : "<span>")
                + std::to_string(digit) + "</span>";
        }
        body += "<p style=\"margin-left: " + std::to_string(140 - paragraph * 3) + "px; text-indent: -"
            + std::to_string(60 + paragraph % 3 * 40) + "px\">a " + number + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Numbers</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: long words whose letters or digits are runs of three text sizes,
// cut over many lines (see cutMixedWordChapter()).
constexpr const char* kCutMixedWords = "cut-mixed-words.epub";

// Paragraphs of a short word and two long ones (all digits or all letters), each of whose characters is a run of its
// own with no blank between them, two of them at 250% and 180% of the paragraph's text size, the larger before or
// after the other and the two apart or side by side; on columns a few characters wide with a hanging first line, the
// words are cut over several lines or moved on whole, at every height of a page: a line that a run of larger text
// took to the next page gives that page back when the text moves on, also with a raise before it.
std::string cutMixedWordChapter()
{
    const auto word = [](const std::string& characters, std::size_t large, std::size_t larger) {
        std::string runs;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char* size = i == larger ? "250%" : i == large ? "180%" : nullptr;
            runs += (size != nullptr ? std::string("<span style=\"font-size: ") + size + "\">" : std::string("<span>"))
                + characters[i] + "</span>";
        }
        return runs;
    };
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 120; ++paragraph) {
        const std::string characters = paragraph % 2 == 0 ? "123456789" : "klmnopqrs";
        body += "<p style=\"margin-left: " + std::to_string(140 - paragraph * 3 % 120) + "px; text-indent: -"
            + std::to_string(60 + paragraph % 3 * 40) + "px\">a "
            + word(characters, paragraph * 3 % 9, paragraph * 5 % 9) + " "
            + word(characters, paragraph * 7 % 9, paragraph * 3 % 9) + " b</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Words</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: quotes and dashes at the edges of spans (see spanMarksChapter()).
constexpr const char* kSpanMarks = "span-edge-marks.epub";

// Quotes, apostrophes and dashes next to the start or end of a style or span, a line break, a picture, a link, a
// table cell, preformatted text and right-to-left letters, between a Latin letter and a CJK character, each shape
// over and over on columns a little narrower each, so that the face the mark takes moves the line breaks.
std::string spanMarksChapter()
{
    static const char* const kShapes[] = {"<i>f</i>\xE2\x80\x99\xE4\xB8\x80", "f<b>\xE2\x80\x99</b>\xE4\xB8\x80",
        "<span>\xE4\xB8\x80</span>\xE2\x80\x9C\x61\x62", "<span>ab</span>\xE2\x80\x94<span>\xE4\xB8\x80</span>",
        "f<br/>\xE2\x80\x99\xE4\xB8\x80", "f<img src=\"../Images/dot.png\" alt=\"\"/>\xE2\x80\x99\xE4\xB8\x80",
        "f<a href=\"ch1.xhtml\">\xE2\x80\x99</a>\xE4\xB8\x80", "f<span><b>\xE2\x80\x94</b></span>\xE4\xB8\x80",
        "<i>f</i><b>\xE2\x80\x99</b>\xE4\xB8\x80", "\xD7\xA9\xD7\x9C<span>\xE2\x80\x99</span>\xE4\xB8\x80",
        "f<sup>\xE2\x80\x99</sup>\xE4\xB8\x80"};
    std::string body;
    for (std::size_t shape = 0; shape < sizeof(kShapes) / sizeof(kShapes[0]); ++shape) {
        for (int column = 0; column < 4; ++column) {
            std::string text;
            for (int copy = 0; copy < 6; ++copy) {
                text += std::string(copy % 2 == 0 ? "" : " ") + kShapes[shape];
            }
            body += "<p style=\"text-indent: 0; margin-left: " + std::to_string(40 + column * 7) + "px\">"
                + text + "</p>\n<p style=\"text-indent: 0; margin-left: " + std::to_string(40 + column * 7)
                + "px\"><span>\xE2\x80\x99</span>\xE4\xB8\x80" + text + "</p>\n";
        }
    }
    for (int column = 0; column < 3; ++column) {
        const std::string margin = "margin-left: " + std::to_string(60 + column * 9) + "px";
        body += "<table style=\"" + margin + "\"><tr><td>f<span>\xE2\x80\x99</span>\xE4\xB8\x80 "
                "f<span>\xE2\x80\x99</span>\xE4\xB8\x80</td><td>\xE4\xB8\x80<b>\xE2\x80\x94</b>s</td></tr></table>\n"
                "<pre style=\"" + margin + "\">f<span>\xE2\x80\x99</span>\xE4\xB8\x80 f<i>\xE2\x80\x94</i>\xE4\xB8\x80\n"
                "<span>\xE2\x80\x99</span>\xE4\xB8\x80</pre>\n"
                "<p dir=\"rtl\" style=\"" + margin + "\">\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D f<span>\xE2\x80\x99</span>\xE4\xB8\x80 "
                "\xD7\xA9<i>\xE2\x80\x94</i>\xE4\xB8\x80 f<span>\xE2\x80\x99</span>\xE4\xB8\x80</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Marks</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: paragraphs with a hanging first line that opens with large text
// (see hangingOpeningChapter()).
constexpr const char* kHangingOpenings = "hanging-openings.epub";

// Paragraphs whose first line hangs 80 px left of the others and opens with a number of three text sizes (300%, then
// 60%, then the paragraph's own), some after a blank, on columns a few digits wide: at every height of a page the
// large digits do not fit below the page's last line, and the line moves to the next page, still as wide as a
// first line that hangs.
std::string hangingOpeningChapter()
{
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 24; ++paragraph) {
        body += "<p style=\"margin-left: " + std::to_string(82 + paragraph % 5 * 7) + "px; text-indent: -80px\">"
            + (paragraph % 2 == 0 ? " " : "") + "<span style=\"font-size: 300%\">78</span><span style=\"font-size: "
            + "60%\">0</span>2317218.</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Numbers</title></head><body>\n"
        + body + "</body></html>\n";
}

// The names of books the typesetting tests write: paragraphs whose first line hangs and opens with large text, in
// other settings (see hangingSettingChapter()).
constexpr const char* kHangingPictures = "hanging-pictures.epub";
constexpr const char* kHangingRightToLeft = "hanging-right-to-left.epub";
constexpr const char* kHangingItems = "hanging-items.epub";
constexpr const char* kHangingPastMargin = "hanging-past-margin.epub";
constexpr const char* kHangingCentred = "hanging-centred.epub";
constexpr const char* kHangingPreformatted = "hanging-preformatted.epub";
constexpr const char* kHangingCells = "hanging-cells.epub";

// Whether `book` is one of the books hangingSettingChapter() writes.
bool isHangingSetting(const std::string& book)
{
    return book == kHangingPictures || book == kHangingRightToLeft || book == kHangingItems
        || book == kHangingPastMargin || book == kHangingCentred || book == kHangingPreformatted
        || book == kHangingCells;
}

// Paragraphs as hangingOpeningChapter()'s, each set in the book `book` names: after a small picture, right to left,
// as list items, hanging further left than their margin, centred, preformatted, in table cells. Words follow the
// number, so that the paragraph's other lines follow its first.
std::string hangingSettingChapter(const std::string& book)
{
    const std::string opening = "<span style=\"font-size: 300%\">78</span><span style=\"font-size: 60%\">0</span>"
                                "2317218 and words after it.";
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 24; ++paragraph) {
        const std::string margin = std::to_string(82 + paragraph % 5 * 7) + "px";
        const std::string hang = "margin-left: " + margin + "; text-indent: -80px";
        if (book == kHangingPictures) {
            body += "<p style=\"" + hang + "\"><img src=\"../Images/dot.png\" alt=\"\"/>" + opening + "</p>\n";
        } else if (book == kHangingRightToLeft) {
            body += "<p dir=\"rtl\" style=\"direction: rtl; " + hang + "\">" + opening + "</p>\n";
        } else if (book == kHangingItems) {
            body += "<ul><li style=\"" + hang + "\">" + opening + "</li></ul>\n";
        } else if (book == kHangingPastMargin) {
            body += "<p style=\"margin-left: " + std::to_string(paragraph % 5 * 9) + "px; text-indent: -80px\">"
                + opening + "</p>\n";
        } else if (book == kHangingCentred) {
            body += "<p style=\"text-align: center; " + hang + "\">" + opening + "</p>\n";
        } else if (book == kHangingPreformatted) {
            body += "<pre style=\"" + hang + "\">" + opening + "</pre>\n";
        } else {
            body += "<table><tr><td style=\"padding-left: " + margin + "; text-indent: -80px\">" + opening
                + "</td></tr></table>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Numbers</title></head><body>\n"
        + body + "</body></html>\n";
}

// The name of a book the typesetting tests write: centred lines of letters wider than a narrow column (see
// wideLettersChapter()).
constexpr const char* kWideLetters = "wide-letters.epub";

// Centred paragraphs of Hebrew and of Latin words whose letters, in large text, are wider than a narrow column:
// each stands alone on its line, over the column's middle, reaching into both margins alike.
std::string wideLettersChapter()
{
    static const char* const kWords[] = {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "WMW", "\xD7\xA7\xD7\xA9",
                                          "mWm"};
    std::string body;
    for (std::size_t paragraph = 0; paragraph < 12; ++paragraph) {
        body += std::string("<p class=\"c") + (paragraph % 3 == 0 ? "" : " big") + "\">" + kWords[paragraph % 4]
            + "</p>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>Letters</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>"
           "<body>\n"
        + body + "</body></html>\n";
}

// Paragraphs of prose full of numbers: thousands and decimal separators, fractions, times, signs and currency
// signs before numbers, numbers in brackets and quotes and glued to letters, full-width numbers in Japanese text,
// Arabic-Indic numbers with their own separators, minus signs between letters and digits, Devanagari and Thai
// numbers, and numbers wider than any line of a small page.
std::string proseNumbersText()
{
    const std::string sentences[] = {
        "In 1835 the ship carried 100,000 barrels worth £1,000,000 in all; the log reads −12.5 degrees, +3 knots "
        "and ±0.5 fathoms, 1/2 a league past 12:30 (Fig. 3.15).",
        "Marker Qz0009x stood by p1870) and the years (1856-1900), then “1870” and -40 below, $4,500.75 and €2.50 "
        "paid, 2010/12/31 noted.",
        "\xE4\xBE\xA1\xE6\xA0\xBC\xE3\x81\xAF\xEF\xBF\xA5\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"
        "\xEF\xBC\x94\xEF\xBC\x95\xE5\x86\x86\xE3\x80\x81\xE6\xB0\x97\xE6\xB8\xA9\xE3\x81\xAF"
        "\xEF\xBC\x8D\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95\xE5\xBA\xA6\xE3\x80\x81"
        "\xE7\xAC\xAC\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96"
        "\xEF\xBC\x97\xEF\xBC\x98\xEF\xBC\x99\xEF\xBC\x90\xE5\x9B\x9E\xE3\x80\x82",
        "The price \xD9\xA1\xD9\xA2\xD9\xAB\xD9\xA5 and \xD9\xA1\xD9\xAC\xD9\xA0\xD9\xA0\xD9\xA0"
        "\xD9\xAC\xD9\xA0\xD9\xA0\xD9\xA0 dirhams, \xDB\xB1\xDB\xB8\xDB\xB3\xDB\xB5 in Persian digits.",
        "Pi is 3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706"
        " and the debt 1,000,000,000,000,000,000,000,000,000,000,000,000,000,000 pounds.",
        "Mind x5−32 and 2−x, the minus sign glued, and the Devanagari \xE0\xA5\xA7\xE0\xA5\xA8,\xE0\xA5\xA9"
        "\xE0\xA5\xAA\xE0\xA5\xAB and Thai \xE0\xB9\x91\xE0\xB9\x92\xE0\xB9\x93\xE0\xB9\x94 counts.",
    };
    std::string text;
    for (int paragraph = 0; paragraph < 60; ++paragraph) {
        // Words of every length before the numbers, so that they meet the line's end at every place.
        text += std::string(static_cast<std::size_t>(paragraph % 11), 'w') + " ";
        for (int i = 0; i < 6; ++i) {
            text += sentences[(paragraph + i) % 6] + (i < 5 ? " " : "");
        }
        text += "\n\n";
    }
    return text;
}

// Paragraphs that open with opening marks (a quote, a quote within a quote, CJK brackets) before words of Latin
// letters of every width and CJK characters: after the first-line indent of a narrow column the marks fit and the
// character they open does not, or both fit.
std::string openingParagraphsText()
{
    const char* const marks[] = {"“", "“‘", "‘", "「", "『", "（", "《", "(", "["};
    const char* const words[] = {"Whale", "Stern", "Aye", "I", "mind", "本章", "天下"};
    std::string text;
    for (std::size_t paragraph = 0; paragraph < 27; ++paragraph) {
        text += std::string(marks[paragraph % 9]) + words[paragraph / 3 % 7]
            + " ho! there she blows, said he, and so it went on.\n\n";
    }
    return text;
}

void PrintTo(const TypesetCase& test, std::ostream* out)
{
    *out << test.book << " in page mode " << test.pageMode << ", part " << test.part + 1 << " of " << test.parts
         << (*test.family != '\0' ? std::string(" in ") + test.family : std::string());
    if (test.geometry.pageSize.isValid()) {
        *out << " on " << test.geometry.pageSize.width() << " x " << test.geometry.pageSize.height() << " pages";
    }
    if (test.geometry.textSize > 0) {
        *out << " at text size " << test.geometry.textSize;
    }
    if (test.geometry.lineSpace > 0) {
        *out << " with line spacing " << test.geometry.lineSpace;
    }
    if (test.bytes > 0) {
        *out << ", its first " << test.bytes << " bytes";
    }
}

// Every book of the test data, in both page modes, long books in parts; English and Chinese books also in the
// reader's default font.
std::vector<TypesetCase> typesetCases()
{
    const struct
    {
        const char* book;
        int32_t parts;
    } books[] = {
        {"epub/moby-dick-epub2-single-file.epub", 8},
        {"epub/childrens-literature.epub", 2},
        {"epub/wasteland.epub", 1},
        {"epub/georgia-pls-ssml.epub", 1},
        {"epub/haruko-html-jpeg.epub", 1},
        {"epub/internallinks.epub", 1},
        {"epub/israelsailing.epub", 1},
        {"epub/page-blanche.epub", 1},
        {"epub/regime-anticancer-arabic.epub", 1},
        {"txt/moby-dick.txt", 8},
        {"txt/sanguo-utf8.txt", 1},
        {"txt/sanguo-full-utf8.txt", 10},
    };
    const struct
    {
        const char* book;
        int32_t parts;
    } defaultFaceBooks[] = {
        {"epub/moby-dick-epub2-single-file.epub", 8},
        {"epub/childrens-literature.epub", 2},
        {"txt/sanguo-utf8.txt", 1},
    };
    std::vector<TypesetCase> cases;
    for (const auto& book : books) {
        for (const int32_t mode : {1, 2}) {
            for (int32_t part = 0; part < book.parts; ++part) {
                cases.push_back({book.book, mode, part, book.parts});
            }
        }
    }
    for (const auto& book : defaultFaceBooks) {
        for (const int32_t mode : {1, 2}) {
            for (int32_t part = 0; part < book.parts; ++part) {
                cases.push_back({book.book, mode, part, book.parts, kDefaultReadingFace});
            }
        }
    }
    // Small windows, wide line spacing: a table followed by text, pictures between lines that end with a break,
    // horizontal rules, kept blanks of preformatted text where a line wraps, a line break right after a line that
    // wraps at the paragraph's last blank (right-to-left text in narrow columns), a picture before any text of its
    // paragraph on a line a break ends (tall pages), a line that wraps at a blank followed by a blank and a break
    // (large text); Latin words among kana in the reader's default font at a large text size.
    const struct
    {
        const char* book;
        int32_t parts;
        ReaderGeometry geometry;
        const char* family;
    } smallWindowBooks[] = {
        {"epub/internallinks.epub", 2, {QSize(400, 300), 0, 60}, ""},
        {"epub/israelsailing.epub", 5, {QSize(400, 300), 0, 0}, ""},
        {"epub/israelsailing.epub", 2, {QSize(240, 320), 24, 0}, ""},
        {"epub/israelsailing.epub", 1, {QSize(480, 640), 16, 0}, ""},
        {"epub/israelsailing.epub", 1, {QSize(480, 640), 30, 0}, ""},
        {"epub/regime-anticancer-arabic.epub", 4, {QSize(300, 250), 20, 30}, ""},
        {"epub/internallinks.epub", 4, {QSize(300, 250), 20, 30}, ""},
        {"epub/internallinks.epub", 2, {QSize(600, 400), 40, 0}, kDefaultReadingFace},
        // Wide pages of small text in the reader's default face: Hebrew paragraphs with quotes at line spacing 20,
        // and Japanese text among Latin words at text size 24.
        {"epub/israelsailing.epub", 1, {QSize(1024, 600), 12, 20}, kDefaultReadingFace},
        {"epub/internallinks.epub", 1, {QSize(1024, 600), 24, 0}, kDefaultReadingFace},
    };
    for (const auto& book : smallWindowBooks) {
        for (const int32_t mode : {1, 2}) {
            for (int32_t part = 0; part < book.parts; ++part) {
                cases.push_back({book.book, mode, part, book.parts, book.family, book.geometry});
            }
        }
    }
    // Blocks of code with CR LF line ends, read leniently, on the reader's pages and on small pages with wide line
    // spacing.
    for (const int32_t mode : {1, 2}) {
        cases.push_back({kCrLfInternalLinks, mode, 0, 1, ""});
    }
    cases.push_back({kCrLfInternalLinks, 1, 0, 1, "", {QSize(300, 250), 20, 30}});
    for (const int32_t mode : {1, 2}) {
        cases.push_back({kLongCrLfCode, mode, 0, 1, ""});
    }
    cases.push_back({kLongCrLfCode, 1, 0, 1, "", {QSize(300, 250), 20, 30}});
    // Prose full of numbers in the reader's default font, on small pages and in large text: numbers meet the line's
    // end at every place, some are wider than any line.
    for (const ReaderGeometry& geometry :
         {ReaderGeometry {QSize(240, 320), 24, 0}, ReaderGeometry {QSize(400, 300), 30, 0}, ReaderGeometry()}) {
        for (const int32_t mode : {1, 2}) {
            cases.push_back({kProseNumbers, mode, 0, 1, kDefaultReadingFace, geometry});
        }
    }
    // Pages lower than one line, and columns narrower than most letters (thousands of one-line pages, whose
    // pagination alone takes seconds): one page in eight, in one page mode.
    cases.push_back({"epub/wasteland.epub", 1, 0, 8, "", {QSize(200, 150), 0, 0}});
    // Lines that hold one CJK character (a narrow page in large text): a closing mark after it hangs past the line's
    // end, within the page, rather than start the next line.
    for (const int32_t mode : {1, 2}) {
        cases.push_back({"txt/sanguo-utf8.txt", mode, 0, 1, kDefaultReadingFace, {QSize(200, 150), 60, 0}, 1500});
        cases.push_back({"txt/sanguo-utf8.txt", mode, 0, 1, kDefaultReadingFace, {QSize(200, 300), 60, 0}, 1500});
    }
    // Running Latin text at a very large text size, in the Latin face the reader's default font pairs with and in
    // the application font: the widest letters are wider than any width pagination keeps for an ASCII character after
    // another one, and are measured again at each meeting, between letters whose widths it reads from what it kept.
    for (const char* family : {kDefaultReadingFace, ""}) {
        cases.push_back({"txt/moby-dick.txt", 1, 0, 1, family, {QSize(1400, 1000), 240, 0}, 12000});
    }
    // Prose full of numbers at text size 240: words of letters and digits ("Qz0009x", "p1870)") meet the line's end
    // after a blank.
    cases.push_back({kProseNumbers, 1, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 240, 0}});
    // Hebrew on small pages in large text, in the reader's default font: a one-letter word and a blank before a word
    // that does not fit after them end many lines, and pages end inside the word that moved on.
    cases.push_back({"epub/israelsailing.epub", 2, 0, 1, kDefaultReadingFace, {QSize(200, 300), 36, 0}});
    // Paragraphs whose last line holds one mark (a closing quote before a blank, a dash wider than the column) on a
    // column of one character: the page counts their bottom margin.
    cases.push_back({kMarkLines, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 60, 0}});
    // And in very large text, where a word longer than the line is cut: no opening mark ends the line.
    cases.push_back({kMarkLines, 1, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 150, 0}});
    // Paragraphs that open with quotes and brackets on a narrow column in large text: the first-line indent leaves
    // room for the marks but not for what they open, which fits a line without it.
    for (const char* family : {kDefaultReadingFace, ""}) {
        cases.push_back({kOpeningParagraphs, 1, 0, 1, family, {QSize(240, 320), 36, 0}});
    }
    // And after first-line indents of every width, each paragraph's mark before a blank, on pages of a line or two
    // so that most of those lines end a page: a blank that does not fit after the mark takes the indent away, in
    // pagination as in the page layout.
    for (const char* family : {kDefaultReadingFace, ""}) {
        cases.push_back({kOpeningIndents, 1, 0, 1, family, {QSize(240, 90), 28, 0}});
    }
    // Brackets and quotes with blanks inside them, on a narrow column: no line ends with an opening one and its
    // blank where the line may break before it, in prose or in code.
    for (const char* family : {kDefaultReadingFace, ""}) {
        cases.push_back({kSpacedBrackets, 1, 0, 1, family, {QSize(240, 320), 24, 0}});
    }
    // Runs that open with a blank after their start tag, on a column narrower than a character (each stands alone
    // on its line): no line that wraps starts with the blank, and no page shows only it; runs of larger text raise
    // lines at the page's end.
    for (const int32_t mode : {1, 2}) {
        cases.push_back({kRunStarts, mode, 0, 1, kDefaultReadingFace, {QSize(240, 320), 60, 0}});
    }
    // Wider columns, where a run of larger text late in a line raises the page's last line past the page's end:
    // the line moves to the next page whole.
    for (const int32_t mode : {1, 2}) {
        cases.push_back({kRunStarts, mode, 0, 1, "", {QSize(340, 340), 20, 0}});
        cases.push_back({kRunStarts, mode, 0, 1, kDefaultReadingFace, {QSize(700, 900), 72, 0}});
    }
    // Words in text nine times as large, wider than the line: a line they raised and then wrapped away from is as
    // high as the text that stays on it, and the piece of a cut word that opens the next line does not overlap it.
    for (const int32_t mode : {1, 2}) {
        cases.push_back({kHugeRuns, mode, 0, 1, kDefaultReadingFace, {QSize(700, 900), 41, 0}});
        cases.push_back({kHugeRuns, mode, 0, 1, "", {QSize(700, 900), 55, 0}});
    }
    // A picture drawn half a page high beside text that a run nine times as large raises later in the line: the line
    // is as high as the taller of the two, also when it moves to the next page whole; a picture that a closing mark
    // takes along to the next line makes that line as high, not the one it left.
    cases.push_back({kPageTallPictures, 1, 0, 1, "", {QSize(700, 900), 20, 0}});
    cases.push_back({kMarkedPictures, 1, 0, 1, "", {QSize(240, 320), 30, 0}});
    cases.push_back({kMarkedPictures, 2, 0, 1, kDefaultReadingFace, {QSize(340, 340), 55, 0}});
    // Pictures in centred paragraphs and before line breaks, narrow, wider than the text area and taller than half a
    // page, and two pictures that one wrap moves to the next line, where the second opens the next page: the lines
    // fit the pages the engine made and fill them.
    cases.push_back({kCentredPictures, 1, 0, 1, kDefaultReadingFace, {QSize(200, 320), 20, 0}});
    cases.push_back({kCentredPictures, 2, 0, 1, "", {QSize(240, 320), 41, 0}});
    cases.push_back({kCentredPictures, 1, 0, 1, "", {QSize(600, 800), 30, 0}});
    cases.push_back({kCentredPictures, 2, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 72, 0}});
    // A paragraph's first line that larger text (or a picture) moves to the next page whole stands below the
    // paragraph's top margin there: lines of text nine times as large beside pictures, and lines that open with a
    // quote before a word of larger text cut on a narrow column, the first-line indent given way.
    cases.push_back({kTallPictures, 1, 0, 1, "", {QSize(1400, 1000), 20, 0}});
    cases.push_back({kCutOpeningRuns, 1, 0, 1, "", {QSize(240, 320), 22, 0}});
    // Pictures in table cells and SVG pictures sized by their view box: rows as high as pagination counted them.
    cases.push_back({kCellPictures, 2, 0, 1, kDefaultReadingFace, {QSize(600, 800), 30, 0}});
    cases.push_back({kCellPictures, 1, 0, 1, "", {QSize(1400, 1000), 72, 0}});
    // Ranges of years on a column a little more than four digits wide: the line after the first year opens with
    // the hyphen, which joins that year (it signs no number), and the second year moves on whole rather than be cut.
    cases.push_back({kYearRanges, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 43, 0}});
    // Centred letters wider than the column of a narrow page in large text, Hebrew (mirrored) and Latin: each stands
    // over the column's middle.
    cases.push_back({kWideLetters, 1, 0, 1, kDefaultReadingFace, {QSize(200, 300), 90, 0}});
    // Pictures that close a paragraph of text on the line its last wrap opened, in text large enough that the wrap
    // opens a page: that line stays counted, and the picture paragraph after it ends above the bottom margin.
    cases.push_back({kCellPictures, 1, 0, 1, "", {QSize(200, 300), 90, 0}});
    cases.push_back({kCellPictures, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 90, 0}});
    // A picture on the line a paragraph's last wrap opened, a line break after it: that line stays counted too,
    // and the paragraph after it, which opens a page, starts that page.
    cases.push_back({kBreakPictures, 2, 0, 1, "", {QSize(400, 300), 48, 0}});
    // A picture as wide as a small page's text area at a paragraph's end, before a line break, on the line the
    // paragraph's last wrap opened: it stands on that line, as high as the taller of it and the text, not on a line
    // of its own below it; the page that line opens holds it, and the page before ends above it.
    const std::pair<ReaderGeometry, const char*> closingBreakPages[] = {
        {{QSize(200, 300), 48, 0}, kDefaultReadingFace}, {{QSize(240, 320), 30, 0}, ""},
        {{QSize(240, 320), 60, 0}, kDefaultReadingFace}, {{QSize(320, 480), 48, 0}, ""},
        {{QSize(320, 480), 60, 0}, kDefaultReadingFace}, {{QSize(320, 480), 90, 0}, ""},
    };
    for (const auto& [geometry, family] : closingBreakPages) {
        cases.push_back({kClosingBreakPictures, 1, 0, 1, family, geometry});
    }
    // A paragraph's last wrap on the blank before two closing line breaks: the first break ends the wrapped line,
    // the second the line after it, and the paragraph's last line shows nothing; the pages count all three, so
    // that the picture paragraph after them ends above the bottom margin and no spacing is squeezed.
    cases.push_back({kDoubleBreakPictures, 1, 0, 1, "", {QSize(240, 320), 48, 0}});
    cases.push_back({kDoubleBreakPictures, 1, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 72, 0}});
    // A rule after them: where the words fill their page and the picture after the rule fills the next one, the rule
    // (with the empty lines before it) has a page of its own, which shows it.
    cases.push_back({kRuledBreakPictures, 1, 0, 1, "", {QSize(1400, 1000), 72, 0}});
    // A picture as wide as a small page's text area that opens a paragraph of text, a run of text after it: it
    // stands alone on the paragraph's first line, as high as the taller of it and the text, and the page ends above
    // that line where it does not fit, not below the bottom margin.
    cases.push_back({kPictureLedRuns, 1, 0, 1, kDefaultReadingFace, {QSize(200, 300), 48, 0}});
    cases.push_back({kPictureLedRuns, 1, 0, 1, "", {QSize(240, 320), 30, 0}});
    cases.push_back({kPictureLedRuns, 1, 0, 1, "", {QSize(320, 480), 90, 0}});
    // The same with a line break between the picture and the run: the picture waits past the run's start until its
    // text shows, and stands beside it as without the break.
    cases.push_back({kPictureBreakRuns, 1, 0, 1, kDefaultReadingFace, {QSize(200, 300), 48, 0}});
    cases.push_back({kPictureBreakRuns, 1, 0, 1, "", {QSize(240, 320), 30, 0}});
    // A picture and words in no paragraph, at a chapter's start and between paragraphs: the words make a paragraph
    // of text with the picture, whose first line the pages count, so that no line spacing is squeezed.
    cases.push_back({kLoosePictureText, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 36, 0}});
    cases.push_back({kLoosePictureText, 2, 0, 1, "", {QSize(1280, 800), 20, 0}});
    // Words that run on from text of one size into another on a narrow column in large text: a line that such a
    // word opens is as high as the text that stays on it, neither lower (the page overfilled) nor higher (the page
    // ended while the next line would still fit).
    for (const char* family : {kDefaultReadingFace, ""}) {
        cases.push_back({kMixedSizes, 1, 0, 1, family, {QSize(320, 480), 90, 0}});
    }
    // A paragraph whose last wrap, right before a line break that closes its run of large text, opens a page: that
    // line shows nothing, and the page takes neither its room nor the paragraph's bottom margin below it, so that
    // the next paragraph's lines fill the page.
    cases.push_back({kClosingRunBreaks, 2, 0, 1, "", {QSize(320, 480), 90, 0}});
    // So where a paragraph at the text's size ends in a word, a blank and a line break, the last wrap falling on
    // that blank right where a page ends.
    cases.push_back({kClosingWordBreaks, 1, 0, 1, "", {QSize(200, 300), 30, 0}});
    // Runs of pictures in no paragraph: each is a paragraph of its own on a line of its own, ended before the next.
    cases.push_back({kLoosePictureRuns, 1, 0, 1, "", {QSize(240, 320), 30, 0}});
    cases.push_back({kLoosePictureRuns, 2, 0, 1, kDefaultReadingFace, {QSize(600, 800), 20, 0}});
    // A small page in the reader's default face, in text so large that a line holds a few letters: a line that a cut
    // word opens with its hyphen, measured after the capital that ended the line before ("S" / "-"), takes the room
    // the kerning between the two keeps before the hyphen's glyph, not in a hyphen wider than the Latin face draws
    // it. One page in sixty-four, from one that shows such a line.
    cases.push_back({"epub/childrens-literature.epub", 1, 9, 64, kDefaultReadingFace, {QSize(320, 480), 90, 0}});
    // A line as wide as a bracketed number ("(9081)," in a list of towns): the comma after the closing bracket
    // takes no digit along to the next line; the number stays whole. One page in sixty-four, from one that shows it.
    cases.push_back({"epub/georgia-pls-ssml.epub", 1, 13, 64, kDefaultReadingFace, {QSize(320, 480), 60, 0}});
    // An index whose entries, a word and a number in one run and the number again after a comma, meet a narrow
    // column in large text: where the number in the run is wider than the line, the engine cuts it as the layout
    // does, and the comma after it stays with its last digits.
    cases.push_back({kIndexEntries, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 60, 0}});
    cases.push_back({kIndexEntries, 1, 0, 1, "", {QSize(320, 480), 60, 0}});
    cases.push_back({kFApostrophes, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 60, 0}});
    cases.push_back({kFApostrophes, 1, 0, 1, "", {QSize(320, 480), 40, 0}});
    // Long numbers whose digits are runs of text of two sizes, cut over many lines of a narrow column: each line is
    // as high as the digits that stay on it, not as the largest digit of all that a cut moved on to it, so that no
    // page ends while its next line would still fit.
    cases.push_back({kCutMixedNumbers, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 40, 0}});
    cases.push_back({kCutMixedNumbers, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 50, 0}});
    cases.push_back({kCutMixedNumbers, 1, 0, 1, "", {QSize(320, 480), 30, 0}});
    cases.push_back({kCutMixedNumbers, 1, 0, 1, "", {QSize(240, 320), 40, 0}});
    // Long words of digits or letters whose characters are runs of three text sizes, cut over many lines of a narrow
    // column at every height of a page: a line that a larger run took to the next page while a smaller one had
    // raised it already stays on its page when both move on.
    cases.push_back({kCutMixedWords, 1, 0, 1, "", {QSize(320, 480), 30, 0}});
    cases.push_back({kCutMixedWords, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 40, 0}});
    cases.push_back({kCutMixedWords, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 40, 0}});
    cases.push_back({kCutMixedWords, 1, 0, 1, "", {QSize(320, 480), 50, 0}});
    // Marks next to the starts and ends of spans, pictures, line breaks, cells and right-to-left letters, in large
    // text: pagination and the page layout set each in the same face.
    cases.push_back({kSpanMarks, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 60, 0}});
    cases.push_back({kSpanMarks, 1, 0, 1, "", {QSize(320, 480), 60, 0}});
    cases.push_back({kSpanMarks, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 40, 0}});
    // A paragraph's first line that hangs and opens with text larger than fits below the page's last line: it
    // opens the next page as wide as it hangs, and the page before ends where the page layout ends it.
    cases.push_back({kHangingOpenings, 1, 0, 1, "", {QSize(320, 480), 40, 0}});
    cases.push_back({kHangingOpenings, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 50, 0}});
    // So in other settings: after a picture, right to left, in list items, hanging past the margin, centred,
    // preformatted, in table cells.
    for (const char* book : {kHangingPictures, kHangingRightToLeft, kHangingItems, kHangingPastMargin, kHangingCentred,
                             kHangingPreformatted, kHangingCells}) {
        cases.push_back({book, 1, 0, 1, "", {QSize(320, 480), 40, 0}});
        cases.push_back({book, 1, 0, 1, kDefaultReadingFace, {QSize(320, 480), 50, 0}});
        cases.push_back({book, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 30, 0}});
        cases.push_back({book, 2, 0, 1, kDefaultReadingFace, {QSize(640, 480), 50, 0}});
    }
    return cases;
}

std::string typesetCaseName(const ::testing::TestParamInfo<TypesetCase>& info)
{
    std::string name = info.param.book;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    name += info.param.pageMode == 1 ? "_onePage" : "_spreads";
    if (info.param.parts > 1) {
        name += "_part" + std::to_string(info.param.part + 1);
    }
    if (*info.param.family != '\0') {
        name += "_defaultFace";
    }
    const ReaderGeometry& geometry = info.param.geometry;
    if (geometry.pageSize.isValid()) {
        name += "_" + std::to_string(geometry.pageSize.width()) + "x" + std::to_string(geometry.pageSize.height());
    }
    if (geometry.textSize > 0) {
        name += "_text" + std::to_string(geometry.textSize);
    }
    if (geometry.lineSpace > 0) {
        name += "_spacing" + std::to_string(geometry.lineSpace);
    }
    if (info.param.bytes > 0) {
        name += "_first" + std::to_string(info.param.bytes) + "bytes";
    }
    return name;
}

// Marks a CJK line never starts with, and marks it never ends with.
const std::vector<std::string> kClosingMarks
    = {"，", "。", "、", "；", "：", "？", "！", "」", "』", "）", "》", "〉", "”", "｡", "､", "｣", "ﾞ", "ﾟ"};
const std::vector<std::string> kOpeningMarks = {"「", "『", "（", "《", "〈", "“", "｢"};

// The page geometry of the reader: one 800 x 900 page, or a 1280 x 800 area showing two 640 x 800 pages.
QSize pageSizeOf(int32_t pageMode)
{
    return pageMode == 1 ? QSize(800, 900) : QSize(640, 800);
}

// Paints a prepared spread in the reader's default theme and saves it at `path` (its folder is made).
bool saveSpread(PaintingReadService& service, TextPagePair& spread, const QString& path)
{
    const ReadAreaConfig config = service.config().getReadAreaConfig();
    QImage image(2 * config.screenWidth, config.screenHeight, QImage::Format_ARGB32);
    image.fill(QColor(service.handler().pageStyle()->splitterColor)); // the page colour
    QPainter painter(&image);
    {
        PainterService pages(&painter);
        service.pagePaint().drawTextLines(&spread.leftPage, 0, &pages);
        service.pagePaint().drawTextLines(&spread.rightPage, 0, &pages);
    }
    painter.end();
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path);
}

const TextWordElement* wordIn(const ElementArea& area)
{
    if (area.element.isNull() || area.element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    return static_cast<const TextWordElement*>(area.element.data());
}

// Whether `text` is one halfwidth form (U+FF61..U+FFDC, U+FFE8..U+FFEE: halfwidth katakana, Hangul, CJK
// punctuation and symbols).
bool isHalfwidthForm(const std::string& text)
{
    const QString character = QString::fromStdString(text);
    const char16_t code = character.size() == 1 ? character.at(0).unicode() : 0;
    return (code >= 0xFF61 && code <= 0xFFDC) || (code >= 0xFFE8 && code <= 0xFFEE);
}

// Reads the halfwidth forms `page` shows, in its lines and its table cells, into *read: each takes its own width
// as the reading face `face` draws it (after the word space a wide character after it gives it), not a cell of its
// font size; those that do not go to *faults.
void readHalfwidthForms(const TextPage& page, PaintingReadService& service, const QString& face, int32_t wordSpace,
                        int* read, std::string* faults)
{
    const auto check = [&](const ElementArea& area, const TextParagraphService* paragraph) {
        const TextWordElement* word = wordIn(area);
        if (word == nullptr || !isHalfwidthForm(word->text)) {
            return;
        }
        ++*read;
        const QPointer<TextElement> next
            = paragraph != nullptr ? paragraph->getParagraphElement(area.getElementIndex() + 1) : nullptr;
        const bool beforeWide = !next.isNull() && next->getKind() == TextElement::kWord
            && static_cast<const TextWordElement*>(next.data())->charClass == TextWordElement::kWideChar;
        const int32_t px = service.getFontPixelSize(word->style);
        const int32_t drawn
            = TextWidthCache::measureUncached(px, QString::fromStdString(word->text), face, false, false);
        const int32_t width = area.right - area.left - (beforeWide ? wordSpace : 0);
        if (std::abs(width - drawn) > 1 && faults->size() < 400) {
            *faults += " \"" + word->text + "\" " + std::to_string(width) + " px, drawn in " + std::to_string(drawn)
                + " at " + std::to_string(px) + ";";
        }
    };
    for (const QPointer<TextLine>& line : page.lines) {
        if (line.isNull()) {
            continue;
        }
        if (line->table == nullptr) {
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                if (!area.isNull()) {
                    check(*area, line->paragraph.data());
                }
            }
            continue;
        }
        for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
            for (const auto& cellLine : cell->lines) {
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull()) {
                        check(*area, line->paragraph.data());
                    }
                }
            }
        }
    }
}

// Whether a line of `paragraph` that starts at element `start` continues a line that wrapped: the last word or
// line break before it is a word that is no line end.
bool wrapsInto(const TextParagraphService& paragraph, int32_t start)
{
    for (int32_t e = start - 1; e >= 0; --e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (element.isNull()) {
            continue;
        }
        if (element->getKind() == TextElement::kControl) {
            if (static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak) {
                return false;
            }
            continue;
        }
        if (element->getKind() == TextElement::kImage) {
            return true;
        }
        if (element->getKind() == TextElement::kWord) {
            const std::string& text = static_cast<const TextWordElement*>(element.data())->text;
            return text.empty() || (text[0] != '\r' && text[0] != '\n');
        }
    }
    return false;
}

// A book paginated by the engine with the reader's fonts, geometry and punctuation lists (handed to the engine
// before it paginates, as the reader does), ready to be laid out page by page or spread by spread.
template<typename Case>
class ReaderFontBookTest : public ::testing::TestWithParam<Case>
{
protected:
    // `readingFont`: the reader's font (empty: the application font). `shareKey`, when not empty, names the book,
    // settings and geometry: the cases of one key that run one after the other in a process (the parts of a long
    // book, the tests of one chapter) read one pagination, kept with a copy of the book until a case of another
    // key opens its book or the suite ends. Each case still lays the pages out with services of its own.
    void openBook(const std::string& path, int32_t pageMode, const std::string& name,
                  const QString& readingFont = QString(), const ReaderGeometry& geometry = ReaderGeometry(),
                  const std::string& shareKey = std::string())
    {
        installEngineTestPlatform();
        m_pageMode = pageMode;
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<PaintingReadService>(m_settings.get());
        ConfigCoreService& config = m_service->config();
        config.setFontName(readingFont);
        config.setReaderAreaSize(geometry.pageSize.isValid() ? geometry.pageSize : pageSizeOf(pageMode));
        if (geometry.textSize > 0) {
            config.setTextSize(geometry.textSize);
        }
        if (geometry.lineSpace > 0) {
            config.setLineSpace(geometry.lineSpace);
        }
        BookDataClient::setLineBreakPunctuation(
            config.getLineStartPunctuation(), static_cast<int32_t>(config.getLineStartPunctuation().size()),
            config.getLineEndPunctuation(), static_cast<int32_t>(config.getLineEndPunctuation().size()));
        const QString family = config.getFontName();
        const auto paginate = [&config, &name, &family](const std::string& book, const std::string& cache,
                                                        TextWidthCache* widths, std::string* error) {
            auto paginated = std::make_unique<PaginatedBook>(book, cache, config.getReadAreaConfig(), name);
            paginated->useLocalServices(
                [widths, family] { return std::make_unique<QTLocalService>(widths, nullptr, family); });
            const int32_t result = paginated->paginate(error);
            return result == BookDataService::kParseSucceeded ? std::move(paginated) : nullptr;
        };
        std::string error;
        const PaginatedBook* book = nullptr;
        std::string bookPath = path;
        std::unique_ptr<SharedBook>& shared = sharedBook();
        if (shareKey.empty()) {
            m_book = paginate(path, m_folder.filePath("cache"), &m_service->widths(), &error);
            ASSERT_NE(m_book, nullptr) << error;
            book = m_book.get();
        } else {
            if (shared == nullptr || shared->key != shareKey) {
                shared.reset(); // its book id may be this one's
                auto kept = std::make_unique<SharedBook>();
                kept->key = shareKey;
                kept->path = kept->folder.filePath(path.substr(path.rfind('/') + 1));
                std::filesystem::copy_file(path, kept->path);
                kept->book = paginate(kept->path, kept->folder.filePath("cache"), &kept->widths, &error);
                ASSERT_NE(kept->book, nullptr) << error;
                shared = std::move(kept);
            }
            book = shared->book.get();
            bookPath = shared->path;
            // The layout measures with the widths the book was paginated with, as the reader's does.
            m_service->useWidths(&shared->widths);
        }
        m_results = std::make_unique<QTBookParseFinishData>(book->book());
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(book->cacheFolder()));
        m_service->attachBook(m_results.get(), m_builder.get(), bookPath);
        m_layout = std::make_unique<TextPageService>(m_service.get());
        m_config = config.getReadAreaConfig();
    }

    void TearDown() override
    {
        if (m_service != nullptr) {
            m_service->getTextPagePair()->clear();
        }
        m_layout.reset();
        if (m_service != nullptr) {
            m_service->attachBook(nullptr, nullptr, std::string());
        }
        m_builder.reset();
        m_results.reset();
        m_book.reset();
        m_service.reset();
        EngineSettings::setLineBreakPunctuation({}, {});
    }

    static void TearDownTestSuite() { sharedBook().reset(); }

    PageAddress address(int32_t globalPage)
    {
        PageAddress page;
        if (globalPage <= m_results->getTotalPageCount()) {
            m_results->getPageAddressByPageIndex(globalPage, &page);
        }
        return page;
    }

    // Prepares the page (one-page mode) or the spread (two-page mode) that begins with page `first`.
    bool prepare(int32_t first)
    {
        PageIndexRecord& record = *m_service->getPageIndexRecord();
        record.setFirstPage(address(first));
        record.setSecondPage(address(first + 1));
        record.setThirdPage(address(first + 2));
        TextPagePair& spread = *m_service->getTextPagePair();
        spread.clear();
        return m_pageMode == 1 ? m_layout->prepareSinglePage(&spread) : m_layout->prepareDoublePage(&spread);
    }

    // A book paginated for the cases of one key (see openBook), with the widths it was measured with.
    struct SharedBook
    {
        std::string key;
        TempFolder folder;
        std::string path;
        TextWidthCache widths;
        std::unique_ptr<PaginatedBook> book;
    };

    static std::unique_ptr<SharedBook>& sharedBook()
    {
        static std::unique_ptr<SharedBook> shared;
        return shared;
    }

    TempFolder m_folder;
    int32_t m_pageMode = 1;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<PaintingReadService> m_service;
    std::unique_ptr<PaginatedBook> m_book; // a book of this case alone
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
    std::unique_ptr<TextPageService> m_layout;
    ReadAreaConfig m_config;
};

// A real book paginated by the engine with the reader's fonts, geometry and punctuation lists, and laid out page
// by page (spread by spread) as the reader turns the pages, read as a reader reads it: every page the engine ended
// inside a paragraph ends where a line the layout lays out there ends, and is full; no line that wraps begins
// with a blank or a closing mark, nor does the line before it end with an opening mark; no character crosses the
// right margin; no page is blank but the one page of a content file that shows nothing.
class TextPageServiceTypesetTest : public ReaderFontBookTest<TypesetCase>
{
protected:
    // A fault and the first few places it was seen.
    struct Fault
    {
        int count = 0;
        std::ostringstream seen;
        void add(const std::string& where)
        {
            if (++count <= 5) {
                seen << "\n    " << where;
            }
        }
    };

    void SetUp() override
    {
        const std::string book = GetParam().book;
        const std::string path = GetParam().bytes > 0 ? firstBytesCopy(book, GetParam().bytes)
            : book == kProseNumbers                   ? m_folder.writeFile(kProseNumbers, proseNumbersText())
            : book == kOpeningParagraphs              ? m_folder.writeFile(kOpeningParagraphs, openingParagraphsText())
            : book == kCrLfInternalLinks              ? windowsLineEndCopy("epub/internallinks.epub", book)
            : book == kLongCrLfCode                   ? longCrLfCodeCopy()
            : book == kMarkLines                      ? markLinesCopy()
            : book == kOpeningIndents                 ? openingIndentsCopy()
            : book == kSpacedBrackets                 ? spacedBracketsCopy()
            : book == kRunStarts                      ? runStartsCopy()
            : book == kHugeRuns                       ? runStartsCopy(true)
            : book == kTallPictures                   ? tallPicturesCopy(book, {})
            : book == kPageTallPictures               ? tallPicturesCopy(book, {6})
            : book == kMarkedPictures                 ? tallPicturesCopy(book, {8})
            : book == kRaisedPictureLines             ? tallPicturesCopy(book, {0, 2, 5, 9})
            : book == kCentredPictures                ? centredPicturesCopy()
            : book == kCutOpeningRuns                 ? cutOpeningRunsCopy()
            : book == kSpanMarks                      ? spanMarksCopy()
            : book == kMixedSizes                     ? mixedSizesCopy()
            : book == kClosingRunBreaks               ? closingRunBreaksCopy()
            : book == kClosingWordBreaks              ? closingRunBreaksCopy(true)
            : book == kCellPictures                   ? cellPicturesCopy()
            : book == kBreakPictures                  ? cellPicturesCopy(kBreakPictures, breakPicturesChapter())
            : book == kClosingBreakPictures           ? cellPicturesCopy(book.c_str(), closingBreakPicturesChapter())
            : book == kDoubleBreakPictures            ? cellPicturesCopy(book.c_str(), doubleBreakPicturesChapter())
            : book == kRuledBreakPictures             ? wordBreaksCopy(book.c_str(), WordBreaks::ClosingRule)
            : book == kOpeningBreakWords              ? wordBreaksCopy(book.c_str(), WordBreaks::Opening)
            : book == kPictureLedRuns                 ? cellPicturesCopy(kPictureLedRuns, pictureLedRunsChapter())
            : book == kPictureBreakRuns               ? cellPicturesCopy(kPictureBreakRuns, pictureLedRunsChapter("<br/>"))
            : book == kLoosePictureText               ? cellPicturesCopy(kLoosePictureText, loosePictureTextChapter())
            : book == kLoosePictureRuns               ? cellPicturesCopy(kLoosePictureRuns, loosePictureRunsChapter())
            : book == kLonePictures                   ? lonePicturesCopy(kLonePictures, 1)
            : book == kLonePicturePairs               ? lonePicturesCopy(kLonePicturePairs, 2)
            : book == kLonePictureBreaks              ? lonePicturesCopy(kLonePictureBreaks, 1, true)
            : book == kLonePicturesAfterBreaks        ? lonePicturesCopy(book.c_str(), 1, false, WordsEnd::LineBreak)
            : book == kLonePicturesAfterCode          ? lonePicturesCopy(book.c_str(), 1, false, WordsEnd::LineEnd)
            : book == kYearRanges                     ? yearRangesCopy()
            : book == kSizedRunPictures               ? pictureRunsCopy(PictureRun::Sized)
            : book == kNestedRunPictures              ? pictureRunsCopy(PictureRun::Nested)
            : book == kLinkedPictures                 ? pictureRunsCopy(PictureRun::Linked)
            : book == kWideLetters                    ? wideLettersCopy()
            : book == kIndexEntries                   ? indexEntriesCopy()
            : book == kFApostrophes                   ? fApostrophesCopy()
            : book == kCutMixedNumbers                ? cutMixedNumbersCopy()
            : book == kCutMixedWords                  ? cutMixedWordsCopy()
            : book == kHangingOpenings                ? hangingOpeningsCopy()
            : isHangingSetting(book)                  ? hangingSettingCopy(book)
            : book == kBrokenRunPictures              ? pictureRunsCopy(PictureRun::Broken)
            : book == kLinkedBreakPictures            ? pictureRunsCopy(PictureRun::LinkedBreak)
            : book == kOpeningBreakPictures           ? pictureRunsCopy(PictureRun::OpeningBreak)
                                                      : m_folder.copyTestBook(book);
        // The parts of one book read one pagination.
        TypesetCase whole = GetParam();
        whole.part = 0;
        std::ostringstream key;
        PrintTo(whole, &key);
        openBook(path, GetParam().pageMode, "typeset-book", QString::fromUtf8(GetParam().family), GetParam().geometry,
                 key.str());
        // Latin text is set in a Latin face: the reader's font when it is one, its Latin partner when it is CJK.
        m_latinFace = *GetParam().family == '\0' ? QGuiApplication::font().family() : QStringLiteral("DejaVu Serif");
    }

    // A copy of an EPUB book of the test data as `name` whose content files have CR LF line ends and are read
    // leniently (windowsLineEnds()).
    std::string windowsLineEndCopy(const std::string& book, const std::string& name) const
    {
        EpubMembers members = readTestBookMembers(book);
        for (auto& [member, content] : members) {
            if (member.size() > 6 && member.compare(member.size() - 6, 6, ".xhtml") == 0) {
                content = windowsLineEnds(content, "&");
            }
        }
        return writeEpub(m_folder, name, members);
    }

    // A small book whose second chapter is longCrLfCodeChapter().
    std::string longCrLfCodeCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", longCrLfCodeChapter());
        return writeEpub(m_folder, kLongCrLfCode, members);
    }

    // A small book whose second chapter is spacedBracketsChapter().
    std::string spacedBracketsCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", spacedBracketsChapter());
        return writeEpub(m_folder, kSpacedBrackets, members);
    }

    // A small book whose second chapter is openingIndentsChapter().
    std::string openingIndentsCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", openingIndentsChapter());
        return writeEpub(m_folder, kOpeningIndents, members);
    }

    // A small book whose second chapter is markLinesChapter(), its paragraphs set in from the column's sides and
    // spaced apart by their margins.
    std::string markLinesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", markLinesChapter());
        setMember(members, "OEBPS/Styles/book.css",
                  "body { margin: 0 1em 0 0.5em; }\np { margin: 0.75em 0; text-indent: 1.25em; }\n");
        return writeEpub(m_folder, kMarkLines, members);
    }

    // A small book whose second chapter is runStartsChapter(huge), with its larger text.
    std::string runStartsCopy(bool huge = false) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", runStartsChapter(huge));
        setMember(members, "OEBPS/Styles/book.css",
                  std::string("body { margin: 0 1em 0 0.5em; }\np { margin: 0.3em 0; }\n.big { font-size: 1.5em; }\n")
                      + (huge ? ".huge { font-size: 9em; }\n" : ""));
        if (huge) {
            setPicture(members, "OEBPS/Images/dot.png", 12, 12, Qt::red);
        }
        return writeEpub(m_folder, huge ? kHugeRuns : kRunStarts, members);
    }

    // A small book whose second chapter is closingRunBreakChapter(`plain`), its paragraphs set in from the column's
    // sides and spaced apart by their margins.
    std::string closingRunBreaksCopy(bool plain = false) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", closingRunBreakChapter(plain));
        setMember(members, "OEBPS/Styles/book.css", "body { margin: 0 1em 0 0.5em; }\np { margin: 0.3em 0; }\n");
        return writeEpub(m_folder, plain ? kClosingWordBreaks : kClosingRunBreaks, members);
    }

    // A small book whose second chapter is mixedSizeChapter(), its paragraphs spaced apart by their margins.
    std::string mixedSizesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", mixedSizeChapter());
        setMember(members, "OEBPS/Styles/book.css", "p { margin: 0.3em 0; }\n.up { font-size: 1.4em; }\n");
        return writeEpub(m_folder, kMixedSizes, members);
    }

    // A small book whose second chapter is cutOpeningRunChapter(), its paragraphs set in from the column's sides,
    // spaced apart by their margins and set in on their first lines.
    std::string cutOpeningRunsCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", cutOpeningRunChapter());
        setMember(members, "OEBPS/Styles/book.css",
                  "body { margin: 0 1em 0 0.5em; }\np { margin: 0.75em 0; text-indent: 1.25em; }\n"
                  ".big { font-size: 1.5em; }\n");
        return writeEpub(m_folder, kCutOpeningRuns, members);
    }

    // A small book `name` whose second chapter is tallPictureChapter(kinds), its paragraphs spaced apart by their
    // margins and set in from the column's sides.
    std::string tallPicturesCopy(const std::string& name, const std::vector<std::size_t>& kinds) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", tallPictureChapter(kinds));
        setMember(members, "OEBPS/Styles/book.css",
                  "body { margin: 0 1em 0 0.5em; }\np { margin: 0.3em 0; }\n.huge { font-size: 9em; }\n");
        setPicture(members, "OEBPS/Images/tall.png", 16, 100, Qt::red);
        setPicture(members, "OEBPS/Images/long.png", 30, 3000, Qt::blue);
        return writeEpub(m_folder, name, members);
    }

    // A small book whose second chapter is centredPicturesChapter(), its pictures 90 x 120, 24 x 40, 1600 x 300 and
    // 60 x 1200 px.
    std::string centredPicturesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", centredPicturesChapter());
        setMember(members, "OEBPS/Styles/book.css", "p { margin: 0.3em 0; }\n.c { text-align: center; }\n");
        setPicture(members, "OEBPS/Images/picture.png", 90, 120, Qt::red);
        setPicture(members, "OEBPS/Images/small.png", 24, 40, Qt::blue);
        setPicture(members, "OEBPS/Images/wide.png", 1600, 300, Qt::green);
        setPicture(members, "OEBPS/Images/tall.png", 60, 1200, Qt::yellow);
        setPicture(members, "OEBPS/Images/low.png", 12, 60, Qt::red);
        setPicture(members, "OEBPS/Images/high.png", 12, 100, Qt::blue);
        return writeEpub(m_folder, kCentredPictures, members);
    }

    // A small book `name` whose second chapter is `chapter`, with the pictures of cellPictureChapter(), and whose
    // third is an SVG drawing sized by its view box alone.
    std::string cellPicturesCopy(const char* name = kCellPictures,
                                 const std::string& chapter = cellPictureChapter()) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", chapter);
        setMember(members, "OEBPS/Styles/book.css", "body { margin: 0 1em 0 0.5em; }\np { margin: 0.3em 0; }\n");
        setPicture(members, "OEBPS/Images/square.png", 50, 50, Qt::red);
        setPicture(members, "OEBPS/Images/tall.png", 16, 100, Qt::green);
        setPicture(members, "OEBPS/Images/wide.png", 400, 60, Qt::blue);
        setPicture(members, "OEBPS/Images/page.png", 120, 3000, Qt::magenta);
        setPicture(members, "OEBPS/Images/photo.png", 60, 80, Qt::cyan);
        const auto drawing = [](const char* viewBox) {
            return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                               "viewBox=\"")
                + viewBox + "\"><rect width=\"100%\" height=\"100%\" fill=\"#4060a0\"/></svg>\n";
        };
        setMember(members, "OEBPS/Images/box.svg", drawing("0 0 300 200"));
        setMember(members, "OEBPS/Images/tiny.svg", drawing("0 0 0.4 0.3"));
        std::string opf = memberContent(members, "OEBPS/content.opf");
        const std::string third = "href=\"Text/ch3.xhtml\" media-type=\"application/xhtml+xml\"";
        const std::size_t at = opf.find(third);
        if (at != std::string::npos) {
            opf.replace(at, third.size(), "href=\"Images/page3.svg\" media-type=\"image/svg+xml\"");
        }
        setMember(members, "OEBPS/content.opf", opf);
        setMember(members, "OEBPS/Images/page3.svg", drawing("0 0 1200 1600"));
        return writeEpub(m_folder, name, members);
    }

    // A small book `name` whose second chapter is doubleBreakPicturesChapter(`breaks`), with the pictures of
    // cellPicturesCopy().
    std::string wordBreaksCopy(const char* name, WordBreaks breaks) const
    {
        return cellPicturesCopy(name, doubleBreakPicturesChapter(breaks));
    }

    // A small book `name` whose second chapter is lonePictureChapter(`pictures`, `lineBreak`, `end`), its picture
    // 40 px square.
    std::string lonePicturesCopy(const char* name, std::size_t pictures, bool lineBreak = false,
                                 WordsEnd end = WordsEnd::Plain) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", lonePictureChapter(pictures, lineBreak, end));
        setPicture(members, "OEBPS/Images/dot.png", 40, 40, Qt::red);
        return writeEpub(m_folder, name, members);
    }

    // A small book whose second chapter is pictureRunChapter(run), with the pictures of cellPicturesCopy().
    std::string pictureRunsCopy(PictureRun run) const
    {
        const char* const name = run == PictureRun::Sized ? kSizedRunPictures
            : run == PictureRun::Nested                   ? kNestedRunPictures
            : run == PictureRun::Broken                   ? kBrokenRunPictures
            : run == PictureRun::LinkedBreak              ? kLinkedBreakPictures
            : run == PictureRun::OpeningBreak             ? kOpeningBreakPictures
                                                          : kLinkedPictures;
        return cellPicturesCopy(name, pictureRunChapter(run));
    }

    // A small book whose second chapter is yearRangesChapter().
    std::string yearRangesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", yearRangesChapter());
        return writeEpub(m_folder, kYearRanges, members);
    }

    // A small book whose second chapter is indexEntriesChapter().
    std::string indexEntriesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", indexEntriesChapter());
        setMember(members, "OEBPS/Styles/book.css",
                  "p.ix1 { margin-left: 1em; text-indent: -1em }\np.ix2 { margin-left: 2em; text-indent: -1em }\n"
                  "a.ixref { color: #00f }\n");
        return writeEpub(m_folder, kIndexEntries, members);
    }

    // A small book whose second chapter is spanMarksChapter(), with a small picture.
    std::string spanMarksCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", spanMarksChapter());
        setPicture(members, "OEBPS/Images/dot.png", 12, 12, Qt::red);
        return writeEpub(m_folder, kSpanMarks, members);
    }

    // A small book whose second chapter is fApostropheChapter().
    std::string fApostrophesCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", fApostropheChapter());
        return writeEpub(m_folder, kFApostrophes, members);
    }

    // A small book whose second chapter is cutMixedNumberChapter().
    std::string cutMixedNumbersCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", cutMixedNumberChapter());
        return writeEpub(m_folder, kCutMixedNumbers, members);
    }

    // A small book whose second chapter is cutMixedWordChapter().
    std::string cutMixedWordsCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", cutMixedWordChapter());
        return writeEpub(m_folder, kCutMixedWords, members);
    }

    // A small book whose second chapter is hangingSettingChapter(`book`), with a 12 x 12 px picture.
    std::string hangingSettingCopy(const std::string& book) const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", hangingSettingChapter(book));
        if (!setPicture(members, "OEBPS/Images/dot.png", 12, 12, Qt::red)) {
            return {};
        }
        return writeEpub(m_folder, book, members);
    }

    // A small book whose second chapter is hangingOpeningChapter().
    std::string hangingOpeningsCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", hangingOpeningChapter());
        return writeEpub(m_folder, kHangingOpenings, members);
    }

    // A small book whose second chapter is wideLettersChapter().
    std::string wideLettersCopy() const
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml", wideLettersChapter());
        setMember(members, "OEBPS/Styles/book.css", ".c { text-align: center; }\n.big { font-size: 1.4em; }\n");
        return writeEpub(m_folder, kWideLetters, members);
    }

    // Lines of code that show nothing (an empty line of a block of code), on `page`.
    static int emptyCodeLines(const TextPage& page)
    {
        int empty = 0;
        for (const QPointer<TextLine>& line : page.lines) {
            if (!line.isNull() && isCode(*line) && line->textElementAreaList.empty()) {
                ++empty;
            }
        }
        return empty;
    }

    // The first `bytes` bytes of a TXT book, cut where a character ends, written into the test's folder.
    std::string firstBytesCopy(const std::string& book, std::size_t bytes) const
    {
        std::string text = readWholeFile(testDataPath(book)).substr(0, bytes);
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
            text.pop_back();
        }
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) {
            text.pop_back();
        }
        return m_folder.writeFile(book.substr(book.rfind('/') + 1), text);
    }

    // The text of element `e` of `paragraph` when it is a word, else null.
    static const std::string* wordTextAt(const TextParagraphService& paragraph, int32_t e)
    {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        return !element.isNull() && element->getKind() == TextElement::kWord
            ? &static_cast<const TextWordElement*>(element.data())->text
            : nullptr;
    }

    static bool isDigit(const std::string* text)
    {
        const QString character = text != nullptr ? QString::fromStdString(*text) : QString();
        return character.size() == 1 && character.at(0).isDigit();
    }

    static bool isSeparator(const std::string* text)
    {
        return text != nullptr && isIn({",", ".", ":", "/", "٫", "٬", "⁄", "，", "．", "：", "／"}, *text);
    }

    // The minus sign or the minus-or-plus sign of mathematics: never parted from a letter or digit beside it.
    static bool isMathMinus(const std::string* text) { return text != nullptr && isIn({"−", "∓"}, *text); }

    static bool isLetterOrNumber(const std::string* text)
    {
        const QString character = text != nullptr ? QString::fromStdString(*text) : QString();
        return !character.isEmpty() && character.at(0).isLetterOrNumber();
    }

    // A plus, minus or currency sign that starts the number after it (`before` stands before it): not after a digit
    // ("5-3") but for a minus sign of mathematics, and an ASCII plus or hyphen not after a letter ("A-1").
    static bool isLeadingSign(const std::string* text, const std::string* before)
    {
        const QString sign = text != nullptr ? QString::fromStdString(*text) : QString();
        if (sign.size() != 1) {
            return false;
        }
        if (sign.at(0).category() == QChar::Symbol_Currency) {
            return true;
        }
        if (!isIn({"+", "-", "−", "±", "∓", "＋", "－"}, *text)) {
            return false;
        }
        if (isDigit(before)) {
            return isMathMinus(text); // "5−32": the minus sign of mathematics goes with its number
        }
        const QString previous = before != nullptr ? QString::fromStdString(*before) : QString();
        return sign.at(0).unicode() >= 0x80 || previous.size() != 1 || !previous.at(0).isLetterOrNumber();
    }

    // The word elements of `paragraph` before element `e`, nearest first, as far as `count` (blanks included; other
    // elements passed; a line break or a picture ends them).
    static std::vector<const std::string*> wordsBefore(const TextParagraphService& paragraph, int32_t e,
                                                       std::size_t count)
    {
        std::vector<const std::string*> words;
        for (int32_t k = e - 1; k >= 0 && words.size() < count; --k) {
            const QPointer<TextElement> element = paragraph.getParagraphElement(k);
            if (element.isNull()) {
                continue;
            }
            if (element->getKind() == TextElement::kWord) {
                words.push_back(&static_cast<const TextWordElement*>(element.data())->text);
            } else if (element->getKind() == TextElement::kImage
                       || (element->getKind() == TextElement::kControl
                           && static_cast<const TextControlElement*>(element.data())->code
                               == TextPageService::kLineBreak)) {
                break;
            }
        }
        words.resize(count, nullptr);
        return words;
    }

    // A line of `line`'s paragraph that wraps into element `e` breaks no number: not between two digits, nor
    // before or after a separator between two ("100,/000", "12/.5"), nor after the sign a number starts with
    // ("−/12.5", "£/1,000"). Only a number wider than a whole line, its signs included, is cut: laid out from its
    // start, a line ends inside it.
    void readNumberBreak(int32_t number, const TextLine& line, int32_t e)
    {
        const TextParagraphService& paragraph = *line.paragraph;
        const std::vector<const std::string*> before = wordsBefore(paragraph, e, 3);
        const std::string* first = wordTextAt(paragraph, e);
        const std::string* second = wordTextAt(paragraph, e + 1);
        const bool split = isDigit(first) ? isDigit(before[0]) || (isSeparator(before[0]) && isDigit(before[1]))
                || isLeadingSign(before[0], before[1])
            : isMathMinus(first) ? isLetterOrNumber(before[0])
                                 : isSeparator(first) && isDigit(before[0]) && isDigit(second);
        if (!split) {
            return;
        }
        // Where the number starts (its signs included) and where it ends.
        int32_t start = e;
        bool signs = false;
        for (int32_t k = e - 1; k >= 0; --k) {
            const std::string* text = wordTextAt(paragraph, k);
            if (text == nullptr) {
                if (wordsBefore(paragraph, k + 1, 1)[0] == nullptr) {
                    break; // a line break or a picture
                }
                continue;
            }
            const std::string* earlier = wordsBefore(paragraph, k, 1)[0];
            const bool digits = !signs && (isDigit(text) || (isSeparator(text) && isDigit(earlier)));
            if (!digits && !isLeadingSign(text, earlier)) {
                break;
            }
            signs = !digits;
            start = k;
        }
        int32_t end = e;
        for (; end < paragraph.getParagraphElementCount(); ++end) {
            const std::string* text = wordTextAt(paragraph, end);
            if (text != nullptr && !isDigit(text) && !(isSeparator(text) && isDigit(wordTextAt(paragraph, end + 1)))) {
                break;
            }
        }
        if (isMathMinus(first)) {
            // The letters and digits on both sides of the minus sign go with it: "x5−32".
            start = e;
            while (start > 0 && isLetterOrNumber(wordTextAt(paragraph, start - 1))) {
                --start;
            }
            for (end = e + 1; isLetterOrNumber(wordTextAt(paragraph, end)); ++end) { }
        }
        ParagraphPosition nowhere;
        nowhere.setInvalid();
        const std::unique_ptr<TextLine> alone
            = m_layout->buildTextLine(nullptr, nullptr, line.paragraph.data(), nowhere, start);
        if (alone != nullptr && alone->nextElement < end) {
            ++m_widerNumbers;
            return;
        }
        m_splitNumbers.add(where(number, line) + " goes on with a number the line before broke (\""
                           + (before[1] != nullptr ? *before[1] : std::string()) + (before[0] ? *before[0] : "")
                           + "\" / \"" + *first + "\")");
    }

    // Centred and right-aligned lines, and the lines of headings, are never stretched: their areas follow one another
    // without gaps. A centred line of a paragraph without side margins is centred on the text column.
    void readAlignment(int32_t number, const TextLine& line, std::vector<const ElementArea*> areas, int32_t xOffset)
    {
        // A run standing at the line's right edge (a verse's line number) is not part of the line's set text; one
        // with other text after it stays in the line.
        const auto inRun = [](const ElementArea* area) {
            const TextWordElement* word = wordIn(*area);
            return word != nullptr && !word->style.isNull() && word->style->rightRun;
        };
        const auto run = std::find_if(areas.begin(), areas.end(), inRun);
        if (std::all_of(run, areas.end(), [&inRun](const ElementArea* area) {
                const TextWordElement* word = wordIn(*area);
                return inRun(area) || (word != nullptr && !area->wide && word->text == " ");
            })) {
            areas.erase(run, areas.end());
        }
        constexpr int32_t kAlignRight = 2;
        constexpr int32_t kAlignCenter = 3;
        const QTTextStyle* style = line.style.data();
        const int32_t align = style != nullptr ? style->textAlign : 0;
        const QPointer<TextElement> first = line.paragraph->getParagraphElement(0);
        const int32_t kind = !first.isNull() && first->getKind() == TextElement::kControl
            ? static_cast<const TextControlElement*>(first.data())->code
            : -1;
        const bool heading = kind >= 31 && kind <= 36;
        if ((align != kAlignCenter && align != kAlignRight && !heading) || areas.empty()) {
            return;
        }
        ++m_setLines;
        std::size_t inked = 0; // the first area with ink, left to right
        if (line.reordered) {
            // Text read right to left stands mirrored: the areas are read from left to right as they are shown, and
            // the blanks that end the line's text stand at its left.
            std::stable_sort(areas.begin(), areas.end(), [](const ElementArea* a, const ElementArea* b) {
                return a->left != b->left ? a->left < b->left : a->right < b->right;
            });
            while (inked + 1 < areas.size() && wordIn(*areas[inked]) != nullptr && wordIn(*areas[inked])->text == " ") {
                ++inked;
            }
        }
        for (std::size_t i = 1; i < areas.size(); ++i) {
            if (areas[i]->left != areas[i - 1]->right) {
                m_stretchedLines.add(where(number, line) + (heading ? " (a heading)" : " (centred or right-aligned)"));
                break;
            }
        }
        const auto unset = [](const QTTextLength& length) { return !(length.value > 0.0); };
        std::size_t shown = areas.size();
        while (shown > 1 && wordIn(*areas[shown - 1]) != nullptr && wordIn(*areas[shown - 1])->text == " ") {
            --shown;
        }
        if (align == kAlignCenter && unset(style->marginLeft) && unset(style->marginRight) && unset(style->paddingLeft)
            && unset(style->paddingRight)) {
            const int32_t left = areas[inked]->left - (xOffset + m_config.leftRightSpace);
            const int32_t right = xOffset + m_config.leftRightSpace + m_config.readWidth - areas[shown - 1]->right;
            if (std::abs(left - right) > 1) {
                m_offCentre.add(where(number, line) + ": " + std::to_string(left) + " px on the left, "
                                + std::to_string(right) + " px on the right");
            }
        }
    }

    // Whether `word` is a letter of Latin text.
    static bool isLatinLetter(const TextWordElement* word)
    {
        if (word == nullptr || word->text.empty()) {
            return false;
        }
        const QString text = QString::fromStdString(word->text);
        return text.size() == 1 && text.at(0).isLetter() && text.at(0).unicode() < 0x250;
    }

    // Quotes, apostrophes and dashes of Latin text that touch a Latin letter are no wider than the Latin face draws
    // them (and the word space before a wide character that follows).
    void readLatinMarks(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas)
    {
        static const std::vector<std::string> marks = {"’", "‘", "“", "”", "'", "\"", "-", "–", "—", "‐", "‑"};
        for (const ElementArea* area : areas) {
            const TextWordElement* word = wordIn(*area);
            if (word == nullptr || !isIn(marks, word->text) || line.paragraph.isNull()) {
                continue;
            }
            const TextParagraphService& paragraph = *line.paragraph;
            const int32_t e = area->getElementIndex();
            // The character next to it, past the starts of styles and spans (which show nothing), not past a line
            // break: an apostrophe in a span of its own touches the letter before the span.
            const auto nextWord = [&paragraph](int32_t i, int32_t step) -> const TextWordElement* {
                for (; i >= 0 && i < paragraph.getParagraphElementCount(); i += step) {
                    const QPointer<TextElement> element = paragraph.getParagraphElement(i);
                    if (element.isNull() || element->getKind() == TextElement::kImage) {
                        return nullptr;
                    }
                    if (element->getKind() == TextElement::kWord) {
                        return static_cast<const TextWordElement*>(element.data());
                    }
                    if (element->getKind() == TextElement::kControl
                        && static_cast<const TextControlElement*>(element.data())->code
                            == TextPageService::kLineBreak) {
                        return nullptr;
                    }
                }
                return nullptr;
            };
            const TextWordElement* after = nextWord(e + 1, 1);
            if (!isLatinLetter(nextWord(e - 1, -1)) && !isLatinLetter(after)) {
                continue;
            }
            ++m_latinMarks;
            const QPointer<QTTextStyle> style = word->style;
            const bool bold = !style.isNull() && style->bold;
            const bool italic = !style.isNull() && style->italic;
            // A face the book names (code in a monospace face) is its own Latin face.
            const QString named = m_service->getFontFamily(style);
            const QString face = named.isEmpty() ? m_latinFace : TextWidthCache::latinPartnerOf(named);
            const int32_t drawn = TextWidthCache::measureUncached(
                m_service->getFontPixelSize(style), QString::fromStdString(word->text), face, bold, italic);
            const int32_t room = drawn + 1
                + (after != nullptr && after->charClass == TextWordElement::kWideChar ? m_config.wordSpace : 0);
            // The room the font's kerning sets between it and the letter before it stands before its glyph, which
            // is painted that much to the right.
            const ElementArea* before = area->previousArea.data();
            const int32_t glyphLeft = area->left
                + (area->kerning > 0 && before != nullptr && before->right == area->left ? area->kerning : 0);
            if (area->right - glyphLeft > room) {
                m_wideMarks.add(where(number, line) + ": \"" + word->text + "\" is "
                                + std::to_string(area->right - glyphLeft) + " px wide, the Latin face draws it in "
                                + std::to_string(drawn));
            }
        }
    }

    static std::string lineText(const TextLine& line) { return line.getText().toStdString(); }

    static bool isIn(const std::vector<std::string>& list, const std::string& text)
    {
        return std::find(list.begin(), list.end(), text) != list.end();
    }

    static std::string where(int32_t number, const TextLine& line)
    {
        return "page " + std::to_string(number) + ", line \"" + lineText(line) + "\"";
    }

    // A line that shows nothing but opening marks (characters that may not end a line, and the ASCII opening
    // brackets), in a paragraph that goes on after it, holds them apart from what they open. Only where the marks and
    // the character after them are wider than a line may they stand alone (the line after them holds them both, in less
    // room than it takes), or before a number (or the sign it starts with) that would not fit after them: a number is
    // not cut where it fits a line.
    void readOpeningLine(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas)
    {
        const std::vector<std::string>& noLineEnd = m_service->config().getLineEndPunctuation();
        int32_t marks = 0;
        for (const ElementArea* area : areas) {
            const TextWordElement* word = wordIn(*area);
            if (word == nullptr
                || (word->text != " " && !isIn(noLineEnd, word->text) && !isIn({"(", "[", "{"}, word->text))) {
                return;
            }
            marks += word->text != " " ? area->right - area->left : 0;
        }
        if (marks == 0 || line.hardBreak || line.nextElement >= line.paragraph->getParagraphElementCount()) {
            return;
        }
        ParagraphPosition nowhere;
        nowhere.setInvalid();
        const std::unique_ptr<TextLine> after
            = m_layout->buildTextLine(nullptr, nullptr, line.paragraph.data(), nowhere, line.nextElement);
        if (after == nullptr) {
            return;
        }
        std::vector<const ElementArea*> shown;
        for (const QPointer<ElementArea>& area : after->textElementAreaList) {
            const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
            if (word != nullptr && word->text != " " && !area->hanging) {
                shown.push_back(area.data());
            }
        }
        const std::string* opened = shown.empty() ? nullptr : &wordIn(*shown.front())->text;
        if (opened == nullptr || isDigit(opened) || isLeadingSign(opened, nullptr)) {
            return;
        }
        const int32_t first = shown.front()->right - shown.front()->left;
        if (marks + first <= shown.back()->right - shown.front()->left) {
            m_openingLines.add(where(number, line) + " holds only opening marks, \"" + *opened
                               + "\" after them starts the next line");
        }
    }

    // A wrapped line of a list item (`previous`, the line before it in its paragraph on the page, may be its
    // first) starts where that line's text starts, under the first line's text, which the item's marker stands
    // left of, where the reader's indent sets the item's text in. (A line's first character may stand into its
    // column by its kerning with the character the line before ended with: a pixel or two, up to a sixth of the
    // text size in large text; the marker stands two character cells left of the text.)
    void readItemLine(int32_t number, const TextLine* previous, const TextLine& line,
                      const std::vector<const ElementArea*>& areas)
    {
        constexpr int32_t kRightAligned = 2; // text-align codes: lines set at their column's right or middle
        constexpr int32_t kCentred = 3;
        const QTTextStyle* style = line.style.data();
        if (previous == nullptr || previous->textElementAreaList.empty()
            || previous->textElementAreaList.front().isNull() || style == nullptr
            || (style->listType == 0 && !style->itemParagraph) || style->textIndent.unit != TextStyle::kUnitCell
            || line.rightToLeft || style->textAlign == kCentred || style->textAlign == kRightAligned) {
            return;
        }
        ++m_itemLines;
        const int32_t above = previous->textElementAreaList.front()->left;
        if (std::abs(areas.front()->left - above) > std::max(2, m_config.textSize / 4)) {
            m_itemStarts.add(where(number, line) + " starts at " + std::to_string(areas.front()->left)
                             + ", the item's line before at " + std::to_string(above));
        }
    }

    // Reads the lines of one laid-out page, shown `xOffset` from the area's left.
    void readLines(int32_t number, const TextPage& page, int32_t xOffset)
    {
        const int32_t rightMargin = xOffset + m_config.leftRightSpace + m_config.readWidth;
        const TextLine* previous = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull() || line->table != nullptr || line->paragraph.isNull()) {
                previous = nullptr;
                continue;
            }
            std::vector<const ElementArea*> areas;
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                if (!area.isNull()) {
                    areas.push_back(area.data());
                }
            }
            const bool wraps = previous == nullptr ? line.data() == page.lines.front().data()
                    && wrapsInto(*line->paragraph, page.startPosition.getElementIndex())
                                                   : previous->paragraph.data() == line->paragraph.data()
                    && !previous->hardBreak && !previous->textElementAreaList.empty();
            const TextWordElement* first = areas.empty() ? nullptr : wordIn(*areas.front());
            if (wraps && first != nullptr) {
                ++m_wrappedLines;
                if (first->text == " ") {
                    m_blankStarts.add(where(number, *line));
                }
                if (isIn(kClosingMarks, first->text)) {
                    m_punctuationBreaks.add(where(number, *line) + " starts with \"" + first->text + "\"");
                }
                // The line before ends with an opening mark, or with one and the blanks after it where a blank
                // before the mark was a place to break.
                std::vector<const TextWordElement*> ending;
                for (const QPointer<ElementArea>& area : previous != nullptr ? previous->textElementAreaList
                                                                             : std::vector<QPointer<ElementArea>>()) {
                    ending.push_back(area.isNull() ? nullptr : wordIn(*area));
                }
                std::size_t mark = ending.size();
                while (mark > 0 && ending[mark - 1] != nullptr && ending[mark - 1]->text == " ") {
                    --mark;
                }
                const TextWordElement* opening = mark > 0 ? ending[mark - 1] : nullptr;
                const bool spaced = mark < ending.size() && mark >= 2 && ending[mark - 2] != nullptr
                    && ending[mark - 2]->text == " ";
                if (opening != nullptr
                    && ((mark == ending.size() && isIn(kOpeningMarks, opening->text))
                        || (spaced && (isIn(kOpeningMarks, opening->text) || isIn({"(", "[", "{"}, opening->text))))) {
                    m_punctuationBreaks.add(where(number, *previous) + " ends with \"" + opening->text + "\"");
                }
                readNumberBreak(number, *line, areas.front()->getElementIndex());
                readItemLine(number, previous, *line, areas);
            }
            readOpeningLine(number, *line, areas);
            readLatinMarks(number, *line, areas);
            readAlignment(number, *line, areas, xOffset);
            // A character wider than a whole line stands alone on it, whatever its width. A mark that may not begin
            // a line, at the end of one it could not start the next of, hangs past the margin (not past the page).
            const std::vector<std::string>& noLineStart = m_service->config().getLineStartPunctuation();
            for (const ElementArea* area : areas.size() > 1 ? areas : std::vector<const ElementArea*>()) {
                const TextWordElement* word = wordIn(*area);
                const bool hangs = area == areas.back() && word != nullptr && isIn(noLineStart, word->text)
                    && area->right <= rightMargin + m_config.leftRightSpace;
                m_hangingMarks += hangs && area->right > rightMargin ? 1 : 0;
                if (word != nullptr && word->text != " " && area->right > rightMargin && !hangs) {
                    m_overMargin.add(where(number, *line) + ": \"" + word->text + "\" ends at "
                                     + std::to_string(area->right) + " > " + std::to_string(rightMargin));
                }
            }
            previous = line.data();
        }
    }

    // Reads where one laid-out page ends: the engine started page `next` there.
    void readPageEnd(int32_t number, const TextPage& page, const PageAddress& next)
    {
        if (next.blockIndex < 0 || page.lines.empty() || page.lines.back().isNull()) {
            return;
        }
        Position limit;
        m_results->getPageStartPosition(next, &limit);
        TextParagraphService* paragraph = m_service->getTextParagraphService(limit);
        const TextLine& last = *page.lines.back();
        // Only a page that ends inside a paragraph of words: a picture that does not fit, or a new paragraph, may
        // leave room below.
        // (A table row taller than a page ends its pages where pagination cut it: the table tests read those.)
        if (paragraph == nullptr || paragraph->hasImage || last.paragraph.data() != paragraph || last.table != nullptr
            || limit.getElementIndex() <= 2 || limit.getElementIndex() >= paragraph->getParagraphElementCount()) {
            return;
        }
        ++m_pageEnds;
        // The last line starts where the line before it in the paragraph ended, or where the page or the paragraph
        // starts; laid out with nothing to stop it, it ends where the engine ended the page.
        int32_t start = 0;
        if (page.lines.size() == 1) {
            start = page.startPosition.getElementIndex();
        } else if (const TextLine* before = page.lines[page.lines.size() - 2].data();
                   before != nullptr && before->paragraph.data() == paragraph) {
            start = before->nextElement;
        }
        bool shown = false; // whether a word or picture stands between the line's start and the page's end
        for (int32_t e = start; !shown && e < limit.getElementIndex(); ++e) {
            const QPointer<TextElement> element = paragraph->getParagraphElement(e);
            shown = !element.isNull()
                && (element->getKind() == TextElement::kWord || element->getKind() == TextElement::kImage);
        }
        if (!shown) {
            return; // the page ends where the line before ends
        }
        ParagraphPosition nowhere;
        nowhere.setInvalid();
        const std::unique_ptr<TextLine> whole = m_layout->buildTextLine(nullptr, nullptr, paragraph, nowhere, start);
        // Elements that are neither words nor pictures (a line break the layout passes over after a wrap) may
        // stand between the two.
        bool sameEnd = whole != nullptr;
        for (int32_t e = std::min(whole ? whole->nextElement : 0, limit.getElementIndex());
             sameEnd && e < std::max(whole->nextElement, limit.getElementIndex()); ++e) {
            const QPointer<TextElement> element = paragraph->getParagraphElement(e);
            sameEnd = !element.isNull() && element->getKind() != TextElement::kWord
                && element->getKind() != TextElement::kImage;
        }
        if (!sameEnd) {
            m_lineStarts.add(where(number, last) + " ends the page; laid out freely it is \""
                             + (whole ? lineText(*whole) : std::string()) + "\"");
        }
        // The page's last line is the line pagination broke: justified as it would be anywhere else on a page.
        if (sameEnd && whole->justified && !last.justified) {
            m_raggedEnds.add(where(number, last) + " ends the page unjustified");
        }
        const int32_t room = m_config.upDownSpace + m_config.readHeight - last.height;
        // (Room for less than one more line may stay empty in a small window.) Lines of code go on at their line
        // height.
        const int32_t spacing = isCode(last) ? codeSpacing(last) : m_config.lineSpace;
        // The next page's first line may be taller than this one (larger text raises it): it only had to fit.
        const std::unique_ptr<TextLine> following
            = m_layout->buildTextLine(nullptr, nullptr, paragraph, nowhere, limit.getElementIndex());
        const int32_t nextHeight = following != nullptr ? following->height - following->top : 0;
        if (room * 100 > 15 * m_config.readHeight && room > std::max(last.height - last.top, nextHeight) + spacing) {
            m_shortPages.add(where(number, last) + " ends " + std::to_string(room) + " px short");
        }
    }

    // Set LUMIVEL_SHOT_DIR to keep a picture of a spread of moby-dick, of sanguo, of israelsailing (Hebrew text in
    // the book's own faces), of the wasteland's verse (the spread that shows "handful of dust") and of internallinks'
    // first code block in the reader's default theme ("typeset-<book>.png", "typeset-<book>-default-face.png" in the
    // reader's default font,
    // "-<width>x<height>-text<size>" added in a window of its own; in the first part of the two-page cases).
    void keepShot()
    {
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        const std::string book = GetParam().book;
        int32_t first = book == "epub/moby-dick-epub2-single-file.epub" ? 21
            : book == "txt/sanguo-utf8.txt"                             ? 101
            : book == "epub/israelsailing.epub"                         ? 5
                                                                        : 0;
        if (shots.isEmpty() || GetParam().pageMode != 2 || GetParam().part != 0) {
            return;
        }
        if (book == "epub/wasteland.epub" || book == "epub/internallinks.epub") {
            const QString seen = book == "epub/wasteland.epub" ? QStringLiteral("handful") : QStringLiteral("cover-id");
            for (int32_t page = 1; first == 0 && page <= m_results->getTotalPageCount(); page += 2) {
                ASSERT_TRUE(prepare(page));
                const TextPagePair& spread = *m_service->getTextPagePair();
                if ((pageText(spread.leftPage) + pageText(spread.rightPage)).contains(seen)) {
                    first = page;
                }
            }
        }
        if (first == 0) {
            return;
        }
        ASSERT_TRUE(prepare(first));
        TextPagePair& spread = *m_service->getTextPagePair();
        QString name = QString::fromStdString(book).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        if (*GetParam().family != '\0') {
            name += QStringLiteral("-default-face");
        }
        const ReaderGeometry& geometry = GetParam().geometry;
        if (geometry.pageSize.isValid()) {
            name += QStringLiteral("-%1x%2").arg(geometry.pageSize.width()).arg(geometry.pageSize.height());
        }
        if (geometry.textSize > 0) {
            name += QStringLiteral("-text%1").arg(geometry.textSize);
        }
        EXPECT_TRUE(saveSpread(*m_service, spread, QDir(shots).filePath(QStringLiteral("typeset-%1.png").arg(name))));
        spread.clear();
    }

    // The kind (first control code) of a paragraph; -1 when it has none.
    static int32_t kindOf(const TextParagraphService& paragraph)
    {
        const QPointer<TextElement> first = paragraph.getParagraphElement(0);
        return !first.isNull() && first->getKind() == TextElement::kControl
            ? static_cast<const TextControlElement*>(first.data())->code
            : -1;
    }

    // Whether `line` is a line of preformatted text (code).
    static bool isCode(const TextLine& line)
    {
        return line.table == nullptr && !line.paragraph.isNull()
            && kindOf(*line.paragraph) == PreformattedLineSpacing::kParagraphKind;
    }

    // The spacing the book asks for between a line of code and the next line of the same code: its line height.
    int32_t codeSpacing(const TextLine& line)
    {
        return PreformattedLineSpacing::between(m_service->getFontPixelSize(line.style), line.lineGap,
                                                m_config.lineSpace);
    }

    // The lines of a page that show something are set at least the reader's line spacing apart (rows of a table
    // touch), and two lines of the same preformatted text exactly its line height apart: the engine put no more on
    // the page than it holds, so that no page is squeezed.
    void readSpacing(int32_t number, const TextPage& page)
    {
        const TextLine* previous = nullptr;
        const TextLine* above = nullptr; // the line right above, whether it shows something or not
        int32_t narrowest = m_config.lineSpace;
        std::string before;
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull()) {
                continue;
            }
            const TextLine* over = above;
            above = line.data();
            const bool sameCode
                = over != nullptr && isCode(*over) && isCode(*line) && over->paragraph.data() == line->paragraph.data();
            if (sameCode && (!line->textElementAreaList.empty() || line->hardBreak) && over->roomGivenBack) {
                // An empty line whose room pagination gave back stands at the page's top, over the line after it.
                ++m_codeGaps;
                if (line->top != over->top) {
                    m_codeSpacing.add(where(number, *line) + " stands at " + std::to_string(line->top)
                                      + ", not with the empty line above it at the page's top");
                }
            } else if (sameCode && (!line->textElementAreaList.empty() || line->hardBreak)) {
                ++m_codeGaps;
                if (line->top - over->height != codeSpacing(*over)) {
                    m_codeSpacing.add(where(number, *line) + " stands " + std::to_string(line->top - over->height)
                                      + " px below the line above, " + std::to_string(codeSpacing(*over))
                                      + " px wanted");
                }
            }
            if (!shows(*line)) {
                continue; // empty lines show no spacing
            }
            if (previous != nullptr && previous->table == nullptr && line->table == nullptr && !sameCode
                && line->top - previous->height < narrowest) {
                narrowest = line->top - previous->height;
                before = lineText(*line);
            }
            previous = line.data();
        }
        ++m_spacedPages;
        if (narrowest < m_config.lineSpace) {
            m_squeezed.add("page " + std::to_string(number) + ": lines " + std::to_string(narrowest) + " px apart ("
                           + std::to_string(m_config.lineSpace) + " px wanted), before \"" + before + "\"");
        }
    }

    // Whether a line shows something: a word that is no blank, a picture, a table row.
    static bool shows(const TextLine& line)
    {
        if (line.table != nullptr) {
            return true;
        }
        for (const QPointer<ElementArea>& area : line.textElementAreaList) {
            const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
            if (!area.isNull() && (word == nullptr || word->text.find_first_not_of(" \t\r\n") != std::string::npos)) {
                return true;
            }
        }
        return false;
    }

    // A page shows something (a word, a picture, a table row), unless it is the one page of a content file that
    // shows nothing (page-blanche's white page, kept so that the comic's pages fall on their sides of a spread).
    // What a page shows ends above its bottom margin, unless it is one line (a picture, a row) taller than the room;
    // no line of a page starts above its top margin.
    void readBlank(int32_t number, const TextPage& page)
    {
        int32_t shown = 0;
        const TextLine* lowest = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            // No line stands above the text area, not even an empty one the page opens with.
            if (!line.isNull() && line->top < m_config.upDownSpace) {
                m_aboveTop.add(where(number, *line) + " starts at " + std::to_string(line->top) + " < "
                               + std::to_string(m_config.upDownSpace));
            }
            // (A rule shows: it marks where a section ends, also alone on a page where neither the page before
            // nor the next has room for it.)
            if (!line.isNull() && (shows(*line) || line->horizontalRule)) {
                ++shown;
                if (lowest == nullptr || line->height - line->marginBottom > lowest->height - lowest->marginBottom) {
                    lowest = line.data();
                }
            }
        }
        const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
        if (shown > 1 && lowest->height - lowest->marginBottom > bottom) {
            m_belowMargin.add(where(number, *lowest) + " ends at "
                              + std::to_string(lowest->height - lowest->marginBottom) + " > " + std::to_string(bottom));
        }
        if (shown > 0) {
            return;
        }
        const int32_t file = address(number).blockIndex;
        const bool firstOfFile = number == 1 || address(number - 1).blockIndex != file;
        const bool lastOfFile = number == m_results->getTotalPageCount() || address(number + 1).blockIndex != file;
        if (!firstOfFile || !lastOfFile) {
            m_blankPages.add("page " + std::to_string(number) + " (content file " + std::to_string(file) + ")");
        }
    }

    void readPage(int32_t number, const TextPage& page, int32_t xOffset, const PageAddress& next)
    {
        ++m_readPages;
        readBlank(number, page);
        readLines(number, page, xOffset);
        readPageEnd(number, page, next);
        readSpacing(number, page);
    }

    // Every page read ends where a line of the layout ends, is not left short, and shows nothing past its margins.
    void expectPagesEndAsLaidOut()
    {
        EXPECT_EQ(m_lineStarts.count, 0) << "of " << m_pageEnds << " pages ending inside a paragraph, these end "
                                         << "where no line of the layout ends:" << m_lineStarts.seen.str();
        EXPECT_EQ(m_shortPages.count, 0) << "of " << m_pageEnds
                                         << " pages ending inside a paragraph:" << m_shortPages.seen.str();
        EXPECT_EQ(m_belowMargin.count, 0) << "of " << m_readPages << " pages:" << m_belowMargin.seen.str();
        EXPECT_EQ(m_aboveTop.count, 0) << "of " << m_readPages << " pages:" << m_aboveTop.seen.str();
        EXPECT_EQ(m_overMargin.count, 0) << m_overMargin.seen.str();
    }

    QString m_latinFace;
    int m_latinMarks = 0;
    int m_wrappedLines = 0;
    int m_itemLines = 0; // wrapped lines of list items
    Fault m_itemStarts;
    int m_pageEnds = 0;
    Fault m_wideMarks;
    int m_setLines = 0;
    Fault m_stretchedLines;
    Fault m_offCentre;
    Fault m_splitNumbers;
    int m_widerNumbers = 0; // of those, breaks inside a number wider than a line
    Fault m_lineStarts;
    Fault m_blankStarts;
    Fault m_punctuationBreaks;
    Fault m_openingLines;
    Fault m_overMargin;
    int m_hangingMarks = 0; // closing marks past the margin
    Fault m_shortPages;
    Fault m_raggedEnds;
    int m_spacedPages = 0;
    Fault m_squeezed;
    int m_codeGaps = 0; // lines of code right below a line of the same code
    Fault m_codeSpacing;
    int m_readPages = 0;
    Fault m_blankPages;
    Fault m_belowMargin;
    Fault m_aboveTop;
};

TEST_P(TextPageServiceTypesetTest, PagesReadAsTypeset)
{
    const TypesetCase& test = GetParam();
    const int32_t mode = test.pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    int32_t read = 0;
    int emptyCode = 0;
    for (int32_t page = 1 + test.part * mode; page <= pages; page += test.parts * mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        emptyCode += emptyCodeLines(spread.leftPage);
        if (mode == 2 && page < pages) {
            readPage(page + 1, spread.rightPage, m_config.screenWidth, address(page + 2));
            emptyCode += emptyCodeLines(spread.rightPage);
        }
        ++read;
    }
    spread.clear();
    keepShot();
    EXPECT_GT(read, 0);
    if (std::string(test.book) == kCrLfInternalLinks) {
        // Its blocks of code hold one line each, between a line end after the start tag and one before the end
        // tag: CR LF is one line end, and neither of those opens a line.
        EXPECT_EQ(emptyCode, 0) << "empty lines of code";
    }
    EXPECT_EQ(m_lineStarts.count, 0) << "of " << m_pageEnds << " pages ending inside a paragraph, these end where "
                                     << "no line of the layout ends:" << m_lineStarts.seen.str();
    EXPECT_EQ(m_blankStarts.count, 0) << "of " << m_wrappedLines << " wrapped lines:" << m_blankStarts.seen.str();
    EXPECT_EQ(m_itemStarts.count, 0) << "of " << m_itemLines
                                     << " wrapped lines of list items:" << m_itemStarts.seen.str();
    if (std::string(test.book) == "epub/childrens-literature.epub") {
        EXPECT_GT(m_itemLines, 0) << "its contents and bibliography hold items that wrap";
    }
    EXPECT_EQ(m_punctuationBreaks.count, 0)
        << "of " << m_wrappedLines << " wrapped lines:" << m_punctuationBreaks.seen.str();
    EXPECT_EQ(m_openingLines.count, 0) << m_openingLines.seen.str();
    EXPECT_EQ(m_overMargin.count, 0) << "besides " << m_hangingMarks
                                     << " closing marks hanging into the margin:" << m_overMargin.seen.str();
    EXPECT_EQ(m_shortPages.count, 0) << "of " << m_pageEnds
                                     << " pages ending inside a paragraph:" << m_shortPages.seen.str();
    EXPECT_EQ(m_raggedEnds.count, 0) << "of " << m_pageEnds
                                     << " pages ending inside a paragraph:" << m_raggedEnds.seen.str();
    EXPECT_EQ(m_stretchedLines.count, 0) << "of " << m_setLines
                                         << " centred, right-aligned and heading lines:" << m_stretchedLines.seen.str();
    EXPECT_EQ(m_offCentre.count, 0) << m_offCentre.seen.str();
    EXPECT_EQ(m_squeezed.count, 0) << "of " << m_spacedPages << " pages:" << m_squeezed.seen.str();
    EXPECT_EQ(m_codeSpacing.count, 0) << "of " << m_codeGaps << " lines of code:" << m_codeSpacing.seen.str();
    EXPECT_EQ(m_blankPages.count, 0) << "of " << m_readPages
                                     << " pages, these show nothing:" << m_blankPages.seen.str();
    EXPECT_EQ(m_belowMargin.count, 0) << "of " << m_readPages << " pages:" << m_belowMargin.seen.str();
    EXPECT_EQ(m_aboveTop.count, 0) << "of " << m_readPages << " pages:" << m_aboveTop.seen.str();
    EXPECT_EQ(m_splitNumbers.count, 0) << "of " << m_wrappedLines << " wrapped lines (besides " << m_widerNumbers
                                       << " breaks inside numbers wider than a line):" << m_splitNumbers.seen.str();
    if (std::string(test.book) == kProseNumbers) {
        EXPECT_GT(m_widerNumbers, 0) << "numbers wider than a line are cut";
    }
    EXPECT_EQ(m_wideMarks.count, 0) << "of " << m_latinMarks
                                    << " quotes, apostrophes and dashes touching a Latin letter:"
                                    << m_wideMarks.seen.str();
}

// kusamakura-preview.epub is left out: it has no content file, so it never paginates.
INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceTypesetTest, ::testing::ValuesIn(typesetCases()), typesetCaseName);

// Pages a line or two high: a line that shows nothing (a line break's, an empty paragraph's, a preformatted block's
// first line) fills a page alone. Every page of a book between its first and its last shows something, unless it
// is the one page of a content file that shows nothing; and what it shows ends above its bottom margin.
class TextPageServiceLowPageBookTest : public TextPageServiceTypesetTest
{
};

TEST_P(TextPageServiceLowPageBookTest, NoPageBetweenTheFirstAndTheLastShowsNothing)
{
    const TypesetCase& test = GetParam();
    const int32_t mode = test.pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    for (int32_t page = 1 + test.part * mode; page <= pages; page += test.parts * mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readBlank(page, spread.leftPage);
        ++m_readPages;
        if (mode == 2 && page < pages) {
            readBlank(page + 1, spread.rightPage);
            ++m_readPages;
        }
    }
    spread.clear();
    EXPECT_EQ(m_blankPages.count, 0) << "of " << m_readPages
                                     << " pages, these show nothing:" << m_blankPages.seen.str();
    EXPECT_EQ(m_belowMargin.count, 0) << "of " << m_readPages << " pages:" << m_belowMargin.seen.str();
    EXPECT_EQ(m_aboveTop.count, 0) << "of " << m_readPages << " pages:" << m_aboveTop.seen.str();
}

std::vector<TypesetCase> lowPageCases()
{
    std::vector<TypesetCase> cases;
    for (const int32_t mode : {1, 2}) {
        for (const int32_t textSize : {0, 30}) {
            cases.push_back({"epub/internallinks.epub", mode, 0, 1, "", {QSize(200, 150), textSize, 0}});
            for (int32_t part = 0; part < 2; ++part) {
                cases.push_back({"epub/israelsailing.epub", mode, part, 2, "", {QSize(200, 150), textSize, 0}});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceLowPageBookTest, ::testing::ValuesIn(lowPageCases()), typesetCaseName);

// A closing mark in a smaller span of its own right after a word, a wide full stop right after the span (closing
// tags between the two record nothing): the mark takes the word space before the wide character as one run of
// text gives it, on both sides, wherever on the line the words before it bring it; so the lines of every page
// are the engine's and end above its bottom margin.
class TextPageServiceSpanMarkBookTest : public TextPageServiceTypesetTest
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        std::string body;
        for (std::size_t i = 0; i < 60; ++i) {
            // Words of many widths before the mark: it ends a line at every place near the line's end.
            body += "<p>Best cover im" + std::string(i % 5, 'i') + std::string(i / 5, 'r')
                + "<span style=\"font-size:80%\"><span>)</span></span>\xE3\x80\x82 More.</p>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Marks</title></head><body>\n"
                      + body + "</body></html>\n");
        openBook(writeEpub(m_folder, "span-marks.epub", members), GetParam().pageMode, "span-mark-book", QString(),
                 GetParam().geometry);
        m_latinFace = QGuiApplication::font().family();
    }
};

TEST_P(TextPageServiceSpanMarkBookTest, LinesBreakAsInOneRunOfText)
{
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
    }
    spread.clear();
    expectPagesEndAsLaidOut();
}

std::vector<TypesetCase> spanMarkCases()
{
    std::vector<TypesetCase> cases;
    for (const int32_t width : {200, 230}) {
        for (const int32_t height : {150, 400}) {
            cases.push_back({"span-marks", 1, 0, 1, "", {QSize(width, height), 0, 0}});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceSpanMarkBookTest, ::testing::ValuesIn(spanMarkCases()), typesetCaseName);

// Verse with line numbers the book floats right inside the verse line: a generated book of verse lines with a number
// every few lines (a few lines centred), and the wasteland. Every number stands at the right edge of its line's
// column; the verse before it stays where the line's words are laid out (left-aligned, never stretched), and so does
// a verse line whose number, not fitting beside it, goes on to the next line (at that line's right edge). A span the
// book right-aligns in the middle of a line stays where it is, and so does the rest of its line (text-align does
// nothing to an inline element). Lines break as pagination broke them: every page ends where a line of the layout
// ends.
class TextPageServiceVerseBookTest : public TextPageServiceTypesetTest
{
protected:
    static constexpr const char* kVerseBook = "verse-numbers";

    void SetUp() override
    {
        if (std::string(GetParam().book) != kVerseBook) {
            TextPageServiceTypesetTest::SetUp();
            return;
        }
        EpubMembers members = smallBook(3);
        const char* verses[] = {"April is the cruellest month, breeding",
                                "Lilacs out of the dead land",
                                "Memory and desire, stirring",
                                "Dull roots with spring rain.",
                                "Winter kept us warm, covering",
                                "Earth in forgetful snow, feeding",
                                "A little life with dried tubers.",
                                "And drank coffee, and talked for an hour."};
        std::string body;
        for (int i = 1; i <= 80; ++i) {
            // Words of many widths: a number meets the line's end at many places.
            // Every twentieth line centred: it is centred without its number.
            std::string verse = verses[i % 8];
            if (i % 10 == 3) {
                // A span right-aligned after the line's first word.
                verse.insert(verse.find(' ') + 1, "<span class=\"rnum\">Lo,</span> ");
            }
            if (i % 10 == 7) {
                // A number floated right at the start of its verse.
                verse = "<span class=\"lnum\">" + std::to_string(i) + "</span>" + verse;
            }
            body += std::string(i % 20 == 15 || i % 20 == 17 ? "<div class=\"c\">" : "<div>") + verse
                + std::string(static_cast<std::size_t>(i % 6), 'o');
            if (i % 5 == 0) {
                body += "<span class=\"lnum\">" + std::to_string(i) + "</span>";
            }
            body += "</div>\n";
            if (i % 20 == 0) {
                body += "<div class=\"gap\"> </div>\n";
            }
        }
        // Verse set in by the blocks around it, deep enough to meet the narrow page's limit; verse lines too long for
        // the column, aligned left, aligned to the start, and not aligned by the book.
        body += "<blockquote><div class=\"q\">Quoted verse of a voice<span class=\"lnum\">81</span></div>\n"
                "<div class=\"deep\">Deepest verse of all, set in far</div></blockquote>\n";
        const std::string longVerse
            = " verse, summer surprised us, coming over the Starnbergersee with a shower of rain; "
              "we stopped in the colonnade, and went on in sunlight, into the Hofgarten";
        body += "<div class=\"l\">Leftward" + longVerse + "</div>\n<div class=\"s\">Startward" + longVerse
            + "</div>\n<div>Plainward" + longVerse + "</div>\n";
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Verse</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                  "</head><body>\n"
                      + body + "</body></html>\n");
        setMember(members, "OEBPS/Styles/book.css",
                  "p { text-indent: 1em; }\nh1 { font-size: 1.5em; }\ndiv { text-indent: 0; }\n"
                  "span.lnum { float: right; font-size: 90%; }\nspan.rnum { text-align: right; }\n"
                  "div.c { text-align: center; }\nbody { margin-left: 2em; margin-right: 1em; }\n"
                  "div.q { margin-left: 1em; }\ndiv.deep { margin-left: 10em; margin-right: 4em; }\n"
                  "div.l { text-align: left; }\ndiv.s { text-align: start; }\n");
        openBook(writeEpub(m_folder, "verse-numbers.epub", members), GetParam().pageMode, "verse-book",
                 QString::fromUtf8(GetParam().family), GetParam().geometry);
        m_latinFace = *GetParam().family == '\0' ? QGuiApplication::font().family() : QStringLiteral("DejaVu Serif");
    }

    static bool inRightRun(const ElementArea& area)
    {
        const TextWordElement* word = wordIn(area);
        return word != nullptr && !word->style.isNull() && word->style->rightRun;
    }

    static bool isBlank(const ElementArea& area)
    {
        const TextWordElement* word = wordIn(area);
        return word != nullptr && word->charClass != TextWordElement::kWideChar && word->text == " ";
    }

    // The areas of `line` from the first to `end` stand where the line's words are laid out before any alignment
    // (the page shifted `xOffset` + the side margin right): left-aligned, not stretched.
    void readVerseUnmoved(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas,
                          std::size_t end, int32_t xOffset)
    {
        constexpr int32_t kAlignRight = 2;
        constexpr int32_t kAlignCenter = 3;
        const int32_t align = line.style.isNull() ? 0 : line.style->textAlign;
        if (end == 0 || align == kAlignRight || align == kAlignCenter) {
            return; // a centred line is read by readAlignment()
        }
        ParagraphPosition nowhere;
        nowhere.setInvalid();
        const std::unique_ptr<TextLine> laid = m_layout->buildTextLine(nullptr, nullptr, line.paragraph.data(), nowhere,
                                                                       areas.front()->getElementIndex());
        ASSERT_NE(laid, nullptr);
        std::vector<const ElementArea*> free;
        for (const QPointer<ElementArea>& area : laid->textElementAreaList) {
            if (!area.isNull()) {
                free.push_back(area.data());
            }
        }
        ++m_verseLines;
        for (std::size_t i = 0; i < std::min(end, free.size()); ++i) {
            if (areas[i]->left - xOffset - m_config.leftRightSpace != free[i]->left) {
                m_movedVerse.add(where(number, line) + ": \"" + wordIn(*areas[i])->text + "\" at "
                                 + std::to_string(areas[i]->left - xOffset - m_config.leftRightSpace) + ", laid out at "
                                 + std::to_string(free[i]->left));
                return;
            }
        }
    }

    // Where a line opening with `start` stands: its left edge `left` em of the text size from the column's, and
    // (`right` >= 0, read on a line ending with a line number) its right edge `right` em from the column's. Each
    // is the sum of the margins (and paddings) of its own block and of the blocks around it; a paragraph's first
    // line starts the reader's indent further in where the book sets none (`indented`).
    struct Inset
    {
        const char* book;
        const char* start;
        double left;
        double right;
        bool indented;
        int32_t slack; // pixels: a heading's margin is in em of its own size, a whole number of pixels
    };

    static constexpr Inset kInsets[] = {
        {"verse-numbers", "April is", 2, -1, false, 0},
        {"verse-numbers", "Quo", 5, 3, false, 0}, // body, blockquote and its own
        {"verse-numbers", "Dee", 14, 7, false, 0}, // past two thirds of the narrow page: given back alike
        {"verse-numbers", "Leftward", 2, -1, false, 0},
        {"epub/wasteland.epub", "April is the", 6, -1, true, 0}, // the body's margin
        {"epub/wasteland.epub", "And went on in", 6, 2, true, 0},
        {"epub/wasteland.epub", "Der Heimat zu", 8, -1, true, 0}, // the body's and the blockquote's
        {"epub/wasteland.epub", "Nothing again", 9, 2, true, 0}, // and its own padding
        {"epub/wasteland.epub", "I. THE BURIAL", 6, -1, false, 6}, // a heading's margin counts in the body's em
    };

    // Checks the place of a line opening with the start of one of kInsets.
    void readInsets(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas,
                    const std::string& text, int32_t xOffset)
    {
        const std::size_t ink = text.find_first_not_of(' ');
        for (const Inset& inset : kInsets) {
            if (std::string(GetParam().book) != inset.book || ink == std::string::npos
                || text.compare(ink, std::strlen(inset.start), inset.start) != 0) {
                continue;
            }
            ++m_insetsSeen[inset.start];
            const auto px = [this](double em) { return static_cast<int32_t>(em * m_config.textSize); };
            int32_t left = px(inset.left);
            int32_t right = inset.right >= 0 ? px(inset.right) : 0;
            TextStyle::clampColumnInsets(m_config.readWidth, &left, &right);
            const int32_t x = xOffset + m_config.leftRightSpace
                + (inset.indented ? 2 * (m_config.textSize + m_config.wordSpace) : 0);
            const ElementArea* first
                = *std::find_if(areas.begin(), areas.end(), [](const ElementArea* area) { return !isBlank(*area); });
            if (std::abs(first->left - x - left) > inset.slack) {
                m_misplacedBlocks.add(where(number, line) + ": \"" + inset.start + "\" at "
                                      + std::to_string(first->left - x) + ", its blocks' margins at "
                                      + std::to_string(left));
            }
            std::size_t shown = areas.size();
            while (shown > 0 && isBlank(*areas[shown - 1])) {
                --shown;
            }
            if (inset.right >= 0 && shown > 0 && inRightRun(*areas[shown - 1])
                && areas[shown - 1]->right - xOffset - m_config.leftRightSpace != m_config.readWidth - right) {
                m_misplacedBlocks.add(where(number, line) + ": \"" + inset.start + "\" ends at "
                                      + std::to_string(areas[shown - 1]->right - xOffset - m_config.leftRightSpace)
                                      + ", its blocks' margins at " + std::to_string(m_config.readWidth - right));
            }
        }
    }

    // A verse line too long for the column is stretched on its first line only where the book does not align it:
    // not where it aligns it left or to the start.
    void readLongVerse(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas,
                       const std::string& text, int32_t xOffset)
    {
        const bool stretched = line.justified && TextPageService::isStretched(line);
        if (text.rfind("Plainward", 0) == 0) {
            ++m_longVerse;
            if (!stretched) {
                m_alignedLongVerse.add(where(number, line) + ": a line the book does not align is not justified");
            }
        } else if (text.rfind("Leftward", 0) == 0 || text.rfind("Startward", 0) == 0) {
            ++m_longVerse;
            if (stretched) {
                m_alignedLongVerse.add(where(number, line) + ": \"" + text.substr(0, 9) + "\" is justified");
            }
            readVerseUnmoved(number, line, areas, areas.size(), xOffset);
        }
    }

    // A stretched line has more of its paragraph's text after it before any forced break: the last line of a
    // block and a line a line break ends are never stretched, also where the line wrapped at the blank before
    // the break or the block's end.
    void readStretch(int32_t number, const TextLine& line, const std::vector<const ElementArea*>& areas)
    {
        if (!line.justified || !TextPageService::isStretched(line) || areas.empty()
            || std::any_of(areas.begin(), areas.end(), [](const ElementArea* area) { return inRightRun(*area); })) {
            return;
        }
        ++m_stretched;
        const TextParagraphService& paragraph = *line.paragraph;
        for (int32_t e = areas.back()->getElementIndex() + 1; e < paragraph.getParagraphElementCount(); ++e) {
            const QPointer<TextElement> element = paragraph.getParagraphElement(e);
            if (element.isNull() || element->getKind() == TextElement::kStyle) {
                continue;
            }
            if (element->getKind() == TextElement::kControl) {
                if (static_cast<const TextControlElement*>(element.data())->code != TextPageService::kLineBreak) {
                    continue;
                }
                break;
            }
            const auto* word = element->getKind() == TextElement::kWord
                ? static_cast<const TextWordElement*>(element.data())
                : nullptr;
            if (word == nullptr || word->charClass == TextWordElement::kWideChar || word->text != " ") {
                return; // text follows on the next line
            }
        }
        std::string text;
        for (const ElementArea* area : areas) {
            text += wordIn(*area) != nullptr ? wordIn(*area)->text : std::string();
        }
        m_stretchedEnds.add(where(number, line) + ": \"" + text + "\" is stretched though nothing follows it before "
                            + "a line break or its block's end");
    }

    // Reads the verse lines and line numbers of one laid-out page, shown `xOffset` from the area's left.
    void readVerse(int32_t number, const TextPage& page, int32_t xOffset)
    {
        std::vector<const TextLine*> lines;
        for (const QPointer<TextLine>& line : page.lines) {
            if (!line.isNull() && line->table == nullptr && !line->paragraph.isNull()) {
                lines.push_back(line.data());
            }
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const TextLine& line = *lines[k];
            std::vector<const ElementArea*> areas;
            for (const QPointer<ElementArea>& area : line.textElementAreaList) {
                if (!area.isNull()) {
                    areas.push_back(area.data());
                }
            }
            // A line holding the right-aligned span, when not stretched, stands as its words are laid out.
            std::string text;
            for (const ElementArea* area : areas) {
                text += wordIn(*area) != nullptr ? wordIn(*area)->text : std::string();
            }
            readInsets(number, line, areas, text, xOffset);
            readLongVerse(number, line, areas, text, xOffset);
            readStretch(number, line, areas);
            const bool midSpan = text.find("Lo,") != std::string::npos;
            if (midSpan && !(line.justified && TextPageService::isStretched(line))) {
                ++m_midSpans;
                readVerseUnmoved(number, line, areas, areas.size(), xOffset);
            }
            // The run (it may open with the blank that sets it apart) and its first area with ink.
            std::size_t runStart = 0;
            while (runStart < areas.size() && !inRightRun(*areas[runStart])) {
                ++runStart;
            }
            std::size_t run = runStart;
            while (run < areas.size() && isBlank(*areas[run])) {
                ++run;
            }
            // A run with other text after it (a number at the start of its verse) stays where the line's words are
            // laid out, and the line is set as any other.
            if (std::any_of(areas.begin() + static_cast<std::ptrdiff_t>(run), areas.end(),
                            [](const ElementArea* area) { return !inRightRun(*area) && !isBlank(*area); })) {
                ++m_keptRuns;
                if (!(line.justified && TextPageService::isStretched(line))) {
                    readVerseUnmoved(number, line, areas, areas.size(), xOffset);
                }
                continue;
            }
            if (run == areas.size()) {
                // A verse line whose number goes on to the next line.
                const TextLine* next = k + 1 < lines.size() ? lines[k + 1] : nullptr;
                if (next != nullptr && next->paragraph.data() == line.paragraph.data()) {
                    for (const QPointer<ElementArea>& area : next->textElementAreaList) {
                        if (!area.isNull() && !isBlank(*area)) {
                            if (inRightRun(*area)) {
                                readVerseUnmoved(number, line, areas, runStart, xOffset);
                            }
                            break;
                        }
                    }
                }
                continue;
            }
            ++m_numbers;
            std::size_t shown = areas.size();
            while (shown > run + 1 && isBlank(*areas[shown - 1])) {
                --shown;
            }
            std::size_t firstInk = 0;
            while (firstInk < areas.size() && isBlank(*areas[firstInk])) {
                ++firstInk;
            }
            m_wrappedNumbers += firstInk == run ? 1 : 0;
            const QTTextStyle* style = line.style.data();
            const int32_t base = style == nullptr
                ? m_config.textSize
                : std::min(TextPageService::positiveLengthToPixel(style->fontSize, m_config.textSize),
                           TextStyle::kMaxFontPixels);
            const int32_t columnRight = xOffset + m_config.leftRightSpace + m_config.readWidth
                - TextPageService::columnInsets(style, base, m_config.readWidth).second;
            if (areas[shown - 1]->right != columnRight) {
                m_misplacedNumbers.add(where(number, line) + ": the number ends at "
                                       + std::to_string(areas[shown - 1]->right) + ", the column at "
                                       + std::to_string(columnRight));
            }
            for (std::size_t i = run + 1; i < shown; ++i) {
                if (areas[i]->left != areas[i - 1]->right) {
                    m_misplacedNumbers.add(where(number, line) + ": the number is spread out");
                    break;
                }
            }
            readVerseUnmoved(number, line, areas, runStart, xOffset);
        }
    }

    int m_numbers = 0; // lines holding a line number
    int m_wrappedNumbers = 0; // of those, lines the number opens
    int m_verseLines = 0; // verse lines read before a number
    int m_keptRuns = 0; // lines holding a run with text after it
    int m_midSpans = 0; // unstretched lines holding the span right-aligned in the middle of the line
    int m_longVerse = 0; // first lines of the long verse lines
    int m_stretched = 0; // stretched lines
    std::map<std::string, int> m_insetsSeen; // lines read against kInsets, by their start
    Fault m_misplacedNumbers;
    Fault m_movedVerse;
    Fault m_misplacedBlocks;
    Fault m_alignedLongVerse;
    Fault m_stretchedEnds;
};

TEST_P(TextPageServiceVerseBookTest, LineNumbersStandAtTheRightMarginBesideVerseThatStaysInPlace)
{
    const TypesetCase& test = GetParam();
    const int32_t mode = test.pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        readVerse(page, spread.leftPage, 0);
        if (mode == 2 && page < pages) {
            readPage(page + 1, spread.rightPage, m_config.screenWidth, address(page + 2));
            readVerse(page + 1, spread.rightPage, m_config.screenWidth);
        }
    }
    spread.clear();
    if (std::string(test.book) != kVerseBook) {
        keepShot();
    }
    expectPagesEndAsLaidOut();
    EXPECT_GT(m_numbers, 0) << "line numbers were read";
    EXPECT_EQ(m_misplacedNumbers.count, 0) << "of " << m_numbers << " line numbers:" << m_misplacedNumbers.seen.str();
    EXPECT_EQ(m_movedVerse.count, 0) << "of " << m_verseLines << " verse lines:" << m_movedVerse.seen.str();
    EXPECT_EQ(m_misplacedBlocks.count, 0) << m_misplacedBlocks.seen.str();
    EXPECT_EQ(m_stretchedEnds.count, 0) << "of " << m_stretched << " stretched lines:" << m_stretchedEnds.seen.str();
    for (const Inset& inset : kInsets) {
        // (In larger text the lines the insets name wrap before the words that name them.)
        if (std::string(test.book) == inset.book && test.geometry.textSize == 0) {
            EXPECT_GT(m_insetsSeen[inset.start], 0) << "lines opening with \"" << inset.start << "\" were read";
        }
    }
    if (std::string(test.book) == kVerseBook) {
        EXPECT_EQ(m_longVerse, 3) << "the first lines of the long verse lines were read";
        EXPECT_EQ(m_alignedLongVerse.count, 0) << m_alignedLongVerse.seen.str();
        EXPECT_GT(m_keptRuns, 0) << "lines opening with a number were read";
        // On the narrow page some numbers do not fit beside their verse; on the wide one every number does (and no
        // line holding the right-aligned span is stretched).
        if (test.geometry.pageSize.width() < 400) {
            EXPECT_GT(m_wrappedNumbers, 0);
        } else {
            EXPECT_EQ(m_wrappedNumbers, 0);
            EXPECT_GT(m_midSpans, 0) << "lines holding the right-aligned span were read";
        }
    }
}

std::vector<TypesetCase> verseCases()
{
    return {
        {"verse-numbers", 1, 0, 1, "", {QSize(800, 900), 0, 0}},
        {"verse-numbers", 1, 0, 1, "", {QSize(300, 400), 0, 0}},
        {"verse-numbers", 2, 0, 1, kDefaultReadingFace, {QSize(300, 400), 0, 0}},
        {"epub/wasteland.epub", 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 0, 0}},
        {"epub/wasteland.epub", 2, 0, 1, kDefaultReadingFace},
        // The epigraph's line before a line break wraps at the blank before it.
        {"epub/wasteland.epub", 2, 0, 1, kDefaultReadingFace, {QSize(640, 800), 30, 0}},
    };
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceVerseBookTest, ::testing::ValuesIn(verseCases()), typesetCaseName);

// Blocks set in by the margins of the blocks around them, in mixed units (em, px, %, with paddings): lists inside
// blockquotes set in 4 em, blockquotes three deep, tables inside divs with margins and in a list item, tables one
// after another each in a div of its own, CJK text and long words inside deep blocks, and margins of a billion em,
// on small pages in large text where the margins meet their limit (a third of the column stays). The engine and
// the layout set the same lines: no page ends while its next line would fit (the top margin of a block that holds
// only other blocks shows nowhere), every page ends where a line of the layout ends, no page shows nothing, and no
// character nor table cell stands outside the column, also where the margins leave less room than one character.
class TextPageServiceBlockMarginBookTest : public TextPageServiceTypesetTest
{
protected:
    void SetUp() override
    {
        const std::string prose[] = {
            "Summer surprised us, coming over the Starnbergersee with a shower of rain; we stopped in the "
            "colonnade, and went on in sunlight, into the Hofgarten, and drank coffee, and talked for an hour.",
            "What are the roots that clutch, what branches grow out of this stony rubbish? Son of man, you cannot "
            "say, or guess, for you know only a heap of broken images, where the sun beats.",
            "\xE6\x98\xA5\xE6\x9C\x88\xE6\x9C\x80\xE6\xAE\x8B\xE5\xBF\x8D\xEF\xBC\x8C\xE5\x9C\xA8\xE6\xAD\xBB"
            "\xE5\x9C\xB0\xE4\xB8\x8A\xE5\x82\xAC\xE7\x94\x9F\xE4\xB8\x81\xE9\xA6\x99\xEF\xBC\x8C\xE6\x8A\x8A"
            "\xE8\xAE\xB0\xE5\xBF\x86\xE5\x92\x8C\xE6\xAC\xB2\xE6\x9C\x9B\xE6\xB7\xB7\xE5\x90\x88\xE5\x9C\xA8"
            "\xE4\xB8\x80\xE8\xB5\xB7\xE3\x80\x82",
        };
        std::string body;
        for (int section = 0; section < 3; ++section) {
            const std::string& a = prose[section % 2];
            const std::string& b = prose[(section + 1) % 2];
            const std::string row = "<tr><td>" + a + "</td><td>" + prose[2] + "</td></tr>";
            body += "<p>" + a + "</p>\n<blockquote class=\"q4\"><ul>\n";
            for (int item = 0; item < 4; ++item) {
                body += "<li>" + (item % 2 == 0 ? a : b) + "</li>\n";
            }
            body += "</ul></blockquote>\n<blockquote class=\"n\"><p>" + b + "</p><blockquote class=\"n\"><p>" + a
                + "</p><blockquote class=\"n\"><p class=\"s\">" + b + "</p><p>" + prose[2]
                + "</p></blockquote></blockquote></blockquote>\n<div class=\"frame\"><p>" + a
                + "</p><table><tr><td>Starnbergersee</td><td>" + prose[2] + "</td></tr><tr><td>" + b
                + "</td><td>rain</td></tr></table><p>" + b + "</p></div>\n<div class=\"far\"><p>" + a + "</p><table>"
                + row + "</table></div>\n<table class=\"huge\">" + row + "</table>\n<p class=\"huge\">" + b
                + "</p>\n<blockquote class=\"q4b\"><ol><li>" + a + "</li><li>" + b + "<ul><li>" + a
                + "</li></ul></li></ol></blockquote>\n<blockquote><blockquote><blockquote><p>" + b
                + "</p></blockquote><p>" + a + "</p></blockquote></blockquote>\n<div class=\"half\"><ul><li><table>"
                + row + "</table></li></ul></div>\n";
            // Tables right after a paragraph that opens with kTabled and sets no indent, in the same blocks: they
            // stand where its lines stand.
            const std::string tabled = "<p class=\"t\">" + std::string(kTabled) + " ";
            body += "<blockquote class=\"n\">" + tabled + a + "</p><table>" + row
                + "</table></blockquote>\n<div class=\"frame\"><blockquote class=\"n\">" + tabled + b + "</p><table>"
                + row + "</table></blockquote></div>\n<div class=\"far\">" + tabled + a
                + "</p><table><tr><td>rain</td><td>" + prose[2] + "</td></tr></table></div>\n" + tabled + b
                + "</p><table>" + row + "</table>\n";
            for (int table = 0; table < 6; ++table) {
                body += "<div class=\"boxed\"><table><tr><td>" + std::to_string(table) + "</td><td>"
                    + (table % 2 == 0 ? "rain" : "sunlight") + "</td></tr></table></div>\n";
            }
        }
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Margins</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                  "</head><body>\n"
                      + body + "</body></html>\n");
        setMember(members, "OEBPS/Styles/book.css",
                  "p { text-indent: 1em; }\nh1 { font-size: 1.5em; }\n"
                  "body { margin-left: 1em; margin-right: 2%; }\n"
                  "blockquote.q4 { margin: 0.5em 4em; }\nblockquote.q4 ul { margin-left: 24px; margin-right: 3%; }\n"
                  "blockquote.q4 li { margin-left: 0.5em; padding-left: 6px; }\n"
                  "blockquote.q4b { margin: 4em; }\nol { margin-left: 20px; padding-left: 5%; }\n"
                  "blockquote.n { margin-left: 1.5em; margin-right: 1em; }\np.s { font-size: 80%; }\n"
                  "div.frame { margin-left: 3em; margin-right: 12%; }\ntd { padding: 2px; }\n"
                  "div.far { margin-left: 20em; margin-right: 10em; }\ndiv.half { margin-left: 50%; }\n"
                  "div.boxed { margin: 1em 2em 1em 30%; padding: 1em; }\n"
                  "table.huge { margin-left: 1000000000em; margin-right: 1000000000em; }\n"
                  "p.huge { margin: 0 1000000000em; padding: 0 1000000000em; }\np.t { text-indent: 0; }\n");
        openBook(writeEpub(m_folder, "block-margins.epub", members), GetParam().pageMode, "block-margins",
                 QString::fromUtf8(GetParam().family), GetParam().geometry);
        m_latinFace = *GetParam().family == '\0' ? QGuiApplication::font().family() : QStringLiteral("DejaVu Serif");
    }

    // Where the last line of a page ended (the spacing below it), when the next page continues its content file.
    struct PageEnd
    {
        bool continues = false;
        int32_t bottom = 0;
        int32_t spacing = 0;
    };

    // Reads one laid-out page shown `xOffset` from the area's left, after the page `end` tells of; tells of this
    // one's end there. A page that continues its content file ends only where the next page's first line no
    // longer fits below its last line.
    void readMarginPage(int32_t number, const TextPage& page, int32_t xOffset, PageEnd* end)
    {
        readPage(number, page, xOffset, address(number + 1));
        const int32_t left = xOffset + m_config.leftRightSpace;
        const int32_t right = left + m_config.readWidth;
        const std::vector<std::string>& noLineStart = m_service->config().getLineStartPunctuation();
        const TextLine* first = nullptr;
        const TextLine* lowest = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull()) {
                continue;
            }
            lowest = line.data();
            first = first == nullptr && shows(*line) ? line.data() : first;
            if (line->table != nullptr && m_tabled.has_value()) {
                // The table after a kTabled paragraph stands where that paragraph's lines stand.
                int32_t tableLeft = std::numeric_limits<int32_t>::max();
                int32_t tableRight = std::numeric_limits<int32_t>::min();
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    tableLeft = std::min(tableLeft, cell->x - xOffset);
                    tableRight = std::max(tableRight, cell->x + cell->width - xOffset);
                }
                ++m_tablesAfterText;
                // (Where a column holds about one character, its first character moves the text's margin left as
                // far as that character needs, a table not.)
                const bool roomy = m_tabled->right - m_tabled->left > 2 * m_config.textSize;
                if ((roomy ? std::abs(tableLeft - m_tabled->left) > 1 : tableLeft < m_tabled->left - 1)
                    || (m_tabled->right > m_tabled->left && tableRight > m_tabled->right + 1)) {
                    m_offBlock.add(where(number, *line) + ": a table at " + std::to_string(tableLeft) + ".."
                                   + std::to_string(tableRight) + ", the lines before it at "
                                   + std::to_string(m_tabled->left) + ".." + std::to_string(m_tabled->right));
                }
                m_tabled.reset();
            }
            if (line->table == nullptr && !line->paragraph.isNull()) {
                const TextLine& text = *line;
                const int32_t paragraph = text.paragraph->paragraphIndex;
                if (lineText(text).rfind(kTabled, 0) == 0) {
                    m_tabled = Tabled {paragraph, text.textElementAreaList.front()->left - xOffset, 0};
                } else if (m_tabled.has_value() && m_tabled->paragraph != paragraph) {
                    m_tabled.reset(); // (a table follows no such paragraph here)
                }
                if (m_tabled.has_value() && !text.hardBreak && !text.textElementAreaList.empty()
                    && text.nextElement < text.paragraph->getParagraphElementCount()) {
                    // A line that does not end its paragraph reaches the right of its column.
                    m_tabled->right = std::max(m_tabled->right, text.textElementAreaList.back()->right - xOffset);
                }
            }
            if (line->table != nullptr) {
                // A table's cells stand inside the column, however far in the blocks around it set it.
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    ++m_cells;
                    if (!cell->isContinuation() && (cell->x < left || cell->x + std::max(cell->width, 1) > right)) {
                        m_offColumn.add(where(number, *line) + ": a cell at " + std::to_string(cell->x) + ".."
                                        + std::to_string(cell->x + cell->width) + ", the column " + std::to_string(left)
                                        + ".." + std::to_string(right));
                    }
                }
                continue;
            }
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
                if (word == nullptr || word->text == " " || area->right - area->left > m_config.readWidth) {
                    continue; // (a character wider than the whole column stands where it may)
                }
                ++m_characters;
                const bool hangs = area.data() == line->textElementAreaList.back().data()
                    && isIn(noLineStart, word->text) && area->right <= right + m_config.leftRightSpace;
                if (area->left < left || (area->right > right && !hangs)) {
                    m_offColumn.add(where(number, *line) + ": \"" + word->text + "\" at " + std::to_string(area->left)
                                    + ".." + std::to_string(area->right) + ", the column " + std::to_string(left) + ".."
                                    + std::to_string(right));
                }
            }
        }
        if (first != nullptr && end->continues && first->table == nullptr) {
            ++m_pageTurns;
            const int32_t need = first->height - first->marginBottom - first->top;
            if (end->bottom + end->spacing + need <= m_config.upDownSpace + m_config.readHeight) {
                m_earlyEnds.add("page " + std::to_string(number - 1) + " ends at " + std::to_string(end->bottom)
                                + " though the next page's first line (" + std::to_string(need) + " px, \""
                                + lineText(*first) + "\") would have fitted");
            }
        }
        end->continues = lowest != nullptr && lowest->table == nullptr
            && address(number + 1).blockIndex == address(number).blockIndex;
        if (end->continues) {
            end->bottom = lowest->height;
            end->spacing = lowest->spacingBelow >= 0 ? lowest->spacingBelow : m_config.lineSpace;
        }
    }

    // What a paragraph before a table opens with ("表", a character every line may start with).
    static constexpr const char* kTabled = "\xE8\xA1\xA8";
    // Where the lines of the last kTabled paragraph read stand (`right` 0 until a line that does not end it).
    struct Tabled
    {
        int32_t paragraph = 0;
        int32_t left = 0;
        int32_t right = 0;
    };

    int m_characters = 0;
    int m_cells = 0;
    int m_pageTurns = 0;
    int m_tablesAfterText = 0;
    std::optional<Tabled> m_tabled;
    Fault m_offBlock;
    Fault m_offColumn;
    Fault m_earlyEnds;
};

TEST_P(TextPageServiceBlockMarginBookTest, LinesInsideBlocksFitTheirColumnAndFillThePages)
{
    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    PageEnd end;
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readMarginPage(page, spread.leftPage, 0, &end);
        if (mode == 2 && page < pages) {
            readMarginPage(page + 1, spread.rightPage, m_config.screenWidth, &end);
        }
    }
    spread.clear();
    expectPagesEndAsLaidOut();
    EXPECT_EQ(m_earlyEnds.count, 0) << "of " << m_pageTurns << " page turns:" << m_earlyEnds.seen.str();
    EXPECT_GE(m_tablesAfterText, 12);
    EXPECT_EQ(m_offBlock.count, 0) << "of " << m_tablesAfterText << " tables:" << m_offBlock.seen.str();
    EXPECT_EQ(m_offColumn.count, 0) << "of " << m_characters << " characters and " << m_cells
                                    << " table cells:" << m_offColumn.seen.str();
    EXPECT_EQ(m_blankPages.count, 0) << "of " << m_readPages
                                     << " pages, these show nothing:" << m_blankPages.seen.str();
    EXPECT_EQ(m_squeezed.count, 0) << "of " << m_spacedPages << " pages:" << m_squeezed.seen.str();
}

std::vector<TypesetCase> blockMarginCases()
{
    return {
        {"block-margins", 1, 0, 1, kDefaultReadingFace, {QSize(800, 900), 48, 0}},
        {"block-margins", 1, 0, 1, kDefaultReadingFace, {QSize(300, 400), 48, 0}},
        {"block-margins", 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 60, 0}},
        {"block-margins", 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 20, 0}},
        {"block-margins", 2, 0, 1, kDefaultReadingFace},
    };
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceBlockMarginBookTest, ::testing::ValuesIn(blockMarginCases()),
                         typesetCaseName);

// Code blocks among paragraphs of prose, paginated in the reader's fonts on small pages and laid out page by page:
// a block that opens with a line feed right after its start tag shows its first line of code first; the lines of
// one block stand at the book's line height (the reader's line spacing only around the block), never indented nor
// stretched; and the engine counts them as the layout sets them, so that every page ends where a line of the
// layout ends, holds what fits it and nothing more, and no page is squeezed.
class TextPageServiceCodeBookTest : public TextPageServiceTypesetTest
{
protected:
    static constexpr int kBlocks = 16;

    void SetUp() override { openCodeBook(std::string(GetParam().book) == kCrLfCode); }

    // `crLf`: the blocks with CR LF line ends, read leniently.
    void openCodeBook(bool crLf)
    {
        EpubMembers members = smallBook(3);
        std::string body = "<h1>Code</h1>\n";
        for (int i = 1; i <= kBlocks; ++i) {
            const std::string n = std::to_string(i);
            body += "<p>Prose before block " + n + ", long enough to wrap on a small page.</p>\n";
            switch (i % 4) {
            case 0:
                // Its last line end right before the end tag, and a deep bottom margin below it.
                body += "<pre style=\"margin-bottom: 6em\">\nint main" + n + "()\n{\n    return  " + n
                    + ";\n}\n</pre>\n";
                break;
            case 1:
                body += "<pre style=\"line-height: 1.6\">first" + n + "\nsecond" + n + "\n\nfourth" + n
                    + " after an empty line</pre>\n";
                break;
            case 2:
                body += "<pre>\nonly" + n + "</pre>\n<pre>\n</pre>\n";
                break;
            default:
                body += "<pre>wrapping" + n + " code that goes on: call(argument, argument, argument);\nx" + n
                    + "<br/>y" + n + "\n\n</pre>\n";
                break;
            }
        }
        body += "<p>The end.</p>\n";
        const std::string chapter
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Code</title></head><body>\n"
            + body + "</body></html>\n";
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  crLf ? windowsLineEnds(chapter, "&") : windowsLineEnds(chapter, "&amp;", false));
        // (The twin of a CR LF book, opened after it, is a book of its own.)
        const bool twin = !crLf && std::string(GetParam().book) == kCrLfCode;
        openBook(writeEpub(m_folder, twin ? "code-lf.epub" : "code.epub", members), GetParam().pageMode,
                 twin ? "code-book-lf" : "code-book", QString(), GetParam().geometry);
        m_latinFace = QGuiApplication::font().family();
    }

    // The first line of a block of code on `page` shows its first line of code.
    void readCodeStarts(int32_t number, const TextPage& page)
    {
        const TextParagraphService* before = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull()) {
                continue;
            }
            const bool opens = line->paragraph.data() != before
                && (line.data() != page.lines.front().data() || page.startPosition.getElementIndex() <= 2);
            before = line->paragraph.data();
            if (opens && isCode(*line)) {
                ++m_codeBlocks;
                if (line->textElementAreaList.empty()) {
                    m_emptyCodeStarts.add("page " + std::to_string(number)
                                          + ": a block of code opens with an empty line");
                }
                if (!line->textElementAreaList.empty() && !line->textElementAreaList.front().isNull()
                    && line->textElementAreaList.front()->left
                        != m_config.leftRightSpace + (number % 2 == 0 && m_pageMode == 2 ? m_config.screenWidth : 0)) {
                    m_emptyCodeStarts.add(where(number, *line) + " is indented");
                }
            }
        }
    }

    // Lines of code that show nothing, on every page of the book.
    int bookEmptyCodeLines()
    {
        int empty = 0;
        TextPagePair& spread = *m_service->getTextPagePair();
        for (int32_t page = 1; page <= m_results->getTotalPageCount(); page += m_pageMode) {
            if (!prepare(page)) {
                ADD_FAILURE() << "page " << page;
                break;
            }
            empty += emptyCodeLines(spread.leftPage) + (m_pageMode == 2 ? emptyCodeLines(spread.rightPage) : 0);
        }
        spread.clear();
        return empty;
    }

    static constexpr const char* kCrLfCode = "code-crlf";
    int m_codeBlocks = 0;
    Fault m_emptyCodeStarts;
};

TEST_P(TextPageServiceCodeBookTest, CodeLinesStandAtTheBooksLineHeightOnPagesTheEngineFilled)
{
    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    QString text;
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        readCodeStarts(page, spread.leftPage);
        text += nonBlank(pageText(spread.leftPage));
        if (mode == 2 && page < pages) {
            readPage(page + 1, spread.rightPage, m_config.screenWidth, address(page + 2));
            readCodeStarts(page + 1, spread.rightPage);
            text += nonBlank(pageText(spread.rightPage));
        }
    }
    spread.clear();
    expectPagesEndAsLaidOut();
    EXPECT_EQ(m_squeezed.count, 0) << "of " << m_spacedPages << " pages:" << m_squeezed.seen.str();
    EXPECT_EQ(m_codeSpacing.count, 0) << "of " << m_codeGaps << " lines of code:" << m_codeSpacing.seen.str();
    EXPECT_GT(m_codeGaps, 0); // (pages of one or two lines hold few)
    EXPECT_EQ(m_emptyCodeStarts.count, 0) << "of " << m_codeBlocks << " blocks:" << m_emptyCodeStarts.seen.str();
    EXPECT_GE(m_codeBlocks, kBlocks);
    EXPECT_EQ(m_raggedEnds.count, 0) << m_raggedEnds.seen.str();
    // Every line of code reaches the pages, in order.
    int from = 0;
    for (int i = 1; i <= kBlocks; ++i) {
        const QString n = QString::number(i);
        const QStringList words = i % 4 == 0 ? QStringList {"intmain" + n + "()", "return" + n + ";"}
            : i % 4 == 1                     ? QStringList {"first" + n, "second" + n, "fourth" + n}
            : i % 4 == 2                     ? QStringList {"only" + n}
                                             : QStringList {"wrapping" + n, "x" + n, "y" + n};
        for (const QString& word : words) {
            const int at = text.indexOf(word, from);
            EXPECT_GE(at, 0) << word.toStdString() << " is on no page after the words before it";
            from = at >= 0 ? at + static_cast<int>(word.size()) : from;
        }
    }
    if (std::string(GetParam().book) == kCrLfCode) {
        // CR LF is one line end: the blocks show as many empty lines as with line feeds (an empty line between two
        // lines of code, one at a block's end), read strictly at the same geometry, and none more.
        const int crLfEmpty = bookEmptyCodeLines();
        TearDown();
        openCodeBook(false);
        const int lineFeedEmpty = bookEmptyCodeLines();
        EXPECT_GE(lineFeedEmpty, kBlocks / 4);
        EXPECT_EQ(crLfEmpty, lineFeedEmpty) << "empty lines of code";
    }
}

// A highlight kept by an earlier build inside a block of code that opens with a line feed right after its start
// tag: that build numbered the line feed as the paragraph's first element (2) and the code's first character 3.
// The line feed stays an element that takes no room, so the highlight still covers the characters it was made on.
TEST_P(TextPageServiceCodeBookTest, AHighlightKeptInsideABlockOpeningWithALineFeedCoversTheSameCharacters)
{
    BookInfo book;
    book.bookId = "code-book";
    StressServiceImpl store(&book, nullptr, m_service.get());
    TextPagePair& spread = *m_service->getTextPagePair();
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t mode = GetParam().pageMode;
    // The paragraph of "<pre>\nint main4()": the one whose areas hold "main4()".
    Position block(-1, -1, -1);
    for (int32_t page = 1; block.getBlockIndex() < 0 && page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        for (const TextPage* side : {&spread.leftPage, &spread.rightPage}) {
            for (const QPointer<TextLine>& line : side->lines) {
                if (!line.isNull() && !line->textElementAreaList.empty()
                    && lineText(*line).find("main4") != std::string::npos) {
                    block = *line->textElementAreaList.front();
                }
            }
        }
    }
    ASSERT_GE(block.getBlockIndex(), 0) << "no page shows main4";
    // "int" as the earlier build numbered it: elements 3 to 5 (4 to 6 after CR LF: the CR is an element too).
    const int32_t first = std::string(GetParam().book) == kCrLfCode ? 4 : 3;
    auto* highlight = new Stress;
    highlight->stressType = 3;
    highlight->bookId = book.bookId;
    highlight->content = "int";
    highlight->startPosition = Position(block.getBlockIndex(), block.getParagraphIndex(), first);
    highlight->endPosition = Position(block.getBlockIndex(), block.getParagraphIndex(), first + 2);
    store.addTextStress(highlight);
    std::string marked;
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        for (TextPage* side : {&spread.leftPage, &spread.rightPage}) {
            store.findStressToTextPage(side);
            for (const QPointer<TextLine>& line : side->lines) {
                if (line.isNull()) {
                    continue;
                }
                for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                    if (area->stressMark == 1 && !area->element.isNull()
                        && area->element->getKind() == TextElement::kWord) {
                        marked += static_cast<const TextWordElement*>(area->element.data())->text;
                    }
                }
            }
        }
    }
    spread.clear();
    EXPECT_EQ(marked, "int");
}

std::vector<TypesetCase> codeBookCases()
{
    std::vector<TypesetCase> cases;
    for (const int32_t mode : {1, 2}) {
        cases.push_back({"code", mode, 0, 1, "", {QSize(300, 250), 20, 0}});
        cases.push_back({"code", mode, 0, 1, "", {QSize(400, 330), 16, 10}});
    }
    cases.push_back({"code", 1, 0, 1, "", {QSize(240, 150), 30, 0}});
    // CR LF line ends, read leniently.
    cases.push_back({"code-crlf", 1, 0, 1, "", {QSize(300, 250), 20, 0}});
    cases.push_back({"code-crlf", 2, 0, 1, "", {QSize(400, 330), 16, 10}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceCodeBookTest, ::testing::ValuesIn(codeBookCases()), typesetCaseName);

// Halfwidth katakana, Hangul and punctuation (ｶﾀｶﾅ, ﾡﾤￂ, ｡｢｣) in the app's default reading face, among full-width
// text and Latin words, in centred paragraphs (never stretched) and justified ones: each takes its own half width,
// in pagination and in the layout alike, so that the lines of every page are the engine's.
class TextPageServiceHalfwidthBookTest : public TextPageServiceTypesetTest
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        // ｶﾀｶﾅ ﾃｷｽﾄ, ｱｲｳｴｵ｡, ｢ﾊﾝｶｸ｣, ﾡﾤￂ (halfwidth Hangul), ￨￩￮ (symbols); カタカナ。
        const std::string halfwidth = "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85 \xEF\xBE\x83\xEF\xBD\xB7"
                                      "\xEF\xBD\xBD\xEF\xBE\x84\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4"
                                      "\xEF\xBD\xB5\xEF\xBD\xA1\xEF\xBD\xA2\xEF\xBE\x8A\xEF\xBE\x9D\xEF\xBD\xB6"
                                      "\xEF\xBD\xB8\xEF\xBD\xA3\xEF\xBE\xA1\xEF\xBE\xA4\xEF\xBF\x82\xEF\xBF\xA8"
                                      "\xEF\xBF\xA9\xEF\xBF\xAE";
        const std::string fullWidth = "\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A\xE3\x80\x82";
        std::string body;
        for (std::size_t i = 0; i < 40; ++i) {
            body += std::string(i % 2 == 0 ? "<p style=\"text-align: center\">" : "<p>") + "Text "
                + std::string(i % 5, 'i') + halfwidth + fullWidth + halfwidth + " words " + halfwidth + "</p>\n";
        }
        // Runs of halfwidth katakana with sound marks and no blank, longer than a line, after a short word and in a
        // table cell: they break between any two kana, never before a sound mark, and nothing of them is lost.
        std::string run;
        for (int i = 0; i < 20; ++i) {
            run += "\xEF\xBE\x8A\xEF\xBE\x9F\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xBB\xEF\xBD\xB0"; // ﾊﾟｶﾞｻｰ
        }
        for (int i = 0; i < 3; ++i) {
            body += "<p>ab " + run + "</p>\n";
        }
        body += "<table><tr><td>" + run + "</td><td>x</td></tr></table>\n";
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Halfwidth</title></head><body>\n"
                      + body + "</body></html>\n");
        openBook(writeEpub(m_folder, "halfwidth.epub", members), GetParam().pageMode, "halfwidth-book",
                 QString::fromUtf8(kDefaultReadingFace), GetParam().geometry);
        m_latinFace = QStringLiteral("DejaVu Serif");
    }
};

TEST_P(TextPageServiceHalfwidthBookTest, HalfwidthFormsTakeTheirOwnWidthOnEveryPage)
{
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    int halfwidth = 0;
    std::string wide;
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        readHalfwidthForms(spread.leftPage, *m_service, QString::fromUtf8(kDefaultReadingFace), m_config.wordSpace,
                           &halfwidth, &wide);
    }
    spread.clear();
    EXPECT_EQ(halfwidth, 40 * 3 * 26 + 4 * 120) << "every halfwidth form shows once";
    EXPECT_EQ(wide, "") << "of " << halfwidth << " halfwidth forms";
    EXPECT_EQ(m_blankStarts.count, 0) << m_blankStarts.seen.str();
    EXPECT_EQ(m_punctuationBreaks.count, 0)
        << "of " << m_wrappedLines << " wrapped lines:" << m_punctuationBreaks.seen.str();
    expectPagesEndAsLaidOut();
    EXPECT_EQ(m_stretchedLines.count, 0) << m_stretchedLines.seen.str();
}

std::vector<TypesetCase> halfwidthCases()
{
    std::vector<TypesetCase> cases;
    for (const QSize size : {QSize(200, 300), QSize(330, 400)}) {
        cases.push_back({"halfwidth", 1, 0, 1, kDefaultReadingFace, {size, 0, 0}});
    }
    cases.push_back({"halfwidth", 1, 0, 1, kDefaultReadingFace, {QSize(200, 150), 60, 0}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceHalfwidthBookTest, ::testing::ValuesIn(halfwidthCases()),
                         typesetCaseName);

// Prose in the alphabets and abugidas of U+0800..U+1CFF (Devanagari, Bengali, Thai, Georgian, Ethiopic, Cherokee)
// beside Latin words, in the app's default reading face: their letters are measured as Latin ones are (no CJK
// cell), and a line breaks at a blank, never between two letters of a word, in pagination and in the layout alike.
class TextPageServiceAlphabetBookTest : public TextPageServiceTypesetTest
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        const std::string book = GetParam().book;
        const std::vector<const char*> sentences = book == "khmer"
            ? std::vector<const char*> {
                "ភាសាខ្មែរ គឺជា ភាសា ដ៏ ស្រស់ស្អាត របស់ ប្រជាជន",
                "ព្រះរាជាណាចក្រកម្ពុជា មាន ប្រវត្តិសាស្ត្រ យូរលង់",
                "यह एक छोटी सी किताब है। हम इसे पढ़ते हैं और आगे बढ़ते हैं।",
            }
            : std::vector<const char*> {
                "यह एक छोटी सी किताब है। हम इसे पढ़ते हैं और आगे बढ़ते हैं।",
                "আমার সোনার বাংলা আমি তোমায় ভালোবাসি চিরদিন তোমার আকাশ",
                "ภาษาไทย เป็น ภาษา ที่ สวยงาม และ มี ประวัติ ยาวนาน มาก",
                "საქართველო არის ლამაზი ქვეყანა მთებით და ზღვით",
                "ሰላም ለዓለም ሁሉ ይሁን እና ፍቅር ይንገሥ ዘወትር",
                "ᏣᎳᎩ ᎦᏬᏂᎯᏍᏗ ᎠᏂᏴᏫ ᏧᏂᎸᏫᏍᏓᏁᏗ ᎤᎾᏓᏅᏖᏗ", // Cherokee
            };
        const std::size_t count = sentences.size();
        std::string body;
        if (book == "thai-run") {
            // One run of Thai without a blank: a word longer than many lines, cut where each line runs out.
            std::string run;
            while (run.size() < 3000 * 3) {
                run += "ภาษาไทยเป็นภาษาที่สวยงามและมีประวัติยาวนานมาก";
            }
            body = "<p>Text " + run + " words</p>\n";
        }
        for (std::size_t i = 0; book != "thai-run" && i < 24; ++i) {
            body += "<p>" + std::string(i % 7, 'i') + " Text " + sentences[i % count] + " words "
                + sentences[(i + 1) % count] + " " + sentences[(i + 3) % count] + "</p>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Alphabets</title></head><body>\n"
                      + body + "</body></html>\n");
        openBook(writeEpub(m_folder, "alphabets.epub", members), GetParam().pageMode, "alphabet-book",
                 QString::fromUtf8(kDefaultReadingFace), GetParam().geometry);
        m_latinFace = QStringLiteral("DejaVu Serif");
    }

    static bool isAlphabetLetter(const std::string& text)
    {
        const QString character = QString::fromStdString(text);
        return character.size() == 1 && character.at(0).unicode() >= 0x800 && character.at(0).unicode() <= 0x1CFF;
    }
};

TEST_P(TextPageServiceAlphabetBookTest, LettersAreMeasuredAndLinesBreakAtBlanks)
{
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    int letters = 0;
    Fault wide;
    Fault insideWords;
    bool lineBeforeHeldBlank = true; // the last line read, of this page or the one before
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        const TextLine* previous = nullptr;
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull() || line->paragraph.isNull() || line->textElementAreaList.empty()) {
                previous = nullptr;
                continue;
            }
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
                if (word != nullptr && isAlphabetLetter(word->text)) {
                    ++letters;
                    if (area->wide) {
                        wide.add(where(page, *line) + ": \"" + word->text + "\"");
                    }
                }
            }
            // A line that goes on with the paragraph of the line before starts after a blank.
            const bool wraps = previous == nullptr
                ? line.data() == spread.leftPage.lines.front().data()
                    && wrapsInto(*line->paragraph, spread.leftPage.startPosition.getElementIndex())
                : previous->paragraph.data() == line->paragraph.data() && !previous->hardBreak;
            const int32_t first = line->textElementAreaList.front()->getElementIndex();
            const std::string* before = wordTextAt(*line->paragraph, first - 1);
            const std::string* starting = wordTextAt(*line->paragraph, first);
            const bool inAlphabet = (before != nullptr && isAlphabetLetter(*before))
                || (starting != nullptr && isAlphabetLetter(*starting));
            // (A word wider than the line before, which holds nothing else, is cut where that line runs out.)
            if (wraps && inAlphabet && (before == nullptr || *before != " ") && lineBeforeHeldBlank) {
                insideWords.add(where(page, *line) + " goes on after \"" + (before != nullptr ? *before : "") + "\"");
            }
            previous = line.data();
            lineBeforeHeldBlank = lineText(*line).find(' ') != std::string::npos;
        }
    }
    spread.clear();
    EXPECT_GT(letters, 2500);
    EXPECT_EQ(wide.count, 0) << "of " << letters << " letters, these take a CJK cell:" << wide.seen.str();
    if (std::string(GetParam().book) != "thai-run") {
        EXPECT_EQ(insideWords.count, 0) << "of " << m_wrappedLines << " wrapped lines:" << insideWords.seen.str();
    }
    EXPECT_EQ(m_blankStarts.count, 0) << m_blankStarts.seen.str();
    expectPagesEndAsLaidOut();
}

std::vector<TypesetCase> alphabetCases()
{
    std::vector<TypesetCase> cases;
    for (const char* book : {"alphabets", "khmer", "thai-run"}) {
        for (const ReaderGeometry& geometry :
             {ReaderGeometry {QSize(300, 400), 20, 0}, ReaderGeometry {QSize(600, 800), 0, 0},
              ReaderGeometry {QSize(200, 150), 0, 0}}) {
            cases.push_back({book, 1, 0, 1, kDefaultReadingFace, geometry});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceAlphabetBookTest, ::testing::ValuesIn(alphabetCases()), typesetCaseName);

// A book of tables, paginated and laid out spread by spread in the reader's fonts: reads the table rows of every
// page and checks that each row is laid out once, in order, as a row of cells side by side within the text area,
// every area of a cell inside the cell; that no page of rows holds more rows than fit it and none ends before a
// row that would have fitted (pagination and layout agree on each row's height).
class TableBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    struct PageRows
    {
        int32_t used = 0;
        int32_t bottom = 0; // the last line's bottom, from the text area's top
        bool startsWithRow = false;
        bool endsWithRow = false;
        int32_t firstHeight = 0;
        int rows = 0;
    };

    // Reads one laid-out page standing `pageLeft` from the spread's left: its table rows (their row paragraphs
    // appended to *rowParagraphs), heights and texts (appended to *text).
    PageRows readPage(const TextPage& page, int32_t pageLeft, std::vector<int32_t>* rowParagraphs)
    {
        PageRows read;
        read.used = page.usedHeight;
        if (!page.lines.empty() && !page.lines.back().isNull()) {
            read.bottom = page.lines.back()->height - m_config.upDownSpace; // the arrangement made it the bottom
        }
        const int32_t textLeft = pageLeft + m_config.leftRightSpace;
        const int32_t textRight = textLeft + m_config.readWidth;
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            const TextLine* line = page.lines[i].data();
            if (line == nullptr || line->table == nullptr) {
                continue;
            }
            ++read.rows;
            read.startsWithRow = read.startsWithRow || i == 0;
            read.endsWithRow = i + 1 == page.lines.size();
            if (i == 0) {
                read.firstHeight = line->height - line->top; // the arrangement made it the bottom
            }
            const int32_t paragraph = line->paragraph.isNull() ? -1 : line->paragraph->paragraphIndex;
            rowParagraphs->push_back(paragraph);
            int32_t width = 0;
            int32_t left = -1;
            for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                width += cell->width;
                if (cell->isContinuation()) {
                    continue;
                }
                EXPECT_GE(cell->x, textLeft) << "row " << paragraph;
                EXPECT_LE(cell->x + cell->width, textRight) << "row " << paragraph;
                for (const auto& cellLine : cell->lines) {
                    if (!cellLine.empty() && !cellLine.front().isNull()) {
                        EXPECT_GT(cellLine.front()->left, left) << "cells stand side by side";
                        left = cellLine.front()->left;
                        break;
                    }
                }
                for (const auto& cellLine : cell->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (area.isNull()) {
                            continue;
                        }
                        m_cellText += areaText(*area);
                        EXPECT_GE(area->left, cell->x) << "row " << paragraph << " crosses a cell border";
                        EXPECT_LE(area->right, cell->x + cell->width)
                            << "row " << paragraph << ": " << areaText(*area).toStdString() << " crosses a cell border";
                        EXPECT_LE(area->bottom, cell->y + cell->height) << "row " << paragraph;
                    }
                }
            }
            EXPECT_LE(width, m_config.readWidth - line->table->left);
            if (m_cellsPerRow != 0) {
                EXPECT_EQ(line->table->cells.size(), m_cellsPerRow);
                EXPECT_GT(width, m_config.readWidth - 3);
            }
        }
        return read;
    }

    static QString areaText(const ElementArea& area)
    {
        if (area.element.isNull() || area.element->getKind() != TextElement::kWord) {
            return QString();
        }
        return QString::fromStdString(static_cast<const TextWordElement*>(area.element.data())->text);
    }

    // Reads every spread; `rows` rows are expected. Returns the first page of the first spread whose two pages
    // both hold rows (0: none), and of the first spread holding `marker` in `*markerSpread`.
    int32_t checkRows(int32_t rows, const QString& marker = QString(), int32_t* markerSpread = nullptr)
    {
        const int32_t pages = m_results->getTotalPageCount();
        std::vector<PageRows> read;
        std::vector<int32_t> rowParagraphs;
        int32_t tableSpread = 0;
        for (int32_t page = 1; page <= pages; page += 2) {
            if (!prepare(page)) {
                ADD_FAILURE() << "page " << page;
                return 0;
            }
            const TextPagePair& spread = *m_service->getTextPagePair();
            read.push_back(readPage(spread.leftPage, 0, &rowParagraphs));
            if (page < pages) {
                read.push_back(readPage(spread.rightPage, m_config.screenWidth, &rowParagraphs));
            }
            const QString text = pageText(spread.leftPage) + pageText(spread.rightPage);
            if (markerSpread != nullptr && *markerSpread == 0 && text.contains(marker)) {
                *markerSpread = page;
            }
            if (tableSpread == 0 && read.back().rows > 0 && read[read.size() - 2].rows > 0) {
                tableSpread = page;
            }
        }
        m_service->getTextPagePair()->clear();
        EXPECT_EQ(rowParagraphs.size(), static_cast<std::size_t>(rows)) << "every row once";
        EXPECT_TRUE(std::is_sorted(rowParagraphs.begin(), rowParagraphs.end()));
        EXPECT_EQ(std::adjacent_find(rowParagraphs.begin(), rowParagraphs.end()), rowParagraphs.end());
        int pagesWithRows = 0;
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (read[i].rows == 0) {
                continue;
            }
            ++pagesWithRows;
            // (A page that opens with the table's rows: the heights of the lines before a table are another
            // matter.)
            if (read[i].startsWithRow) {
                EXPECT_LE(read[i].bottom, m_config.readHeight) << "page " << i + 1 << " holds more than fits it";
            }
            if (read[i].endsWithRow && i + 1 < read.size() && read[i + 1].startsWithRow) {
                EXPECT_GT(read[i].used + read[i + 1].firstHeight, m_config.readHeight)
                    << "page " << i + 1 << " ends before a row that fits it";
            }
        }
        EXPECT_GE(pagesWithRows, 2) << "the table goes on over pages";
        return tableSpread;
    }

    // Set LUMIVEL_SHOT_DIR to keep a picture of the spread that begins with page `first` ("<name>.png").
    void keepShot(const QString& name, int32_t first)
    {
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        if (shots.isEmpty() || first <= 0) {
            return;
        }
        ASSERT_TRUE(prepare(first));
        EXPECT_TRUE(
            saveSpread(*m_service, *m_service->getTextPagePair(), QDir(shots).filePath(name + QStringLiteral(".png"))));
        m_service->getTextPagePair()->clear();
    }

    std::size_t m_cellsPerRow = 3; // 0: any number
    QString m_cellText; // the text of every cell read, in order
};

// A book whose second chapter holds a hanging-indent index, a code block and a long table (a caption, a header
// row, rows whose notes wrap in their cells): the table goes on over several pages, its columns measured once.
class TextPageServiceTableBookTest : public TableBookTest
{
protected:
    static constexpr int kRows = 60;

    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        std::string rows = "<tr><th>Name</th><th>Value</th><th>Note</th></tr>\n";
        for (int row = 1; row <= kRows; ++row) {
            rows += "<tr><td>Row " + std::to_string(row) + "</td><td>" + std::to_string(row * row) + "</td><td>"
                + (row % 5 == 0 ? "A note long enough to wrap in its cell, and again, and once more." : "short")
                + "</td></tr>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Tables</title><style>p.i1 { margin-left: 2em; text-indent: -2em }"
                  " p.i2 { margin-left: 4em; text-indent: -2em }</style></head><body><h1>Tables</h1>\n"
                  "<p class=\"i1\">Abbreviations, 12, 34, 56, 78, 90, 112, 134, 156, 178, 190, 212, 234, 256</p>\n"
                  "<p class=\"i2\">in tables, 13, 35, 57, 79, 91, 113, 135, 157, 179, 191, 213, 235, 257, 279</p>\n"
                  "<p class=\"i1\">Code, 14, 36</p>\n"
                  "<pre>int main()\n{\n    if (ready)  {\n        return  0;\n    }\n}</pre>\n"
                  "<table><caption>Squares</caption>\n"
                      + rows + "</table>\n<p>After the table.</p></body></html>\n");
        openBook(writeEpub(m_folder, "tables.epub", members), 2, "table-book");
    }
};

// Set LUMIVEL_SHOT_DIR to keep pictures of the spread with the index and the code ("tables-index.png") and of the
// first spread the table goes on over ("tables-table.png").
TEST_F(TextPageServiceTableBookTest, RowsAreLaidOutOnceAsRowsOfCellsOverSeveralPagesThatTheyFill)
{
    int32_t indexSpread = 0;
    const int32_t tableSpread = checkRows(kRows + 1, QStringLiteral("Abbreviations"), &indexSpread);
    // The table's columns are measured once, not again for each page that opens inside it.
    EXPECT_EQ(m_layout->tablesMeasuredForTest(), 1);
    keepShot(QStringLiteral("tables-index"), indexSpread);
    keepShot(QStringLiteral("tables-table"), tableSpread);
}

// A book whose second chapter holds a long table of Japanese text, its cells set in a font the book's CSS names
// (td { font-family: sans-serif }), some of them broken into lines by line breaks, some wrapping; then a table
// inside a list item and a table inside a table cell.
class TextPageServiceJapaneseTableBookTest : public TableBookTest
{
protected:
    static constexpr int kRows = 40;
    // The rows after the long table: the list item's table (2), and the outer table's row before the inner table,
    // the inner table's two rows, the outer row's rest and its last row (5).
    static constexpr int kNestedRows = 7;

    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        // 東京, 大阪, 名古屋, 札幌; 春はあけぼの。やうやう白くなりゆく山ぎは、すこしあかりて; 見出し; 番号, 都市, 説明.
        const std::string cities[] = {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE5\xA4\xA7\xE9\x98\xAA",
                                      "\xE5\x90\x8D\xE5\x8F\xA4\xE5\xB1\x8B", "\xE6\x9C\xAD\xE5\xB9\x8C"};
        const std::string spring
            = "\xE6\x98\xA5\xE3\x81\xAF\xE3\x81\x82\xE3\x81\x91\xE3\x81\xBC\xE3\x81\xAE\xE3\x80\x82"
              "\xE3\x82\x84\xE3\x81\x86\xE3\x82\x84\xE3\x81\x86\xE7\x99\xBD\xE3\x81\x8F\xE3\x81\xAA"
              "\xE3\x82\x8A\xE3\x82\x86\xE3\x81\x8F\xE5\xB1\xB1\xE3\x81\x8E\xE3\x81\xAF\xE3\x80\x81"
              "\xE3\x81\x99\xE3\x81\x93\xE3\x81\x97\xE3\x81\x82\xE3\x81\x8B\xE3\x82\x8A\xE3\x81\xA6";
        std::string rows = "<tr><th>\xE7\x95\xAA\xE5\x8F\xB7</th><th>\xE9\x83\xBD\xE5\xB8\x82</th>"
                           "<th>\xE8\xAA\xAC\xE6\x98\x8E</th></tr>\n";
        for (int row = 1; row <= kRows; ++row) {
            const std::string& city = cities[row % 4];
            std::string note = row % 3 == 0 ? spring : row % 3 == 1 ? city + "<br/>" + city + "<br/>Tokyo 3" : city;
            rows += "<tr><td>" + std::to_string(row) + "</td><td>" + city + "</td><td>" + note + "</td></tr>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Japanese</title><style>td { font-family: sans-serif }</style></head><body>"
                  "<h1>\xE8\xA6\x8B\xE5\x87\xBA\xE3\x81\x97</h1>\n<table>\n"
                      + rows
                      + "</table>\n<p>After the table.</p>\n"
                        "<ol><li>Item one, then a table in the item<table><tr><td>In the item</td><td>"
                      + spring
                      + "</td></tr><tr><td>a</td><td>b</td></tr></table>and the item's last words.</li>"
                        "<li>Item two.</li></ol>\n"
                        "<table><tr><td>Outer one</td><td>Outer two, then<table><tr><td>Inner one</td><td>"
                      + spring
                      + "</td></tr><tr><td>Inner three</td><td>Inner four</td></tr></table>the rest of outer two"
                        "</td><td>Outer three</td></tr><tr><td>Outer four</td><td>Outer five</td>"
                        "<td>Outer six</td></tr></table><p>The end.</p></body></html>\n");
        openBook(writeEpub(m_folder, "japanese-table.epub", members), 2, "japanese-table-book");
        m_cellsPerRow = 0;
    }
};

// Set LUMIVEL_SHOT_DIR to keep pictures of the first spread the table goes on over ("tables-japanese.png") and of
// the one with the tables inside a list item and a cell ("tables-nested.png").
TEST_F(TextPageServiceJapaneseTableBookTest, RowsOfJapaneseCellsFillThePagesTheyGoOnOver)
{
    int32_t nestedSpread = 0;
    const int32_t tableSpread = checkRows(kRows + 1 + kNestedRows, QStringLiteral("Inner"), &nestedSpread);
    keepShot(QStringLiteral("tables-japanese"), tableSpread);
    keepShot(QStringLiteral("tables-nested"), nestedSpread);
    // Every row's text, the lines a break starts included, reaches the cells, and the text of the tables inside a
    // list item and a cell reaches them once, in order.
    EXPECT_EQ(m_cellText.count(QStringLiteral("Tokyo")), (kRows + 2) / 3);
    const QString nested = m_cellText.mid(m_cellText.indexOf(QStringLiteral("Intheitem")));
    const QStringList cells = {QStringLiteral("Intheitem"),
                               QStringLiteral("ab"),
                               QStringLiteral("Outerone"),
                               QStringLiteral("Outertwo,then"),
                               QStringLiteral("Innerone"),
                               QStringLiteral("InnerthreeInnerfour"),
                               QStringLiteral("therestofoutertwo"),
                               QStringLiteral("Outerthree"),
                               QStringLiteral("OuterfourOuterfiveOutersix")};
    int from = 0;
    for (const QString& cell : cells) {
        const int at = QString(nested).remove(QLatin1Char(' ')).indexOf(cell, from);
        EXPECT_GE(at, from) << cell.toStdString();
        from = std::max(at, from);
        EXPECT_EQ(QString(nested).remove(QLatin1Char(' ')).count(cell), 1) << cell.toStdString();
    }
}

// A table whose cells set spans of no number, of 0 or negative (each a span of one), under column elements that set
// odd spans and widths: every row is laid out once, each cell within the text area and its text within the cell.
class TextPageServiceOddSpanBookTest : public TableBookTest
{
protected:
    static constexpr int kRows = 30;

    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        const char* spans[] = {"colspan=\"0\"",  "colspan=\"-2\"", "colspan=\"two\"",
                               "rowspan=\"-1\"", "rowspan=\"0\"",  "rowspan=\"x\""};
        std::string rows;
        for (int row = 0; row < kRows; ++row) {
            rows += "<tr><td " + std::string(spans[row % 6]) + ">Cell " + std::to_string(row)
                + " with words enough to wrap</td><td>b</td><td>c</td></tr>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Spans</title></head><body><h1>Spans</h1>\n<table><colgroup><col width=\"30%\"/>"
                  "<col span=\"-3\" width=\"999%\"/></colgroup><col span=\"x\"/>\n"
                      + rows + "</table>\n<p>After the table.</p></body></html>\n");
        openBook(writeEpub(m_folder, "spans.epub", members), 2, "span-book");
        m_cellsPerRow = 0;
    }
};

TEST_F(TextPageServiceOddSpanBookTest, RowsWithOddSpansAreLaidOutOnceWithinThePage)
{
    checkRows(kRows);
}

// The spreads read from the last to the first, a setting changed before each one (turning back through a table and
// through the tables inside a list item and a cell, their measures kept), as one page and as two, by the layout
// that read the spreads before and by a new one: the tables stand as the new layout places them.
TEST_F(TextPageServiceJapaneseTableBookTest, TablesReadBackwardAsSettingsChangeStandAsANewLayoutPlacesThem)
{
    // Each table row's left edge and its cells' left edges and widths, spread `first`.
    const auto tables = [this](TextPageService& layout, int32_t first, bool onePage) {
        PageIndexRecord& record = *m_service->getPageIndexRecord();
        record.setFirstPage(address(first));
        record.setSecondPage(address(first + 1));
        record.setThirdPage(address(first + 2));
        TextPagePair& spread = *m_service->getTextPagePair();
        spread.clear();
        EXPECT_TRUE(onePage ? layout.prepareSinglePage(&spread) : layout.prepareDoublePage(&spread))
            << "spread " << first;
        std::vector<int32_t> placed;
        for (const TextPage* page : {&spread.leftPage, &spread.rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                placed.push_back(line->table->left);
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    placed.push_back(cell->x);
                    placed.push_back(cell->width);
                }
            }
        }
        spread.clear();
        return placed;
    };
    ConfigCoreService& config = m_service->config();
    const int textSize = config.getTextSize();
    const int side = config.getLeftRightSpace();
    const int lineSpace = config.getLineSpace();
    const std::vector<std::function<void()>> changes = {
        [&config, textSize] { config.setTextSize(textSize + 6); },
        [&config, side] { config.setLeftRightSpace(side + 30); },
        [&config, lineSpace] { config.setLineSpace(lineSpace + 6); },
        [&config] { config.setFontName(QStringLiteral("Serif")); },
        [&config, textSize, side] {
            config.setTextSize(textSize);
            config.setLeftRightSpace(side);
        },
    };
    const int32_t pages = m_results->getTotalPageCount();
    int spreadsWithTables = 0;
    std::size_t change = 0;
    for (int32_t first = pages - (pages + 1) % 2; first >= 1; first -= 2) {
        static_cast<void>(tables(*m_layout, first, false)); // its tables measured at the settings before
        for (const bool onePage : {false, true}) {
            SCOPED_TRACE("change " + std::to_string(change % changes.size()) + (onePage ? ", one page" : ""));
            changes[change++ % changes.size()]();
            const std::vector<int32_t> kept = tables(*m_layout, first, onePage);
            TextPageService fresh(m_service.get());
            EXPECT_EQ(kept, tables(fresh, first, onePage)) << "spread " << first;
            spreadsWithTables += kept.empty() ? 0 : 1;
        }
    }
    EXPECT_GE(spreadsWithTables, 6);
}

// Tables of numbers in columns one to four characters wide (rows of 12 to 40 cells), paginated and laid out at
// several text sizes: no line of a cell breaks inside a number that fits the cell's line, its sign included
// (between two digits, after a separator between two, after its sign: it moves to the next line whole, or the mark
// after it does); a number wider than its cell is cut somewhere inside the cell without losing a character; no page
// holds more than fits it. Numbers of full-width digits, of Arabic-Indic digits with their own separators,
// fractions and numbers with signs among them.
class TextPageServiceNarrowNumberTableTest : public TableBookTest
{
protected:
    static constexpr int kRowsPerTable = 3;

    void SetUp() override
    {
        const int32_t textSizes[] = {0, 30, 60};
        EpubMembers members = smallBook(3);
        const char* const numbers[] = {"7",    "42",    "1835.", "3.15",   "100,000", "(1856-1900)", "2010", "12:30",
                                       "365,", "−12.5", "1/2",   "£1,000", "+3",      "３．１４",    "١٢٫٥", "١٬٠٠٠"};
        std::string body;
        std::size_t next = 0;
        for (const int columns : {40, 24, 16, 12}) {
            body += "<table>";
            for (int row = 0; row < kRowsPerTable; ++row) {
                body += "<tr>";
                for (int column = 0; column < columns; ++column) {
                    const std::string number = numbers[next++ % (sizeof(numbers) / sizeof(numbers[0]))];
                    body += "<td>" + number + "</td>";
                    m_expected += QString::fromStdString(number);
                }
                body += "</tr>";
            }
            body += "</table><p>Next.</p>";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Numbers</title></head><body>"
                      + body + "</body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = QSize(640, 800);
        geometry.textSize = textSizes[GetParam()];
        openBook(writeEpub(m_folder, "numbers.epub", members), 2, "number-table-book", QString(), geometry);
        m_cellsPerRow = 0;
    }

    static bool isDigit(const ElementArea* area)
    {
        const QString text = area == nullptr ? QString() : areaText(*area);
        return text.size() == 1 && text.at(0).isDigit();
    }

    static bool isSeparator(const ElementArea* area)
    {
        static const QStringList separators = QString::fromUtf8(",.:/٫٬．").split(QString(), Qt::SkipEmptyParts);
        return area != nullptr && separators.contains(areaText(*area));
    }

    static bool isSign(const ElementArea* area)
    {
        static const QStringList signs = QString::fromUtf8("−+£").split(QString(), Qt::SkipEmptyParts);
        return area != nullptr && signs.contains(areaText(*area));
    }

    static bool isNumberPart(const ElementArea* area) { return isDigit(area) || isSeparator(area) || isSign(area); }

    QString m_expected;
};

TEST_P(TextPageServiceNarrowNumberTableTest, NoCellLineBreaksBetweenTwoDigitsOfANumberThatFitsIt)
{
    // Every character shown, by its position: a row taller than a page shows its cells' lines part by part.
    std::map<Position, QString> shown;
    int splits = 0;
    int narrow = 0;
    std::ostringstream seen;
    for (int32_t page = 1; page <= m_results->getTotalPageCount(); page += 2) {
        ASSERT_TRUE(prepare(page));
        const TextPagePair& spread = *m_service->getTextPagePair();
        for (const TextPage* one : {&spread.leftPage, &spread.rightPage}) {
            if (!one->lines.empty() && !one->lines.back().isNull()) {
                // (The arrangement made the last line's height its bottom.)
                EXPECT_LE(one->lines.back()->height - m_config.upDownSpace, m_config.readHeight)
                    << "page " << page << " holds more than fits it";
            }
            for (const QPointer<TextLine>& line : one->lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    const ElementArea* last = nullptr;
                    const ElementArea* beforeLast = nullptr;
                    bool onlyNumber = false; // the line before holds nothing but a number's start
                    bool signOnly = false; // the line before holds nothing but signs
                    for (const auto& cellLine : cell->lines) {
                        std::vector<const ElementArea*> areas;
                        for (const QPointer<ElementArea>& area : cellLine) {
                            if (!area.isNull()) {
                                areas.push_back(area.data());
                            }
                        }
                        for (const ElementArea* area : areas) {
                            const Position at(area->getBlockIndex(), area->getParagraphIndex(),
                                              area->getElementIndex());
                            EXPECT_EQ(shown.count(at), 0u) << "page " << page << " shows a character again";
                            shown[at] = areaText(*area);
                            // (A character wider than the cell's room cannot stay inside its right border.)
                            if (area->right - area->left <= cell->width - 2 * TextPageService::kCellPadding) {
                                EXPECT_LE(area->right, cell->x + cell->width) << "page " << page;
                            }
                        }
                        if (areas.empty()) {
                            continue;
                        }
                        narrow += cell->width < 5 * m_config.textSize ? 1 : 0;
                        const ElementArea* first = areas.front();
                        // No break between two digits, after a separator between two or after the sign a number
                        // starts with.
                        const bool inNumber = isDigit(first)
                            && (isDigit(last) || isSign(last) || (isSeparator(last) && isDigit(beforeLast)));
                        // (A sign alone on the line before is cut from its number when the two are wider than
                        // the line together.)
                        const bool signCut = last != nullptr && isSign(last) && areas.size() > 0
                            && (last->right - last->left) + (first->right - first->left)
                                > cell->width - 2 * TextPageService::kCellPadding;
                        if (last != nullptr && inNumber && first->getElementIndex() == last->getElementIndex() + 1
                            && !onlyNumber && !(signOnly && signCut)) {
                            ++splits;
                            seen << "\n page " << page << ": a cell " << cell->width << " px wide breaks \""
                                 << areaText(*last).toStdString() << "\" / \"" << areaText(*first).toStdString()
                                 << "\"";
                        }
                        onlyNumber = std::all_of(areas.begin(), areas.end(), isNumberPart)
                            && std::any_of(areas.begin(), areas.end(), isDigit);
                        signOnly = std::all_of(areas.begin(), areas.end(), isSign);
                        last = areas.back();
                        beforeLast = areas.size() > 1 ? areas[areas.size() - 2] : nullptr;
                    }
                }
            }
        }
    }
    m_service->getTextPagePair()->clear();
    QString text;
    for (const auto& character : shown) {
        text += character.second;
    }
    EXPECT_EQ(text.toStdString(), m_expected.toStdString()) << "every character, in order";
    EXPECT_GT(narrow, 0) << "some cells are a few characters wide";
    EXPECT_EQ(splits, 0) << seen.str();
}

// At the reader's text size, and in large text where a column holds one to three characters.
INSTANTIATE_TEST_SUITE_P(TextSizes, TextPageServiceNarrowNumberTableTest, ::testing::Values(0, 1, 2));
// A table whose cells hold a closing mark in a smaller span of its own right after a word, a wide full stop right
// after the span (closing tags between the two record nothing), and halfwidth forms, on spreads of a few widths: the
// words before the mark are of many widths, so that the mark ends a cell's line at every place near its end. The
// engine and the layout measure every cell's lines alike: no page of rows holds more than fits it and none ends
// before a row that would have fitted; every halfwidth form takes its own half width.
class TextPageServiceCellMarkBookTest : public TableBookTest
{
protected:
    static constexpr int kRows = 50;

    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        // ｶﾀｶﾅ｡ﾃｷｽﾄ
        const std::string halfwidth = "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85\xEF\xBD\xA1\xEF\xBE\x83"
                                      "\xEF\xBD\xB7\xEF\xBD\xBD\xEF\xBE\x84";
        std::string rows;
        for (std::size_t i = 0; i < kRows; ++i) {
            rows += "<tr><td>Best cover im" + std::string(i % 5, 'i') + std::string(i / 5, 'r')
                + "<span style=\"font-size:80%\"><span>)</span></span>\xE3\x80\x82 More " + halfwidth + "</td><td>"
                + halfwidth + " and " + std::string(i % 7, 'l') + "<span>)</span>\xE3\x80\x82</td></tr>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Cell marks</title></head><body><p>Before the table.</p>\n<table>\n"
                      + rows + "</table>\n<p>After the table.</p></body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = QSize(GetParam(), 400);
        openBook(writeEpub(m_folder, "cell-marks.epub", members), 2, "cell-mark-book",
                 QString::fromUtf8(kDefaultReadingFace), geometry);
        m_cellsPerRow = 2;
    }
};

TEST_P(TextPageServiceCellMarkBookTest, CellLinesBreakAlikeInTheEngineAndTheLayout)
{
    checkRows(kRows);
    int halfwidth = 0;
    std::string wide;
    for (int32_t page = 1; page <= m_results->getTotalPageCount(); page += 2) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const TextPagePair& spread = *m_service->getTextPagePair();
        readHalfwidthForms(spread.leftPage, *m_service, QString::fromUtf8(kDefaultReadingFace), m_config.wordSpace,
                           &halfwidth, &wide);
        readHalfwidthForms(spread.rightPage, *m_service, QString::fromUtf8(kDefaultReadingFace), m_config.wordSpace,
                           &halfwidth, &wide);
    }
    m_service->getTextPagePair()->clear();
    EXPECT_EQ(halfwidth, kRows * 18);
    EXPECT_EQ(wide, "") << "of " << halfwidth << " halfwidth forms";
}

INSTANTIATE_TEST_SUITE_P(PageWidths, TextPageServiceCellMarkBookTest, ::testing::Values(400, 460, 520, 660));

// A chapter of lists: an ordered list whose second item holds only a table, whose third holds a list in its text,
// whose fourth opens with a list and whose fifth holds only a list, laid out page by page: every item's marker
// stands once, in order, by the item's first line (by the table's first row for the item that holds only the table,
// by the nested list's first line beside that item's own marker for the items opening with a list); the text after
// a nested list carries none; the markers of the outer list stand one above the other; no table row shows nothing.
class TextPageServiceListBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Lists</title></head><body><h1>Lists</h1>\n"
                  "<ol><li>First item.</li>\n<li><table><tr><td>Cell one</td><td>Cell two</td></tr>"
                  "<tr><td>Cell three</td><td>Cell four</td></tr></table></li>\n"
                  "<li>Third item, then<ul><li>Inner one</li><li>Inner two</li></ul>the rest of the third item.</li>\n"
                  "<li><ol><li>Nested first</li><li>Nested second</li></ol>after the nested list.</li>\n"
                  "<li><ul><li>Only nested</li></ul></li>\n"
                  "<li>Last item.</li></ol>\n<p>A table whose first cell opens with a table:</p>"
                  "<table><tr><td><table><tr><td>Inner A</td><td>Inner B</td></tr></table>After the inner table</td>"
                  "<td>Second cell</td></tr><tr><td>Next row</td><td>Its second cell</td></tr></table>"
                  "<p>Cells spanning rows over a table in a cell:</p>"
                  "<table><tr><td rowspan=\"3\">Tall</td><td>One</td><td rowspan=\"2\">Right</td></tr>"
                  "<tr><td>Two, then<table><tr><td>Inner</td><td>Inner two</td></tr></table>after it</td></tr>"
                  "<tr><td>Three</td><td>Three b</td></tr></table><p>A cell that ends with a table:</p>"
                  "<table><tr><td>Ends with</td><td>a table<table><tr><td>Inner end</td></tr></table></td></tr>"
                  "</table><p>The end.</p></body></html>\n");
        openBook(writeEpub(m_folder, "lists.epub", members), 1, "list-book");
    }

    static QString firstWord(const std::vector<QPointer<ElementArea>>& areas)
    {
        QString word;
        for (const QPointer<ElementArea>& area : areas) {
            if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
                if (!word.isEmpty()) {
                    break;
                }
                continue;
            }
            const QString text
                = QString::fromStdString(static_cast<const TextWordElement*>(area->element.data())->text);
            if (text.trimmed().isEmpty() && !word.isEmpty()) {
                break;
            }
            word += text.trimmed();
        }
        return word;
    }
};

// Set LUMIVEL_SHOT_DIR to keep a picture of the page with the lists ("lists.png").
TEST_F(TextPageServiceListBookTest, EveryItemShowsItsMarkerOnceByItsFirstLine)
{
    const int32_t pages = m_results->getTotalPageCount();
    QStringList markers; // "<kind>:<number>:<first word of the line>", then "<<kind>:<number>" of an outer marker
    QString rest; // the marker of the line that goes on with the third item's text
    QString after; // the marker of the line that goes on with the fourth item's text
    std::map<QString, int32_t> itemLeft; // the left edge of the outer list's items' first lines, by their first word
    int32_t emptyRows = 0;
    int32_t listPage = 0;
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        for (const QPointer<TextLine>& line : m_service->getTextPagePair()->leftPage.lines) {
            if (line.isNull()) {
                continue;
            }
            const QString word = line->table != nullptr && !line->table->cells.empty()
                ? (line->table->cells.front()->lines.empty() ? QString()
                                                             : firstWord(line->table->cells.front()->lines.front()))
                : firstWord(line->textElementAreaList);
            if (word == QStringLiteral("the")) {
                rest = QString::number(line->listType);
            }
            if (word == QStringLiteral("after")) {
                after = QString::number(line->listType);
            }
            if (line->table != nullptr) {
                bool shows = false;
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                        shows = shows || !firstWord(cellLine).isEmpty();
                    }
                }
                emptyRows += shows ? 0 : 1;
            }
            if (line->listType != 0) {
                QString marker = QStringLiteral("%1:%2:%3").arg(line->listType).arg(line->attribute6).arg(word);
                if (line->outerListType != 0) {
                    marker += QStringLiteral("<%1:%2").arg(line->outerListType).arg(line->outerItemNumber);
                }
                markers << marker;
                listPage = listPage == 0 ? page : listPage;
                // Where the marker is drawn from: the first word, or the table's first cell.
                if (line->table != nullptr && !line->table->cells.empty()) {
                    itemLeft[word] = line->table->cells.front()->x;
                } else if (!line->textElementAreaList.empty() && !line->textElementAreaList.front().isNull()) {
                    itemLeft[word] = line->textElementAreaList.front()->left;
                }
            }
        }
    }
    m_service->getTextPagePair()->clear();
    EXPECT_EQ(markers,
              (QStringList {QStringLiteral("5:1:First"), QStringLiteral("5:2:Cell"), QStringLiteral("5:3:Third"),
                            QStringLiteral("3:1:Inner"), QStringLiteral("3:2:Inner"), QStringLiteral("5:1:Nested<5:4"),
                            QStringLiteral("5:2:Nested"), QStringLiteral("3:1:Only<5:5"), QStringLiteral("5:6:Last")}));
    EXPECT_EQ(rest, QStringLiteral("0"));
    EXPECT_EQ(after, QStringLiteral("0"));
    EXPECT_EQ(emptyRows, 0);
    // The item standing for a table has its marker where the other items of its list have theirs.
    EXPECT_EQ(itemLeft[QStringLiteral("Cell")], itemLeft[QStringLiteral("First")]);
    EXPECT_EQ(itemLeft[QStringLiteral("Third")], itemLeft[QStringLiteral("First")]);
    EXPECT_EQ(itemLeft[QStringLiteral("Last")], itemLeft[QStringLiteral("First")]);
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty() && listPage > 0) {
        ASSERT_TRUE(prepare(listPage));
        EXPECT_TRUE(saveSpread(*m_service, *m_service->getTextPagePair(), QDir(shots).filePath("lists.png")));
        m_service->getTextPagePair()->clear();
    }
}

// A chapter of numbered lists: one counting down, one whose second item has a value, one starting below 1, one
// whose second item wraps its nested list in a block, and a chain of items each opening with a nested list, laid
// out and painted page by page: every item's number stands once, in order, by its first line (the numbers of items
// showing nothing before their nested lists on that list's first line, each at its own level), and is drawn.
class TextPageServiceListNumberBookTest : public TextPageServiceListBookTest
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Numbers</title></head><body><h1>Numbers</h1>\n"
                  "<ol reversed=\"reversed\"><li>Down</li>\n<li>Down</li>\n<li>Down</li></ol>\n"
                  "<ol><li>Valued</li><li value=\"7\">Valued</li><li>Valued</li></ol>\n"
                  "<ol start=\"-2\"><li>Below</li><li>Below</li><li>Below</li></ol>\n"
                  "<ol><li>Plain</li>\n<li><div>\n<ol><li>Wrapped</li><li>Wrapped</li></ol>\n</div></li>\n"
                  "<li>Plain</li></ol>\n"
                  "<ol><li><ol><li><ol><li>Deep</li></ol></li></ol></li><li>Top</li></ol>\n"
                  "<p>The end.</p></body></html>\n");
        openBook(writeEpub(m_folder, "list-numbers.epub", members), 1, "list-number-book");
    }
};

// Set LUMIVEL_SHOT_DIR to keep a picture of the first page with the lists ("list-numbers.png").
TEST_F(TextPageServiceListNumberBookTest, EveryItemsNumberIsDrawnOnceByItsFirstLine)
{
    const int32_t pages = m_results->getTotalPageCount();
    QStringList markers; // "<kind>:<number>:<first word>", then "<<kind>:<number>" for each item further up
    QStringList drawn; // the numbers drawn, in order
    int32_t listPage = 0;
    const QRegularExpression number(QStringLiteral("^-?[0-9]+\\.$"));
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        TextPage& shown = m_service->getTextPagePair()->leftPage;
        for (const QPointer<TextLine>& line : shown.lines) {
            if (line.isNull() || line->listType == 0) {
                continue;
            }
            const QString word = firstWord(line->textElementAreaList);
            QString marker = QStringLiteral("%1:%2:%3").arg(line->listType).arg(line->attribute6).arg(word);
            const int32_t outer[] = {line->outerListType, line->fartherListTypes[0], line->fartherListTypes[1]};
            const int32_t numbers[] = {line->outerItemNumber, line->fartherItemNumbers[0], line->fartherItemNumbers[1]};
            for (int level = 0; level < 3; ++level) {
                if (outer[level] != 0) {
                    marker += QStringLiteral("<%1:%2").arg(outer[level]).arg(numbers[level]);
                }
            }
            markers << marker;
            listPage = listPage == 0 ? page : listPage;
            if (word != QStringLiteral("Deep") || line->textElementAreaList.front().isNull()) {
                continue;
            }
            // The chain's three markers: the line's own, then each item's one level (2 em) further left, all on the
            // page.
            QImage image(m_config.screenWidth, m_config.screenHeight, QImage::Format_ARGB32);
            QPainter painter(&image);
            RecordingPainterService recorder(&painter);
            m_service->pagePaint().drawTextLine(&shown, line, 1, &recorder);
            painter.end();
            const std::vector<RecordingPainterService::Call> ones = recorder.textsDrawn(QStringLiteral("1."));
            EXPECT_EQ(ones.size(), 3u);
            if (ones.size() == 3u) {
                const int32_t left = line->textElementAreaList.front()->left;
                EXPECT_GT(line->outerMarkerShift, 0);
                EXPECT_LE(ones[0].point.x(), left - 20);
                EXPECT_EQ(ones[0].point.x() - ones[1].point.x(), line->outerMarkerShift);
                EXPECT_EQ(ones[1].point.x() - ones[2].point.x(), line->outerMarkerShift);
                EXPECT_GE(ones[2].point.x(), 0);
            }
        }
        QImage image(m_config.screenWidth, m_config.screenHeight, QImage::Format_ARGB32);
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        m_service->pagePaint().drawTextLines(&shown, 0, &recorder);
        painter.end();
        for (const QString& text : recorder.drawnTexts()) {
            if (number.match(text).hasMatch()) {
                drawn << text;
            }
        }
    }
    m_service->getTextPagePair()->clear();
    EXPECT_EQ(markers.join(QLatin1Char(' ')).toStdString(),
              "5:3:Down 5:2:Down 5:1:Down 5:1:Valued 5:7:Valued 5:8:Valued 5:-2:Below 5:-1:Below 5:0:Below 5:1:Plain "
              "5:1:Wrapped<5:2 5:2:Wrapped 5:3:Plain 5:1:Deep<5:1<5:1 5:2:Top");
    EXPECT_EQ(drawn.join(QLatin1Char(' ')).toStdString(), "3. 2. 1. 1. 7. 8. -2. -1. 0. 1. 1. 2. 2. 3. 1. 1. 1. 2.");
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty() && listPage > 0) {
        ASSERT_TRUE(prepare(listPage));
        EXPECT_TRUE(saveSpread(*m_service, *m_service->getTextPagePair(), QDir(shots).filePath("list-numbers.png")));
        m_service->getTextPagePair()->clear();
    }
}

// Tables in odd places and of odd shapes, each a chapter of its own whose every word is a numbered marker, laid out
// in both page modes on pages from tiny to large and text from small to large: every marker reaches the pages once,
// in order; no cell's text crosses its cell's border; no page that opens with rows holds more than fits it.
struct OddTableCase
{
    const char* name;
    int32_t pageMode;
    QSize pageSize;
    int textSize;
    int lineSpace = 0; // 0: the reader's
    const char* family = ""; // the reader's font; empty: the application font
};

void PrintTo(const OddTableCase& test, std::ostream* out)
{
    *out << test.name << " in page mode " << test.pageMode << " on " << test.pageSize.width() << "x"
         << test.pageSize.height() << " at " << test.textSize;
    if (test.lineSpace > 0) {
        *out << " spaced " << test.lineSpace;
    }
    if (*test.family != '\0') {
        *out << " in " << test.family;
    }
}

// The chapter bodies; every "@" becomes the next marker.
std::string oddTableBody(const std::string& name)
{
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "<table><tr><td>@ ";
    }
    for (int i = 0; i < 100; ++i) {
        deep += " @</td></tr></table>";
    }
    std::string wide = "<table><tr>";
    for (int i = 0; i < 300; ++i) {
        wide += "<td>@</td>";
    }
    wide += "</tr></table>";
    std::string rowspanPush = "<table><tr><td>@ @</td><td>@</td></tr>";
    for (int i = 0; i < 12; ++i) {
        rowspanPush += "<tr><td rowspan=\"2\">@ @ @</td><td>@</td><td>@ @ @ @</td></tr><tr><td>@</td><td>@</td>"
                       "</tr>";
    }
    rowspanPush += "</table>";
    std::string tall = "<table><tr><td>@</td><td>";
    for (int i = 0; i < 700; ++i) {
        tall += "@ ";
    }
    tall += "</td></tr></table>";
    // On tiny pages a row of 700 words takes a thousand pages: one of 15 takes some.
    std::string tallShort = "<table><tr><td>@</td><td>";
    for (int i = 0; i < 15; ++i) {
        tallShort += "@ ";
    }
    tallShort += "</td></tr></table>";
    // A tall cell beside a short one and an empty one; a cell of line breaks only; a tall cell spanning rows; a
    // table in a tall cell.
    std::string beside = "<table><tr><td>";
    std::string breaks = "<table><tr><td>@</td><td>";
    std::string spanning = "<table><tr><td rowspan=\"2\">";
    std::string holding = "<table><tr><td>@</td><td>";
    // A tall row read right to left, under a paragraph of words.
    std::string rightToLeft = "<p>@ @ @ @ @ @ @ @ @ @</p><table dir=\"rtl\" style=\"direction: rtl\"><tr><td>";
    for (int i = 0; i < 15; ++i) {
        beside += "@ ";
        breaks += "<br/>";
        spanning += "@ ";
        holding += "@ ";
        rightToLeft += "@ ";
    }
    rightToLeft += "</td><td>@ @</td></tr></table>";
    // Tall rows under lines of other kinds, one after another in one chapter: margins around the paragraph and the
    // table, a heading, empty lines of line breaks (a few, and pages of them), a tall row right after another table's
    // or row's, a nested table opening the cell, a larger face in the cells, a caption, a short row, a cell spanning
    // into the row, a table in a list item, a page break after the row.
    std::string tallCell;
    for (int i = 0; i < 15; ++i) {
        tallCell += "@ ";
    }
    const std::string tallRow = "<tr><td>" + tallCell + "</td><td>@ @</td></tr>";
    const std::string underMargins = "<p style=\"margin-bottom: 3em\">@ @ @ @ @ @</p><table style=\"margin-top: 2em\">"
        "<tr><td style=\"padding: 1em\">" + tallCell + "</td><td>@</td></tr></table><p>@</p>";
    const std::string underHeading = "<h1>@ @</h1><table>" + tallRow + "</table><p>@</p>";
    const std::string underBreaks = "<p>@</p><p><br/><br/><br/><br/><br/></p><table>" + tallRow + "</table><p>@</p>";
    const std::string twoTables = "<p>@ @ @</p><table>" + tallRow + "</table><table>" + tallRow + "</table><p>@</p>";
    const std::string twoRows = "<p>@ @ @</p><table>" + tallRow + tallRow + "</table><p>@</p>";
    const std::string nestedFirst = "<p>@ @ @</p><table><tr><td><table><tr><td>@ @</td><td>@</td></tr></table>"
        + tallCell + "</td><td>@</td></tr></table><p>@</p>";
    const std::string largeFace = "<p>@ @ @</p><table><tr><td><span style=\"font-size: 250%\">@</span> " + tallCell
        + "</td><td style=\"font-size: 150%\">@ @</td></tr></table><p>@</p>";
    std::string manyBreaks = "<p>@</p><p>";
    for (int i = 0; i < 40; ++i) {
        manyBreaks += "<br/>";
    }
    manyBreaks += "</p><table>" + tallRow + "</table><p>@</p>";
    const std::string underCaption = "<table><caption>@ @ @ @ @ @</caption>" + tallRow + "</table><p>@</p>";
    const std::string underRow = "<p>@</p><table><tr><td>@ @</td><td>@</td></tr>" + tallRow + "</table><p>@</p>";
    const std::string breakAfter = "<p>@ @ @</p><table>" + tallRow
        + "</table><p style=\"page-break-before: always\">@</p><p>@ @ @</p><table>" + tallRow + "</table>";
    const std::string spannedInto = "<p>@</p><table><tr><td rowspan=\"2\">@ @</td><td>@</td></tr><tr><td>" + tallCell
        + "</td></tr></table><p>@</p>";
    const std::string inItem = "<p>@ @</p><ol><li><table>" + tallRow + "</table></li><li>@</li></ol>";
    const std::string underOthers = underMargins + underHeading + underBreaks + twoTables + twoRows + nestedFirst
        + largeFace + manyBreaks + underCaption + underRow + spannedInto + inItem + breakAfter;
    beside += "</td><td>@ @ @</td><td></td></tr></table>";
    breaks += "</td></tr></table>";
    spanning += "</td><td>@</td></tr><tr><td>@</td></tr><tr><td>@</td><td>@</td></tr></table>";
    holding += "<table><tr><td>@ @</td><td>@</td></tr></table>@ @ @ @ @</td></tr></table>";
    std::string manyTables;
    for (int i = 0; i < 30; ++i) {
        manyTables += "<table style=\"margin: 2em 1em; font-size: 120%\"><tr><td>@ @</td><td>@</td></tr>"
                      "<tr><td>@</td><td>@ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @</td></tr></table><p>@</p>";
    }
    std::string manyPlain;
    for (int i = 0; i < 30; ++i) {
        manyPlain += "<table><tr><td>@ @</td><td>@</td></tr>"
                     "<tr><td>@</td><td>@ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @ @</td></tr></table><p>@</p>";
    }
    // A narrow cell spanning every row beside rows whose first cell sets a width: a page opening inside the table
    // stands the rows' cells in the columns after it, as the rows before the page did.
    std::string spanDown = "<table><tr><td rowspan=\"12\" style=\"width: 5%\">@</td><td style=\"width: 30%\">@</td>"
                           "<td>@</td></tr>";
    for (int i = 0; i < 11; ++i) {
        spanDown += "<tr><td>@ @ @ @</td><td>@</td></tr>";
    }
    spanDown += "</table>";
    std::string longRows;
    for (int i = 0; i < 40; ++i) {
        longRows += i % 3 == 0 ? "<tr><td>@ @ @ @ @ @ @ @ @ @ @</td><td>@<br/>@<br/><br/>@</td></tr>"
                               : "<tr><td>@ @ @</td><td>@ @ @ @ @ @ @ @ @ @ @ @ @ @</td></tr>";
    }
    // Empty blocks (one with a style of its own) closed before a table that opens a list item: the table carries
    // the item's marker, and the pages break before and inside it as the layout lays it out.
    std::string emptyBeforeItem = "<ol>";
    for (int i = 0; i < 12; ++i) {
        emptyBeforeItem += "<li><div></div><p style=\"margin-top: 2em; border-top: 1px solid\"></p><div><table><tr>"
                           "<td>@ @</td><td>@</td></tr><tr><td>@</td><td>@ @ @ @</td></tr></table></div>@</li>";
    }
    emptyBeforeItem += "</ol>";
    const std::pair<const char*, std::string> bodies[] = {
        {"nested3",
         "<table><tr><td>@</td><td>@ @<table><tr><td>@</td><td>@<table><tr><td>@</td></tr></table>@</td></tr>"
         "</table>@ @</td><td>@</td></tr><tr><td>@</td><td>@</td><td>@</td></tr></table>"},
        {"deep", deep},
        {"cellListTable",
         "<table><tr><td>@</td><td>@<ul><li>@<table><tr><td>@</td><td>@</td></tr></table>@</li></ul>@</td>"
         "<td>@</td></tr></table>"},
        {"listTableCellTable",
         "<ol><li>@<table><tr><td>@</td><td>@<table><tr><td>@</td></tr></table>@</td></tr></table>@</li>"
         "<li>@</li></ol>"},
        {"nestedListTable",
         "<ol><li>@<ol><li>@<table><tr><td>@</td><td>@</td></tr></table>@</li><li>@</li></ol>@</li>"
         "<li>@</li></ol>"},
        {"empty",
         "<table></table><p>@</p><table><tr></tr><tr><td></td></tr></table><p>@</p>"
         "<table><tr><td>@</td></tr><tr></tr><tr><td></td><td/></tr></table><table><tr><td><br/></td></tr></table>"},
        {"spans",
         "<table><tr><td colspan=\"0\">@</td><td rowspan=\"0\">@</td><td colspan=\"99999999999\">@</td>"
         "<td colspan=\"-3\" rowspan=\"-1\">@</td></tr><tr><td rowspan=\"1000\">@</td><td>@</td></tr>"
         "<tr><td colspan=\"1000\">@</td></tr></table>"},
        {"breaks",
         "<table><tr><td><br/></td><td>@<br/></td><td><br/><br/>@</td></tr><br/><tr><td>@<br/><br/>@</td>"
         "<br/><td><p>@</p><br/>@</td></tr></table>"},
        {"wide", wide},
        {"tall", tall},
        {"tallShort", tallShort},
        {"tallBeside", beside},
        {"tallBreaks", breaks},
        {"tallSpanning", spanning},
        {"tallHolding", holding},
        {"tallAloneBare", beside},
        {"tallRightToLeft", rightToLeft},
        {"tallUnderOthers", underOthers},
        {"picture", "<table><tr><td><img src=\"missing.png\" alt=\"x\"/></td><td>@</td></tr></table>"},
        {"caption", "<table><caption>@<table><tr><td>@</td></tr></table>@</caption><tr><td>@</td></tr></table>"},
        {"hidden",
         "<table style=\"display: none\"><tr><td>hidden</td></tr></table><table><tr><td hidden=\"hidden\">hidden"
         "</td><td>@</td></tr></table>"},
        {"firstCell", "<table><tr><td><table><tr><td>@</td></tr></table>@</td><td>@</td></tr></table>"},
        {"nestedLong", "<table><tr><td>@</td><td>@<table>" + longRows + "</table>@</td><td>@</td></tr></table>"},
        {"nestedWidths",
         "<table><tr><td style=\"width: 15%\">@</td><td>@<table><tr><td style=\"width: 30%\">@</td><td>@</td></tr>"
             + longRows + "</table>@</td><td width=\"35%\">@ @ @</td></tr></table>"},
        // Two tables back to back in a cell of columns of set widths: the second stands in that cell too, not in
        // the columns of the first.
        {"nestedTwice",
         "<table><tr><td style=\"width: 10%\">@</td><td>@<table><tr><td>@</td><td>@</td><td>@</td></tr></table>"
         "<table>"
             + longRows + "</table>@</td><td width=\"50%\">@</td></tr></table>"},
        // Cell widths set past the table's width (in CSS and by width attributes, some of them not lengths), a
        // table in a cell of such a table: no column is narrower than nothing.
        {"percentOver",
         "<table><tr><td>@</td><td>@<table><tr><td>@ @ @</td><td width=\"200%\">@</td><td style=\"width: -10%\">@"
         "</td><td width=\"0%\">@ @</td></tr><tr><td>@</td><td>@ @</td></tr></table>@</td><td width=\"abc%\">@</td>"
         "<td width=\"50.5%\">@</td><td style=\"width: 80%\">@ @</td></tr><tr><td colspan=\"2\" width=\"60%\">@ @"
         "</td><td>@</td></tr></table>"},
        // Widths set past 100% in all (60% and 70%, in CSS and by width attributes, in the first row and in later
        // ones, beside a column without a width, around a table in a cell): scaled down to fit the table.
        {"percentScaled",
         "<table><tr><td style=\"width: 60%\">@ @ @</td><td style=\"width: 70%\">@<table><tr><td>@ @</td>"
         "<td>@</td></tr></table>@ @</td></tr><tr><td width=\"70%\">@</td><td width=\"60%\">@ @</td></tr>"
         "</table><table><tr><td width=\"60%\">@</td><td>@ @</td><td style=\"width: 70%\">@ @ @</td></tr><tr>"
         "<td>@</td><td>@</td><td>@</td></tr></table>"},
        // Cells far wider than any page, in CSS and by a width attribute, in a list item's table with a table in
        // the cell between them.
        {"widthHuge",
         "<ol><li>@<table><tr><td style=\"width: 99999999999%\">@</td><td>@<table><tr><td>@</td><td>@</td></tr>"
         "</table>@</td><td width=\"99999999999%\">@</td><td style=\"width: 99999999999em\">@</td></tr></table>@"
         "</li></ol>"},
        // Later rows setting widths beside the columns of their other cells (in CSS and by width attributes, beside
        // a cell spanning columns, a cell standing past the first row's columns): no row runs past the table.
        {"laterRows",
         "<table><tr><td>@</td><td>@</td></tr><tr><td width=\"80%\">@ @</td><td>@</td></tr></table><table><tr>"
         "<td>@</td><td>@</td><td>@</td></tr><tr><td>@</td><td style=\"width: 60%\">@ @ @</td><td>@</td></tr><tr>"
         "<td colspan=\"2\">@</td><td width=\"70%\">@ @</td></tr><tr><td>@</td><td>@</td><td>@</td>"
         "<td width=\"30%\">@</td></tr></table>"},
        {"spanDown", spanDown},
        // Rows holding more cells than the first: later rows with more cells, a colspan putting a cell past the
        // first row's columns (and a huge one at a row's end), cells spanning rows pushing the cells below them
        // right, over several pages. Every word fits the cell it stands in.
        {"moreCells",
         "<table><tr><td>@</td><td>@</td></tr><tr><td>@</td><td>@</td><td>@ @</td><td>@</td></tr></table>"},
        {"spanPast",
         "<table><tr><td>@</td><td>@</td><td>@</td></tr><tr><td colspan=\"3\">@ @</td><td>@</td></tr><tr><td>@"
         "</td><td colspan=\"100000\">@</td></tr><tr><td colspan=\"2\">@</td><td colspan=\"2\">@ @</td></tr>"
         "</table>"},
        {"rowspanPush", rowspanPush},
        // Rows wider than the first beside what a hostile or careless book holds: spans of 0, negative, not numbers
        // and past any table; tables with no rows; a caption holding a table, col and colgroup spans, a head and a
        // foot row; a table in a list item; tables in cells of tables in cells, each with rows wider than its first.
        {"widerHostile",
         "<table><tr><td rowspan=\"0\">@</td><td colspan=\"0\">@</td></tr><tr><td>@</td><td>@</td><td>@</td></tr>"
         "<tr><td rowspan=\"-3\">@</td><td colspan=\"-2\">@</td><td colspan=\"x\">@</td><td rowspan=\"2.5\">@"
         "</td><td colspan=\"99999999999999999999\">@</td><td rowspan=\"4294967297\">@</td></tr><tr><td>@</td>"
         "<td>@</td><td>@</td><td>@</td><td>@</td><td>@</td><td>@</td></tr></table><table></table><table><caption>@"
         "</caption></table><table><tbody></tbody></table><table><tr></tr><tr></tr></table><table><caption>@<table>"
         "<tr><td>@</td><td>@</td></tr><tr><td>@</td><td>@</td><td>@</td></tr></table></caption><colgroup "
         "span=\"7\"><col span=\"3\"/></colgroup><thead><tr><td rowspan=\"2\">@</td><td>@</td></tr></thead><tfoot>"
         "<tr><td>@</td><td>@</td><td>@</td><td>@</td></tr></tfoot><tbody><tr><td>@</td><td>@</td></tr></tbody>"
         "</table><ol><li><table><tr><td>@</td></tr><tr><td>@</td><td>@ @</td><td>@</td></tr></table></li></ol>"
         "<table><tr><td>@<table><tr><td>@<table><tr><td>@</td></tr><tr><td>@</td><td>@</td><td>@</td></tr>"
         "</table>@</td></tr><tr><td>@</td><td>@</td><td>@ @</td></tr></table>@</td><td>@</td></tr><tr><td>@</td>"
         "<td>@</td><td>@</td><td>@</td></tr></table>"},
        {"nestedOneColumn", "<ol><li>@<table><tr><td>@<table>" + longRows + "</table>@</td></tr></table>@</li></ol>"},
        {"styledLong",
         "<table style=\"margin: 4em 3em; padding: 2em; font-size: 150%; line-height: 3\">" + longRows + "</table>"},
        {"manyTables", manyTables},
        {"manyPlain", manyPlain},
        {"unclosedInner", "<table><tr><td>@<table><tr><td>@</td></tr></td><td>@</td></tr></table><p>@</p>"},
        {"itemEndsInTable", "<ol><li>@<table><tr><td>@</li></ol><p>@</p><table><tr><td>@</td></tr></table>"},
        {"unclosed", "<table><tr><td>@<p>@</p><div>@</div>"},
        {"listLong", "<ul><li>@<ul><li>@<ul><li>@<table>" + longRows + "</table>@</li></ul></li></ul></li></ul>"},
        {"emptyBeforeItem", emptyBeforeItem},
    };
    for (const auto& body : bodies) {
        if (name == body.first) {
            // (A bare body is the whole chapter: its table opens and ends it.)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "Bare") == 0) {
                return body.second;
            }
            return "<p>@</p>" + body.second + "<p>@</p>";
        }
    }
    return std::string();
}

class TextPageServiceOddTableTest : public ReaderFontBookTest<OddTableCase>
{
protected:
    // Enters the text of every word `page` shows under its position in *words, and checks that each cell of a row
    // shown again (a part of a row cut over pages) goes on after what it showed before (*cellEnds: the element
    // after the last word each cell of a row showed so far).
    static void collectWords(const TextPage& page, std::map<Position, std::vector<std::string>>* words,
                             std::map<std::pair<Position, std::size_t>, int32_t>* cellEnds)
    {
        const auto enter = [words](const ElementArea& area) {
            if (!area.element.isNull() && area.element->getKind() == TextElement::kWord) {
                (*words)[Position(area.getBlockIndex(), area.getParagraphIndex(), area.getElementIndex())].push_back(
                    static_cast<const TextWordElement*>(area.element.data())->text);
            }
        };
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull()) {
                continue;
            }
            if (line->table == nullptr) {
                for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                    // The hyphen of a cut word is no element of its paragraph.
                    if (!area.isNull() && !line->paragraph.isNull()
                        && line->paragraph->getParagraphElement(area->getElementIndex()) == area->element) {
                        enter(*area);
                    }
                }
                continue;
            }
            const Position row(line->paragraph->blockIndex, line->paragraph->paragraphIndex, 0);
            for (std::size_t c = 0; c < line->table->cells.size(); ++c) {
                int32_t& end = (*cellEnds)[{row, c}];
                for (const auto& cellLine : line->table->cells[c]->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (area.isNull()) {
                            continue;
                        }
                        EXPECT_GE(area->getElementIndex(), end) << "a cell's lines go on in order";
                        end = area->getElementIndex() + 1;
                        enter(*area);
                    }
                }
            }
        }
    }

    void SetUp() override
    {
        const OddTableCase& test = GetParam();
        std::string body = oddTableBody(test.name);
        std::string chapter;
        for (const char c : body) {
            if (c == '@') {
                ++m_markers;
                char marker[16];
                std::snprintf(marker, sizeof(marker), "Qz%04dx", m_markers);
                chapter += marker;
            } else {
                chapter += c;
            }
        }
        EpubMembers members = smallBook(1);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Odd</title></head><body>"
                      + chapter + "</body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = test.pageSize;
        geometry.textSize = test.textSize;
        geometry.lineSpace = test.lineSpace;
        // Both tests of a chapter and geometry read one pagination.
        std::ostringstream key;
        PrintTo(test, &key);
        m_bookPath = writeEpub(m_folder, "odd.epub", members);
        openBook(m_bookPath, test.pageMode, "odd-table-book", QString::fromUtf8(test.family), geometry, key.str());
    }

    int m_markers = 0;
    std::string m_bookPath;
};

TEST_P(TextPageServiceOddTableTest, EveryWordReachesThePagesOnceInsideItsCell)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t step = m_pageMode == 1 ? 1 : 2;
    QString text;
    const int32_t textTop = m_config.upDownSpace;
    // Every word shown, by its position: a row cut over pages shows each cell's lines part by part, so the pages
    // read in turn interleave its cells.
    std::map<Position, std::vector<std::string>> words;
    std::map<std::pair<Position, std::size_t>, int32_t> cellEnds;
    struct Rows
    {
        int32_t used = 0;
        int32_t bottom = 0;
        bool startsWithRow = false;
        bool endsWithRow = false;
        int32_t firstHeight = 0;
        int32_t block = -1;
        // For a page opened by the first part of a row cut over pages: the room the first line of each of its
        // cells takes (the tallest, with the row's extra height); else 0.
        int32_t cutFirstLines = 0;
    };
    std::vector<Rows> rows;
    // The rows holding more cells than the first: each column of such a table is wide enough for a word, on a wide
    // page at the reader's text size.
    const std::string name = GetParam().name;
    const bool wordsFit = (name == "moreCells" || name == "spanPast" || name == "rowspanPush") && m_pageMode == 1
        && GetParam().pageSize.width() >= 800 && GetParam().textSize == 0;
    bool pictured = false;
    // The pages that go on with a row cut over pages: each opens at the element its part starts with, and a
    // reader opening the book there comes back to the page.
    int32_t continued = 0;
    int32_t firstContinued = 0;
    for (int32_t page = 1; page <= pages; ++page) {
        const PageAddress at = address(page);
        Position start;
        m_results->getPageStartPosition(at, &start);
        const TextParagraphService* paragraph = m_service->getTextParagraphService(start);
        if (start.getElementIndex() <= 2 || paragraph == nullptr || paragraph->getParagraphElementCount() < 1
            || paragraph->getParagraphElement(0).isNull()
            || paragraph->getParagraphElement(0)->getKind() != TextElement::kControl
            || static_cast<const TextControlElement*>(paragraph->getParagraphElement(0).data())->code
                != TextPageService::kTableRow) {
            continue;
        }
        ++continued;
        firstContinued = firstContinued == 0 ? page : firstContinued;
        PageAddress opened;
        m_results->getPageAddressByNumber(start.getCurrentNumber(), &opened);
        EXPECT_EQ(opened, at) << "page " << page << " opens at its own start";
        ASSERT_TRUE(prepare(page));
        const TextPage& first = m_service->getTextPagePair()->leftPage;
        ASSERT_FALSE(first.lines.empty());
        ASSERT_NE(first.lines.front()->table, nullptr) << "page " << page << " goes on with the row";
        // Every line of the part starts at or after the element the part starts with (its first line may be an
        // empty one, ended by a line break).
        int32_t earliest = INT32_MAX;
        for (const std::unique_ptr<TextTableCell>& cell : first.lines.front()->table->cells) {
            for (const auto& cellLine : cell->lines) {
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull()) {
                        earliest = std::min(earliest, area->getElementIndex());
                    }
                }
            }
        }
        EXPECT_GE(earliest, start.getElementIndex()) << "page " << page << " shows the part that starts there";
    }
    if (std::string(GetParam().name) == "tall"
        || (std::string(GetParam().name) == "tallShort" && m_config.readHeight < 200)) {
        EXPECT_GT(continued, 0) << "the tall row goes on over pages";
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        if (!shots.isEmpty() && m_pageMode == 2 && GetParam().textSize == 0 && firstContinued > 1) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of the spread where the tall row goes on from the left page to
            // the right one ("tables-split-row.png").
            const int32_t left = firstContinued % 2 == 0 ? firstContinued - 1 : firstContinued;
            ASSERT_TRUE(prepare(left));
            EXPECT_TRUE(saveSpread(*m_service, *m_service->getTextPagePair(),
                                   QDir(shots).filePath(QStringLiteral("tables-split-row.png"))));
        }
    }
    for (int32_t page = 1; page <= pages; page += step) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const TextPagePair& spread = *m_service->getTextPagePair();
        const TextPage* shown[] = {&spread.leftPage, m_pageMode == 2 ? &spread.rightPage : nullptr};
        for (int side = 0; side < 2; ++side) {
            if (shown[side] == nullptr) {
                continue;
            }
            const TextPage& one = *shown[side];
            text += pageText(one);
            collectWords(one, &words, &cellEnds);
            Rows read;
            read.used = one.usedHeight;
            if (!one.lines.empty() && !one.lines.back().isNull()) {
                read.bottom = one.lines.back()->height - m_config.upDownSpace;
            }
            read.block = one.startPosition.getBlockIndex();
            if (!one.lines.empty() && !one.lines.front().isNull() && one.lines.front()->table != nullptr) {
                read.startsWithRow = true;
                const TextLine& row = *one.lines.front();
                read.firstHeight = row.height - row.top;
                if (!row.paragraph.isNull() && one.startPosition.getElementIndex() == 0
                    && row.nextElement < row.paragraph->getParagraphElementCount()) {
                    for (const std::unique_ptr<TextTableCell>& cell : row.table->cells) {
                        int32_t top = INT32_MAX;
                        int32_t bottom = INT32_MIN;
                        for (const QPointer<ElementArea>& area :
                             cell->lines.empty() ? std::vector<QPointer<ElementArea>>() : cell->lines.front()) {
                            if (!area.isNull()) {
                                top = std::min(top, area->top);
                                bottom = std::max(bottom, area->bottom);
                            }
                        }
                        if (bottom > top) {
                            read.cutFirstLines
                                = std::max(read.cutFirstLines, bottom - top + TextPageService::kRowExtraHeight);
                        }
                    }
                }
            }
            read.endsWithRow = !one.lines.empty() && !one.lines.back().isNull() && one.lines.back()->table != nullptr;
            rows.push_back(read);
            if (wordsFit && !pictured && (read.startsWithRow || read.endsWithRow)
                && !qEnvironmentVariable("LUMIVEL_SHOT_DIR").isEmpty()) {
                // Set LUMIVEL_SHOT_DIR to keep a picture of the first page of such a table ("tables-<name>.png").
                pictured = true;
                EXPECT_TRUE(
                    saveSpread(*m_service, *m_service->getTextPagePair(),
                               QDir(qEnvironmentVariable("LUMIVEL_SHOT_DIR"))
                                   .filePath(QStringLiteral("tables-%1.png").arg(QString::fromStdString(name)))));
            }
            // Pagination filled the page with what fits it: the layout squeezes no line into the one above it.
            const TextLine* above = nullptr;
            for (const QPointer<TextLine>& line : one.lines) {
                if (line.isNull()) {
                    continue;
                }
                if (above != nullptr) {
                    EXPECT_GE(line->top, above->height) << "page " << page + side << ": a line overlaps the one above";
                }
                above = line.data();
            }
            const int32_t textLeft = side * m_config.screenWidth + m_config.leftRightSpace;
            for (const QPointer<TextLine>& line : one.lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                // (A character wider than its cell cannot stay inside the cell's right border, nor a line of a cell
                // taller than a page inside the page.)
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    EXPECT_GE(cell->width, 0);
                    // No cell runs past the text's right edge, whatever widths its row sets.
                    if (!cell->isContinuation() && cell->width > 0) {
                        EXPECT_LE(cell->x + cell->width, textLeft + m_config.readWidth)
                            << "page " << page << ": a cell runs past the right margin";
                    }
                    for (const auto& cellLine : cell->lines) {
                        for (const QPointer<ElementArea>& area : cellLine) {
                            if (area.isNull()) {
                                continue;
                            }
                            EXPECT_GE(area->left, cell->x) << "page " << page;
                            EXPECT_GE(area->left, textLeft) << "page " << page;
                            EXPECT_GE(area->top, textTop) << "page " << page;
                            if (wordsFit
                                || area->right - area->left <= cell->width - 2 * TextPageService::kCellPadding) {
                                EXPECT_LE(area->right, cell->x + cell->width) << "page " << page;
                            }
                            if (area->bottom - area->top <= m_config.readHeight - TextPageService::kRowExtraHeight) {
                                EXPECT_LE(area->bottom, textTop + m_config.readHeight)
                                    << "page " << page << ": a row runs off the page";
                            }
                        }
                    }
                }
            }
        }
    }
    m_service->getTextPagePair()->clear();
    // Pagination and the layout agree on the rows' heights: no page that opens with a row holds more than fits it,
    // none ends before a row that would have fitted it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].startsWithRow && rows[i].firstHeight <= m_config.readHeight) {
            EXPECT_LE(rows[i].bottom, m_config.readHeight) << "page " << i + 1 << " holds more than fits it";
        }
        if (rows[i].endsWithRow && i + 1 < rows.size() && rows[i + 1].startsWithRow) {
            EXPECT_GT(rows[i].used + rows[i + 1].firstHeight, m_config.readHeight)
                << "page " << i + 1 << " ends before a row that fits it";
        }
        // A row cut over pages starts where the first line of each of its cells fits, as any line does.
        if (i + 1 < rows.size() && rows[i + 1].cutFirstLines > 0 && rows[i].block == rows[i + 1].block) {
            EXPECT_GT(rows[i].used + rows[i + 1].cutFirstLines + m_config.lineSpace, m_config.readHeight)
                << "page " << i + 1 << " ends with room for the first lines of the row cut after it";
        }
    }
    QStringList expected;
    for (int marker = 1; marker <= m_markers; ++marker) {
        expected << QStringLiteral("Qz%1x").arg(marker, 4, 10, QLatin1Char('0'));
    }
    const QString ours = expected.join(QString());
    text.clear();
    for (const auto& shown : words) {
        for (const std::string& word : shown.second) {
            text += QString::fromStdString(word);
        }
    }
    const int from = text.indexOf(QStringLiteral("Qz0001x"));
    const int to = text.lastIndexOf(QStringLiteral("x")) + 1;
    ASSERT_GE(from, 0) << text.toStdString();
    QString found = text.mid(from, to - from);
    found.remove(QRegularExpression(QStringLiteral("[^Qzx0-9]")));
    // Text other than markers (the hidden cells) must not show.
    EXPECT_FALSE(text.contains(QStringLiteral("hidden")));
    expectSameText(ours, found);
}

// The layout keeps how it cut the last row taller than a page, and lays out a page of that row again from the cut
// alone (the lines of other parts are neither laid out nor counted): a page so laid out must be the page laid out
// afresh, area for area.
TEST_P(TextPageServiceOddTableTest, APageOfACutRowIsTheSameLaidOutFromTheKeptCutOrAfresh)
{
    const auto table = [](const TextPagePair& spread) {
        std::ostringstream out;
        for (const TextPage* page : {&spread.leftPage, &spread.rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                if (line.isNull() || line->table == nullptr) {
                    continue;
                }
                out << "row " << line->table->block << "/" << line->table->paragraph << " h" << line->table->height
                    << " top" << line->top << "\n";
                for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                    out << " cell x" << cell->x << " w" << cell->width << " c" << cell->contentHeight << " blank"
                        << cell->blankLines.size() << ":";
                    for (const auto& cellLine : cell->lines) {
                        out << " |";
                        for (const QPointer<ElementArea>& area : cellLine) {
                            if (!area.isNull()) {
                                out << " " << area->getElementIndex() << "@" << area->left << "," << area->top << ","
                                    << area->right << "," << area->bottom;
                            }
                        }
                    }
                    out << "\n";
                }
            }
        }
        return out.str();
    };
    // The pages that go on with a row, and the page before each.
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t step = m_pageMode == 1 ? 1 : 2;
    std::vector<int32_t> chosen;
    for (int32_t page = 1; page <= pages; page += step) {
        Position start;
        m_results->getPageStartPosition(address(page), &start);
        const TextParagraphService* paragraph = m_service->getTextParagraphService(start);
        if (start.getElementIndex() > 2 && paragraph != nullptr && paragraph->getParagraphElementCount() > 0
            && !paragraph->getParagraphElement(0).isNull()
            && paragraph->getParagraphElement(0)->getKind() == TextElement::kControl
            && static_cast<const TextControlElement*>(paragraph->getParagraphElement(0).data())->code
                == TextPageService::kTableRow) {
            if (page > step && (chosen.empty() || chosen.back() != page - step)) {
                chosen.push_back(page - step);
            }
            chosen.push_back(page);
        }
    }
    // (A row over a thousand pages is laid out whole for each page compared: a sample of them.)
    const std::size_t every = chosen.size() / 16 + 1;
    for (std::size_t k = 0; k < chosen.size(); k += every) {
        const int32_t page = chosen[k];
        m_layout = std::make_unique<TextPageService>(m_service.get());
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const std::string afresh = table(*m_service->getTextPagePair());
        ASSERT_TRUE(prepare(page)) << "page " << page;
        EXPECT_EQ(table(*m_service->getTextPagePair()), afresh) << "page " << page << " from the kept cut";
        // A page of the row reached from the page before, as the reader turns them.
        if (page > step) {
            ASSERT_TRUE(prepare(page - step));
            ASSERT_TRUE(prepare(page));
            EXPECT_EQ(table(*m_service->getTextPagePair()), afresh) << "page " << page << " turned to";
        }
    }
    m_service->getTextPagePair()->clear();

    // The book paginated again at another line spacing: a row cut under lines starts at another height of its first
    // page and is cut there anew. The layout that laid out that row before (and keeps how it cut it) lays out each
    // page of the row as a fresh layout does.
    Position row;
    bool found = false;
    for (int32_t block = 0; block < m_results->getHtmlFileCount() && !found; ++block) {
        for (int32_t paragraph = 0; paragraph < m_results->getParagraphCount(block) && !found; ++paragraph) {
            found = m_results->getRowCutRoom(block, paragraph).has_value();
            row = Position(block, paragraph, 0);
        }
    }
    if (!found) {
        return;
    }
    const auto pageOf = [this](const Position& position) {
        PageAddress page;
        m_results->getPageAddressByNumber(position.getCurrentNumber(), &page);
        return m_results->getGlobalPageIndex(page);
    };
    m_layout = std::make_unique<TextPageService>(m_service.get());
    ASSERT_TRUE(prepare(pageOf(row)));
    std::unique_ptr<TextPageService> kept = std::move(m_layout);
    ConfigCoreService& config = m_service->config();
    config.setLineSpace(m_config.lineSpace + m_config.textSize + 9);
    TextWidthCache* widths = &m_service->widths();
    const QString family = config.getFontName();
    PaginatedBook again(m_bookPath, m_folder.filePath("again"), config.getReadAreaConfig(), "odd-table-book-again");
    again.useLocalServices([widths, family] { return std::make_unique<QTLocalService>(widths, nullptr, family); });
    std::string error;
    ASSERT_EQ(again.paginate(&error), BookDataService::kParseSucceeded) << error;
    auto results = std::make_unique<QTBookParseFinishData>(again.book());
    auto builder = std::make_unique<ParagraphBuilder>(results.get(), QString::fromStdString(again.cacheFolder()));
    std::swap(results, m_results);
    std::swap(builder, m_builder);
    m_service->attachBook(m_results.get(), m_builder.get(), m_bookPath);
    const int32_t last = pageOf(Position(row.getBlockIndex(), row.getParagraphIndex() + 1, 0));
    for (int32_t page = pageOf(row); page > 0 && page <= last; ++page) {
        // (No assertion returns before the book paginated first is attached again.)
        m_layout = std::move(kept);
        EXPECT_TRUE(prepare(page)) << "page " << page;
        const std::string keptCut = table(*m_service->getTextPagePair());
        kept = std::move(m_layout);
        m_layout = std::make_unique<TextPageService>(m_service.get());
        EXPECT_TRUE(prepare(page)) << "page " << page;
        EXPECT_EQ(keptCut, table(*m_service->getTextPagePair())) << "page " << page << " paginated again";
    }
    m_service->getTextPagePair()->clear();
    m_layout = std::move(kept);
    std::swap(results, m_results);
    std::swap(builder, m_builder);
    m_service->attachBook(m_results.get(), m_builder.get(), m_bookPath);
}

std::vector<OddTableCase> oddTableCases()
{
    const char* names[] = {"nested3",
                           "deep",
                           "cellListTable",
                           "listTableCellTable",
                           "nestedListTable",
                           "empty",
                           "spans",
                           "breaks",
                           "wide",
                           "tall",
                           "tallShort",
                           "tallBeside",
                           "tallBreaks",
                           "tallSpanning",
                           "tallHolding",
                           "tallAloneBare",
                           "tallRightToLeft",
                           "tallUnderOthers",
                           "picture",
                           "caption",
                           "hidden",
                           "firstCell",
                           "nestedLong",
                           "nestedWidths",
                           "nestedOneColumn",
                           "nestedTwice",
                           "percentOver",
                           "percentScaled",
                           "widthHuge",
                           "laterRows",
                           "spanDown",
                           "moreCells",
                           "spanPast",
                           "rowspanPush",
                           "widerHostile",
                           "listLong",
                           "styledLong",
                           "manyTables",
                           "manyPlain",
                           "unclosedInner",
                           "itemEndsInTable",
                           "unclosed",
                           "emptyBeforeItem"};
    std::vector<OddTableCase> cases;
    for (const char* name : names) {
        cases.push_back({name, 1, QSize(800, 900), 0});
        cases.push_back({name, 2, QSize(640, 800), 0});
        // Rows taller than a tiny page go on over pages of their own. The tall chapter's row of 700 words, one word
        // a line at text size 60 on two such pages, takes too long to read page by page there for one test (about
        // 19 s under the sanitizers): it is read there at text size 10 only (the other tall* chapters, the long
        // rows and the many tables cover the cut on small pages at 60).
        cases.push_back({name, 1, QSize(200, 150), 10});
        if (std::string(name) != "tall") {
            cases.push_back({name, 2, QSize(200, 150), 60});
        }
        cases.push_back({name, 2, QSize(1600, 1200), 60});
        if (std::string(name).compare(0, 4, "tall") == 0 && std::string(name) != "tall") {
            cases.push_back({name, 1, QSize(300, 250), 40});
            cases.push_back({name, 2, QSize(600, 400), 60});
            // Rows cut under lines set further apart than the reader's spacing, in the reader's default face.
            cases.push_back({name, 1, QSize(300, 250), 20, 30, kDefaultReadingFace});
        }
    }
    return cases;
}

std::string oddTableCaseName(const ::testing::TestParamInfo<OddTableCase>& info)
{
    return std::string(info.param.name) + "_" + std::to_string(info.param.pageMode) + "_"
        + std::to_string(info.param.pageSize.width()) + "_" + std::to_string(info.param.textSize)
        + (info.param.lineSpace > 0 ? "_spaced" + std::to_string(info.param.lineSpace) : std::string())
        + (*info.param.family != '\0' ? std::string("_defaultFace") : std::string());
}

INSTANTIATE_TEST_SUITE_P(Tables, TextPageServiceOddTableTest, ::testing::ValuesIn(oddTableCases()), oddTableCaseName);

// A chapter of paragraphs whose lines hold text and a small picture beside it (taller than the text), between
// paragraphs of text, paginated in the reader's fonts and laid out page by page: the engine counts every line as
// high as the layout sets it, so that what a page shows ends above its bottom margin and no page ends while the
// next page's first line would still have fitted; a line that does not fit moves to the next page whole.
struct PictureLineCase
{
    int32_t pageMode;
    bool pictureFirst; // the picture opens the paragraph, its text in an element after it
};

void PrintTo(const PictureLineCase& test, std::ostream* out)
{
    *out << "page mode " << test.pageMode << (test.pictureFirst ? ", picture first" : "");
}

class TextPageServicePictureLineBookTest : public ReaderFontBookTest<PictureLineCase>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        ASSERT_TRUE(setPicture(members, "OEBPS/Images/dot.png", 30, 100, Qt::darkBlue));
        std::string body;
        for (int i = 1; i <= 40; ++i) {
            if (i % 3 == 0) {
                body += "<p>A paragraph of text only, long enough to wrap onto a second line of the page.</p>\n";
            } else if (GetParam().pictureFirst) {
                body += "<p><img src=\"../Images/dot.png\" alt=\"\"/><span>Words after picture " + std::to_string(i)
                    + ", long enough to wrap.</span></p>\n";
            } else {
                body += "<p>Words before " + std::to_string(i)
                    + " <img src=\"../Images/dot.png\" alt=\"\"/> and words after the picture, long enough to "
                      "wrap.</p>\n";
            }
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Pictures</title></head><body>\n"
                      + body + "</body></html>\n");
        openBook(writeEpub(m_folder, "pictures.epub", members), GetParam().pageMode, "picture-line-book");
    }
};

TEST_P(TextPageServicePictureLineBookTest, LinesWithAPictureFitThePagesTheEngineMadeAndFillThem)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
    TextPagePair& spread = *m_service->getTextPagePair();
    int32_t pictureLines = 0;
    int32_t previousEnd = -1; // where the page before's last line ended; -1 when that page ended its chapter
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const TextLine* first = nullptr;
        const TextLine* last = nullptr;
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull() || line->textElementAreaList.empty()) {
                continue;
            }
            if (last != nullptr) {
                EXPECT_GE(line->top - last->height, m_config.lineSpace) << "page " << page << " is squeezed";
            }
            first = first != nullptr ? first : line.data();
            last = line.data();
            bool picture = false;
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                picture = picture || (!area.isNull() && wordIn(*area) == nullptr);
            }
            pictureLines += picture && line->textElementAreaList.size() > 1 ? 1 : 0;
        }
        ASSERT_NE(last, nullptr) << "page " << page;
        // A line that does not fit moves to the next page whole: no page opens at a picture in the middle of a line
        // (a picture that opens its paragraph stands after the element its text is in).
        const QPointer<ElementArea>& opening = first->textElementAreaList.front();
        const int32_t lineStart = GetParam().pictureFirst ? 3 : 2;
        EXPECT_FALSE(!opening.isNull() && wordIn(*opening) == nullptr && opening->getElementIndex() > lineStart)
            << "page " << page << " opens at a picture in the middle of a line";
        EXPECT_LE(last->height - last->marginBottom, bottom) << "page " << page << " shows more than it holds";
        if (previousEnd >= 0) {
            EXPECT_GT(previousEnd + m_config.lineSpace + first->height - first->top, bottom)
                << "page " << page - 1 << " ended at " << previousEnd << " though the next line would have fitted";
        }
        previousEnd = address(page + 1).blockIndex == address(page).blockIndex ? last->height : -1;
    }
    spread.clear();
    EXPECT_GT(pictureLines, 10);
    // Set LUMIVEL_SHOT_DIR to keep a picture of the chapter's first spread ("picture-lines.png").
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty() && GetParam().pageMode == 2 && !GetParam().pictureFirst) {
        int32_t chapter = 1;
        while (chapter < pages && address(chapter).blockIndex != 1) {
            ++chapter;
        }
        ASSERT_TRUE(prepare(chapter));
        EXPECT_TRUE(saveSpread(*m_service, spread, QDir(shots).filePath(QStringLiteral("picture-lines.png"))));
        spread.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(PageModes, TextPageServicePictureLineBookTest,
                         ::testing::Values(PictureLineCase {1, false}, PictureLineCase {2, false},
                                           PictureLineCase {1, true}, PictureLineCase {2, true}),
                         [](const ::testing::TestParamInfo<PictureLineCase>& info) {
                             return std::string(info.param.pageMode == 1 ? "onePage" : "spreads")
                                 + (info.param.pictureFirst ? "_pictureFirst" : "");
                         });

// A chapter of paragraphs of text between horizontal rules (of the default height and of a CSS one), paginated
// in the reader's fonts on small pages and laid out page by page: the engine counts a rule as the line the layout
// draws for it, so that what a page shows ends above its bottom margin and no page ends while the next page's
// first line would still have fitted.
class TextPageServiceRuleBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        std::string body;
        for (int i = 1; i <= 60; ++i) {
            body += "<p>Words of paragraph " + std::to_string(i)
                + (i % 2 == 0 ? ", long enough to wrap once.</p>\n" : ".</p>\n");
            body += i % 4 == 0 ? "<hr style=\"height: 12px\"/>\n" : "<hr/>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Rules</title></head><body>\n"
                      + body + "</body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = QSize(300, 250);
        geometry.textSize = 20;
        geometry.lineSpace = GetParam();
        openBook(writeEpub(m_folder, "rules.epub", members), 1, "rule-book", QString(), geometry);
    }
};

TEST_P(TextPageServiceRuleBookTest, RulesFitThePagesTheEngineMadeAndFillThem)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
    TextPagePair& spread = *m_service->getTextPagePair();
    int32_t rules = 0;
    int32_t previousEnd = -1; // where the page before's last line ended; -1 when that page ended its chapter
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const TextLine* first = nullptr;
        const TextLine* last = nullptr;
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull() || (line->textElementAreaList.empty() && !line->horizontalRule)) {
                continue;
            }
            rules += line->horizontalRule ? 1 : 0;
            first = first != nullptr ? first : line.data();
            last = line.data();
        }
        ASSERT_NE(last, nullptr) << "page " << page;
        EXPECT_LE(last->height - last->marginBottom, bottom)
            << "page " << page << " ends at " << last->height - last->marginBottom << ", below " << bottom;
        if (previousEnd >= 0) {
            // The first line of a page starts at the top margin (a rule lower, by the drop it is drawn with).
            EXPECT_GT(previousEnd + m_config.lineSpace + first->height - m_config.upDownSpace, bottom)
                << "page " << page - 1 << " ended at " << previousEnd << " though the next line would have fitted";
        }
        previousEnd = address(page + 1).blockIndex == address(page).blockIndex ? last->height : -1;
    }
    spread.clear();
    EXPECT_EQ(rules, 60);
}

INSTANTIATE_TEST_SUITE_P(LineSpacings, TextPageServiceRuleBookTest, ::testing::Values(10, 30),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "lineSpace" + std::to_string(info.param);
                         });

// Paragraphs whose bold run ends with a no-break space and a space, the next word right after the run, on pages of
// one or two lines: the lines wrap at the no-break space in one paragraph or another. Every page the engine ends
// inside a paragraph ends where a line the layout lays out there ends: the blanks after the wrap are dropped alike
// on both sides, also where the run ends between them and the next word.
class TextPageServiceBlankRunBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        std::string body;
        for (int i = 0; i < 60; ++i) {
            std::string filler;
            for (int letter = 0; letter < i; ++letter) {
                filler += letter % 6 == 5 ? ' ' : 'x';
            }
            body += "<p>" + filler + " <b>end&#160; </b>bar, and more words after it.</p>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Blanks</title></head><body>\n"
                      + body + "</body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = QSize(300, 150);
        geometry.textSize = 20;
        openBook(writeEpub(m_folder, "blanks.epub", members), 1, "blank-run-book", QString(), geometry);
    }
};

TEST_F(TextPageServiceBlankRunBookTest, PagesEndWhereALineOfTheLayoutEnds)
{
    const int32_t pages = m_results->getTotalPageCount();
    int32_t pageEnds = 0;
    for (int32_t page = 1; page < pages; ++page) {
        Position start;
        Position next;
        m_results->getPageStartPosition(address(page), &start);
        m_results->getPageStartPosition(address(page + 1), &next);
        if (start.getBlockIndex() != next.getBlockIndex() || start.getParagraphIndex() != next.getParagraphIndex()) {
            continue;
        }
        TextParagraphService* paragraph = m_service->getTextParagraphService(next);
        ASSERT_NE(paragraph, nullptr) << "page " << page;
        ++pageEnds;
        // The lines laid out freely from the page's start: one of them ends where the next page starts (elements
        // that are no words, a style or a run's start, may stand between the two).
        ParagraphPosition nowhere;
        nowhere.setInvalid();
        int32_t end = start.getElementIndex();
        std::string lines;
        while (end < next.getElementIndex()) {
            const std::unique_ptr<TextLine> line = m_layout->buildTextLine(nullptr, nullptr, paragraph, nowhere, end);
            ASSERT_NE(line, nullptr);
            ASSERT_GT(line->nextElement, end);
            lines += "\"" + line->getText().toStdString() + "\" ";
            end = line->nextElement;
        }
        for (int32_t e = next.getElementIndex(); e < end; ++e) {
            const QPointer<TextElement> element = paragraph->getParagraphElement(e);
            EXPECT_TRUE(element.isNull() || element->getKind() != TextElement::kWord)
                << "page " << page << " ends at element " << next.getElementIndex() << ", the layout's lines " << lines
                << "end at " << end;
        }
    }
    EXPECT_GT(pageEnds, 10);
}
// Paragraphs whose line wraps at the blank that ends a run, right before an element that opens with a line break
// (a bold run, a link, a span, the break alone), on pages of a few lines: the break repeats the line end the wrap
// made, on both sides also when the element's records stand between the two, so that the lines the layout sets
// from each page's start fit the page the engine made, and no page ends while its next line would have fitted.
// A chapter after them, at each geometry they are read at, holds line breaks in spans of larger and
// smaller text (after text, two in a row, alone at a paragraph's start or end, with larger text after them, after an
// empty span of larger text, in smaller text inside larger, in a heading, a list item and a table cell): a line a
// break ends is as high as the text in force at the break (an empty line between two breaks too), the paragraph's
// text at least, on both sides; and runs of larger text that wrap: a line is as high as the text that stays on it,
// on both sides. (The cases of one geometry share one pagination of a book holding all their chapters, and each
// reads only its own pages: the sized breaks are laid out once per geometry.)
struct BreakAfterWrapCase
{
    const char* name;
    // What follows the run's blank; "|" stands for the line break. Null: the case reads the chapter of sized breaks.
    const char* element;
    ReaderGeometry geometry = {QSize(300, 200), 20, 0};
    int32_t wrapsBeforeABreak = 4; // lines at least that wrap right before the element
};

void PrintTo(const BreakAfterWrapCase& test, std::ostream* out)
{
    *out << (test.element != nullptr ? test.element : "sized breaks") << " on " << test.geometry.pageSize.width()
         << " x " << test.geometry.pageSize.height() << " pages at text size " << test.geometry.textSize;
}

// Paragraphs of line breaks in spans of other text sizes, after fillers of every length up to a few lines.
std::string sizedBreakParagraphs()
{
    const char* const shapes[] = {
        "@<span style=\"font-size:250%\"><br/></span>after it #.",
        "@<span style=\"font-size:2em\"><br/></span>after it #.",
        "@<span style=\"font-size:x-large\"><br/></span>after it #.",
        "@<span style=\"font-size:50%\"><br/></span>after it #.",
        "@<span style=\"font-size:50%\"><br/><br/></span>after it #.",
        "@<span style=\"font-size:250%\"><br/><br/></span>after it #.",
        "<span style=\"font-size:250%\"><br/></span>@ after it #.",
        "@ #<span style=\"font-size:250%\"><br/></span>",
        "@<span style=\"font-size:250%\"><br/>Big #</span> after it.",
        "@<span style=\"font-size:50%\"><span style=\"font-size:400%\"><br/></span></span>after it #.",
        "@<sup><br/></sup>after it #.",
        "@<sub style=\"font-size:250%\"><br/></sub>after it #.",
        "@<span style=\"font-size:250%\"></span><br/>after it #.",
        "@<span style=\"font-size:200%\"> big <span style=\"font-size:50%\"><br/></span>after it #.</span>",
        "@<span style=\"font-size:200%\"><span style=\"font-size:50%\"><br/><br/></span>after it #.</span>",
        // Blocks of their own (not in a paragraph): a heading, a list item, a table cell.
        "!<h2>@<br/>after it #.</h2>",
        "!<ul><li>@<br/>after it #.</li><li>#<br/></li></ul>",
        "!<table><tr><td>@<br/>after it #.</td><td>#</td></tr></table>",
        // Larger text that wraps (all of it, or in its middle so that part stays), larger blanks, larger
        // ideographs, and super- and subscripts: the line is as high as the text that stays on it.
        "@ <span style=\"font-size:250%\">Bigword #</span> after it.",
        "@ <span style=\"font-size:250%\">Big words go on and on here #</span> after it.",
        "@<span style=\"font-size:250%\"> Bigword #</span> after it.",
        "@ <b>bold <span style=\"font-size:250%\">Big</span></b> after it #.",
        "@ <span style=\"font-size:250%\">Big</span><span style=\"font-size:50%\">tail #</span> after it.",
        "@<span style=\"font-size:250%\"> </span>after it #.",
        "@<span style=\"font-size:250%\">  </span> after it #.",
        "@ <span "
        "style=\"font-size:200%\">\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD"
        "\xE6\x96\x87</span>after it #.",
        "@<span style=\"font-size:200%\"> \xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD</span> after it #.",
        "@ x<sup>2</sup> and y<sub>k</sub> after it #.",
    };
    std::string body;
    for (int i = 0; i < 30; ++i) {
        std::string filler = i % 2 == 0 ? "l" : "w";
        for (int letter = 0; letter < i * 3 / 2; ++letter) {
            filler += letter % 6 == 5 ? ' ' : 'x';
        }
        for (const char* shape : shapes) {
            std::string paragraph = shape;
            paragraph.replace(paragraph.find('@'), 1, filler);
            for (std::size_t at = paragraph.find('#'); at != std::string::npos; at = paragraph.find('#')) {
                paragraph.replace(at, 1, std::to_string(i));
            }
            body += paragraph[0] == '!' ? paragraph.substr(1) + "\n" : "<p>" + paragraph + "</p>\n";
        }
    }
    return body;
}

std::vector<BreakAfterWrapCase> breakAfterWrapCases();

// The cases of one geometry read one book, paginated once for them: a chapter of the paragraphs of each of their
// elements, one run of paragraphs after another, and a chapter of sized breaks after it. Each case reads the pages
// of its own run, or of the sized breaks.
class TextPageServiceBreakAfterWrapBookTest : public ReaderFontBookTest<BreakAfterWrapCase>
{
protected:
    static constexpr int32_t kRunParagraphs = 200;

    void SetUp() override
    {
        const ReaderGeometry& geometry = GetParam().geometry;
        std::string body;
        int32_t run = 0;
        for (const BreakAfterWrapCase& test : breakAfterWrapCases()) {
            if (test.element == nullptr || !sameGeometry(test.geometry, geometry)) {
                continue;
            }
            if (GetParam().element != nullptr && std::string(test.name) == GetParam().name) {
                m_firstParagraph = run * kRunParagraphs;
            }
            ++run;
            std::string element = test.element;
            element.replace(element.find('|'), 1, "<br/>");
            const char* const starts[] = {"", "l", "ll", "i", "j"};
            for (int i = 0; i < kRunParagraphs; ++i) {
                // Lines of every length: the run's blank is the first character that does not fit on some of them.
                std::string filler = starts[i / 40];
                for (int letter = 0; letter < i % 40; ++letter) {
                    filler += letter % 7 == 6 ? ' ' : 'x';
                }
                body
                    += "<p>" + filler + " <em>end </em>" + element + "after the break " + std::to_string(i) + ".</p>\n";
            }
        }
        m_chapter = GetParam().element != nullptr ? 1 : 2;
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Breaks</title></head><body>\n"
                      + body + "</body></html>\n");
        setMember(members, "OEBPS/Text/ch3.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Sizes</title></head><body>\n"
                      + sizedBreakParagraphs() + "</body></html>\n");
        std::ostringstream key;
        key << "break-after-wrap " << geometry.pageSize.width() << "x" << geometry.pageSize.height() << " "
            << geometry.textSize << " " << geometry.lineSpace;
        openBook(writeEpub(m_folder, "breaks.epub", members), 1, "break-after-wrap-book", QString(), geometry,
                 key.str());
    }

    static bool sameGeometry(const ReaderGeometry& a, const ReaderGeometry& b)
    {
        return a.pageSize == b.pageSize && a.textSize == b.textSize && a.lineSpace == b.lineSpace;
    }

    // Whether page `page` is one this case reads: a page of its run of paragraphs (by where it starts), or of the
    // sized breaks.
    bool isOwnPage(int32_t page)
    {
        if (address(page).blockIndex != m_chapter) {
            return false;
        }
        if (GetParam().element == nullptr) {
            return true;
        }
        Position start;
        m_results->getPageStartPosition(address(page), &start);
        return start.getParagraphIndex() >= m_firstParagraph
            && start.getParagraphIndex() < m_firstParagraph + kRunParagraphs;
    }

    int32_t m_chapter = 1; // the block of the case's paragraphs
    int32_t m_firstParagraph = 0; // the first of the paragraphs of the case's element
};

TEST_P(TextPageServiceBreakAfterWrapBookTest, TheLinesOfEveryPageFitItAndFillIt)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
    TextPagePair& spread = *m_service->getTextPagePair();
    int32_t previousEnd = -1; // where the page before's last line ended; -1 when that page ended its chapter
    int32_t wrapsBeforeABreak = 0;
    int32_t sizedPages = 0;
    for (int32_t page = 1; page <= pages; ++page) {
        if (!isOwnPage(page)) {
            previousEnd = -1;
            continue;
        }
        ASSERT_TRUE(prepare(page)) << "page " << page;
        // Empty lines of the chapter of sized breaks (between two breaks, or the one a paragraph's last break
        // opens) take room on the page.
        const bool wrapChapter = GetParam().element != nullptr;
        sizedPages += wrapChapter ? 0 : 1;
        Position next;
        next.setInvalid();
        if (page < pages) {
            m_results->getPageStartPosition(address(page + 1), &next);
        }
        const TextLine* first = nullptr;
        const TextLine* last = nullptr;
        const TextLine* lowest = nullptr; // the last line, also one that shows nothing but takes room
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull()) {
                continue;
            }
            // A line that ends at the run's blank: the break after it ends nothing more.
            const QPointer<ElementArea> end
                = line->textElementAreaList.empty() ? QPointer<ElementArea>() : line->textElementAreaList.back();
            const TextWordElement* word = end.isNull() ? nullptr : wordIn(*end);
            wrapsBeforeABreak += wrapChapter && !line->hardBreak && word != nullptr && word->text == "d" ? 1 : 0;
            // (A table row shows its cells.)
            const bool showsNothing = line->textElementAreaList.empty() && line->table == nullptr;
            if (showsNothing && wrapChapter) {
                EXPECT_FALSE(line->hardBreak) << "page " << page << " holds a line that shows nothing";
                continue;
            }
            // The empty lines a page opens with that gave their room back (what followed them did not fit after
            // them on the page before) stand at the page's top, over its first line, and take no room: the page
            // before could not hold the first of them.
            if (line->roomGivenBack) {
                EXPECT_TRUE(showsNothing && last == nullptr && line->top == m_config.upDownSpace) << "page " << page;
                first = first != nullptr ? first : line.data();
                continue;
            }
            // The elements that show nothing between a page's last break and the next page's start.
            if (showsNothing && !line->hardBreak && !line->paragraph.isNull()
                && next.getBlockIndex() == line->paragraph->blockIndex
                && next.getParagraphIndex() == line->paragraph->paragraphIndex) {
                continue;
            }
            lowest = line.data();
            // The empty line a paragraph's last break opens may hang below the page's last line: it shows nothing.
            if (showsNothing && !line->hardBreak) {
                continue;
            }
            if (last != nullptr) {
                // (A table row and a line a break ends stand closer.)
                const int32_t spacing = last->table != nullptr && line->hardBreak ? TextPageService::kRowToBreakSpace
                                                                                  : m_config.lineSpace;
                EXPECT_GE(line->top - last->height, spacing)
                    << "page " << page << " is squeezed before \"" << line->getText().toStdString() << "\"";
            }
            first = first != nullptr ? first : line.data();
            last = line.data();
        }
        ASSERT_NE(last, nullptr) << "page " << page;
        const auto lines = [&spread]() {
            std::string text;
            for (const QPointer<TextLine>& line : spread.leftPage.lines) {
                if (!line.isNull()) {
                    text += "\n    " + std::to_string(line->top) + ".." + std::to_string(line->height)
                        + (line->hardBreak ? " | \"" : " \"") + line->getText().toStdString() + "\"";
                }
            }
            return text;
        };
        EXPECT_LE(last->height - last->marginBottom, bottom)
            << "page " << page << " shows more than it holds:" << lines();
        if (previousEnd >= 0) {
            EXPECT_GT(previousEnd + m_config.lineSpace + first->height - first->top, bottom)
                << "page " << page - 1 << " ended at " << previousEnd
                << " though the next line would have fitted:" << lines();
        }
        previousEnd = address(page + 1).blockIndex != address(page).blockIndex ? -1
            : wrapChapter                                                      ? last->height
                                                                               : lowest->height;
    }
    spread.clear();
    EXPECT_GE(wrapsBeforeABreak, GetParam().wrapsBeforeABreak);
    EXPECT_GT(sizedPages, GetParam().element != nullptr ? -1 : 10);
}

// The elements after a wrap, and at each of their geometries the sized breaks. The cases of one geometry are parts
// of one (their names differ only in the part's number), so that they run one after the other in one process and
// read one pagination.
std::vector<BreakAfterWrapCase> breakAfterWrapCases()
{
    return {
        {"p300x200_part1", "|"},
        {"p300x200_part2", "<b>|bold</b> "},
        {"p300x200_part3", "<a href=\"#top\">|link</a> "},
        {"p300x200_part4", "<span class=\"c\">|</span>"},
        {"p300x200_part5", "<i></i>|"},
        {"p300x200_part6", nullptr, {QSize(300, 200), 20, 0}, 0},
        {"p240x320_part1", "|", {QSize(240, 320), 16, 0}, 2},
        {"p240x320_part2", nullptr, {QSize(240, 320), 16, 0}, 0},
        {"p400x300_part1", "|", {QSize(400, 300), 30, 0}, 2},
        {"p400x300_part2", nullptr, {QSize(400, 300), 30, 0}, 0},
        {"p320x240spacing20_part1", "|", {QSize(320, 240), 24, 20}},
        {"p320x240spacing20_part2", nullptr, {QSize(320, 240), 24, 20}, 0},
        {"p200x150_part1", "|", {QSize(200, 150), 12, 0}},
        {"p200x150_part2", nullptr, {QSize(200, 150), 12, 0}, 0},
        {"p600x400_part1", "<span class=\"c\">|</span>", {QSize(600, 400), 40, 0}},
        {"p600x400_part2", nullptr, {QSize(600, 400), 40, 0}, 0},
        {"p1280x800_part1", "|", {QSize(1280, 800), 20, 0}, 0},
        {"p1280x800_part2", nullptr, {QSize(1280, 800), 20, 0}, 0},
        {"p600x800text60_part1", "|", {QSize(600, 800), 60, 0}, 0},
        {"p600x800text60_part2", nullptr, {QSize(600, 800), 60, 0}, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Elements, TextPageServiceBreakAfterWrapBookTest, ::testing::ValuesIn(breakAfterWrapCases()),
                         [](const ::testing::TestParamInfo<BreakAfterWrapCase>& info) {
                             return std::string(info.param.name);
                         });

// Chapters of lines that show nothing (empty paragraphs, line breaks, a preformatted block that opens with a line
// feed, a chapter that ends with them) beside lines of blanks, breaks in large text, boxed empty paragraphs and a
// line raised by larger text, and paragraphs whose first character overflows its indented line before a line break
// (a Latin, a CJK, an Arabic character, a hyphen after it, a blank or a no-break space or a second break between
// the two, larger text after text), on pages a line or two high: every numbered word shows once, in order, inside the
// page's text area; no page between a chapter's first and last shows nothing; no box is drawn above a page's top.
struct EmptyLineCase
{
    const char* name;
    ReaderGeometry geometry;
};

class TextPageServiceEmptyLineBookTest : public ReaderFontBookTest<EmptyLineCase>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        // '@' marks where a numbered word goes ('#' would also number the colours of the styles).
        const char* const shapes[] = {
            "<p><br/></p><p>@</p>",
            "<p>\xC2\xA0</p><p>@</p>",
            "<p><br/><br/></p><p>@</p>",
            "<p><span style=\"font-size:250%\">@<br/></span></p><p><br/></p><p>@</p>",
            "<p><br/></p><p><span style=\"font-size:200%\">@</span></p>",
            "<p><br/></p><p>a<span style=\"font-size:200%\">@</span></p>",
            "<p style=\"border:2px solid black\"><br/></p><p>@</p>",
            "<p style=\"background-color:#c0c0c0\"><br/>@</p>",
            "<p><br/></p><p style=\"background-color:#c0c0c0\">@</p>",
            "<pre>\n@</pre>",
            "<p><br/></p><h2>@</h2>",
            "<p>@<br/></p><p>\xC2\xA0<br/></p><p>@</p>",
            "<p>x<br/>@</p>",
            "<p>x <br/>@</p>",
            "<p>x<br/><br/>@</p>",
            "<p><span>x</span><br/>@</p>",
            "<p>\xE4\xB8\x80<br/>@</p>",
            "<p>\xE4\xB8\x80\xE4\xB8\x80<br/>@</p>",
            "<p>\xC2\xA0 @</p>",
            "<p>x\xC2\xA0<br/>@</p>",
            "<p dir=\"rtl\">\xD8\xA8<br/>@</p>",
            "<p>x-<br/>@</p>",
            "<p>ab<span style=\"font-size:400%\">x</span><br/>@</p>",
            "<p>x<span style=\"font-size:200%\"><br/></span>@</p>",
            "<p>x<b> </b><br/>@</p>",
            "<p>x<br/> @</p>",
        };
        std::string body;
        int n = 0;
        for (int round = 0; round < 3; ++round) {
            for (const char* shape : shapes) {
                std::string paragraph = shape;
                for (std::size_t at; (at = paragraph.find('@')) != std::string::npos;) {
                    paragraph.replace(at, 1, "k" + std::to_string(n++) + ".");
                }
                body += paragraph + "\n";
            }
        }
        body += "<p>k" + std::to_string(n++) + ".</p><p><br/></p><p><br/></p>\n";
        m_words = n;
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Empty</title></head><body>\n"
                      + body + "</body></html>\n");
        setMember(
            members, "OEBPS/Text/ch3.xhtml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
            "<title>End</title></head><body>\n<p>last.</p><p><br/></p><p><br/></p>\n<pre>\n\n</pre></body></html>\n");
        openBook(writeEpub(m_folder, "empty.epub", members), 1, "empty-line-book", QString(), GetParam().geometry);
    }

    int m_words = 0;
};

TEST_P(TextPageServiceEmptyLineBookTest, EveryWordShowsOnceInsideItsPage)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t top = m_config.upDownSpace;
    const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
    TextPagePair& spread = *m_service->getTextPagePair();
    QString text; // what the pages show, in order (a word broken at a line's end joined again)
    std::pair<int32_t, int32_t> previous {-1, -1}; // the block and paragraph of the line before
    bool previousHard = false; // the line before ended at a line break
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        std::string all;
        int shown = 0;
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull()) {
                continue;
            }
            QString words = line->getText();
            all += " [" + std::to_string(line->top) + ".." + std::to_string(line->height) + "]" + words.toStdString();
            if (!line->textElementAreaList.empty()) {
                ++shown; // (blanks too: a line of blanks opens its own page)
                EXPECT_GE(line->top, top - 2) << "page " << page << ": \"" << words.toStdString() << "\" above the top";
                EXPECT_LE(line->height - line->marginBottom, bottom + (shown == 1 ? 1000 : 0))
                    << "page " << page << ": \"" << words.toStdString() << "\" below the bottom";
            }
            if (line->blockRect != nullptr) {
                EXPECT_GE(line->blockRect->top(), top - m_config.lineSpace - 10)
                    << "page " << page << ": a box above the page's top";
            }
            // A line that continues the word the line before broke (with or without an added hyphen) joins it;
            // any other line starts a new word.
            const std::pair<int32_t, int32_t> paragraph = line->paragraph.isNull()
                ? std::make_pair(-1, -1)
                : std::make_pair(line->paragraph->blockIndex, line->paragraph->paragraphIndex);
            const bool continues = paragraph == previous && paragraph.first >= 0 && !previousHard && !text.isEmpty()
                && !text.endsWith(QLatin1Char(' '));
            if (continues) {
                if (text.endsWith(QLatin1Char('-'))) {
                    text.chop(1);
                }
            } else {
                text += QLatin1Char(' ');
            }
            text += words;
            previous = paragraph;
            previousHard = line->hardBreak;
        }
        const bool chapterEdge = page == 1 || page == pages || address(page - 1).blockIndex != address(page).blockIndex
            || address(page + 1).blockIndex != address(page).blockIndex;
        EXPECT_TRUE(shown > 0 || chapterEdge) << "page " << page << " shows nothing:" << all;
    }
    spread.clear();
    std::vector<int> seen;
    auto it = QRegularExpression(QStringLiteral("k(\\d+)\\.")).globalMatch(text);
    while (it.hasNext()) {
        seen.push_back(it.next().captured(1).toInt());
    }
    std::vector<int> expected;
    for (int i = 0; i < m_words; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Geometries, TextPageServiceEmptyLineBookTest,
                         ::testing::Values(EmptyLineCase {"p200x150", {QSize(200, 150), 0, 0}},
                                           EmptyLineCase {"p200x150text30", {QSize(200, 150), 30, 0}},
                                           EmptyLineCase {"p200x150text16", {QSize(200, 150), 16, 0}},
                                           EmptyLineCase {"p240x320text60", {QSize(240, 320), 60, 0}},
                                           EmptyLineCase {"p300x200text30", {QSize(300, 200), 30, 0}},
                                           EmptyLineCase {"p300x200", {QSize(300, 200), 0, 0}}),
                         [](const ::testing::TestParamInfo<EmptyLineCase>& info) {
                             return std::string(info.param.name);
                         });

// Whether `line`, which shows nothing, is a blank line among the pictures of a paragraph of pictures only: one that
// no line break ends (the line a closing break would open), or that a break right after a picture ends (a break
// there ends the picture's line). The empty line a second break in a row ends, or a break after a picture that
// did not load, stays.
bool blankAmongPictures(const TextLine& line, ParseFinishData& results)
{
    const TextParagraphService* paragraph = line.paragraph.data();
    if (paragraph == nullptr || paragraph->hasText || !paragraph->hasImage || line.table != nullptr) {
        return false;
    }
    // The element before `e` that is no style.
    const auto before = [paragraph](int32_t e) {
        for (--e; e >= 0 && !paragraph->getParagraphElement(e).isNull()
             && paragraph->getParagraphElement(e)->getKind() == TextElement::kStyle;) {
            --e;
        }
        return e;
    };
    const auto kindAt = [paragraph](int32_t e) {
        const QPointer<TextElement> element = e >= 0 ? paragraph->getParagraphElement(e) : nullptr;
        return element.isNull() ? -1 : element->getKind();
    };
    const int32_t end = before(line.nextElement);
    if (!line.hardBreak || kindAt(end) != TextElement::kControl
        || static_cast<const TextControlElement*>(paragraph->getParagraphElement(end).data())->code
            != TextPageService::kLineBreak) {
        return true;
    }
    if (kindAt(before(end)) != TextElement::kImage) {
        return false;
    }
    const auto* picture = static_cast<const TextImageElement*>(paragraph->getParagraphElement(before(end)).data());
    const std::optional<ImageSize> size = results.getThumbnailSize(picture->blockIndex, picture->imageIndex);
    return size.has_value() && (size->width > 0 || size->height > 0);
}

// Where a word of a line that holds a picture beside it stands wholly above or below every picture (text of
// `textPx`, its baseline a text size below the pictures' bottoms or half of one above their tops, as it stood a
// picture's height below them): "" when none does.
std::string textOffPictures(const TextLine& line, int32_t textPx)
{
    int32_t top = std::numeric_limits<int32_t>::max();
    int32_t bottom = std::numeric_limits<int32_t>::min();
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kImage) {
            top = std::min(top, area->top);
            bottom = std::max(bottom, area->bottom);
        }
    }
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
        if (top <= bottom && word != nullptr && word->text != " "
            && (area->baseline - textPx >= bottom || area->baseline + textPx / 2 < top)) {
            return "\"" + word->text + "\" on " + std::to_string(area->baseline) + " beside pictures from "
                + std::to_string(top) + " to " + std::to_string(bottom);
        }
    }
    return std::string();
}

// Lines of mixed heights among paragraphs of text: pictures beside text and before it, a large first letter, a run
// of larger text, a heading with a larger span, and first characters wider than what their indented line leaves,
// paginated in the reader's fonts and laid out page by page, on pages of a few lines and on pages lower than one
// line. Every page shows something; what it shows fits it, but for a line taller than the page's text area, which
// stands alone on its page from the top; no page ends while the next page's first line would still have fitted; no
// spacing is squeezed; the first-line indent gives way to a first character that does not fit after it, so that
// nothing but a character wider than the whole line is drawn past the right margin; every numbered word shows once,
// in order, and so does every picture that loads.
// The second book holds pictures among line breaks (a page-tall picture and another before text, a paragraph of
// pictures ending in two breaks, pictures between breaks, a picture in a run, a picture that fails to load), in the
// reader's default face.
struct LineHeightCase
{
    const char* name;
    ReaderGeometry geometry;
    bool breaks = false; // the book of pictures among line breaks
};

class TextPageServiceLineHeightBookTest : public ReaderFontBookTest<LineHeightCase>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        ASSERT_TRUE(setPicture(members, "OEBPS/Images/dot.png", 30, 100, Qt::darkBlue));
        // A picture taller than any page: fitted to the text area, it is still too tall to stand beside text.
        ASSERT_TRUE(setPicture(members, "OEBPS/Images/pole.png", 12, 2000, Qt::darkRed));
        // '@' marks where a numbered word goes.
        const char* const shapes[] = {
            "<p>Words @ before <img src=\"../Images/dot.png\" alt=\"\"/> and words after the picture, long enough "
            "to wrap.</p>",
            "<p><img src=\"../Images/dot.png\" alt=\"\"/><span>Words after picture @, long enough to wrap.</span></p>",
            "<p>A paragraph @ of text only, long enough to wrap onto a second line of the page.</p>",
            "<p><span style=\"font-size:300%\">B</span>ig first letter @ of a paragraph long enough to wrap onto "
            "further lines.</p>",
            "<p><span style=\"font-size:200%\">Large words</span> @ and smaller words after them.</p>",
            "<h2>Heading <span style=\"font-size:150%\">@</span> words</h2>",
            "<p>W@ a first letter wider than its indented line.</p>",
            "<p style=\"text-indent:5em\">M@ after a deep indent.</p>",
            "<p>Two @ <img src=\"../Images/dot.png\" alt=\"\"/><br/><img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p><img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p>Before a paragraph of two pictures @.</p><p><img src=\"../Images/dot.png\" alt=\"\"/>"
            "<img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p style=\"margin-top:1em;margin-bottom:1em\"><img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p>Words @ beside <img src=\"../Images/pole.png\" alt=\"\"/> a picture as tall as the page.</p>",
            "<p><img src=\"../Images/pole.png\" alt=\"\"/></p>",
            "<p><img src=\"../Images/pole.png\" alt=\"\"/><br/>Words @ after a picture as tall as the page and a "
            "line break.</p>",
            "<p>Words @ beside <img src=\"../Images/dot.png\" style=\"width:30%\" alt=\"\"/> a picture a third of "
            "the page wide, and words after it, long enough to wrap.</p>",
            "<p><img src=\"../Images/dot.png\" alt=\"\"/><br/></p>",
        };
        // (broken.png holds no picture: it fails to load, and shows nothing.)
        setMember(members, "OEBPS/Images/broken.png", "not a picture");
        // A photo wider than the text area: fitted to its width, it stands on a line of its own.
        ASSERT_TRUE(setPicture(members, "OEBPS/Images/photo.png", 1200, 300, Qt::darkGreen));
        const char* const breakShapes[] = {
            "<p><img src=\"../Images/pole.png\" alt=\"\"/><br/><img src=\"../Images/dot.png\" alt=\"\"/><br/>"
            "Words @ after two pictures, each ending its line.</p>",
            "<p>A paragraph @ of text between pictures.</p>",
            "<p><img src=\"../Images/dot.png\" alt=\"\"/><br/><br/></p>",
            "<p><img src=\"../Images/dot.png\" alt=\"\"/><br/><img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p>Words @ before a picture<br/><img src=\"../Images/dot.png\" alt=\"\"/><br/></p>",
            "<p><span><img src=\"../Images/dot.png\" alt=\"\"/></span> words @ after a picture in a run.</p>",
            "<p><span><img src=\"../Images/dot.png\" alt=\"\"/></span></p>",
            "<p><img src=\"../Images/broken.png\" alt=\"\"/><br/><img src=\"../Images/dot.png\" alt=\"\"/></p>",
            "<p><img src=\"../Images/broken.png\" alt=\"\"/></p>",
            "<p><img src=\"../Images/broken.png\" alt=\"\"/><br/><img src=\"../Images/dot.png\" alt=\"\"/>"
            "<br/>Words @ after a picture that fails to load.</p>",
            "<p><span style=\"font-size:300%\">Huge @</span> words.</p>",
            "<p><img src=\"../Images/photo.png\" alt=\"\"/><br/><img src=\"../Images/photo.png\" alt=\"\"/><br/></p>",
            "<p>Words @ before a run of line breaks<br/><br/><br/><br/><br/><br/>and words @ after it.</p>",
            "<p>Words @ before line breaks that end the paragraph<br/><br/><br/></p>",
            // Pictures in table cells: small, wide, taller than the page, failing to load ('#' marks where a
            // numbered word of a cell goes).
            "<table><tr><td><img src=\"../Images/dot.png\" alt=\"\"/> Cell # beside a small picture.</td><td>"
            "<img src=\"../Images/photo.png\" alt=\"\"/></td></tr><tr><td><img src=\"../Images/pole.png\" alt=\"\"/>"
            "</td><td>Cell # beside a picture as tall as the page.</td></tr><tr><td><img src=\"../Images/broken.png\" "
            "alt=\"\"/>Cell # after a picture that fails to load.</td><td><img src=\"../Images/dot.png\" alt=\"\"/>"
            "<br/><img src=\"../Images/dot.png\" alt=\"\"/></td></tr></table>",
            // A wide photo alone in its cell and after words in a cell of the same column: both as wide.
            "<table><tr><td><img src=\"../Images/photo.png\" alt=\"\"/></td></tr><tr><td>Cell # before a wide photo "
            "<img src=\"../Images/photo.png\" alt=\"\"/></td></tr></table>",
            "<p><img src=\"../Images/photo.png\" alt=\"\"/><br/><br/></p>",
            // A tall picture the book sizes a third of the page wide after words in a cell of a table of two
            // columns: on large pages the row is taller than the page and is cut; its first lines go on the page
            // where they fit, as any line does.
            "<table><tr><td>Cell # before a sized picture <img src=\"../Images/dot.png\" style=\"width:30%\" "
            "alt=\"\"/></td><td></td></tr></table>",
            // Under words, rows whose first cell, or second, opens with such a picture, and one holding it after a
            // line of words in a cell beside a long one.
            "<p>Words @ before a row opening with a sized picture.</p><table><tr><td><img src=\"../Images/dot.png\" "
            "style=\"width:30%\" alt=\"\"/> Cell # after it.</td><td>Cell # beside it.</td></tr></table>",
            "<p>Words @ before a row whose second cell opens with a sized picture.</p><table><tr><td>Cell # first."
            "</td><td><img src=\"../Images/dot.png\" style=\"width:30%\" alt=\"\"/> Cell # after it.</td></tr>"
            "</table>",
            "<p>Words @ before a row.</p><table><tr><td>Cell # a line of words, then <img src=\"../Images/dot.png\" "
            "style=\"width:30%\" alt=\"\"/></td><td>Cell # beside it, a cell of many words that go on over "
            "several lines of their narrow column, word after word, until the row is tall.</td></tr></table>",
        };
        const bool breaks = GetParam().breaks;
        std::string body;
        int n = 0;
        for (int round = 0; round < 4; ++round) {
            for (const char* shape : breaks ? std::vector<const char*>(std::begin(breakShapes), std::end(breakShapes))
                                            : std::vector<const char*>(std::begin(shapes), std::end(shapes))) {
                for (const char* at = shape; (at = std::strstr(at, "<img src=\"")) != nullptr; ++at) {
                    m_pictures += std::strncmp(at + 10, "../Images/broken.png", 20) == 0 ? 0 : 1;
                }
                std::string paragraph = shape;
                for (std::size_t at; (at = paragraph.find('@')) != std::string::npos;) {
                    paragraph.replace(at, 1, "k" + std::to_string(n++) + ".");
                }
                for (std::size_t at; (at = paragraph.find('#')) != std::string::npos;) {
                    paragraph.replace(at, 1, "c" + std::to_string(m_cellWords++) + ".");
                }
                body += paragraph + "\n";
            }
        }
        m_words = n;
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Heights</title></head><body>\n"
                      + body + "</body></html>\n");
        openBook(writeEpub(m_folder, "heights.epub", members), 1, "line-height-book",
                 breaks ? QString::fromLatin1(kDefaultReadingFace) : QString(), GetParam().geometry);
    }

    // Reads the cells of the table row `line` of `page`: collects their numbered words and pictures; every area
    // stands inside its cell, inside the page's text area, and over no other area of the row.
    void readCells(int32_t page, const TextLine& line,
                   std::map<std::tuple<int32_t, int32_t, std::size_t>, QString>* words,
                   std::vector<std::tuple<int32_t, int32_t, int32_t>>* pictures)
    {
        const int32_t top = m_config.upDownSpace;
        const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
        const int32_t left = m_config.leftRightSpace;
        const int32_t right = m_config.leftRightSpace + m_config.readWidth;
        std::vector<const ElementArea*> areas;
        // (A row holding a line of text higher than the page passes it whatever it holds.)
        const bool rowFits = line.height - line.top <= m_config.readHeight;
        for (std::size_t c = 0; c < line.table->cells.size(); ++c) {
            const std::unique_ptr<TextTableCell>& cell = line.table->cells[c];
            // The cell's words so far, a word broken at a line's end (or a page's) joined again.
            QString& text = (*words)[std::make_tuple(line.table->block, line.table->paragraph, c)];
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (area.isNull() || area->element.isNull()) {
                        continue;
                    }
                    const TextWordElement* word = wordIn(*area);
                    const bool picture = area->element->getKind() == TextElement::kImage;
                    if (word != nullptr) {
                        text += QString::fromStdString(word->text);
                    }
                    if (picture) {
                        pictures->emplace_back(area->getBlockIndex(), area->getParagraphIndex(),
                                               area->getElementIndex());
                        const auto* image = static_cast<const TextImageElement*>(area->element.data());
                        if (image->entryName.size() >= 9
                            && image->entryName.compare(image->entryName.size() - 9, 9, "photo.png") == 0) {
                            m_photoWidths[cell->width].insert(area->right - area->left);
                        }
                    }
                    if (word == nullptr && !picture) {
                        continue;
                    }
                    const std::string what = (picture ? std::string("a picture") : "\"" + word->text + "\"") + " at "
                        + std::to_string(area->left) + ".." + std::to_string(area->right) + " x "
                        + std::to_string(area->top) + ".." + std::to_string(area->bottom);
                    // (A character wider than its cell is cut at the cell's edge; one higher than the page stands
                    // where it may; a picture is drawn small enough.)
                    EXPECT_TRUE(area->left >= std::max(cell->x, left) - 1
                                && area->right <= std::min(cell->x + cell->width, right) + 1)
                        << "page " << page << ": " << what << " passes its cell at " << cell->x << ".."
                        << cell->x + cell->width;
                    EXPECT_TRUE((!picture && area->bottom - area->top > m_config.readHeight) || !rowFits
                                || (area->top >= top && area->bottom <= bottom))
                        << "page " << page << ": " << what << " passes the text area";
                    if (area->right > area->left && area->bottom > area->top && (picture || word->text != " ")) {
                        areas.push_back(area.data());
                    }
                }
            }
        }
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                const ElementArea& a = *areas[i];
                const ElementArea& b = *areas[j];
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << "page " << page << ": areas overlap in a table row at " << a.left << ".." << a.right << " x "
                    << a.top << ".." << a.bottom << " and " << b.left << ".." << b.right << " x " << b.top << ".."
                    << b.bottom;
            }
        }
    }

    int m_words = 0;
    int m_cellWords = 0; // numbered words in table cells
    int m_pictures = 0; // the pictures that load
    std::map<int32_t, std::set<int32_t>> m_photoWidths; // the widths the wide photo is drawn at, by its cell's width
};

TEST_P(TextPageServiceLineHeightBookTest, EveryLineFitsItsPageWhichItFills)
{
    const int32_t pages = m_results->getTotalPageCount();
    const int32_t top = m_config.upDownSpace;
    const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
    const int32_t right = m_config.leftRightSpace + m_config.readWidth;
    TextPagePair& spread = *m_service->getTextPagePair();
    QString text; // what the pages show, in order (a word broken at a line's end joined again)
    std::pair<int32_t, int32_t> previousParagraph {-1, -1};
    bool previousHard = false; // the line before ended at a line break
    std::string previousLines;
    int32_t previousEnd = -1; // where the page before's last line ended; -1 when that page ended its chapter
    int32_t tallLines = 0;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> pictures; // where each picture shown stands, in order
    std::vector<std::tuple<int32_t, int32_t, int32_t>> cellPictures; // the same of pictures in table cells
    std::map<std::tuple<int32_t, int32_t, std::size_t>, QString> cellTexts; // what each table cell shows
    bool rowShot = false;
    for (int32_t page = 1; page <= pages; ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        if (!rowShot && !shots.isEmpty() && GetParam().breaks && spread.leftPage.lines.size() > 1
            && !spread.leftPage.lines.back().isNull() && spread.leftPage.lines.back()->table != nullptr
            && !spread.leftPage.lines.back()->paragraph.isNull()
            && spread.leftPage.lines.back()->nextElement
                < spread.leftPage.lines.back()->paragraph->getParagraphElementCount()) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of the first page where a row cut over pages starts under
            // other lines, in the default face ("row-cut-under-lines-<width>x<height>.png").
            rowShot = true;
            EXPECT_TRUE(saveSpread(*m_service, spread,
                                   QDir(shots).filePath(QStringLiteral("row-cut-under-lines-%1x%2.png")
                                                            .arg(m_config.screenWidth)
                                                            .arg(m_config.screenHeight))));
        }
        std::string lines;
        std::vector<const TextLine*> shown;
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            if (line.isNull()) {
                continue;
            }
            const QString words = line->getText();
            const bool picture = std::any_of(
                line->textElementAreaList.begin(), line->textElementAreaList.end(),
                [](const QPointer<ElementArea>& area) { return !area.isNull() && wordIn(*area) == nullptr; });
            lines += "\n    [" + std::to_string(line->top) + ".." + std::to_string(line->height) + "] \""
                + words.toStdString() + "\"" + (picture ? " (picture)" : "") + " to "
                + (line->paragraph.isNull() ? std::string("?") : std::to_string(line->paragraph->paragraphIndex)) + "/"
                + std::to_string(line->nextElement);
            const std::pair<int32_t, int32_t> paragraph = line->paragraph.isNull()
                ? std::make_pair(-1, -1)
                : std::make_pair(line->paragraph->blockIndex, line->paragraph->paragraphIndex);
            if (paragraph == previousParagraph && !previousHard && !text.isEmpty()
                && !text.endsWith(QLatin1Char(' '))) {
                if (text.endsWith(QLatin1Char('-'))) {
                    text.chop(1);
                }
            } else {
                text += QLatin1Char(' ');
            }
            text += words;
            previousParagraph = paragraph;
            previousHard = line->hardBreak;
            // No line, not even one that shows nothing, stands outside the page's text area (a line taller than
            // it stands from its top; lines that show nothing before the page's first line that shows something,
            // which pagination gave no room, take none at its top).
            EXPECT_TRUE(line->height - line->marginBottom - line->top > m_config.readHeight
                            ? line->top == top
                            : line->top >= top && line->height - line->marginBottom <= bottom)
                << "page " << page << ": a line stands outside the text area:" << lines;
            EXPECT_FALSE(line->textElementAreaList.empty() && blankAmongPictures(*line, *m_results))
                << "page " << page << " shows a blank line among a paragraph's pictures:" << lines;
            EXPECT_EQ(textOffPictures(*line, m_config.textSize), "") << "page " << page << ":" << lines;
            if (line->table != nullptr) {
                readCells(page, *line, &cellTexts, &cellPictures);
            }
            if (line->textElementAreaList.empty() && line->table == nullptr) {
                continue;
            }
            if (!shown.empty() && line->table == nullptr && shown.back()->table == nullptr) {
                EXPECT_GE(line->top - shown.back()->height, m_config.lineSpace)
                    << "page " << page << " is squeezed before \"" << words.toStdString() << "\"";
            }
            shown.push_back(line.data());
            const std::vector<QPointer<ElementArea>>& areas = line->textElementAreaList;
            for (const QPointer<ElementArea>& area : areas) {
                if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kImage) {
                    pictures.emplace_back(area->getBlockIndex(), area->getParagraphIndex(), area->getElementIndex());
                }
            }
            for (const QPointer<ElementArea>& area : areas) {
                // (A character wider than the whole line stands alone at its start.)
                const bool overWide = area == areas.front() && area->right - area->left > m_config.readWidth;
                EXPECT_TRUE(area.isNull() || area->hanging || overWide || area->right <= right)
                    << "page " << page << ": \"" << words.toStdString() << "\" ends at " << area->right << " > "
                    << right;
            }
        }
        ASSERT_FALSE(shown.empty()) << "page " << page << " shows nothing:" << lines;
        const TextLine* first = shown.front();
        // The page's last line, whether it shows something or not (the empty lines of line breaks take their
        // room).
        const TextLine* last = shown.back();
        for (const QPointer<TextLine>& line : spread.leftPage.lines) {
            last = line.isNull() ? last : line.data();
        }
        EXPECT_GE(first->top, top) << "page " << page << " starts above its top:" << lines;
        const bool tall = std::any_of(shown.begin(), shown.end(), [this](const TextLine* line) {
            return line->height - line->marginBottom - line->top > m_config.readHeight;
        });
        tallLines += tall ? 1 : 0;
        EXPECT_TRUE(tall ? shown.size() == 1 : last->height - last->marginBottom <= bottom)
            << "page " << page << " shows more than it holds:" << lines;
        EXPECT_TRUE(!tall || first->top == top)
            << "page " << page << " pushes a line taller than the page below its top:" << lines;
        if (tall) {
            // What such a line draws below the page's text area is cut off there.
            QImage image(m_config.screenWidth, m_config.screenHeight, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            {
                PainterService pages(&painter);
                m_service->pagePaint().drawTextLines(&spread.leftPage, 0, &pages);
            }
            painter.end();
            int32_t lowest = -1;
            for (int32_t y = 0; y < image.height(); ++y) {
                for (int32_t x = 0; x < image.width(); ++x) {
                    lowest = image.pixel(x, y) != QColor(Qt::white).rgb() ? y : lowest;
                }
            }
            EXPECT_LT(lowest, bottom) << "page " << page << " draws below its text area:" << lines;
        }
        // A picture beside text is drawn small enough for its line to fit the page (on pages lower than a few of
        // its text lines, the text alone may make it taller).
        for (const TextLine* line : m_config.readHeight >= 100 ? shown : std::vector<const TextLine*>()) {
            const bool picture = std::any_of(
                line->textElementAreaList.begin(), line->textElementAreaList.end(),
                [](const QPointer<ElementArea>& area) { return !area.isNull() && wordIn(*area) == nullptr; });
            EXPECT_FALSE(picture && line->height - line->marginBottom - line->top > m_config.readHeight)
                << "page " << page << " holds a picture line taller than the page:" << lines;
        }
        if (previousEnd >= 0) {
            EXPECT_GT(previousEnd + m_config.lineSpace + first->height - first->top, bottom)
                << "page " << page - 1 << " ended at " << previousEnd
                << " though the next page's first line would have fitted:" << previousLines << "\n  then:" << lines;
        }
        previousLines = lines;
        previousEnd = address(page + 1).blockIndex == address(page).blockIndex ? last->height : -1;
    }
    spread.clear();
    EXPECT_TRUE(GetParam().breaks || (tallLines > 0) == (m_config.readHeight < 100))
        << tallLines << " pages hold a line taller than the page";
    EXPECT_EQ(pictures.size() + cellPictures.size(), static_cast<std::size_t>(m_pictures)) << "pictures shown";
    std::sort(cellPictures.begin(), cellPictures.end());
    EXPECT_TRUE(std::adjacent_find(cellPictures.begin(), cellPictures.end()) == cellPictures.end())
        << "a picture of a cell shows twice";
    std::vector<int> cellWords; // the numbered words of table cells shown
    for (const auto& cell : cellTexts) {
        auto it = QRegularExpression(QStringLiteral("c(\\d+)\\.")).globalMatch(cell.second);
        while (it.hasNext()) {
            cellWords.push_back(it.next().captured(1).toInt());
        }
    }
    std::sort(cellWords.begin(), cellWords.end());
    std::vector<int> allCellWords(static_cast<std::size_t>(m_cellWords));
    std::iota(allCellWords.begin(), allCellWords.end(), 0);
    EXPECT_EQ(cellWords, allCellWords) << "numbered words of table cells shown";
    // A picture that does not fit after the words on its cell's line starts a line of its own: it is drawn as wide
    // in a cell of a width as it is alone in one.
    for (const auto& [cellWidth, widths] : m_photoWidths) {
        EXPECT_EQ(widths.size(), 1u) << "the wide photo in cells " << cellWidth << " px wide is drawn "
                                     << *widths.begin() << ".." << *widths.rbegin() << " px wide";
    }
    EXPECT_TRUE(std::adjacent_find(pictures.begin(), pictures.end(), std::greater_equal<>()) == pictures.end())
        << "a picture shows twice or out of order";
    // Set LUMIVEL_SHOT_DIR to keep a picture of the page that opens with the first large first letter and the page
    // after it ("line-heights-<case>.png").
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    for (int32_t page = 1; !shots.isEmpty() && page < pages; ++page) {
        ASSERT_TRUE(prepare(page));
        if (pageText(spread.leftPage).startsWith(QStringLiteral("B"))) {
            m_pageMode = 2; // the page and the next one, side by side
            ASSERT_TRUE(prepare(page));
            m_pageMode = 1;
            EXPECT_TRUE(saveSpread(*m_service, spread,
                                   QDir(shots).filePath(QStringLiteral("line-heights-%1.png").arg(GetParam().name))));
            break;
        }
    }
    spread.clear();
    std::vector<int> seen;
    auto it = QRegularExpression(QStringLiteral("k(\\d+)\\.")).globalMatch(text);
    while (it.hasNext()) {
        seen.push_back(it.next().captured(1).toInt());
    }
    std::vector<int> expected;
    for (int i = 0; i < m_words; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Geometries, TextPageServiceLineHeightBookTest,
                         ::testing::Values(LineHeightCase {"p800x900text48", {QSize(800, 900), 48, 0}},
                                           LineHeightCase {"p800x900text60", {QSize(800, 900), 60, 0}},
                                           LineHeightCase {"p300x400text48", {QSize(300, 400), 48, 0}},
                                           LineHeightCase {"p240x320text60", {QSize(240, 320), 60, 0}},
                                           LineHeightCase {"p200x150", {QSize(200, 150), 0, 0}},
                                           LineHeightCase {"p200x150text30", {QSize(200, 150), 30, 0}},
                                           LineHeightCase {"breaks600x800text20", {QSize(600, 800), 20, 0}, true},
                                           LineHeightCase {"breaks800x900text48", {QSize(800, 900), 48, 0}, true},
                                           LineHeightCase {"breaks240x320text20", {QSize(240, 320), 20, 0}, true},
                                           LineHeightCase {"breaks200x150text60", {QSize(200, 150), 60, 0}, true},
                                           // Columns narrower than a letter of their cells.
                                           LineHeightCase {"breaks180x150text60", {QSize(180, 150), 60, 0}, true}),
                         [](const ::testing::TestParamInfo<LineHeightCase>& info) {
                             return std::string(info.param.name);
                         });

// Real books with pictures (covers, a map, photographs alone in their paragraphs, pictures beside text) in the
// reader's default face, on the reader's pages, on small pages in large text and on facing pages: where a picture
// stands last on a page or first on the next page of the same content file, the page ends only because the next
// page's first line would not have fitted after its last; no line that holds a picture is drawn past the page's
// bottom margin, but for a line of text taller than the page's text area, which stands alone on its page. So with
// table rows that show pictures in their cells: such a row, and each of its pictures, ends above the bottom margin,
// and a page ends before a whole row of pictures only where the row would not have fitted.
class TextPageServicePictureBookTest : public TextPageServiceTypesetTest
{
protected:
    static bool holdsPicture(const TextLine& line)
    {
        return std::any_of(line.textElementAreaList.begin(), line.textElementAreaList.end(),
                           [](const QPointer<ElementArea>& area) {
                               return !area.isNull() && !area->element.isNull()
                                   && area->element->getKind() == TextElement::kImage;
                           });
    }

    // The pictures a table row shows in its cells.
    static std::vector<const ElementArea*> rowPictures(const TextLine& line)
    {
        std::vector<const ElementArea*> pictures;
        if (line.table == nullptr) {
            return pictures;
        }
        for (const std::unique_ptr<TextTableCell>& cell : line.table->cells) {
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kImage) {
                        pictures.push_back(area.data());
                    }
                }
            }
        }
        return pictures;
    }

    // Where the last line that showed something on a page ended, when the next page continues its content file.
    struct PageEnd
    {
        bool continues = false;
        int32_t bottom = 0;
        int32_t spacing = 0; // the spacing below it
        bool picture = false;
        bool row = false; // the page ends with a table row: a row after it touches it
        std::string lines; // the page's lines, for the report
    };

    // Reads one laid-out page after the page `end` tells of, and tells of this one's end there.
    void readPicturePage(int32_t number, const TextPage& page, PageEnd* end)
    {
        const int32_t bottom = m_config.upDownSpace + m_config.readHeight;
        std::string lines;
        const TextLine* first = nullptr;
        const TextLine* last = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            if (!line.isNull() && !shows(*line) && blankAmongPictures(*line, *m_results)) {
                m_blankAmongPictures.add("page " + std::to_string(number) + ": a blank line ending at element "
                                         + std::to_string(line->nextElement) + " of paragraph "
                                         + std::to_string(line->paragraph->paragraphIndex));
            }
            if (line.isNull() || !shows(*line)) {
                continue;
            }
            lines += "\n    [" + std::to_string(line->top) + ".." + std::to_string(line->height) + "] \""
                + lineText(*line) + "\"" + (holdsPicture(*line) ? " (picture)" : "");
            first = first != nullptr ? first : line.data();
            last = line.data();
            if (holdsPicture(*line)) {
                ++m_pictureLines;
                if (const std::string off = textOffPictures(*line, m_config.textSize); !off.empty()) {
                    m_textOffPictures.add("page " + std::to_string(number) + ": " + off);
                }
                const bool alone = page.lines.size() == 1 && line->textElementAreaList.size() == 1;
                m_firstPicturePage = m_firstPicturePage == 0 && !alone ? number : m_firstPicturePage;
                const bool photo = !alone && !line->paragraph.isNull() && !line->paragraph->hasText;
                m_firstPhotoPage = m_firstPhotoPage == 0 && photo ? number : m_firstPhotoPage;
                // (A page that is one picture shows it in the middle of the whole page.)
                const bool onePicture = page.lines.size() == 1 && line->textElementAreaList.size() == 1;
                // (Nor can a line of text taller than the page's text area fit it: it stands alone on its page.)
                const bool tallerThanPage = line->height - line->marginBottom - line->top > m_config.readHeight
                    && std::count_if(page.lines.begin(), page.lines.end(),
                                     [](const QPointer<TextLine>& each) { return !each.isNull() && shows(*each); })
                        == 1;
                if (!onePicture && !tallerThanPage && line->height - line->marginBottom > bottom) {
                    m_picturesBelow.add("page " + std::to_string(number) + ": a picture line ends at "
                                        + std::to_string(line->height - line->marginBottom) + " > "
                                        + std::to_string(bottom) + ":" + lines);
                }
            }
            // A row that shows pictures in its cells (a part of it, when it is cut over pages) ends above the
            // bottom margin, and so does each of its pictures.
            const std::vector<const ElementArea*> pictures = rowPictures(*line);
            m_pictureRows += pictures.empty() ? 0 : 1;
            for (const ElementArea* picture : pictures) {
                if (picture->bottom > bottom
                    || (line->height > bottom && line->height - line->top <= m_config.readHeight)) {
                    m_picturesBelow.add("page " + std::to_string(number) + ": a row ending at "
                                        + std::to_string(line->height) + " shows a picture ending at "
                                        + std::to_string(picture->bottom) + " > " + std::to_string(bottom) + ":"
                                        + lines);
                    break;
                }
            }
        }
        // (A row that goes on from the page before, cut over pages, opens its page wherever the page before ends.)
        const bool wholeRow = first != nullptr && first->table != nullptr && page.startPosition.getElementIndex() == 0
            && first->height - first->top <= m_config.readHeight;
        const bool pictureRow = wholeRow && !rowPictures(*first).empty();
        if (first != nullptr && end->continues && (first->table == nullptr || pictureRow)
            && (end->picture || holdsPicture(*first) || pictureRow)) {
            ++m_pictureEnds;
            // The empty lines a paragraph's opening line breaks open stand above its first line that shows, below the
            // paragraph's top margin: the first of them is the next line.
            const TextLine* next = first;
            for (const QPointer<TextLine>& line : page.lines) {
                if (!line.isNull() && !line->roomGivenBack) {
                    next = line->paragraph == first->paragraph && line->table == nullptr ? line.data() : first;
                    break;
                }
            }
            const int32_t need = next->height - next->marginBottom - next->top;
            if (end->bottom + (end->row && first->table != nullptr ? 0 : end->spacing) + need <= bottom) {
                m_earlyEnds.add("page " + std::to_string(number - 1) + " ends at " + std::to_string(end->bottom)
                                + " though the next page's first line (" + std::to_string(need)
                                + " px) would have fitted:" + end->lines + "\n  then:" + lines);
            }
        }
        // A rule that opens a page (alone on it, or above a picture) stands there only where it would not have
        // fitted below the last line of the page before: it shows, and may as well close the section above it.
        const auto opening = std::find_if(page.lines.begin(), page.lines.end(), [](const QPointer<TextLine>& line) {
            return !line.isNull() && !line->roomGivenBack;
        });
        if (end->continues && opening != page.lines.end() && (*opening)->horizontalRule) {
            const int32_t need = (*opening)->height - m_config.upDownSpace;
            if (end->bottom + end->spacing + need <= bottom) {
                m_earlyEnds.add("page " + std::to_string(number - 1) + " ends at " + std::to_string(end->bottom)
                                + " though the rule opening the next page (" + std::to_string(need)
                                + " px) would have fitted:" + end->lines + "\n  then:" + lines);
            }
        }
        // The next line would stand below the page's last line, whether that shows something or not (the empty
        // lines of line breaks take their room).
        const TextLine* lowest = nullptr;
        for (const QPointer<TextLine>& line : page.lines) {
            lowest = line.isNull() ? lowest : line.data();
        }
        end->continues = last != nullptr && address(number + 1).blockIndex == address(number).blockIndex;
        if (end->continues) {
            end->bottom = lowest->height;
            end->spacing
                = lowest->spacingBelow >= 0 && lowest->table == nullptr ? lowest->spacingBelow : m_config.lineSpace;
            end->picture = holdsPicture(*last) || !rowPictures(*last).empty();
            end->row = lowest->table != nullptr;
            end->lines = lines;
        }
    }

    int m_pictureLines = 0;
    int m_pictureRows = 0; // table rows showing pictures
    Fault m_blankAmongPictures;
    Fault m_textOffPictures; // words beside a picture standing out of its height
    int32_t m_firstPicturePage = 0; // the first page that shows a picture among other lines
    int32_t m_firstPhotoPage = 0; // the first that shows a paragraph of pictures only among other lines
    int m_pictureEnds = 0;
    Fault m_earlyEnds;
    Fault m_picturesBelow;
};

TEST_P(TextPageServicePictureBookTest, PagesAtPicturesEndOnlyWhereTheNextLineNoLongerFits)
{
    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    TextPagePair& spread = *m_service->getTextPagePair();
    PageEnd end;
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPicturePage(page, spread.leftPage, &end);
        if (mode == 2 && page < pages) {
            readPicturePage(page + 1, spread.rightPage, &end);
        }
    }
    spread.clear();
    // Set LUMIVEL_SHOT_DIR to keep a picture of the first page that shows a picture among other lines, and the page
    // after it ("pictures-<book>-<case>.png"), and of the first that shows a paragraph of pictures only among
    // other lines ("pictures-<book>-<case>-alone.png").
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    const std::string name = typesetCaseName(::testing::TestParamInfo<TypesetCase>(GetParam(), 0));
    const std::pair<int32_t, const char*> kept[] = {{m_firstPicturePage, ""}, {m_firstPhotoPage, "-alone"}};
    for (const auto& [shot, suffix] : shots.isEmpty() ? std::vector<std::pair<int32_t, const char*>>()
                                                       : std::vector<std::pair<int32_t, const char*>>(
                                                           std::begin(kept), std::end(kept))) {
        if (shot == 0) {
            continue;
        }
        m_pageMode = 2;
        ASSERT_TRUE(prepare(shot));
        m_pageMode = mode;
        EXPECT_TRUE(saveSpread(*m_service, spread,
                               QDir(shots).filePath(QStringLiteral("pictures-%1%2.png")
                                                        .arg(QString::fromStdString(name), QLatin1String(suffix)))));
        spread.clear();
    }
    EXPECT_GT(m_pictureLines, 0);
    if (std::string(GetParam().book) == kCellPictures) {
        EXPECT_GT(m_pictureRows, 0);
    }
    EXPECT_EQ(m_earlyEnds.count, 0) << "of " << m_pictureEnds << " page ends at a picture:" << m_earlyEnds.seen.str();
    EXPECT_EQ(m_picturesBelow.count, 0) << "of " << m_pictureLines << " lines and " << m_pictureRows
                                        << " rows:" << m_picturesBelow.seen.str();
    EXPECT_EQ(m_blankAmongPictures.count, 0) << m_blankAmongPictures.seen.str();
    EXPECT_EQ(m_textOffPictures.count, 0) << "of " << m_pictureLines << " lines:" << m_textOffPictures.seen.str();
}

std::vector<TypesetCase> pictureBookCases()
{
    const char* const books[] = {"epub/georgia-pls-ssml.epub", "epub/childrens-literature.epub",
                                 "epub/israelsailing.epub", "epub/internallinks.epub",
                                 "epub/regime-anticancer-arabic.epub"};
    std::vector<TypesetCase> cases;
    for (const char* book : books) {
        const std::string name = book;
        // Every geometry on internallinks, whose formula pictures stand among lines all through the book; the
        // others (each of their pages takes its time under the sanitizers) on one page and two.
        const bool links = name == "epub/internallinks.epub";
        if (name != "epub/childrens-literature.epub") {
            cases.push_back({book, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 0, 0}});
        }
        if (links) {
            cases.push_back({book, 1, 0, 1, kDefaultReadingFace, {QSize(800, 900), 48, 0}});
            cases.push_back({book, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 60, 0}});
        }
        cases.push_back({book, 2, 0, 1, kDefaultReadingFace});
    }
    // Pictures several lines high beside text nine times as large that raises their line before or after them: the
    // line is as high as the taller of the two, not both, and a line that wraps away from the text is as high as the
    // picture that stays. On a narrow page a picture moves to the next line only where it does not fit within the
    // paragraph's margins, as a word.
    cases.push_back({kRaisedPictureLines, 1, 0, 1, "", {QSize(600, 800), 30, 0}});
    cases.push_back({kRaisedPictureLines, 2, 0, 1, kDefaultReadingFace, {QSize(700, 900), 55, 0}});
    cases.push_back({kTallPictures, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 41, 0}});
    // Pictures in centred paragraphs and before line breaks: a page ends before one only where its line, with the
    // paragraph's top margin, no longer fits.
    cases.push_back({kCentredPictures, 2, 0, 1, "", {QSize(200, 320), 20, 0}});
    cases.push_back({kCentredPictures, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 41, 0}});
    cases.push_back({kCentredPictures, 2, 0, 1, kDefaultReadingFace, {QSize(600, 800), 0, 0}});
    cases.push_back({kCentredPictures, 1, 0, 1, "", {QSize(1400, 1000), 72, 0}});
    // Words of text nine times as large wider than the line, cut, a picture inside their run: the text after the
    // run is set in the paragraph's size again, and the picture stands on the cut word's baseline; a line of such
    // text taller than the page stands alone on its page.
    cases.push_back({kTallPictures, 2, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 72, 0}});
    cases.push_back({kTallPictures, 1, 0, 1, "", {QSize(1400, 900), 90, 0}});
    // Pictures in table cells (alone, beside text, several, wider than the cell, taller than a page) and SVG
    // pictures that only a view box sizes: a row ends above the page's bottom margin, and a page ends before a row
    // only where it would not have fitted.
    cases.push_back({kCellPictures, 1, 0, 1, "", {QSize(240, 320), 20, 0}});
    cases.push_back({kCellPictures, 2, 0, 1, kDefaultReadingFace, {QSize(240, 320), 41, 0}});
    cases.push_back({kCellPictures, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 0, 0}});
    cases.push_back({kCellPictures, 2, 0, 1, "", {QSize(600, 800), 30, 0}});
    cases.push_back({kCellPictures, 2, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 72, 0}});
    // A block of one picture lower than a line of text, where the page's room is lower than that line: the page
    // reserves no line of text for it and keeps the picture.
    cases.push_back({kLonePictures, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 60, 0}});
    // So does the page for a block of two such pictures where the first one fits.
    cases.push_back({kLonePicturePairs, 2, 0, 1, "", {QSize(1240, 826), 90, 0}});
    // And for a block of one such picture that a line break ends.
    cases.push_back({kLonePictureBreaks, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 60, 0}});
    // A paragraph of words that ends with a line break, or as preformatted text with a line end, before such a
    // block: the empty line the break opens, where it no longer fits, stands on no page and takes no room, nor does
    // the line end open one, so the picture stands below the words where it fits.
    cases.push_back({kLonePicturesAfterBreaks, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 60, 0}});
    cases.push_back({kLonePicturesAfterBreaks, 2, 0, 1, "", {QSize(480, 320), 90, 0}});
    cases.push_back({kLonePicturesAfterCode, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), 60, 0}});
    // A picture alone in a run of larger text, and two pictures in nested runs of larger text, that move to the next
    // line: that line is as high as its pictures and the paragraph's text (the run's size sets nothing on it), and a
    // page ends before it only where it no longer fits.
    cases.push_back({kSizedRunPictures, 1, 0, 1, "", {QSize(320, 480), 48, 0}});
    cases.push_back({kNestedRunPictures, 1, 0, 1, kDefaultReadingFace, {QSize(600, 800), 60, 0}});
    // A picture in a link that opens its paragraph, on a page that no longer holds it with the paragraph's top margin:
    // the next page starts at the paragraph's start and shows that margin above it.
    cases.push_back({kLinkedPictures, 1, 0, 1, kDefaultReadingFace, {QSize(1400, 1000), 72, 0}});
    // Empty lines of closing line breaks that open a page, a picture paragraph below them that no longer fits
    // after them: their room comes back, the lowest drawn lower by the drop counted too, so the picture stays
    // above the bottom margin.
    cases.push_back({kDoubleBreakPictures, 1, 0, 1, "", {QSize(200, 300), 30, 0}});
    // A paragraph of words that opens with a line break after a picture: the empty line the break opens, with the
    // paragraph's top margin, stands above its words; the page ends before the paragraph only where that line no
    // longer fits.
    cases.push_back({kOpeningBreakWords, 1, 0, 1, "", {QSize(200, 300), 30, 0}});
    // Such paragraphs that end in two line breaks, a rule after them, then a picture: a page ends before the rule only
    // where the rule no longer fits below its last line.
    cases.push_back({kRuledBreakPictures, 2, 0, 1, "", {QSize(1400, 1000), 72, 0}});
    // Such a picture with a line break after it inside the larger run: the page ends before the words after the break
    // only where their line no longer fits.
    cases.push_back({kBrokenRunPictures, 1, 0, 1, "", {QSize(200, 300), 30, 0}});
    cases.push_back({kBrokenRunPictures, 2, 0, 1, "", {QSize(320, 480), 90, 0}});
    // So it does after a picture in a link with such a break right after it, after words or opening the paragraph.
    cases.push_back({kLinkedBreakPictures, 1, 0, 1, "", {QSize(240, 320), 48, 0}});
    cases.push_back({kLinkedBreakPictures, 2, 0, 1, kDefaultReadingFace, {QSize(320, 480), 90, 0}});
    // Such a picture opening its paragraph in the larger run, the break after it, on a page that no longer holds its
    // line: the next page starts at the paragraph's start and shows its top margin above that line.
    cases.push_back({kOpeningBreakPictures, 1, 0, 1, "", {QSize(200, 300), 30, 0}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServicePictureBookTest, ::testing::ValuesIn(pictureBookCases()),
                         typesetCaseName);

// Real books on low and narrow pages, in small and large text: the pages of each content file show every word of
// its paragraphs once, in order (the blanks a wrap drops and the hyphens of cut words aside). A table row cut over
// pages shows a part of each cell on each page: its words are read in the order of the row's elements.
class TextPageServiceEveryWordBookTest : public TextPageServiceTypesetTest
{
};

TEST_P(TextPageServiceEveryWordBookTest, EveryWordOfEachContentFileReachesItsPagesInOrder)
{
    using ParagraphKey = std::pair<int32_t, int32_t>; // block, paragraph
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    // What the pages of each content file show, in order: text, or the place of a table row.
    std::map<int32_t, std::vector<std::pair<QString, ParagraphKey>>> shown;
    std::map<ParagraphKey, std::map<int32_t, std::string>> rows; // the words of each row, by element
    Fault twice;
    // (Both pages of a spread in two-page mode; each line goes to the content file of its own paragraph.)
    for (int32_t first = 1; first <= pages; first += m_pageMode) {
        ASSERT_TRUE(prepare(first)) << "page " << first;
        std::vector<std::pair<int32_t, const TextPage*>> spreadPages {{first, &spread.leftPage}};
        if (m_pageMode == 2 && first < pages) {
            spreadPages.emplace_back(first + 1, &spread.rightPage);
        }
        for (const auto& [page, shownPage] : spreadPages) {
            for (const QPointer<TextLine>& line : shownPage->lines) {
                if (line.isNull() || line->paragraph.isNull()) {
                    continue;
                }
                const TextParagraphService& paragraph = *line->paragraph;
                std::vector<std::pair<QString, ParagraphKey>>& pieces = shown[paragraph.blockIndex];
                // The hyphen of a cut word is no element of its paragraph.
                const auto wordOfParagraph = [&paragraph](const QPointer<ElementArea>& area) -> const TextWordElement* {
                    const TextWordElement* word = area.isNull() ? nullptr : wordIn(*area);
                    return word != nullptr && paragraph.getParagraphElement(area->getElementIndex()) == area->element
                        ? word
                        : nullptr;
                };
                if (line->table != nullptr) {
                    const ParagraphKey key {paragraph.blockIndex, paragraph.paragraphIndex};
                    const auto [row, fresh] = rows.try_emplace(key);
                    if (fresh) {
                        pieces.emplace_back(QString(), key);
                    }
                    for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                            for (const QPointer<ElementArea>& area : cellLine) {
                                const TextWordElement* word = wordOfParagraph(area);
                                if (word != nullptr
                                    && !row->second.emplace(area->getElementIndex(), word->text).second) {
                                    twice.add("page " + std::to_string(page) + ": \"" + word->text + "\" of a row");
                                }
                            }
                        }
                    }
                    continue;
                }
                QString text;
                for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                    if (const TextWordElement* word = wordOfParagraph(area)) {
                        text += QString::fromStdString(word->text);
                    }
                }
                pieces.emplace_back(text, ParagraphKey {-1, -1});
            }
        }
    }
    spread.clear();
    EXPECT_EQ(twice.count, 0) << "words of table rows shown twice:" << twice.seen.str();
    for (int32_t block = 0; block < m_results->getHtmlFileCount(); ++block) {
        QString expected;
        for (int32_t index = 0; index < m_results->getParagraphCount(block); ++index) {
            TextParagraphService* paragraph = m_service->getTextParagraphService(Position(block, index, 0));
            ASSERT_NE(paragraph, nullptr);
            expected += nonBlank(paragraph->getText());
        }
        m_service->clearParagraphCache();
        QString laidOut;
        for (const auto& [text, row] : shown[block]) {
            if (row.first < 0) {
                laidOut += text;
                continue;
            }
            for (const auto& word : rows[row]) {
                laidOut += QString::fromStdString(word.second);
            }
        }
        SCOPED_TRACE("content file " + std::to_string(block));
        expectSameText(expected, nonBlank(laidOut));
    }
}

std::vector<TypesetCase> everyWordCases()
{
    // (The other books take 5 to 170 s each under the sanitizers at these sizes; they were read so by hand.)
    std::vector<TypesetCase> cases;
    for (const char* book : {"epub/wasteland.epub", "epub/haruko-html-jpeg.epub"}) {
        for (const QSize page : {QSize(200, 150), QSize(300, 200), QSize(240, 320)}) {
            for (const int32_t textSize : {0, 16, 30, 60}) {
                cases.push_back({book, 1, 0, 1, "", {page, textSize, 0}});
            }
        }
        // Two pages side by side, each as narrow as the pages above.
        for (const QSize spread : {QSize(400, 150), QSize(480, 320)}) {
            for (const int32_t textSize : {16, 60}) {
                cases.push_back({book, 2, 0, 1, "", {spread, textSize, 0}});
            }
        }
    }
    // Numbers that move on whole, are cut or keep their signs lose no character.
    for (const int32_t textSize : {16, 30}) {
        cases.push_back({kProseNumbers, 1, 0, 1, kDefaultReadingFace, {QSize(240, 320), textSize, 0}});
    }
    // Lines that larger text raises past the page's end move to the next page whole, and back when the text wraps.
    cases.push_back({kRunStarts, 1, 0, 1, "", {QSize(264, 344), 24, 0}});
    cases.push_back({kRunStarts, 2, 0, 1, kDefaultReadingFace, {QSize(540, 356), 36, 0}});
    // Pictures that a closing mark takes along to the next line, which then opens a page.
    cases.push_back({kMarkedPictures, 1, 0, 1, "", {QSize(240, 320), 30, 0}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceEveryWordBookTest, ::testing::ValuesIn(everyWordCases()),
                         typesetCaseName);

// Paragraphs of words holding characters beyond U+FFFF (emoji, Extension B ideographs, mathematical letters; as
// text and as character references), stored as surrogate pairs, on pages of a few lines, and a table cell holding
// them, its row cut over pages: pagination and the layout count each such character as one element, so that every
// page starts where the engine started it and the pages show each character once and in order.
class TextPageServiceSupplementaryBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        const char* const words[] = {"a\xF0\x9F\x98\x80z",
                                     "\xF0\xA0\xAE\x9F\xF0\xA0\x80\x80",
                                     "word",
                                     "\xF0\x9D\x91\xA5+\xF0\x9D\x91\xA6",
                                     "\xE4\xB8\x80\xF0\x9F\x8C\x8A",
                                     "end\xF0\x9F\x98\x80."};
        std::string body;
        for (int i = 0; i < 30; ++i) {
            std::string paragraph;
            for (int w = 0; w < 8 + i % 5; ++w) {
                paragraph += std::string(paragraph.empty() ? "" : " ") + words[(i + w) % 6];
            }
            m_expected += paragraph;
            body += "<p>" + paragraph + "</p>\n";
        }
        // The same characters written as character references.
        for (int i = 0; i < 12; ++i) {
            std::string paragraph;
            std::string source;
            for (int w = 0; w < 8 + i % 5; ++w) {
                paragraph += std::string(paragraph.empty() ? "" : " ") + "q\xF0\x9F\x98\x80r\xF0\xA0\x80\x80";
                source += std::string(source.empty() ? "" : " ") + "q&#x1F600;r&#131072;";
            }
            m_expected += paragraph;
            body += "<p>" + source + "</p>\n";
        }
        std::string cell;
        for (int w = 0; w < 40; ++w) {
            cell += std::string(cell.empty() ? "" : " ") + words[w % 6];
        }
        m_expected += cell;
        body += "<table><tr><td>" + cell + "</td></tr></table>\n";
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Beyond</title></head><body>\n"
                      + body + "</body></html>\n");
        ReaderGeometry geometry;
        geometry.pageSize = QSize(300, 180);
        geometry.textSize = 20;
        openBook(writeEpub(m_folder, "beyond.epub", members), 1, "supplementary-book", QString(), geometry);
    }

    std::string m_expected;
};

TEST_F(TextPageServiceSupplementaryBookTest, PagesShowEveryCharacterOnceInOrder)
{
    QString shown;
    int32_t pagesInParagraphs = 0;
    for (int32_t page = 1; page <= m_results->getTotalPageCount(); ++page) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        shown += pageText(m_service->getTextPagePair()->leftPage);
        Position start;
        m_results->getPageStartPosition(address(page), &start);
        pagesInParagraphs += start.getElementIndex() > 2 ? 1 : 0;
    }
    m_service->getTextPagePair()->clear();
    shown.remove(QLatin1Char(' '));
    QString expected = QString::fromStdString(m_expected);
    expected.remove(QLatin1Char(' '));
    EXPECT_GT(pagesInParagraphs, 5);
    const int32_t from = static_cast<int32_t>(shown.indexOf(expected.left(12)));
    ASSERT_GE(from, 0) << shown.toStdString();
    EXPECT_EQ(shown.mid(from, expected.size()).toStdString(), expected.toStdString());
}

// A chapter that is not well-formed (a stray "&", an unclosed break and picture, a mismatched end tag) reaches the
// pages whole, in the reader's default face, as its well-formed text would.
class TextPageServiceMalformedBookTest : public ReaderFontBookTest<int32_t>
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Faults</title></head><body><h1>A chapter with faults</h1>\n"
                  "<p>Beta AT&T Gamma, a stray ampersand &mdash; and an entity &rsquo;s worth.</p>\n"
                  "<p>An unclosed break<br>then the rest of the line.</p>\n"
                  "<p>A <em>mismatched</b> end tag, then more text.</p>\n"
                  "<p>Delta, the last paragraph, still shown.</p></body></html>\n");
        openBook(writeEpub(m_folder, "faults.epub", members), 2, "malformed-book");
    }
};

TEST_F(TextPageServiceMalformedBookTest, TheTextAfterEveryFaultReachesThePages)
{
    QString text;
    int32_t faultSpread = 0;
    for (int32_t page = 1; page <= m_results->getTotalPageCount(); page += 2) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        const TextPagePair& spread = *m_service->getTextPagePair();
        const QString shown = pageText(spread.leftPage) + pageText(spread.rightPage);
        if (faultSpread == 0 && shown.contains(QStringLiteral("Gamma"))) {
            faultSpread = page;
        }
        text += shown;
    }
    m_service->getTextPagePair()->clear();
    text.remove(QLatin1Char(' '));
    for (const char* expected :
         {"BetaAT&TGamma,astrayampersand\u2014andanentity\u2019sworth.", "Anunclosedbreakthentherestoftheline.",
          "Amismatchedendtag,thenmoretext.", "Delta,thelastparagraph,stillshown."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
    // Set LUMIVEL_SHOT_DIR to keep a picture of the spread that shows the chapter ("malformed-chapter.png").
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty() && faultSpread > 0) {
        ASSERT_TRUE(prepare(faultSpread));
        EXPECT_TRUE(saveSpread(*m_service, *m_service->getTextPagePair(),
                               QDir(shots).filePath(QStringLiteral("malformed-chapter.png"))));
        m_service->getTextPagePair()->clear();
    }
}

// A TXT book as the reader opens it, and the text its first chapter opens with.
struct OpeningCase
{
    const char* name;
    int32_t pageMode;
    const char* text; // the book's text, or null for the test book `book`
    const char* book;
    const char* title; // the first chapter's title
    const char* opening; // what stands before the title ("": nothing but blanks)
};

void PrintTo(const OpeningCase& test, std::ostream* out)
{
    *out << test.name << " in page mode " << test.pageMode;
}

const char kChapterText[] = "第一回 宴桃园豪杰三结义\n"
                            "　　滚滚长江东逝水，浪花淘尽英雄。是非成败转头空。青山依旧在，几度夕阳红。\n"
                            "　　话说天下大势，分久必合，合久必分。\n"
                            "第二回 张翼德怒鞭督邮\n"
                            "　　且说董卓字仲颖，陇西临洮人也。\n";

std::vector<OpeningCase> openingCases()
{
    const OpeningCase books[] = {
        {"TitleOnTheFirstLine", 0, "", nullptr, "第一回 宴桃园豪杰三结义", ""},
        {"BlankLinesBeforeTheTitle", 0, "\r\n\r\n", nullptr, "第一回 宴桃园豪杰三结义", ""},
        {"BlanksBeforeTheTitle", 0, "　　\n\t\n", nullptr, "第一回 宴桃园豪杰三结义", ""},
        {"TextBeforeTheTitle", 0, "三国演义\n", nullptr, "第一回 宴桃园豪杰三结义", "三国演义"},
        {"Sanguo", 0, nullptr, "txt/sanguo-utf8.txt", "第1章 宴桃园豪杰三结义 斩黄巾英雄首立功", ""},
    };
    std::vector<OpeningCase> cases;
    for (const OpeningCase& book : books) {
        for (const int32_t mode : {1, 2}) {
            OpeningCase test = book;
            test.pageMode = mode;
            cases.push_back(test);
        }
    }
    return cases;
}

// A TXT book opened and laid out in the reader's fonts and geometry, read from its first page: the first page is
// never blank, and the first chapter shows its title then its text on one page (the first one, unless text stands
// before the title). A text that opens with a chapter title (after blank lines at most) leaves block 0 empty; that
// block shows no page of its own.
class TextPageServiceOpeningTest : public ReaderFontBookTest<OpeningCase>
{
protected:
    void SetUp() override
    {
        const std::string path = GetParam().text != nullptr
            ? m_folder.writeFile("opening.txt", std::string(GetParam().text) + kChapterText)
            : m_folder.copyTestBook(GetParam().book);
        openBook(path, GetParam().pageMode, "opening-book");
    }
};

TEST_P(TextPageServiceOpeningTest, FirstChapterShowsItsTitleThenItsTextOnTheFirstPageAfterWhatStandsBefore)
{
    const OpeningCase& test = GetParam();
    ASSERT_GE(m_results->getTotalPageCount(), 2);
    // The first two pages as the reader shows them: page by page, or as the first spread.
    QString pages[2];
    TextPagePair& spread = *m_service->getTextPagePair();
    if (test.pageMode == 1) {
        for (int32_t page = 1; page <= 2; ++page) {
            ASSERT_TRUE(prepare(page)) << "page " << page;
            pages[page - 1] = nonBlank(pageText(spread.leftPage));
        }
    } else {
        ASSERT_TRUE(prepare(1));
        pages[0] = nonBlank(pageText(spread.leftPage));
        pages[1] = nonBlank(pageText(spread.rightPage));
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        if (!shots.isEmpty() && std::string(test.name) == "Sanguo") {
            // Set LUMIVEL_SHOT_DIR to keep a picture of sanguo's first spread ("opening-sanguo.png").
            EXPECT_TRUE(saveSpread(*m_service, spread, QDir(shots).filePath(QStringLiteral("opening-sanguo.png"))));
        }
    }
    spread.clear();

    const QString title = nonBlank(QString::fromUtf8(test.title));
    const QString opening = nonBlank(QString::fromUtf8(test.opening));
    const QString& chapterPage = opening.isEmpty() ? pages[0] : pages[1];
    EXPECT_FALSE(pages[0].isEmpty()) << "the first page is blank";
    if (!opening.isEmpty()) {
        EXPECT_EQ(pages[0].toStdString(), opening.toStdString());
    }
    // The title, then the text that follows it.
    EXPECT_TRUE(chapterPage.startsWith(title)) << chapterPage.left(40).toStdString();
    EXPECT_GT(chapterPage.size(), title.size() + 20) << chapterPage.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceOpeningTest, ::testing::ValuesIn(openingCases()),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) {
                             return std::string(info.param.name) + (info.param.pageMode == 1 ? "_onePage" : "_spreads");
                         });

// A chapter of sections that each hold a paragraph set at a line height of its own and a figure (a picture set to
// a share of the column's width, then its caption) whose block is set at a taller line height, paginated in the
// reader's default face at large text sizes and laid out page by page: what a page shows ends above its bottom
// margin, its lines stand at least the reader's spacing apart, and no page is left blank (a picture that fits a
// page only without its line's gap stands on the page where nothing shows yet, not on the next).
class TextPageServiceFigureBookTest : public TextPageServiceTypesetTest
{
protected:
    void SetUp() override
    {
        EpubMembers members = smallBook(3);
        ASSERT_TRUE(setPicture(members, "OEBPS/Images/figure.png", 229, 165, Qt::darkGreen));
        const std::string prose = "It were perhaps vain to surmise exactly why it was, that as respecting Starbuck, "
                                  "Ahab thus acted. It may have been a flash of honesty in him; or mere prudential "
                                  "policy which, under the circumstance, imperiously forbade the slightest symptom.";
        std::string body;
        for (int section = 1; section <= 60; ++section) {
            const std::string n = std::to_string(section);
            const std::size_t words = 20 + static_cast<std::size_t>(section * 37) % (prose.size() - 20);
            body += "<p class=\"tall\">" + prose.substr(0, words) + "</p>\n<div class=\"figure\"><img "
                    "src=\"../Images/figure.png\" alt=\"figure\"/><p class=\"caption\">Figure " + n + ".0</p></div>\n";
        }
        setMember(members, "OEBPS/Text/ch2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<title>Figures</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                  "</head><body>\n"
                      + body + "</body></html>\n");
        setMember(members, "OEBPS/Styles/book.css",
                  "p { margin: 0.3em 0; text-indent: 1em; line-height: 1.3em }\n"
                  "p.tall { margin-bottom: 0.2em; line-height: 1.6em }\n"
                  "div.figure { margin-left: 1.2em; line-height: 2em }\ndiv.figure img { width: 80% }\n");
        openBook(writeEpub(m_folder, "figures.epub", members), GetParam().pageMode, "figure-book",
                 QString::fromUtf8(GetParam().family), GetParam().geometry);
        m_latinFace = QStringLiteral("DejaVu Serif");
    }
};

TEST_P(TextPageServiceFigureBookTest, PagesOfFiguresAndCaptionsEndAboveTheBottomMargin)
{
    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    for (int32_t page = 1; page <= pages; page += mode) {
        ASSERT_TRUE(prepare(page)) << "page " << page;
        readPage(page, spread.leftPage, 0, address(page + 1));
        if (mode == 2 && page < pages) {
            readPage(page + 1, spread.rightPage, m_config.screenWidth, address(page + 2));
        }
    }
    spread.clear();
    EXPECT_EQ(m_belowMargin.count, 0) << "of " << m_readPages << " pages:" << m_belowMargin.seen.str();
    EXPECT_EQ(m_squeezed.count, 0) << "of " << m_spacedPages << " pages:" << m_squeezed.seen.str();
    EXPECT_EQ(m_blankPages.count, 0) << "of " << m_readPages
                                     << " pages, these show nothing:" << m_blankPages.seen.str();
}

INSTANTIATE_TEST_SUITE_P(Pages, TextPageServiceFigureBookTest,
                         ::testing::Values(TypesetCase {"figures", 1, 0, 1, kDefaultReadingFace,
                                                        {QSize(500, 700), 48, 0}},
                                           TypesetCase {"figures", 1, 0, 1, kDefaultReadingFace,
                                                        {QSize(700, 900), 30, 0}},
                                           TypesetCase {"figures", 1, 0, 1, kDefaultReadingFace,
                                                        {QSize(1400, 1000), 180, 0}},
                                           TypesetCase {"figures", 2, 0, 1, kDefaultReadingFace},
                                           TypesetCase {"figures", 1, 0, 1, "", {QSize(240, 320), 20, 0}}),
                         typesetCaseName);

} // namespace
