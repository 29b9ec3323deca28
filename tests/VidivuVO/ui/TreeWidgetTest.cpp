/*
 * Tests TreeWidget's mouse and drag handling against a recording TreeWidgetInterface. The fixture
 * builds three top-level entries whose item type is their id (-100, 7, 12), so the recorded calls
 * name entries by type. Presses go through QTest, drags are built as events and sent straight to
 * the viewport, and bookIdsOf is checked on raw byte arrays.
 */
#include "VidivuVO/ui/TreeWidget.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "VidivuVO/ui/TreeWidgetInterface.h"

namespace {

// Records every call of the tree, as "blank", "menu <id or none>", "drop <ids> on <id>", "enter <id>",
// "leave <id>".
class RecordingHandler : public TreeWidgetInterface
{
public:
    void blankAreaPressed() override { calls << QStringLiteral("blank"); }
    void showContextMenu(QTreeWidgetItem* item) override
    {
        // The item type doubles as the entry's id, as set in SetUp.
        calls << QStringLiteral("menu ") + (item != nullptr ? QString::number(item->type()) : QStringLiteral("none"));
    }
    void dropBooks(QList<int> bookIds, int categoryId) override
    {
        QStringList ids;
        for (int id : bookIds) {
            ids << QString::number(id);
        }
        calls << QStringLiteral("drop %1 on %2").arg(ids.join(',')).arg(categoryId);
    }
    void enterDropTarget(QTreeWidgetItem* item) override { calls << QStringLiteral("enter %1").arg(item->type()); }
    void leaveDropTarget(QTreeWidgetItem* item) override { calls << QStringLiteral("leave %1").arg(item->type()); }

    QStringList calls;
};

// Each id goes out as a 64-bit QDataStream value of eight bytes, so {3, 9} gives 16 bytes.
QByteArray bookIds(const QList<qint64>& ids)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (qint64 id : ids) {
        stream << id;
    }
    return bytes;
}

class TreeWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three rows in 300 pixels leave empty space below them, which below() relies on.
        m_tree.resize(160, 300);
        m_tree.setHeaderHidden(true);
        // The second constructor argument is the item type, used as the entry's id.
        for (int id : {-100, 7, 12}) {
            (new QTreeWidgetItem(&m_tree, id))->setText(0, QString::number(id));
        }
        // Shown so visualItemRect yields real geometry for the press and drag points.
        m_tree.show();
    }

    QPoint at(int row) const { return m_tree.visualItemRect(m_tree.topLevelItem(row)).center(); }
    // Five pixels above the viewport's bottom edge, under the last row, where no item is hit.
    QPoint below() const { return QPoint(20, m_tree.viewport()->height() - 5); }

    // No real drag session: each event is sent once to the viewport. m_accepted is updated for
    // enter and drop only, since a move leaves it as it was.
    void drag(QEvent::Type type, const QPoint& point, const QMimeData& data)
    {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_tree.viewport(), &event);
            m_accepted = event.isAccepted();
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_tree.viewport(), &event);
        } else {
            QDropEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_tree.viewport(), &event);
            m_accepted = event.isAccepted();
        }
    }

    RecordingHandler m_handler;
    // m_handler is declared first, so it is built before the tree that points at it and destroyed
    // after it.
    TreeWidget m_tree {&m_handler};
    bool m_accepted = false;
};

TEST_F(TreeWidgetTest, RightPressesAskForTheMenuAndPressesOnEmptySpaceGoToTheHandlerAlone)
{
    QTest::mousePress(m_tree.viewport(), Qt::RightButton, Qt::NoModifier, at(1));
    QTest::mousePress(m_tree.viewport(), Qt::RightButton, Qt::NoModifier, below());
    QTest::mousePress(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, below());
    // The right press on row 1 names entry 7, the right press on empty space gives "menu none",
    // and only the left press there reaches blankAreaPressed.
    EXPECT_EQ(m_handler.calls, QStringList({"menu 7", "menu none", "blank"}));
    EXPECT_EQ(m_tree.currentItem(), nullptr) << "a right press selects nothing";
    // A left press on row 2 selects entry 12 and adds no handler call.
    QTest::mousePress(m_tree.viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
    EXPECT_EQ(m_tree.currentItem()->type(), 12);
    EXPECT_EQ(m_handler.calls.size(), 3);
}

TEST_F(TreeWidgetTest, ShelfBooksDraggedInMarkTheEntryUnderThePointerAndArriveInDragOrder)
{
    QMimeData other;
    other.setText(QStringLiteral("not books"));
    drag(QEvent::DragEnter, at(1), other);
    EXPECT_FALSE(m_accepted) << "only the shelf's books are taken";
    EXPECT_TRUE(m_handler.calls.isEmpty());

    QMimeData books;
    books.setData(QLatin1String(TreeWidget::kBookMimeType), bookIds({3, 9}));
    drag(QEvent::DragEnter, at(1), books);
    EXPECT_TRUE(m_accepted);
    drag(QEvent::DragMove, at(1), books);
    drag(QEvent::DragMove, at(2), books);
    // Moving from row 1 to row 2 moves the mark, recorded as leave 7 then enter 12.
    EXPECT_EQ(m_tree.dropTarget(), m_tree.topLevelItem(2));
    drag(QEvent::Drop, at(2), books);
    EXPECT_TRUE(m_accepted);
    // The drop clears the mark, recording leave 12 before the drop itself.
    EXPECT_EQ(m_tree.dropTarget(), nullptr);
    EXPECT_EQ(m_handler.calls, QStringList({"enter 7", "leave 7", "enter 12", "leave 12", "drop 3,9 on 12"}));
}

TEST_F(TreeWidgetTest, TheDragDataIsReadAsWholeSixtyFourBitIds)
{
    // Cutting 16 bytes to 12 keeps the first id whole plus four stray bytes, which are dropped, so
    // {3, 9} reads as {3}; -2 shows a negative 64-bit id arrives intact as an int.
    const struct
    {
        const char* what;
        QByteArray data;
        QList<int> ids;
    } cases[] = {
        {"none", QByteArray(), {}},
        {"two", bookIds({3, 9}), {3, 9}},
        {"a cut last number", bookIds({3, 9}).left(12), {3}},
        {"a negative guest id", bookIds({-2}), {-2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TreeWidget::bookIdsOf(c.data), c.ids);
    }
}

} // namespace
