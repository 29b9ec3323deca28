/*
 * Checks the painter adapter PainterService against plain QPainter drawing. The fixture tests
 * paint through the adapter onto a white image and read back single pixels, covering render hints,
 * pen, brush, font fields, and the pixmap, ellipse and path forms. The glyph run tests attach a
 * GlyphRunCache so characters drawn one at a time are gathered. A counting paint device checks how
 * many text items reach the engine, and image comparisons require the gathered drawing to match,
 * pixel for pixel, the toolkit drawing each character in the pen, face and clip of its turn.
 * Wherever a cache is attached, it is detached again while the painter is still active.
 */
#include "qtreader/common/src/ui/PainterService.h"

#include <climits>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/GlyphRunCache.h"

namespace {

// An adapter around a painter on a white 100 x 100 image.
class PainterServiceTest : public ::testing::Test
{
protected:
    // The image is filled before the painter begins on it, so every pixel left unpainted reads as
    // white.
    PainterServiceTest()
        : image(100, 100, QImage::Format_ARGB32)
    {
        image.fill(Qt::white);
        painter.begin(&image);
    }

    // Tests may end the painter themselves to read pixels, so it is ended here only if still
    // active.
    ~PainterServiceTest() override
    {
        if (painter.isActive()) {
            painter.end();
        }
    }

    // Ends the painter so all drawing has landed in the image before the read; after it the
    // painter is inactive, so later reads in the same test use image.pixel directly.
    QRgb pixelAfterPainting(int x, int y)
    {
        painter.end();
        return image.pixel(x, y);
    }

    QImage image;
    QPainter painter;
};

TEST_F(PainterServiceTest, ConstructorTurnsOnTheThreeRenderHints)
{
    PainterService service(&painter);
    // The constructor alone must set all three bits of the mask, while Antialiasing stays off
    // until text is drawn.
    EXPECT_EQ(static_cast<int>(painter.renderHints()) & 0x26, 0x26);
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST_F(PainterServiceTest, PenColorGivesAOnePixelLineAfterAWidePen)
{
    PainterService service(&painter);
    service.setPen(QPen(Qt::red, 7));
    // setPenColor replaces the whole pen, not just its colour: the width 7 given by setPen is
    // gone.
    service.setPenColor(QColor(Qt::blue));
    EXPECT_EQ(painter.pen().widthF(), 1.0);
    service.drawLine(10, 50, 90, 50);
    painter.end();
    // A one-pixel horizontal line at y 50 leaves rows 48 and 52, two pixels away, white.
    EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(50, 48), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(50, 52), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, SetPenAppliesTheGivenPen)
{
    PainterService service(&painter);
    service.setPen(QPen(Qt::red, 7));
    EXPECT_EQ(painter.pen().width(), 7);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
}

TEST_F(PainterServiceTest, InvalidBrushColourKeepsTheBrushAndBlackChangesIt)
{
    PainterService service(&painter);
    service.setBrushColor(QColor(Qt::green));
    // A QColor built from an empty name is invalid, and the brush keeps green.
    service.setBrushColor(QColor(QString()));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    EXPECT_EQ(painter.brush().style(), Qt::SolidPattern);
    // Black must still be applied, so the brush is skipped only for an invalid colour, not for a
    // particular colour value.
    service.setBrushColor(QColor(Qt::black));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::black));
}

TEST_F(PainterServiceTest, RectanglesAreFilledWithTheBrush)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setBrushColor(QColor(Qt::red));
    service.drawRect(10, 10, 30, 30);
    EXPECT_EQ(pixelAfterPainting(25, 25), qRgb(255, 0, 0));
    // The pen draws the outline on x 10 while the brush fills the inside.
    EXPECT_EQ(image.pixel(10, 25), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, FontFieldsAndFamilies)
{
    PainterService service(&painter);
    const QString family = QStringLiteral("Serif");
    // As checked below: the first argument is the pixel size and the second is bold; the third and
    // fifth set underline and strike-out; the fourth is a style index where 0 is normal, 1 italic
    // and 2 oblique; and the last points to the family.
    service.setFont(20, true, true, 1, true, &family);
    QFont font = painter.font();
    EXPECT_EQ(font.pixelSize(), 20);
    // 75 and 50 are QFont's bold and normal weights on this weight scale.
    EXPECT_EQ(font.weight(), 75);
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_EQ(font.style(), QFont::StyleItalic);
    EXPECT_EQ(font.family(), family);

    // No family: the one set before stays.
    service.setFont(12, false, false, 2, false, nullptr);
    font = painter.font();
    EXPECT_EQ(font.family(), family);
    EXPECT_EQ(font.weight(), 50);
    EXPECT_EQ(font.style(), QFont::StyleOblique);
    EXPECT_FALSE(font.underline());

    // An empty family (a reader without a face of its own) is the application font's, as the text was measured
    // in it: not the family of the word drawn before (a label after a Latin word took the Latin face).
    const QString empty;
    // The application family must differ from Serif, or the next check could not tell the two
    // apart.
    ASSERT_NE(QGuiApplication::font().family(), family);
    service.setFont(12, true, false, 0, false, &empty);
    EXPECT_EQ(painter.font().family().toStdString(), QGuiApplication::font().family().toStdString());
    EXPECT_EQ(painter.font().weight(), 75);
    EXPECT_EQ(painter.font().style(), QFont::StyleNormal);
}

TEST_F(PainterServiceTest, DrawTextTurnsOnAntialiasingAndPaints)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setFont(40, true, false, 0, false, nullptr);
    // The baseline is at y 60 and the font is 40 pixels high, so the scan below covers y 20 to 61
    // and x 10 to 89.
    service.drawText(QPointF(10, 60), QStringLiteral("HH"));
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    int dark = 0;
    for (int y = 20; y < 62; ++y) {
        for (int x = 10; x < 90; ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    // More than 50 dark pixels shows that glyphs were really painted, whatever face the toolkit
    // picked.
    EXPECT_GT(dark, 50);
}

TEST_F(PainterServiceTest, PixmapFormsScaleTheWholeOrCopyAPart)
{
    QPixmap source(20, 10);
    source.fill(Qt::blue);
    {
        QPainter sourcePainter(&source);
        sourcePainter.fillRect(10, 0, 10, 10, Qt::red);
    }
    PainterService service(&painter);
    // The whole pixmap into 40 x 20 at (0, 0): the red half covers x 20 to 39.
    service.drawPixmap(0, 0, 40, 20, source);
    // Only the red part, unscaled, at (50, 50).
    service.drawPixmap(50, 50, source, QRect(10, 0, 10, 10));
    painter.end();
    // The source's blue half is scaled onto x 0 to 19, so x 5 is blue and x 35 is red.
    EXPECT_EQ(image.pixel(5, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(35, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(55, 55), qRgb(255, 0, 0));
    // The copied part spans x 50 to 59 unscaled, so x 61 lies beyond it.
    EXPECT_EQ(image.pixel(61, 55), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, EllipseUsesPenAndBrush)
{
    PainterService service(&painter);
    service.setPenColor(QColor(Qt::black));
    service.setBrushColor(QColor(Qt::green));
    service.drawEllipse(20, 20, 60, 60);
    EXPECT_EQ(pixelAfterPainting(50, 50), qRgb(0, 255, 0));
    // (21, 21) lies in the corner of the bounding square, outside the circle, so it stays white.
    EXPECT_EQ(image.pixel(21, 21), qRgb(255, 255, 255));
}

TEST_F(PainterServiceTest, PathsAreStrokedWithoutAFillAfterNoBrush)
{
    PainterService service(&painter);
    service.setBrushColor(QColor(Qt::green));
    service.setBrush(Qt::NoBrush);
    service.setRenderHints(QPainter::Antialiasing);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    service.setPenColor(QColor(Qt::black));
    QPainterPath square;
    square.addRect(20, 20, 60, 60);
    service.drawPath(square);
    painter.setRenderHint(QPainter::Antialiasing, false);
    EXPECT_EQ(pixelAfterPainting(50, 50), qRgb(255, 255, 255)) << "no fill";
    // The outline is only required to be not white, as the antialiased stroke may be blended with
    // the background.
    EXPECT_NE(image.pixel(50, 20), qRgb(255, 255, 255)) << "the outline";
}

TEST_F(PainterServiceTest, FontMetricsFollowTheFontSet)
{
    PainterService service(&painter);
    service.setFont(10, false, false, 0, false, nullptr);
    const int small = service.fontMetrics().horizontalAdvance(QStringLiteral("mmmm"));
    service.setFont(40, false, false, 0, false, nullptr);
    // A loose bound: four times the pixel size must give more than twice the advance, not exactly
    // four times.
    EXPECT_GT(service.fontMetrics().horizontalAdvance(QStringLiteral("mmmm")), 2 * small);
    // The adapter's metrics follow the font it set on the painter.
    EXPECT_EQ(service.fontMetrics().height(), painter.fontMetrics().height());
}

// A device that paints nothing and counts the texts its engine is handed (every glyph run drawn is one).
class TextCountingDevice : public QPaintDevice
{
public:
    int texts() const { return m_engine.texts; }
    // The engine is handed out from a const method, hence the mutable member; the painter reports
    // text to it through drawTextItem.
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Reports an 800 x 100 device at 96 dpi and 32-bit depth so the painter has a size and a
    // resolution; any metric not listed reads as 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is the ratio, 1, times the scale devicePixelRatioFScale gives.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        // The only call that counts; pixmaps and state changes are accepted and dropped.
        void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
        Type type() const override { return QPaintEngine::User; }
        int texts = 0;
    };
    mutable Engine m_engine;
};

const QString kHan = QStringLiteral("WenQuanYi Micro Hei");
const QString kSerif = QStringLiteral("DejaVu Serif");

// Characters drawn from kept glyphs one after another in one face and pen reach the painter as one run: a line of
// ideographs, then the same after a pen colour, then Latin letters in their own face (each was a run of its own).
TEST(PainterServiceGlyphRunTest, CharactersInOneFaceAndPenReachThePainterAsOneRun)
{
    TextCountingDevice device;
    GlyphRunCache cache;
    {
        QPainter painter(&device);
        PainterService adapter(&painter);
        adapter.setGlyphCache(&cache);
        // Draws each character with its own call, 20 pixels to the right of the one before.
        const auto line = [&adapter](const QString& text, int y) {
            for (int i = 0; i < text.size(); ++i) {
                adapter.drawText(QPointF(10 + 20 * i, y), text.mid(i, 1));
            }
        };
        adapter.setPenColor(QColor(20, 30, 40));
        adapter.setFont(20, false, false, 0, false, &kHan);
        // A line of 11 ideographs in the CJK face.
        line(QString::fromUtf8("\u7b2c\u4e00\u56de\u5bb4\u6843\u56ed\u8c6a\u6770\u4e09\u7ed3\u4e49"), 30);
        // Only the pen colour changes here, and that alone must start a new run.
        adapter.setPenColor(QColor(200, 30, 40));
        line(QString::fromUtf8("\u65a9\u9ec4\u5dfe\u82f1\u96c4"), 60);
        // A change of face starts the third run.
        adapter.setFont(20, false, false, 0, false, &kSerif);
        line(QStringLiteral("Lumivel"), 90);
        // Detached inside the scope, while the painter is still active; the count is read only
        // after the painter has ended.
        adapter.setGlyphCache(nullptr);
    }
    // 11, 5 and 7 single-character calls reach the engine as 3 texts, not 23.
    EXPECT_EQ(device.texts(), 3);
}

// Characters drawn from kept glyphs while the pen, the face and what lies over them change give the very pixels
// of each character drawn alone by the toolkit in the pen and font of its turn: a fill drawn after characters
// covers them, and a pen set on the painter itself (not through the adapter) is only that of the characters drawn
// after it.
TEST(PainterServiceGlyphRunTest, GatheredCharactersKeepTheirPenFaceAndOrder)
{
    // How a step sets its state: the pen through the adapter, the pen on the painter directly, or
    // a filled rectangle drawn in place of text.
    enum How { kAdapterPen, kPainterPen, kFill };
    struct Step
    {
        How how;
        QRgb colour;
        const QString* family;
        const char* text; // kFill: none
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } kCases[] = {
        {"one pen", {{kAdapterPen, qRgb(20, 30, 40), &kHan, "\u7b2c\u4e00\u56de\u5bb4\u6843\u56ed"}}},
        {"pens by turns",
         {{kAdapterPen, qRgb(20, 30, 40), &kHan, "\u7b2c\u4e00\u56de"},
          {kAdapterPen, qRgb(220, 30, 40), &kHan, "\u5bb4\u6843"},
          {kAdapterPen, qRgb(20, 30, 40), &kHan, "\u56ed\u8c6a"}}},
        {"faces by turns",
         {{kAdapterPen, qRgb(20, 30, 40), &kHan, "\u5218\u5907"},
          {kAdapterPen, qRgb(20, 30, 40), &kSerif, "Liu Bei"},
          {kAdapterPen, qRgb(20, 30, 40), &kHan, "\u8bf4\uff1a\u201c"},
          {kAdapterPen, qRgb(20, 30, 40), &kSerif, "AVTo!"}}},
        {"a fill over characters drawn before it",
         {{kAdapterPen, qRgb(20, 30, 40), &kHan, "\u7b2c\u4e00\u56de\u5bb4"},
          {kFill, qRgb(250, 200, 0), nullptr, nullptr},
          {kAdapterPen, qRgb(20, 30, 40), &kHan, "\u6843\u56ed"}}},
        {"a pen set on the painter itself",
         {{kAdapterPen, qRgb(20, 30, 40), &kHan, "\u7b2c\u4e00\u56de"},
          {kPainterPen, qRgb(0, 140, 0), &kHan, "\u5bb4\u6843\u56ed"}}},
    };
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        // Through the adapter from kept glyphs, and each character by the toolkit in the state of its turn.
        QImage gathered(500, 40, QImage::Format_ARGB32_Premultiplied);
        QImage alone(500, 40, QImage::Format_ARGB32_Premultiplied);
        for (QImage* image : {&gathered, &alone}) {
            image->fill(Qt::white);
            QPainter painter(image);
            PainterService adapter(&painter);
            GlyphRunCache cache;
            // Only the gathered image draws through the adapter with a cache; the other calls the
            // painter directly for each character.
            const bool kept = image == &gathered;
            if (kept) {
                adapter.setGlyphCache(&cache);
            }
            double x = 4;
            for (const Step& step : testCase.steps) {
                if (step.how == kFill) {
                    adapter.setPenColor(QColor(step.colour));
                    adapter.setBrushColor(QColor(step.colour));
                    // The rectangle spans x 30 to 70; the third and fourth characters, at x 39 and
                    // 56.5, lie under it, so the characters gathered before it must be painted
                    // before the fill.
                    adapter.drawRect(30, 12, 40, 20);
                    // Skips the text, which a fill step does not have.
                    continue;
                }
                adapter.setFont(20, false, false, 0, false, step.family);
                if (step.how == kPainterPen) {
                    // Set on the painter behind the adapter: the gathered characters must take
                    // this pen only from here on.
                    painter.setPen(QPen(QColor(step.colour)));
                } else {
                    adapter.setPenColor(QColor(step.colour));
                }
                const QString text = QString::fromUtf8(step.text);
                for (const QChar character : text) {
                    if (kept) {
                        adapter.drawText(QPointF(x, 30), QString(character));
                    } else {
                        // Set before each character to match the antialiasing the adapter's
                        // drawText turns on, so both images are rendered with the same hints.
                        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);
                        painter.drawText(QPointF(x, 30), QString(character));
                    }
                    // An advance of 17.5 puts every other character on a half pixel, so the
                    // comparison also covers fractional positions.
                    x += 17.5;
                }
            }
            if (kept) {
                adapter.setGlyphCache(nullptr);
            }
        }
        // Exact equality: any difference in colour, face, position or stacking order fails the
        // case.
        EXPECT_TRUE(gathered == alone);
        int inked = 0;
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                inked += alone.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        // Rules out two blank images, which would compare equal without testing anything.
        EXPECT_GT(inked, 300) << "characters were painted";
    }
}

// A text drawn between two columns is the very pixels of the text drawn whole, cut at those columns: characters
// drawn before and after it (gathered from kept glyphs or not) are whole, a clip the adapter set holds on, and
// bounds beyond any device cut nothing.
TEST(PainterServiceGlyphRunTest, TextDrawnBetweenTwoColumnsIsTheWholeTextCutThere)
{
    const QString word = QStringLiteral("Lumivel");
    // Drawn with a plain painter in the states that the adapter calls below stand for.
    QImage expected(240, 70, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);
        // textFont must build the same font that the adapter's setFont gives for pixel size 20 in
        // the serif family, so both drawings shape identical glyphs.
        painter.setFont(PainterService::textFont(20, kSerif, false, QFont::StyleNormal));
        painter.setPen(QColor(20, 30, 40));
        // The whole word at y 62 stands for drawTextBetween with INT_MIN and INT_MAX, bounds that
        // cut nothing.
        painter.drawText(QPointF(4, 62), word);
        // Stands for clipBelow(30): rows from 30 down are cut, so the descenders of g and y on
        // baseline 24 are clipped.
        painter.setClipRect(QRect(0, 0, 240, 30));
        painter.drawText(QPointF(4, 24), QStringLiteral("g"));
        painter.drawText(QPointF(4 + painter.fontMetrics().horizontalAdvance(QLatin1Char('g')), 24),
                         QStringLiteral("y"));
        // Stands for drawTextBetween with columns 80 and 120: the held clip is intersected with x
        // 80 to 119 for that text alone.
        painter.setClipRect(QRect(80, 0, 40, 70), Qt::IntersectClip);
        painter.drawText(QPointF(60, 24), word);
        // Afterwards the adapter's own clip returns, so gy at x 180 is cut only below row 30.
        painter.setClipRect(QRect(0, 0, 240, 30));
        painter.drawText(QPointF(180, 24), QStringLiteral("gy"));
    }
    // Run with and without a cache: whether or not the characters around the cut text are
    // gathered, they must come out whole.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept glyphs" : "the toolkit's drawing");
        QImage drawn(expected.size(), expected.format());
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            PainterService adapter(&painter);
            GlyphRunCache cache;
            adapter.setGlyphCache(kept ? &cache : nullptr);
            adapter.setFont(20, false, false, 0, false, &kSerif);
            adapter.setPenColor(QColor(20, 30, 40));
            adapter.drawTextBetween(QPointF(4, 62), word, INT_MIN, INT_MAX);
            adapter.clipBelow(30);
            adapter.drawText(QPointF(4, 24), QStringLiteral("g"));
            adapter.drawText(QPointF(4 + painter.fontMetrics().horizontalAdvance(QLatin1Char('g')), 24),
                             QStringLiteral("y"));
            adapter.drawTextBetween(QPointF(60, 24), word, 80, 120);
            adapter.drawText(QPointF(180, 24), QStringLiteral("gy"));
            adapter.unclip();
            adapter.setGlyphCache(nullptr);
        }
        int differ = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                differ += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differ, 0);
    }
    // The text cut reaches past both cuts.
    EXPECT_GT(
        60 + QFontMetrics(PainterService::textFont(20, kSerif, false, QFont::StyleNormal)).horizontalAdvance(word),
        125);
}

} // namespace
