#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESMODEL_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESMODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The shelf's items as a list of book ids, one per row in display order; everything else (the item, its name,
// its icon) is looked up per call in FileShelfItemMap, so a reset of a large shelf costs one list copy.
//
// Roles: display (0) the row's item as a FileEntity* (null when it is not shown); decoration (1) the item's
// composed icon once built, else the default book face; kBookIdRole the row's id; kNameRole the item's name
// (also settable); setData only: kProgressRole (the shown progress, uploadStage), kTransferStateRole and
// kIconRole, which stores nothing and announces a new decoration. Rows take drags of "image/x-file-book-icon"
// and drops between items only; a drop never changes the model.
// Thread-safety: interface thread only.
class FileShelfFilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        kBookIdRole = 256,
        kProgressRole = 257,
        kTransferStateRole = 258,
        kNameRole = 259,
        kIconRole = 260,
    };

    explicit FileShelfFilesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Refused for count < 1, a negative row or one beyond the end; inserts ids of 0.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Refused under a valid parent, for a row at or beyond the end, or when row + count <= 0; removes the rows
    // from max(row, 0) to min(size - 1, row + count - 1).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Resets the model to `ids`.
    void setBookIds(const QList<qint64>& ids);
    // Removes the listed rows (numbers of the rows before the removal; those out of range are ignored) in one
    // reset; nothing for an empty list.
    void removeRowList(const QList<int>& rows);
    // The index whose row holds `bookId`, else an invalid index.
    QModelIndex indexOfBookId(qint64 bookId) const;
    bool setDataByBookId(qint64 bookId, const QVariant& value, int role);
    // The id of `row`; 0 when out of range.
    qint64 bookIdAt(int row) const;
    const QList<qint64>& bookIds() const { return m_bookIds; }

public slots:
    // Declared for the view's snap movement; moves nothing.
    void moveIndex(int from, int to);

private:
    QList<qint64> m_bookIds;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILESHELFFILESMODEL_H
