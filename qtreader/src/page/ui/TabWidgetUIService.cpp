/*
 * Creates and tracks the reader window's single tab widget. createTabWidget must run first: until
 * then addTab returns -1 and setTabText does nothing. The widget is held through a guarded
 * pointer, so once the window deletes it, both calls fall back to the same no-op.
 */
#include "qtreader/src/page/ui/TabWidgetUIService.h"

#include <QIcon>
#include <QTabBar>
#include <QTabWidget>

TabWidgetUIService::TabWidgetUIService(int unused, QObject* parent)
    : QObject(parent)
{
    static_cast<void>(unused);
}

QTabWidget* TabWidgetUIService::createTabWidget(QWidget* corner)
{
    m_tabWidget = new QTabWidget;
    if (corner != nullptr) {
        m_tabWidget->setCornerWidget(corner, Qt::TopRightCorner);
    }
    return m_tabWidget;
}

int TabWidgetUIService::addTab(QWidget* page, const QString& label, const QString& iconPath, QWidget* button)
{
    if (m_tabWidget == nullptr) {
        return -1;
    }
    // The index that addTab returns is also where the tool tip and the right-side button are
    // attached.
    const int index = m_tabWidget->addTab(page, QIcon(iconPath), label);
    m_tabWidget->setTabToolTip(index, label);
    if (button != nullptr) {
        m_tabWidget->tabBar()->setTabButton(index, QTabBar::RightSide, button);
    }
    return index;
}

void TabWidgetUIService::setTabText(int index, const QString& text)
{
    if (m_tabWidget != nullptr) {
        m_tabWidget->setTabText(index, text);
    }
}
