/*
 * Makes the PDF page list scroll by fixed pixel steps rather than whole rows. updateGeometries
 * puts the steps back after every layout of the base list, and keyPressEvent moves the scroll bars
 * directly for arrow and page keys, handing any other key to QListView.
 */
#include "qtreader/src/page/PDFContentListView.h"

#include <QKeyEvent>
#include <QScrollBar>

PDFContentListView::PDFContentListView(QWidget* parent)
    : QListView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PDFContentListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    emit painted();
}

void PDFContentListView::updateGeometries()
{
    QListView::updateGeometries();
    // A viewport 600 pixels high gives a page step of 575; one of 40 pixels would give 15, so the
    // floor of one line, 25, applies.
    const int page = qMax(kLineStep, viewport()->height() - kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setPageStep(page);
    horizontalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setPageStep(qMax(kLineStep, viewport()->width() - kLineStep));
}

void PDFContentListView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - kArrowStep);
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + kArrowStep);
        break;
    case Qt::Key_PageUp:
        vertical->setValue(vertical->value() - vertical->pageStep());
        break;
    case Qt::Key_PageDown:
        vertical->setValue(vertical->value() + vertical->pageStep());
        break;
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - kArrowStep);
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + kArrowStep);
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    // Accepting keeps the key from reaching the parent; the scroll bar clamps each new value to
    // its range, so a step past either end stops there.
    event->accept();
}
