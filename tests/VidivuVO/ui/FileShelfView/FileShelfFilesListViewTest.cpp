/*
 * Checks the shelf's list view: which signal a left click emits depending on its zone, batch mode
 * and the item's copies, how the grid cell width follows the view's width, which context-menu
 * entries a selection gets, and that menu entries act on the current item. Each test adds items
 * through the base fixture, hands their ids to the model with showItems, and waits for layout
 * before aiming at rectangles from visualRect. The view sits in a unique_ptr, so a test can
 * rebuild it and TearDown can destroy it before the base fixture's teardown.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"

#include <functional>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "VidivuVO/ui/FileShelfView/FileShelfFileDelegate.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "tests/VidivuVO/ui/FileShelfView/ShelfItemsHome.h"

namespace {

// The places within an item that a click can aim at. pointIn turns each one into a point.
enum class Zone { DeleteMark, SelectMark, Badge, Cover };

// A point inside the zone of an item whose visual rectangle is `item`.
QPoint pointIn(Zone zone, const QRect& item)
{
    switch (zone) {
    case Zone::DeleteMark:
        // 8 in from the right and top edges. For a 150-wide rectangle this is (142, 8), inside the
        // 16 x 16 delete mark that the icon draws at (134, 0).
        return item.topLeft() + QPoint(item.width() - 8, 8);
    case Zone::SelectMark:
        // For a 150 x 280 rectangle this is (131, 181), inside the select mark that the icon draws
        // at (123, 173).
        return item.topLeft() + QPoint(item.width() - 27 + 8, item.height() - 107 + 8);
    case Zone::Badge:
        return item.topLeft() + QPoint(8 + 15, 8 + 15);
    case Zone::Cover:
        return item.topLeft() + QPoint(70, 120);
    }
    return QPoint();
}

class FileShelfFilesListViewTest : public ShelfItemsHome
{
protected:
    void SetUp() override
    {
        ShelfItemsHome::SetUp();
        m_view = std::make_unique<FileShelfFilesListView>();
        m_view->setItemDelegate(&m_delegate);
        m_view->setModel(&m_model);
        m_view->resize(800, 600);
    }

    void TearDown() override
    {
        m_view.reset();
        ShelfItemsHome::TearDown();
    }

    // Shows the items in the view and waits until they are laid out.
    void showItems()
    {
        // The model gets the ids only here, so every addItem of a test must come before this call.
        m_model.setBookIds(shownIds());
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_view->visualRect(m_model.index(0)).isValid(); }));
    }

    QRect rectOf(int row) const { return m_view->visualRect(m_model.index(row)); }

    // The texts of the menu's entries (separators as "-").
    QStringList menuEntries() const
    {
        QStringList entries;
        for (QAction* action : m_view->contextMenu()->actions()) {
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return entries;
    }

    FileShelfFileDelegate m_delegate;
    FileShelfFilesModel m_model;
    std::unique_ptr<FileShelfFilesListView> m_view;
};

// Each case builds a fresh view with its own batch mode and no context menu, adds item 42 with the
// case's copies, and clicks one zone. It then expects exactly the named signal, or none at all for
// the middle and right buttons.
TEST_F(FileShelfFilesListViewTest, AClickOnAnItemSaysWhatToDoByZoneBatchModeAndCopies)
{
    struct Copies
    {
        int isDownLoad;
        int isUpLoad;
    };
    const Copies localOnly {1, 0};
    const Copies cloudOnly {0, 1};
    const Copies both {1, 1};
    const struct
    {
        const char* name;
        Zone zone;
        bool batch;
        Copies copies;
        Qt::MouseButton button;
        const char* signal; // null: nothing at all
    } kCases[] = {
        {"delete mark outside batch mode", Zone::DeleteMark, false, both, Qt::LeftButton, "deleteFile"},
        {"delete mark in batch mode", Zone::DeleteMark, true, localOnly, Qt::LeftButton, "deleteFile"},
        {"select mark outside batch mode", Zone::SelectMark, false, both, Qt::LeftButton, "refresh"},
        {"select mark in batch mode", Zone::SelectMark, true, cloudOnly, Qt::LeftButton, "refresh"},
        {"anywhere in batch mode", Zone::Cover, true, cloudOnly, Qt::LeftButton, "refresh"},
        {"badge of a local-only item", Zone::Badge, false, localOnly, Qt::LeftButton, "upLoad"},
        {"elsewhere on a local-only item", Zone::Cover, false, localOnly, Qt::LeftButton, "open"},
        {"badge of a cloud-only item", Zone::Badge, false, cloudOnly, Qt::LeftButton, "downLoad"},
        {"elsewhere on a cloud-only item", Zone::Cover, false, cloudOnly, Qt::LeftButton, "downLoad"},
        {"badge of an item with both copies", Zone::Badge, false, both, Qt::LeftButton, "open"},
        {"middle button", Zone::Cover, false, both, Qt::MiddleButton, nullptr},
        {"right button", Zone::Cover, false, both, Qt::RightButton, nullptr},
    };
    for (const auto& click : kCases) {
        SCOPED_TRACE(click.name);
        // A new view per case, so batch mode and connections from the previous case do not carry
        // over.
        m_view = std::make_unique<FileShelfFilesListView>();
        m_view->setItemDelegate(&m_delegate);
        m_view->setModel(&m_model);
        m_view->resize(800, 600);
        m_view->setBatchMode(click.batch);
        // With no context menu, a right click opens nothing, so that case only checks that no
        // signal is emitted.
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        FileEntity* item = addItem(42, 5, click.copies.isDownLoad, click.copies.isUpLoad);
        showItems();

        QList<QString> emitted;
        QList<QVariant> arguments;
        // Gives one slot per signal that logs the signal's name and its single argument. The
        // generic lambda takes whatever each signal sends, which is read back below as an id for
        // deleteFile and as an item pointer otherwise.
        const auto record = [&](const char* name) {
            return [&emitted, &arguments, name](auto argument) {
                emitted << QString::fromLatin1(name);
                arguments << QVariant::fromValue(argument);
            };
        };
        QObject::connect(m_view.get(), &FileShelfFilesListView::deleteFile, m_view.get(), record("deleteFile"));
        QObject::connect(m_view.get(), &FileShelfFilesListView::refresh, m_view.get(), record("refresh"));
        QObject::connect(m_view.get(), &FileShelfFilesListView::upLoad, m_view.get(), record("upLoad"));
        QObject::connect(m_view.get(), &FileShelfFilesListView::downLoad, m_view.get(), record("downLoad"));
        QObject::connect(m_view.get(), &FileShelfFilesListView::open, m_view.get(), record("open"));

        QTest::mouseClick(m_view->viewport(), click.button, Qt::NoModifier, pointIn(click.zone, rectOf(0)));
        if (click.signal == nullptr) {
            EXPECT_TRUE(emitted.isEmpty());
        } else {
            // Exactly one signal must fire. A click that emits two fails here.
            ASSERT_EQ(emitted, QStringList {QString::fromLatin1(click.signal)});
            if (emitted.first() == QLatin1String("deleteFile")) {
                EXPECT_EQ(arguments.first().toLongLong(), 42);
            } else {
                EXPECT_EQ(arguments.first().value<FileEntity*>(), item);
            }
            // selected ends true only after a refresh. Every other signal must leave it false.
            EXPECT_EQ(item->selected, emitted.first() == QLatin1String("refresh")) << "refresh flips the mark";
        }
        m_view.reset();
        m_items.clear();
        FileShelfItemMap.clear();
    }
}

// The steps follow one rule: the usable width is the view's width minus 6, as many 190-wide
// columns as fit, and the spare width shared by integer division among the columns plus one. For
// 805 that would give 799, then 39 / 5 = 7 and a 197 cell, yet 196 is expected: a 5-pixel change
// leaves the grid as it was, while 820 recomputes it.
TEST_F(FileShelfFilesListViewTest, TheGridSpreadsTheSpareWidthWhenTheWidthChangesEnough)
{
    addItem(1);
    showItems();
    const struct
    {
        int width;
        QSize grid;
    } kSteps[] = {
        // 800 - 6 = 794: 4 columns of 190 and 34 to spare over 5: 196.
        {800, QSize(196, 320)},
        {805, QSize(196, 320)},
        // 814: 4 columns and 54 over 5.
        {820, QSize(200, 320)},
        // 394: 2 columns and 14 over 3.
        {400, QSize(194, 320)},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.width);
        m_view->resize(step.width, 600);
        EXPECT_EQ(m_view->gridSize(), step.grid);
    }
}

// Item 1 has only a local copy and item 2 only a cloud copy. The menus for each alone and for both
// together are compared entry by entry, after the two source texts are mapped to their English
// ones.
TEST_F(FileShelfFilesListViewTest, TheContextMenuOffersWhatFitsTheSelection)
{
    addItem(1, 5, 1, 0);
    addItem(2, 5, 0, 1);
    showItems();
    const QStringList oneLocal {
        "BatchEdit", "CopyFile",   "Rename", "Modify Category", "-", "Delete Local File", "Multi Platform Deletion",
        "-",         "uploadCover"};
    const struct
    {
        const char* name;
        QList<int> selected;
        int at;
        QStringList entries;
    } kCases[] = {
        {"one item with a local copy", {0}, 0, oneLocal},
        {"one item only in the cloud",
         {1},
         1,
         {"BatchEdit", "CopyFile", "Rename", "Modify Category", "-", "Multi Platform Deletion", "-", "uploadCover"}},
        {"two items", {0, 1}, 1, {"-", "-", "uploadCover"}},
    };
    // The English texts of the entries are the translation's; without a translator the source texts show.
    const QMap<QString, QString> english {{"batch", "BatchEdit"}, {"Copy", "CopyFile"}};
    for (const auto& request : kCases) {
        SCOPED_TRACE(request.name);
        m_view->clearSelection();
        for (int row : request.selected) {
            m_view->selectionModel()->select(m_model.index(row), QItemSelectionModel::Select);
        }
        m_view->showContextMenu(rectOf(request.at).center());
        QStringList entries = menuEntries();
        for (QString& entry : entries) {
            entry = english.value(entry, entry);
        }
        EXPECT_EQ(entries, request.entries);
        m_view->contextMenu()->hide();
    }

    // No item at the point: the selection goes and no menu opens.
    m_view->contextMenu()->clear();
    // The bottom-right corner of the 800 x 600 view, where no item lies.
    m_view->showContextMenu(QPoint(790, 590));
    EXPECT_TRUE(m_view->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(m_view->contextMenu()->actions().isEmpty());
}

// The menu is opened on row 0 while it is current. Copy and delete must pass that row's item,
// batch must fire once, and deleting the local file must leave only id 2 in the model.
TEST_F(FileShelfFilesListViewTest, MenuEntriesActOnTheCurrentItem)
{
    FileEntity* first = addItem(1, 5, 1, 0);
    addItem(2, 5, 1, 0);
    showItems();
    m_view->setCurrentIndex(m_model.index(0));
    m_view->showContextMenu(rectOf(0).center());
    QList<FileEntity*> copied;
    QList<FileEntity*> deleted;
    QObject::connect(m_view.get(), &FileShelfFilesListView::copy, m_view.get(),
                     [&copied](FileEntity* item) { copied << item; });
    QObject::connect(m_view.get(), &FileShelfFilesListView::delFile, m_view.get(),
                     [&deleted](FileEntity* item) { deleted << item; });
    QSignalSpy batch(m_view.get(), &FileShelfFilesListView::batch);
    // Finds entries by object name rather than by text, so translations do not matter. A missing
    // entry fails the test instead of being skipped silently.
    const auto trigger = [this](const char* objectName) {
        for (QAction* action : m_view->contextMenu()->actions()) {
            if (action->objectName() == QLatin1String(objectName)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << objectName;
    };
    trigger("copyAction");
    trigger("batchAction");
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied.first(), first);
    EXPECT_EQ(batch.size(), 1);
    // "Delete Local File" takes the row off the shelf before the page is asked.
    trigger("deleteLocalAction");
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first(), first);
    EXPECT_EQ(m_model.bookIds(), QList<qint64> {2});
}

} // namespace
