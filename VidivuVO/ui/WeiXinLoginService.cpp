/*
 * Runs the WeChat QR-code login window and turns the redirect it reaches into one login request.
 * showLoginPage() builds a frameless dark dialog with a web view, calls newLoginPage() for a fresh
 * random state and the QR page address, loads that page and runs the dialog. Every address the
 * view reaches goes to urlChanged(), which accepts only the configured redirect address carrying a
 * code and this page's state. It then starts a WeiXinService login, whose success or failure slot
 * closes the window. installWeiXinLogin() wires a service made anew for each opening to the login
 * dialog's WeChat button.
 */
#include "VidivuVO/ui/WeiXinLoginService.h"

#include <QColor>
#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineSettings>
#include <QWidget>

#include "VidivuVO/service/WeiXinService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

namespace {

const int kWindowWidth = 450;
const int kWindowHeight = 500;
const int kTopBarHeight = 24;
const int kCloseSize = 22;
const char* const kBackground = "#333333";
const char* const kCloseIcon = ":/newbookshelf/newbookshelf/windows_close_night.svg";
const char* const kCloseHoverIcon = ":/newbookshelf/newbookshelf/windows_close_night_hover.svg";

// 128 random bits as 32 lower-case hex digits.
QString randomState()
{
    quint32 words[4];
    // system() is the operating system's generator rather than a seeded one, so one state is not
    // derived from another.
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), static_cast<int>(sizeof(words))).toHex());
}

// Percent-encodes every character outside the unreserved set first, so that the query keeps "?", "&", "=", "#"
// and "+" of the value as data.
void addEncodedItem(QUrlQuery* query, const char* key, const QString& value)
{
    // For example, the value "a&b=c" is added as "a%26b%3Dc" and survives in the query as data
    // rather than splitting it.
    query->addQueryItem(QString::fromLatin1(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

WeiXinLoginService::WeiXinLoginService(UserConfigService* userConfig, MainWindowHandler* controller)
    : m_userConfig(userConfig)
    , m_controller(controller)
{ }

WeiXinLoginService::~WeiXinLoginService()
{
    // The window normally closes before its service goes; when it has not, it must not outlive the service its
    // slots are connected to.
    if (m_dialog) {
        delete m_dialog.data();
    }
}

bool WeiXinLoginService::loginCodeOf(const QUrl& url, WeChatLoginCode* result)
{
    const QUrlQuery query(url);
    const QString codeKey = QStringLiteral("code");
    const QString stateKey = QStringLiteral("state");
    // Without a code the result is left untouched.
    if (!query.hasQueryItem(codeKey)) {
        return false;
    }
    result->code = query.queryItemValue(codeKey, QUrl::FullyDecoded);
    // hasState tells a missing state apart from an empty one: "?code=c&state=" gives hasState true
    // with an empty state, which urlChanged() rejects because its own state is not empty at that
    // point.
    result->hasState = query.hasQueryItem(stateKey);
    result->state = result->hasState ? query.queryItemValue(stateKey, QUrl::FullyDecoded) : QString();
    return true;
}

bool WeiXinLoginService::isRedirectAddress(const QUrl& url, const QUrl& redirect)
{
    // An address without a host never matches, whatever the redirect holds.
    if (!url.isValid() || !redirect.isValid() || url.host().isEmpty()) {
        return false;
    }
    // The port compared is the effective one, so that an address with its scheme's default port written out
    // still counts.
    const auto defaultPort = [](const QUrl& address) {
        const QString scheme = address.scheme().toLower();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    return url.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(redirect.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort(url)) == redirect.port(defaultPort(redirect))
        && url.path(QUrl::FullyDecoded) == redirect.path(QUrl::FullyDecoded);
}

QUrl WeiXinLoginService::newLoginPage()
{
    // A new state for each page, with m_loginStarted reset, so each page can start at most one
    // login.
    m_state = randomState();
    m_loginStarted = false;
    const QString redirect = WebServiceConfig::weChatRedirectUrl();
    // The redirect is parsed from the same string that goes into the query, so urlChanged()
    // compares against exactly what the platform was given.
    m_redirect = QUrl(redirect);
    QUrl page(WebServiceConfig::weChatOpenHost() + QStringLiteral("/connect/qrconnect"), QUrl::TolerantMode);
    QUrlQuery query;
    addEncodedItem(&query, "appid", WebServiceConfig::weChatAppId());
    addEncodedItem(&query, "redirect_uri", redirect);
    addEncodedItem(&query, "response_type", QStringLiteral("code"));
    addEncodedItem(&query, "scope", QStringLiteral("snsapi_login"));
    addEncodedItem(&query, "state", m_state);
    page.setQuery(query);
    page.setFragment(QStringLiteral("wechat_redirect"));
    m_pageUrl = page;
    return page;
}

void WeiXinLoginService::showLoginPage(PageStyle* style)
{
    Q_UNUSED(style)
    if (!webEngineCanStart()) {
        qDebug() << "WeiXinLoginService::showLoginPage: no web engine while running as root with its sandbox on";
        m_controller->showHintMessage(tr("WeChat login needs the web view, which cannot start as the root user."));
        return;
    }

    auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("weChatLoginDialog"));
    // The dialog deletes itself when it closes, so m_dialog turns null and the destructor deletes
    // only a window that is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedSize(kWindowWidth, kWindowHeight);
    dialog->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(kBackground)));
    dialog->setWindowTitle(tr("WeChat login"));
    // Frameless like the other account dialogs: dragged by its top bar.
    new WindowCommonService(dialog, kTopBarHeight, 0, true, false, dialog->size(), dialog);
    auto* layout = new QGridLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topBar = new QWidget(dialog);
    topBar->setObjectName(QStringLiteral("weChatTopBar"));
    topBar->setFixedHeight(kTopBarHeight);
    topBar->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(kBackground)));
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addStretch();
    auto* close
        = new SvgWidget(QVariant(), QString::fromLatin1(kCloseIcon), QString::fromLatin1(kCloseHoverIcon), topBar);
    close->setObjectName(QStringLiteral("weChatClose"));
    close->setFixedSize(kCloseSize, kCloseSize);
    connect(close, qOverload<>(&SvgWidget::clicked), dialog, &QDialog::accept);
    topLayout->addWidget(close);
    layout->addWidget(topBar, 0, 0);

    auto* view = new WebEngineView(dialog);
    view->setObjectName(QStringLiteral("weChatView"));
    view->setStyleSheet(QStringLiteral("background:%1;").arg(QLatin1String(kBackground)));
    view->page()->setBackgroundColor(QColor(QLatin1String(kBackground)));
    view->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // Connected before load() so that the first address the view reaches is already seen.
    connect(view, &WebEngineView::urlChanged, this, &WeiXinLoginService::urlChanged);
    layout->addWidget(view, 1, 0);

    // The state is set here, before the page loads; on a fresh service urlChanged() ignores every
    // address until then because m_state is empty.
    const QUrl page = newLoginPage();
    qDebug() << "WeiXinLoginService::showLoginPage :" << loggableAddress(page.toString());
    view->load(page);

    // Recorded before the run so the reply slots can accept the window while it is still open.
    m_dialog = dialog;
    if (m_runDialog) {
        m_runDialog(dialog);
    } else {
        dialog->exec();
    }
}

void WeiXinLoginService::urlChanged(const QUrl& url)
{
    // Only the address and never its query: it carries the code and the state.
    qDebug() << "WeiXinLoginService::urlChanged :" << loggableAddress(url.toString());
    // Once a login has started, further addresses are ignored, so a redirect reached twice sends
    // only one request.
    if (m_loginStarted || m_state.isEmpty() || !isRedirectAddress(url, m_redirect)) {
        return;
    }
    WeChatLoginCode login;
    if (!loginCodeOf(url, &login)) {
        return;
    }
    if (!login.hasState || login.state != m_state || login.code.isEmpty()) {
        qDebug() << "WeiXinLoginService::urlChanged: the redirect does not carry this page's state; ignored";
        return;
    }
    // Set before the request so that addresses reached while it is in flight start nothing more.
    m_loginStarted = true;
    auto* service = new WeiXinService(m_userConfig);
    connect(service, &WeiXinService::success, this, &WeiXinLoginService::registerSuccess);
    connect(service, &WeiXinService::fail, this, &WeiXinLoginService::registerFail);
    qDebug() << "WeiXinLoginService::urlChanged: weixinRegister";
    // Only the code goes to the service; the state has done its work once it matched.
    service->wxLogin(login.code);
}

void WeiXinLoginService::registerSuccess()
{
    qDebug() << "WeiXinLoginService::registerSuccess ";
    // Shelf painting stops before the controller restores the new user's data; the window is
    // closed last, if it is still open.
    m_controller->setShelfPaintEnabled(false);
    m_controller->initUserData();
    if (m_dialog) {
        m_dialog->accept();
    }
}

void WeiXinLoginService::registerFail(const QString& message)
{
    qDebug().noquote() << "WeiXinLoginService::registerFail message : " << message;
    // The window is closed before the hint is shown.
    if (m_dialog) {
        m_dialog->accept();
    }
    m_controller->showHintMessage(message);
}

void installWeiXinLogin(UserMainUIService* dialogs, MainWindowHandler* controller,
                        WeiXinLoginService::DialogRunner runner)
{
    // Read once at install time; every later opening uses this configuration.
    UserConfigService* const userConfig = dialogs->userConfig();
    dialogs->setWeChatOpener([userConfig, controller, runner] {
        // A service on the stack for each opening: it gets its own state and is destroyed when
        // showLoginPage() returns, after its window has closed.
        WeiXinLoginService login(userConfig, controller);
        login.setDialogRunner(runner);
        login.showLoginPage(controller->currentPageStyle());
    });
}
