/*
 * Swaps an SVG icon between its normal and hover files as the pointer enters and leaves, and turns
 * a press and a nearby release into clicked signals; mouseReleaseEvent measures against the
 * position mousePressEvent stores.
 */
#include "qtreader/common/src/ui/SvgWidget.h"

#include <cstdlib>

#include <QFileInfo>
#include <QMouseEvent>

namespace {

// How far, in pixels per direction, the release may lie from the press for a click.
const int kClickTolerance = 4;

} // namespace

SvgWidget::SvgWidget(QWidget* parent)
    : QSvgWidget(parent)
{ }

SvgWidget::SvgWidget(const QVariant& data, const QString& normalFile, const QString& hoverFile, QWidget* parent)
    : QSvgWidget(parent)
    , data(data)
    , normalFile(normalFile)
    , hoverFile(hoverFile)
{
    // Only an existing file is loaded here; setSvgFiles loads without this test.
    if (QFileInfo::exists(normalFile)) {
        load(normalFile);
    }
}

void SvgWidget::setSvgFiles(const QString& normalFile, const QString& hoverFile)
{
    this->normalFile = normalFile;
    this->hoverFile = hoverFile;
    load(normalFile);
}

void SvgWidget::setData(const QVariant& data)
{
    this->data = data;
}

void SvgWidget::enterEvent(QEvent* event)
{
    Q_UNUSED(event)
    savedCursor = cursor();
    // The cursor saved just above is what leaveEvent puts back.
    setCursor(Qt::PointingHandCursor);
    // With no hover file the normal picture stays shown.
    if (!hoverFile.isEmpty()) {
        load(hoverFile);
    }
}

void SvgWidget::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
    load(normalFile);
    setCursor(savedCursor);
}

void SvgWidget::mousePressEvent(QMouseEvent* event)
{
    pressX = event->x();
    pressY = event->y();
    event->accept();
}

void SvgWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Press at (10,10): a release at (14,6) is a click, one at (15,10) is not.
    if (std::abs(event->x() - pressX) <= kClickTolerance && std::abs(event->y() - pressY) <= kClickTolerance) {
        emit clicked();
        emit clicked(data, this);
    }
}
