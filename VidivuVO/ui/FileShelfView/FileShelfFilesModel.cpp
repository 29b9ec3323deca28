/*
 * A flat list model of book ids. Each row stores only an id, and data() looks the FileEntity up
 * through shelfItem on every call, so display, icon and name answer only while the item map holds
 * that id. Edits to progress, transfer state and name are written into the FileEntity and then
 * announced; kIconRole is only announced. Drags carry the ids as qint64 values in a QDataStream.
 * Drops are accepted between rows but leave the order as it is. setBookIds and removeRowList
 * replace the whole list with a model reset.
 */
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"

#include <algorithm>

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QMimeData>
#include <QPixmap>
#include <QSet>

#include "VidivuVO/ui/FileShelfView/FileConst.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "qtreader/common/src/service/FileEntity.h"

namespace {

// Shown until an item's icon is built. Loaded once; interface thread only.
const QPixmap& defaultBookFace()
{
    // The static is built on the first call; a QPixmap may only be created on the interface
    // thread.
    static const QPixmap face(QStringLiteral(":/apppic/apppic/defaultBookFace.png"));
    return face;
}

void log(const QString& text)
{
    qDebug().noquote() << QStringLiteral("FileShelfFilesModel ") + text;
}

} // namespace

FileShelfFilesModel::FileShelfFilesModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

int FileShelfFilesModel::rowCount(const QModelIndex& parent) const
{
    // Being a list, the model has no child rows under any valid index.
    return parent.isValid() ? 0 : m_bookIds.size();
}

qint64 FileShelfFilesModel::bookIdAt(int row) const
{
    // An out-of-range row gives 0, and data() then looks it up like any other id.
    return row >= 0 && row < m_bookIds.size() ? m_bookIds.at(row) : 0;
}

QVariant FileShelfFilesModel::data(const QModelIndex& index, int role) const
{
    const qint64 bookId = bookIdAt(index.row());
    // An invalid index gives a null item, so the display role wraps a null pointer and the name is
    // empty.
    FileEntity* item = index.isValid() ? shelfItem(bookId) : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return QVariant::fromValue(item);
    case Qt::DecorationRole:
        // The pixmap is used only once coverLoaded is set; until then every row shows the default
        // face.
        if (item != nullptr && item->coverLoaded) {
            return item->coverPixmap;
        }
        return defaultBookFace();
    case kBookIdRole:
        return bookId;
    case kNameRole:
        return item != nullptr ? item->bookName : QString();
    default:
        return QVariant();
    }
}

bool FileShelfFilesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row();
    // Invalid and out-of-range rows are passed to the base class, which accepts nothing.
    if (!index.isValid() || row >= m_bookIds.size()) {
        return QAbstractListModel::setData(index, value, role);
    }
    // This role changes only the list, never an item. Setting the same id again returns true
    // without emitting a signal.
    if (role == kBookIdRole) {
        const qint64 bookId = value.toLongLong();
        if (m_bookIds.at(row) != bookId) {
            m_bookIds[row] = bookId;
            emit dataChanged(index, index, {role});
        }
        return true;
    }
    FileEntity* item = shelfItem(m_bookIds.at(row));
    // When the row's id has no item, every remaining role is refused.
    if (item == nullptr) {
        return QAbstractListModel::setData(index, value, role);
    }
    switch (role) {
    case kProgressRole:
        item->uploadStage = value.toInt();
        break;
    case kTransferStateRole:
        item->transferState = value.toInt();
        break;
    case kNameRole:
        item->bookName = value.toString();
        break;
    case kIconRole:
        // The icon itself is already in the item; only the view needs to hear of it.
        emit dataChanged(index, index, {Qt::DecorationRole});
        return true;
    default:
        return QAbstractListModel::setData(index, value, role);
    }
    // The signal names the role that was set; for example, kProgressRole is announced although the
    // value was stored in uploadStage.
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags FileShelfFilesModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid()) {
        // Valid items are editable, draggable and drop targets. The root is a drop target as well,
        // so that drops between items can land.
        return flags | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }
    return flags | Qt::ItemIsDropEnabled;
}

Qt::DropActions FileShelfFilesModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList FileShelfFilesModel::mimeTypes() const
{
    return {FileConst::FILE_ICON_MIME_TYPES};
}

QMimeData* FileShelfFilesModel::mimeData(const QModelIndexList& indexes) const
{
    auto* mime = new QMimeData;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes) {
        if (index.isValid()) {
            // Each valid index adds one qint64 id, in the order of the index list given.
            stream << static_cast<qint64>(data(index, kBookIdRole).toLongLong());
        }
    }
    mime->setData(FileConst::FILE_ICON_MIME_TYPES, bytes);
    return mime;
}

bool FileShelfFilesModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                          const QModelIndex& parent) const
{
    Q_UNUSED(action)
    Q_UNUSED(parent)
    if (data == nullptr || !data->hasFormat(FileConst::FILE_ICON_MIME_TYPES)) {
        log(QStringLiteral("canDropMimeData refused : no shelf items"));
        return false;
    }
    // Column -1 passes, so only an explicit column of 1 or more is refused.
    if (column >= 1) {
        log(QStringLiteral("canDropMimeData refused : column ") + QString::number(column));
        return false;
    }
    // Onto an item (row -1 with a valid parent) or after the last one: only between items.
    if (row < 0 || row >= m_bookIds.size()) {
        log(QStringLiteral("canDropMimeData refused : row ") + QString::number(row));
        return false;
    }
    return true;
}

bool FileShelfFilesModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent)
{
    Q_UNUSED(row)
    Q_UNUSED(column)
    Q_UNUSED(parent)
    if (data == nullptr || !data->hasFormat(FileConst::FILE_ICON_MIME_TYPES)) {
        return false;
    }
    // The ignore action is only logged and is still accepted below.
    if (action == Qt::IgnoreAction) {
        log(QStringLiteral("dropMimeData ignore action"));
    }
    // The view's snap movement places the dropped item; the order of the shelf stays as it is.
    return true;
}

bool FileShelfFilesModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // Row may equal the size, which appends. Each inserted row holds id 0 until a setData with
    // kBookIdRole gives it an id.
    if (count < 1 || row < 0 || row > m_bookIds.size()) {
        return false;
    }
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        m_bookIds.insert(row, 0);
    }
    endInsertRows();
    return true;
}

bool FileShelfFilesModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // A child parent, a start at or past the end, or a range that ends before row 0 removes
    // nothing.
    if (parent.isValid() || row >= m_bookIds.size() || row + count <= 0) {
        return false;
    }
    // The range is clamped to the list. For example, row -2 with count 4 removes rows 0 and 1.
    const int first = std::max(row, 0);
    const int last = std::min(m_bookIds.size() - 1, row + count - 1);
    if (last < first) {
        return false;
    }
    beginRemoveRows(parent, first, last);
    m_bookIds.erase(m_bookIds.begin() + first, m_bookIds.begin() + last + 1);
    endRemoveRows();
    return true;
}

void FileShelfFilesModel::setBookIds(const QList<qint64>& ids)
{
    // The model is reset even for an empty list, so the views always start again from the new ids.
    beginResetModel();
    m_bookIds.clear();
    if (!ids.isEmpty()) {
        m_bookIds = ids;
    }
    endResetModel();
}

void FileShelfFilesModel::removeRowList(const QList<int>& rows)
{
    if (rows.isEmpty()) {
        return;
    }
    // Working from a set means that duplicate and out-of-range rows are ignored. The single reset
    // drops the views' selection and current index.
    const QSet<int> doomed(rows.begin(), rows.end());
    beginResetModel();
    QList<qint64> kept;
    kept.reserve(m_bookIds.size());
    for (int row = 0; row < m_bookIds.size(); ++row) {
        if (!doomed.contains(row)) {
            kept.append(m_bookIds.at(row));
        }
    }
    m_bookIds = kept;
    endResetModel();
}

QModelIndex FileShelfFilesModel::indexOfBookId(qint64 bookId) const
{
    // If an id appears twice, the first row is used.
    const int row = m_bookIds.indexOf(bookId);
    return row >= 0 ? index(row) : QModelIndex();
}

bool FileShelfFilesModel::setDataByBookId(qint64 bookId, const QVariant& value, int role)
{
    const QModelIndex found = indexOfBookId(bookId);
    // An unknown id returns false without calling setData.
    return found.isValid() && setData(found, value, role);
}

void FileShelfFilesModel::moveIndex(int from, int to)
{
    Q_UNUSED(from)
    Q_UNUSED(to)
}
