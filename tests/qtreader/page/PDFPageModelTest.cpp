/*
 * Checks PDFPageModel through its item-model interface. Each row holds one page index as an int in
 * the display role, and setting an empty list keeps the old rows. indexOfPage maps only listed
 * pages to rows, and setData reports a one-row change without storing anything. A fatal
 * QAbstractItemModelTester watches the model in every test, so any inconsistent signal or index
 * ends the test at once.
 */
#include "qtreader/src/page/PDFPageModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class PDFPageModelTest : public ::testing::Test
{
protected:
    // Both constructor arguments are null; every test gives the model its rows through setPages
    // alone.
    PDFPageModel m_model {nullptr, nullptr};
    // Declared after m_model, so it is built after the model it watches and destroyed before it.
    QAbstractItemModelTester m_tester {&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PDFPageModelTest, RowsCarryTheirPageIndexAndAnEmptyListChangesNothing)
{
    QSignalSpy resets(&m_model, &QAbstractItemModel::modelReset);
    // An empty list on an empty model sends no modelReset and adds no rows.
    m_model.setPages({});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(m_model.rowCount(), 0);

    m_model.setPages({0, 1, 2, 3});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(m_model.rowCount(), 4);
    // The model is flat: a page row has no children.
    EXPECT_EQ(m_model.rowCount(m_model.index(0, 0)), 0);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const QVariant page = m_model.index(row, 0).data();
        // The page is stored as a plain int, so callers can rely on toInt giving the page index.
        EXPECT_EQ(page.userType(), QMetaType::Int);
        EXPECT_EQ(page.toInt(), row);
        EXPECT_FALSE(m_model.index(row, 0).data(Qt::ToolTipRole).isValid());
    }
    EXPECT_FALSE(m_model.data(QModelIndex()).isValid());

    // An empty list after pages is ignored rather than clearing: the four earlier rows remain.
    m_model.setPages({});
    EXPECT_EQ(m_model.rowCount(), 4);
}

TEST_F(PDFPageModelTest, IndexOfPageFindsOnlyListedPages)
{
    m_model.setPages({0, 1, 2});
    struct Case
    {
        int page;
        int row; // -1: no row
    };
    // With pages {0, 1, 2}, page 3 is past the end, -1 is negative and 100 is far out; all three
    // give an invalid index.
    for (const Case& c : {Case {0, 0}, Case {2, 2}, Case {3, -1}, Case {-1, -1}, Case {100, -1}}) {
        SCOPED_TRACE(c.page);
        const QModelIndex index = m_model.indexOfPage(c.page);
        EXPECT_EQ(index.isValid(), c.row >= 0);
        if (c.row >= 0) {
            EXPECT_EQ(index.row(), c.row);
        }
    }
}

TEST_F(PDFPageModelTest, SetDataReportsTheRowChangedAndStoresNothing)
{
    m_model.setPages({0, 1, 2});
    QSignalSpy changes(&m_model, &QAbstractItemModel::dataChanged);
    // setData returns false yet still emits dataChanged for row 1 alone, with an empty role vector
    // meaning every role, and the row still reads 1 afterwards.
    EXPECT_FALSE(m_model.setData(m_model.index(1, 0), 42, Qt::DecorationRole));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_TRUE(changes.at(0).at(2).value<QVector<int>>().isEmpty());
    EXPECT_EQ(m_model.index(1, 0).data().toInt(), 1);

    // Without a row there is nothing to repaint.
    EXPECT_FALSE(m_model.setData(QModelIndex(), 0, Qt::DecorationRole));
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
