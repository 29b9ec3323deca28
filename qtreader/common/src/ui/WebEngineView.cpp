/*
 * Decides which texts count as web addresses and how they appear in logs, and gives the view its
 * same-view link handling. linkHovered() records the last hovered link. When the page asks for a
 * new window, createWindow() parses that link with webAddressOf(), keeps it only if isWebAddress()
 * accepts it, and loads it in place.
 */
#include "qtreader/common/src/ui/WebEngineView.h"

#include <unistd.h>

#include <QDebug>

QUrl webAddressOf(const QString& text)
{
    QUrl url(text);
    if (url.scheme().isEmpty()) {
        url = QUrl::fromUserInput(text);
    }
    return url;
}

QString loggableAddress(const QString& text)
{
    return QUrl(text).toString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool webEngineCanStart()
{
    // Any non-root effective user can start the engine; for root, either environment setting is
    // enough.
    if (geteuid() != 0) {
        return true;
    }
    return !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--no-sandbox"));
}

WebEngineView::WebEngineView(QWidget* parent)
    : QWebEngineView(parent)
{ }

void WebEngineView::linkHovered(const QString& link)
{
    hoveredLink = link;
    qDebug() << "linkHovered : " << loggableAddress(link);
}

QWebEngineView* WebEngineView::createWindow(QWebEnginePage::WebWindowType type)
{
    Q_UNUSED(type)
    qDebug() << "createWindow : " << loggableAddress(hoveredLink);
    const QUrl url = webAddressOf(hoveredLink);
    // An empty hovered link, left after the pointer moved off a link, parses to an invalid address
    // and is rejected here.
    if (!isWebAddress(url)) {
        qDebug() << "WebEngineView::createWindow not a web address, ignored : " << loggableAddress(hoveredLink);
        return nullptr;
    }
    // Returning null after loading means no second view is created; this view serves the request.
    load(url);
    return nullptr;
}
