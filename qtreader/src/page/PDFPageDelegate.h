#ifndef READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H
#define READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H

#include <QStyledItemDelegate>

class PDFPageRenderer;
class PDFService;

// Draws a row of the PDF page list as its page image, centred horizontally at the top of the row (at its left
// when the page is wider than the row), and gives the row the size of that image at the current resolution.
//
// Only the part of the page inside the view is drawn, from the tiles the renderer keeps; a tile not drawn yet
// shows white until the renderer has it (the list repaints then). A page that cannot be drawn shows grey.
// Thread-safety: interface thread only.
// Ownership: the document service and the renderer are borrowed and must outlive the delegate.
class PDFPageDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    PDFPageDelegate(PDFService* pdfService, PDFPageRenderer* renderer, QObject* parent);
    Q_DISABLE_COPY(PDFPageDelegate)

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PDFService* const m_pdfService;
    PDFPageRenderer* const m_renderer;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDFPAGEDELEGATE_H
