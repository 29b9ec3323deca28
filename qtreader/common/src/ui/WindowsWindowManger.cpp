/*
 * Creates four SVG buttons as hidden children of the window. createButtonBar() lays three of them
 * out in a strip and connects their clicks. updateButtonIcons() and updateMaxButtonIcon() build
 * the icon file paths from the style name. The maximise icon depends on the window's state at the
 * moment it is set, so it has to be set again after that state changes.
 */
#include "qtreader/common/src/ui/WindowsWindowManger.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"

namespace {

// The resource prefix that initCommonUiResources() registers; every icon path starts with it.
const char* const kIconFolder = ":/newbookshelf/newbookshelf/";

} // namespace

// As a child of the window, this object is deleted with it.
WindowsWindowManger::WindowsWindowManger(int barHeight, int buttonSize, QWidget* window, bool emitOnly)
    : QObject(window)
    , window(window)
    , barHeight(barHeight)
    , buttonSize(buttonSize)
    , emitOnly(emitOnly)
    , maxSvg(new SvgWidget(window))
    , minSvg(new SvgWidget(window))
    , closeSvg(new SvgWidget(window))
    , helpSvg(new SvgWidget(window))
{
    // Must come before any setSvgFiles() call, since the icon paths name these resources.
    initCommonUiResources();
    maxSvg->setObjectName(QStringLiteral("windowMaxButton"));
    minSvg->setObjectName(QStringLiteral("windowMinButton"));
    closeSvg->setObjectName(QStringLiteral("windowCloseButton"));
    helpSvg->setObjectName(QStringLiteral("windowHelpButton"));
    maxSvg->setToolTip(tr("Max Window"));
    minSvg->setToolTip(tr("Min Window"));
    closeSvg->setToolTip(tr("Close Window"));
    // Hidden until placed: the window would otherwise show them at its top-left corner.
    for (SvgWidget* button : {maxSvg, minSvg, closeSvg, helpSvg}) {
        button->hide();
    }
}

QWidget* WindowsWindowManger::createButtonBar()
{
    auto* bar = new QWidget();
    bar->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    bar->setFixedHeight(barHeight);
    // The bar shows, from left to right, minimise, maximise and close. The layout reparents each
    // button into the bar, and show() undoes the constructor's hide().
    for (SvgWidget* button : {minSvg, maxSvg, closeSvg}) {
        button->setFixedSize(buttonSize, buttonSize);
        layout->addWidget(button);
        button->show();
    }
    connect(closeSvg, qOverload<>(&SvgWidget::clicked), this, [this]() {
        // The window is held by a QPointer, so a click after the window is gone does nothing.
        if (window != nullptr) {
            window->close();
        }
    });
    connect(maxSvg, qOverload<>(&SvgWidget::clicked), this, &WindowsWindowManger::maxWindows);
    connect(minSvg, qOverload<>(&SvgWidget::clicked), this, &WindowsWindowManger::minimize);
    return bar;
}

void WindowsWindowManger::maxOrRestoreWindow()
{
    if (window == nullptr) {
        return;
    }
    if (window->windowState().testFlag(Qt::WindowMaximized)) {
        window->showNormal();
        window->setWindowState(Qt::WindowNoState);
        return;
    }
    window->showMaximized();
    window->setWindowState(Qt::WindowMaximized);
}

void WindowsWindowManger::minimize()
{
    if (emitOnly) {
        emit min();
        return;
    }
    if (window != nullptr) {
        window->showMinimized();
    }
}

void WindowsWindowManger::maxWindows()
{
    if (emitOnly) {
        emit max();
    }
}

void WindowsWindowManger::setButtonIcons(SvgWidget* button, const QString& base, const QString& styleName)
{
    QString prefix;
    // Examples with base "windows_min_": "night" gives windows_min_night.svg and
    // windows_min_night_hover.svg. "4" gives windows_min_4.svg and windows_min_4_hover.svg. Any
    // other name, such as "2" or "day", gives windows_min_2.svg or windows_min_day.svg, with the
    // shared windows_min_hover.svg.
    if (styleName == QLatin1String("night")) {
        prefix = QStringLiteral("night_");
    } else if (styleName == QLatin1String("4")) {
        prefix = QStringLiteral("4_");
    }
    const QString folder = QString::fromLatin1(kIconFolder);
    button->setSvgFiles(folder + base + styleName + QStringLiteral(".svg"),
                        folder + base + prefix + QStringLiteral("hover.svg"));
}

void WindowsWindowManger::updateMaxButtonIcon(const QString& styleName)
{
    // A maximised window gets the window_normal_ files; any other state, or no window, gets the
    // windows_max_ files.
    const bool maximised = window != nullptr && window->windowState().testFlag(Qt::WindowMaximized);
    setButtonIcons(maxSvg, maximised ? QStringLiteral("window_normal_") : QStringLiteral("windows_max_"), styleName);
}

void WindowsWindowManger::updateButtonIcons(const QString& styleName)
{
    updateMaxButtonIcon(styleName);
    setButtonIcons(minSvg, QStringLiteral("windows_min_"), styleName);
    setButtonIcons(closeSvg, QStringLiteral("windows_close_"), styleName);
    const QString folder = QString::fromLatin1(kIconFolder);
    // The help icons are the same for every style.
    helpSvg->setSvgFiles(folder + QStringLiteral("help.svg"), folder + QStringLiteral("help_hover.svg"));
}
