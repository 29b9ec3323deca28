#ifndef READCORE_VIDIVUVO_UI_WEIXINLOGINSERVICE_H
#define READCORE_VIDIVUVO_UI_WEIXINLOGINSERVICE_H

#include <functional>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class MainWindowHandler;
class UserConfigService;
class UserMainUIService;
struct PageStyle;

// The code and state of a login redirect, as its query carries them (decoded).
struct WeChatLoginCode
{
    QString code;
    QString state;
    bool hasState = false;
};

// The WeChat QR-code login: a small dark window that shows the open platform's QR page in the embedded web view.
// After the user has confirmed on the phone, the platform sends the view to the configured redirect address with
// a one-time code and the page's state in the query; that address, and only that one, starts one login with the
// code at the product's web service (WeiXinService), which answers like a password login. A success restores and
// synchronises the new current user through the controller; a failure shows its message as a hint. Either closes
// the window.
//
// Every opened page gets a new random state that the redirect must carry back, and starts at most one login. The
// code, the state and the reply's token are never logged: addresses are logged with scheme, host and path only.
//
// Thread-safety: interface thread only; WeiXinService's signals arrive queued from the request's thread.
// Ownership: the user configuration and the controller are borrowed and outlive this object; the dialog deletes
// itself when it closes. A reply that comes after this object has gone is dropped (its effect on the current user
// still takes place).
class WeiXinLoginService : public QObject
{
    Q_OBJECT
public:
    // How the built dialog is run: exec() by default. Tests install a runner that drives the open dialog.
    using DialogRunner = std::function<void(QDialog* dialog)>;

    WeiXinLoginService(UserConfigService* userConfig, MainWindowHandler* controller);
    ~WeiXinLoginService() override;
    Q_DISABLE_COPY(WeiXinLoginService)

    // The code of an address whose query holds a "code" item (and its "state" when there is one); false when it
    // holds none, as the QR page itself and the platform's other pages do.
    static bool loginCodeOf(const QUrl& url, WeChatLoginCode* result);
    // True when `url` names the same place as `redirect`: equal scheme, host, port and path (query and fragment
    // aside).
    static bool isRedirectAddress(const QUrl& url, const QUrl& redirect);

    // Builds the window, loads the login page and runs the window; returns when it has closed. The style is
    // accepted and not used: the window keeps its fixed dark colours. Without a web engine (see
    // webEngineCanStart) it shows a hint instead.
    void showLoginPage(PageStyle* style);

    // A new page: a new state, no login started yet. Returns the page's address on the configured open platform,
    // "/connect/qrconnect" with the application id, the redirect address (percent-encoded), response type "code",
    // scope "snsapi_login" and the state, and the fragment "wechat_redirect".
    QUrl newLoginPage();

    // The page's address of the page built last, and whether that page has started its login.
    QUrl pageUrl() const { return m_pageUrl; }
    bool loginStarted() const { return m_loginStarted; }
    // The open window; null once it has closed.
    QDialog* dialog() const { return m_dialog; }

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

public slots:
    // Every address the view reaches.
    void urlChanged(const QUrl& url);
    void registerSuccess();
    void registerFail(const QString& message);

private:
    UserConfigService* const m_userConfig;
    MainWindowHandler* const m_controller;
    QPointer<QDialog> m_dialog;
    QUrl m_pageUrl;
    QUrl m_redirect;
    QString m_state;
    bool m_loginStarted = false;
    DialogRunner m_runDialog;
};

// Lets the login dialog's WeChat button open the WeChat login: a WeiXinLoginService for the time its window is
// open, in the controller's current shelf theme. `runner` (tests) runs its window in place of exec().
void installWeiXinLogin(UserMainUIService* dialogs, MainWindowHandler* controller,
                        WeiXinLoginService::DialogRunner runner = WeiXinLoginService::DialogRunner());

#endif // READCORE_VIDIVUVO_UI_WEIXINLOGINSERVICE_H
