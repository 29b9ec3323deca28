// A spread of a real book, laid out as the reader lays it out, with every kind of overlay put on it by the
// highlight store, painted in each of the four themes. Set LUMIVEL_PAINT_SNAPSHOTS to a folder to keep the pictures
// ("spread-<theme>.png"). Spreads of a Latin and a Chinese book are painted from kept glyphs and by the toolkit's own
// text drawing, pixel for pixel the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextStress.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/service/bookservice/HighlightTable.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/qtreader/service/text/PaintingReadService.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

using Call = RecordingPainterService::Call;

constexpr int kScreenWidth = 560;
constexpr int kScreenHeight = 760;
// The spread shown: the last whose pages both hold this many lines of words (the notes at the back of the book).
constexpr std::size_t kLinesWanted = 12;

// The word areas of a line, left to right.
std::vector<ElementArea*> wordsOf(const TextLine& line)
{
    std::vector<ElementArea*> words;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (!area.isNull() && !area->element.isNull() && area->element->getKind() == TextElement::kWord) {
            words.push_back(area.data());
        }
    }
    return words;
}

// The lines of a page that hold at least six words.
std::vector<TextLine*> wordyLines(const TextPage& page)
{
    std::vector<TextLine*> lines;
    for (const QPointer<TextLine>& line : page.lines) {
        if (!line.isNull() && wordsOf(*line).size() >= 6) {
            lines.push_back(line.data());
        }
    }
    return lines;
}

// Draws every text by the toolkit's own drawing, as the painter adapter does without kept glyphs.
class ToolkitTextPainter : public PainterService
{
public:
    explicit ToolkitTextPainter(QPainter* painter)
        : PainterService(painter)
        , m_painter(painter)
    { }

    void drawText(const QPointF& point, const QString& text) override
    {
        m_painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);
        m_painter->drawText(point, text);
    }

private:
    QPainter* const m_painter;
};

class PagePaintServiceBookTest : public ::testing::Test
{
protected:
    // The reader's font and the book (below tests/data).
    virtual QString readingFont() const { return QStringLiteral("DejaVu Serif"); }
    virtual std::string bookFile() const { return "epub/wasteland.epub"; }
    // The book opened: a copy of bookFile() in the test's folder.
    virtual std::string bookPath() { return m_folder.copyTestBook(bookFile()); }

    void expectCharactersPaintedInTheirRoom();

    void SetUp() override
    {
        installEngineTestPlatform();
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<PaintingReadService>(m_settings.get());
        m_service->config().setReaderAreaSize(QSize(kScreenWidth, kScreenHeight));
        m_service->config().setFontName(readingFont());
        m_service->config().setTextSize(20);
        const std::string path = bookPath();
        m_book = std::make_unique<PaginatedBook>(path, m_folder.filePath("cache"),
                                                 m_service->config().getReadAreaConfig(), "painted-book");
        // The engine breaks pages with the widths the layout uses, as in the reader.
        TextWidthCache* widths = &m_service->widths();
        const QString family = m_service->config().getFontName();
        m_book->useLocalServices(
            [widths, family] { return std::make_unique<QTLocalService>(widths, nullptr, family); });
        std::string error;
        ASSERT_EQ(m_book->paginate(&error), BookDataService::kParseSucceeded) << error;
        m_results = std::make_unique<QTBookParseFinishData>(m_book->book());
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_book->cacheFolder()));
        m_service->attachBook(m_results.get(), m_builder.get(), path);
        m_store = &m_service->useStore(&m_book->book());
    }

    void TearDown() override
    {
        m_service->getTextPagePair()->clear();
        m_service->attachBook(nullptr, nullptr, std::string());
        m_builder.reset();
        m_results.reset();
        m_book.reset();
        m_service.reset();
    }

    PageAddress address(int32_t pageNumber)
    {
        PageAddress page;
        if (pageNumber <= m_results->getTotalPageCount()) {
            m_results->getPageAddressByPageIndex(pageNumber, &page);
        }
        return page;
    }

    // Prepares the spread of pages `number` and `number` + 1 in two-page mode.
    void prepareSpread(int32_t number)
    {
        PageIndexRecord* record = m_service->getPageIndexRecord();
        record->setPageMode(2);
        record->setFirstPage(address(number));
        record->setSecondPage(address(number + 1));
        record->setThirdPage(address(number + 2));
        m_service->pagePaint().preparePageByPageIndex();
        m_leftNumber = number;
    }

    // Prepares the last spread whose pages both have enough lines of words.
    bool prepareWordySpread()
    {
        for (int32_t number = m_results->getTotalPageCount() - 1; number >= 1; number -= 2) {
            prepareSpread(number);
            const TextPagePair& pair = *m_service->getTextPagePair();
            if (wordyLines(pair.leftPage).size() >= kLinesWanted && wordyLines(pair.rightPage).size() >= kLinesWanted) {
                return true;
            }
        }
        return false;
    }

    // The position number of word `index` of `line`.
    static int64_t numberOf(const TextLine* line, std::size_t index)
    {
        return wordsOf(*line).at(index)->getCurrentNumber();
    }

    // A record of the user of `kind` from `start` to `end` (position numbers), mapped in the highlight store.
    Stress* mark(int32_t kind, int64_t start, int64_t end, const char* background = "0")
    {
        auto* record = new Stress;
        record->stressType = kind;
        record->background = background;
        record->userId = "7";
        record->bookId = m_book->book().bookId;
        record->setStartNumber(start);
        record->setEndNumber(end);
        m_store->addTextStress(record);
        return record;
    }

    // Every kind of overlay, marked in the store and put on the pages by the next preparation: a bookmark that
    // starts on the previous page (its start is not on the spread), then on the left page a bookmark, an
    // underline, a background highlight, a note over two lines, a wave, a translation, a search hit and the
    // sentence read aloud; on the right page an underline and a wave with notes, and the selection.
    void markEveryKind()
    {
        TextPagePair& pair = *m_service->getTextPagePair();
        const std::vector<TextLine*> left = wordyLines(pair.leftPage);
        const std::vector<TextLine*> right = wordyLines(pair.rightPage);
        const int64_t pageStart = pair.leftPage.startPosition.getCurrentNumber();

        mark(1, pageStart - 1, pageStart);
        mark(1, numberOf(left[0], 1), numberOf(left[0], 1));
        mark(2, numberOf(left[0], 2), numberOf(left[0], 5), "3");
        mark(3, numberOf(left[1], 0), numberOf(left[1], 5), "1");
        mark(5, numberOf(left[3], 3), numberOf(left[4], 4), "2");
        mark(10, numberOf(left[6], 0), numberOf(left[6], 5), "5");
        mark(6, numberOf(left[8], 0), numberOf(left[8], 5), "4")->commentcontent = "translation";
        mark(13, numberOf(left[11], 0), numberOf(left[11], 5));
        mark(51, numberOf(right[1], 0), numberOf(right[1], 5), "3");
        mark(52, numberOf(right[4], 0), numberOf(right[4], 5), "5");

        auto* hit = new Stress;
        hit->stressType = 12;
        hit->content = "found";
        hit->setStartNumber(numberOf(left[10], 0));
        hit->setEndNumber(numberOf(left[10], 4));
        m_store->addSearchResultStress(hit);

        PagePaintService& pages = m_service->pagePaint();
        pages.startSelection(wordsOf(*right[7]).at(0));
        pages.getTextSelection()->setEndPosition(wordsOf(*right[8]).at(5));
        pages.getTextSelection()->setBackground(QStringLiteral("1"));
    }

    // Paints the spread in the reader's order: line backgrounds, overlays, page number, text.
    QImage paintSpread()
    {
        QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
        image.fill(QColor(m_service->handler().pageStyle()->splitterColor));
        QPainter painter(&image);
        auto recorder = std::make_unique<RecordingPainterService>(&painter);
        PagePaintService& pages = m_service->pagePaint();
        TextPagePair& pair = *m_service->getTextPagePair();
        const ReadAreaConfig config = m_service->config().getReadAreaConfig();
        const int32_t total = m_results->getTotalPageCount();
        int32_t x0 = 0;
        int32_t number = m_leftNumber;
        for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
            pages.drawLineBackgrounds(page, recorder.get());
            pages.addSelectionToPage(page, &page->stresses);
            m_service->paintStresses(recorder.get(), page, x0, page->stresses);
            pages.drawPageNumber(x0, config.screenHeight - config.upDownSpace / 2, number, total, recorder.get());
            pages.drawTextLines(page, 0, recorder.get());
            x0 += config.screenWidth;
            ++number;
        }
        m_calls = recorder->calls();
        recorder.reset();
        painter.end();
        return image;
    }

    // The text of the spread (line backgrounds and words) drawn through `painter` onto a white image.
    QImage paintSpreadText(const std::function<std::unique_ptr<PainterService>(QPainter*)>& makePainter)
    {
        QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        std::unique_ptr<PainterService> adapter = makePainter(&painter);
        PagePaintService& pages = m_service->pagePaint();
        TextPagePair& pair = *m_service->getTextPagePair();
        for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
            pages.drawLineBackgrounds(page, adapter.get());
            pages.drawTextLines(page, 0, adapter.get());
        }
        adapter.reset();
        painter.end();
        return image;
    }

    // Spreads at the start, in the middle and near the end of the book are the same pixels whether their
    // characters are drawn from the glyphs the page painting keeps or by the toolkit's own drawing of each text.
    void expectKeptGlyphsPaintTheToolkitsPixels()
    {
        m_service->handler().useStyle(QStringLiteral("1"));
        const int32_t total = m_results->getTotalPageCount();
        ASSERT_GT(total, 6);
        int inked = 0;
        for (const int32_t number : {1, 3, total / 2, total - 3}) {
            SCOPED_TRACE(testing::Message() << "spread of page " << number);
            prepareSpread(number);
            const QImage kept
                = paintSpreadText([](QPainter* painter) { return std::make_unique<PainterService>(painter); });
            const QImage drawn
                = paintSpreadText([](QPainter* painter) { return std::make_unique<ToolkitTextPainter>(painter); });
            EXPECT_TRUE(kept == drawn);
            for (int y = 0; y < drawn.height(); y += 2) {
                for (int x = 0; x < drawn.width(); x += 2) {
                    inked += drawn.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
                }
            }
        }
        EXPECT_GT(inked, 5000) << "text was painted";
    }

    std::vector<Call> callsNamed(const char* name) const
    {
        std::vector<Call> found;
        for (const Call& call : m_calls) {
            if (call.name == QLatin1String(name)) {
                found.push_back(call);
            }
        }
        return found;
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<PaintingReadService> m_service;
    std::unique_ptr<PaginatedBook> m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
    HighlightTable m_table; // the store's table file
    StressServiceImpl* m_store = nullptr; // owned by the reading service
    std::vector<Call> m_calls;
    int32_t m_leftNumber = 0;
};

TEST_F(PagePaintServiceBookTest, ASpreadWithEveryOverlayPaintsFinishedInEveryTheme)
{
    ASSERT_TRUE(prepareWordySpread());
    markEveryKind();
    prepareSpread(m_leftNumber);
    TextPagePair& pair = *m_service->getTextPagePair();
    ASSERT_EQ(pair.leftPage.stresses.size(), 9u) << "the store put every mark of the left page on it";
    ASSERT_EQ(pair.rightPage.stresses.size(), 2u);
    const QString snapshots = qEnvironmentVariable("LUMIVEL_PAINT_SNAPSHOTS");
    const ReadAreaConfig config = m_service->config().getReadAreaConfig();
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(std::string("theme ") + key);
        m_service->handler().useStyle(QString::fromLatin1(key));
        const PageStyle& theme = *m_service->handler().pageStyle();
        const QImage image = paintSpread();
        if (!snapshots.isEmpty()) {
            image.save(QDir(snapshots).filePath(QStringLiteral("spread-%1.png").arg(QLatin1String(key))));
        }

        // Every word lies inside its page and on it.
        int words = 0;
        for (const Call& text : callsNamed("drawText")) {
            if (text.text.size() != 1 || text.font.pixelSize() != config.textSize) {
                continue; // labels, translations, page numbers, headings
            }
            ++words;
            const int x = static_cast<int>(text.point.x()) % kScreenWidth;
            EXPECT_GE(x, config.leftRightSpace - 2) << text.text.toStdString();
            EXPECT_LE(x, kScreenWidth - config.leftRightSpace + 2) << text.text.toStdString();
            EXPECT_GT(text.point.y(), config.upDownSpace / 2);
            EXPECT_LT(text.point.y(), kScreenHeight - config.upDownSpace / 2);
        }
        EXPECT_GT(words, 200);

        // Each kind left its mark: fills, lines, arcs, labels and icons.
        EXPECT_GE(callsNamed("drawPath").size(), 4u) << "two waves";
        int dotted = 0;
        for (const Call& line : callsNamed("drawLine")) {
            dotted += line.pen.style() == Qt::DotLine ? 1 : 0;
        }
        EXPECT_EQ(dotted, 1) << "the translation's base line";
        int labels = 0;
        int numbers = 0;
        for (const Call& text : callsNamed("drawText")) {
            labels += text.text == QLatin1String("translation") || text.text == QLatin1String("found") ? 1 : 0;
            numbers += text.text.contains(QLatin1String(" / ")) ? 1 : 0;
        }
        EXPECT_EQ(labels, 2);
        EXPECT_EQ(numbers, 2) << "a page number under each page";
        int icons = 0;
        for (const Call& pixmap : callsNamed("drawPixmap")) {
            icons += pixmap.numbers.at(1) < 0 || pixmap.numbers.at(2) == 20 ? 1 : 0;
        }
        EXPECT_EQ(icons, 4) << "the bookmark on the spread and three note icons";
        int fills = 0;
        for (const Call& rect : callsNamed("drawRect")) {
            fills += rect.brush.color().alpha() == 180 ? 1 : 0;
        }
        // Background, two note lines, search hit and its label, sentence read aloud, two selection lines.
        EXPECT_GE(fills, 7);

        // Words in fills take the theme's text colour for highlights.
        const QColor under(theme.alternateHighlightColors.at(1));
        int recoloured = 0;
        for (const Call& text : callsNamed("drawText")) {
            recoloured += text.pen.color() == under ? 1 : 0;
        }
        EXPECT_GT(recoloured, 5);

        // The pages are not blank: text pixels differ from the background on both pages.
        const QRgb background = QColor(theme.splitterColor).rgb();
        for (int page = 0; page < 2; ++page) {
            int inked = 0;
            for (int y = config.upDownSpace; y < kScreenHeight - config.upDownSpace; y += 3) {
                for (int x = page * kScreenWidth + config.leftRightSpace; x < (page + 1) * kScreenWidth - 60; x += 3) {
                    inked += image.pixel(x, y) != background ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 500) << "page " << page;
        }
    }
}

// A mark over the end of one page and the start of the next (and one over three pages) is painted on every page it
// covers, in one-page and in two-page mode: each line of a page that holds a covered area gets its fill, line or
// wave, the page after the mark's start from its first line on.
TEST_F(PagePaintServiceBookTest, AMarkRunningOverPagesIsPaintedOnEveryPageItCovers)
{
    ASSERT_TRUE(prepareWordySpread());
    const int32_t first = m_leftNumber;
    ASSERT_LE(first + 2, m_results->getTotalPageCount());
    m_service->handler().useStyle(QStringLiteral("1"));
    PageIndexRecord* record = m_service->getPageIndexRecord();
    const auto prepare = [&](int32_t number, int32_t mode) {
        record->setPageMode(mode);
        record->setFirstPage(address(number));
        record->setSecondPage(address(number + 1));
        record->setThirdPage(address(number + 2));
        m_service->pagePaint().preparePageByPageIndex();
    };
    // The mark starts on the last wordy line of the first page; it ends on the first wordy line of the next page
    // or of the one after.
    prepare(first, 1);
    const int64_t start = numberOf(wordyLines(m_service->getTextPagePair()->leftPage).back(), 4);
    int64_t ends[2] = {0, 0};
    for (int32_t later = 1; later <= 2; ++later) {
        prepare(first + later, 1);
        ends[later - 1] = numberOf(wordyLines(m_service->getTextPagePair()->leftPage).front(), 2);
    }

    // The rows of the page (lines with an area) that hold an area of the range.
    const auto coveredRows = [](const TextPage& page, int64_t from, int64_t to) {
        int rows = 0;
        for (const QPointer<TextLine>& line : page.lines) {
            if (line.isNull()) {
                continue;
            }
            bool covered = false;
            for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                const int64_t number = area.isNull() ? -1 : area->getCurrentNumber();
                covered = covered || (number >= from && number <= to);
            }
            rows += covered ? 1 : 0;
        }
        return rows;
    };
    // The rows the overlays of the page were painted on: the tops of fills, the heights of lines and waves.
    const auto paintedRows = [this](TextPage* page) {
        QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        m_service->paintStresses(&recorder, page, 0, page->stresses);
        std::set<int> rows;
        for (const Call& call : recorder.calls()) {
            if (call.name == QLatin1String("drawRect") || call.name == QLatin1String("drawLine")) {
                rows.insert(call.numbers.at(1));
            } else if (call.name == QLatin1String("drawPath")) {
                rows.insert(static_cast<int>(call.path.boundingRect().top()));
            }
        }
        return static_cast<int>(rows.size());
    };

    // Background highlight, note, underline, wave, underline and wave with notes.
    for (const int32_t kind : {3, 5, 2, 10, 51, 52}) {
        for (const int32_t over : {2, 3}) {
            const int64_t end = ends[over - 2];
            for (const int32_t mode : {1, 2}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " over " << over << " pages, mode " << mode);
                m_store->clearTextStress();
                mark(kind, start, end);
                for (int32_t number = first; number < first + over; number += mode) {
                    prepare(number, mode);
                    TextPagePair& pair = *m_service->getTextPagePair();
                    for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
                        const int32_t shown = number + (page == &pair.rightPage ? 1 : 0);
                        if (shown >= first + over || (mode == 1 && page == &pair.rightPage)) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message() << "page " << shown - first + 1);
                        const int rows = coveredRows(*page, start, end);
                        EXPECT_GT(rows, 0);
                        EXPECT_EQ(paintedRows(page), rows);
                    }
                }
            }
        }
    }
}

// The verse's line numbers, floated right by the book's style sheet, stand at the right edge of the column with a gap
// before them: a highlight on a number is painted over the number where it stands, a point in the gap finds the verse
// before it, and a selection from the verse to the number covers both and the gap between.
TEST_F(PagePaintServiceBookTest, ALineNumberIsMarkedAndSelectedWhereItStandsAtTheRightMargin)
{
    m_service->handler().useStyle(QStringLiteral("1"));
    const auto inRightRun = [](const ElementArea* area) {
        const auto* word = static_cast<const TextWordElement*>(area->element.data());
        return !word->style.isNull() && word->style->rightRun;
    };
    const auto isBlank = [](const ElementArea* area) {
        return static_cast<const TextWordElement*>(area->element.data())->text == " ";
    };
    // The first line of a left page holding verse and its number.
    std::vector<ElementArea*> words;
    std::size_t run = 0;
    for (int32_t number = 1; number <= m_results->getTotalPageCount() && words.empty(); number += 2) {
        prepareSpread(number);
        for (const QPointer<TextLine>& line : m_service->getTextPagePair()->leftPage.lines) {
            const std::vector<ElementArea*> candidate = line.isNull() ? std::vector<ElementArea*>() : wordsOf(*line);
            std::size_t at = 0;
            while (at < candidate.size() && !inRightRun(candidate[at])) {
                ++at;
            }
            if (at > 2 && at < candidate.size()) {
                words = candidate;
                run = at;
                break;
            }
        }
    }
    ASSERT_FALSE(words.empty()) << "a line holding verse and its number";
    const int32_t number = m_leftNumber;
    std::size_t verseEnd = run;
    while (verseEnd > 0 && isBlank(words[verseEnd - 1])) {
        --verseEnd;
    }
    ASSERT_GT(verseEnd, 0u);
    const ElementArea* verse = words[verseEnd - 1];
    const ElementArea* digits = words[run];
    std::size_t last = words.size();
    while (last > run + 1 && isBlank(words[last - 1])) {
        --last;
    }
    const ElementArea* numberEnd = words[last - 1];
    ASSERT_GT(digits->left, verse->right + 40) << "the number stands apart from the verse";
    const int64_t numberStart = digits->getCurrentNumber();
    const int64_t numberStop = numberEnd->getCurrentNumber();
    const int32_t numberLeft = digits->left;
    const int32_t numberRight = numberEnd->right;
    const int32_t middle = (verse->top + verse->bottom) / 2;
    const int32_t gap = (verse->right + digits->left) / 2;

    // A point in the gap finds the verse before it when selecting; the number is found where it stands.
    PagePaintService& pages = m_service->pagePaint();
    const QPointer<ElementArea> inGap = pages.getElementAreaAt(false, QPoint(gap, middle));
    ASSERT_FALSE(inGap.isNull());
    EXPECT_LT(inGap->getCurrentNumber(), numberStart);
    EXPECT_TRUE(pages.getElementAreaAt(true, QPoint(gap, middle)).isNull());
    const QPointer<ElementArea> onNumber = pages.getElementAreaAt(true, QPoint((numberLeft + numberRight) / 2, middle));
    ASSERT_FALSE(onNumber.isNull());
    EXPECT_GE(onNumber->getCurrentNumber(), numberStart);
    EXPECT_LE(onNumber->getCurrentNumber(), numberStop);

    // The fills painted on the page, as {left, right} (a fill ends a pixel inside the last area it covers).
    const auto fills = [this]() {
        TextPage* page = &m_service->getTextPagePair()->leftPage;
        QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        m_service->pagePaint().addSelectionToPage(page, &page->stresses);
        m_service->paintStresses(&recorder, page, 0, page->stresses);
        std::vector<std::pair<int, int>> found;
        for (const Call& call : recorder.calls()) {
            if (call.name == QLatin1String("drawRect") && call.brush.style() != Qt::NoBrush) {
                found.emplace_back(call.numbers.at(0), call.numbers.at(0) + call.numbers.at(2));
            }
        }
        return found;
    };

    // A background highlight on the number covers the number, not the gap.
    mark(3, numberStart, numberStop, "1");
    prepareSpread(number);
    std::vector<std::pair<int, int>> painted = fills();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_LE(painted[0].first, numberLeft);
    EXPECT_GE(painted[0].second, numberRight - 1);
    EXPECT_GT(painted[0].first, gap);
    m_store->clearTextStress();

    // A selection from the verse's first word to the number covers the whole line, the gap included.
    prepareSpread(number);
    std::vector<ElementArea*> line;
    for (const QPointer<TextLine>& each : m_service->getTextPagePair()->leftPage.lines) {
        for (ElementArea* area : each.isNull() ? std::vector<ElementArea*>() : wordsOf(*each)) {
            if (area->getCurrentNumber() == numberStart) {
                line = wordsOf(*each);
            }
        }
    }
    ASSERT_FALSE(line.empty());
    pages.startSelection(line.front());
    pages.getTextSelection()->setEndPosition(pages.getElementAreaAt(false, QPoint(numberRight - 1, middle)));
    pages.getTextSelection()->setBackground(QStringLiteral("1"));
    painted = fills();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_LE(painted[0].first, line.front()->left);
    EXPECT_GE(painted[0].second, numberRight - 1);
}

// Every character is laid out as wide as the font it is painted in advances it: after the character before it in
// its run of text, with the kerning between the two. Bold headings, italic lines and the precomposed letters of
// the Greek epigraph included, painted words neither run into each other nor open gaps ("T his").
void PagePaintServiceBookTest::expectCharactersPaintedInTheirRoom()
{
    m_service->handler().useStyle(QStringLiteral("1"));
    int checked = 0;
    int bold = 0;
    int italic = 0;
    int precomposed = 0;
    QString boldText;
    for (int32_t number = 1; number <= m_results->getTotalPageCount(); number += 2) {
        SCOPED_TRACE(testing::Message() << "spread of page " << number);
        prepareSpread(number);
        // The word areas by their baseline and text.
        std::multimap<std::pair<int, std::string>, const ElementArea*> areas;
        const TextPagePair& pair = *m_service->getTextPagePair();
        for (const TextPage* page : {&pair.leftPage, &pair.rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                for (const ElementArea* area : line.isNull() ? std::vector<ElementArea*>() : wordsOf(*line)) {
                    if (!area->wide) { // wide characters take a cell of the font size, unmeasured
                        areas.emplace(std::make_pair(area->baseline,
                                                     static_cast<const TextWordElement*>(area->element.data())->text),
                                      area);
                    }
                }
            }
        }
        paintSpread();
        for (const Call& text : callsNamed("drawText")) {
            if (text.text.trimmed().isEmpty()) {
                continue; // a blank (no ink)
            }
            // The glyph stands at the area's left edge, moved by the kerning after the character before it (left
            // when the font tucks the two together, right when it sets them apart).
            const QFontMetrics metrics(text.font);
            const ElementArea* found = nullptr;
            int advance = 0;
            const auto candidates = areas.equal_range(std::make_pair(qRound(text.point.y()), text.text.toStdString()));
            for (auto candidate = candidates.first; candidate != candidates.second && found == nullptr; ++candidate) {
                const ElementArea& area = *candidate->second;
                advance = metrics.horizontalAdvance(text.text);
                int kerning = 0;
                const ElementArea* before = area.previousArea.data();
                const TextWordElement* previous = before != nullptr && !before->wide
                        && before->getElementIndex() == area.getElementIndex() - 1 && !before->element.isNull()
                        && before->element->getKind() == TextElement::kWord
                    ? static_cast<const TextWordElement*>(before->element.data())
                    : nullptr;
                if (previous != nullptr && UnicodeUtil::isKerningCharacter(previous->text)
                    && UnicodeUtil::isKerningCharacter(text.text.toStdString())) {
                    const QString first = QString::fromStdString(previous->text);
                    const int after = metrics.horizontalAdvance(first + text.text) - metrics.horizontalAdvance(first);
                    // The first glyph of a line stands at the margin; where the line opens inside a word and the
                    // kerning sets it apart from the letter that ended the line before, its area starts after the
                    // room the kerning keeps and holds only its own advance.
                    const bool opensLine = before->right != area.left;
                    if (!(opensLine && after > advance && previous->text != " " && previous->text != "\xC2\xA0")) {
                        kerning = opensLine ? 0 : after - advance;
                        advance = after;
                    }
                }
                if (area.left + kerning == qRound(text.point.x())) {
                    found = &area;
                }
            }
            if (found == nullptr) {
                continue; // not a word of the page
            }
            const ElementArea& area = *found;
            // A word space follows a character right before a wide one.
            const int room = area.right - area.left - advance;
            EXPECT_GE(room, 0) << text.text.toStdString() << (text.font.bold() ? " bold" : "")
                               << (text.font.italic() ? " italic" : "");
            EXPECT_LE(room, 1) << text.text.toStdString();
            ++checked;
            bold += text.font.bold() ? 1 : 0;
            italic += text.font.italic() ? 1 : 0;
            precomposed += text.text.at(0).unicode() >= 0x1E00 && text.text.at(0).unicode() <= 0x1FFF ? 1 : 0;
            if (text.font.bold()) {
                boldText += text.text;
            }
        }
    }
    EXPECT_GT(checked, 5000);
    EXPECT_GT(bold, 100);
    EXPECT_GT(italic, 100);
    EXPECT_TRUE(boldText.contains(QLatin1String("BURIAL"))) << "the first section's heading";
    EXPECT_GE(precomposed, 2) << "the polytonic Greek of the epigraph is measured, not given wide cells";
}

TEST_F(PagePaintServiceBookTest, CharactersArePaintedInTheRoomTheyAreLaidOutIn)
{
    expectCharactersPaintedInTheirRoom();
}

// The reader's default font, a CJK face: Latin text is measured and painted in its Latin partner.
class PagePaintServiceBookDefaultFaceTest : public PagePaintServiceBookTest
{
protected:
    QString readingFont() const override { return QStringLiteral("WenQuanYi Micro Hei"); }
};

TEST_F(PagePaintServiceBookDefaultFaceTest, CharactersArePaintedInTheRoomTheyAreLaidOutIn)
{
    expectCharactersPaintedInTheirRoom();
}

TEST_F(PagePaintServiceBookTest, KeptGlyphsPaintTheToolkitsPixels)
{
    expectKeptGlyphsPaintTheToolkitsPixels();
}

TEST_F(PagePaintServiceBookDefaultFaceTest, KeptGlyphsPaintTheToolkitsPixels)
{
    expectKeptGlyphsPaintTheToolkitsPixels();
}

// A Chinese TXT book in the reader's default CJK face: ideographs, full-width punctuation and the Latin partner's
// letters and digits.
class PagePaintServiceChineseBookTest : public PagePaintServiceBookTest
{
protected:
    QString readingFont() const override { return QStringLiteral("WenQuanYi Micro Hei"); }
    std::string bookFile() const override { return "txt/sanguo-utf8.txt"; }
};

TEST_F(PagePaintServiceChineseBookTest, KeptGlyphsPaintTheToolkitsPixels)
{
    expectKeptGlyphsPaintTheToolkitsPixels();
}

// A line of a book read right to left, in the reader's default face: the book, and what the text of the line ends
// with (in reading order).
struct RightToLeftCase
{
    const char* book;
    const char* lineEnd;
    bool justified; // the line's page holds lines stretched to fill the column
};

class PagePaintServiceRightToLeftBookTest : public PagePaintServiceBookTest,
                                            public ::testing::WithParamInterface<RightToLeftCase>
{
protected:
    QString readingFont() const override { return QStringLiteral("WenQuanYi Micro Hei"); }
    std::string bookFile() const override { return GetParam().book; }

    // The text of a line's word areas in reading order.
    static std::string textOf(const std::vector<ElementArea*>& areas)
    {
        std::string text;
        for (const ElementArea* area : areas) {
            text += static_cast<const TextWordElement*>(area->element.data())->text;
        }
        return text;
    }

    // The word areas of the first line whose text ends with the case's line end (blanks after it aside); the
    // spread it is on stays prepared, m_page is its page and m_xOffset that page's left edge. Empty when no such
    // line is found.
    std::vector<ElementArea*> findLine()
    {
        const std::string end = GetParam().lineEnd;
        for (int32_t number = 1; number <= m_results->getTotalPageCount(); number += 2) {
            prepareSpread(number);
            TextPagePair& pair = *m_service->getTextPagePair();
            for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
                if (findLineOn(page, end)) {
                    m_page = page == &pair.leftPage ? 0 : 1;
                    m_xOffset = m_page * kScreenWidth;
                    return m_words;
                }
            }
        }
        return {};
    }

    bool findLineOn(TextPage* page, const std::string& end)
    {
        for (const QPointer<TextLine>& line : page->lines) {
            std::vector<ElementArea*> words = line.isNull() ? std::vector<ElementArea*>() : wordsOf(*line);
            while (!words.empty() && textOf({words.back()}) == " ") {
                words.pop_back();
            }
            const std::string text = textOf(words);
            if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
                m_words = words;
                return true;
            }
        }
        return false;
    }

    // The page the line was found on (0: left, 1: right) in the spread starting at m_leftNumber.
    TextPage& foundPage()
    {
        TextPagePair& pair = *m_service->getTextPagePair();
        return m_page == 0 ? pair.leftPage : pair.rightPage;
    }

    std::vector<ElementArea*> m_words;
    int m_page = 0;
    int32_t m_xOffset = 0;
};

// A line read right to left starts at the right margin and shows its words from right to left, a number among
// them with its digits from left to right; each word's letters are drawn as one text (so that Arabic letters join)
// within the room of its areas, and a highlight on a word, and a click on a letter, find the word where it is
// drawn. Stored positions stay: the areas keep their order in the line.
TEST_P(PagePaintServiceRightToLeftBookTest, LinesReadFromTheRightMarginWithTheirWordsRightToLeft)
{
    m_service->handler().useStyle(QStringLiteral("1"));
    const std::vector<ElementArea*> areas = findLine();
    ASSERT_FALSE(areas.empty()) << "a line ending with " << GetParam().lineEnd;
    const int32_t number = m_leftNumber;
    for (std::size_t i = 1; i < areas.size(); ++i) {
        EXPECT_LT(areas[i - 1]->getCurrentNumber(), areas[i]->getCurrentNumber()) << "the areas stay in reading order";
    }
    // The words of the line in reading order, and the room each takes.
    struct Word
    {
        std::vector<ElementArea*> areas;
        std::string text;
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
    };
    std::vector<Word> words(1);
    for (ElementArea* area : areas) {
        if (textOf({area}) == " ") {
            if (!words.back().areas.empty()) {
                words.emplace_back();
            }
            continue;
        }
        Word& word = words.back();
        word.areas.push_back(area);
        word.text += textOf({area});
        word.left = std::min(word.left, area->left);
        word.right = std::max(word.right, area->right);
    }
    if (words.back().areas.empty()) {
        words.pop_back();
    }
    ASSERT_GE(words.size(), 3u);
    // The areas stand in spread coordinates: the page's own column is m_xOffset further right.
    const ReadAreaConfig config = m_service->config().getReadAreaConfig();
    const int32_t columnRight = m_xOffset + config.leftRightSpace + config.readWidth;
    EXPECT_NEAR(words.front().right, columnRight, 2) << "the line starts at the right margin";
    for (std::size_t i = 1; i < words.size(); ++i) {
        EXPECT_LE(words[i].right, words[i - 1].left) << words[i].text << " stands left of " << words[i - 1].text;
    }

    QImage spread = paintSpread();
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty()) {
        // Set LUMIVEL_SHOT_DIR to keep a picture of the spread ("right-to-left-<book>.png").
        const QString name = QString::fromStdString(GetParam().book).section(QLatin1Char('/'), -1).section('.', 0, 0);
        spread.save(QDir(shots).filePath(QStringLiteral("right-to-left-%1.png").arg(name)));
    }
    if (GetParam().justified) {
        // A line stretched to fill the column (past a paragraph's first, indented, line) has ink from margin to
        // margin, though its words' joined letters are narrower than the room measured for them one by one.
        const TextLine* stretched = nullptr;
        const TextLine* before = nullptr;
        for (const QPointer<TextLine>& line : foundPage().lines) {
            if (!line.isNull() && line->justified && line->rightToLeft && wordsOf(*line).size() >= 20
                && before != nullptr && before->paragraph == line->paragraph) {
                stretched = line.data();
                break;
            }
            before = line.data();
        }
        ASSERT_NE(stretched, nullptr) << "a justified line on the page";
        int32_t top = INT32_MAX;
        int32_t bottom = INT32_MIN;
        for (const ElementArea* area : wordsOf(*stretched)) {
            top = std::min(top, area->top);
            bottom = std::max(bottom, area->bottom);
        }
        const QRgb paper = spread.pixel(m_xOffset + 1, top);
        int32_t inkLeft = INT32_MAX;
        int32_t inkRight = INT32_MIN;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, spread.height()); ++y) {
            for (int32_t x = m_xOffset; x < m_xOffset + kScreenWidth; ++x) {
                if (std::abs(qGray(spread.pixel(x, y)) - qGray(paper)) > 96) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                }
            }
        }
        const ReadAreaConfig column = m_service->config().getReadAreaConfig();
        const int32_t columnLeft = m_xOffset + column.leftRightSpace;
        EXPECT_NEAR(inkLeft, columnLeft, 2) << "the justified line's ink starts at the left margin";
        EXPECT_NEAR(inkRight, columnLeft + column.readWidth, 2) << "and ends at the right margin";
    }
    // A line that is not stretched (its areas side by side: a heading, a paragraph's last line) shows its words a
    // blank apart, though its letters were measured one by one wider than they are drawn joined.
    int checkedLines = 0;
    for (const QPointer<TextLine>& line : foundPage().lines) {
        if (line.isNull() || !line->rightToLeft) {
            continue;
        }
        std::vector<ElementArea*> row = wordsOf(*line);
        std::sort(row.begin(), row.end(), [](const ElementArea* a, const ElementArea* b) { return a->left < b->left; });
        int32_t blank = 0;
        bool sideBySide = true;
        for (std::size_t i = 0; i < row.size(); ++i) {
            blank = std::max(blank, textOf({row[i]}) == " " ? row[i]->right - row[i]->left : 0);
            sideBySide = sideBySide && (i == 0 || row[i]->left <= row[i - 1]->right);
        }
        if (row.empty() || blank == 0 || !sideBySide) {
            continue;
        }
        ++checkedLines;
        const QRgb paper = spread.pixel(m_xOffset + 1, row.front()->top);
        int32_t gap = 0;
        int32_t widest = 0;
        bool inked = false;
        for (int32_t x = row.front()->left; x < row.back()->right; ++x) {
            bool ink = false;
            for (int32_t y = std::max(row.front()->top, 0); y < std::min(row.front()->bottom, spread.height()); ++y) {
                ink = ink || std::abs(qGray(spread.pixel(x, y)) - qGray(paper)) > 96;
            }
            gap = ink ? 0 : gap + 1;
            widest = inked ? std::max(widest, gap) : 0;
            inked = inked || ink;
        }
        EXPECT_LE(widest, blank * 3 / 2 + 2) << textOf(wordsOf(*line)) << " shows its words a blank apart";
    }
    EXPECT_GE(checkedLines, 1);
    std::vector<Call> texts;
    for (const Call& call : callsNamed("drawText")) {
        if (qRound(call.point.y()) == areas.front()->baseline && call.point.x() >= m_xOffset
            && call.point.x() < m_xOffset + kScreenWidth) {
            texts.push_back(call);
        }
    }
    int drawnWords = 0;
    for (const Word& word : words) {
        const QString text = QString::fromStdString(word.text);
        const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        if (digits) {
            // A number reads from left to right.
            for (std::size_t i = 1; i < word.areas.size(); ++i) {
                EXPECT_EQ(word.areas[i]->left, word.areas[i - 1]->right) << word.text;
            }
            continue;
        }
        // The letters of the word, without the punctuation, brackets and numbers beside them (drawn by themselves).
        QString letters;
        for (const QChar c : text) {
            if (c.isLetter() || (c.isMark() && !letters.isEmpty())) {
                letters += c;
            } else if (!letters.isEmpty()) {
                break;
            }
        }
        if (letters.size() < 2) {
            continue;
        }
        const auto drawn = std::find_if(texts.begin(), texts.end(), [&letters](const Call& call) {
            return QString(call.text).remove(QChar(0x200F)).contains(letters);
        });
        if (drawn == texts.end()) {
            ADD_FAILURE() << word.text << " is not drawn as one text";
            continue;
        }
        ++drawnWords;
        // Drawn in the room of its characters drawn together (punctuation beside letters is drawn with them),
        // which is as wide as the text drawn; a click on its ink finds the word.
        int32_t letterLeft = INT32_MAX;
        int32_t letterRight = INT32_MIN;
        for (ElementArea* area : word.areas) {
            if (drawn->text.contains(QString::fromStdString(textOf({area})))) {
                letterLeft = std::min(letterLeft, area->left);
                letterRight = std::max(letterRight, area->right);
            }
        }
        const int advance = QFontMetrics(drawn->font).horizontalAdvance(drawn->text);
        EXPECT_NEAR(drawn->point.x(), letterLeft, 1) << word.text;
        EXPECT_NEAR(drawn->point.x() + advance, letterRight, 1) << word.text;
        for (const double along : {0.2, 0.8}) {
            const QPoint point(qRound(drawn->point.x() + along * advance),
                               (word.areas.front()->top + word.areas.front()->bottom) / 2);
            const QPointer<ElementArea> clicked = m_service->pagePaint().getElementAreaAt(true, point);
            ASSERT_FALSE(clicked.isNull()) << word.text;
            EXPECT_NE(std::find(word.areas.begin(), word.areas.end(), clicked.data()), word.areas.end()) << word.text;
        }
    }
    EXPECT_GE(drawnWords, 2);

    // A click on a letter finds it, and so does a selection's end dragged over it (which also finds the nearest
    // character beside a point); a highlight on the second word covers that word, and only it.
    PagePaintService& pages = m_service->pagePaint();
    const Word& second = words[1];
    for (const ElementArea* letter : {second.areas.front(), second.areas.back()}) {
        const QPoint point((letter->left + letter->right) / 2, (letter->top + letter->bottom) / 2);
        for (const bool exact : {true, false}) {
            const QPointer<ElementArea> clicked = pages.getElementAreaAt(exact, point);
            ASSERT_FALSE(clicked.isNull());
            EXPECT_EQ(clicked->getCurrentNumber(), letter->getCurrentNumber()) << (exact ? "click" : "selection");
        }
    }
    const int32_t secondLeft = second.left;
    const int32_t secondRight = second.right;
    const int32_t firstLeft = words[0].left;
    const int32_t thirdRight = words[2].right;
    mark(3, second.areas.front()->getCurrentNumber(), second.areas.back()->getCurrentNumber(), "1");
    prepareSpread(number);
    TextPage* page = &foundPage();
    QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
    QPainter painter(&image);
    RecordingPainterService recorder(&painter);
    m_service->paintStresses(&recorder, page, m_xOffset, page->stresses);
    std::vector<std::pair<int, int>> fills;
    for (const Call& call : recorder.calls()) {
        if (call.name == QLatin1String("drawRect") && call.brush.style() != Qt::NoBrush) {
            fills.emplace_back(call.numbers.at(0), call.numbers.at(0) + call.numbers.at(2));
        }
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_LE(fills[0].first, secondLeft);
    EXPECT_GE(fills[0].second, secondRight - 1);
    EXPECT_GE(fills[0].first, thirdRight);
    EXPECT_LE(fills[0].second, firstLeft);
}

// israelsailing with its copyright page replaced by a list and a table of Hebrew text, set right to left by its
// letters as the book's other pages are.
class PagePaintServiceRightToLeftBlockTest : public PagePaintServiceBookTest
{
protected:
    QString readingFont() const override { return QStringLiteral("WenQuanYi Micro Hei"); }
    std::string bookFile() const override { return "epub/israelsailing.epub"; }
    std::string bookPath() override
    {
        EpubMembers members = readTestBookMembers(bookFile());
        setMember(members, "OEBPS/copyright.xhtml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"rtl\"><head><title>t</title>"
                  "<link href=\"default.css\" rel=\"stylesheet\" type=\"text/css\"/></head><body dir=\"rtl\">"
                  // "first item in the list", "number one"
                  "<ul><li>\u05E4\u05E8\u05D9\u05D8 \u05E8\u05D0\u05E9\u05D5\u05DF \u05D1\u05E8\u05E9\u05D9\u05DE\u05D4"
                  "</li></ul><ol><li>\u05DE\u05E1\u05E4\u05E8 \u05D0\u05D7\u05D3</li></ol>"
                  // "Lumivel first", opening with a Latin word: it reads right to left by the book's dir
                  "<ul><li>Lumivel \u05E8\u05D0\u05E9\u05D5\u05DF</li></ul>"
                  // "hello world" in a cell
                  "<table><tr><td>\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD</td><td>x</td></tr></table>"
                  "</body></html>");
        return writeEpub(m_folder, "israelsailing-blocks.epub", members);
    }

    static std::string textOf(const std::vector<ElementArea*>& areas)
    {
        std::string text;
        for (const ElementArea* area : areas) {
            text += static_cast<const TextWordElement*>(area->element.data())->text;
        }
        return text;
    }

    // The word areas of the first line (or line of a table cell) reading `text`; its spread stays prepared, and
    // `pageLeft` (when given) is the left edge of its page.
    std::vector<ElementArea*> findLine(const std::string& text, TextLine** found = nullptr, int32_t* pageLeft = nullptr)
    {
        for (int32_t number = 1; number <= 5; number += 2) {
            prepareSpread(number);
            TextPagePair& pair = *m_service->getTextPagePair();
            for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
                if (pageLeft != nullptr) {
                    *pageLeft = page == &pair.leftPage ? 0 : kScreenWidth;
                }
                for (const QPointer<TextLine>& line : page->lines) {
                    if (line.isNull()) {
                        continue;
                    }
                    std::vector<std::vector<ElementArea*>> rows;
                    if (line->table != nullptr) {
                        for (const auto& cell : line->table->cells) {
                            for (const auto& cellLine : cell->lines) {
                                std::vector<ElementArea*> words;
                                for (const QPointer<ElementArea>& area : cellLine) {
                                    if (!area.isNull() && !area->element.isNull()
                                        && area->element->getKind() == TextElement::kWord) {
                                        words.push_back(area.data());
                                    }
                                }
                                rows.push_back(words);
                            }
                        }
                    } else {
                        rows.push_back(wordsOf(*line));
                    }
                    for (const std::vector<ElementArea*>& words : rows) {
                        if (textOf(words) == text) {
                            if (found != nullptr) {
                                *found = line.data();
                            }
                            return words;
                        }
                    }
                }
            }
        }
        return {};
    }
};

// A list item read right to left has its marker at its start, the right: never drawn over its first word.
TEST_F(PagePaintServiceRightToLeftBlockTest, ListMarkersStandRightOfItemsReadRightToLeft)
{
    const struct
    {
        const char* text;
        const char* call; // what draws the marker
    } items[] = {
        {"\u05E4\u05E8\u05D9\u05D8 \u05E8\u05D0\u05E9\u05D5\u05DF \u05D1\u05E8\u05E9\u05D9\u05DE\u05D4", "drawEllipse"},
        {"\u05DE\u05E1\u05E4\u05E8 \u05D0\u05D7\u05D3", "drawText"},
        // Its first word reads left to right: the item's right end is that word's last letter, not its first.
        {"Lumivel \u05E8\u05D0\u05E9\u05D5\u05DF", "drawEllipse"},
    };
    for (const auto& item : items) {
        TextLine* line = nullptr;
        const std::vector<ElementArea*> words = findLine(item.text, &line);
        ASSERT_FALSE(words.empty()) << item.text;
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        for (const ElementArea* word : words) {
            left = std::min(left, word->left);
            right = std::max(right, word->right);
        }
        ASSERT_GT(words.front()->right, words.back()->right) << "the item reads right to left";
        paintSpread();
        int markers = 0;
        for (const Call& call : callsNamed(item.call)) {
            const bool text = call.name == QLatin1String("drawText");
            const int32_t x = text ? qRound(call.point.x()) : call.numbers.at(0);
            const int32_t y = text ? qRound(call.point.y()) : call.numbers.at(1);
            if (y < line->top - 2 || y > words.front()->baseline + 2 || (text && call.text.contains(QChar(0x05D0)))) {
                continue; // another line, or the item's own words
            }
            if (text && !call.text.contains(QLatin1Char('1'))) {
                continue;
            }
            ++markers;
            EXPECT_GE(x, right) << item.text << ": the marker at " << x << " stands on the item's words (" << left
                                << ".." << right << ")";
        }
        EXPECT_EQ(markers, 1) << item.text;
    }
}

// The first and last rows from `top` to `bottom` (excluded) where columns `left` to `right` (excluded) of `image`
// hold ink; {-1, -1} where none does.
std::pair<int, int> inkRows(const QImage& image, int left, int right, int top, int bottom)
{
    std::pair<int, int> rows(-1, -1);
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
                break;
            }
        }
    }
    return rows;
}

// List items of a real book's page, in the reader's default face: a bullet stands on the middle of the letters its
// item's first line opens with, a number on their baseline, whatever the item's top margin and line height.
class PagePaintServiceListMarkerTest : public PagePaintServiceBookTest
{
protected:
    QString readingFont() const override { return QStringLiteral("WenQuanYi Micro Hei"); }
    std::string bookFile() const override { return "epub/israelsailing.epub"; }
    std::string bookPath() override
    {
        EpubMembers members = readTestBookMembers(bookFile());
        // Each item opens with a word of letters as high as an "x" (or an ideograph), then words.
        setMember(members, "OEBPS/copyright.xhtml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>"
                  "<ul><li>one plain item</li>"
                  "<li style=\"margin-top:1.5em\">oven with a top margin</li>"
                  "<li style=\"line-height:1.6\">nova in spaced lines, long enough to run on to a second line of "
                  "the page</li>"
                  "<li style=\"line-height:2.6\">wax in widely spaced lines</li>"
                  "<li style=\"margin-top:1em;line-height:2.2\">mews with both</li></ul>"
                  "<ul style=\"list-style-type:square\"><li style=\"margin-top:1em;line-height:2.4\">"
                  "\xE4\xB8\xAD\xE6\x96\x87\xE5\x88\x97\xE8\xA1\xA8</li></ul>"
                  "<ol><li style=\"margin-top:1.5em;line-height:2.4\">sum of a numbered item</li></ol>"
                  "<ol><li><ul style=\"list-style-type:circle\"><li style=\"margin-top:1em\">mow nested first"
                  "</li></ul></li></ol>"
                  "<ul><li><table><tr><td><img src=\"logo_ccbysa.png\" alt=\"\"/></td></tr></table></li></ul>"
                  "</body></html>");
        return writeEpub(m_folder, "israelsailing-lists.epub", members);
    }

    // Prepares the spread that shows the first line of the item opening with `start` (a word and a blank, or an
    // ideograph) and returns that line; null when no spread near the book's start does.
    TextLine* findItem(const std::string& start)
    {
        for (int32_t number = 1; number <= 7; number += 2) {
            prepareSpread(number);
            TextPagePair& pair = *m_service->getTextPagePair();
            for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
                for (const QPointer<TextLine>& line : page->lines) {
                    if (line.isNull() || line->listType == 0 || line->table != nullptr) {
                        continue;
                    }
                    std::string text;
                    for (const ElementArea* word : wordsOf(*line)) {
                        text += static_cast<const TextWordElement*>(word->element.data())->text;
                    }
                    if (text.compare(0, start.size(), start) == 0) {
                        return line.data();
                    }
                }
            }
        }
        return nullptr;
    }
};

TEST_F(PagePaintServiceListMarkerTest, MarkersStandByTheLettersOfTheItemsFirstLine)
{
    m_service->handler().useStyle(QStringLiteral("1"));
    const struct
    {
        const char* start;
        const char* word; // the word the marker stands by
        bool shape; // a bullet (else a number)
    } items[] = {
        {"one ", "one", true},
        {"oven ", "oven", true}, // a top margin above the line
        {"nova ", "nova", true}, // the line's text stands high in its box
        {"wax ", "wax", true}, // higher still
        {"mews ", "mews", true},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD\xE6\x96\x87\xE5\x88\x97\xE8\xA1\xA8", true}, // an ideograph's middle
        {"sum ", "sum", false},
        {"mow ", "mow", true}, // the first of a nested list: the outer item's number beside it
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.start);
        TextLine* line = findItem(item.start);
        ASSERT_NE(line, nullptr);
        const std::vector<ElementArea*> words = wordsOf(*line);
        ASSERT_FALSE(words.empty());
        const ElementArea* first = words.front();
        int32_t wordRight = first->right;
        std::string text;
        for (const ElementArea* area : words) {
            text += static_cast<const TextWordElement*>(area->element.data())->text;
            if (text.size() > std::string(item.word).size()) {
                break;
            }
            wordRight = area->right;
        }
        const int32_t pageLeft = first->left >= kScreenWidth ? kScreenWidth : 0;
        const QImage spread
            = paintSpreadText([](QPainter* painter) { return std::make_unique<PainterService>(painter); });
        const std::pair<int, int> letters = inkRows(spread, first->left, wordRight, line->top, line->height);
        ASSERT_GE(letters.first, 0) << "the item's first word is painted";
        // The marker's box stands 20 pixels left of the item; a number ends before the item.
        const std::pair<int, int> marker = item.shape
            ? inkRows(spread, first->left - 22, first->left - 13, line->top, line->height)
            : inkRows(spread, std::max(first->left - 40, pageLeft), first->left - 2, line->top, line->height);
        ASSERT_GE(marker.first, 0) << "the marker is painted beside the item's first line";
        if (item.shape) {
            const double middle = (marker.first + marker.second) / 2.0;
            const double lettersMiddle = (letters.first + letters.second) / 2.0;
            EXPECT_NEAR(middle, lettersMiddle, 1.0)
                << "the bullet (rows " << marker.first << ".." << marker.second << ") beside letters of rows "
                << letters.first << ".." << letters.second << ", line " << line->top << ".." << line->height;
        } else {
            EXPECT_EQ(marker.second, letters.second) << "the number stands on the letters' baseline";
        }
        if (line->outerListType != 0) {
            const int32_t outerRight = first->left - line->outerMarkerShift - 2;
            const std::pair<int, int> outer
                = inkRows(spread, std::max(outerRight - 40, pageLeft), outerRight, line->top, line->height);
            ASSERT_GE(outer.first, 0) << "the outer item's number is painted";
            EXPECT_EQ(outer.second, letters.second) << "the outer number stands on the letters' baseline";
        }
    }
}

// An item standing as a table whose first cell opens with a picture: the picture has no baseline of its own, and
// the bullet stands beside its bottom, on the page.
TEST_F(PagePaintServiceListMarkerTest, AnItemsTableOpeningWithAPictureHasItsBulletBesideThePicture)
{
    m_service->handler().useStyle(QStringLiteral("1"));
    for (int32_t number = 1; number <= 7; number += 2) {
        prepareSpread(number);
        TextPagePair& pair = *m_service->getTextPagePair();
        for (TextPage* page : {&pair.leftPage, &pair.rightPage}) {
            for (const QPointer<TextLine>& line : page->lines) {
                if (line.isNull() || line->listType == 0 || line->table == nullptr || line->table->cells.empty()
                    || line->table->cells.front()->lines.empty() || line->table->cells.front()->lines.front().empty()) {
                    continue;
                }
                const ElementArea* picture = line->table->cells.front()->lines.front().front().data();
                ASSERT_NE(picture, nullptr);
                ASSERT_EQ(picture->element->getKind(), TextElement::kImage);
                const int32_t cellLeft = line->table->cells.front()->x;
                const QImage spread
                    = paintSpreadText([](QPainter* painter) { return std::make_unique<PainterService>(painter); });
                // The bullet's box stands 20 pixels left of the cell.
                const std::pair<int, int> bullet
                    = inkRows(spread, cellLeft - 22, cellLeft - 13, line->top, line->height);
                ASSERT_GE(bullet.first, 0)
                    << "the bullet is painted beside the row " << line->top << ".." << line->height;
                EXPECT_GE(bullet.first, picture->top) << "picture " << picture->top << ".." << picture->bottom;
                EXPECT_LE(bullet.second, picture->bottom);
                EXPECT_GE(bullet.second, picture->bottom - 8) << "the bullet stands by the picture's bottom";
                return;
            }
        }
    }
    FAIL() << "no item's table near the book's start";
}

// A table cell read right to left shows its letters from right to left, as a paragraph does.
TEST_F(PagePaintServiceRightToLeftBlockTest, TableCellsReadRightToLeft)
{
    const std::vector<ElementArea*> words = findLine("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    ASSERT_EQ(words.size(), 9u);
    for (std::size_t i = 1; i < words.size(); ++i) {
        EXPECT_LE(words[i]->right, words[i - 1]->left + 1) << "character " << i << " stands left of the one before it";
    }
}

// israelsailing with its copyright page replaced by paragraphs the book gives a direction: the html element's
// dir, a dir attribute, CSS "direction" in a rule and in a style attribute, inherited by what the elements hold.
class PagePaintServiceBookDirectionTest : public PagePaintServiceRightToLeftBlockTest
{
protected:
    // "the second chapter of the book"
    static constexpr const char* kArabicWords = "\u0627\u0644\u0641\u0635\u0644 \u0627\u0644\u062B\u0627\u0646\u064A "
                                                "\u0645\u0646 \u0627\u0644\u0643\u062A\u0627\u0628";

    std::string bookPath() override
    {
        EpubMembers members = readTestBookMembers(bookFile());
        // Tables whose first cell wraps, each named by its last cell: read right to left by the html element's dir,
        // left to right by their own, right to left by a rule over the dir of the block around them (its first cell
        // left to right by its own); a table in a cell of one read right to left; one carrying a list item's marker.
        // The first cells of the third and the last table, and the paragraphs holding their words, are shaded.
        std::string wrapping; // "hello world" five times: more than a line of half the page
        for (int i = 0; i < 5; ++i) {
            wrapping += "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ";
        }
        const std::string tables = "<table><tr><td>" + wrapping + "</td><td>t1</td></tr></table>"
            + "<table dir=\"ltr\"><tr><td>" + wrapping + "</td><td>t2</td></tr></table>"
            + "<div dir=\"ltr\"><table class=\"rtl\"><tr><td dir=\"ltr\" class=\"shaded\">Lumivel one two three"
              " four five six seven eight nine</td><td>t3</td></tr></table></div>"
              "<table><tr><td>t4</td><td><table><tr><td>t4a</td><td>t4b</td></tr></table></td></tr></table>"
              "<ol><li><table><tr><td>\u05D0\u05D7\u05D3</td><td>t5</td></tr></table></li></ol>"
              // Arabic words in a cell.
              "<table><tr><td class=\"shaded\">"
            + std::string(kArabicWords) + "</td><td>t6</td></tr></table>";
        setMember(members, "OEBPS/copyright.xhtml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"rtl\"><head><title>t</title>"
                  "<style>p { text-indent: 0 } .ltr { direction: ltr } p.rtl { direction: RTL }"
                  " table.rtl { direction: rtl } .shaded { background-color: #30405A }</style></head><body>"
                  "<p>Helicon \u05D4\u05D5\u05E6\u05D0\u05EA \u05E1\u05E4\u05E8\u05D9\u05DD</p>"
                  "<p>www.example.org/sailing</p>"
                  "<p>2012 Lumivel \u05D0\u05D7\u05D3</p>"
                  "<p dir=\"ltr\" class=\"shaded\">\u05E9\u05DC\u05D5\u05DD Lumivel one</p>"
                  "<div class=\"ltr\"><p>\u05E2\u05D5\u05DC\u05DD Lumivel two</p></div>"
                  "<p dir=\"auto\">Lumivel \u05E9\u05E0\u05D9\u05D9\u05DD three</p>"
                  "<div dir=\"ltr\"><p class=\"rtl\">Lumivel \u05E9\u05DC\u05D5\u05E9</p></div>"
                  "<p dir=\"rtl\" style=\"direction: ltr\">\u05D0\u05E8\u05D1\u05E2 Lumivel four</p>"
                  "<table><tr><td>Lumivel \u05D7\u05DE\u05E9</td></tr></table>"
                      + tables
                      // The words of the Arabic cell as a paragraph.
                      + "<p class=\"shaded\">" + kArabicWords + "</p></body></html>");
        return writeEpub(m_folder, "israelsailing-directions.epub", members);
    }

    // The cells of the table-row line holding the cell line `text` (its spread stays prepared), with the left edge
    // of its page.
    const TextTable* findRow(const std::string& text, TextLine** line, int32_t* pageLeft)
    {
        const std::vector<ElementArea*> words = findLine(text, line, pageLeft);
        return words.empty() || *line == nullptr ? nullptr : (*line)->table.get();
    }
};

// A paragraph reads in the direction the book gives it, whatever its first letter: a right-to-left one starts at
// the right margin with its first word rightmost, a left-to-right one at the left with its first word leftmost;
// dir="auto" and no direction at all leave it to the first letter.
TEST_F(PagePaintServiceBookDirectionTest, ParagraphsReadInTheDirectionTheBookGivesThem)
{
    const struct
    {
        const char* text;
        bool rightToLeft;
    } cases[] = {
        {"Helicon \u05D4\u05D5\u05E6\u05D0\u05EA \u05E1\u05E4\u05E8\u05D9\u05DD", true}, // the html element's dir
        {"www.example.org/sailing", true},
        {"2012 Lumivel \u05D0\u05D7\u05D3", true},
        {"\u05E9\u05DC\u05D5\u05DD Lumivel one", false}, // the paragraph's dir
        {"\u05E2\u05D5\u05DC\u05DD Lumivel two", false}, // a rule of the block around it
        {"Lumivel \u05E9\u05E0\u05D9\u05D9\u05DD three", false}, // its own first letter
        {"Lumivel \u05E9\u05DC\u05D5\u05E9", true}, // its own rule over the block's dir
        {"\u05D0\u05E8\u05D1\u05E2 Lumivel four", false}, // its style attribute over its dir
    };
    const ReadAreaConfig config = m_service->config().getReadAreaConfig();
    for (const auto& paragraph : cases) {
        TextLine* line = nullptr;
        int32_t pageLeft = 0;
        const std::vector<ElementArea*> words = findLine(paragraph.text, &line, &pageLeft);
        ASSERT_FALSE(words.empty()) << paragraph.text;
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        for (const ElementArea* word : words) {
            left = std::min(left, word->left);
            right = std::max(right, word->right);
        }
        EXPECT_EQ(line->rightToLeft, paragraph.rightToLeft) << paragraph.text;
        if (paragraph.rightToLeft) {
            EXPECT_GE(right, pageLeft + config.leftRightSpace + config.readWidth - 1) << paragraph.text;
        } else {
            EXPECT_LE(left, pageLeft + config.leftRightSpace + config.readWidth / 4) << paragraph.text;
        }
        if (std::string(paragraph.text).find(' ') != std::string::npos) {
            // (A word of Latin letters reads from left to right either way.)
            EXPECT_EQ(words.front()->right > words.back()->right, paragraph.rightToLeft) << paragraph.text;
        }
    }
    // A table cell too: its Latin first word stands at its right.
    const std::vector<ElementArea*> cell = findLine("Lumivel \u05D7\u05DE\u05E9");
    ASSERT_FALSE(cell.empty());
    EXPECT_GT(cell.front()->left, cell.back()->right);
}

// A table reads in the direction the book gives it: read right to left, its first column stands at its right and
// the others follow leftwards; each cell's lines, wrapped or not, stay inside their cell and read in the cell's own
// direction.
TEST_F(PagePaintServiceBookDirectionTest, TableColumnsFollowTheTablesDirectionAndCellsHoldTheirLines)
{
    const struct
    {
        const char* name; // the text of its last cell
        bool rightToLeft;
        bool firstCellWraps;
        bool firstCellLeftToRight; // its first cell's lines read left to right
    } tables[] = {
        {"t1", true, true, false}, // the html element's dir
        {"t2", false, true, true}, // its own dir, which its cells read in
        {"t3", true, true, true}, // its rule; its first cell's own dir
        {"t4b", true, false, true}, // the table in a cell (below), its first cell a Latin word
        {"t5", true, false, false}, // the table carrying a list item's marker (below)
    };
    const ReadAreaConfig config = m_service->config().getReadAreaConfig();
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    for (const auto& each : tables) {
        SCOPED_TRACE(each.name);
        TextLine* line = nullptr;
        int32_t pageLeft = 0;
        const TextTable* table = findRow(each.name, &line, &pageLeft);
        ASSERT_NE(table, nullptr);
        if (!shots.isEmpty()) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of the spread of each ("right-to-left-table-<name>.png").
            paintSpread().save(QDir(shots).filePath(QStringLiteral("right-to-left-table-%1.png").arg(each.name)));
        }
        ASSERT_GE(table->cells.size(), 2u);
        const TextTableCell& first = *table->cells.front();
        const TextTableCell& second = *table->cells[1];
        if (each.rightToLeft) {
            EXPECT_LE(second.x + second.width, first.x) << "the second column stands left of the first";
        } else {
            EXPECT_GE(second.x, first.x + first.width) << "the second column stands right of the first";
        }
        if (std::string(each.name) != "t4b") {
            // The first column at the table's start edge (the tables have no margins).
            const int32_t columnLeft = pageLeft + config.leftRightSpace;
            EXPECT_EQ(each.rightToLeft ? first.x + first.width : first.x,
                      each.rightToLeft ? columnLeft + config.readWidth : columnLeft);
        }
        for (const std::unique_ptr<TextTableCell>& cell : table->cells) {
            for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                std::vector<ElementArea*> areas;
                int32_t left = INT32_MAX;
                int32_t right = INT32_MIN;
                for (const QPointer<ElementArea>& area : cellLine) {
                    if (!area.isNull()) {
                        areas.push_back(area.data());
                        left = std::min(left, area->left);
                        right = std::max(right, area->right);
                    }
                }
                if (areas.empty()) {
                    continue;
                }
                EXPECT_GE(left, cell->x) << textOf(areas) << " stands inside its cell";
                EXPECT_LE(right, cell->x + cell->width) << textOf(areas) << " stands inside its cell";
                if (cell.get() == &first && areas.size() > 1) {
                    EXPECT_EQ(areas.front()->left < areas.back()->left, each.firstCellLeftToRight) << textOf(areas);
                }
            }
        }
        EXPECT_EQ(first.lines.size() > 1, each.firstCellWraps);
    }

    // The table in a cell stands under that cell, in the table around it read right to left.
    TextLine* line = nullptr;
    int32_t pageLeft = 0;
    const TextTable* outer = findRow("t4", &line, &pageLeft);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->cells.size(), 2u);
    const int32_t cellLeft = outer->cells[1]->x;
    const int32_t cellRight = cellLeft + outer->cells[1]->width;
    EXPECT_LT(cellRight, outer->cells[0]->x + outer->cells[0]->width);
    const TextTable* inner = findRow("t4b", &line, &pageLeft);
    ASSERT_NE(inner, nullptr);
    for (const std::unique_ptr<TextTableCell>& cell : inner->cells) {
        EXPECT_GE(cell->x, cellLeft);
        EXPECT_LE(cell->x + cell->width, cellRight);
    }

    // The marker of the list item the table stands in is drawn right of its first cell, as a right-to-left item's
    // marker stands right of the item.
    const TextTable* item = findRow("t5", &line, &pageLeft);
    ASSERT_NE(item, nullptr);
    const TextTableCell& itemCell = *item->cells.front();
    const int32_t itemTop = itemCell.y;
    const int32_t itemRight = itemCell.x + itemCell.width;
    const int32_t itemBottom = itemCell.y + itemCell.height;
    paintSpread();
    int markers = 0;
    for (const Call& call : callsNamed("drawText")) {
        if (call.text == QLatin1String("1.") && call.point.y() >= itemTop && call.point.y() <= itemBottom) {
            ++markers;
            EXPECT_GE(call.point.x(), itemRight) << "the marker stands right of the first cell";
        }
    }
    EXPECT_EQ(markers, 1);
}

// Arabic words in a table cell are drawn joined, each as one text, as on a line of text (letters drawn one by one
// take their isolated forms), in the room the cell's layout gives their letters: the joined word fills it, a click
// on it finds one of its letters, and the cell's lines, narrower joined, still stand in the middle of the cell as
// the lines of cells the book does not align do.
TEST_F(PagePaintServiceBookDirectionTest, ArabicWordsInACellAreDrawnJoined)
{
    TextLine* line = nullptr;
    int32_t pageLeft = 0;
    const TextTable* table = findRow("t6", &line, &pageLeft);
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->cells.empty());
    const TextTableCell& cell = *table->cells.front();
    struct Word
    {
        QString text;
        std::vector<ElementArea*> areas;
    };
    std::vector<Word> words(1);
    for (const std::vector<QPointer<ElementArea>>& cellLine : cell.lines) {
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        for (const QPointer<ElementArea>& area : cellLine) {
            if (area.isNull() || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
                continue;
            }
            low = std::min(low, area->left);
            high = std::max(high, area->right);
            const std::string text = textOf({area.data()});
            if (text == " ") {
                words.emplace_back();
            } else {
                words.back().text += QString::fromStdString(text);
                words.back().areas.push_back(area.data());
            }
        }
        words.emplace_back();
        EXPECT_NEAR(low - cell.x, cell.x + cell.width - high, 1)
            << "a line from " << low << " to " << high << " in the cell at " << cell.x << ".." << cell.x + cell.width;
    }
    const QImage spread = paintSpread();
    const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
    if (!shots.isEmpty()) {
        // Set LUMIVEL_SHOT_DIR to keep a picture of the spread ("arabic-cell.png").
        spread.save(QDir(shots).filePath(QStringLiteral("arabic-cell.png")));
    }
    const std::vector<Call> texts = callsNamed("drawText");
    int checked = 0;
    for (const Word& word : words) {
        if (word.areas.empty()) {
            continue;
        }
        ++checked;
        const std::string name = word.text.toStdString();
        const auto drawn = std::find_if(texts.begin(), texts.end(), [&word](const Call& call) {
            return QString(call.text).remove(QChar(0x200F)) == word.text;
        });
        ASSERT_NE(drawn, texts.end()) << name << " is drawn as one text";
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        for (const ElementArea* area : word.areas) {
            left = std::min(left, area->left);
            right = std::max(right, area->right);
        }
        const int advance = QFontMetrics(drawn->font).horizontalAdvance(drawn->text);
        EXPECT_NEAR(drawn->point.x(), left, 1) << name;
        EXPECT_NEAR(drawn->point.x() + advance, right, 1) << name;
        for (const double along : {0.2, 0.8}) {
            const QPoint point(qRound(drawn->point.x() + along * advance),
                               (word.areas.front()->top + word.areas.front()->bottom) / 2);
            const QPointer<ElementArea> clicked = m_service->pagePaint().getElementAreaAt(true, point);
            ASSERT_FALSE(clicked.isNull()) << name;
            EXPECT_NE(std::find(word.areas.begin(), word.areas.end(), clicked.data()), word.areas.end()) << name;
        }
    }
    EXPECT_EQ(checked, 4);
}

// A highlight over a part of a word read right to left recolours those letters only: the word keeps the look and
// the room it has without the highlight. The whole word, its letters joined, is drawn once for each colour at the
// place it has without marks, cut to the room of its letters of that colour, the cuts side by side; beside the
// highlight its pixels are those of the page without marks.
TEST_P(PagePaintServiceRightToLeftBookTest, AWordHighlightedInPartKeepsItsRoom)
{
    m_service->handler().useStyle(QStringLiteral("1"));
    ASSERT_FALSE(findLine().empty()) << "a line ending with " << GetParam().lineEnd;
    // The line's longest run of letters of one word (the areas of a word stand side by side in reading order).
    const auto longestWord = [this]() {
        std::vector<ElementArea*> best;
        std::vector<ElementArea*> run;
        for (ElementArea* area : m_words) {
            const QString text = QString::fromStdString(textOf({area}));
            if (text.size() == 1 && text.at(0).isLetter() && area->rightToLeft) {
                run.push_back(area);
            } else {
                run.clear();
            }
            if (run.size() > best.size()) {
                best = run;
            }
        }
        return best;
    };
    // The room of the areas of the word's letters numbered [from, to), and the word's text.
    struct Room
    {
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        int32_t top = INT32_MAX;
        int32_t bottom = INT32_MIN;
        QString text;
    };
    const auto roomOf = [this](int64_t from, int64_t to) {
        Room room;
        for (ElementArea* area : m_words) {
            const int64_t number = area->getCurrentNumber();
            if (number >= from && number < to) {
                room.left = std::min(room.left, area->left);
                room.right = std::max(room.right, area->right);
                room.top = std::min(room.top, area->top);
                room.bottom = std::max(room.bottom, area->bottom);
                room.text += QString::fromStdString(textOf({area}));
            }
        }
        return room;
    };
    const std::vector<ElementArea*> word = longestWord();
    ASSERT_GE(word.size(), 5u);
    const int64_t first = word.front()->getCurrentNumber();
    const int64_t end = first + static_cast<int64_t>(word.size());
    const int32_t baseline = word.front()->baseline;
    const Room plainRoom = roomOf(first, end);
    const QImage plain = paintSpread();

    mark(3, first + 1, first + 2, "1"); // the 2nd and 3rd letters
    prepareSpread(m_leftNumber);
    ASSERT_TRUE(findLineOn(&foundPage(), GetParam().lineEnd));
    const Room room = roomOf(first, end);
    const Room highlit = roomOf(first + 1, first + 3);
    const std::string name = room.text.toStdString();
    ASSERT_EQ(room.text, plainRoom.text);
    ASSERT_EQ(room.left, plainRoom.left) << name << " stays where it is";
    ASSERT_EQ(room.right, plainRoom.right) << name << " stays where it is";
    const QImage marked = paintSpread();

    // Beside the highlighted letters the word (and what stands near it) is the same pixels as without the mark.
    int differ = 0;
    for (int32_t y = std::max(room.top, 0); y < std::min(room.bottom, marked.height()); ++y) {
        for (int32_t x = std::max(room.left - 10, 0); x < std::min(room.right + 10, marked.width()); ++x) {
            if ((x < highlit.left || x >= highlit.right) && marked.pixel(x, y) != plain.pixel(x, y)) {
                ++differ;
            }
        }
    }
    EXPECT_EQ(differ, 0) << name << ": pixels beside the highlight differ from those of the page without it";

    // The drawings of the word's letters: whole words cut to a part of the room, and the texts they draw.
    std::vector<Call> parts;
    int texts = 0;
    for (const Call& call : m_calls) {
        const QString text = QString(call.text).remove(QChar(0x200F));
        if (qRound(call.point.y()) != baseline || text.isEmpty() || !room.text.contains(text)
            || call.point.x() < room.left - 20 || call.point.x() > room.right + 20) {
            continue;
        }
        if (call.name == QLatin1String("drawTextBetween")) {
            parts.push_back(call);
        } else if (call.name == QLatin1String("drawText")) {
            ++texts;
        }
    }
    ASSERT_EQ(parts.size(), 3u) << name << " drawn in " << texts << " texts"; // plain, highlighted, plain
    EXPECT_EQ(texts, 3) << name << ": each part is drawn once";
    std::sort(parts.begin(), parts.end(), [](const Call& a, const Call& b) { return a.numbers[0] < b.numbers[0]; });
    const int advance = QFontMetrics(parts[0].font).horizontalAdvance(parts[0].text);
    const int32_t width = room.right - room.left;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Call& part = parts[i];
        EXPECT_EQ(QString(part.text).remove(QChar(0x200F)), room.text) << name << ": part " << i << " is the word";
        EXPECT_EQ(part.point, parts[0].point) << name << ": part " << i << " is drawn where the others are";
        EXPECT_EQ(part.font, parts[0].font) << name << ": part " << i;
        if (i > 0) {
            EXPECT_EQ(part.numbers[0], parts[i - 1].numbers[1]) << name << ": part " << i << " starts where "
                                                                << "the part left of it ends";
        }
    }
    EXPECT_NEAR(parts[0].point.x(), room.left, 1) << name << " starts at its room's left";
    EXPECT_NEAR(parts[0].point.x() + advance, room.right, 1) << name << " ends at its room's right";
    // Nothing the word draws beyond its room is cut off; the highlighted letters' part is their room exactly.
    EXPECT_LE(parts.front().numbers[0], room.left - width) << name;
    EXPECT_GE(parts.back().numbers[1], room.right + width) << name;
    EXPECT_EQ(parts[1].numbers[0], highlit.left) << name;
    EXPECT_EQ(parts[1].numbers[1], highlit.right) << name;
    EXPECT_NE(parts[1].pen.color(), parts[0].pen.color()) << name << ": the highlighted letters take its colour";
    EXPECT_EQ(parts[2].pen.color(), parts[0].pen.color()) << name;
}

// A highlight over words of a table cell's lines lights them where they stand, one rectangle a line from the
// leftmost highlighted word to the rightmost: on lines read right to left (their areas keep reading order, their
// places run from the cell's right) as on lines read left to right. Selections and search hits are drawn the same way.
TEST_F(PagePaintServiceBookDirectionTest, AHighlightOnACellLineCoversItsWordsWhereTheyStand)
{
    const struct
    {
        const char* row; // the text of the row's last cell; the highlight is in its first cell
        std::size_t firstLine; // the cell line and area the highlight starts at
        std::size_t firstArea;
        std::size_t lastLine; // the cell line it ends on, and its area counted from the line's end
        std::size_t lastFromEnd;
    } cases[] = {
        {"t1", 0, 0, 0, 0}, // a whole line read right to left
        {"t1", 0, 2, 0, 2}, // words in the middle of it
        {"t1", 0, 4, 1, 3}, // from the middle of its first line into its second
        {"t2", 0, 1, 0, 1}, // words read right to left in a cell read left to right
        {"t3", 0, 2, 1, 2}, // a cell of Latin words read left to right
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::Message() << each.row << " " << each.firstLine << ":" << each.firstArea << " to "
                                          << each.lastLine << ":-" << each.lastFromEnd);
        TextLine* line = nullptr;
        int32_t pageLeft = 0;
        const TextTable* table = findRow(each.row, &line, &pageLeft);
        ASSERT_NE(table, nullptr);
        ASSERT_FALSE(table->cells.empty());
        std::vector<std::vector<ElementArea*>> cellLines;
        for (const std::vector<QPointer<ElementArea>>& cellLine : table->cells.front()->lines) {
            cellLines.emplace_back();
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull()) {
                    cellLines.back().push_back(area.data());
                }
            }
        }
        ASSERT_GT(cellLines.size(), each.lastLine);
        ASSERT_GT(cellLines[each.firstLine].size(), each.firstArea);
        ASSERT_GT(cellLines[each.lastLine].size(), each.lastFromEnd);
        const ElementArea& first = *cellLines[each.firstLine][each.firstArea];
        const ElementArea& last = *cellLines[each.lastLine][cellLines[each.lastLine].size() - 1 - each.lastFromEnd];
        auto* record = new Stress;
        record->setStartNumber(first.getCurrentNumber());
        record->setEndNumber(last.getCurrentNumber());
        record->stressType = 3;
        TextStress highlight(record);
        const std::optional<QVector<QRect>> rectangles = highlight.makeRectangles({QPointer<TextLine>(line)});
        ASSERT_TRUE(rectangles.has_value());
        ASSERT_EQ(static_cast<std::size_t>(rectangles->size()), each.lastLine - each.firstLine + 1);
        for (std::size_t index = each.firstLine; index <= each.lastLine; ++index) {
            int32_t left = INT32_MAX;
            int32_t right = INT32_MIN;
            for (const ElementArea* area : cellLines[index]) {
                if (first <= *area && *area <= last) {
                    left = std::min(left, area->left);
                    right = std::max(right, area->right);
                }
            }
            const QRect& rectangle = (*rectangles)[static_cast<int>(index - each.firstLine)];
            EXPECT_EQ(rectangle.left(), left) << "line " << index << ": " << textOf(cellLines[index]);
            EXPECT_EQ(rectangle.width(), right - left) << "line " << index << ": " << textOf(cellLines[index]);
        }
    }
}

// A mark on letters of a word in a table cell is drawn as the same mark on the same letters of a line of text: its
// fill, line, wave, label and note icon stand where they stand around the word on a line, over the cell's background
// as over a paragraph's (nothing fills over them), and the marked letters take the text colour the mark gives them
// (the others keep theirs), for a word read left to right and for an Arabic word drawn joined, marked in part (the
// word drawn once for each colour, cut to each part's room) or whole.
TEST_F(PagePaintServiceBookDirectionTest, AMarkOnAWordInACellIsDrawnAsOnALineOfText)
{
    m_service->handler().useStyle(QStringLiteral("4")); // the dark theme: marked letters far from the others
    const std::string arabicWord = "\u0627\u0644\u062B\u0627\u0646\u064A"; // "the second"
    const struct
    {
        const char* name;
        std::string word;
        const char* paragraph; // the line of text holding the word
        const char* row; // the last cell of the row whose first cell holds it
        std::size_t from; // the letters marked
        std::size_t to;
    } words[] = {
        {"latin", "Lumivel", "\u05E9\u05DC\u05D5\u05DD Lumivel one", "t3", 1, 3},
        {"arabic-part", arabicWord, kArabicWords, "t6", 2, 3},
        {"arabic-whole", arabicWord, kArabicWords, "t6", 0, 5},
    };
    // Selection, background highlight, note, search hit, underline, wave, underline with a note.
    const int32_t kinds[] = {-1, 3, 5, 12, 2, 10, 51};

    // What the page draws for the mark: each drawing of the overlay relative to the marked letters (x from their
    // left, or their right for a right end; y from their baseline) with its colours, and the colour each letter of
    // the word is drawn in, marked or not.
    struct Drawn
    {
        std::vector<std::string> overlay;
        std::vector<std::string> letters;
    };
    const auto drawnMark = [this](const std::vector<ElementArea*>& word, std::size_t from, std::size_t to,
                                  TextPage* page, const QString& shot) {
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        for (std::size_t i = from; i <= to; ++i) {
            left = std::min(left, word[i]->left);
            right = std::max(right, word[i]->right);
        }
        const int32_t baseline = word.front()->baseline;
        QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
        image.fill(QColor(m_service->handler().pageStyle()->backgroundColor));
        QPainter painter(&image);
        RecordingPainterService recorder(&painter);
        PagePaintService& pages = m_service->pagePaint();
        pages.drawLineBackgrounds(page, &recorder);
        const std::size_t overlayStart = recorder.calls().size();
        pages.addSelectionToPage(page, &page->stresses);
        m_service->paintStresses(&recorder, page, 0, page->stresses);
        const std::size_t overlayEnd = recorder.calls().size();
        pages.drawTextLines(page, 0, &recorder);
        const std::vector<Call> calls = recorder.calls();
        Drawn drawn;
        for (std::size_t i = overlayStart; i < overlayEnd; ++i) {
            const Call& call = calls[i];
            std::vector<int> at;
            if (call.name == QLatin1String("drawRect")) {
                at = {call.numbers[0] - left, call.numbers[1] - baseline, call.numbers[0] + call.numbers[2] - right,
                      call.numbers[1] + call.numbers[3] - baseline};
            } else if (call.name == QLatin1String("drawLine")) {
                at = {call.numbers[0] - left, call.numbers[1] - baseline, call.numbers[2] - right,
                      call.numbers[3] - baseline};
            } else if (call.name == QLatin1String("drawPixmap")) {
                at = {call.numbers[0] - left, call.numbers[1] - baseline, call.numbers[2], call.numbers[3]};
            } else if (call.name == QLatin1String("drawPath")) {
                // The arcs of a wave: their number follows the width of the letters.
                const QRect box = call.path.boundingRect().toAlignedRect();
                at = {box.top() - baseline, box.bottom() - baseline};
            } else if (call.name == QLatin1String("drawText")) {
                at = {qRound(call.point.x()) - left, qRound(call.point.y()) - baseline};
            } else {
                continue;
            }
            std::string entry = call.name.toStdString();
            for (const int number : at) {
                entry += " " + std::to_string(number);
            }
            entry += " pen " + call.pen.color().name(QColor::HexArgb).toStdString() + " brush "
                + call.brush.color().name(QColor::HexArgb).toStdString();
            if (call.name != QLatin1String("drawPath") || drawn.overlay.empty() || drawn.overlay.back() != entry) {
                drawn.overlay.push_back(entry);
            }
        }
        // The stretches of text drawn, each with its pen; a text drawn between two edges (its recorded drawing
        // follows) covers what lies between them.
        struct Ink
        {
            double left;
            double right;
            int baseline;
            QColor colour;
        };
        std::vector<Ink> inks;
        for (std::size_t i = overlayEnd; i < calls.size(); ++i) {
            const Call& call = calls[i];
            const bool between = call.name == QLatin1String("drawTextBetween");
            if (call.name == QLatin1String("drawRect") && call.brush.color().alpha() != 0
                && QRect(call.numbers[0], call.numbers[1], call.numbers[2], call.numbers[3])
                       .intersects(QRect(left, baseline - 4, right - left, 4))) {
                // Filled over the marked letters after the mark: it hides the mark's fill.
                drawn.overlay.push_back("covered by drawRect brush " + call.brush.color().name().toStdString());
            }
            if (!between && call.name != QLatin1String("drawText")) {
                continue;
            }
            const double advance = QFontMetrics(call.font).horizontalAdvance(call.text);
            Ink ink {call.point.x(), call.point.x() + advance, qRound(call.point.y()), call.pen.color()};
            if (between) {
                ink.left = std::max<double>(ink.left, call.numbers[0]);
                ink.right = std::min<double>(ink.right, call.numbers[1]);
                ++i; // the drawing it makes
            }
            inks.push_back(ink);
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
            const double middle = (word[i]->left + word[i]->right) / 2.0;
            QColor colour;
            for (const Ink& ink : inks) {
                if (ink.baseline == word[i]->baseline && ink.left <= middle && middle < ink.right) {
                    colour = ink.colour; // the last drawn over the letter
                }
            }
            drawn.letters.push_back((i >= from && i <= to ? "marked " : "") + colour.name().toStdString());
        }
        const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
        if (!shots.isEmpty()) {
            // Set LUMIVEL_SHOT_DIR to keep a picture of each marked word ("cell-mark-<word>-<kind>-<line|cell>.png").
            painter.end();
            image.copy(left - 120, baseline - 60, right - left + 240, 90).save(QDir(shots).filePath(shot));
        }
        return drawn;
    };

    // The letters of `word` on a row of areas in reading order.
    const auto lettersOf = [](const std::vector<ElementArea*>& row, const std::string& word) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::string text;
            for (std::size_t k = i; k < row.size() && text.size() < word.size(); ++k) {
                text += textOf({row[k]});
                if (text == word) {
                    return std::vector<ElementArea*>(row.begin() + static_cast<std::ptrdiff_t>(i),
                                                     row.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                }
            }
        }
        return std::vector<ElementArea*>();
    };
    // The word in its paragraph or in its cell; its spread is prepared (with the marks of the store) and `page` is
    // the page it is on.
    const auto find = [&](const auto& each, bool inCell, TextPage** page) {
        TextLine* line = nullptr;
        int32_t pageLeft = 0;
        std::vector<ElementArea*> found;
        if (inCell) {
            const TextTable* table = findRow(each.row, &line, &pageLeft);
            if (table != nullptr && !table->cells.empty()) {
                for (const std::vector<QPointer<ElementArea>>& cellLine : table->cells.front()->lines) {
                    std::vector<ElementArea*> row;
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (!area.isNull() && !area->element.isNull()
                            && area->element->getKind() == TextElement::kWord) {
                            row.push_back(area.data());
                        }
                    }
                    found = lettersOf(row, each.word);
                    if (!found.empty()) {
                        break;
                    }
                }
            }
        } else {
            found = lettersOf(findLine(each.paragraph, &line, &pageLeft), each.word);
        }
        TextPagePair& pair = *m_service->getTextPagePair();
        *page = pageLeft == 0 ? &pair.leftPage : &pair.rightPage;
        return found;
    };

    PagePaintService& pages = m_service->pagePaint();
    for (const auto& each : words) {
        for (const int32_t kind : kinds) {
            Drawn results[2];
            for (const bool inCell : {false, true}) {
                SCOPED_TRACE(::testing::Message() << each.name << " kind " << kind << (inCell ? " in a cell" : ""));
                m_store->clearTextStress();
                m_store->clearSearchResultStress();
                pages.removeSelectionFromPages();
                pages.getTextSelection()->clear();
                TextPage* page = nullptr;
                std::vector<ElementArea*> word = find(each, inCell, &page);
                ASSERT_GT(word.size(), each.to);
                const int64_t from = word[each.from]->getCurrentNumber();
                const int64_t to = word[each.to]->getCurrentNumber();
                if (kind == -1) {
                    pages.startSelection(word[each.from]);
                    pages.getTextSelection()->setEndPosition(word[each.to]);
                    pages.getTextSelection()->setBackground(QStringLiteral("1"));
                } else {
                    if (kind == 12) {
                        auto* hit = new Stress;
                        hit->stressType = 12;
                        hit->content = "found";
                        hit->setStartNumber(from);
                        hit->setEndNumber(to);
                        m_store->addSearchResultStress(hit);
                    } else {
                        mark(kind, from, to, "2");
                    }
                    word = find(each, inCell, &page); // laid out again, with the mark
                    ASSERT_GT(word.size(), each.to);
                }
                const QString shot = QStringLiteral("cell-mark-%1-%2-%3.png")
                                         .arg(QLatin1String(each.name))
                                         .arg(kind)
                                         .arg(QLatin1String(inCell ? "cell" : "line"));
                results[inCell ? 1 : 0] = drawnMark(word, each.from, each.to, page, shot);
                EXPECT_FALSE(results[inCell ? 1 : 0].overlay.empty());
            }
            SCOPED_TRACE(::testing::Message() << each.name << " kind " << kind);
            EXPECT_EQ(results[1].overlay, results[0].overlay) << "the mark's drawings: in the cell, on a line";
            EXPECT_EQ(results[1].letters, results[0].letters) << "the letters' colours: in the cell, on a line";
        }
    }
}

// Tables whose cells are shaded inside a shaded box: the table's own background, a row's, a block's around the
// table, a block's around the paragraph before the table that runs on over it, and a shaded paragraph right after
// the table.
class PagePaintServiceShadedTableTest : public PagePaintServiceRightToLeftBlockTest
{
protected:
    std::string bookPath() override
    {
        EpubMembers members = readTestBookMembers(bookFile());
        const auto table = [](const std::string& name, const std::string& rowAttributes) {
            return "<tr" + rowAttributes + "><td class=\"cell\">" + name + " one</td><td>" + name + "x</td></tr>"
                + "<tr" + rowAttributes + "><td class=\"cell\">" + name + " two</td><td>" + name + "y</td></tr>";
        };
        setMember(members, "OEBPS/copyright.xhtml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
                  "<style>.box { background-color: #2040A0 } .cell { background-color: #F0C000 }</style>"
                  "</head><body><p>Lumivel</p>"
                  "<table class=\"box\">"
                      + table("tableshade", "") + "</table><p>Lumivel</p><table>" + table("rowshade", " class=\"box\"")
                      + "</table><p>Lumivel</p><div class=\"box\"><table>" + table("blockshade", "")
                      + "</table></div><p>Lumivel</p><div class=\"box\"><p>Lumivel</p><table>" + table("runshade", "")
                      + "</table></div><table>" + table("aboveshade", "")
                      + "</table><p class=\"box\">Lumivel</p></body></html>");
        return writeEpub(m_folder, "israelsailing-shaded.epub", members);
    }
};

// A shaded cell stays shaded in a shaded table, row or block: its background lies over the box's, as the cell lies
// in the box, whichever line of the page the box's background is drawn with.
TEST_F(PagePaintServiceShadedTableTest, ACellsBackgroundLiesOverTheBackgroundOfTheBoxAroundIt)
{
    const QColor cellColour(QStringLiteral("#F0C000"));
    for (const char* name : {"tableshade", "rowshade", "blockshade", "runshade", "aboveshade"}) {
        for (const char* row : {"one", "two"}) {
            SCOPED_TRACE(::testing::Message() << name << " " << row);
            TextLine* line = nullptr;
            int32_t pageLeft = 0;
            ASSERT_FALSE(findLine(std::string(name) + " " + row, &line, &pageLeft).empty());
            ASSERT_NE(line, nullptr);
            ASSERT_NE(line->table, nullptr);
            const TextTableCell& cell = *line->table->cells.front();
            TextPagePair& pair = *m_service->getTextPagePair();
            TextPage* page = pageLeft == 0 ? &pair.leftPage : &pair.rightPage;
            QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            RecordingPainterService recorder(&painter);
            PagePaintService& pages = m_service->pagePaint();
            pages.drawLineBackgrounds(page, &recorder);
            pages.drawTextLines(page, 0, &recorder);
            painter.end();
            const QString shots = qEnvironmentVariable("LUMIVEL_SHOT_DIR");
            if (!shots.isEmpty()) {
                // Set LUMIVEL_SHOT_DIR to keep a picture of each row ("shaded-cell-<table>-<row>.png").
                image.copy(cell.x - 40, cell.y - 40, 2 * cell.width + 80, cell.height + 80)
                    .save(QDir(shots).filePath(
                        QStringLiteral("shaded-cell-%1-%2.png").arg(QLatin1String(name), QLatin1String(row))));
            }
            // A strip at the cell's right side, clear of its words.
            int shaded = 0;
            int all = 0;
            for (int y = cell.y + 2; y < cell.y + cell.height - 2; ++y) {
                for (int x = cell.x + cell.width - 10; x < cell.x + cell.width - 2; ++x) {
                    ++all;
                    shaded += QColor(image.pixel(x, y)) == cellColour ? 1 : 0;
                }
            }
            ASSERT_GT(all, 0);
            EXPECT_EQ(shaded, all) << "pixels of the strip in the cell's colour";
        }
    }
}

// A selection from a paragraph into a table, over a whole cell into the next: the selected words of the cells are
// drawn in the colour of the selected words of the paragraph, the others in the colour of the words outside it.
TEST_F(PagePaintServiceShadedTableTest, ASelectionFromAParagraphAcrossCellsColoursTheirWordsAsTheParagraphs)
{
    m_service->handler().useStyle(QStringLiteral("4")); // the dark theme: selected words far from the others
    TextLine* row = nullptr;
    int32_t pageLeft = 0;
    const std::vector<ElementArea*> end = findLine("tableshadex", &row, &pageLeft);
    ASSERT_FALSE(end.empty());
    TextPagePair& pair = *m_service->getTextPagePair();
    TextPage* page = pageLeft == 0 ? &pair.leftPage : &pair.rightPage;
    // The letters of the paragraphs before and after the table, and of the cells of its rows.
    std::vector<ElementArea*> before;
    std::vector<ElementArea*> after;
    std::vector<ElementArea*> cells;
    for (const QPointer<TextLine>& line : page->lines) {
        if (line.isNull()) {
            continue;
        }
        if (line->table == nullptr) {
            if (textOf(wordsOf(*line)) == "Lumivel") {
                (cells.empty() ? before : after) = wordsOf(*line);
            }
        } else if (after.empty()) {
            for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
                for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
                    for (const QPointer<ElementArea>& area : cellLine) {
                        if (!area.isNull() && !area->element.isNull()
                            && area->element->getKind() == TextElement::kWord) {
                            cells.push_back(area.data());
                        }
                    }
                }
            }
        }
        if (!after.empty()) {
            break;
        }
    }
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    ASSERT_FALSE(cells.empty());
    PagePaintService& pages = m_service->pagePaint();
    pages.startSelection(before.front());
    pages.getTextSelection()->setEndPosition(end.back());
    pages.getTextSelection()->setBackground(QStringLiteral("1"));
    QImage image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
    QPainter painter(&image);
    RecordingPainterService recorder(&painter);
    pages.drawLineBackgrounds(page, &recorder);
    pages.addSelectionToPage(page, &page->stresses);
    m_service->paintStresses(&recorder, page, 0, page->stresses);
    recorder.clear();
    pages.drawTextLines(page, 0, &recorder);
    painter.end();
    const std::vector<Call> texts = recorder.callsNamed(QStringLiteral("drawText"));
    // The pen of the text drawn at the letter's place.
    const auto penOf = [&texts](const ElementArea* area) {
        for (const Call& call : texts) {
            if (qRound(call.point.y()) == area->baseline && std::abs(qRound(call.point.x()) - area->left) <= 2) {
                return call.pen.color().name().toStdString();
            }
        }
        return std::string("none");
    };
    const std::string selected = penOf(before.front());
    const std::string outside = penOf(after.front());
    ASSERT_NE(selected, outside);
    const int64_t last = end.back()->getCurrentNumber();
    for (ElementArea* area : cells) {
        SCOPED_TRACE(::testing::Message() << textOf({area}) << " at " << area->left << "," << area->baseline);
        EXPECT_EQ(penOf(area), area->getCurrentNumber() <= last ? selected : outside);
    }
}

const RightToLeftCase kRightToLeftCases[] = {
    // The copyright page: "the publisher Helicon Books 2012".
    {"epub/israelsailing.epub",
     "\xD7\x94\xD7\x95\xD7\xA6\xD7\x90\xD7\xAA \xD7\x94\xD7\x9C\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F "
     "\xD7\xA1\xD7\xA4\xD7\xA8\xD7\x99\xD7\x9D 2012",
     false},
    // The last line of the first paragraph: "we must understand how cancer \u00ABworks\u00BB[1]." (a note's number in
    // brackets).
    {"epub/regime-anticancer-arabic.epub",
     "\xC2\xAB\xD9\x8A\xD8\xB9\xD9\x85\xD9\x84\xC2\xBB "
     "\xD8\xA7\xD9\x84\xD8\xB3\xD8\xB1\xD8\xB7\xD8\xA7\xD9\x86[1].",
     true},
};

INSTANTIATE_TEST_SUITE_P(Books, PagePaintServiceRightToLeftBookTest, ::testing::ValuesIn(kRightToLeftCases),
                         [](const ::testing::TestParamInfo<RightToLeftCase>& info) {
                             return info.index == 0 ? std::string("Hebrew") : std::string("Arabic");
                         });

} // namespace
