/*
 * Tests the overlay painting of a reading core. A PaintingReadService gets a page of two
 * hand-placed lines. Overlays (highlights, underlines, waves, translations, search hits, notes,
 * bookmarks, a selection) are added to the page's list and painted through a
 * RecordingPainterService, which logs each call and draws with a real QPainter on a white image.
 * Most tests compare the logged numbers, pens, brushes and fonts with geometry worked out from the
 * fixture's lines; one reads the painted pixels instead. Looping tests empty the page's overlay
 * list after each case, so each paint shows only that case's record.
 */
#include "qtreader/src/service/text/AbstractReadPaintService.h"

#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSearchResultStress.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextStress.h"
#include "tests/qtreader/service/text/HandBuiltPage.h"
#include "tests/qtreader/service/text/PaintingReadService.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

using Call = RecordingPainterService::Call;

// The reader area's size. The image is twice as wide, so a page painted at x0 = kScreenWidth, the
// right half of the spread, still lands inside it.
constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 600;
// The alpha every filled overlay is expected to carry.
constexpr int kFillAlpha = 180;

// The stored number of an element of paragraph `paragraph` in block 0; records take their start
// and end in this form.
int64_t number(int32_t paragraph, int32_t element)
{
    return Position(0, paragraph, element).getCurrentNumber();
}

// An overlay that has a record (which it owns) but has lost its end: it cannot be placed on a page.
class OverlayWithoutEnd : public AbstractTextStressBase
{
public:
    // Takes the record, which the destructor deletes, so a record passed here must not be deleted
    // anywhere else.
    explicit OverlayWithoutEnd(Stress* record)
        : stress(record)
    { }
    ~OverlayWithoutEnd() override { delete stress.data(); }
    QPointer<Stress> getStress() const override { return stress; }
    bool isEmpty() const override { return stress.isNull(); }
    // Dereferences the record, so it is only usable while isEmpty() is false.
    const Position* getStartPosition() const override { return &stress->startPosition; }
    // With no end position the overlay's extent cannot be worked out; the painting test expects it
    // to be skipped.
    const Position* getEndPosition() const override { return nullptr; }

    QPointer<Stress> stress;
};

// The overlay painting of a reading core over a page of hand-placed lines: "abcdefghij" (paragraph 1, elements 2
// to 11, x 60 to 160) on a line whose baseline is 201, and "klmno" (elements 12 to 16) on the next line. With
// the default text size 18, an overlay's rectangle on the first line runs from y 178 to 200.
class AbstractReadPaintServiceTest : public ::testing::Test
{
protected:
    // Members are built in declaration order and each initializer uses earlier ones: the settings
    // file lives in `folder`, the service reads `settings`, and `text` takes the service's page
    // pair.
    AbstractReadPaintServiceTest()
        : settings(QString::fromStdString(folder.filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , service(&settings)
        , text(service.getTextPagePair())
        , image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32)
    {
        // Area size and font are set before the lines are added, so the page is built against a
        // 400 by 600 area in DejaVu Sans.
        service.config().setReaderAreaSize(QSize(kScreenWidth, kScreenHeight));
        service.config().setFontName(QStringLiteral("DejaVu Sans"));
        // The page covers paragraph 1 up to, not including, paragraph 2, so any record outside
        // paragraph 1 is off the page.
        HandBuiltPage::setRange(&page(), Position(0, 1, 0), Position(0, 2, 0));
        // Ten 10 px areas from x 60: element 3 ('b') runs from 70 to 80 and element 11 ('j') ends
        // at 160. The last number is the baseline, 201.
        text.addLine(&page(), QStringLiteral("abcdefghij"), Position(0, 1, 2), {60, 180, 201});
        text.addLine(&page(), QStringLiteral("klmno"), Position(0, 1, 12), {60, 230, 251});
        // The image starts white so pixel checks can look for ink. The painter begins on it next,
        // and the recorder, made last, draws through that painter.
        image.fill(Qt::white);
        painter.begin(&image);
        recorder = std::make_unique<RecordingPainterService>(&painter);
    }

    ~AbstractReadPaintServiceTest() override
    {
        // The recorder holds a pointer to the painter, so it is dropped before the painter is
        // ended.
        recorder.reset();
        if (painter.isActive()) {
            painter.end();
        }
    }

    TextPage& page() { return service.getTextPagePair()->leftPage; }
    const PageStyle& theme() { return *service.handler().pageStyle(); }

    // A stored record of `kind` over elements [first, last] of paragraph 1, shown by an overlay the test owns.
    TextStress* addRecord(int32_t kind, int32_t first, int32_t last, const char* background = "0")
    {
        // The overlay lives in `overlays` for the whole test, while the page's list only refers to
        // it. Clearing page().stresses takes it out of painting without destroying it.
        auto* record = new Stress;
        record->stressType = kind;
        record->background = background;
        // For example, addRecord(3, 3, 5) spans 'b' to 'd', x 70 to 100 on the first line.
        record->setStartNumber(number(1, first));
        record->setEndNumber(number(1, last));
        auto overlay = std::make_unique<TextStress>(record);
        TextStress* added = overlay.get();
        overlays.push_back(std::move(overlay));
        page().stresses.emplace_back(added);
        return added;
    }

    void paintOverlays()
    {
        // Clearing first makes the logged calls those of this paint alone, done at x0 = 0.
        recorder->clear();
        service.paintStresses(recorder.get(), &page(), 0, page().stresses);
    }

    std::vector<Call> calls(const char* name) const { return recorder->callsNamed(QString::fromLatin1(name)); }

    // Parses a "#RRGGBB" name and replaces its alpha, as the fills are expected to be drawn.
    static QColor withAlpha(const QString& name, int alpha)
    {
        QColor colour(name);
        colour.setAlpha(alpha);
        return colour;
    }

    TempFolder folder;
    QSettings settings;
    PaintingReadService service;
    HandBuiltPage text;
    std::vector<std::unique_ptr<AbstractTextStressBase>> overlays;
    QImage image;
    QPainter painter;
    std::unique_ptr<RecordingPainterService> recorder;
};

TEST_F(AbstractReadPaintServiceTest, StressColourIsThePaletteEntryOfTheIndexOrEntryZero)
{
    const struct
    {
        const char* theme;
        const char* background;
        bool highlightPalette;
        const char* colour;
    } cases[] = {
        {"2", "3", true, "#E22828"},  {"2", "9", true, "#85C253"},  {"2", "x", true, "#85C253"},
        {"2", "-1", true, "#85C253"}, {"2", "", true, "#85C253"},   {"2", "5", true, "#5679E8"},
        {"1", "1", true, "#818181"},  {"4", "2", false, "#EFFFDD"}, {"3", "2", false, "#000000"},
    };
    // For theme 2 with the highlight palette, a numeric background picks that entry ("3", "5").
    // "9", "-1", a non-number and an empty string all fall back to entry zero, #85C253.
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.theme) + " / " + test.background);
        service.handler().useStyle(QString::fromLatin1(test.theme));
        Stress record;
        record.background = test.background;
        EXPECT_EQ(service.getStressColor(&record, test.highlightPalette), QString::fromLatin1(test.colour));
    }
    // A null record gets entry zero, like an unreadable background.
    EXPECT_EQ(service.getStressColor(nullptr, true), QStringLiteral("#85C253"));
}

TEST_F(AbstractReadPaintServiceTest, FillsAreOnePixelSmallerThanTheOverlayAtAlpha180)
{
    const struct
    {
        int32_t kind;
        const char* background;
        QColor fill;
    } cases[] = {
        {3, "3", withAlpha(QStringLiteral("#E22828"), kFillAlpha)},
        {3, "9", withAlpha(QStringLiteral("#85C253"), kFillAlpha)},
        {3, "x", withAlpha(QStringLiteral("#85C253"), kFillAlpha)},
        {-1, "1", withAlpha(QStringLiteral("#ECE400"), kFillAlpha)},
        {13, "2", withAlpha(QStringLiteral("#FF7E00"), kFillAlpha)},
        {11, "4", withAlpha(QStringLiteral("#D81EA6"), kFillAlpha)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        // Each case covers 'b' to 'd': x 70 to 100. At text size 18 the overlay is 23 high with
        // its top at 178, and the fill is drawn as 29 by 22.
        addRecord(test.kind, 3, 5, test.background);
        paintOverlays();
        const std::vector<Call> rects = calls("drawRect");
        ASSERT_EQ(rects.size(), 1u);
        // Areas 'b' to 'd': x 70 to 100; the rectangle is 23 high above the baseline 201.
        EXPECT_EQ(rects.front().numbers, (std::vector<int> {70, 178, 29, 22}));
        EXPECT_EQ(rects.front().brush.color(), test.fill);
        // A fully transparent pen, so no outline widens the fill.
        EXPECT_EQ(rects.front().pen.color().alpha(), 0);
        // Emptied so the next case paints only its own record; the overlay itself stays alive in
        // `overlays`.
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, KindsWithoutShapesDrawNothing)
{
    // Kinds 4, 7, 8, 9 and 0, and the unknown kind 99, make none of the four shape calls.
    for (int32_t kind : {4, 7, 8, 9, 0, 99}) {
        SCOPED_TRACE(kind);
        addRecord(kind, 3, 5);
        paintOverlays();
        EXPECT_TRUE(calls("drawRect").empty());
        EXPECT_TRUE(calls("drawLine").empty());
        EXPECT_TRUE(calls("drawPath").empty());
        EXPECT_TRUE(calls("drawPixmap").empty());
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, UnderlinesLieTwoPixelsBelowTheRectangle)
{
    for (int32_t kind : {2, 51}) {
        SCOPED_TRACE(kind);
        addRecord(kind, 3, 5, "3");
        paintOverlays();
        const std::vector<Call> lines = calls("drawLine");
        // The line's y is the bottom row plus 2 (200 + 2 = 202). It ends at column 99, the last
        // one of 70 to 100.
        ASSERT_EQ(lines.size(), 1u);
        // The rectangle's bottom row is 200.
        EXPECT_EQ(lines.front().numbers, (std::vector<int> {70, 202, 99, 202}));
        EXPECT_EQ(lines.front().pen.width(), 2);
        EXPECT_EQ(lines.front().pen.style(), Qt::SolidLine);
        EXPECT_EQ(lines.front().pen.color(), QColor(QStringLiteral("#E22828")));
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, WavesDrawAnArcEveryNinePixelsWhileThreeMoreFit)
{
    for (int32_t kind : {10, 52}) {
        SCOPED_TRACE(kind);
        // The record only supplies the kind; the rectangle is handed to drawStress directly.
        TextStress* wave = addRecord(kind, 5, 6);
        recorder->clear();
        // drawStress is called outside paintStresses here, so the pen is set first to check the
        // arcs' 2 px width.
        recorder->setPen(QPen(QBrush(Qt::red), 2));
        // A rectangle from x 100 to x 120 (its last column) whose bottom row is 200.
        service.drawStress({QRect(100, 178, 21, 23)}, wave->stress, recorder.get());
        const std::vector<Call> arcs = calls("drawPath");
        // Arcs start at 100 and 109, nine apart. No arc starts at 118, since 118 + 3 = 121 lies
        // past the last column, 120.
        ASSERT_EQ(arcs.size(), 2u);
        EXPECT_EQ(arcs[0].path.elementAt(0).x, 100);
        EXPECT_EQ(arcs[1].path.elementAt(0).x, 109);
        // Each arc: from (x, bottom + 4) through (x + 3, bottom + 8) and (x + 6, bottom + 8) to (x + 8, bottom + 4).
        const QPainterPath& first = arcs[0].path;
        ASSERT_EQ(first.elementCount(), 4);
        EXPECT_EQ(QPointF(first.elementAt(0)), QPointF(100, 204));
        EXPECT_EQ(QPointF(first.elementAt(1)), QPointF(103, 208));
        EXPECT_EQ(QPointF(first.elementAt(2)), QPointF(106, 208));
        EXPECT_EQ(QPointF(first.elementAt(3)), QPointF(108, 204));
        // The arcs are stroked only, with no fill.
        EXPECT_EQ(arcs[0].brush.style(), Qt::NoBrush);
        EXPECT_EQ(arcs[0].pen.width(), 2);
        const std::vector<Call> hints = calls("setRenderHints");
        ASSERT_EQ(hints.size(), 1u);
        // Render hints are set once for both arcs, with antialiasing on.
        EXPECT_TRUE(hints.front().renderHints & QPainter::Antialiasing);
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, WavesAreDrawnUnderTheirOverlay)
{
    // Painted through paintStresses, the wave under 'b' to 'd' spans 70 to 99. Its pen takes the
    // palette colour of background "3".
    addRecord(10, 3, 5, "3");
    paintOverlays();
    const std::vector<Call> arcs = calls("drawPath");
    ASSERT_EQ(arcs.size(), 3u); // x 70 to 99: arcs at 70, 79 and 88
    EXPECT_EQ(arcs[2].path.elementAt(0).x, 88);
    EXPECT_EQ(arcs[0].pen.color(), QColor(QStringLiteral("#E22828")));
    EXPECT_EQ(arcs[0].pen.style(), Qt::SolidLine);
}

TEST_F(AbstractReadPaintServiceTest, LabelsUseTheTextSizeLessFiveButAtLeastTen)
{
    const struct
    {
        int textSize;
        int labelSize;
    } sizes[] = {{12, 10}, {18, 13}, {30, 25}};
    // The label size is the text size less 5, but at least 10: 12 − 5 = 7 becomes 10, 18 gives 13
    // and 30 gives 25.
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.textSize);
        service.config().setTextSize(size.textSize);
        // A translation (kind 6) labels its comment text and a search hit (kind 12) labels its
        // keyword, so each case draws two labels.
        TextStress* translation = addRecord(6, 3, 5);
        translation->stress->commentcontent = "translated";
        TextStress* hit = addRecord(12, 7, 8);
        hit->stress->content = "gh";
        paintOverlays();
        const std::vector<Call> labels = calls("drawText");
        ASSERT_EQ(labels.size(), 2u);
        for (const Call& label : labels) {
            EXPECT_EQ(label.font.pixelSize(), size.labelSize);
            EXPECT_TRUE(label.font.bold());
        }
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, TranslationsStandAboveADottedLineInThePaletteColourOrTheGreyTextColour)
{
    const struct
    {
        const char* theme;
        const char* textColour;
    } cases[] = {{"1", "#111111"}, {"2", "#FF7E00"}, {"4", "#FF7E00"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.theme);
        service.handler().useStyle(QString::fromLatin1(test.theme));
        // Elements 3 to 13 run from 'b' to the end of the first line, then over 'k' and 'l' of the
        // second.
        TextStress* translation = addRecord(6, 3, 13, "2"); // from the first line into the second
        translation->stress->commentcontent = "translated";
        paintOverlays();
        const std::vector<Call> lines = calls("drawLine");
        ASSERT_EQ(lines.size(), 2u) << "a base line under every line of the mark";
        // On the first line the dotted base runs along the bottom row, 200, from 70 to column 159,
        // the last of 'j'.
        EXPECT_EQ(lines[0].numbers, (std::vector<int> {70, 200, 159, 200}));
        for (const Call& line : lines) {
            EXPECT_EQ(line.pen.style(), Qt::DotLine);
            EXPECT_EQ(line.pen.width(), 2);
        }
        // The comment text is drawn once for each line the mark covers.
        const std::vector<Call> texts = recorder->textsDrawn(QStringLiteral("translated"));
        ASSERT_EQ(texts.size(), 2u);
        QFont plain;
        plain.setPixelSize(13);
        // The text's baseline sits the 13 px font's descent above the rectangle's top, 178.
        EXPECT_EQ(texts[0].point, QPointF(70, 178 - QFontMetrics(plain).descent()));
        // Theme 1 uses grey #111111; themes 2 and 4 use the palette entry of background "2".
        EXPECT_EQ(texts[0].pen.color(), QColor(QString::fromLatin1(test.textColour)));
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, SearchHitsFillWithTheMarkColourAndLabelTheKeyword)
{
    service.handler().useStyle(QStringLiteral("3"));
    // The hit covers 'b' and 'c', x 70 to 90, so the fill is 19 by 22.
    TextStress* hit = addRecord(12, 3, 4);
    hit->stress->content = "bc";
    paintOverlays();
    const std::vector<Call> rects = calls("drawRect");
    ASSERT_EQ(rects.size(), 2u) << "the hit and the label's background";
    EXPECT_EQ(rects[0].numbers, (std::vector<int> {70, 178, 19, 22}));
    EXPECT_EQ(rects[0].brush.color(), withAlpha(theme().type12MarkColor, kFillAlpha));
    // The label uses the reader's font at 13 px (18 − 5); its box and its text position come from
    // that font's metrics.
    QFont labelFont(service.config().getFontName());
    labelFont.setPixelSize(13);
    const QFontMetrics metrics(labelFont);
    const int baseY = 178 - metrics.descent();
    const QRect bounds = metrics.boundingRect(QStringLiteral("bc"));
    // The box starts at the hit's left edge, rises the font's ascent above the baseline, and is 3
    // px wider than the text's bounds; the text starts 1 px in, at 71.
    EXPECT_EQ(rects[1].numbers, (std::vector<int> {70, baseY - metrics.ascent(), bounds.width() + 3, bounds.height()}));
    const std::vector<Call> label = recorder->textsDrawn(QStringLiteral("bc"));
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label.front().point, QPointF(71, baseY));
    EXPECT_EQ(label.front().pen.color(), QColor(theme().textColor));
}

TEST_F(AbstractReadPaintServiceTest, NotesDrawOneIconAtTheirFirstRectangle)
{
    for (int32_t kind : {5, 51, 52}) {
        SCOPED_TRACE(kind);
        // Elements 4 to 13 cover two lines, but only the first line's rectangle gets the icon;
        // that rectangle starts at x 80.
        addRecord(kind, 4, 13); // two lines
        paintOverlays();
        const std::vector<Call> icons = calls("drawPixmap");
        ASSERT_EQ(icons.size(), 1u);
        // The 20 px icon is centred on the left edge (80 − 10) and stands 18 px above the top,
        // 178.
        EXPECT_EQ(icons.front().numbers, (std::vector<int> {80 - 10, 178 - 18, 20, 20}));
        EXPECT_EQ(icons.front().pixmapSize, QSize(20, 20));
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, TheNoteIconOfEveryThemeIsThere)
{
    for (const char* key : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(key);
        service.handler().useStyle(QString::fromLatin1(key));
        // As in the test above, the icon lands at x 70 to 90, y 160 to 180.
        addRecord(5, 4, 5);
        paintOverlays();
        // The icon's rows above the fill.
        const QImage painted = image.copy(70, 160, 20, 16);
        // Any non-white pixel shows that the theme's icon was found and painted. Rows from 176 on
        // are left out because the fill starts at 178.
        bool coloured = false;
        for (int y = 0; y < painted.height() && !coloured; ++y) {
            for (int x = 0; x < painted.width() && !coloured; ++x) {
                coloured = painted.pixel(x, y) != qRgb(255, 255, 255);
            }
        }
        EXPECT_TRUE(coloured);
        page().stresses.clear();
        // Cleared through the painter, which stays active on the image for the fixture's life.
        painter.fillRect(image.rect(), Qt::white);
    }
}

TEST_F(AbstractReadPaintServiceTest, ABookmarkOnTheSpreadHangsItsIconFromTheTopEdge)
{
    const struct
    {
        const char* theme;
        bool grey;
        int x0;
    } cases[] = {{"2", false, 0}, {"1", true, 0}, {"2", false, kScreenWidth}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.theme) + " at " + std::to_string(test.x0));
        service.handler().useStyle(QString::fromLatin1(test.theme));
        // A bookmark (kind 1) on element 2, whose area starts at x 60.
        addRecord(1, 2, 2);
        recorder->clear();
        service.paintStresses(recorder.get(), &page(), test.x0, page().stresses);
        const QPixmap icon(AbstractReadPaintService::bookmarkIconPath(test.grey));
        ASSERT_FALSE(icon.isNull());
        const std::vector<Call> icons = calls("drawPixmap");
        ASSERT_EQ(icons.size(), 1u);
        // The icon is drawn at a third of its pixmap's size. Its right edge is at x0 + 60 and its
        // top 7 px above the page.
        const int width = icon.width() / 3;
        const int height = icon.height() / 3;
        EXPECT_EQ(icons.front().numbers, (std::vector<int> {test.x0 + 60 - width, -7, width, height}));
        // A bookmark draws nothing but its icon.
        EXPECT_TRUE(calls("drawRect").empty());
        EXPECT_TRUE(calls("drawLine").empty());
        page().stresses.clear();
    }
}

TEST_F(AbstractReadPaintServiceTest, AnOverlayThatCannotBePlacedDoesNotHideTheOnesAfterIt)
{
    // A bookmark of the previous page: its start is not on the spread.
    auto* bookmark = new Stress;
    bookmark->stressType = 1;
    // Paragraph 0 lies before the page's range, which starts at paragraph 1.
    bookmark->setStartNumber(number(0, 5));
    bookmark->setEndNumber(number(0, 5));
    overlays.push_back(std::make_unique<TextStress>(bookmark));
    page().stresses.emplace_back(overlays.back().get());
    // An overlay that has lost its end.
    auto* broken = new Stress;
    broken->stressType = 3;
    broken->setStartNumber(number(1, 2));
    // OverlayWithoutEnd deletes `broken` itself.
    overlays.push_back(std::make_unique<OverlayWithoutEnd>(broken));
    page().stresses.emplace_back(overlays.back().get());
    // A search hit whose record is gone, and an entry whose overlay is gone.
    auto gone = std::make_unique<TextSearchResultStress>();
    page().stresses.emplace_back(gone.get());
    {
        TextSearchResultStress deleted;
        page().stresses.emplace_back(&deleted);
    }
    // Two placeable overlays follow the four that cannot be placed, and both must still be drawn.
    addRecord(3, 3, 5, "3");
    addRecord(2, 7, 8, "1");

    paintOverlays();
    const std::vector<Call> rects = calls("drawRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front().numbers, (std::vector<int> {70, 178, 29, 22}));
    // The single rectangle is the highlight on 'b' to 'd' and the single line is the underline on
    // 'f' and 'g'. No pixmap means the off-page bookmark drew nothing.
    EXPECT_EQ(calls("drawLine").size(), 1u);
    EXPECT_TRUE(calls("drawPixmap").empty());
}

TEST_F(AbstractReadPaintServiceTest, TheSelectionPaintsAsAFillInItsColour)
{
    PagePaintService& pages = service.pagePaint();
    // The selection runs from element 4 ('c', from x 80) to element 6 ('e', ending at 110), giving
    // a 29 by 22 fill.
    pages.startSelection(service.getTextPagePair()->findArea(number(1, 4)));
    TextSelection* selection = pages.getTextSelection();
    selection->setEndPosition(service.getTextPagePair()->findArea(number(1, 6)).data());
    selection->setBackground(QStringLiteral("4"));
    // Added to the page's overlay list, the selection is painted like any other overlay, in the
    // colour of its background "4".
    pages.addSelectionToPage(&page(), &page().stresses);
    paintOverlays();
    const std::vector<Call> rects = calls("drawRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front().numbers, (std::vector<int> {80, 178, 29, 22}));
    EXPECT_EQ(rects.front().brush.color(), withAlpha(QStringLiteral("#D81EA6"), kFillAlpha));
}

} // namespace
