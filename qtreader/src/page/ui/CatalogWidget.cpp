/*
 * A tree widget that keeps the base class's enter handling and then reports each pointer entry
 * through enter.
 */
#include "qtreader/src/page/ui/CatalogWidget.h"

#include <QDebug>

CatalogWidget::CatalogWidget(QWidget* parent)
    : QTreeWidget(parent)
{ }

CatalogWidget::~CatalogWidget()
{
    qDebug() << "CatalogWidget";
}

void CatalogWidget::enterEvent(QEvent* event)
{
    QTreeWidget::enterEvent(event);
    emit enter(event);
}
