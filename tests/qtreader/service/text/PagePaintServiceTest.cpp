#include "qtreader/src/service/text/PagePaintService.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include <QFile>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSettings>
#include <QStringList>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/chars/CharTable.h"
#include "qtreader/src/chars/CharsDataResource.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextStress.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextTableCell.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/qtreader/service/text/HandBuiltPage.h"
#include "tests/qtreader/service/text/PaintingReadService.h"
#include "tests/support/RecordingPainterService.h"
#include "tests/support/TestFiles.h"

namespace {

using Call = RecordingPainterService::Call;

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 600;

// A page painting service over a spread of hand-placed lines, painting into a two-page image through a recording
// adapter. The reader configuration has its defaults: text size 18, line space 25, margins 60, word space 1.
// The process-wide character table as the reader loads it: once, by the first case that needs it (a load takes
// seconds under the sanitizers, and the cases of a suite share a process).
bool loadCharsTableOnce(std::string* error)
{
    return CharTable::instance().loadOnce(
        [](std::string* text, std::string* why) { return CharsDataResource::read(text, why); }, error);
}

class PagePaintServiceTest : public ::testing::Test
{
protected:
    PagePaintServiceTest()
        : settings(QString::fromStdString(folder.filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , service(&settings)
        , text(service.getTextPagePair())
        , image(2 * kScreenWidth, kScreenHeight, QImage::Format_ARGB32)
    {
        service.config().setReaderAreaSize(QSize(kScreenWidth, kScreenHeight));
        service.config().setFontName(QStringLiteral("DejaVu Sans"));
        image.fill(Qt::white);
        painter.begin(&image);
        recorder = std::make_unique<RecordingPainterService>(&painter);
    }

    ~PagePaintServiceTest() override
    {
        recorder.reset();
        if (painter.isActive()) {
            painter.end();
        }
    }

    PagePaintService& paint() { return service.pagePaint(); }
    TextPage& left() { return service.getTextPagePair()->leftPage; }
    TextPage& right() { return service.getTextPagePair()->rightPage; }
    const PageStyle& theme() { return *service.handler().pageStyle(); }

    // Paints one line and returns the calls it made.
    std::vector<Call> drawLine(TextLine* line)
    {
        recorder->clear();
        paint().drawTextLine(&left(), line, 1, recorder.get());
        return recorder->calls();
    }

    // A table row standing for item 2 of a list of marker kind `kind`, whose one cell stands at (70, 100), `width` by
    // `height` (returned through `cell`).
    std::unique_ptr<TextLine> tableItemRow(int32_t kind, int32_t width, int32_t height, TextTableCell** cell)
    {
        auto row = std::make_unique<TextLine>();
        row->listType = kind;
        row->attribute6 = 2;
        row->table = std::make_unique<TextTable>(0);
        *cell = row->table->addCell();
        (*cell)->x = 70;
        (*cell)->y = 100;
        (*cell)->width = width;
        (*cell)->height = height;
        (*cell)->style = text.newStyle();
        return row;
    }

    // The pen colour the character `character` was drawn with.
    QColor colourOf(const QString& character)
    {
        const std::vector<Call> drawn = recorder->textsDrawn(character);
        EXPECT_EQ(drawn.size(), 1u) << character.toStdString();
        return drawn.empty() ? QColor() : drawn.front().pen.color();
    }

    QImage finishedImage()
    {
        recorder.reset();
        painter.end();
        return image;
    }

    TempFolder folder;
    QSettings settings;
    PaintingReadService service;
    HandBuiltPage text;
    QImage image;
    QPainter painter;
    std::unique_ptr<RecordingPainterService> recorder;
};

TEST_F(PagePaintServiceTest, PageNumberIsCentredOnThePageBelowYAtHalfTheTextSize)
{
    const struct
    {
        int textSize;
        int current;
        int total;
        const char* text;
        int pixelSize;
        int below;
    } cases[] = {
        {18, 7, 120, "7 / 120", 10, 4}, // 9 is raised to the minimum, the offset is not
        {30, 7, 120, "7 / 120", 15, 7},
        {18, 7, 0, "7", 10, 4},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text + std::string(" at ") + std::to_string(test.textSize));
        service.config().setTextSize(test.textSize);
        recorder->clear();
        paint().drawPageNumber(kScreenWidth, 500, test.current, test.total, recorder.get());
        const std::vector<Call> texts = recorder->callsNamed(QStringLiteral("drawText"));
        ASSERT_EQ(texts.size(), 1u);
        const Call& drawn = texts.front();
        EXPECT_EQ(drawn.text, QString::fromLatin1(test.text));
        EXPECT_EQ(drawn.font.pixelSize(), test.pixelSize);
        EXPECT_FALSE(drawn.font.bold());
        EXPECT_EQ(drawn.font.family(), service.config().getFontName());
        EXPECT_EQ(drawn.pen.color(), QColor(theme().textColor));
        const int width = QFontMetrics(drawn.font).horizontalAdvance(drawn.text);
        EXPECT_EQ(drawn.point, QPointF(kScreenWidth + (kScreenWidth - width) / 2, 500 + test.below));
    }
}

TEST_F(PagePaintServiceTest, ListMarkerTexts)
{
    const struct
    {
        int32_t number;
        int32_t kind;
        const char* text;
    } cases[] = {
        {3, 5, "3."},
        {12, 6, "012."},
        {3, 6, "03."},
        {4, 7, "iv."},
        {1994, 8, "MCMXCIV."},
        {0, 7, "0."},
        {3, 9, "c."},
        {28, 9, "ab."},
        {26, 10, "Z."},
        {2, 11, "β."},
        {25, 11, "αα."},
        {27, 12, "aa."},
        {1, 13, "A."},
        {3, 17, "三"},
        {10, 17, "十"},
        {21, 17, "二十一"},
        {105, 17, "一百零五"},
        {110, 17, "一百一十"},
        {10010, 17, "一万零一十"},
        {-2, 5, "-2."},
        {0, 5, "0."},
        {-3, 8, "-3."},
        {3, 2, ""},
        {3, 1, ""},
        {3, 14, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.number) + " of kind " + std::to_string(test.kind));
        EXPECT_EQ(PagePaintService::listMarkerText(test.number, test.kind), QString::fromUtf8(test.text));
    }
}

TEST_F(PagePaintServiceTest, ShapeMarkersAreFiveByFiveLeftOfTheFirstWordAtTheMiddleOfItsLetters)
{
    const struct
    {
        int32_t kind;
        const char* shape;
        bool filled;
    } kinds[] = {{2, "drawEllipse", true}, {3, "drawEllipse", false}, {4, "drawRect", true}};
    // The line's letters stand on baseline 118 whatever room its box gives them above and below.
    const struct
    {
        const char* box;
        int32_t top;
        int32_t bottom;
    } boxes[] = {
        {"the letters' own", 100, 122},         {"a top margin above them", 60, 122},  {"spacing below them", 100, 150},
        {"wider spacing below them", 100, 190}, {"a top margin and spacing", 70, 160},
    };
    for (const auto& kind : kinds) {
        for (const auto& box : boxes) {
            SCOPED_TRACE(testing::Message() << kind.shape << " " << kind.kind << " in " << box.box);
            TextLine* line = text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, box.top, 118});
            line->listType = kind.kind;
            line->attribute6 = 3;
            line->height = box.bottom;
            line->textElementAreaList.front()->bottom = box.bottom;
            drawLine(line);
            const std::vector<Call> shapes = recorder->callsNamed(QString::fromLatin1(kind.shape));
            ASSERT_EQ(shapes.size(), 1u);
            // DejaVu Sans at 18 px has an x-height of 10: the letters' middle is at 113, the box's top 2.5 above it.
            EXPECT_EQ(shapes.front().numbers, (std::vector<int> {40, 111, 5, 5}));
            EXPECT_EQ(shapes.front().pen.width(), 2);
            EXPECT_EQ(shapes.front().pen.color(), QColor(theme().textColor));
            EXPECT_EQ(shapes.front().brush.color().alpha(), kind.filled ? 255 : 0);
            left().clear();
        }
    }
}

TEST_F(PagePaintServiceTest, MarkersStandByTheWordsOnTheLinesBaselineNotByARaisedFirstWordOrAPicture)
{
    QTTextStyle* raised = text.newStyle();
    raised->verticalAlign = 3;
    QTTextStyle* lowered = text.newStyle();
    lowered->verticalAlign = 2;
    const struct
    {
        int32_t kind;
        QTTextStyle* opening; // the style of the line's first word
        int32_t openingBaseline;
    } cases[] = {
        {2, raised, 109},
        {5, raised, 109},
        {2, lowered, 122},
        {5, lowered, 122},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kind << " after a word on baseline " << test.openingBaseline);
        TextLine* line = text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, 100, 118});
        line->listType = test.kind;
        line->attribute6 = 3;
        ElementArea* opening = line->textElementAreaList.front().data();
        opening->baseline = test.openingBaseline;
        static_cast<TextWordElement*>(opening->element.data())->style = test.opening;
        drawLine(line);
        if (test.kind == 2) {
            const std::vector<Call> discs = recorder->callsNamed(QStringLiteral("drawEllipse"));
            ASSERT_EQ(discs.size(), 1u);
            EXPECT_EQ(discs.front().numbers, (std::vector<int> {40, 111, 5, 5})) << "left of the first word";
        } else {
            const std::vector<Call> numbers = recorder->textsDrawn(QStringLiteral("3."));
            ASSERT_EQ(numbers.size(), 1u);
            EXPECT_EQ(numbers.front().point.y(), 118);
        }
        left().clear();
    }

    // An item opening with a picture alone on its line: its number stands on the picture's bottom, where the
    // picture stands on the line, not above the page.
    TextLine* picture = text.addImage(&left(), std::string(), "OEBPS/c2.jpg", Position(0, 1, 2), 60, 100, 80, 60);
    picture->listType = 5;
    picture->attribute6 = 1;
    drawLine(picture);
    const std::vector<Call> numbers = recorder->textsDrawn(QStringLiteral("1."));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers.front().point.y(), 160);
    EXPECT_LE(numbers.front().point.x(), 60);
    left().clear();
}

TEST_F(PagePaintServiceTest, TextMarkersStandAtTheBaselineInTheItemsColour)
{
    QTTextStyle* red = text.newStyle();
    red->color = QColor(QStringLiteral("#AA0000"));
    // The item starts at x 60. A marker stands 20 pixels left of it (ideographic numbers two thirds of a
    // character further right) unless its measured width would then reach within a quarter size of the item:
    // then it ends there.
    const struct
    {
        int32_t kind;
        int32_t number;
        QTTextStyle* style;
        const char* marker;
        QColor colour;
    } cases[] = {
        {5, 3, nullptr, "3.", QColor(theme().textColor)},    {5, 9, nullptr, "9.", QColor(theme().textColor)},
        {5, 10, nullptr, "10.", QColor(theme().textColor)},  {5, 12, nullptr, "12.", QColor(theme().textColor)},
        {6, 12, nullptr, "012.", QColor(theme().textColor)}, {7, 4, red, "iv.", QColor(QStringLiteral("#AA0000"))},
        {8, 8, nullptr, "VIII.", QColor(theme().textColor)}, {17, 3, nullptr, "三", QColor(theme().textColor)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.marker);
        TextLine* line = text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, 100, 118}, test.style);
        line->listType = test.kind;
        line->attribute6 = test.number;
        drawLine(line);
        const std::vector<Call> markers = recorder->textsDrawn(QString::fromUtf8(test.marker));
        ASSERT_EQ(markers.size(), 1u);
        const Call& marker = markers.front();
        const int advance = QFontMetrics(marker.font).horizontalAdvance(QString::fromUtf8(test.marker));
        const int usual = test.kind == 17 ? 40 + 2 * (18 / 3) : 40;
        EXPECT_LE(marker.point.x() + advance, 60 - 18 / 4) << "the marker reaches into the item";
        if (usual + advance <= 60 - 18 / 4) {
            EXPECT_EQ(marker.point.x(), usual) << "a marker with room keeps its place";
        }
        EXPECT_EQ(marker.point.y(), 118);
        EXPECT_EQ(marker.pen.color(), test.colour);
        EXPECT_EQ(marker.font.pixelSize(), 18);
        left().clear();
    }
}

TEST_F(PagePaintServiceTest, TheFirstLineOfAnItemNestedFirstShowsTheOuterItemsMarkerOneLevelLeft)
{
    // The line's own item starts at x 100; the outer item's marker stands one level (40 px) further left.
    TextLine* line = text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {100, 100, 118});
    line->listType = 5;
    line->attribute6 = 1;
    line->outerListType = 5;
    line->outerItemNumber = 4;
    line->outerMarkerShift = 40;
    drawLine(line);
    const std::vector<Call> own = recorder->textsDrawn(QStringLiteral("1."));
    const std::vector<Call> outer = recorder->textsDrawn(QStringLiteral("4."));
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_LE(own.front().point.x(), 80);
    EXPECT_EQ(outer.front().point.x(), own.front().point.x() - 40);
    EXPECT_EQ(outer.front().point.y(), 118);
    left().clear();

    // A table standing for the nested item: both markers by its first cell's first line.
    auto row = std::make_unique<TextLine>();
    row->listType = 2;
    row->outerListType = 5;
    row->outerItemNumber = 4;
    row->outerMarkerShift = 40;
    row->table = std::make_unique<TextTable>(0);
    TextTableCell* cell = row->table->addCell();
    cell->x = 100;
    cell->y = 100;
    cell->width = 80;
    cell->height = 30;
    cell->style = text.newStyle();
    cell->lines.emplace_back();
    TextLine* tableLine = row.get();
    left().appendLine(std::move(row));
    drawLine(tableLine);
    ASSERT_EQ(recorder->callsNamed(QStringLiteral("drawEllipse")).size(), 1u);
    const std::vector<Call> tableOuter = recorder->textsDrawn(QStringLiteral("4."));
    ASSERT_EQ(tableOuter.size(), 1u);
    EXPECT_LE(tableOuter.front().point.x(), 40);
    EXPECT_GT(tableOuter.front().point.x(), 20);
    left().clear();
}

TEST_F(PagePaintServiceTest, TheFirstLineOfAChainOfItemsNestedFirstShowsEachItemsMarkerAtItsOwnLevel)
{
    // Three items up the chain: their markers stand one, two and three levels (40 px each) left of the line's own.
    TextLine* line = text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {180, 180, 198});
    line->listType = 5;
    line->attribute6 = 1;
    line->outerListType = 7;
    line->outerItemNumber = 2;
    line->fartherListTypes = {13, 5};
    line->fartherItemNumbers = {3, -4};
    line->outerMarkerShift = 40;
    drawLine(line);
    const std::vector<Call> own = recorder->textsDrawn(QStringLiteral("1."));
    ASSERT_EQ(own.size(), 1u);
    const std::vector<QString> outer = {QStringLiteral("ii."), QStringLiteral("C."), QStringLiteral("-4.")};
    for (std::size_t level = 0; level < outer.size(); ++level) {
        SCOPED_TRACE(outer[level].toStdString());
        const std::vector<Call> drawn = recorder->textsDrawn(outer[level]);
        ASSERT_EQ(drawn.size(), 1u);
        const int advance = QFontMetrics(drawn.front().font).horizontalAdvance(outer[level]);
        // Where the marker stands, or ending a quarter size before the item it stands for when it is wider.
        const int itemLeft = 180 - 40 * static_cast<int>(level + 1);
        EXPECT_EQ(drawn.front().point.x(), std::min(itemLeft - 20, itemLeft - 18 / 4 - advance));
        EXPECT_EQ(drawn.front().point.y(), 198);
    }
    left().clear();
}

TEST_F(PagePaintServiceTest, BordersAreDrawnAlongTheBoxAtTheirWidth)
{
    const struct
    {
        const char* name;
        int32_t code;
        double width;
        std::vector<std::vector<int>> lines;
        int penWidth;
        Qt::PenStyle penStyle;
    } cases[] = {
        // Two thin lines the width apart, the second above the box.
        {"double", 5, 3, {{50, 90, 349, 90}, {50, 87, 349, 87}}, 1, Qt::SolidLine},
        {"dotted", 2, 2, {{50, 90, 349, 90}}, 2, Qt::DotLine},
        {"dashed", 3, 2, {{50, 90, 349, 90}}, 2, Qt::DashLine},
        {"solid", 4, 2, {{50, 90, 349, 90}}, 2, Qt::SolidLine},
        {"groove", 6, 2, {{50, 90, 349, 90}}, 2, Qt::SolidLine},
        {"no width", 4, 0, {}, 0, Qt::SolidLine},
        {"a width below one pixel", 4, 0.5, {}, 0, Qt::SolidLine},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QTTextStyle* style = text.newStyle();
        style->borderTopStyle = test.code;
        style->borderTopWidth = {test.width, 0};
        TextLine* line = text.addLine(&left(), QStringLiteral("ab"), Position(0, 1, 2), {60, 100, 118});
        line->style = style;
        line->hasBorder = true;
        line->blockRect = std::make_unique<QRect>(50, 90, 300, 40);
        drawLine(line);
        const std::vector<Call> drawn = recorder->callsNamed(QStringLiteral("drawLine"));
        ASSERT_EQ(drawn.size(), test.lines.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].numbers, test.lines[i]);
            EXPECT_EQ(drawn[i].pen.width(), test.penWidth);
            EXPECT_EQ(drawn[i].pen.style(), test.penStyle);
            EXPECT_EQ(drawn[i].pen.color(), QColor(Qt::black)) << "a border without a colour is black";
        }
        left().clear();
    }
}

TEST_F(PagePaintServiceTest, DoubleBorderShowsTwoLinesWithAGapBetween)
{
    QTTextStyle* style = text.newStyle();
    style->borderTopStyle = 5;
    style->borderTopWidth = {3, 0};
    style->borderTopColor = QColor(Qt::blue);
    TextLine* line = text.addLine(&left(), QString(), Position(0, 1, 2), {60, 100, 118});
    line->style = style;
    line->hasBorder = true;
    line->blockRect = std::make_unique<QRect>(50, 90, 300, 40);
    drawLine(line);
    const QImage painted = finishedImage();
    EXPECT_EQ(painted.pixel(200, 90), qRgb(0, 0, 255));
    EXPECT_EQ(painted.pixel(200, 87), qRgb(0, 0, 255));
    EXPECT_EQ(painted.pixel(200, 88), qRgb(255, 255, 255));
    EXPECT_EQ(painted.pixel(200, 89), qRgb(255, 255, 255));
}

TEST_F(PagePaintServiceTest, BorderSidesGoTopBottomRightLeftInTheirOwnColours)
{
    QTTextStyle* style = text.newStyle();
    style->borderTopStyle = style->borderBottomStyle = style->borderRightStyle = style->borderLeftStyle = 4;
    style->borderTopWidth = style->borderBottomWidth = style->borderRightWidth = style->borderLeftWidth = {1, 0};
    style->borderRightColor = QColor(Qt::red);
    TextLine* line = text.addLine(&left(), QString(), Position(0, 1, 2), {60, 100, 118});
    line->style = style;
    line->hasBorder = true;
    line->blockRect = std::make_unique<QRect>(50, 90, 300, 40);
    drawLine(line);
    const std::vector<Call> drawn = recorder->callsNamed(QStringLiteral("drawLine"));
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].numbers, (std::vector<int> {50, 90, 349, 90}));
    EXPECT_EQ(drawn[1].numbers, (std::vector<int> {50, 129, 349, 129}));
    EXPECT_EQ(drawn[2].numbers, (std::vector<int> {349, 90, 349, 129}));
    EXPECT_EQ(drawn[3].numbers, (std::vector<int> {50, 90, 50, 129}));
    EXPECT_EQ(drawn[2].pen.color(), QColor(Qt::red));
    EXPECT_EQ(drawn[3].pen.color(), QColor(Qt::black));
}

TEST_F(PagePaintServiceTest, HitTestsFindTheAreaOnThePageTheXFallsOn)
{
    // Left page: "abcde" from x 60 (lines hit from top - 12 to bottom + 12), "fgh" below it.
    text.addLine(&left(), QStringLiteral("abcde"), Position(0, 1, 2), {60, 100, 118});
    text.addLine(&left(), QStringLiteral("fgh"), Position(0, 1, 7), {60, 140, 158});
    // Right page: "xyz" from x 460.
    text.addLine(&right(), QStringLiteral("xyz"), Position(0, 2, 2), {kScreenWidth + 60, 100, 118});
    const struct
    {
        const char* name;
        QPoint point;
        bool exact;
        const char* hit; // null: nothing
    } cases[] = {
        {"on a word's left edge", {60, 110}, true, "a"},
        {"one pixel left of it", {59, 110}, true, nullptr},
        {"inside", {85, 110}, true, "c"},
        {"right of the last word, exact", {200, 110}, true, nullptr},
        {"right of the last word, snapping", {200, 110}, false, "e"},
        {"the line space above a line counts", {60, 88}, true, "a"},
        {"above it does not", {60, 87}, true, nullptr},
        {"the second line", {75, 162}, true, "g"},
        {"x = screenWidth is the left page", {kScreenWidth, 110}, false, "e"},
        {"x = screenWidth + 1 is the right page", {kScreenWidth + 1, 110}, false, nullptr},
        {"a word of the right page", {kScreenWidth + 75, 110}, true, "y"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QPointer<ElementArea> area = paint().getElementAreaAt(test.exact, test.point);
        if (test.hit == nullptr) {
            EXPECT_TRUE(area.isNull());
            continue;
        }
        ASSERT_FALSE(area.isNull());
        EXPECT_EQ(static_cast<const TextWordElement*>(area->element.data())->text, test.hit);
    }
}

TEST_F(PagePaintServiceTest, SelectionIsAddedOnceToThePagesItMeets)
{
    HandBuiltPage::setRange(&left(), Position(0, 1, 0), Position(0, 2, 0));
    HandBuiltPage::setRange(&right(), Position(0, 2, 0), Position(0, 3, 0));
    text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, 100, 118});
    text.addLine(&right(), QStringLiteral("xyz"), Position(0, 2, 2), {kScreenWidth + 60, 100, 118});
    TextSelection* selection = paint().getTextSelection();
    const auto entries = [selection](const TextPage& page) {
        return std::count_if(
            page.stresses.begin(), page.stresses.end(),
            [selection](const QPointer<AbstractTextStressBase>& entry) { return entry.data() == selection; });
    };

    paint().addSelectionToPage(&left(), &left().stresses);
    EXPECT_EQ(entries(left()), 0) << "an empty selection is never added";

    ASSERT_TRUE(paint().startSelection(paint().getElementAreaAt(true, QPoint(75, 110))));
    paint().addSelectionToPage(&left(), &left().stresses);
    paint().addSelectionToPage(&left(), &left().stresses);
    paint().addSelectionToPage(&right(), &right().stresses);
    EXPECT_EQ(entries(left()), 1);
    EXPECT_EQ(entries(right()), 0) << "the selection lies on the left page only";

    paint().removeSelectionFromPages();
    EXPECT_EQ(entries(left()), 0);

    selection->clear();
    paint().addSelectionToPage(&left(), &left().stresses);
    EXPECT_EQ(entries(left()), 0);
}

TEST_F(PagePaintServiceTest, WordsInsideAFillTakeTheAlternatePaletteColour)
{
    HandBuiltPage::setRange(&left(), Position(0, 1, 0), Position(0, 2, 0));
    text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, 100, 118});
    const struct
    {
        int32_t kind;
        bool recoloured;
    } kinds[] = {{3, true}, {5, true}, {12, true}, {-1, true}, {2, false}, {10, false}, {6, false}, {13, false}};
    const struct
    {
        const char* theme;
        const char* colour;
    } themes[] = {{"1", "#000000"}, {"2", "#000000"}, {"3", "#000000"}, {"4", "#EFFFDD"}};
    for (const auto& kind : kinds) {
        auto* record = new Stress;
        record->stressType = kind.kind;
        record->background = "2";
        record->setStartNumber(Position(0, 1, 3).getCurrentNumber());
        record->setEndNumber(Position(0, 1, 3).getCurrentNumber());
        TextStress overlay(record);
        left().stresses = {&overlay};
        for (const auto& style : themes) {
            SCOPED_TRACE("kind " + std::to_string(kind.kind) + " on theme " + style.theme);
            service.handler().useStyle(QString::fromLatin1(style.theme));
            recorder->clear();
            paint().drawTextLines(&left(), 0, recorder.get());
            EXPECT_EQ(colourOf(QStringLiteral("a")), QColor(theme().textColor));
            EXPECT_EQ(colourOf(QStringLiteral("b")),
                      kind.recoloured ? QColor(QString::fromLatin1(style.colour)) : QColor(theme().textColor));
        }
        left().stresses.clear();
    }
}

TEST_F(PagePaintServiceTest, TheGreyThemeKeepsLinksAndCssColoursInTheTextColour)
{
    QTTextStyle* red = text.newStyle();
    red->color = QColor(QStringLiteral("#AA0000"));
    text.addLine(&left(), QStringLiteral("a"), Position(0, 1, 2), {60, 100, 118}, nullptr, HandBuiltPage::newLink());
    text.addLine(&left(), QStringLiteral("b"), Position(0, 1, 3), {60, 140, 158}, red);
    text.addLine(&left(), QStringLiteral("c"), Position(0, 1, 4), {60, 180, 198}, red, HandBuiltPage::newLink());
    const struct
    {
        const char* theme;
        const char* link;
        const char* coloured;
    } cases[] = {{"1", "#111111", "#111111"}, {"2", "#0096FF", "#AA0000"}, {"4", "#0096FF", "#AA0000"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.theme);
        service.handler().useStyle(QString::fromLatin1(test.theme));
        recorder->clear();
        paint().drawTextLines(&left(), 0, recorder.get());
        EXPECT_EQ(colourOf(QStringLiteral("a")), QColor(QString::fromLatin1(test.link)));
        EXPECT_EQ(colourOf(QStringLiteral("b")), QColor(QString::fromLatin1(test.coloured)));
        EXPECT_EQ(colourOf(QStringLiteral("c")), QColor(QString::fromLatin1(test.link))) << "a link wins";
    }
}

TEST_F(PagePaintServiceTest, OnTheDarkPageADarkBookColourGivesWayToTheThemesText)
{
    QTTextStyle* black = text.newStyle();
    black->color = QColor(Qt::black);
    QTTextStyle* navyOnBox = text.newStyle();
    navyOnBox->color = QColor(QStringLiteral("#000080"));
    navyOnBox->backgroundColor = QColor(QStringLiteral("#FFFFEE"));
    QTTextStyle* red = text.newStyle();
    red->color = QColor(QStringLiteral("#FF0000"));
    text.addLine(&left(), QStringLiteral("a"), Position(0, 1, 2), {60, 100, 118}, black);
    text.addLine(&left(), QStringLiteral("b"), Position(0, 1, 3), {60, 140, 158}, navyOnBox);
    text.addLine(&left(), QStringLiteral("c"), Position(0, 1, 4), {60, 180, 198}, red);
    for (const char* key : {"2", "3", "4"}) {
        SCOPED_TRACE(key);
        service.handler().useStyle(QString::fromLatin1(key));
        const bool dark = QString::fromLatin1(key) == QStringLiteral("4");
        recorder->clear();
        paint().drawTextLines(&left(), 0, recorder.get());
        EXPECT_EQ(colourOf(QStringLiteral("a")), dark ? QColor(theme().textColor) : QColor(Qt::black));
        EXPECT_EQ(colourOf(QStringLiteral("b")), QColor(QStringLiteral("#000080"))) << "it has a box of its own";
        EXPECT_EQ(colourOf(QStringLiteral("c")), QColor(Qt::red)) << "readable on the dark page";
    }
}

TEST_F(PagePaintServiceTest, WordsArePaintedInTheFamilyTheyWereMeasuredIn)
{
    QTTextStyle* serif = text.newStyle();
    serif->fontFamily = "DejaVu Serif, serif";
    serif->bold = true;
    serif->italic = true;
    serif->decoration = true;
    serif->fontSize = {24, 0};
    text.addLine(&left(), QStringLiteral("a"), Position(0, 1, 2), {60, 100, 118}, serif);
    text.addLine(&left(), QStringLiteral("b"), Position(0, 1, 3), {60, 140, 158});
    paint().drawTextLines(&left(), 0, recorder.get());

    const Call a = recorder->textsDrawn(QStringLiteral("a")).at(0);
    EXPECT_EQ(a.font.family(), service.getFontFamily(serif));
    EXPECT_EQ(a.font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(a.font.pixelSize(), 24);
    EXPECT_TRUE(a.font.bold());
    EXPECT_TRUE(a.font.italic());
    EXPECT_TRUE(a.font.underline());
    EXPECT_FALSE(a.font.strikeOut());
    const Call b = recorder->textsDrawn(QStringLiteral("b")).at(0);
    EXPECT_EQ(b.font.family(), QStringLiteral("DejaVu Sans")) << "no family of its own: the reader's font";
    EXPECT_EQ(b.font.pixelSize(), 18);
    EXPECT_FALSE(b.font.bold());
}

// Words in the style of the word before them are drawn with the pen and font that word set: a page sets them once
// per run of a style, not once per character, and every character still gets its own style's colour and font.
TEST_F(PagePaintServiceTest, ARunOfWordsInOneStyleSetsThePenAndFontOnce)
{
    QTTextStyle* red = text.newStyle();
    red->color = QColor(QStringLiteral("#AA0000"));
    red->fontSize = {24, 0};
    text.addLine(&left(), QStringLiteral("abc"), Position(0, 1, 2), {60, 100, 118});
    text.addLine(&left(), QStringLiteral("de"), Position(0, 1, 5), {60, 140, 158}, red);
    text.addLine(&left(), QStringLiteral("fg"), Position(0, 1, 7), {60, 180, 198});
    text.addLine(&left(), QStringLiteral("h"), Position(0, 1, 9), {60, 220, 238}, nullptr, HandBuiltPage::newLink());
    text.addLine(&left(), QStringLiteral("i"), Position(0, 1, 10), {60, 260, 278});
    const QColor plain(theme().textColor);
    const QColor link(theme().searchMatchColor);
    const struct
    {
        const char* character;
        QColor colour;
        int pixels;
    } expected[] = {{"a", plain, 18},
                    {"b", plain, 18},
                    {"c", plain, 18},
                    {"d", QColor(QStringLiteral("#AA0000")), 24},
                    {"e", QColor(QStringLiteral("#AA0000")), 24},
                    {"f", plain, 18},
                    {"g", plain, 18},
                    {"h", link, 18},
                    {"i", plain, 18}};
    // Twice: a second pass starts again from nothing (it may paint through another adapter).
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        recorder->clear();
        paint().drawTextLines(&left(), 0, recorder.get());
        EXPECT_EQ(recorder->callsNamed(QStringLiteral("setFont")).size(), 5u) << "one per run of a style";
        EXPECT_EQ(recorder->callsNamed(QStringLiteral("setPenColor")).size(), 5u);
        for (const auto& character : expected) {
            SCOPED_TRACE(character.character);
            const std::vector<Call> drawn = recorder->textsDrawn(QString::fromLatin1(character.character));
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn.front().pen.color(), character.colour);
            EXPECT_EQ(drawn.front().font.pixelSize(), character.pixels);
            EXPECT_EQ(drawn.front().font.family(), QStringLiteral("DejaVu Sans"));
        }
    }
}

// A word is drawn as its UTF-8 text reads, whatever was drawn before it: a character of one to four bytes, a
// letter with its combining mark, and texts that are no well-formed character (a lone lead or continuation byte,
// the overlong forms of a letter drawn before, an encoded surrogate, a code beyond U+10FFFF, NUL, a character and
// a cut one) show what their bytes read as, never the letter their bits would spell.
TEST_F(PagePaintServiceTest, AWordIsDrawnAsItsUtf8TextReads)
{
    const std::string words[]
        = {"A",         "\xC1\x81",     "\xE0\x81\x81", "\xF0\x80\x81\x81", "\xC3\xA9",         "\xC3",
           "\xA9",      "\xE6\xBC\xA2", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", std::string(1, '\0'),
           "e\xCC\x81", "\xC3\xA9\xC3"};
    TextLine* line = text.addLine(&left(), QString(static_cast<int>(std::size(words)), QLatin1Char('x')),
                                  Position(0, 1, 0), {60, 100, 118});
    QStringList expected;
    for (std::size_t i = 0; i < std::size(words); ++i) {
        static_cast<TextWordElement*>(line->textElementAreaList[i]->element.data())->text = words[i];
        expected << QString::fromStdString(words[i]);
    }
    // Twice: converted, then kept.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        drawLine(line);
        EXPECT_EQ(recorder->drawnTexts(), expected);
    }
}

// The face the toolkit draws the glyph of a text drawn in `font` from (a fallback face for a character the font
// lacks).
QString faceDrawn(const QString& drawn, const QFont& font)
{
    QTextLayout layout(drawn, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs.front().rawFont().familyName();
}

// A run of Japanese text shows in one face, whatever family the book's style names: a generic one, one this
// machine lacks, or none (the reader's font here is a Latin face). Left to the font configuration, each character
// would be drawn from the first face that has it: kanji in a Song face, kana in a sans face.
TEST_F(PagePaintServiceTest, ARunOfCjkTextIsPaintedInOneFace)
{
    const QString japanese
        = QString::fromUtf8("\u6f22\u5b57\u3068\u304b\u306a\u3001\u30ab\u30ca\u3002\u300c\u5b57\u300d");
    int top = 100;
    for (const char* family : {"serif", "sans-serif", "MS Mincho", ""}) {
        QTTextStyle* style = text.newStyle();
        style->fontFamily = family;
        text.addLine(&left(), japanese, Position(0, top, 2), {60, top, top + 18}, style);
        top += 40;
    }
    paint().drawTextLines(&left(), 0, recorder.get());
    QStringList faces;
    for (const Call& call : recorder->calls()) {
        if (call.name == QLatin1String("drawText") && japanese.contains(call.text)) {
            faces << faceDrawn(call.text, call.font);
        }
    }
    ASSERT_EQ(faces.size(), 4 * japanese.size());
    faces.removeDuplicates();
    EXPECT_EQ(faces.size(), 1) << faces.join(QStringLiteral(", ")).toStdString();
}

// Characters that take a wide cell without being CJK text (arrows, mathematical symbols, Thai, Devanagari) stay in
// the face the book names: only CJK text is moved to a face that covers it.
TEST_F(PagePaintServiceTest, WideCharactersThatAreNoCjkTextStayInTheBooksFace)
{
    const QString symbols = QString::fromUtf8("\u2192\u221e\u221a\u0e01\u0915");
    QTTextStyle* style = text.newStyle();
    style->fontFamily = "DejaVu Serif";
    text.addLine(&left(), symbols, Position(0, 100, 2), {60, 100, 118}, style);
    paint().drawTextLines(&left(), 0, recorder.get());
    const std::vector<Call> drawn = recorder->callsNamed(QStringLiteral("drawText"));
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(symbols.size()));
    for (const Call& call : drawn) {
        EXPECT_EQ(call.font.family().toStdString(), "DejaVu Serif") << call.text.toStdString();
    }
}

TEST_F(PagePaintServiceTest, WideCharactersShowTheirFirstTraditionalFormWhenAskedFor)
{
    std::string error;
    ASSERT_TRUE(loadCharsTableOnce(&error)) << error;
    text.addLine(&left(), QStringLiteral("发a的"), Position(0, 1, 2), {60, 100, 118});
    const struct
    {
        bool traditional;
        QStringList drawn;
    } cases[] = {
        {false, {QStringLiteral("发"), QStringLiteral("a"), QStringLiteral("的")}},
        {true, {QStringLiteral("發"), QStringLiteral("a"), QStringLiteral("的")}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.traditional);
        service.setTraditional(test.traditional);
        recorder->clear();
        paint().drawTextLines(&left(), 0, recorder.get());
        EXPECT_EQ(recorder->drawnTexts(), test.drawn);
    }
}

TEST_F(PagePaintServiceTest, ATraditionalLineIsPixelIdenticalToItsTraditionalText)
{
    std::string error;
    ASSERT_TRUE(loadCharsTableOnce(&error)) << error;
    // Each case paints `shown` in the given mode and `expected` in simplified mode on a line 100 pixels lower; the
    // two bands must match pixel for pixel. 國 has no traditional form of its own and "A" no entry at all.
    const struct
    {
        QString shown;
        bool traditional;
        QString expected;
        bool same;
    } cases[] = {
        {QStringLiteral("发A國"), true, QStringLiteral("發A國"), true},
        {QStringLiteral("國A"), true, QStringLiteral("國A"), true},
        {QStringLiteral("发A國"), false, QStringLiteral("發A國"), false},
    };
    int top = 20;
    std::vector<std::pair<QRect, bool>> bands;
    for (const auto& test : cases) {
        TextLine* shown = text.addLine(&left(), test.shown, Position(0, 1, top), {60, top, top + 18});
        TextLine* expected = text.addLine(&left(), test.expected, Position(0, 2, top), {60, top + 90, top + 108});
        service.setTraditional(test.traditional);
        paint().drawTextLine(&left(), shown, 1, recorder.get());
        service.setTraditional(false);
        paint().drawTextLine(&left(), expected, 1, recorder.get());
        bands.emplace_back(QRect(50, top - 5, 100, 40), test.same);
        top += 190;
    }
    const QImage painted = finishedImage();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        const QImage shown = painted.copy(bands[i].first);
        const QImage expected = painted.copy(bands[i].first.translated(0, 90));
        EXPECT_EQ(shown == expected, bands[i].second);
        bool ink = false;
        for (int y = 0; y < shown.height() && !ink; ++y) {
            for (int x = 0; x < shown.width() && !ink; ++x) {
                ink = shown.pixel(x, y) != qRgb(255, 255, 255);
            }
        }
        EXPECT_TRUE(ink) << "the line is drawn";
    }
}

TEST_F(PagePaintServiceTest, BoxesBehindLinesAndWordsOfAnotherBackground)
{
    QTTextStyle* box = text.newStyle();
    box->backgroundColor = QColor(QStringLiteral("#DDEEFF"));
    QTTextStyle* marked = text.newStyle();
    marked->backgroundColor = QColor(QStringLiteral("#FFEE00"));
    QTTextStyle* same = text.newStyle();
    same->backgroundColor = QColor(QStringLiteral("#DDEEFF"));
    TextLine* line
        = text.addLine(&left(), QStringLiteral("a"), Position(0, 1, 2), {60, 100, 118}, marked, nullptr, box);
    line->blockRect = std::make_unique<QRect>(50, 90, 300, 40);
    text.addLine(&left(), QStringLiteral("b"), Position(0, 1, 3), {60, 140, 158}, same, nullptr, box);
    text.addLine(&left(), QStringLiteral("c"), Position(0, 1, 4), {60, 180, 198}, marked);

    paint().drawLineBackgrounds(&left(), recorder.get());
    std::vector<Call> rects = recorder->callsNamed(QStringLiteral("drawRect"));
    ASSERT_EQ(rects.size(), 1u) << "only the line with a box";
    EXPECT_EQ(rects.front().numbers, (std::vector<int> {50, 90, 300, 40}));
    EXPECT_EQ(rects.front().brush.color(), QColor(QStringLiteral("#DDEEFF")));
    EXPECT_EQ(rects.front().pen.color().alpha(), 0);

    recorder->clear();
    paint().drawTextLines(&left(), 0, recorder.get());
    rects = recorder->callsNamed(QStringLiteral("drawRect"));
    ASSERT_EQ(rects.size(), 1u) << "a word box only where both backgrounds exist and differ";
    EXPECT_EQ(rects.front().numbers, (std::vector<int> {60, 100, 10, 22}));
    EXPECT_EQ(rects.front().brush.color(), QColor(QStringLiteral("#FFEE00")));
}

// A table standing for a list item whose first cell opens with a picture: the layout sets no baseline on a cell's
// picture, which hangs from the cell line's top. The markers stand by the words after it on that line, or, the
// picture alone there, on its bottom, as beside an item of a page's lines.
TEST_F(PagePaintServiceTest, ATableItemOpeningWithAPictureHasItsMarkersByItsWordsOrThePicturesBottom)
{
    const struct
    {
        int32_t kind;
        bool word; // a word follows the picture on the cell's first line
        int32_t top; // the disc's top, or the number's baseline
    } cases[] = {{2, true, 114}, {5, true, 121}, {2, false, 158}, {5, false, 165}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.kind << (test.word ? " with a word" : " alone"));
        TextTableCell* cell = nullptr;
        auto row = tableItemRow(test.kind, 200, 70, &cell);
        TextImageElement image(std::string(), "OEBPS/c2.jpg", nullptr, nullptr);
        TextWordElement word;
        word.text = "w";
        cell->lines.emplace_back();
        auto* picture = new ElementArea;
        picture->init(0, 1, 4, &image, 75, 155, 105, 165);
        picture->areaWidth = 80;
        picture->areaHeight = 60;
        cell->lines.back().emplace_back(picture);
        if (test.word) {
            auto* area = new ElementArea;
            area->init(0, 1, 5, &word, 155, 165, 105, 125);
            area->baseline = 121;
            cell->lines.back().emplace_back(area);
        }
        TextLine* line = row.get();
        left().appendLine(std::move(row));
        drawLine(line);
        if (test.kind == 5) {
            const std::vector<Call> markers = recorder->textsDrawn(QStringLiteral("2."));
            ASSERT_EQ(markers.size(), 1u);
            EXPECT_EQ(markers.front().point.y(), test.top);
        } else {
            const std::vector<Call> discs = recorder->callsNamed(QStringLiteral("drawEllipse"));
            ASSERT_EQ(discs.size(), 1u);
            // DejaVu Sans at 18 px: the letters' middle 5 above the baseline, the box's top 2.5 above that.
            EXPECT_EQ(discs.front().numbers, (std::vector<int> {50, test.top, 5, 5}));
        }
        left().clear();
    }
}

// A table standing for a list item has its marker left of its first cell, by the first line's letters: a number on
// their baseline, a bullet on their middle.
TEST_F(PagePaintServiceTest, ATableStandingForAListItemHasItsMarkerLeftOfItsFirstCellsFirstLine)
{
    const struct
    {
        int32_t kind;
        bool text; // the first cell holds a word
    } cases[] = {{5, true}, {2, true}, {2, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        TextTableCell* cell = nullptr;
        auto row = tableItemRow(test.kind, 120, 30, &cell);
        TextWordElement word;
        word.text = "w";
        cell->lines.emplace_back();
        if (test.text) {
            auto* area = new ElementArea;
            area->init(0, 1, 5, &word, 75, 85, 105, 125);
            area->baseline = 121;
            cell->lines.back().emplace_back(area);
        }
        TextLine* line = row.get();
        left().appendLine(std::move(row));
        drawLine(line);
        if (test.kind == 5) {
            const std::vector<Call> markers = recorder->textsDrawn(QStringLiteral("2."));
            ASSERT_EQ(markers.size(), 1u);
            EXPECT_LE(markers.front().point.x() + QFontMetrics(markers.front().font).horizontalAdvance("2."), 70);
            EXPECT_EQ(markers.front().point.y(), 121);
        } else {
            const std::vector<Call> discs = recorder->callsNamed(QStringLiteral("drawEllipse"));
            ASSERT_EQ(discs.size(), 1u);
            // By the middle of the word's letters (DejaVu Sans at 18 px: 5 above the baseline), or of the letters
            // an empty cell's first line would hold on its baseline (its padding and the text size below its top).
            EXPECT_EQ(discs.front().numbers, (std::vector<int> {50, test.text ? 114 : 116, 5, 5}));
        }
        left().clear();
    }
}

// The letters of a table cell stand where the layout measured them: a letter measured after the one before it
// (its room narrowed by their kerning) is drawn that much further left, as on a page's lines; the first letter of
// a cell line, and one after a gap, stand at their room's left edge.
TEST_F(PagePaintServiceTest, KernedLettersOfATableCellStandWhereTheyWereMeasured)
{
    auto row = std::make_unique<TextLine>();
    row->table = std::make_unique<TextTable>(0);
    TextTableCell* cell = row->table->addCell();
    cell->x = 70;
    cell->y = 100;
    cell->width = 120;
    cell->height = 60;
    cell->style = text.newStyle();
    const struct
    {
        const char* text;
        int element;
        int left;
        int right;
        int kerning;
        int line;
        int drawnAt;
    } letters[] = {
        {"A", 5, 75, 88, 0, 0, 75},     {"V", 6, 88, 99, -3, 0, 85}, {"A", 7, 99, 112, -3, 0, 96},
        {"V", 9, 120, 131, -3, 0, 120}, // not the element right after: no kerning with the one before
        {"V", 10, 75, 86, -3, 1, 75}, // the first of its cell line
    };
    std::vector<std::unique_ptr<TextWordElement>> words;
    std::vector<int> expected;
    cell->lines.resize(2);
    for (const auto& letter : letters) {
        expected.push_back(letter.drawnAt);
        words.push_back(std::make_unique<TextWordElement>());
        words.back()->text = letter.text;
        auto* area = new ElementArea;
        area->init(0, 1, letter.element, words.back().get(), letter.left, letter.right, 105 + 30 * letter.line,
                   125 + 30 * letter.line);
        area->baseline = 121 + 30 * letter.line;
        area->kerning = static_cast<int8_t>(letter.kerning);
        cell->lines[static_cast<std::size_t>(letter.line)].emplace_back(area);
    }
    TextLine* line = row.get();
    left().appendLine(std::move(row));
    drawLine(line);
    std::vector<int> drawnAt;
    for (const Call& call : recorder->callsNamed(QStringLiteral("drawText"))) {
        drawnAt.push_back(qRound(call.point.x()));
    }
    EXPECT_EQ(drawnAt, expected);
}

// A cell's background is painted with the page's backgrounds, under the marks; its borders and words after them,
// a word under a highlight in the colour the highlight gives the words of a line.
TEST_F(PagePaintServiceTest, TableCellsPaintTheirBoxUnderTheMarksAndTheirBordersAndWordsOverThem)
{
    HandBuiltPage::setRange(&left(), Position(0, 1, 0), Position(0, 2, 0));
    QTTextStyle* cellStyle = text.newStyle();
    cellStyle->backgroundColor = QColor(QStringLiteral("#EEEEEE"));
    cellStyle->borderLeftStyle = 4;
    cellStyle->borderLeftWidth = {1, 0};
    cellStyle->borderTopStyle = 4; // no width: no line
    cellStyle->borderBottomStyle = 4;
    cellStyle->borderBottomWidth = {2, 2}; // any positive width gives one thin line
    cellStyle->borderBottomColor = QColor(Qt::red);

    auto row = std::make_unique<TextLine>();
    row->table = std::make_unique<TextTable>(0);
    TextTableCell* cell = row->table->addCell();
    cell->x = 70;
    cell->y = 100;
    cell->width = 120;
    cell->height = 30;
    cell->style = cellStyle;
    TextWordElement word;
    word.text = "w";
    auto* area = new ElementArea;
    area->init(0, 1, 5, &word, 75, 85, 105, 125);
    area->baseline = 121;
    cell->lines.push_back({QPointer<ElementArea>(area)});
    TextLine* line = row.get();
    left().appendLine(std::move(row));

    auto* record = new Stress;
    record->stressType = 3;
    record->setStartNumber(Position(0, 1, 0).getCurrentNumber());
    record->setEndNumber(Position(0, 1, 9).getCurrentNumber());
    TextStress highlight(record);
    left().stresses = {&highlight};

    recorder->clear();
    paint().drawLineBackgrounds(&left(), recorder.get());
    const std::vector<Call> rects = recorder->callsNamed(QStringLiteral("drawRect"));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects.front().numbers, (std::vector<int> {70, 100, 120, 30}));
    EXPECT_EQ(rects.front().brush.color(), QColor(QStringLiteral("#EEEEEE")));

    drawLine(line);
    EXPECT_TRUE(recorder->callsNamed(QStringLiteral("drawRect")).empty()) << "nothing filled over the marks";
    const std::vector<Call> lines = recorder->callsNamed(QStringLiteral("drawLine"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].numbers, (std::vector<int> {70, 100, 70, 130}));
    EXPECT_EQ(lines[0].pen.color(), QColor(Qt::black));
    EXPECT_EQ(lines[1].numbers, (std::vector<int> {70, 130, 190, 130}));
    EXPECT_EQ(lines[1].pen.color(), QColor(Qt::red));
    EXPECT_EQ(lines[1].pen.width(), 1);
    const std::vector<Call> words = recorder->textsDrawn(QStringLiteral("w"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words.front().point, QPointF(75, 121));
    EXPECT_EQ(words.front().pen.color(), QColor(theme().alternateHighlightColors.first()));
    EXPECT_NE(words.front().pen.color(), QColor(theme().textColor));
    left().clear();
}

// A row taller than the page's text area is cut off at its bottom, its cells' backgrounds (painted before the
// marks) as its words.
TEST_F(PagePaintServiceTest, TheCellBackgroundsOfARowTallerThanThePageStopAtTheTextAreasBottom)
{
    const ReadAreaConfig area = service.config().getReadAreaConfig();
    const int32_t bottom = area.upDownSpace + area.readHeight;
    QTTextStyle* cellStyle = text.newStyle();
    cellStyle->backgroundColor = QColor(QStringLiteral("#EEEEEE"));
    auto row = std::make_unique<TextLine>();
    row->top = area.upDownSpace;
    row->height = bottom + 40;
    row->table = std::make_unique<TextTable>(0);
    TextTableCell* cell = row->table->addCell();
    cell->x = 70;
    cell->y = area.upDownSpace;
    cell->width = 120;
    cell->height = bottom + 40 - area.upDownSpace;
    cell->style = cellStyle;
    left().appendLine(std::move(row));
    paint().drawLineBackgrounds(&left(), recorder.get());
    const QImage painted = finishedImage();
    EXPECT_EQ(QColor(painted.pixel(100, bottom - 1)), QColor(QStringLiteral("#EEEEEE")));
    EXPECT_EQ(QColor(painted.pixel(100, bottom + 1)), QColor(Qt::white));
    left().clear();
}

class PagePaintServicePictureTest : public PagePaintServiceTest
{
protected:
    static void SetUpTestSuite() { initPlatformSingletons(); }

    PagePaintServicePictureTest()
    {
        service.attachBook(nullptr, nullptr, folder.copyTestBook("epub/israelsailing.epub"));
        text.addImage(&left(), std::string(), "OEBPS/c2.jpg", Position(0, 1, 2), 60, 100, 80, 60);
    }

    // Whether every pixel of the picture's box is grey.
    static bool allGrey(const QImage& painted)
    {
        for (int y = 100; y < 160; ++y) {
            for (int x = 60; x < 140; ++x) {
                const QRgb pixel = painted.pixel(x, y);
                if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(PagePaintServicePictureTest, PicturesFillTheirAreaAndAreGreyInTheGreyTheme)
{
    service.handler().useStyle(QStringLiteral("1"));
    paint().drawTextLines(&left(), 0, recorder.get());
    const std::vector<Call> pictures = recorder->callsNamed(QStringLiteral("drawPixmap"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.front().numbers, (std::vector<int> {60, 100, 80, 60}));
    EXPECT_EQ(pictures.front().pixmapSize, QSize(80, 60));
    EXPECT_TRUE(allGrey(finishedImage()));
}

TEST_F(PagePaintServicePictureTest, PicturesKeepTheirColoursInOtherThemes)
{
    service.handler().useStyle(QStringLiteral("2"));
    paint().drawTextLines(&left(), 0, recorder.get());
    EXPECT_FALSE(allGrey(finishedImage()));
}

// An SVG picture (the page of an SVG document of the spine) fills its area like any other.
TEST_F(PagePaintServicePictureTest, SvgPicturesFillTheirArea)
{
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/page.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\">"
                          "<rect width=\"8\" height=\"6\" fill=\"#ff0000\"/></svg>",
                          8));
    const std::string book = folder.writeFile("svg.epub", archive.finish());
    left().clear();
    text.addImage(&left(), book, "OEBPS/page.svg", Position(0, 1, 2), 60, 100, 80, 60);
    service.handler().useStyle(QStringLiteral("2"));
    paint().drawTextLines(&left(), 0, recorder.get());
    ASSERT_EQ(recorder->callsNamed(QStringLiteral("drawPixmap")).size(), 1u);
    const QImage painted = finishedImage();
    for (const QPoint point : {QPoint(61, 101), QPoint(100, 130), QPoint(138, 158)}) {
        EXPECT_EQ(QColor(painted.pixel(point)), QColor(Qt::red)) << point.x() << "," << point.y();
    }
}

// On a screen of two device pixels to a point a drawing is drawn in the device's pixels, not stretched from the
// area's size in points.
TEST_F(PagePaintServicePictureTest, SvgPicturesAreDrawnInTheDevicesPixels)
{
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/page.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 160 120\">"
                          "<rect width=\"1\" height=\"120\" fill=\"#ff0000\"/></svg>",
                          8));
    const std::string book = folder.writeFile("svg.epub", archive.finish());
    left().clear();
    text.addImage(&left(), book, "OEBPS/page.svg", Position(0, 1, 2), 60, 100, 80, 60);
    service.handler().useStyle(QStringLiteral("2"));
    QImage dense(4 * kScreenWidth, 2 * kScreenHeight, QImage::Format_ARGB32);
    dense.setDevicePixelRatio(2);
    dense.fill(Qt::white);
    {
        QPainter densePainter(&dense);
        RecordingPainterService denseRecorder(&densePainter);
        paint().drawTextLines(&left(), 0, &denseRecorder);
        const std::vector<Call> pictures = denseRecorder.callsNamed(QStringLiteral("drawPixmap"));
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures.front().numbers, (std::vector<int> {60, 100, 80, 60}));
        EXPECT_EQ(pictures.front().pixmapSize, QSize(160, 120));
    }
    // The drawing's line one device pixel wide stays one device pixel wide.
    EXPECT_EQ(QColor(dense.pixel(120, 230)), QColor(Qt::red));
    EXPECT_EQ(QColor(dense.pixel(121, 230)), QColor(Qt::white));
}

// A page painted again (as when it is turned to again) shows its pictures as they were drawn, without reading or
// drawing them anew: they are shown even once the book's file is gone.
TEST_F(PagePaintServicePictureTest, APagePaintedAgainDoesNotDrawItsPicturesAnew)
{
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/page.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\">"
                          "<rect width=\"8\" height=\"6\" fill=\"#ff0000\"/></svg>",
                          8));
    const std::string book = folder.writeFile("svg.epub", archive.finish());
    left().clear();
    text.addImage(&left(), book, "OEBPS/page.svg", Position(0, 1, 2), 60, 100, 80, 60);
    service.handler().useStyle(QStringLiteral("2"));
    paint().drawTextLines(&left(), 0, recorder.get());
    ASSERT_EQ(recorder->callsNamed(QStringLiteral("drawPixmap")).size(), 1u);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(book)));
    recorder->clear();
    painter.fillRect(image.rect(), Qt::white);
    paint().drawTextLines(&left(), 0, recorder.get());
    ASSERT_EQ(recorder->callsNamed(QStringLiteral("drawPixmap")).size(), 1u);
    EXPECT_EQ(QColor(finishedImage().pixel(100, 130)), QColor(Qt::red));
}

// A book replaced at the same path while it is open (its file changes) shows the pictures of the new file once it
// is read again, not those drawn from the old one.
TEST_F(PagePaintServicePictureTest, PicturesOfAReplacedBookAreDrawnFromTheNewFile)
{
    const auto drawing = [](const char* colour) {
        ZipTestArchive archive;
        archive.add(zipMember("OEBPS/page.svg",
                              std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\">"
                                          "<rect width=\"8\" height=\"6\" fill=\"")
                                  + colour + "\"/></svg>",
                              8));
        return archive.finish();
    };
    const std::string book = folder.writeFile("svg.epub", drawing("#ff0000"));
    left().clear();
    text.addImage(&left(), book, "OEBPS/page.svg", Position(0, 1, 2), 60, 100, 80, 60);
    service.handler().useStyle(QStringLiteral("2"));
    paint().drawTextLines(&left(), 0, recorder.get());
    ASSERT_EQ(recorder->callsNamed(QStringLiteral("drawPixmap")).size(), 1u);

    folder.writeFile("svg.epub", drawing("blue"));
    ZipEntryCache::remove(book); // as closing the book does: its members are found anew
    recorder->clear();
    painter.fillRect(image.rect(), Qt::white);
    paint().drawTextLines(&left(), 0, recorder.get());
    EXPECT_EQ(QColor(finishedImage().pixel(100, 130)), QColor(Qt::blue));
}

TEST_F(PagePaintServicePictureTest, AMissingPictureDrawsNothing)
{
    left().clear();
    text.addImage(&left(), std::string(), "OEBPS/missing.jpg", Position(0, 1, 2), 60, 100, 80, 60);
    paint().drawTextLines(&left(), 0, recorder.get());
    EXPECT_TRUE(recorder->callsNamed(QStringLiteral("drawPixmap")).empty());
}

} // namespace
