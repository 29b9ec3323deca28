// The reading area's keys: held page keys repeat, the jump to the first page does not, arrows and space turn
// pages and other keys pass on; the jump lands on the first page of a real book.
#include "qtreader/src/page/ReaderShortKeyService.h"

#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/TestFiles.h"

namespace {

// Delivers a key press (and its release unless it repeats) as the toolkit does, shortcuts first.
void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(widget, &press);
}

class ReaderShortKeyServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_widget.resize(400, 300);
        m_widget.show();
        QApplication::setActiveWindow(&m_widget);
        m_widget.setFocus();
        m_keys.initShortKeys(nullptr, nullptr, &m_widget);
        m_keys.setPageTurner([this]() { m_turns << QStringLiteral("next"); },
                             [this]() { m_turns << QStringLiteral("previous"); });
    }

    QWidget m_widget;
    ReaderShortKeyService m_keys;
    QStringList m_turns;
};

TEST_F(ReaderShortKeyServiceTest, HeldPageKeysRepeat)
{
    const struct
    {
        int key;
        const char* turn;
    } kCases[] = {{Qt::Key_PageDown, "next"}, {Qt::Key_PageUp, "previous"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.turn);
        m_turns.clear();
        pressKey(&m_widget, c.key, Qt::NoModifier, false);
        pressKey(&m_widget, c.key, Qt::NoModifier, true);
        pressKey(&m_widget, c.key, Qt::NoModifier, true);
        EXPECT_EQ(m_turns, QStringList({c.turn, c.turn, c.turn}));
    }
}

TEST_F(ReaderShortKeyServiceTest, HandledKeysTurnPagesOthersPassOn)
{
    const struct
    {
        int key;
        bool handled;
        const char* turn;
    } kCases[] = {
        {Qt::Key_Space, true, "next"},    {Qt::Key_Right, true, "next"},  {Qt::Key_Down, true, "next"},
        {Qt::Key_Left, true, "previous"}, {Qt::Key_Up, true, "previous"}, {Qt::Key_A, false, ""},
        {Qt::Key_Return, false, ""},      {Qt::Key_End, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        m_turns.clear();
        QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier);
        EXPECT_EQ(m_keys.handleKey(&event), c.handled);
        EXPECT_EQ(m_turns.join(QString()), QString::fromLatin1(c.turn));
    }
}

// The book's page 1: block 0's first page, or the first chapter's when block 0 shows nothing (a TXT book whose text
// opens with a chapter title), also while the book is still being paginated (its pages not yet numbered).
TEST(ReaderShortKeyFirstPageTest, HomeAndCtrlOneJumpToTheFirstPageOnce)
{
    const struct
    {
        const char* book;
        bool numbered;
        PageAddress first;
    } kBooks[] = {{"epub/wasteland.epub", true, PageAddress(0, 0)},
                  {"epub/wasteland.epub", false, PageAddress(0, 0)},
                  {"txt/sanguo-utf8.txt", true, PageAddress(1, 0)},
                  {"txt/sanguo-utf8.txt", false, PageAddress(1, 0)}};
    for (const auto& book : kBooks) {
        SCOPED_TRACE(std::string(book.book) + (book.numbered ? " paginated" : " before its pages are numbered"));
        TempFolder folder;
        HeadlessReadingArea area(folder.copyTestBook(book.book), QString::fromStdString(folder.filePath("data")), 1,
                                 QSize(800, 600));
        area.openBook();
        ASSERT_TRUE(area.waitForBookParsed());
        ASSERT_TRUE(area.waitForPages(1));
        if (!book.numbered) {
            // Every block laid out, the pages not numbered yet: as in the last moments of a pagination.
            getBookModel(area.openedBook())->setPageNumbering({});
        }

        QWidget widget;
        widget.resize(400, 300);
        widget.show();
        QApplication::setActiveWindow(&widget);
        ReaderShortKeyService keys;
        keys.initShortKeys(area.readService(), &area, &widget, &area.facade()->mutex);

        const struct
        {
            const char* name;
            int key;
            Qt::KeyboardModifiers modifiers;
        } kCases[] = {{"Home", Qt::Key_Home, Qt::NoModifier}, {"ctrl+1", Qt::Key_1, Qt::ControlModifier}};
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.name);
            {
                QMutexLocker lock(&area.facade()->mutex);
                area.readService()->nextPageAndPrepare();
                area.readService()->nextPageAndPrepare();
                ASSERT_FALSE(area.readService()->getPageIndexRecord()->firstPage == book.first);
            }
            area.calls.clear();
            pressKey(&widget, c.key, c.modifiers, false);
            pressKey(&widget, c.key, c.modifiers, true);
            const PageAddress first = area.readService()->getPageIndexRecord()->firstPage;
            EXPECT_EQ(first.blockIndex, book.first.blockIndex);
            EXPECT_EQ(first.pageIndex, book.first.pageIndex);
            EXPECT_EQ(area.calls.count(QStringLiteral("repaintReader")), 1);
            QMutexLocker lock(&area.facade()->mutex);
            EXPECT_FALSE(area.readService()->getTextPagePair()->leftPage.lines.empty());
        }
        area.closeReaderWindow();
    }
}

} // namespace
