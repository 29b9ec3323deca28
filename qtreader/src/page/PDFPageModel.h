#ifndef READCORE_QTREADER_SRC_PAGE_PDFPAGEMODEL_H
#define READCORE_QTREADER_SRC_PAGE_PDFPAGEMODEL_H

#include <QAbstractListModel>
#include <QList>

class PDFService;

// The rows of the PDF page list: one row per page index, in order. A row's data is its page index (an int) for
// the display and edit roles; the page delegate draws and measures the page from it.
//
// Thread-safety: interface thread only.
// Ownership: the document service is borrowed and must outlive the model.
class PDFPageModel : public QAbstractListModel
{
    Q_OBJECT
public:
    PDFPageModel(PDFService* pdfService, QObject* parent);
    Q_DISABLE_COPY(PDFPageModel)

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Reports `index` as changed, so that the view repaints it (the value and role are not used), and returns
    // false: nothing is stored.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Shows `pages` (page indices from 0); an empty list changes nothing.
    void setPages(const QList<int>& pages);
    // The index of the row that shows `page`; invalid when no row does.
    QModelIndex indexOfPage(int page) const;

private:
    PDFService* const m_pdfService;
    QList<int> m_pages;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFPAGEMODEL_H
