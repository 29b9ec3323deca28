/*
 * Swaps in the hover picture and a pointing-hand cursor while the pointer is over the icon, and on
 * leaving restores the normal picture and the cursor set before.
 */
#include "qtreader/common/src/ui/IconSvgWidget.h"

#include <QFileInfo>

IconSvgWidget::IconSvgWidget(const QString& normalFile, QWidget* parent)
    : QSvgWidget(parent)
    , normalFile(normalFile)
{
    if (!normalFile.isEmpty() && QFileInfo::exists(normalFile)) {
        load(normalFile);
    }
}

void IconSvgWidget::setSvgFiles(const QString& normalFile, const QString& hoverFile)
{
    this->normalFile = normalFile;
    this->hoverFile = hoverFile;
    load(normalFile);
}

void IconSvgWidget::enterEvent(QEvent* event)
{
    Q_UNUSED(event)
    savedCursor = cursor();
    setCursor(Qt::PointingHandCursor);
    // Without a hover file the normal picture stays.
    if (!hoverFile.isEmpty()) {
        load(hoverFile);
    }
}

void IconSvgWidget::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
    load(normalFile);
    setCursor(savedCursor);
}
