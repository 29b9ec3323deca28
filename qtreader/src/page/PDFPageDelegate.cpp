/*
 * Paints each row of the page list as its page image and gives the row that page's size. paint
 * reads the row's page index, asks the document service for the page size at the current
 * resolution, and clips the horizontally centred page to the viewport and the current paint's
 * clip. It fills that part white, or grey when the renderer marks the page undrawable, then draws
 * the renderer's tiles that cover it. sizeHint returns the same page size, so layout and painting
 * agree. Rows whose data is not an int fall back to the default delegate.
 */
#include "qtreader/src/page/PDFPageDelegate.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "qtreader/src/page/pdf/PDFPageRenderer.h"
#include "qtreader/src/page/pdf/PDFService.h"

namespace {

// The page index a row carries; false when its data is not one.
bool pageOf(const QModelIndex& index, int* page)
{
    const QVariant value = index.data();
    if (value.userType() != QMetaType::Int) {
        return false;
    }
    *page = value.toInt();
    return true;
}

} // namespace

PDFPageDelegate::PDFPageDelegate(PDFService* pdfService, PDFPageRenderer* renderer, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_pdfService(pdfService)
    , m_renderer(renderer)
{ }

void PDFPageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int pageIndex = 0;
    if (!pageOf(index, &pageIndex)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QSize size = m_pdfService->pageSize(pageIndex);
    // An empty size draws nothing over the row.
    if (size.isEmpty()) {
        return;
    }
    const QRect row = option.rect;
    // Centring clamps at the row's left: a row 800 wide with a page 600 wide puts the page 100 in,
    // while a page 1000 wide gives -100, clamped to 0.
    const QRect page(row.left() + qMax(0, (row.width() - size.width()) / 2), row.top(), size.width(), size.height());
    // Only what is in view, and of that only what this paint updates.
    QRect visible = page;
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget)) {
        visible &= area->viewport()->rect();
    }
    if (painter->hasClipping()) {
        visible &= painter->clipBoundingRect().toAlignedRect();
    }
    if (visible.isEmpty()) {
        return;
    }
    const bool undrawable = m_renderer->isUndrawable(pageIndex);
    painter->fillRect(visible, undrawable ? QColor(0xd8, 0xd8, 0xd8) : QColor(Qt::white));
    if (undrawable) {
        return;
    }
    const int dpi = m_pdfService->getDpi();
    const int tileSize = PDFPageRenderer::kTileSize;
    const QRect local = visible.translated(-page.topLeft());
    // QRect's bottom and right are inclusive, hence <=; with tiles 256 wide, local x 300..700
    // covers columns 1 and 2.
    for (int tileRow = local.top() / tileSize; tileRow <= local.bottom() / tileSize; ++tileRow) {
        for (int column = local.left() / tileSize; column <= local.right() / tileSize; ++column) {
            // The key holds the dpi, so tiles from another zoom step never match; a tile not ready
            // is skipped and stays white.
            if (const QImage* image = m_renderer->tile(PDFTileKey {pageIndex, dpi, column, tileRow})) {
                painter->drawImage(page.topLeft() + QPoint(column * tileSize, tileRow * tileSize), *image);
            }
        }
    }
}

QSize PDFPageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int pageIndex = 0;
    if (!pageOf(index, &pageIndex)) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // The same size paint centres, so a row is exactly one page tall.
    return m_pdfService->pageSize(pageIndex);
}
