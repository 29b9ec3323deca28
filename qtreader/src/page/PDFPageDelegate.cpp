#include "qtreader/src/page/PDFPageDelegate.h"

#include <memory>

#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPixmap>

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

PDFPageDelegate::PDFPageDelegate(PDFService* pdfService, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_pdfService(pdfService)
{ }

void PDFPageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    qDebug() << "PDFPageDelegate::paint ";
    int pageIndex = 0;
    if (!pageOf(index, &pageIndex)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const std::unique_ptr<PDFPage> page = m_pdfService->loadPDFPage(pageIndex);
    if (!page) {
        return;
    }
    qDebug() << "PDFPageDelegate::paint nullptr != pdfPage";
    const QRect rect = option.rect;
    qDebug() << "void PDFPageDelegate::paintSelf rect " << rect;
    // Wraps the samples without copying; the pixmap is made before the page (and its samples) goes.
    const QImage image(page->samples.data(), page->width, page->height, page->stride, QImage::Format_RGB888);
    const QPixmap pixmap = QPixmap::fromImage(image);
    painter->drawPixmap(rect.left() + (rect.width() - page->width) / 2, rect.top(), pixmap);
}

QSize PDFPageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int pageIndex = 0;
    if (!pageOf(index, &pageIndex)) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    return m_pdfService->pageSize(pageIndex);
}
