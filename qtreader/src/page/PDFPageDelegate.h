#ifndef READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H
#define READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H

#include <QStyledItemDelegate>

class PDFService;

// Draws a row of the PDF page list as its page image, centred horizontally at the top of the row, and gives the
// row the size of that image at the current resolution. Every paint renders the page again.
//
// Thread-safety: interface thread only.
// Ownership: the document service is borrowed and must outlive the delegate.
class PDFPageDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PDFPageDelegate(PDFService* pdfService, QObject* parent);
    Q_DISABLE_COPY(PDFPageDelegate)

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PDFService* const m_pdfService;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H
