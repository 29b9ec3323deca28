#ifndef READCORE_QTREADER_SRC_PAGE_UI_NAVIWIDGETSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_NAVIWIDGETSERVICE_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "qtreader/src/page/NaviControl.h"

class ConfigCoreService;
class QEvent;
class QWidget;
class ReaderMainWindow;
class SvgWidget;
struct PageStyle;

// The reader window's navigation column: a 34 x 220 strip with rounded corners, a child of the window, holding
// three icon buttons from top to bottom: simplified/traditional characters, reading aloud and the reading
// settings. The buttons act on the reading area whose PanelService came with the last setPosition. The column
// hides itself when the pointer leaves it; moving onto one of its buttons is not leaving it.
//
// Thread-safety: interface thread only.
// Ownership: the window owns the service (it has no QObject parent); the column is the parent widget's child and
// goes with the service. The configuration, the main window and the panel service are borrowed.
class NaviWidgetService : public QObject, public NaviControl
{
    Q_OBJECT
public:
    NaviWidgetService(ConfigCoreService* config, ReaderMainWindow* mainWindow, QWidget* parent);
    ~NaviWidgetService() override;
    Q_DISABLE_COPY(NaviWidgetService)

    // NaviControl.
    void setPosition(int x, int y, PanelService* panel) override;

    // Colours the column from `ps` (or the custom reading background when one is set) and gives its buttons the
    // icons of the style; the first button offers the script the page is not shown in. Nothing without a style.
    void updateStyle(PageStyle* ps);

    // The column, its buttons in column order, and the panel service they act on.
    QWidget* column() const { return m_column; }
    const QList<SvgWidget*>& buttons() const { return m_buttons; }
    PanelService* panelService() const { return m_panelService; }

public slots:
    void show() override;
    void hide() override;
    // A button was clicked: `code` is its NaviMenuAction.
    void showLeftPanel(QVariant code, SvgWidget* button);

signals:
    // The page switched between simplified and traditional characters through the column.
    void scriptSwitched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initNaviUI();

    ConfigCoreService* const m_configCoreService;
    QWidget* const m_parent;
    PanelService* m_panelService = nullptr;
    ReaderMainWindow* const m_mainWindow;
    QPointer<QWidget> m_column;
    QList<SvgWidget*> m_buttons;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_NAVIWIDGETSERVICE_H
