#ifndef READCORE_QTREADER_COMMON_SRC_UI_WEBENGINEVIEW_H
#define READCORE_QTREADER_COMMON_SRC_UI_WEBENGINEVIEW_H

#include <QString>
#include <QUrl>
#include <QWebEngineView>

// The address a text names: as written when it has a scheme (so "note:42" stays a "note" address), otherwise
// parsed tolerantly ("www.example.com" becomes an http address).
QUrl webAddressOf(const QString& text);

// The address as a log line may show it: scheme, host and path only. User names, ports, query strings and
// fragments are left out, because pages carry login codes in them (the QR-code login among them).
QString loggableAddress(const QString& text);

// True for an http or https address with a host: the only addresses the embedded web view hands on (to a new
// window request or to the system browser).
bool isWebAddress(const QUrl& url);

// False when the web engine would refuse to start: as root with its sandbox on, it ends the process. Disabling the
// sandbox is left to the user (QTWEBENGINE_DISABLE_SANDBOX, or "--no-sandbox" in QTWEBENGINE_CHROMIUM_FLAGS); the
// program never does it on its own, and shows no web page while this is false.
bool webEngineCanStart();

// A web view that keeps every link in the same view: a request for a new window or tab loads the link the
// pointer was over last into this view instead (only an http or https address; anything else is logged and
// ignored).
//
// Thread-safety: interface thread only.
class WebEngineView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebEngineView(QWidget* parent = nullptr);

    QString getHoveredLink() const { return hoveredLink; }

public slots:
    // The page's link-hovered notification: the link under the pointer, empty when the pointer left a link.
    void linkHovered(const QString& link);

protected:
    // Loads the hovered link here and returns no new view.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QString hoveredLink;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WEBENGINEVIEW_H
