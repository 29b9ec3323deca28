/*
 * Checks how the shelf's item delegate paints and edits one 150 x 280 item: a cover zone above an
 * 80-pixel name zone, a progress bar along the bottom during a transfer, a frame when selected or
 * hovered, the name wrapped into at most three lines, and an in-place name editor. Pixel checks
 * paint into a transparent QImage. Text checks paint into TextRecordingDevice, whose engine keeps
 * each drawn string with its position instead of rasterizing it. The fixture holds a model row for
 * id 1 and the matching item added through the base fixture.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFileDelegate.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "VidivuVO/ui/FileShelfView/EnterOrReturnFinishedTextEdit.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "tests/VidivuVO/ui/FileShelfView/ShelfItemsHome.h"

namespace {

const QRgb kGreen = qRgb(0x85, 0xC2, 0x53);

// Sums the channel differences, allowing 30 in total. Alpha is not compared.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= 30;
}

// A paint device that records the texts drawn on it and where.
class TextRecordingEngine : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that the engine supports everything, so text arrives in
    // drawTextItem as text items instead of being emulated.
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    // Appends to both lists together, so texts and points stay index-aligned.
    void drawTextItem(const QPointF& point, const QTextItem& item) override
    {
        texts << item.text();
        points << point;
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    QList<QPointF> points;
};

class TextRecordingDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    TextRecordingEngine& engine() const { return m_engine; }

protected:
    // Reports a 400 x 400 surface at 96 dpi with ratio 1. That is large enough for an item painted
    // at (40, 20), which ends at (190, 300). The scaled ratio is 1 times Qt's scale constant, as
    // QPaintDevice expects.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return 1;
        }
    }

private:
    mutable TextRecordingEngine m_engine;
};

class FileShelfFileDelegateTest : public ShelfItemsHome
{
protected:
    void SetUp() override
    {
        ShelfItemsHome::SetUp();
        m_delegate.setTextStyle(QColor(Qt::black), QFont(m_config->fontFamily()));
        m_model.setBookIds({1});
        m_item = addItem(1, 5, 1, 1, QStringLiteral("A Book"));
    }

    QStyleOptionViewItem optionAt(const QPoint& topLeft, QStyle::State state = QStyle::State_Enabled) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(topLeft, QSize(150, 280));
        option.state = state;
        return option;
    }

    // Paints row 0 at the origin into a transparent image, so any pixel the delegate leaves
    // untouched keeps alpha 0.
    QImage paintItem(QStyle::State state = QStyle::State_Enabled)
    {
        QImage image(150, 280, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m_delegate.paint(&painter, optionAt(QPoint(0, 0), state), m_model.index(0));
        return image;
    }

    FileShelfFileDelegate m_delegate;
    FileShelfFilesModel m_model;
    FileEntity* m_item = nullptr;
};

// Progress 37 and 5 count as a running transfer, 100 and 101 as none. Each case checks the green
// chunk, the bar's right end, the margin after it, whether the percentage text is drawn, and that
// the name is always written.
TEST_F(FileShelfFileDelegateTest, AProgressBarShowsWhileATransferRuns)
{
    const struct
    {
        int progress;
        bool bar;
    } kCases[] = {{37, true}, {5, true}, {100, false}, {101, false}};
    // The bar: (x + 8, y + 268, w - 16, 10), filled up to the progress.
    const QPoint insideChunk(8 + 3, 268 + 5);
    // Column 8 + 133 = 141 is at the bar's right end. At 5 % the chunk covers only about 7 of the
    // 134 columns, so green here in that case comes from the bar's border.
    const QPoint rightEnd(8 + 133, 268 + 5);
    for (const auto& transfer : kCases) {
        SCOPED_TRACE(transfer.progress);
        m_item->uploadStage = transfer.progress;
        const QImage image = paintItem();
        EXPECT_EQ(near(image.pixel(insideChunk), kGreen), transfer.bar);
        EXPECT_EQ(near(image.pixel(rightEnd), kGreen), transfer.bar) << "the bar's border reaches x + 142";
        // Column 143 is transparent in every case, so no part of the bar reaches the item's last 7
        // columns.
        EXPECT_EQ(qAlpha(image.pixel(8 + 135, 268 + 5)), 0) << "the bar ends 8 px before the item's right edge";

        TextRecordingDevice device;
        {
            QPainter painter(&device);
            m_delegate.paint(&painter, optionAt(QPoint(40, 20)), m_model.index(0));
        }
        const QStringList texts = device.engine().texts;
        EXPECT_EQ(texts.contains(QStringLiteral("%1%").arg(transfer.progress)), transfer.bar);
        const int at = texts.indexOf(QStringLiteral("37%"));
        // Only the 37 % case draws this text. Its recorded point must lie right of x 48 and left
        // of x 182, below y 288 and at most at y 299: the bar's band shifted by (40, 20).
        if (at >= 0) {
            const QPointF point = device.engine().points.at(at);
            EXPECT_GT(point.x(), 40 + 8);
            EXPECT_LT(point.x(), 40 + 8 + 134);
            EXPECT_GT(point.y(), 20 + 268);
            EXPECT_LE(point.y(), 20 + 278 + 1);
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("A Book"))) << "the name is written below the cover";
    }
    // The progress bar's half at 37 %: the chunk stops before the middle.
    m_item->uploadStage = 37;
    const QImage image = paintItem();
    EXPECT_FALSE(near(image.pixel(8 + 100, 268 + 5), kGreen));
}

TEST_F(FileShelfFileDelegateTest, ASelectedOrHoveredItemIsFramedAroundItsCoverOnly)
{
    // Stage 101 draws no bar, so only the frame can colour the pixels read below.
    m_item->uploadStage = 101;
    const struct
    {
        const char* name;
        QStyle::State state;
        bool framed;
    } kCases[] = {
        {"plain", QStyle::State_Enabled, false},
        {"selected", QStyle::State_Enabled | QStyle::State_Selected, true},
        {"hovered", QStyle::State_Enabled | QStyle::State_MouseOver, true},
    };
    for (const auto& look : kCases) {
        SCOPED_TRACE(look.name);
        const QImage image = paintItem(look.state);
        // The cover zone is (x, y, w, h - 80): its left edge at x 0 and bottom edge at y 199.
        EXPECT_EQ(near(image.pixel(0, 100), qRgb(0x85, 0xC1, 0x53)), look.framed);
        EXPECT_EQ(near(image.pixel(75, 199), qRgb(0x85, 0xC1, 0x53)), look.framed);
        EXPECT_FALSE(near(image.pixel(0, 230), qRgb(0x85, 0xC1, 0x53))) << "the name is never framed";
    }
    // With painting disabled, even a selected item leaves the image untouched: neither the frame
    // at the cover's edge nor the cover's middle is drawn.
    m_delegate.setPaintEnabled(false);
    const QImage nothing = paintItem(QStyle::State_Selected);
    EXPECT_EQ(qAlpha(nothing.pixel(0, 100)), 0);
    EXPECT_EQ(qAlpha(nothing.pixel(75, 60)), 0);
}

// The name below the cover breaks into lines between words: no word is split across two lines. A word wider than a
// line stands alone on its line, cut with an ellipsis; a name longer than the zone's three lines ends its last line
// with an ellipsis after a whole word. Every line fits the zone's width.
TEST_F(FileShelfFileDelegateTest, TheNameBreaksIntoLinesBetweenWords)
{
    m_item->uploadStage = 101;
    QFont font(m_config->fontFamily());
    font.setPointSize(11); // as the shelf sets it
    m_delegate.setTextStyle(QColor(Qt::black), font);
    // 130 is the width that each drawn line must fit. It is the same as the name editor's width in
    // the last test.
    const QFontMetrics metrics(font);
    const QString ellipsis = QStringLiteral("\u2026");
    const struct
    {
        const char* name;
        QString title;
        bool cut; // some word or the end is cut
    } kCases[] = {
        {"the textbook's title", QStringLiteral("A Textbook with Formulas"), false},
        {"two lines of words", QStringLiteral("Correspondence of Two Naturalists"), false},
        {"a word wider than a line", QStringLiteral("On Pneumonoultramicroscopicsilicovolcanoconiosis and Tables"),
         true},
        {"more than three lines",
         QStringLiteral("The Complete Illustrated Catalogue of Mechanical Inventions Patented Between Eighteen Hundred "
                        "and Nineteen Hundred"),
         true},
    };
    for (const auto& name : kCases) {
        SCOPED_TRACE(name.name);
        m_item->bookName = name.title;
        TextRecordingDevice device;
        {
            QPainter painter(&device);
            m_delegate.paint(&painter, optionAt(QPoint(0, 0)), m_model.index(0));
        }
        // The lines as drawn, top to bottom (a line may be drawn in more than one piece).
        std::map<int, QString> lines;
        // Pieces that share a rounded y join into one line, and std::map keeps the lines sorted
        // from top to bottom.
        for (int i = 0; i < device.engine().texts.size(); ++i) {
            lines[qRound(device.engine().points.at(i).y())] += device.engine().texts.at(i);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 3u);
        const QStringList words = name.title.split(QLatin1Char(' '));
        QStringList shown;
        bool ended = false; // an ellipsis after a whole word ended the name
        for (const auto& [y, line] : lines) {
            SCOPED_TRACE(line.toStdString());
            EXPECT_GE(y, 205) << "in the title zone";
            EXPECT_LE(metrics.horizontalAdvance(line), 130);
            EXPECT_FALSE(ended) << "a line after the name's end";
            for (const QString& word : line.trimmed().split(QLatin1Char(' '))) {
                EXPECT_FALSE(ended) << "a word after the name's end";
                const QString stem = word.endsWith(ellipsis) ? word.chopped(1) : word;
                // A cut word is tooWide when it begins a name word wider than 130 pixels, as the
                // long word of the third case does once it is cut.
                const bool tooWide = word != stem && std::any_of(words.begin(), words.end(), [&](const QString& w) {
                                         return w.startsWith(stem) && w != stem && metrics.horizontalAdvance(w) > 130;
                                     });
                // A whole name word ending in an ellipsis marks the end of the name. Any later
                // word or line then fails the checks above.
                ended = word != stem && words.contains(stem);
                // An uncut word must be a word of the name. A cut word is allowed only in a case
                // marked cut, and only as a too-wide word or as the name's end.
                EXPECT_TRUE(word == stem ? words.contains(word) : name.cut && (tooWide || ended))
                    << "\"" << word.toStdString() << "\" is no word of the name";
                shown << stem;
            }
        }
        // Joining the shown stems gives back the title exactly when nothing was cut. On failure
        // the stems are printed, separated by |.
        EXPECT_EQ(shown.join(QLatin1Char(' ')) == name.title, !name.cut) << shown.join(QLatin1Char('|')).toStdString();
    }
}

// The editor's geometry (x + 10, y + 205, 130, 70) is the zone the name lines are checked against
// in the previous test. Return and Enter on the unchanged name must neither emit nor close the
// editor. Return after a change emits titleEditFinished once, with the item.
TEST_F(FileShelfFileDelegateTest, ReturnFinishesTheNameEditOnlyAfterAChange)
{
    FileShelfFilesListView view;
    view.setItemDelegate(&m_delegate);
    view.setModel(&m_model);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.visualRect(view.model()->index(0, 0)).isValid(); }));
    QSignalSpy finished(&m_delegate, &FileShelfFileDelegate::titleEditFinished);

    // A double click on the title opens the editor over the title zone, holding the whole name selected.
    const QRect item = view.visualRect(m_model.index(0));
    // (30, 220) lies in the title zone, which starts 205 pixels below the item's top.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, item.topLeft() + QPoint(30, 220));
    auto* editor = view.viewport()->findChild<EnterOrReturnFinishedTextEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), QRect(item.x() + 10, item.y() + 205, 130, 70));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("A Book"));
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("A Book"));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(editor, key);
        EXPECT_EQ(finished.size(), 0);
        EXPECT_EQ(view.indexWidget(m_model.index(0)), editor) << "the editor stays open";
    }
    editor->setPlainText(QStringLiteral("Another Book"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<FileEntity*>(), m_item);
    // Committing the editor writes the name into the item.
    m_delegate.setModelData(editor, &m_model, m_model.index(0));
    EXPECT_EQ(m_item->bookName, QStringLiteral("Another Book"));
    view.setModel(nullptr);
}

} // namespace
