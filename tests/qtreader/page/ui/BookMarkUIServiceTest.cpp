/*
 * Drives the bookmark panel against a host that records every call it gets, checking row order,
 * how text and picture bookmarks are shown, how presses jump or open the editor, and how edits,
 * failed pushes and deletions reach the host. Each test fills the host's overlay map through
 * bookMark and hands the panel those overlays. It then reads back the panel's rows and labels and
 * the host's recorded calls. The fixture builds the panel into a fixed 240 x 700 column before any
 * test body runs.
 */
#include "qtreader/src/page/ui/BookMarkUIService.h"

#include <map>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/TextEdit.h"
#include "qtreader/src/service/text/TextStress.h"
#include "tests/support/RecordingReaderHandler.h"

namespace {

// The reading area as the panel sees it: the highlight store is a map of overlays the test fills, and the book's
// pictures are 200 x 100 pixmaps.
class BookMarkHost : public RecordingReaderHandler
{
public:
    // Records the call through the base class first, so tests can check it in calls, then answers
    // from the overlay map; a start number with no overlay gives a null pointer.
    QPointer<TextStress> findBookMark(int64_t startNumber) override
    {
        RecordingReaderHandler::findBookMark(startNumber);
        const auto found = overlays.find(startNumber);
        return found != overlays.end() ? QPointer<TextStress>(found->second.get()) : nullptr;
    }
    QPixmap loadBookPixmap(const QString& name) override
    {
        RecordingReaderHandler::loadBookPixmap(name);
        // Every name yields the same 200 x 100 picture, so the picture test's 100 x 50 result
        // shows the panel scaling it to 50 high with both sides halved.
        QPixmap picture(200, 100);
        picture.fill(Qt::darkGreen);
        return picture;
    }

    // Owns every overlay by start number; a second bookMark at the same start replaces and frees
    // the earlier overlay.
    std::map<int64_t, std::unique_ptr<TextStress>> overlays;
};

class BookMarkUIServiceTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the host and the column exist before the panel
    // that is given the host's address and then built into the column.
    BookMarkUIServiceTest()
        : m_panel(&m_host, nullptr)
    {
        m_column.setFixedSize(240, 700);
        m_panel.initBookMarkUI(&m_column);
    }

    // A bookmark at `start` held by the host's store; kind "1" text, "2" picture.
    QPointer<Stress> bookMark(int64_t start, const std::string& content, const std::string& kind = "1",
                              int32_t dataType = 1)
    {
        // Stress is used through QPointer, so the pointer returned to the test turns null if the
        // record is destroyed.
        auto* stress = new Stress();
        stress->stressType = 1;
        stress->setStartNumber(start);
        stress->content = content;
        stress->commentcontent = kind;
        stress->dataType = dataType;
        // A time in milliseconds: the date label is expected to show 1700000000 seconds, so the
        // trailing 123 ms are dropped before formatting.
        stress->times = 1700000000123LL;
        m_host.overlays[start] = std::make_unique<TextStress>(stress);
        return stress;
    }
    QList<QPointer<TextStress>> overlaysOf(std::initializer_list<int64_t> starts)
    {
        QList<QPointer<TextStress>> list;
        for (int64_t start : starts) {
            // at() throws for a start never given to bookMark, so every listed start must have
            // been added first.
            list.append(m_host.overlays.at(start).get());
        }
        return list;
    }
    static void press(QWidget* row, Qt::MouseButton button, bool twice = false)
    {
        // A double click is sent as a single MouseButtonDblClick event with no press before it, at
        // point (5, 5) inside the row.
        QMouseEvent event(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(5, 5), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(row, &event);
    }

    BookMarkHost m_host;
    QWidget m_column;
    BookMarkUIService m_panel;
};

TEST_F(BookMarkUIServiceTest, LoadedBookmarksComeBelowTheOnesMadeWhileReading)
{
    bookMark(100, "A");
    bookMark(200, "B");
    m_panel.makeBookMarkList(overlaysOf({100, 200}), m_host.pageStyle());
    m_panel.addBookMarkItem(bookMark(300, "C"), m_host.pageStyle());
    // Rows from makeBookMarkList keep the order given, while addBookMarkItem puts its row on top,
    // giving 300, 100, 200.
    EXPECT_EQ(m_panel.rowOrder(), (QList<qint64> {300, 100, 200}));
    EXPECT_EQ(m_panel.textLabel(300)->text(), "C");
    EXPECT_EQ(m_panel.dateLabel(100)->text(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    EXPECT_TRUE(m_panel.textLabel(100)->wordWrap());
}

TEST_F(BookMarkUIServiceTest, APictureBookmarkShowsThePicture50PixelsHigh)
{
    const struct
    {
        const char* kind;
        bool picture;
    } cases[] = {{"1", false}, {"", false}, {"2", true}, {"01", false}};
    int64_t start = 100;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        // Starts run 200, 300, 400, 500, so no case reuses another's row.
        start += 100;
        m_panel.addBookMarkItem(bookMark(start, "images/cover.png", test.kind), m_host.pageStyle());
        QLabel* label = m_panel.textLabel(start);
        if (test.picture) {
            const QPixmap picture = label->pixmap(Qt::ReturnByValue);
            EXPECT_EQ(picture.height(), 50);
            EXPECT_EQ(picture.width(), 100);
            EXPECT_TRUE(m_host.calls.contains(QStringLiteral("loadBookPixmap:images/cover.png")));
        } else {
            EXPECT_EQ(label->text(), "images/cover.png");
        }
        // Clearing the log keeps one case's loadBookPixmap check from being met by an earlier
        // case.
        m_host.calls.clear();
    }
}

TEST_F(BookMarkUIServiceTest, PressesJumpAndDoubleClicksEditTheText)
{
    bookMark(100, "first words");
    // Data type 2 here marks the older format that refuses the editor below.
    bookMark(200, "old format", "1", 2);
    m_panel.makeBookMarkList(overlaysOf({100, 200}), m_host.pageStyle());

    // A right press must not jump; only the left press records entryPageByNumber with the
    // bookmark's start.
    press(m_panel.row(100), Qt::RightButton);
    EXPECT_FALSE(m_host.calls.contains(QStringLiteral("entryPageByNumber:100")));
    press(m_panel.row(100), Qt::LeftButton);
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("entryPageByNumber:100")));

    // A bookmark of the older format opens no editor.
    press(m_panel.row(200), Qt::LeftButton, true);
    EXPECT_TRUE(m_panel.editorBox()->isHidden());

    press(m_panel.row(100), Qt::LeftButton, true);
    ASSERT_FALSE(m_panel.editorBox()->isHidden());
    EXPECT_EQ(m_panel.editor()->toPlainText(), "first words");
    EXPECT_EQ(m_panel.editorBox()->width(), 236);

    // Spaces only are stored as an empty text.
    m_panel.editor()->setPlainText(QStringLiteral("   "));
    // sureModify closes the editor, trims the text, writes it to both the host's record and the
    // row label, and asks the host to update the stress.
    m_panel.sureModify();
    EXPECT_TRUE(m_panel.editorBox()->isHidden());
    EXPECT_EQ(m_host.overlays.at(100)->stress->content, "");
    EXPECT_EQ(m_panel.textLabel(100)->text(), "");
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("updateStress:100"))) << m_host.calls.join(',').toStdString();

    // A failed push keeps the change locally with upload 0.
    m_host.overlays.at(100)->stress->upload = 1;
    m_panel.updateFinish(m_host.overlays.at(100)->stress, false, QStringLiteral("offline"));
    EXPECT_EQ(m_host.overlays.at(100)->stress->upload, 0);
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("updateLocalStress:100")));
}

TEST_F(BookMarkUIServiceTest, DeletingRemovesTheRowRepaintsAndClosesTheEditor)
{
    bookMark(100, "A");
    bookMark(200, "B");
    m_panel.makeBookMarkList(overlaysOf({100, 200}), m_host.pageStyle());
    press(m_panel.row(200), Qt::LeftButton, true);
    ASSERT_FALSE(m_panel.editorBox()->isHidden());

    // The start number travels as a QVariant holding a qlonglong, with the row's delete button as
    // sender; deleting a row other than the one being edited still closes the editor.
    m_panel.deleteBookMark(QVariant::fromValue<qlonglong>(100), m_panel.deleteButton(100));
    EXPECT_EQ(m_panel.rowOrder(), QList<qint64> {200});
    EXPECT_TRUE(m_panel.editorBox()->isHidden());
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("deleteBookMark:100")));
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("repaintReader")));
    EXPECT_EQ(m_panel.row(100), nullptr);

    // Removing a key without a row changes nothing.
    m_panel.removeBookMarkItem(999);
    EXPECT_EQ(m_panel.rowOrder(), QList<qint64> {200});
}

} // namespace
