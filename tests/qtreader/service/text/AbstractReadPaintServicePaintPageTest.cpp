/*
 * Tests how the reader service paints a prepared spread and the helpers it measures text with.
 * Each test opens a generated EPUB through OpenedReadService, shows a page by its address, paints
 * it through a RecordingPainterService, and then checks the recorded draw calls: their order,
 * positions, fonts and counts. open() or a direct reset of m_opened must come before reader(),
 * because every helper reaches the service through m_opened. paint() sets the page, prepares it
 * and paints it, while paintAgain() only repaints the spread already prepared. The last tests call
 * the selection, highlight, width, font family and font size methods directly.
 */
#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextTable.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/OpenedReadService.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

// One page's size. The painted image is twice this width, so that the right page of a two-page
// spread fits.
constexpr int kPageWidth = 320;
constexpr int kPageHeight = 400;
// Used twice: in the stylesheet as the paragraph background, and in the lineBackground matcher,
// which uses it to tell paragraph background rectangles apart from every other rectangle.
const QString kBoxColour = QStringLiteral("#ffee00");

// Encodes a solid one-colour picture of the given size as PNG bytes in memory, returned as a
// std::string so that setMember can store it as a book member.
std::string pngOf(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(QStringLiteral("#3070c0")));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The save writes through the QBuffer into bytes, so the buffer must stay open in write mode
    // until this call returns.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// smallBook with a background picture on every chapter body and a background colour on every paragraph.
std::string paintedBook(const TempFolder& folder)
{
    // Takes smallBook(6) and replaces its stylesheet, so that every page has a background picture
    // and every paragraph line has a coloured rectangle to find among the draw calls.
    EpubMembers members = smallBook(6);
    setMember(members, "OEBPS/Styles/book.css",
              "body { background-image: url(../Images/bg.png); }\np { text-indent: 1em; background-color: "
                  + kBoxColour.toStdString() + "; }\n");
    // The picture's member path matches the url() in the stylesheet above, read relative to the
    // Styles folder.
    setMember(members, "OEBPS/Images/bg.png", pngOf(QSize(40, 30)));
    return writeEpub(folder, "painted.epub", members);
}

// The index of the first call that matches; -1 when none does.
template<typename Match>
int indexOf(const std::vector<RecordingPainterService::Call>& calls, Match match)
{
    // A linear scan that returns the first match only. Later matches of the same kind never move
    // the index, so the order test compares where each kind of call first appears.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (match(calls[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isPageNumber(const RecordingPainterService::Call& call)
{
    // Page numbers are the only draw calls whose text has the form digits, space, slash, space,
    // digits, for example "3 / 15". The expression is compiled once, on the first call.
    static const QRegularExpression number(QStringLiteral("^\\d+ / \\d+$"));
    return call.name == QLatin1String("drawText") && number.match(call.text).hasMatch();
}

// Fixture for the painting tests. Each test either calls open() or builds m_opened itself when it
// needs a book of its own.
class AbstractReadPaintServicePaintPageTest : public ::testing::Test
{
protected:
    // pageMode is 1 or 2, the number of pages per spread, and is passed through to
    // OpenedReadService.
    void open(int32_t pageMode)
    {
        m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, kPageHeight), pageMode);
        ASSERT_TRUE(m_opened->open(paintedBook(m_folder)));
        // The geometry is read after the book opens, so that the margins the matchers use
        // (screenWidth, leftRightSpace, upDownSpace, screenHeight) are the ones the layout used.
        m_geometry = m_opened->config().getReadAreaConfig();
    }

    AbstractReadPaintService& reader() { return m_opened->reader(); }

    // Shows `page` and paints the spread; the calls in order.
    std::vector<RecordingPainterService::Call> paint(const PageAddress& page, int32_t pageMode)
    {
        // The result of setPageIndex is not checked, so callers pass addresses the book has.
        reader().setPageIndex(page);
        reader().preparePageByPageIndex();
        return paintAgain(pageMode);
    }

    std::vector<RecordingPainterService::Call> paintAgain(int32_t pageMode)
    {
        // The width is doubled, so that in two-page mode the right page (drawn from x =
        // screenWidth) lands inside the image.
        QImage image(kPageWidth * 2, kPageHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        // The same pageMode is passed as the one the service was opened with, so that one-page and
        // two-page drawing match the layout.
        reader().paintPage(&recorder, pageMode);
        return recorder.calls();
    }

    // Selects from the first word of the left page to its tenth.
    void selectOnLeftPage()
    {
        TextPagePair* spread = reader().getTextPagePair();
        std::vector<QPointer<ElementArea>> words;
        // Gathers the left page's word areas in line order. Index 0 is the page's first area and
        // index 9 its tenth.
        for (const QPointer<TextLine>& line : spread->leftPage.lines) {
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                words.push_back(area);
            }
        }
        // A fatal assertion in a helper returns only from the helper, so a caller that goes on
        // after a failed assertion here runs without a selection.
        ASSERT_GE(words.size(), 10u);
        reader().startSelection(words.front());
        // The selection runs from the first area to the tenth, both included. The selection test
        // below finds ten characters in it.
        reader().getTextSelection()->setEndPosition(words[9].data());
    }

    TempFolder m_folder;
    std::unique_ptr<OpenedReadService> m_opened;
    ReadAreaConfig m_geometry;
};

TEST_F(AbstractReadPaintServicePaintPageTest, PaintsEachPageInTheFixedOrderAndTheRightPageShifted)
{
    // Two-page mode with a finished parse, so that page numbers are drawn, and with a selection,
    // so that the overlay step draws something to find.
    open(2);
    reader().setParseFinished(true);
    reader().setPageIndex(PageAddress(0, 0));
    reader().preparePageByPageIndex();
    selectOnLeftPage();
    const std::vector<RecordingPainterService::Call> calls = paintAgain(2);

    // w is the offset of the right page. l and u are the side and top margins that the page's
    // picture and text are placed by.
    const int w = m_geometry.screenWidth;
    const int l = m_geometry.leftRightSpace;
    const int u = m_geometry.upDownSpace;
    const QString hint = m_opened->handler().helpText;
    // The background picture is drawn as part of a pixmap whose top-left corner is at the page's
    // offset plus the side margin, and at the top margin. For the right page that is x = w + l.
    const auto background = [&](int x) {
        return [=](const RecordingPainterService::Call& c) {
            return c.name == QLatin1String("drawPixmapPart") && c.numbers[0] == x && c.numbers[1] == u;
        };
    };
    // The progress line is a rectangle 5 px high whose top is 5 px above the bottom of the screen.
    // The last assertion shows that only one is drawn per spread.
    const auto progress = [&](const RecordingPainterService::Call& c) {
        return c.name == QLatin1String("drawRect") && c.numbers[1] == m_geometry.screenHeight - 5 && c.numbers[3] == 5;
    };
    // A paragraph background is a rectangle in the stylesheet's colour that starts within the
    // page's horizontal span [x, x + w).
    const auto lineBackground = [&](int x) {
        return [=](const RecordingPainterService::Call& c) {
            return c.name == QLatin1String("drawRect") && c.numbers[0] >= x && c.numbers[0] < x + w
                && c.brush.color() == QColor(kBoxColour);
        };
    };
    // The selection overlay is the only rectangle drawn with a brush alpha of 180.
    const auto selection = [&](const RecordingPainterService::Call& c) {
        return c.name == QLatin1String("drawRect") && c.brush.color().alpha() == 180;
    };
    const auto pageNumber = [&](int x) {
        return [=](const RecordingPainterService::Call& c) {
            return isPageNumber(c) && c.point.x() >= x && c.point.x() < x + w;
        };
    };
    // Text is told apart from page numbers and the hint by being single characters drawn within
    // the page's side margins.
    const auto text = [&](int x) {
        return [=](const RecordingPainterService::Call& c) {
            return c.name == QLatin1String("drawText") && c.text.size() == 1 && c.point.x() >= x + l
                && c.point.x() < x + w - l;
        };
    };
    // The hint is the handler's helpText, drawn exactly at the page's left margin.
    const auto bookmarkHint = [&](int x) {
        return [=](const RecordingPainterService::Call& c) {
            return c.name == QLatin1String("drawText") && c.text == hint && c.point.x() == x + l;
        };
    };

    // Each entry holds the index of the first matching call. The loop requires each one to be
    // found and to come after the one before it, so the left page, overlays included, is painted
    // entirely before the right one begins.
    const std::vector<std::pair<const char*, int>> order = {
        {"left background picture", indexOf(calls, background(l))},
        {"progress", indexOf(calls, progress)},
        {"left line backgrounds", indexOf(calls, lineBackground(0))},
        {"overlays", indexOf(calls, selection)},
        {"left page number", indexOf(calls, pageNumber(0))},
        {"left text", indexOf(calls, text(0))},
        {"left bookmark hint", indexOf(calls, bookmarkHint(0))},
        {"right background picture", indexOf(calls, background(w + l))},
        {"right line backgrounds", indexOf(calls, lineBackground(w))},
        {"right page number", indexOf(calls, pageNumber(w))},
        {"right text", indexOf(calls, text(w))},
        {"right bookmark hint", indexOf(calls, bookmarkHint(w))},
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i].first);
        EXPECT_GE(order[i].second, 0);
        if (i > 0) {
            // Strictly greater: two steps matching the same first call would mean the two matchers
            // cannot be told apart.
            EXPECT_GT(order[i].second, order[i - 1].second);
        }
    }
    // The progress line belongs to the left page only.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), progress), 1);
}

// The bookmark hint stands in the top margin at every text size: nothing of it reaches the first line. It is one
// pixel smaller than the text, or as much smaller as the margin needs, whatever size it had before.
TEST_F(AbstractReadPaintServicePaintPageTest, TheBookmarkHintStaysInTheTopMargin)
{
    // One-page mode, so the only hint is the left page's.
    open(1);
    const QString hint = m_opened->handler().helpText;
    // The sizes go up and then back down to 18 and up again. This checks that the hint's size is
    // worked out from the current size each time, not from the size it had after the last paint.
    for (const int size : {18, 30, 44, 18, 44}) {
        SCOPED_TRACE(size);
        m_opened->config().setTextSize(size);
        const std::vector<RecordingPainterService::Call> calls = paint(PageAddress(1, 0), 1);
        const int found = indexOf(calls, [&](const RecordingPainterService::Call& c) {
            return c.name == QLatin1String("drawText") && c.text == hint;
        });
        ASSERT_GE(found, 0);
        const RecordingPainterService::Call& call = calls[static_cast<std::size_t>(found)];
        const QFontMetrics metrics(call.font);
        // The hint's descent below its baseline must end inside the top margin, and its ascent
        // above the baseline must not rise past the top of the image.
        EXPECT_LE(qRound(call.point.y()) + metrics.descent(), m_geometry.upDownSpace);
        EXPECT_GE(qRound(call.point.y()) - metrics.ascent(), 0);
        // Works out the size the hint is expected to have. The loop starts one pixel below the
        // text size and goes down while the bold face is not shorter than the top margin, stopping
        // at 10. For size 18 that is 17 if a bold 17 px font is shorter than the margin, otherwise
        // 16, and so on. The size is never below 10.
        QFont fitting(m_opened->config().getFontName());
        fitting.setBold(true);
        int pixelSize = size - 1;
        for (; pixelSize > 10; --pixelSize) {
            fitting.setPixelSize(pixelSize);
            if (QFontMetrics(fitting).height() < m_geometry.upDownSpace) {
                break;
            }
        }
        EXPECT_EQ(call.font.pixelSize(), pixelSize);
    }
}

// The hint is drawn in the reader's face, bold, whatever the page drew last: here every page ends in CJK
// characters, drawn in a CJK face, while the reader has no face of its own (the application font's).
TEST_F(AbstractReadPaintServicePaintPageTest, TheBookmarkHintIsDrawnInTheReadersFaceWhateverThePageDrewLast)
{
    // Every chapter gets two paragraphs that end in CJK characters, so that the last text drawn on
    // each page before the hint is in a CJK face.
    EpubMembers members = smallBook(6);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        std::vector<std::string> paragraphs;
        for (int p = 0; p < 2; ++p) {
            paragraphs.push_back("Paragraph " + std::to_string(p) + " of a short chapter, \u5b8c\u3002");
        }
        setMember(members, "OEBPS/Text/ch" + std::to_string(chapter) + ".xhtml",
                  xhtmlChapter("Chapter " + std::to_string(chapter), paragraphs));
    }
    // A book of its own, so the fixture's open() is not used here.
    m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, kPageHeight), 1);
    ASSERT_TRUE(m_opened->open(writeEpub(m_folder, "cjk-ends.epub", members)));
    const QString face = m_opened->config().getFontName();
    const QString hint = m_opened->handler().helpText;
    int hints = 0;
    // Paints the first page of each of the three chapters. Each page must draw exactly one hint,
    // giving three in all.
    for (int32_t block = 0; block < 3; ++block) {
        SCOPED_TRACE(block);
        const std::vector<RecordingPainterService::Call> calls = paint(PageAddress(block, 0), 1);
        for (const RecordingPainterService::Call& call : calls) {
            if (call.name == QLatin1String("drawText") && call.text == hint) {
                ++hints;
                // The expected family is whatever PainterService::textFont returns for the
                // reader's face in bold. Comparing the family strings makes an empty reader face
                // work too.
                EXPECT_EQ(call.font.family().toStdString(),
                          PainterService::textFont(1, face, true, QFont::StyleNormal).family().toStdString());
                EXPECT_EQ(call.font.weight(), QFont::Bold);
            }
        }
    }
    EXPECT_EQ(hints, 3);
}

// List markers, and the marker of an item that holds only a table, are drawn in the face the item's text takes for
// the same characters (numbers in the Latin face, ideographic numbers in the CJK face), whatever the page drew
// before them: here every other item ends in CJK characters, drawn in the CJK face, the others in Latin words. In
// the reader's own face (none: the application font's) and in the app's default face.
TEST_F(AbstractReadPaintServicePaintPageTest, ListMarkersAreDrawnInTheFaceOfTheItemsText)
{
    EpubMembers members = smallBook(1);
    std::string items;
    std::string ideographic;
    std::string tables;
    // Even items end in CJK characters and odd ones in Latin words, so that the face changes from
    // one item to the next. The three lists are a decimal list, an ideographic list and a list of
    // items holding only tables.
    for (int i = 0; i < 4; ++i) {
        const std::string end = i % 2 == 0 ? " \u5b8c\u3002" : " end";
        items += "<li>Item" + end + "</li>";
        ideographic += "<li>Entry" + end + "</li>";
        tables += "<li><table><tr><td>Cell" + end + "</td><td>More" + end + "</td></tr></table></li>";
    }
    setMember(members, "OEBPS/Text/ch2.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Lists</title></head><body><p>Before \u5b8c\u3002</p><ol>"
                  + items + "</ol><ol style=\"list-style-type: cjk-ideographic\">" + ideographic + "</ol><ol>" + tables
                  + "</ol></body></html>\n");
    // (A page tall enough for the whole chapter.)
    m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, 3 * kPageHeight), 1);
    ASSERT_TRUE(m_opened->open(writeEpub(m_folder, "lists.epub", members)));
    ASSERT_EQ(m_opened->pagesOfBlock(1), 1);
    static const QRegularExpression latinMarker(QStringLiteral("^[0-9]+\\.$"));
    // An ideographic marker is a single character from the set the expression lists, while a
    // decimal marker is digits followed by a dot.
    static const QRegularExpression cjkMarker(QStringLiteral("^[\u4e00\u4e8c\u4e09\u56db]$"));
    // The empty name leaves the reader with no face of its own. The named face is the app's
    // default face.
    for (const char* face : {"", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(face);
        m_opened->config().setFontName(QString::fromUtf8(face));
        std::vector<RecordingPainterService::Call> calls;
        // Collects every non-empty text draw of the chapter. With one page, the loop runs once.
        for (int32_t page = 0; page < m_opened->pagesOfBlock(1); ++page) {
            const std::vector<RecordingPainterService::Call> drawn = paint(PageAddress(1, page), 1);
            std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(calls),
                         [](const RecordingPainterService::Call& call) {
                             return call.name == QLatin1String("drawText") && !call.text.isEmpty();
                         });
        }
        // The faces the chapter's own letters are drawn in.
        QString latinFace;
        QString cjkFace;
        // The families the chapter's own letters use. The last call of each kind decides, and both
        // kinds must be found and must differ, or the marker checks below would prove nothing.
        for (const RecordingPainterService::Call& call : calls) {
            if (call.text.size() == 1 && call.text.at(0).isLetter() && call.text.at(0).unicode() < 0x80) {
                latinFace = call.font.family();
            } else if (call.text == QStringLiteral("\u5b8c")) {
                cjkFace = call.font.family();
            }
        }
        ASSERT_FALSE(latinFace.isEmpty());
        ASSERT_FALSE(cjkFace.isEmpty());
        ASSERT_NE(latinFace, cjkFace);
        int latinMarkers = 0;
        int cjkMarkers = 0;
        for (const RecordingPainterService::Call& call : calls) {
            if (latinMarker.match(call.text).hasMatch()) {
                ++latinMarkers;
                EXPECT_EQ(call.font.family().toStdString(), latinFace.toStdString()) << call.text.toStdString();
            } else if (cjkMarker.match(call.text).hasMatch()) {
                ++cjkMarkers;
                EXPECT_EQ(call.font.family().toStdString(), cjkFace.toStdString()) << call.text.toStdString();
            }
        }
        // Four items of each list; each table's marker stands once.
        EXPECT_EQ(latinMarkers, 8);
        EXPECT_EQ(cjkMarkers, 4);
    }
}

// A list marker is drawn in the face of its item, not in that of a word the item opens with: items opening with
// code, a span in another family or an italic word number on in the face the plain items' markers and words take;
// so do items holding only a table whose first cell opens with code, is set in another family, or whose table is.
TEST_F(AbstractReadPaintServicePaintPageTest, AListMarkerIsDrawnInItsItemsFaceWhateverWordTheItemOpensWith)
{
    // Nine items. Four open with plain text, code, a monospace span or an italic word. One holds
    // only code. Three hold only a table whose first cell starts with code, whose cell is
    // monospace, or whose whole table is monospace.
    EpubMembers members = smallBook(1);
    setMember(members, "OEBPS/Text/ch2.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Lists</title></head><body><ol><li>Plain item</li><li><code>grep</code> finds words</li>"
              "<li><span style=\"font-family: monospace\">mono</span> span</li><li><i>Italic</i> word</li>"
              "<li>Plain again</li><li><code>code</code></li>"
              "<li><table><tr><td><code>grep</code> in a cell</td><td>More</td></tr></table></li>"
              "<li><table><tr><td style=\"font-family: monospace\">mono</td></tr></table></li>"
              "<li><table style=\"font-family: monospace\"><tr><td>Table</td></tr></table></li></ol></body></html>\n");
    m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, 3 * kPageHeight), 1);
    ASSERT_TRUE(m_opened->open(writeEpub(m_folder, "lists.epub", members)));
    ASSERT_EQ(m_opened->pagesOfBlock(1), 1);
    static const QRegularExpression marker(QStringLiteral("^[0-9]+\\.$"));
    for (const char* face : {"", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(face);
        m_opened->config().setFontName(QString::fromUtf8(face));
        // The "P" of "Plain item" is the first capital P drawn, and gives the face a plain item's
        // text takes.
        QString plainFace; // the face of the first plain item's first letter
        std::map<QString, QString> markerFaces;
        for (const RecordingPainterService::Call& call : paint(PageAddress(1, 0), 1)) {
            if (call.name != QLatin1String("drawText")) {
                continue;
            }
            if (plainFace.isEmpty() && call.text == QStringLiteral("P")) {
                plainFace = call.font.family();
            } else if (marker.match(call.text).hasMatch()) {
                // Keyed by the marker text, so each of "1." to "9." counts once. Nine keys mean
                // every item drew its marker.
                markerFaces[call.text] = call.font.family();
            }
        }
        ASSERT_FALSE(plainFace.isEmpty());
        ASSERT_EQ(markerFaces.size(), 9u);
        for (const auto& [text, family] : markerFaces) {
            // Every marker, whatever its item opens with, must take the plain item's face.
            EXPECT_EQ(family.toStdString(), plainFace.toStdString()) << "marker " << text.toStdString();
        }
    }
}

// The numbers of a list stand on the page at large text sizes, in a list read left to right and in one read right
// to left (whose markers stand right of their items), clear of their items' words: twelve items, so that "10." and
// later are wider still. Where the indent has no room for a number at the item's size, it is drawn smaller.
TEST_F(AbstractReadPaintServicePaintPageTest, ListNumbersStayOnThePageAtLargeTextSizesInEitherDirection)
{
    constexpr int kWidth = kPageWidth;
    static const QRegularExpression marker(QStringLiteral("^[0-9]+\\.$"));
    for (const bool rightToLeft : {false, true}) {
        for (const int size : {18, 48, 96, 120}) {
            SCOPED_TRACE(testing::Message() << (rightToLeft ? "right to left" : "left to right") << " at " << size);
            EpubMembers members = smallBook(1);
            std::string items;
            // Twelve items, so that the markers from "10." on have two digits and are wider than
            // the indent left for one.
            for (int i = 0; i < 12; ++i) {
                // The right-to-left items use a word in a right-to-left script, and the html
                // element then gets dir="rtl".
                items += rightToLeft ? "<li>\u05E9\u05DC\u05D5\u05DD</li>" : "<li>Word</li>";
            }
            setMember(members, "OEBPS/Text/ch2.xhtml",
                      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/"
                                  "xhtml\"")
                          + (rightToLeft ? " dir=\"rtl\"" : "") + "><head><title>List</title></head><body><ol>" + items
                          + "</ol></body></html>\n");
            // A fresh service for each case, with the face and size set before opening, so that
            // pagination uses them.
            m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kWidth, kPageHeight), 1);
            m_opened->config().setFontName(QStringLiteral("WenQuanYi Micro Hei"));
            m_opened->config().setTextSize(size);
            // The direction and size are in the file name, so that each case writes its own EPUB
            // in the shared folder.
            const std::string name = "list-" + std::to_string(rightToLeft) + "-" + std::to_string(size) + ".epub";
            ASSERT_TRUE(m_opened->open(writeEpub(m_folder, name, members)));
            int markers = 0;
            for (int32_t page = 0; page < m_opened->pagesOfBlock(1); ++page) {
                const std::vector<RecordingPainterService::Call> calls = paint(PageAddress(1, page), 1);
                // A call's horizontal span runs from its x to x plus the font's advance for its
                // text. Markers and words are compared by these spans.
                const auto extent = [](const RecordingPainterService::Call& call) {
                    return std::make_pair(call.point.x(),
                                          call.point.x() + QFontMetrics(call.font).horizontalAdvance(call.text));
                };
                for (const RecordingPainterService::Call& call : calls) {
                    if (call.name != QLatin1String("drawText") || !marker.match(call.text).hasMatch()) {
                        continue;
                    }
                    ++markers;
                    const auto [left, right] = extent(call);
                    // The whole marker must lie on the page, from 0 to the page width.
                    EXPECT_TRUE(left >= 0 && right <= kWidth)
                        << call.text.toStdString() << " drawn from " << left << " to " << right << " on a page "
                        << kWidth << " px wide";
                    // The item's words on the marker's baseline.
                    for (const RecordingPainterService::Call& word : calls) {
                        if (word.name == QLatin1String("drawText") && word.point.y() == call.point.y()
                            && !marker.match(word.text).hasMatch()) {
                            const auto [wordLeft, wordRight] = extent(word);
                            EXPECT_TRUE(rightToLeft ? left >= wordRight : right <= wordLeft)
                                << call.text.toStdString() << " drawn from " << left << " to " << right << " over "
                                << word.text.toStdString() << " at " << wordLeft << " to " << wordRight;
                        }
                    }
                }
            }
            // All twelve markers must be found, over however many pages the list takes at this
            // size.
            EXPECT_EQ(markers, 12);
        }
    }
}

// Every paragraph of a list item read right to left stands as far from the column's right edge as the same
// paragraph read left to right stands from its left edge: the item's first paragraph, later paragraphs, text after
// a list nested in the item, items of the nested list, a paragraph setting a margin of its own.
TEST_F(AbstractReadPaintServicePaintPageTest, EveryParagraphOfAnItemReadRightToLeftTakesItsIndentOnTheRight)
{
    // One word per paragraph, so that each is one line.
    const auto chapter = [](bool rightToLeft, const std::vector<std::string>& w) {
        // Builds a four-item list holding eight one-word paragraphs. There are plain item
        // paragraphs, an item's bare text followed by a paragraph, a nested list between
        // paragraphs, and a bordered paragraph next to one with its own unequal side margins. The
        // bordered item and paragraph add boxes.
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"")
            + (rightToLeft ? " dir=\"rtl\"" : "")
            + "><head><title>List</title><style>p { text-indent: 0; margin: 0 } .boxed { border: 2px solid black "
              "}</style></head><body><ol><li><p>"
            + w[0] + "</p><p>" + w[1] + "</p></li><li class=\"boxed\">" + w[2] + "<p>" + w[3] + "</p></li><li><p>"
            + w[4] + "</p><ol><li><p>" + w[5] + "</p><p>" + w[6] + "</p></li></ol><p>" + w[7]
            + "</p></li><li><p class=\"boxed\">" + w[0] + "</p><p style=\"margin-left: 1em; margin-right: 3em\">" + w[1]
            + "</p></li></ol></body></html>\n";
    };
    const std::vector<std::string> latin = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    const std::vector<std::string> hebrew = {
        "\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD", "\u05D0\u05D7\u05D3", "\u05E9\u05E0\u05D9\u05D9\u05DD",
        "\u05E9\u05DC\u05D5\u05E9", "\u05D0\u05E8\u05D1\u05E2", "\u05D7\u05DE\u05E9", "\u05E9\u05E9"};
    // Per line of the page: how far its words stand from the column's edge the line starts at; and the boxes drawn.
    std::vector<std::vector<int>> insets;
    std::vector<std::vector<QRect>> boxes;
    for (const bool rightToLeft : {false, true}) {
        EpubMembers members = smallBook(1);
        setMember(members, "OEBPS/Text/ch2.xhtml", chapter(rightToLeft, rightToLeft ? hebrew : latin));
        m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, 3 * kPageHeight), 1);
        m_opened->config().setFontName(QStringLiteral("WenQuanYi Micro Hei"));
        ASSERT_TRUE(m_opened->open(writeEpub(m_folder, rightToLeft ? "rtl.epub" : "ltr.epub", members)));
        ASSERT_EQ(m_opened->pagesOfBlock(1), 1);
        paint(PageAddress(1, 0), 1);
        const ReadAreaConfig area = m_opened->config().getReadAreaConfig();
        insets.emplace_back();
        boxes.emplace_back();
        for (const QPointer<TextLine>& line : reader().getTextPagePair()->leftPage.lines) {
            // Only bordered lines with a block rectangle are kept, in line order, so that the two
            // directions can be compared box by box.
            if (line->hasBorder && line->blockRect != nullptr) {
                boxes.back().push_back(*line->blockRect);
            }
            // Starts from the extremes, so that a line without words keeps left > right and is
            // skipped below.
            int left = INT_MAX;
            int right = INT_MIN;
            for (const QPointer<ElementArea>& word : line->textElementAreaList) {
                left = std::min(left, word->left);
                right = std::max(right, word->right);
            }
            if (left <= right) {
                EXPECT_EQ(line->rightToLeft, rightToLeft);
                // A right-to-left inset is measured from the column's right edge (side margin plus
                // read width) back to the rightmost word. A left-to-right inset is measured from
                // the side margin to the leftmost word. For example, with a margin of 20, a width
                // of 280 and a right edge of 270, the inset is 30.
                insets.back().push_back(rightToLeft ? area.leftRightSpace + area.readWidth - right
                                                    : left - area.leftRightSpace);
            }
        }
    }
    // Ten lines, one per paragraph or bare text: two in the first item, two in the second, four in
    // the third (its nested list included) and two in the last.
    ASSERT_EQ(insets[0].size(), 10u);
    for (std::size_t i = 0; i < insets[0].size(); ++i) {
        EXPECT_EQ(insets[1][i], insets[0][i]) << "line " << i << " of the list";
    }
    // The boxes of a bordered item and a bordered paragraph in an item span the column whichever way they read.
    EXPECT_FALSE(boxes[0].empty());
    // The boxes must be the same rectangles in both directions, so they span the same column.
    EXPECT_EQ(boxes[1], boxes[0]);
}

// A list whose items each hold only a table: every item's marker stands once, by its table's first row, also on
// a page that opens with that row (the table's start, which shows nothing, ended the page before).
TEST_F(AbstractReadPaintServicePaintPageTest, ATableItemsMarkerStandsAlsoWhereItsTableOpensAPage)
{
    EpubMembers members = smallBook(1);
    constexpr int kItems = 12;
    std::string items;
    for (int i = 0; i < kItems; ++i) {
        // Each item is a two-row table. With twelve of them at the normal height the list runs
        // over several pages, so some page opens with a table row.
        items += "<li><table><tr><td>Cell of item " + std::to_string(i + 1) + "</td><td>Its second cell</td></tr>"
            + "<tr><td>Second row</td><td>Of the table</td></tr></table></li>";
    }
    setMember(members, "OEBPS/Text/ch2.xhtml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Tables</title></head><body><ol>"
                  + items + "</ol></body></html>\n");
    m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, kPageHeight), 1);
    ASSERT_TRUE(m_opened->open(writeEpub(m_folder, "table-items.epub", members)));
    static const QRegularExpression marker(QStringLiteral("^[0-9]+\\.$"));
    QStringList markers;
    int openingRows = 0; // pages that open with an item's first row
    for (int32_t page = 0; page < m_opened->pagesOfBlock(1); ++page) {
        SCOPED_TRACE(page);
        for (const RecordingPainterService::Call& call : paint(PageAddress(1, page), 1)) {
            if (call.name == QLatin1String("drawText") && marker.match(call.text).hasMatch()) {
                markers.append(call.text);
            }
        }
        const TextPage& shown = reader().getTextPagePair()->leftPage;
        // The page's first line that shows something: a table row or a line with words. Null and
        // empty lines are skipped.
        const auto first = std::find_if(shown.lines.begin(), shown.lines.end(), [](const QPointer<TextLine>& line) {
            return !line.isNull() && (line->table != nullptr || !line->textElementAreaList.empty());
        });
        // Counts pages whose first shown line is row 0 of a table, which are the pages where the
        // marker must appear even though the table's start ended the page before.
        openingRows
            += first != shown.lines.end() && (*first)->table != nullptr && (*first)->table->rowIndex == 0 ? 1 : 0;
    }
    QStringList expected;
    for (int i = 1; i <= kItems; ++i) {
        expected.append(QStringLiteral("%1.").arg(i));
    }
    // The markers joined in drawing order must be exactly "1." to "12.", so no marker is left out
    // and none is drawn twice on a page that continues a table.
    EXPECT_EQ(markers.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    EXPECT_GT(openingRows, 0) << "no page opens with an item's table";
}

TEST_F(AbstractReadPaintServicePaintPageTest, PageNumbersAppearOnceTheBookIsParsed)
{
    // Two-page mode, so one page number per page and two per spread.
    open(2);
    for (const bool parsed : {false, true}) {
        SCOPED_TRACE(parsed);
        reader().setParseFinished(parsed);
        const std::vector<RecordingPainterService::Call> calls = paint(PageAddress(1, 0), 2);
        QStringList numbers;
        for (const RecordingPainterService::Call& call : calls) {
            if (isPageNumber(call)) {
                numbers.append(call.text);
            }
        }
        const int total = reader().getParseFinishData()->getTotalPageCount();
        // The spread's pages in the whole book, counted from 1.
        const int first = reader().getParseFinishData()->getGlobalPageIndex(PageAddress(1, 0));
        ASSERT_GT(first, 1);
        // Before the parse finishes no number is drawn. After it, each page shows its own number
        // over the book's total.
        EXPECT_EQ(numbers,
                  parsed ? QStringList({QStringLiteral("%1 / %2").arg(first).arg(total),
                                        QStringLiteral("%1 / %2").arg(first + 1).arg(total)})
                         : QStringList());
    }
}

TEST_F(AbstractReadPaintServicePaintPageTest, OnePageIsPaintedInOnePageModeAndForTheLastPageAlone)
{
    open(2);
    const int32_t total = reader().getParseFinishData()->getTotalPageCount();
    struct Case
    {
        const char* name;
        int32_t pageNumber;
        int32_t mode;
    };
    // The last page is shown alone even in two-page mode. address turns a page number counted from
    // 1 into a block and page.
    const std::vector<Case> cases = {{"one-page mode", 1, 1}, {"the last page as left page", total, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RecordingPainterService::Call> calls = paint(m_opened->address(c.pageNumber), c.mode);
        ASSERT_FALSE(calls.empty());
        // No text may start at or beyond x = kPageWidth, the right half of the doubled image.
        EXPECT_EQ(indexOf(calls,
                          [&](const RecordingPainterService::Call& call) {
                              return call.name == QLatin1String("drawText") && call.point.x() >= kPageWidth;
                          }),
                  -1);
    }
}

TEST_F(AbstractReadPaintServicePaintPageTest, NothingOfTheBookIsPaintedBeforeItsFirstPage)
{
    open(2);
    // No page shown yet.
    EXPECT_TRUE(paintAgain(2).empty());
    // No paragraph builder yet: the first part of the book has not been paginated.
    BookInfo book = m_opened->book();
    ReaderServiceFinal early(&book, QString::fromStdString(m_folder.path()), nullptr, &m_opened->handler(),
                             &m_opened->config(), nullptr, nullptr, false);
    early.setPageIndex(PageAddress(0, 0));
    QImage image(kPageWidth * 2, kPageHeight, QImage::Format_ARGB32);
    QPainter painter(&image);
    RecordingPainterService recorder(&painter);
    // The service has a page address but nothing to lay the page out with, and paints nothing.
    early.paintPage(&recorder, 2);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(AbstractReadPaintServicePaintPageTest, TheContentsPanelFollowsThePagesUnlessTheUserChoseAnEntry)
{
    open(1);
    // The calls from opening are cleared, so only this paint's calls are counted.
    m_opened->handler().calls.clear();
    paint(PageAddress(1, 0), 1);
    EXPECT_EQ(m_opened->handler().calls, QStringList {QStringLiteral("selectCatalogItem")});

    m_opened->handler().calls.clear();
    // Once the user has chosen an entry, painting leaves the contents panel alone and logs that it
    // did so.
    reader().setUserSelectedCatalog(true);
    MessageCapture log;
    paintAgain(1);
    EXPECT_TRUE(m_opened->handler().calls.isEmpty());
    EXPECT_TRUE(log.messages().contains(QStringLiteral("this->isUserSelectedCatalog == true")));
}

TEST_F(AbstractReadPaintServicePaintPageTest, TheSelectedTextSurvivesANewPreparation)
{
    open(1);
    // With nothing selected the text is a null QString, not just an empty one.
    EXPECT_TRUE(reader().getSelectedText().isNull());
    EXPECT_FALSE(reader().isSelectionActive());
    reader().setPageIndex(PageAddress(0, 1));
    reader().preparePageByPageIndex();
    selectOnLeftPage();
    EXPECT_TRUE(reader().isSelectionActive());
    const QString selected = reader().getSelectedText();
    // Ten areas give ten characters, so each selected area here holds one character.
    ASSERT_EQ(selected.size(), 10);

    // The areas the selection was taken from are freed and made anew, twice.
    reader().preparePageByPageIndex();
    EXPECT_EQ(reader().getSelectedText(), selected);
    reader().nextPageAndPrepare();
    EXPECT_EQ(reader().getSelectedText(), selected);
}

TEST_F(AbstractReadPaintServicePaintPageTest, AStoredHighlightIsFoundOnTheSpreadByItsRecord)
{
    open(1);
    reader().setPageIndex(PageAddress(0, 1));
    reader().preparePageByPageIndex();
    std::vector<QPointer<ElementArea>> words;
    for (const QPointer<TextLine>& line : reader().getTextPagePair()->leftPage.lines) {
        words.insert(words.end(), line->textElementAreaList.begin(), line->textElementAreaList.end());
    }
    // At least nine words, because the record on the page runs from the third area to the ninth.
    ASSERT_GE(words.size(), 9u);
    StressServiceImpl* store = reader().getStressService();
    ASSERT_NE(store, nullptr);

    struct Case
    {
        const char* name;
        Position start;
        Position end;
        bool onSpread;
    };
    // A position in block 2, while the spread shows block 0, so it has no area on the spread.
    const Position off(2, 3, 4);
    const std::vector<Case> cases = {
        {"on the page", *words[2], *words[8], true},
        {"off the spread", off, Position(2, 3, 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<Stress> record = new Stress;
        record->stressType = 3;
        record->startPosition = c.start;
        record->endPosition = c.end;
        // Before the record is in the store, the lookup finds nothing, even for positions on the
        // spread.
        EXPECT_TRUE(reader().getStressStartArea(record).isNull()) << "not in the store yet";
        store->addTextStress(record);
        const QPointer<ElementArea> start = reader().getStressStartArea(record);
        const QPointer<ElementArea> end = reader().getStressEndArea(record);
        if (c.onSpread) {
            ASSERT_FALSE(start.isNull());
            ASSERT_FALSE(end.isNull());
            // The areas found are matched by their number to the record's ends.
            EXPECT_EQ(start->getCurrentNumber(), c.start.getCurrentNumber());
            EXPECT_EQ(end->getCurrentNumber(), c.end.getCurrentNumber());
        } else {
            EXPECT_TRUE(start.isNull());
            EXPECT_TRUE(end.isNull());
        }
    }
    // A null record gives a null area instead of failing.
    EXPECT_TRUE(reader().getStressStartArea(nullptr).isNull());
}

TEST_F(AbstractReadPaintServicePaintPageTest, TextWidthsAreTheFontsOwnAdvances)
{
    open(1);
    const QString family = QStringLiteral("DejaVu Sans");
    QFont font(family);
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    // Punctuation, a space, quotes, a pair of letters and a wide letter, each compared with the
    // font's own advance at 20 px.
    for (const char* text : {",", ".", " ", "'", "\"", "ab", "W"}) {
        SCOPED_TRACE(text);
        const QString decoded = QString::fromUtf8(text);
        EXPECT_EQ(reader().getTextWidth(20, decoded, family), metrics.horizontalAdvance(decoded));
    }
    // After another character: the advance of the pair less that of the first, kerning kept.
    EXPECT_EQ(reader().getTextWidthAfter(20, QStringLiteral("T"), QStringLiteral("o"), family),
              metrics.horizontalAdvance(QStringLiteral("To")) - metrics.horizontalAdvance(QStringLiteral("T")));
    // No family: the reader's font.
    m_opened->config().setFontName(QStringLiteral("DejaVu Serif"));
    // An empty family stands for the reader's configured font. After it is set, both width methods
    // must match an explicit request for that face.
    EXPECT_EQ(reader().getTextWidth(20, QStringLiteral("ab"), QString()),
              reader().getTextWidth(20, QStringLiteral("ab"), QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(reader().getTextWidthAfter(20, QStringLiteral("a"), QStringLiteral("b"), QString()),
              reader().getTextWidthAfter(20, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("DejaVu Serif")));
}

TEST_F(AbstractReadPaintServicePaintPageTest, FontFamiliesPreferTheBooksEmbeddedFonts)
{
    open(1);
    {
        const std::shared_ptr<BookModel> model = getBookModel(m_opened->book());
        // The font map is written while holding the model's font mutex.
        MutexLock lock(model->getFontMutex());
        // Map keys are lower case, and an italic face has the family name, a newline and "italic"
        // as its key.
        model->getRegisteredFontMap()["embedded"] = "DejaVu Serif";
        model->getRegisteredFontMap()["embedded\nitalic"] = "DejaVu Sans";
    }
    struct Case
    {
        const char* family;
        bool italic;
        const char* expected;
    };
    // An empty family gives an empty name. A list with nothing installed also gives an empty name,
    // meaning the reader's own font. A generic name stays as it is. "Embedded" finds the
    // "embedded" entry whatever its case. An italic request takes the book's italic face. An
    // installed system font is used when listed after a missing one.
    const std::vector<Case> cases = {
        {"", false, ""},
        {"A, B", false, ""}, // nothing this machine has: the reader's font
        {"'Body', serif", false, "serif"},
        {"Embedded, sans-serif", false, "DejaVu Serif"},
        {"Lacking, embedded", true, "DejaVu Sans"}, // the italic face of the book's family
        {"Lacking, DejaVu Sans Mono", true, "DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        QTTextStyle style;
        style.fontFamily = c.family;
        style.italic = c.italic;
        EXPECT_EQ(reader().getFontFamily(&style), QString::fromUtf8(c.expected));
    }
    // A null style gives the empty name, the same as the reader's font.
    EXPECT_TRUE(reader().getFontFamily(nullptr).isEmpty());
}

TEST_F(AbstractReadPaintServicePaintPageTest, FontSizesFallBackToTheTextSize)
{
    open(1);
    m_opened->config().setTextSize(18);
    struct Case
    {
        const char* name;
        double value;
        int32_t unit;
        int32_t pixels;
    };
    // Unit -1 means no size, giving the text size of 18. Unit 0 is pixels, so 24 gives 24. Unit 2
    // is em, so 1.5 gives 1.5 × 18 = 27. 0.01 em is 0.18 px, below one pixel, and falls back to
    // 18.
    const std::vector<Case> cases = {
        {"unset", 0, -1, 18},
        {"pixels", 24, 0, 24},
        {"em", 1.5, 2, 27},
        {"below one pixel", 0.01, 2, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTTextStyle style;
        style.fontSize = QTTextLength {c.value, c.unit};
        EXPECT_EQ(reader().getFontPixelSize(&style), c.pixels);
    }
    // A null style also falls back to the configured text size.
    EXPECT_EQ(reader().getFontPixelSize(nullptr), 18);
}

} // namespace
