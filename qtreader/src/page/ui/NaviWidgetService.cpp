/*
 * Builds and runs the navigation column: a vertical layout of three SvgWidget buttons, each of
 * whose clicks carries its NaviMenuAction code to showLeftPanel, which forwards it to the
 * PanelService given by the last setPosition. updateStyle colours the column and picks each
 * button's icon files from the style key. It runs again after a script switch so that the first
 * button offers the other script. An event filter on the column hides it when the pointer leaves.
 * Until setPosition is called the panel service is null, and clicks reach no panel.
 */
#include "qtreader/src/page/ui/NaviWidgetService.h"

#include <QDebug>
#include <QEvent>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/NaviMenuAction.h"
#include "qtreader/src/page/PanelService.h"
#include "qtreader/src/page/widget/ReaderMainWindow.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

// Qt resource prefix of the column's icons; updateStyle appends a button prefix, the style key and
// ".svg".
const QString kIconFolder = QStringLiteral(":/newreader/newreader/");

} // namespace

NaviWidgetService::NaviWidgetService(ConfigCoreService* config, ReaderMainWindow* mainWindow, QWidget* parent)
    : m_configCoreService(config)
    , m_parent(parent)
    , m_mainWindow(mainWindow)
{
    initNaviUI();
}

NaviWidgetService::~NaviWidgetService()
{
    // m_column is a QPointer: if the parent widget has already deleted the column, this deletes
    // null.
    delete m_column;
}

void NaviWidgetService::initNaviUI()
{
    m_column = new QWidget(m_parent);
    // Fixed place and size; setPosition moves the column later but never resizes it.
    m_column->setGeometry(0, 0, 34, 220);
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(5);
    // The order of this list becomes the order of m_buttons, which updateStyle's prefixes array
    // matches by index.
    for (int code :
         {int(NaviMenuAction::SimpleTraditional), int(NaviMenuAction::Listen), int(NaviMenuAction::Setting)}) {
        // The button's data is its action code; its icon files stay empty until updateStyle runs.
        auto* button = new SvgWidget(QVariant(code), QString(), QString(), m_column);
        button->setFixedSize(26, 26);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.append(button);
        connect(button, QOverload<QVariant, SvgWidget*>::of(&SvgWidget::clicked), this,
                &NaviWidgetService::showLeftPanel);
    }
    layout->addStretch();
    m_column->hide();
    m_panelService = nullptr;
    // eventFilter watches this column for Leave.
    m_column->installEventFilter(this);
}

void NaviWidgetService::setPosition(int x, int y, PanelService* panel)
{
    // The panel is stored even when the column is gone.
    m_panelService = panel;
    if (m_column != nullptr) {
        m_column->move(x, y);
    }
}

void NaviWidgetService::show()
{
    if (m_column != nullptr) {
        m_column->show();
        // Raised so the column lies above its sibling widgets.
        m_column->raise();
    }
}

void NaviWidgetService::hide()
{
    if (m_column != nullptr) {
        m_column->hide();
    }
}

void NaviWidgetService::showLeftPanel(QVariant code, SvgWidget* button)
{
    static_cast<void>(button);
    // initNaviUI stored the code as an int QVariant.
    const int menuAction = code.toInt();
    switch (menuAction) {
    case NaviMenuAction::Setting:
        qDebug().noquote() << "menuAction == NaviMenuAction::Setting";
        if (m_panelService != nullptr) {
            m_panelService->showSettingPanel();
        }
        break;
    case NaviMenuAction::Listen:
        qDebug().noquote() << "menuAction == NaviMenuAction::Setting";
        if (m_panelService != nullptr) {
            m_panelService->showListenPanel();
        }
        break;
    case NaviMenuAction::SimpleTraditional:
        qDebug().noquote() << "menuAction == NaviMenuAction::Setting";
        if (m_panelService == nullptr) {
            break;
        }
        // The panel's current script decides which conversion runs, so each click toggles it.
        if (m_panelService->isTraditional()) {
            m_panelService->convertSimple();
        } else {
            m_panelService->convertTraditional();
        }
        // The button now offers the other script.
        updateStyle(m_mainWindow != nullptr ? m_mainWindow->pageStyle() : nullptr);
        // Emitted only when a panel exists, after the conversion and the restyling.
        emit scriptSwitched();
        break;
    default:
        qDebug().noquote() << "showLeftPanel(menuAction);";
        break;
    }
}

void NaviWidgetService::updateStyle(PageStyle* ps)
{
    if (ps == nullptr || m_column == nullptr) {
        return;
    }
    // A configured custom reading background overrides the style's navigation colour.
    const QString custom = m_configCoreService != nullptr ? m_configCoreService->getCustomBackground() : QString();
    const QString background = custom.isEmpty() ? ps->naviBackgroundColor : custom;
    m_column->setStyleSheet(QStringLiteral("QWidget { background:%1; border:1px solid %2;border-radius:5px;}")
                                .arg(background, ps->separatorColor));

    const QString k = ps->key;
    // Only style key "4" uses hover icons with a "4_" prefix: key "4" gives "navi_listen_4.svg"
    // and "navi_listen_4_hover.svg", key "1" gives "navi_listen_1.svg" and
    // "navi_listen_hover.svg".
    const QString h = k == QLatin1String("4") ? QStringLiteral("4_") : QString();
    const bool traditional = m_panelService != nullptr && m_panelService->isTraditional();
    // The first button shows the script the page is not in: while traditional, the simplified
    // icon.
    const QString prefixes[] = {traditional ? QStringLiteral("navi_simple_") : QStringLiteral("navi_traditional_"),
                                QStringLiteral("navi_listen_"), QStringLiteral("navi_setting_")};
    // Bounded by 3 because prefixes holds three entries.
    for (int i = 0; i < m_buttons.size() && i < 3; ++i) {
        SvgWidget* button = m_buttons.at(i);
        button->setSvgFiles(kIconFolder + prefixes[i] + k + ".svg", kIconFolder + prefixes[i] + h + "hover.svg");
        button->setStyleSheet(QStringLiteral("border:none;"));
    }
}

bool NaviWidgetService::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends the column no Leave while the pointer moves onto one of its own buttons, only when it leaves the
    // column's whole area.
    if (watched == m_column && event->type() == QEvent::Leave) {
        m_column->hide();
    }
    // The event is never consumed, so the column still handles its own Leave.
    return QObject::eventFilter(watched, event);
}
