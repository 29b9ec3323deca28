#include "qtreader/src/service/text/ReaderService.h"

#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/GlyphRunCache.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextAheadQueue.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

// How far a glyph may stand outside its line box: a few pixels of a large heading's ascent.
constexpr int kGlyphOvershoot = 6;

struct OpenedBook
{
    const char* name;
    const char* file;
    int32_t pageMode;
};

std::ostream& operator<<(std::ostream& out, const OpenedBook& book)
{
    return out << book.name;
}

// Where ink lies in a painted reading area, against the background colour.
struct InkMap
{
    InkMap(const QImage& image, const QColor& background)
        : m_image(image.convertToFormat(QImage::Format_RGB32))
        , m_background(background.rgb())
    { }

    bool inkAt(int x, int y) const { return m_image.pixel(x, y) != m_background; }

    // The number of ink pixels inside the rectangle.
    int inkIn(const QRect& rectangle) const
    {
        int count = 0;
        const QRect clipped = rectangle.intersected(m_image.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x) {
                count += inkAt(x, y) ? 1 : 0;
            }
        }
        return count;
    }

    QImage m_image;
    QRgb m_background;
};

class ReaderServiceFirstPageTest : public ::testing::TestWithParam<OpenedBook>
{
protected:
    TempFolder m_folder;
};

TEST_P(ReaderServiceFirstPageTest, FirstPageIsPreparedOnThePoolAndPaintedInsideTheTextArea)
{
    const OpenedBook& book = GetParam();
    HeadlessReadingArea area(m_folder.copyTestBook(book.file), QString::fromStdString(m_folder.filePath("data")),
                             book.pageMode, QSize(1280, 800));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();

    // The engine reported the target page from its forward direction, never on the interface thread, and the
    // paragraph builder was made once.
    const std::vector<Qt::HANDLE> threads = area.finishPartThreads();
    ASSERT_FALSE(threads.empty());
    for (Qt::HANDLE thread : threads) {
        EXPECT_NE(thread, QThread::currentThreadId());
    }
    EXPECT_EQ(area.builderCreations(), 1);
    {
        QMutexLocker lock(&area.facade()->mutex);
        EXPECT_TRUE(area.facade()->isParsePartFinish);
        const PageIndexRecord* record = area.readService()->getPageIndexRecord();
        EXPECT_EQ(record->firstPage.blockIndex, area.finishedParts().front().blockIndex);
        EXPECT_EQ(record->firstPage.pageIndex, area.finishedParts().front().pageIndex);
        const TextPagePair* spread = area.readService()->getTextPagePair();
        EXPECT_FALSE(spread->leftPage.lines.empty() && spread->rightPage.lines.empty());
    }

    const ReadAreaConfig geometry = area.readerConfig().getReadAreaConfig();
    const QImage painted = area.paint();
    const InkMap ink(painted, QColor(area.pageStyle()->splitterColor));
    const int pages = book.pageMode == 2 ? 2 : 1;
    int textInk = 0;
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        const int x0 = page * geometry.screenWidth;
        const QRect textArea(x0 + geometry.leftRightSpace, geometry.upDownSpace, geometry.readWidth,
                             geometry.readHeight);
        textInk += ink.inkIn(textArea);
        // The margins beside and above the text stay clean; the bottom band holds the page number and the progress
        // line. A line's glyphs may stand a little above its line box (the box is the font's pixel size, a glyph
        // reaches its ascent), so the band next to the text area is left out.
        const QRect topBand(x0, 0, geometry.screenWidth, geometry.upDownSpace - kGlyphOvershoot);
        const QRect leftBand(x0, 0, geometry.leftRightSpace - kGlyphOvershoot,
                             geometry.screenHeight - geometry.upDownSpace);
        const QRect rightBand(textArea.right() + 1 + kGlyphOvershoot, 0, geometry.leftRightSpace - kGlyphOvershoot,
                              geometry.screenHeight - geometry.upDownSpace);
        EXPECT_EQ(ink.inkIn(topBand), 0);
        EXPECT_EQ(ink.inkIn(leftBand), 0);
        EXPECT_EQ(ink.inkIn(rightBand), 0);
    }
    EXPECT_GT(textInk, 1000);
}

INSTANTIATE_TEST_SUITE_P(Books, ReaderServiceFirstPageTest,
                         // sanguo opens with a chapter title: its first page is that chapter's, with text.
                         ::testing::Values(OpenedBook {"MobyDickOnePage", "epub/moby-dick-epub2-single-file.epub", 1},
                                           OpenedBook {"MobyDickTwoPages", "epub/moby-dick-epub2-single-file.epub", 2},
                                           OpenedBook {"SanguoOnePage", "txt/sanguo-utf8.txt", 1},
                                           OpenedBook {"SanguoTwoPages", "txt/sanguo-utf8.txt", 2}),
                         [](const ::testing::TestParamInfo<OpenedBook>& info) { return std::string(info.param.name); });

namespace {

// Keeps the calling thread, and the threads it starts, on its first `count` processors while it lives.
class ProcessorLimit
{
public:
    explicit ProcessorLimit(int count)
    {
        CPU_ZERO(&m_saved);
        m_held = sched_getaffinity(0, sizeof(m_saved), &m_saved) == 0;
        cpu_set_t limited;
        CPU_ZERO(&limited);
        for (int processor = 0, kept = 0; m_held && processor < CPU_SETSIZE && kept < count; ++processor) {
            if (CPU_ISSET(processor, &m_saved)) {
                CPU_SET(processor, &limited);
                ++kept;
            }
        }
        m_held = m_held && sched_setaffinity(0, sizeof(limited), &limited) == 0;
    }
    ~ProcessorLimit()
    {
        if (m_held) {
            static_cast<void>(sched_setaffinity(0, sizeof(m_saved), &m_saved));
        }
    }
    ProcessorLimit(const ProcessorLimit&) = delete;
    ProcessorLimit& operator=(const ProcessorLimit&) = delete;
    bool held() const { return m_held; }

private:
    cpu_set_t m_saved;
    bool m_held = false;
};

// Opens sanguo at 1280x800 in two pages, lets the interface thread idle until its events are done and paints the
// first spread: its ideographs were loaded ahead (`ahead`) or are shaped by that painting.
void checkFirstSpreadGlyphs(bool ahead)
{
    TempFolder folder;
    HeadlessReadingArea area(folder.copyTestBook("txt/sanguo-utf8.txt"),
                             QString::fromStdString(folder.filePath("data")), 2, QSize(1280, 800));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();
    ASSERT_TRUE(area.waitForBookParsed());
    // The characters handed are drawn a few at a time between other events: every pass is let run.
    const GlyphRunCache* glyphs = area.readService()->getPagePaintService()->glyphCache();
    for (int stable = 0, before = -1; stable < 50;) {
        QCoreApplication::processEvents();
        stable = glyphs->size() == before ? stable + 1 : 0;
        before = glyphs->size();
    }
    std::set<std::string> ideographs;
    {
        QMutexLocker lock(&area.facade()->mutex);
        const TextPagePair* spread = area.readService()->getTextPagePair();
        for (const TextPage* page : {&spread->leftPage, &spread->rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                for (const QPointer<ElementArea>& word : line->textElementAreaList) {
                    const auto* element = qobject_cast<const TextWordElement*>(word->element.data());
                    // U+4000 .. U+9FFF: three bytes led by E4 .. E9.
                    if (element != nullptr && element->text.size() == 3
                        && static_cast<unsigned char>(element->text[0]) >= 0xE4
                        && static_cast<unsigned char>(element->text[0]) <= 0xE9) {
                        ideographs.insert(element->text);
                    }
                }
            }
        }
    }
    ASSERT_GT(ideographs.size(), 100U);

    const int kept = glyphs->size();
    static_cast<void>(area.paint());
    const std::size_t shapedByThePainting = static_cast<std::size_t>(glyphs->size() - kept);
    if (ahead) {
        // What the painting still shaped itself (the chapter number, quotation marks and dashes outside the CJK
        // blocks, the page numbers) is a few texts against hundreds of ideographs.
        EXPECT_LT(shapedByThePainting * 20, ideographs.size()) << shapedByThePainting << " of " << ideographs.size();
    } else {
        EXPECT_GE(shapedByThePainting, ideographs.size());
    }
    // The first spread is painted: the engine hands nothing more.
    EXPECT_FALSE(area.readService()->getTextAheadQueue()->wanted());
}

} // namespace

// While a book opens, the interface thread loads the glyphs of the characters the engine meets in the opening
// text, as the engine meets them: the first spread's painting finds its ideographs loaded (drawn once already, in
// the fonts it draws them in) and loads almost nothing itself. That takes a processor beside the engine's: on two,
// the drawing ahead would hold back the parse and the layout of the first spread, so the painting loads them.
TEST(ReaderServiceFirstPageGlyphsTest, TheFirstSpreadsIdeographsAreLoadedAheadOnlyWithAProcessorToSpare)
{
    cpu_set_t available;
    CPU_ZERO(&available);
    ASSERT_EQ(sched_getaffinity(0, sizeof(available), &available), 0);
    const int all = CPU_COUNT(&available);
    struct Case
    {
        int processors;
        bool ahead;
    };
    for (const Case c : {Case {2, false}, Case {all, true}}) {
        if (c.processors > all || (c.ahead && c.processors < 3)) {
            continue; // not on this computer
        }
        SCOPED_TRACE(std::to_string(c.processors) + " processors");
        const ProcessorLimit limit(c.processors);
        ASSERT_TRUE(limit.held());
        checkFirstSpreadGlyphs(c.ahead);
    }
}

// The word areas of a page whose texts are `text`, in reading order.
std::vector<const ElementArea*> areasOf(const TextPage& page, const std::string& text)
{
    std::vector<const ElementArea*> found;
    for (const QPointer<TextLine>& line : page.lines) {
        for (const QPointer<ElementArea>& area : line->textElementAreaList) {
            const auto* word = qobject_cast<const TextWordElement*>(area->element.data());
            if (word != nullptr && word->text == text) {
                found.push_back(area.data());
            }
        }
    }
    return found;
}

// A page a reader judges at a glance: a heading with a span, a twelve-item list and formulas. The page is painted
// through the reading core; set LUMIVEL_SHOT_DIR to keep its picture.
TEST(ReaderServiceTypesetTest, HeadingSpansListMarkersAndSubscriptsStandInPlace)
{
    TempFolder folder;
    EpubMembers members = smallBook(2);
    std::string items;
    for (int i = 1; i <= 12; ++i) {
        items += "<li>Item " + std::to_string(i) + "</li>";
    }
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Samples</title></head><body><h2>The Waste <span>Land</span></h2><ol>"
                  + items + "</ol><p>Water is H<sub>2</sub>O; a square is x<sup>2</sup>.</p></body></html>");
    HeadlessReadingArea area(writeEpub(folder, "samples.epub", members),
                             QString::fromStdString(folder.filePath("data")), 1, QSize(800, 900));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();
    QImage image(area.areaSize(), QImage::Format_ARGB32);
    QPainter painter(&image);
    RecordingPainterService recorder(&painter);
    area.paintWith(&recorder);
    painter.end();
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        image.save(shots + QStringLiteral("/typeset-samples.png"));
    }

    QMutexLocker lock(&area.facade()->mutex);
    AbstractReadPaintService& service = *area.readService();
    const TextPage& page = service.getTextPagePair()->leftPage;
    // The span's letters have the heading's size.
    const std::vector<const ElementArea*> t = areasOf(page, "T");
    const std::vector<const ElementArea*> d = areasOf(page, "d");
    ASSERT_FALSE(t.empty());
    ASSERT_FALSE(d.empty());
    EXPECT_GT(service.getFontPixelSize(t.front()->getTextStyle()), area.readerConfig().getTextSize());
    EXPECT_EQ(service.getFontPixelSize(d.front()->getTextStyle()), service.getFontPixelSize(t.front()->getTextStyle()));
    // Every marker ends before its item.
    int markers = 0;
    for (const QPointer<TextLine>& line : page.lines) {
        if (line->listType == 0 || line->textElementAreaList.empty()) {
            continue;
        }
        const QString marker = QString::number(line->attribute6) + QLatin1Char('.');
        const std::vector<RecordingPainterService::Call> drawn = recorder.textsDrawn(marker);
        ASSERT_EQ(drawn.size(), 1u) << marker.toStdString();
        const int advance = QFontMetrics(drawn.front().font).horizontalAdvance(marker);
        EXPECT_LE(drawn.front().point.x() + advance, line->textElementAreaList.front()->left) << marker.toStdString();
        ++markers;
    }
    EXPECT_EQ(markers, 12);
    // The subscript stands below the letters around it, the superscript above.
    const std::vector<const ElementArea*> h = areasOf(page, "H");
    const std::vector<const ElementArea*> two = areasOf(page, "2");
    const std::vector<const ElementArea*> x = areasOf(page, "x");
    ASSERT_FALSE(h.empty());
    ASSERT_GE(two.size(), 2u);
    ASSERT_FALSE(x.empty());
    EXPECT_GT(two[two.size() - 2]->baseline, h.back()->baseline);
    EXPECT_LT(two.back()->baseline, x.back()->baseline);
}

// Em and per cent font sizes of nested elements are taken of the enclosing element's size, on the page as drawn:
// a heading's sub-title is smaller than the heading but larger than the text, a paragraph in a larger block larger
// still than the block.
TEST(ReaderServiceTypesetTest, NestedFontSizesAreTakenOfTheEnclosingText)
{
    TempFolder folder;
    EpubMembers members = smallBook(2);
    const std::string heading = "\xE9\xA1\x8C"; // U+984C
    const std::string subtitle = "\xE5\x89\xAF"; // U+526F
    const std::string nested = "\xE6\x9C\xAC"; // U+672C
    const std::string plain = "\xE6\x96\x87"; // U+6587
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Sizes</title></head><body><h1 style=\"font-size: 2em\">"
                  + heading + "<span style=\"font-size: 0.8em\">" + subtitle
                  + "</span></h1><div style=\"font-size: 1.5em\"><p style=\"font-size: 120%\">" + nested
                  + "</p></div><p>" + plain + "</p></body></html>");
    HeadlessReadingArea area(writeEpub(folder, "sizes.epub", members), QString::fromStdString(folder.filePath("data")),
                             1, QSize(800, 900));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();

    QMutexLocker lock(&area.facade()->mutex);
    AbstractReadPaintService& service = *area.readService();
    const TextPage& page = service.getTextPagePair()->leftPage;
    const auto textSize = static_cast<float>(area.readerConfig().getTextSize());
    struct Case
    {
        const std::string& text;
        float em; // of the reader's text size
    };
    const Case cases[] = {{heading, 2.0f}, {subtitle, 1.6f}, {nested, 1.8f}, {plain, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.em);
        const std::vector<const ElementArea*> found = areasOf(page, c.text);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(service.getFontPixelSize(found.front()->getTextStyle()), static_cast<int>(c.em * textSize));
    }
}

// Sizes nested in sizes multiply: forty levels of 200% pass the int range in pixels. The book still opens and
// paginates, every page is drawn, and the character stands at the largest size on both sides.
TEST(ReaderServiceTypesetTest, DeeplyNestedFontSizesStopAtTheLargestSize)
{
    TempFolder folder;
    EpubMembers members = smallBook(2);
    const std::string deep = "\xE6\xB7\xB1"; // U+6DF1
    std::string nested;
    for (int i = 0; i < 40; ++i) {
        nested += "<span style=\"font-size: 200%\">";
    }
    nested += deep;
    for (int i = 0; i < 40; ++i) {
        nested += "</span>";
    }
    setMember(members, "OEBPS/Text/ch1.xhtml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
              "<title>Deep</title></head><body><p>"
                  + nested + "</p><p>After</p></body></html>");
    HeadlessReadingArea area(writeEpub(folder, "deep.epub", members), QString::fromStdString(folder.filePath("data")),
                             1, QSize(800, 900));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();
    ASSERT_TRUE(area.waitForBookParsed());
    int32_t total = 0;
    {
        QMutexLocker lock(&area.facade()->mutex);
        total = area.readService()->getParseFinishData()->getTotalPageCount();
    }
    EXPECT_GE(total, 2);
    int32_t shown = 0;
    for (int32_t page = 1; page <= total; ++page) {
        SCOPED_TRACE(page);
        area.entryPageByPageIndex(page);
        EXPECT_FALSE(area.paint().isNull());
        QMutexLocker lock(&area.facade()->mutex);
        for (const ElementArea* found : areasOf(area.readService()->getTextPagePair()->leftPage, deep)) {
            ++shown;
            EXPECT_EQ(area.readService()->getFontPixelSize(found->getTextStyle()), TextStyle::kMaxFontPixels);
        }
    }
    EXPECT_EQ(shown, 1);
}

// Page turns inside one long paragraph find it decoded; a new layout of the book decodes it afresh.
TEST(ReaderServiceParagraphCacheTest, DecodedParagraphsOutliveAPageTurnButNotANewLayout)
{
    TempFolder folder;
    std::string text = readWholeFile(testDataPath("txt/moby-dick.txt")).substr(0, 60000);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    HeadlessReadingArea area(folder.writeFile("one-paragraph.txt", text),
                             QString::fromStdString(folder.filePath("data")), 1, QSize(800, 900));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();
    ASSERT_TRUE(area.waitForBookParsed());
    const auto shownParagraph = [&area]() {
        QMutexLocker lock(&area.facade()->mutex);
        return area.readService()->getTextPagePair()->leftPage.startPosition.paragraph;
    };
    const QPointer<TextParagraphService> first = shownParagraph();
    ASSERT_FALSE(first.isNull());
    for (int32_t page : {2, 3, 5}) {
        SCOPED_TRACE(page);
        area.entryPageByPageIndex(page);
        EXPECT_EQ(shownParagraph(), first);
    }
    const int32_t reported = area.pagesReported();
    area.startChangeConfig(0);
    ASSERT_TRUE(area.waitForPages(reported + 1));
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(shownParagraph().isNull());
}

// A paragraph that spans hundreds of pages is made as far as the shown pages read it: the first spread does not
// wait for every character of it to become an element, and a page in its middle shows the characters the engine
// put there.
TEST(ReaderServiceParagraphCacheTest, ALongParagraphIsMadeOnlyAsFarAsItsShownPages)
{
    TempFolder folder;
    std::string text = readWholeFile(testDataPath("txt/moby-dick.txt")).substr(0, 200000);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    HeadlessReadingArea area(folder.writeFile("one-paragraph.txt", text),
                             QString::fromStdString(folder.filePath("data")), 2, QSize(1280, 800));
    area.openBook();
    ASSERT_TRUE(area.waitForPages(1)) << area.openError();
    const auto madeAndCount = [&area]() {
        QMutexLocker lock(&area.facade()->mutex);
        const TextParagraphService* paragraph = area.readService()->getTextPagePair()->leftPage.startPosition.paragraph;
        return paragraph == nullptr ? std::make_pair(std::size_t {0}, 0)
                                    : std::make_pair(paragraph->elements.size(), paragraph->getParagraphElementCount());
    };
    const auto [madeFirst, count] = madeAndCount();
    ASSERT_GT(count, 190000);
    EXPECT_LT(madeFirst, 20000u) << "of " << count;

    ASSERT_TRUE(area.waitForBookParsed());
    int32_t total = 0;
    {
        QMutexLocker lock(&area.facade()->mutex);
        total = area.readService()->getParseFinishData()->getTotalPageCount();
    }
    ASSERT_GT(total, 100);
    const int32_t middle = total / 2 + 1;
    area.entryPageByPageIndex(middle);
    const auto [madeMiddle, sameCount] = madeAndCount();
    EXPECT_EQ(sameCount, count);
    EXPECT_GT(madeMiddle, madeFirst);
    EXPECT_LT(madeMiddle, static_cast<std::size_t>(count) * 3 / 4);
    QMutexLocker lock(&area.facade()->mutex);
    ParseFinishData* results = area.readService()->getParseFinishData();
    PageAddress address;
    results->getPageAddressByPageIndex(middle, &address);
    Position engineStart;
    results->getPageStartPosition(address, &engineStart);
    const TextPage& page = area.readService()->getTextPagePair()->leftPage;
    EXPECT_EQ(static_cast<const Position&>(page.startPosition), engineStart);
    // The page's characters are the paragraph's from the engine's start on: element e is its text's UTF-16 unit
    // e - 2 (after the paragraph's control and style elements).
    QString shown;
    for (const QPointer<TextLine>& line : page.lines) {
        for (const QPointer<ElementArea>& word : line->textElementAreaList) {
            const auto* character = qobject_cast<const TextWordElement*>(word->element.data());
            if (character != nullptr && character->text != " ") {
                shown += QString::fromStdString(character->text);
            }
        }
    }
    ASSERT_GT(shown.size(), 200);
    const QString expected = page.startPosition.paragraph->getText()
                                 .mid(engineStart.getElementIndex() - 2)
                                 .remove(QLatin1Char(' '))
                                 .left(shown.size());
    EXPECT_EQ(shown.toStdString(), expected.toStdString());
}

// Where a book is closed while it opens and paginates.
enum class ClosePoint {
    AtOnce, // the opening task is queued, nothing ran yet
    Opened, // the book is open, its parse queued
    FirstPage, // the first page has been prepared; pagination goes on
    Parsed, // the parse task has ended
    AfterDelay, // after a delay picked at random (the seed is fixed)
};

struct CloseCase
{
    const char* name;
    ClosePoint point;
    int delayMs;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c)
{
    return out << c.name;
}

std::vector<CloseCase> closeCases()
{
    std::vector<CloseCase> cases = {
        {"AtOnce", ClosePoint::AtOnce, 0},
        {"Opened", ClosePoint::Opened, 0},
        {"FirstPage", ClosePoint::FirstPage, 0},
        {"Parsed", ClosePoint::Parsed, 0},
    };
    static const char* const names[] = {"Random1", "Random2", "Random3", "Random4", "Random5", "Random6"};
    std::mt19937 random(24);
    std::uniform_int_distribution<int> delay(0, 1500);
    for (const char* name : names) {
        cases.push_back({name, ClosePoint::AfterDelay, delay(random)});
    }
    return cases;
}

class ReaderServiceCloseTest : public ::testing::TestWithParam<CloseCase>
{
protected:
    TempFolder m_folder;
};

TEST_P(ReaderServiceCloseTest, ClosingWaitsForTheParseAndFreesNothingUnderIt)
{
    const CloseCase& c = GetParam();
    HeadlessReadingArea area(m_folder.copyTestBook("epub/moby-dick-epub2-single-file.epub"),
                             QString::fromStdString(m_folder.filePath("data")), 2, QSize(1280, 800));
    area.openBook();
    switch (c.point) {
    case ClosePoint::AtOnce:
        break;
    case ClosePoint::Opened:
        ASSERT_TRUE(area.waitForOpening());
        ASSERT_TRUE(area.opened());
        break;
    case ClosePoint::FirstPage:
        ASSERT_TRUE(area.waitForPages(1));
        break;
    case ClosePoint::Parsed:
        ASSERT_TRUE(area.waitForParseTask());
        break;
    case ClosePoint::AfterDelay: {
        bool closed = false;
        QTimer::singleShot(c.delayMs, &area, [&area, &closed]() {
            area.closeReaderWindow();
            closed = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&closed]() { return closed; }, 60000));
        break;
    }
    }
    area.closeReaderWindow();
    EXPECT_EQ(area.facade(), nullptr);
    // Whatever the tasks report afterwards reaches a reading area without a book.
    QCoreApplication::processEvents();
    for (const int32_t code : area.parseCodes()) {
        EXPECT_TRUE(code == BookDataService::kParseSucceeded || code == BookDataService::kParseCancelled) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Points, ReaderServiceCloseTest, ::testing::ValuesIn(closeCases()),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(ReaderServiceParseTest, ParsesQueuedBeforeACancelOrAfterClosingDoNotRun)
{
    TempFolder folder;
    HeadlessReadingArea area(folder.copyTestBook("epub/wasteland.epub"),
                             QString::fromStdString(folder.filePath("data")), 1, QSize(800, 600));
    ReaderService* facade = area.facade();
    std::string error;
    ASSERT_TRUE(facade->init(&error)) << error;
    EXPECT_EQ(facade->initParseInfo(), 0);
    EXPECT_FALSE(facade->isParseFinished()) << "no parse has ended yet";

    const int64_t queued = facade->newParseTicket();
    facade->cancel();
    EXPECT_EQ(facade->startParse(0, queued), BookDataService::kParseCancelled);

    EXPECT_EQ(facade->startParse(0, facade->newParseTicket()), BookDataService::kParseSucceeded);
    EXPECT_TRUE(facade->isParseFinished());
    EXPECT_FALSE(facade->isOver());

    facade->setCancelRequested(true);
    EXPECT_EQ(facade->startParse(0, facade->newParseTicket()), BookDataService::kParseCancelled);
    facade->setCancelRequested(false);

    const int64_t late = facade->newParseTicket();
    facade->close();
    EXPECT_TRUE(facade->isOver());
    EXPECT_EQ(facade->startParse(0, late), BookDataService::kParseCancelled);
    EXPECT_EQ(facade->readCatalog(), nullptr);
    area.closeReaderWindow();
}

TEST(ReaderServiceParseTest, AFailedParseShowsNoMessageOfAnEarlierOne)
{
    // The Waste Land with a billion laughs in its content document: the engine gives up with its reason.
    EpubMembers members = readTestBookMembers("epub/wasteland.epub");
    std::string content = memberContent(members, "EPUB/wasteland-content.xhtml");
    content.insert(content.find("<html"), billionLaughsDoctype() + "\n");
    content.insert(content.find("<body>") + 6, "<p>&l9;</p>");
    setMember(members, "EPUB/wasteland-content.xhtml", content);
    TempFolder folder;
    HeadlessReadingArea area(writeEpub(folder, "wasteland.epub", members),
                             QString::fromStdString(folder.filePath("data")), 1, QSize(800, 600));
    ReaderService* facade = area.facade();
    std::string error;
    ASSERT_TRUE(facade->init(&error)) << error;
    EXPECT_EQ(facade->initParseInfo(), 0);
    EXPECT_NE(facade->startParse(0, facade->newParseTicket()), BookDataService::kParseSucceeded);
    EXPECT_NE(facade->getErrorMessage().find("amplification"), std::string::npos) << facade->getErrorMessage();
    // A link without a file name fails before the engine says anything.
    EXPECT_NE(facade->startParseByFileName("", facade->newParseTicket()), BookDataService::kParseSucceeded);
    EXPECT_EQ(facade->getErrorMessage(), "");
    area.closeReaderWindow();
}

// The pages of each block of the book the area shows, after its parse.
std::vector<int32_t> blockPages(HeadlessReadingArea& area)
{
    ParseFinishData* results = area.readService()->getParseFinishData();
    std::vector<int32_t> pages(static_cast<std::size_t>(results->getHtmlFileCount()), 0);
    for (int32_t number = 1; number <= results->getTotalPageCount(); ++number) {
        PageAddress page;
        results->getPageAddressByPageIndex(number, &page);
        ++pages.at(static_cast<std::size_t>(page.blockIndex));
    }
    return pages;
}

TEST(ReaderServiceParseTest, ALayoutChangeDuringAParseWaitsForTheNextParse)
{
    TempFolder folder;
    const std::string book = writeEpub(folder, "small.epub", smallBook(20));
    const QSize small(400, 500);
    const QSize large(700, 900);

    std::vector<int32_t> reference;
    {
        HeadlessReadingArea area(book, QString::fromStdString(folder.filePath("reference")), 1, small);
        area.openBook();
        ASSERT_TRUE(area.waitForParseTask());
        reference = blockPages(area);
    }
    ASSERT_EQ(reference.size(), 3u);

    HeadlessReadingArea area(book, QString::fromStdString(folder.filePath("data")), 1, small);
    ConfigCoreService* config = &area.readerConfig();
    area.setFinishPartHook([config, large](const PageAddress&) { config->setReaderAreaSize(large); });
    area.openBook();
    ASSERT_TRUE(area.waitForParseTask());
    ASSERT_EQ(area.finishedParts().size(), 1u);
    EXPECT_EQ(area.parseCodes(), std::vector<int32_t> {BookDataService::kParseSucceeded});
    // The whole parse kept the size it started with, although the part callback came before its end.
    EXPECT_EQ(blockPages(area), reference);

    // The next parse takes the new size.
    area.setFinishPartHook(nullptr);
    area.startChangeConfig(0);
    ASSERT_TRUE(area.waitForParseTask());
    const std::vector<int32_t> relaid = blockPages(area);
    EXPECT_LT(relaid.at(2), reference.at(2));
    // One paragraph builder for the book, whatever the number of parses.
    EXPECT_EQ(area.finishedParts().size(), 2u);
    EXPECT_EQ(area.builderCreations(), 1);
}

// The position number of every page start of the book the area shows, after its parse.
std::vector<int64_t> pageStarts(HeadlessReadingArea& area)
{
    QMutexLocker lock(&area.facade()->mutex);
    ParseFinishData* results = area.readService()->getParseFinishData();
    std::vector<int64_t> starts;
    for (int32_t number = 1; number <= results->getTotalPageCount(); ++number) {
        PageAddress page;
        results->getPageAddressByPageIndex(number, &page);
        Position start;
        results->getPageStartPosition(page, &start);
        starts.push_back(start.getCurrentNumber());
    }
    return starts;
}

// After the reader picks another reading font, the next parse measures the text in it: its pages start where
// those of an opening in that font do, from the middle of the book (both directions) as from its beginning.
TEST(ReaderServiceParseTest, AParseAfterTheReadingFontChangedMeasuresInTheNewFont)
{
    TempFolder folder;
    const std::string book = folder.copyTestBook("epub/childrens-literature.epub");
    const QSize size(700, 900);
    const QString before = QStringLiteral("DejaVu Sans");
    const QString after = QStringLiteral("DejaVu Serif");

    std::vector<int64_t> reference;
    {
        HeadlessReadingArea area(book, QString::fromStdString(folder.filePath("reference")), 1, size);
        area.readerConfig().setFontName(after);
        area.openBook();
        ASSERT_TRUE(area.waitForParseTask());
        reference = pageStarts(area);
    }
    ASSERT_GT(reference.size(), 20u);

    HeadlessReadingArea area(book, QString::fromStdString(folder.filePath("data")), 1, size);
    area.readerConfig().setFontName(before);
    area.openBook();
    ASSERT_TRUE(area.waitForParseTask());
    const std::vector<int64_t> old = pageStarts(area);
    ASSERT_NE(old, reference) << "the two fonts lay the book out alike";

    // Changed and changed back, parsed from the middle of the book (both directions) and from its beginning.
    for (const std::size_t page : {old.size() / 2, std::size_t {0}}) {
        SCOPED_TRACE("parse from page " + std::to_string(page + 1));
        area.readerConfig().setFontName(after);
        area.startChangeConfig(old.at(page));
        ASSERT_TRUE(area.waitForParseTask());
        EXPECT_EQ(pageStarts(area), reference);
        area.readerConfig().setFontName(before);
        area.startChangeConfig(old.at(page));
        ASSERT_TRUE(area.waitForParseTask());
        EXPECT_EQ(pageStarts(area), old);
    }
}

// Two tabs of one book: each lays the book out on its own, and closing one leaves the other's pages, contents and
// notes whole; a note written in the one left open is kept for the next opening.
TEST(ReaderServiceTwoOpeningsTest, ClosingOneTabOfABookLeavesTheOtherWhole)
{
    TempFolder folder;
    const std::string book = folder.copyTestBook("epub/wasteland.epub");
    const QString data = QString::fromStdString(folder.filePath("data"));
    const std::string bookId = "4711";
    const auto shownStart = [](HeadlessReadingArea& area) {
        QMutexLocker lock(&area.facade()->mutex);
        return area.readService()->getTextPagePair()->leftPage.startPosition.getCurrentNumber();
    };

    // The first tab is closed but kept: its end would also forget the reader's database folder.
    HeadlessReadingArea first(book, data, 1, QSize(600, 800), QStringLiteral("2"), bookId);
    first.openBook();
    ASSERT_TRUE(first.waitForBookParsed()) << first.openError();
    // The second tab is smaller: its pages are not the first tab's.
    HeadlessReadingArea second(book, data, 1, QSize(500, 700), QStringLiteral("2"), bookId);
    second.openBook();
    ASSERT_TRUE(second.waitForBookParsed()) << second.openError();

    ParseFinishData* results = second.readService()->getParseFinishData();
    const int32_t pageCount = results->getTotalPageCount();
    ASSERT_GT(pageCount, 8);
    EXPECT_GT(pageCount, first.readService()->getParseFinishData()->getTotalPageCount());
    second.entryPageByPageIndex(7);
    const int64_t seventh = shownStart(second);
    const Catalog* root = second.facade()->readCatalog(); // as the contents task reads it and the panel holds it
    ASSERT_NE(root, nullptr);
    const std::string rootTitle = root->getTitle();
    const std::size_t chapters = root->getChildCount();
    ASSERT_GT(chapters, 0u);
    const Catalog* chapter = results->getCatalogByNumber(seventh);
    ASSERT_NE(chapter, nullptr);
    const int32_t chapterId = chapter->getId();

    first.closeReaderWindow();

    // The second tab turns its pages as before.
    EXPECT_EQ(results->getTotalPageCount(), pageCount);
    EXPECT_EQ(root->getTitle(), rootTitle);
    EXPECT_EQ(root->getChildCount(), chapters);
    second.entryPageByPageIndex(3);
    second.entryPageByPageIndex(7);
    EXPECT_EQ(shownStart(second), seventh);
    const QImage page = second.paint();
    const InkMap ink(page, QColor(second.pageStyle()->splitterColor));
    EXPECT_GT(ink.inkIn(page.rect()), 500) << "the page shows its text";

    // A note on the page's first words is filed under its chapter, shown on the page and stored.
    QPointer<Stress> note;
    {
        QMutexLocker lock(&second.facade()->mutex);
        Position start;
        start.setCurrentNumber(seventh);
        Position end = start;
        end.setElementIndex(start.getElementIndex() + 2);
        StressServiceImpl* store = second.readService()->getStressService();
        note = store->createStress(QStringLiteral("noted"), start, end, "1");
        note->stressType = 5;
        note->commentcontent = "written in the tab left open";
        EXPECT_EQ(note->catalogId, chapterId);
        ASSERT_TRUE(store->saveStress(note));
        store->addTextStress(note);
        EXPECT_FALSE(store->findTextStress(seventh).isNull());
    }
    second.closeReaderWindow();

    HeadlessReadingArea third(book, data, 1, QSize(500, 700), QStringLiteral("2"), bookId);
    third.openBook();
    ASSERT_TRUE(third.waitForPages(1)) << third.openError();
    QMutexLocker lock(&third.facade()->mutex);
    StressServiceImpl* store = third.readService()->getStressService();
    store->loadStress(QString::fromStdString(bookId), third.readService()->getReaderAccountInfo()->userId);
    const QPointer<TextStress> kept = store->findTextStress(seventh);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->getStress()->commentcontent, "written in the tab left open");
    EXPECT_EQ(kept->getStress()->catalogId, chapterId);
}

TEST(ReaderServiceParseTest, ABookThatCannotBeOpenedReportsWhy)
{
    TempFolder folder;
    const std::string path = folder.writeFile("broken.epub", "not a zip archive");
    HeadlessReadingArea area(path, QString::fromStdString(folder.filePath("data")), 1, QSize(800, 600));
    area.openBook();
    ASSERT_TRUE(area.waitForOpening());
    EXPECT_FALSE(area.opened());
    EXPECT_FALSE(area.openError().empty());
    EXPECT_TRUE(area.parseCodes().empty());
}

} // namespace
