/*
 * Builds and runs a modal web dialog around one WebEngineView. createWebDialog() nests the tool
 * bar from createToolBar() and the view in a bordered frame inside a translucent dialog. It wires
 * the view's address changes, link hovers and renderer crashes to this service, then starts
 * loading `url`. The widgets are held through QPointers, so slots that run after the dialog is
 * gone find them null. `currentUrl` and `m_crashReloads` are the state that onUrlChanged(),
 * renderProcessTerminated() and openBrower() share.
 */
#include "qtreader/common/src/ui/WebUIService.h"

#include <QCursor>
#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineSettings>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/DialogParts.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"

namespace {

// Reloads after renderer crashes for one address; a page that keeps killing its renderer is left alone then.
const int kMaxCrashReloads = 3;

} // namespace

WebUIService::WebUIService(const QString& url, QWidget* dialogParent, int minimumWidth, int minimumHeight,
                           QObject* parent)
    : QObject(parent)
    , url(url)
    , minimumWidth(minimumWidth)
    , minimumHeight(minimumHeight)
    , dialogParent(dialogParent)
    , currentUrl(url)
    , m_channel(new QWebChannel(this))
{ }

WebUIService::~WebUIService() = default;

void WebUIService::showWebDialog(PageStyle* style)
{
    // Held by a QPointer because the dialog may be deleted while exec() runs, for instance
    // together with its parent; deleting the then-null pointer does nothing.
    QPointer<QDialog> dialog = createWebDialog(style);
    dialog->exec();
    delete dialog.data();
}

QDialog* WebUIService::createWebDialog(PageStyle* style)
{
    // Both builders resolve a null style the same way, so createToolBar() also works when called
    // on its own.
    style = pageStyleOrDefault(style);
    auto* dialog = new QDialog(dialogParent);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);
    dialog->setMinimumSize(minimumWidth, minimumHeight);

    // The 5-pixel outer margin leaves a strip of the translucent dialog background around the
    // bordered frame.
    auto* outer = new QGridLayout(dialog);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);
    frame = new QWidget();
    frame->setObjectName(QStringLiteral("webFrame"));
    auto* inner = new QGridLayout(frame);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    outer->addWidget(frame);

    // Lives as long as the dialog.
    new WindowCommonService(dialog, 30, 5, true, false, QSize(minimumWidth, minimumHeight), dialog);

    inner->addWidget(createToolBar(dialog, style), 0, 0);

    // This setting applies to the whole application, not just this dialog.
    QNetworkProxyFactory::setUseSystemConfiguration(false);

    // This parent lasts only until inner->addWidget() below reparents the view into the frame.
    view = new WebEngineView(dialogParent);
    view->setObjectName(QStringLiteral("webView"));
    page = new QWebEnginePage(view);
    connect(view, &QWebEngineView::urlChanged, this, &WebUIService::onUrlChanged);

    QWebEngineSettings::defaultSettings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    QWebEngineSettings::globalSettings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    view->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);

    page->setWebChannel(m_channel);
    view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    // Feeds hovered links to the view, so its createWindow() has a link to load.
    connect(page, &QWebEnginePage::linkHovered, view, &WebEngineView::linkHovered);
    connect(view, &QWebEngineView::renderProcessTerminated, this, &WebUIService::renderProcessTerminated);

    inner->addWidget(view, 1, 0);
    // Loading starts before exec(); urlChanged then keeps currentUrl up to date.
    view->load(QUrl(url));

    // The tool bar's own sheet, with border:none, takes precedence inside the tool bar over the
    // frame's QWidget border rule set next.
    toolBar->setStyleSheet(
        QStringLiteral("QWidget { background:%1; border:none;border-radius:0px; }").arg(style->toolbarBackgroundColor));
    frame->setStyleSheet(QStringLiteral("QWidget { border:1px solid #B1B1B1; border-radius:0px; }"));
    return dialog;
}

QWidget* WebUIService::createToolBar(QWidget* dialog, PageStyle* style)
{
    style = pageStyleOrDefault(style);
    toolBar = new QWidget();
    toolBar->setObjectName(QStringLiteral("webToolBar"));
    toolBar->setFixedHeight(24);
    auto* layout = new QHBoxLayout(toolBar);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->setSpacing(5);

    // %1 and %4 are the normal and hover radius (both "0"); %2 and %3 are the hover background and
    // text colours from the style.
    const QString buttonStyle
        = QStringLiteral("QPushButton { background : transparent; border:none; border-radius:%1px; padding-left:3px; "
                         "padding-right:3px; }                           QPushButton:hover { background : %2; "
                         "color:%3; border:none; border-radius:%4px;  padding-left:3px; padding-right:3px;  }")
              .arg(QStringLiteral("0"), style->selectedColor, style->selectedTextColor, QStringLiteral("0"));
    qDebug() << "buttonStyle : " << buttonStyle;

    struct ToolButton
    {
        QString name;
        QString text;
        void (WebUIService::*slot)();
    };
    // Each entry holds an object name, a translated label and the member slot its click calls; the
    // bar shows the buttons in this order.
    const ToolButton buttons[] = {
        {QStringLiteral("browerButton"), tr("BrowerReading"), &WebUIService::openBrower},
        {QStringLiteral("backButton"), tr("Back"), &WebUIService::back},
        {QStringLiteral("forwardButton"), tr("Forward"), &WebUIService::forward},
    };
    for (const ToolButton& entry : buttons) {
        auto* button = new QPushButton(entry.text);
        button->setObjectName(entry.name);
        button->setFixedHeight(20);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle);
        connect(button, &QPushButton::clicked, this, entry.slot);
        layout->addWidget(button);
    }
    layout->addStretch();

    // A child of the dialog, so it is deleted with the dialog.
    auto* windowButtons = new WindowsWindowManger(22, 20, dialog, false);
    QWidget* buttonBar = windowButtons->createButtonBar();
    windowButtons->updateButtonIcons(style->key);
    layout->addWidget(buttonBar, 0, Qt::AlignRight | Qt::AlignTop);
    return toolBar;
}

void WebUIService::reloadPage()
{
    if (view != nullptr) {
        view->reload();
    }
}

void WebUIService::onUrlChanged(const QUrl& address)
{
    const QString text = address.toString();
    // A new address resets the count. Three crashes on page A stop the reloading of A, but after
    // navigating to B, B gets three reloads of its own.
    if (text != currentUrl) {
        m_crashReloads = 0;
    }
    currentUrl = text;
}

void WebUIService::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    qDebug() << "WebUIService::renderProcessTerminated status : " << status << " exitCode : " << exitCode;
    // With kMaxCrashReloads at 3, crashes one to three each queue a reload and raise the count to
    // 3; a fourth crash only logs.
    if (m_crashReloads >= kMaxCrashReloads) {
        qDebug() << "WebUIService::renderProcessTerminated no more reloads for " << loggableAddress(currentUrl);
        return;
    }
    ++m_crashReloads;
    // The reload is queued on the event loop instead of running inside the view's termination
    // notification.
    QTimer::singleShot(0, this, &WebUIService::reloadPage);
}

void WebUIService::openBrower()
{
    const QUrl address = webAddressOf(currentUrl);
    if (!isWebAddress(address)) {
        // Only the scheme is logged, so no part of the address itself reaches the log.
        qDebug() << "WebUIService::openBrower not a web address, not opened : " << address.scheme();
        return;
    }
    DesktopUrlOpener::openUrl(address);
}

void WebUIService::back()
{
    if (view != nullptr) {
        view->back();
    }
}

void WebUIService::forward()
{
    if (view != nullptr) {
        view->forward();
    }
}
