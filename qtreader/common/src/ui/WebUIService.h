#ifndef READCORE_QTREADER_COMMON_SRC_UI_WEBUISERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_WEBUISERVICE_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

struct PageStyle;
class QDialog;
class QWebChannel;
class QWidget;
class WebEngineView;

// A web page in a modal frameless dialog with a small tool bar (open in the system browser, back, forward) and
// the window buttons, styled by the page style. `currentUrl` follows every address change of the view, so the
// browser button opens the page the user sees; only http and https addresses are handed to the browser. When
// the page's renderer process dies the page is reloaded from the event loop, at most three times for one
// address.
//
// Thread-safety: interface thread only.
// Ownership: the dialog (with the view, its page and the tool bar) belongs to the dialog parent while it runs
// and is deleted when showWebDialog() returns; the web channel belongs to the service.
class WebUIService : public QObject
{
    Q_OBJECT
public:
    WebUIService(const QString& url, QWidget* dialogParent, int minimumWidth, int minimumHeight,
                 QObject* parent = nullptr);
    ~WebUIService() override;
    Q_DISABLE_COPY(WebUIService)

    // Builds the dialog, loads `url` and runs the dialog modally; returns when it is closed. A null style uses
    // the reader's default theme ("2").
    void showWebDialog(PageStyle* style);
    // Everything showWebDialog() does except the modal run: the new dialog, not yet shown (owned by the dialog
    // parent, or by the caller without one).
    QDialog* createWebDialog(PageStyle* style);
    // The tool-bar strip of `dialog` (called by createWebDialog()).
    QWidget* createToolBar(QWidget* dialog, PageStyle* style);
    // The view reloads its current page.
    void reloadPage();

    QString getCurrentUrl() const { return currentUrl; }
    WebEngineView* getView() const { return view; }
    // Reloads after renderer crashes since the address last changed.
    int getCrashReloads() const { return m_crashReloads; }

public slots:
    void onUrlChanged(const QUrl& url);
    // Schedules one reload (0 ms timer) unless this address has been reloaded three times already.
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    // Opens `currentUrl` in the system browser when it is an http or https address; anything else is logged.
    void openBrower();
    void back();
    void forward();

private:
    QString url;
    int minimumWidth;
    int minimumHeight;
    QPointer<QWidget> toolBar;
    QPointer<WebEngineView> view;
    QPointer<QWebEnginePage> page;
    QPointer<QWidget> frame;
    QPointer<QWidget> dialogParent;
    QString currentUrl;
    QWebChannel* m_channel = nullptr;
    int m_crashReloads = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WEBUISERVICE_H
