/*
 * Lists the PDF's pages as rows for the page delegate. setPages replaces the rows under a model
 * reset. data gives a row's number, which is its page index when pages are listed 0, 1, 2 and so
 * on. setData stores nothing and only makes the view repaint a row.
 */
#include "qtreader/src/page/PDFPageModel.h"

#include <QDebug>

PDFPageModel::PDFPageModel(PDFService* pdfService, QObject* parent)
    : QAbstractListModel(parent)
    , m_pdfService(pdfService)
{ }

int PDFPageModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: valid parents have no children.
    return parent.isValid() ? 0 : m_pages.size();
}

QVariant PDFPageModel::data(const QModelIndex& index, int role) const
{
    // Only the roles the delegate reads: an int under every role would also reach the view as tool tip, font
    // and colour.
    if (!index.isValid() || index.row() >= m_pages.size() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    return index.row();
}

bool PDFPageModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(value)
    Q_UNUSED(role)
    if (index.isValid()) {
        // An empty role list marks every role changed.
        emit dataChanged(index, index, {});
    }
    qDebug() << "PDFPageModel::setData";
    return false;
}

void PDFPageModel::setPages(const QList<int>& pages)
{
    if (pages.isEmpty()) {
        return;
    }
    beginResetModel();
    m_pages = pages;
    endResetModel();
}

QModelIndex PDFPageModel::indexOfPage(int page) const
{
    // The first row holding `page`; -1 when none does.
    const int row = m_pages.indexOf(page);
    return row < 0 ? QModelIndex() : index(row, 0);
}
