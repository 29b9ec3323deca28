/*
 * Tests FileShelfFilesModel, a flat list model whose rows are book ids and whose other roles are
 * resolved through the items the fixture puts in the shelf item map. Ids with no item still make
 * rows but give empty data. The fixture wraps the model in a QAbstractItemModelTester that only
 * warns, and TearDown turns each captured tester failure into a test failure. The tests cover
 * reading roles, writing roles through setData and setDataByBookId, drag payloads and drop
 * acceptance, clamped row insertion and removal, and how FileShelfFilesLoader marks transfer
 * states before handing the ids on in one signal.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"

#include <memory>

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "VidivuVO/ui/FileShelfView/FileConst.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesLoader.h"
#include "tests/VidivuVO/ui/FileShelfView/ShelfItemsHome.h"
#include "tests/qtreader/common/service/MessageCapture.h"

namespace {

class FileShelfFilesModelTest : public ShelfItemsHome
{
protected:
    void SetUp() override
    {
        ShelfItemsHome::SetUp();
        // Built before the capture and the tester, so the tester watches the model from its first
        // row change.
        m_model = std::make_unique<FileShelfFilesModel>();
        // The display role holds the item itself, not a text: the tester's one complaint about that is expected,
        // any other fails the test.
        m_log = std::make_unique<MessageCapture>();
        // The capture exists before the tester, so warnings the tester gives while checking the
        // fresh model are recorded too.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    void TearDown() override
    {
        // The tester goes first, so it stops checking before its messages are read and before the
        // model is destroyed.
        m_tester.reset();
        // Only messages starting with "FAIL!" count, so other log output from the code under test
        // never fails a test.
        for (const QString& message : MessageCapture::messages()) {
            EXPECT_FALSE(message.startsWith(QLatin1String("FAIL!"))
                         && !message.contains(QLatin1String("canConvert<QString>")))
                << message.toStdString();
        }
        m_log.reset();
        // The model goes before the base tear-down clears the shelf item map and frees the items
        // it resolves ids through.
        m_model.reset();
        ShelfItemsHome::TearDown();
    }

    // The ids of a drag of these rows, as the drag writes them.
    QList<qint64> draggedIds(const QList<int>& rows) const
    {
        QModelIndexList indexes;
        for (int row : rows) {
            indexes << m_model->index(row);
        }
        // The model is asked for a fresh QMimeData, which this function owns and deletes.
        const std::unique_ptr<QMimeData> mime(m_model->mimeData(indexes));
        EXPECT_EQ(mime->formats(), QStringList {QStringLiteral("image/x-file-book-icon")});
        QByteArray bytes = mime->data(FileConst::FILE_ICON_MIME_TYPES);
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        QList<qint64> ids;
        // Each id is read as one qint64 until the stream runs out, so the list keeps the order the
        // model wrote. For example, dragging rows {2, 0} of {11, -2, 13} gives {13, 11}.
        while (!stream.atEnd()) {
            qint64 id = 0;
            stream >> id;
            ids << id;
        }
        return ids;
    }

    std::unique_ptr<FileShelfFilesModel> m_model;
    std::unique_ptr<MessageCapture> m_log;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(FileShelfFilesModelTest, RowsAreIdsAndEverythingElseComesFromTheShownItems)
{
    FileEntity* shown = addItem(7, 5, 1, 0, QStringLiteral("Seven"));
    // Id 99 has no item in the map, so row 1 is a row with no item behind it.
    m_model->setBookIds({7, 99});
    ASSERT_EQ(m_model->rowCount(), 2);
    // A row has no children: the model is a flat list.
    EXPECT_EQ(m_model->rowCount(m_model->index(0)), 0);

    const QModelIndex first = m_model->index(0);
    const QModelIndex missing = m_model->index(1);
    EXPECT_EQ(first.data(Qt::DisplayRole).value<FileEntity*>(), shown);
    EXPECT_EQ(missing.data(Qt::DisplayRole).value<FileEntity*>(), nullptr);
    EXPECT_EQ(first.data(FileShelfFilesModel::kBookIdRole).toLongLong(), 7);
    // Row 5 is past the end of the two rows, and the model answers 0 for it.
    EXPECT_EQ(m_model->bookIdAt(5), 0);
    EXPECT_EQ(first.data(FileShelfFilesModel::kNameRole).toString(), QStringLiteral("Seven"));
    // With no item, the name role gives an empty string and not an invalid variant.
    EXPECT_EQ(missing.data(FileShelfFilesModel::kNameRole).toString(), QString());
    EXPECT_FALSE(first.data(Qt::ToolTipRole).isValid());

    // Until its icon is built an item shows the default book face.
    const QPixmap face(QStringLiteral(":/apppic/apppic/defaultBookFace.png"));
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(first.data(Qt::DecorationRole).value<QPixmap>().toImage(), face.toImage());
    QPixmap icon(150, 280);
    icon.fill(Qt::red);
    // The item's pixmap is only used once its loaded flag is set as well.
    shown->coverPixmap = icon;
    shown->coverLoaded = true;
    EXPECT_EQ(first.data(Qt::DecorationRole).value<QPixmap>().toImage(), icon.toImage());
    // The row with no item keeps the default face after the other row gets its icon.
    EXPECT_EQ(missing.data(Qt::DecorationRole).value<QPixmap>().toImage(), face.toImage());

    // The lookup goes by the id list alone, so it finds id 99 without an item; an id in no row
    // gives an invalid index.
    EXPECT_EQ(m_model->indexOfBookId(99), missing);
    EXPECT_FALSE(m_model->indexOfBookId(3).isValid());
}

TEST_F(FileShelfFilesModelTest, SetDataWritesTheItemAndAnnouncesItsRole)
{
    FileEntity* item = addItem(7);
    m_model->setBookIds({7, 99});
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    const struct
    {
        int role;
        QVariant value;
        int announced;
    } kCases[] = {
        {FileShelfFilesModel::kProgressRole, 37, FileShelfFilesModel::kProgressRole},
        {FileShelfFilesModel::kTransferStateRole, 8, FileShelfFilesModel::kTransferStateRole},
        {FileShelfFilesModel::kNameRole, QStringLiteral("Renamed"), FileShelfFilesModel::kNameRole},
        {FileShelfFilesModel::kIconRole, QVariant(), Qt::DecorationRole},
    };
    for (const auto& set : kCases) {
        SCOPED_TRACE(set.role);
        changed.clear();
        // Each write goes through the row whose id is 7 and must emit exactly one dataChanged,
        // carrying only the announced role.
        ASSERT_TRUE(m_model->setDataByBookId(7, set.value, set.role));
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int> {set.announced});
        // No item shown for the id, or a row beyond the end: refused.
        EXPECT_FALSE(m_model->setDataByBookId(99, set.value, set.role));
        EXPECT_FALSE(m_model->setData(m_model->index(5), set.value, set.role));
    }
    // The progress role is stored in uploadStage, and the transfer state role in transferState.
    EXPECT_EQ(item->uploadStage, 37);
    EXPECT_EQ(item->transferState, 8);
    EXPECT_EQ(item->bookName, QStringLiteral("Renamed"));

    // The id role replaces the row's id.
    ASSERT_TRUE(m_model->setData(m_model->index(1), 12, FileShelfFilesModel::kBookIdRole));
    EXPECT_EQ(m_model->bookIdAt(1), 12);
}

TEST_F(FileShelfFilesModelTest, DragsCarryTheIdsInDragOrderAndDropsGoBetweenItemsOnly)
{
    // A negative id is carried unchanged, as the second drag shows.
    m_model->setBookIds({11, -2, 13});
    EXPECT_EQ(draggedIds({2, 0}), (QList<qint64> {13, 11}));
    EXPECT_EQ(draggedIds({1}), QList<qint64> {-2});

    QMimeData books;
    books.setData(FileConst::FILE_ICON_MIME_TYPES, QByteArray(8, '\0'));
    QMimeData text;
    text.setText(QStringLiteral("11"));
    const struct
    {
        const char* name;
        const QMimeData* data;
        int row;
        int column;
        QModelIndex parent;
        bool accepted;
    } kCases[] = {
        {"between the first two items", &books, 1, 0, QModelIndex(), true},
        {"before the first item", &books, 0, 0, QModelIndex(), true},
        {"onto an item", &books, -1, -1, m_model->index(1), false},
        {"after the last item", &books, 3, 0, QModelIndex(), false},
        {"beside the list", &books, 1, 1, QModelIndex(), false},
        {"something else than shelf items", &text, 1, 0, QModelIndex(), false},
    };
    for (const auto& drop : kCases) {
        SCOPED_TRACE(drop.name);
        EXPECT_EQ(m_model->canDropMimeData(drop.data, Qt::MoveAction, drop.row, drop.column, drop.parent),
                  drop.accepted);
    }
    // An IgnoreAction drop reports success, while a payload without the shelf format is refused.
    EXPECT_TRUE(m_model->dropMimeData(&books, Qt::IgnoreAction, 1, 0, QModelIndex()));
    EXPECT_FALSE(m_model->dropMimeData(&text, Qt::MoveAction, 1, 0, QModelIndex()));
    EXPECT_EQ(m_model->bookIds(), (QList<qint64> {11, -2, 13})) << "a drop never reorders the shelf";

    EXPECT_TRUE(m_model->flags(m_model->index(0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(m_model->flags(m_model->index(0)).testFlag(Qt::ItemIsEditable));
    // Drops are enabled on the root only, and drags on rows only.
    EXPECT_TRUE(m_model->flags(QModelIndex()).testFlag(Qt::ItemIsDropEnabled));
    EXPECT_FALSE(m_model->flags(QModelIndex()).testFlag(Qt::ItemIsDragEnabled));
}

TEST_F(FileShelfFilesModelTest, RowOperationsRefuseRowsOutOfRange)
{
    const struct
    {
        const char* name;
        bool insert;
        int row;
        int count;
        bool done;
        QList<qint64> after;
    } kCases[] = {
        {"insert two in the middle", true, 1, 2, true, {1, 0, 0, 2, 3}},
        {"insert at the end", true, 3, 1, true, {1, 2, 3, 0}},
        {"insert nothing", true, 1, 0, false, {1, 2, 3}},
        {"insert before the start", true, -1, 1, false, {1, 2, 3}},
        {"insert beyond the end", true, 4, 1, false, {1, 2, 3}},
        {"remove a row", false, 1, 1, true, {1, 3}},
        {"remove from before the start", false, -1, 2, true, {2, 3}},
        {"remove past the end", false, 2, 5, true, {1, 2}},
        {"remove at the end", false, 3, 1, false, {1, 2, 3}},
        {"remove nothing before the start", false, -2, 2, false, {1, 2, 3}},
    };
    for (const auto& operation : kCases) {
        SCOPED_TRACE(operation.name);
        m_model->setBookIds({1, 2, 3});
        const bool done = operation.insert ? m_model->insertRows(operation.row, operation.count)
                                           : m_model->removeRows(operation.row, operation.count);
        EXPECT_EQ(done, operation.done);
        EXPECT_EQ(m_model->bookIds(), operation.after);
    }
    m_model->setBookIds({1, 2, 3, 4});
    // Rows 3 and 0 are removed and row 9, which does not exist, is ignored, so {1, 2, 3, 4}
    // becomes {2, 3}.
    m_model->removeRowList({3, 0, 9});
    EXPECT_EQ(m_model->bookIds(), (QList<qint64> {2, 3}));
    m_model->setBookIds({});
    EXPECT_EQ(m_model->rowCount(), 0);
}

TEST_F(FileShelfFilesModelTest, TheLoaderMarksWhereTheCopiesAreAndHandsTheIdsOnAtOnce)
{
    const struct
    {
        int isDownLoad;
        int isUpLoad;
        int state;
    } kCases[] = {
        {1, 0, 1}, // local only
        {0, 1, 5}, // in the cloud only
        {1, 1, 9}, // both: unchanged
        {0, 0, 9}, // neither: unchanged
    };
    QList<FileEntity*> items;
    for (const auto& copies : kCases) {
        FileEntity* item = addItem(static_cast<qint64>(items.size()) + 1, 5, copies.isDownLoad, copies.isUpLoad);
        item->transferState = 9;
        items << item;
    }
    FileShelfFilesLoader loader;
    QList<long long> handed;
    QObject::connect(&loader, &FileShelfFilesLoader::handleResults, &loader,
                     [&handed](const QList<long long>& ids) { handed = ids; });
    // The lambda has run by the time load returns, so handleResults is emitted during the call,
    // with every id in item order.
    loader.load(items);
    EXPECT_EQ(handed, (QList<long long> {1, 2, 3, 4}));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.at(i)->transferState, kCases[i].state);
    }
}

} // namespace
