#ifndef READCORE_QTREADER_SRC_PAGE_UI_TABWIDGETUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_TABWIDGETUISERVICE_H

#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;
class QWidget;

// The reader window's tab widget: creates it with the title-bar buttons as its right corner, adds book tabs with
// a button at their right side, and renames them.
//
// Thread-safety: interface thread only.
// Ownership: the tab widget is created without parent; the caller puts it into the window, which owns it.
class TabWidgetUIService : public QObject
{
    Q_OBJECT
public:
    explicit TabWidgetUIService(int unused = 0, QObject* parent = nullptr);

    // A new tab widget; a non-null `corner` becomes its top-right corner widget.
    QTabWidget* createTabWidget(QWidget* corner);
    // Adds `page` labelled `label` (also its tool tip) with the icon file `iconPath` (may be empty) and `button`
    // (may be null) at the tab's right side; returns the new tab's index.
    int addTab(QWidget* page, const QString& label, const QString& iconPath, QWidget* button);
    void setTabText(int index, const QString& text);

    QTabWidget* tabWidget() const { return m_tabWidget; }

private:
    QPointer<QTabWidget> m_tabWidget;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_TABWIDGETUISERVICE_H
