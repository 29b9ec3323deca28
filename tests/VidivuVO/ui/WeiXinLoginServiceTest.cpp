/*
 * Tests the WeChat QR-code login against the fixture's server, which serves the QR page and
 * answers the login path. The tests cover four things: how a code and state are read from a
 * redirect address, which addresses a page accepts as its login, how the page address is built,
 * and the whole flow through a headless web view. Before each test the fixture points
 * WebServiceConfig's WeChat settings at that server, and it clears them afterwards. Each window is
 * driven through a dialog runner, so the test acts while the window is open. Outcomes are read
 * from the RecordingHandler's hints and restore count and from the server's request count and last
 * body for the login path.
 */
#include "VidivuVO/ui/WeiXinLoginService.h"

#include <memory>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/UserMainUIService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "tests/VidivuVO/service/AccountTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"
#include "tests/qtreader/common/ui/HeadlessWebEngine.h"

namespace {

// Path of the login request on the fixture's server; tests count the requests to it and read the
// last body it received.
const char* const kLoginPath = "/api/user/v1/wxOpenWebSiteLogin";

// Only a query item named exactly code counts. A code in the path, in the fragment or under a
// longer key such as qrcode does not, and neither does the QR page's own address. Percent-encoding
// is decoded, so A%2BB%26C gives A+B&C, and a present but empty state still sets hasState.
TEST(WeiXinLoginCodeTest, TheCodeAndStateComeFromTheQueryOnly)
{
    struct Case
    {
        const char* address;
        bool found;
        const char* code;
        bool hasState;
        const char* state;
    };
    const Case cases[] = {
        {"https://site/cb?code=ABC&state=XYZ", true, "ABC", true, "XYZ"},
        {"https://site/cb?code=ABC", true, "ABC", false, ""},
        {"https://site/cb?state=XYZ&code=A%2BB%26C", true, "A+B&C", true, "XYZ"},
        {"https://site/cb?code=ABC&state=", true, "ABC", true, ""},
        {"https://open/connect/qrconnect?appid=wx4c6e8a0b2d1f3957&redirect_uri=http%3A%2F%2Fsite%2Fcb"
         "&response_type=code&scope=snsapi_login&state=XYZ#wechat_redirect",
         false, "", false, ""},
        {"https://site/cb?qrcode=ABC&state=XYZ", false, "", false, ""},
        {"https://site/code=ABC", false, "", false, ""},
        {"https://site/cb#code=ABC&state=XYZ", false, "", false, ""},
        {"https://site/cb?state=XYZ", false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        WeChatLoginCode login;
        // ASSERT ends the test here, because the fields checked below mean nothing when the found
        // result is already wrong.
        ASSERT_EQ(WeiXinLoginService::loginCodeOf(QUrl(QString::fromLatin1(c.address)), &login), c.found);
        if (c.found) {
            EXPECT_EQ(login.code, QString::fromLatin1(c.code));
            EXPECT_EQ(login.hasState, c.hasState);
            EXPECT_EQ(login.state, QString::fromLatin1(c.state));
        }
    }
}

// The account fixture with the stand-in server playing the open platform and the web site, and a controller that
// records what the login asks of it.
class WeiXinLoginServiceTest : public AccountTestHome
{
protected:
    // Registers the app's and the common UI resources once for the whole suite, before any dialog
    // is built.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AppResourceService::initResources());
        initCommonUiResources();
    }

    void SetUp() override
    {
        AccountTestHome::SetUp();
        // Sets the WeChat base, app id and callback to the fixture's server, so the QR page loads
        // from it and only its /wxLoginCallback address can count as a login.
        WebServiceConfig::setWeChat(base(), QString::fromStdString(m_server->config().weChatAppId), callback());
    }

    void TearDown() override
    {
        // Each round delivers the deferred deletes posted before it. Repeating lets objects
        // deleted late, such as a dialog's children, go before the settings and the fixture are
        // torn down.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Empties the WeChat settings so that no later test inherits this server's addresses.
        WebServiceConfig::setWeChat(QString(), QString(), QString());
        AccountTestHome::TearDown();
    }

    QString base() const { return QString::fromStdString(m_server->baseUrl()); }
    QString callback() const { return base() + QStringLiteral("/wxLoginCallback"); }

    // Every request a login could have sent has had its answer.
    bool settled() { return QThreadPool::globalInstance()->waitForDone(30000); }

    // Runs `act` while the WeChat window is open, with its web view; the window is built by `open`.
    static void withWindow(WeiXinLoginService* login, const std::function<void(QDialog*, WebEngineView*)>& act)
    {
        // The login calls this runner with its dialog. Showing the dialog first lets the web view
        // load and paint while `act` drives it.
        login->setDialogRunner([act](QDialog* dialog) {
            dialog->show();
            auto* view = dialog->findChild<WebEngineView*>(QStringLiteral("weChatView"));
            // ASSERT inside a lambda only returns from the lambda, so `act` is skipped and the
            // test goes on with a recorded failure.
            ASSERT_NE(view, nullptr);
            act(dialog, view);
        });
    }

    // Waits until the view has loaded the stand-in QR page. REQUIRES: called before the event loop has run since
    // the view started loading, so that the end of the load is seen.
    static bool qrPageShown(WebEngineView* view)
    {
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        // Waits up to a minute for the first loadFinished. The result is true only when that load
        // succeeded and the view ended on the QR page's path, so a failed load or a redirect
        // elsewhere gives false.
        return loaded.wait(60000) && loaded.front().front().toBool()
            && view->url().path() == QLatin1String("/connect/qrconnect");
    }

    // Collects the hints, restores, theme and paint flag the login reports. GoogleTest builds a
    // new fixture for each test, so the records start empty every time.
    RecordingHandler m_handler;
};

// One login page is used throughout. Each near miss of the callback address must leave
// loginStarted false and send nothing. Then the exact address with the page's state starts one
// login, a repeat of it sends nothing more, and a new page clears the started flag.
TEST_F(WeiXinLoginServiceTest, OnlyTheConfiguredAddressWithThePagesStateStartsOneLogin)
{
    WeiXinLoginService login(m_userConfig.get(), &m_handler);
    const QString state = QUrlQuery(login.newLoginPage()).queryItemValue(QStringLiteral("state"));
    ASSERT_FALSE(state.isEmpty());
    addSecret(state);
    const QString port = QString::number(m_server->port());
    // Most cases append this exact query, so each differs from the accepted address only in host,
    // port, scheme or path.
    const QString right = QStringLiteral("?code=ABC&state=") + state;

    struct Case
    {
        const char* name;
        QString address;
    };
    const Case cases[] = {
        {"another host", QStringLiteral("http://evil.example:") + port + QStringLiteral("/wxLoginCallback") + right},
        {"another port", QStringLiteral("http://127.0.0.1:1/wxLoginCallback") + right},
        {"another scheme", QStringLiteral("https://127.0.0.1:") + port + QStringLiteral("/wxLoginCallback") + right},
        {"another path", base() + QStringLiteral("/other") + right},
        {"a longer path", callback() + QStringLiteral("/more") + right},
        {"the QR page itself", login.pageUrl().toString()},
        {"no code, a longer key", callback() + QStringLiteral("?qrcode=ABC&state=") + state},
        {"no state", callback() + QStringLiteral("?code=ABC")},
        {"another state", callback() + QStringLiteral("?code=ABC&state=0123456789abcdef0123456789abcdef")},
        {"an empty code", callback() + QStringLiteral("?code=&state=") + state},
        {"code and state in the fragment", callback() + QStringLiteral("#code=ABC&state=") + state},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Feeds the address as if the view had navigated there.
        login.urlChanged(QUrl(c.address));
        EXPECT_FALSE(login.loginStarted());
    }
    // Waits for the global thread pool to drain, so a request any case might have started has
    // reached the server before the count is read.
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_server->requestCount(kLoginPath), 0);

    // The configured address with the page's state: one login with its code, which this server never issued.
    login.urlChanged(QUrl(callback() + right));
    EXPECT_TRUE(login.loginStarted());
    // The server answers a code it never issued with an error, and that error reaches the handler
    // as its only hint. There is no restore because the login failed.
    ASSERT_TRUE(waitFor([&] { return !m_handler.hints.isEmpty(); }));
    EXPECT_EQ(m_handler.hints, QStringList {QStringLiteral("the WeChat login code is unknown, used or expired")});
    EXPECT_EQ(lastBody(kLoginPath).value(QStringLiteral("param")).toObject().value(QStringLiteral("code")),
              QStringLiteral("ABC"));
    EXPECT_EQ(m_handler.restores, 0);

    // The page has had its login.
    login.urlChanged(QUrl(callback() + right));
    // Still one request after the repeat, so a page's state serves a single login.
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_server->requestCount(kLoginPath), 1);

    // A new page starts over with a new state.
    const QString next = QUrlQuery(login.newLoginPage()).queryItemValue(QStringLiteral("state"));
    EXPECT_NE(next, state);
    // newLoginPage clears loginStarted, so a redirect with the new state can start a login again.
    EXPECT_FALSE(login.loginStarted());
    addSecret(next);
}

// For each redirect the page address is base plus /connect/qrconnect, with five query items in a
// fixed order and the wechat_redirect fragment. redirect_uri must decode back to the redirect
// exactly, even when it holds spaces, plus signs and its own query and fragment.
TEST_F(WeiXinLoginServiceTest, ThePageAddressCarriesTheRedirectAddressEncodedAndAFreshState)
{
    const QString redirects[] = {
        callback(),
        QStringLiteral("http://site.example/cb?from=shelf&lang=zh#top"),
        QStringLiteral("http://site.example/a b/c?x=1+2&y=%41&z=?#frag"),
    };
    // A state is 32 lowercase hex digits, and each new page's state must differ from every earlier
    // one collected in `states`.
    static const QRegularExpression kState(QStringLiteral("^[0-9a-f]{32}$"));
    QStringList states;
    for (const QString& redirect : redirects) {
        SCOPED_TRACE(redirect.toStdString());
        WebServiceConfig::setWeChat(base(), QString(), redirect);
        WeiXinLoginService login(m_userConfig.get(), &m_handler);
        const QUrl page = login.newLoginPage();

        EXPECT_EQ(page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(),
                  base() + QStringLiteral("/connect/qrconnect"));
        EXPECT_EQ(page.fragment(), QStringLiteral("wechat_redirect"));
        const QString encoded = page.toString(QUrl::FullyEncoded);
        // An unencoded # inside redirect_uri would add a second # and cut the query short.
        EXPECT_EQ(encoded.count(QLatin1Char('#')), 1) << encoded.toStdString();
        // A ? inside the fully encoded query would show that the redirect's own query was left
        // unencoded.
        EXPECT_EQ(page.query(QUrl::FullyEncoded).count(QLatin1Char('?')), 0) << encoded.toStdString();

        const QUrlQuery query(page);
        QStringList keys;
        for (const auto& item : query.queryItems()) {
            keys << item.first;
        }
        EXPECT_EQ(keys,
                  (QStringList {QStringLiteral("appid"), QStringLiteral("redirect_uri"),
                                QStringLiteral("response_type"), QStringLiteral("scope"), QStringLiteral("state")}));
        // FullyDecoded undoes the percent-encoding, so the value must match the redirect as given,
        // including the space and the +.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^wx[0-9a-f]{16}$"))
                        .match(query.queryItemValue(QStringLiteral("appid")))
                        .hasMatch());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("scope")), QStringLiteral("snsapi_login"));
        const QString state = query.queryItemValue(QStringLiteral("state"));
        EXPECT_TRUE(kState.match(state).hasMatch()) << state.toStdString();
        EXPECT_FALSE(states.contains(state));
        states << state;
    }
}

// Drives the real path: the login dialog's WeChat icon opens the WeChat window, the QR page's
// confirm element is clicked through JavaScript, and the page redirects to the callback. That
// redirect must send one login and close the window. With a refusal reply, the server's message
// becomes the only hint and the user stays logged out.
TEST_F(WeiXinLoginServiceTest, ConfirmingOnTheStandInPageLogsInOnceOrShowsTheFailureAndClosesTheWindow)
{
    struct Case
    {
        const char* name;
        const char* reply; // what the login request answers; null: the server decides
        const char* hint;
    };
    const Case cases[] = {
        {"the server takes the code", nullptr, nullptr},
        {"the server refuses it", R"({"statusCode":914,"msg":"the code has expired"})", "the code has expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetUser(currentUser());
        RecordingHandler handler;
        if (c.reply != nullptr) {
            // A fixed reply for the login path replaces the server's own answer until clearFault
            // at the end of the case.
            answer(kLoginPath, c.reply);
        }
        // Requests are counted from here, because the server's count keeps the earlier case's
        // requests.
        const int requestsBefore = m_server->requestCount(kLoginPath);

        // Opened from the login dialog's WeChat button.
        UserMainUIService dialogs(m_config.get(), m_userConfig.get(), &handler);
        QList<QUrl> reached;
        bool repeated = false;
        bool closed = false;
        installWeiXinLogin(&dialogs, &handler, [&](QDialog* dialog) {
            dialog->show();
            // QPointer becomes null if the dialog is deleted, so the wait below ends either when
            // the window is deleted or when it is hidden.
            QPointer<QDialog> window = dialog;
            auto* view = dialog->findChild<WebEngineView*>(QStringLiteral("weChatView"));
            ASSERT_NE(view, nullptr);
            // The dialog is the connection's context object, so the connection ends when the
            // window is destroyed.
            QObject::connect(view, &WebEngineView::urlChanged, dialog, [&reached, &repeated, view](const QUrl& url) {
                reached << url;
                // The same redirect once more, through the view's own notification: it must send nothing.
                if (url.path() == QLatin1String("/wxLoginCallback") && !repeated) {
                    repeated = true;
                    // Emitting from inside the handler re-enters this lambda. `repeated` is set
                    // first, so the repeat happens exactly once.
                    emit view->urlChanged(url);
                }
            });
            ASSERT_TRUE(qrPageShown(view));
            view->page()->runJavaScript(QStringLiteral("document.getElementById('confirm').click();"));
            closed = QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 60000);
        });
        // The outer login dialog is run by clicking its WeChat icon, and the WeChat runner above
        // is then reached from within that click.
        dialogs.setDialogRunner([](QDialog* dialog) {
            dialog->show();
            auto* weChat = dialog->findChild<SvgWidget*>(QStringLiteral("weChatIcon"));
            ASSERT_NE(weChat, nullptr);
            QTest::mouseClick(weChat, Qt::LeftButton);
        });
        dialogs.showLoginDialog();
        QStringList paths;
        for (const QUrl& url : reached) {
            paths << url.path();
        }
        EXPECT_TRUE(closed) << "the view reached " << paths.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(settled());
        // Delivers the events the finished requests posted back to this thread, so the handler has
        // received the login's result before it is checked.
        QCoreApplication::sendPostedEvents();

        // Exactly one login, with the code of the address the stand-in page redirected to.
        EXPECT_EQ(m_server->requestCount(kLoginPath) - requestsBefore, 1);
        QUrl redirect;
        // The last callback address reached is kept; both notifications carry the same address.
        for (const QUrl& url : reached) {
            if (url.path() == QLatin1String("/wxLoginCallback")) {
                redirect = url;
            }
        }
        ASSERT_TRUE(redirect.isValid());
        const QString code = QUrlQuery(redirect).queryItemValue(QStringLiteral("code"));
        const QString state = QUrlQuery(redirect).queryItemValue(QStringLiteral("state"));
        addSecret(code);
        addSecret(state);
        EXPECT_EQ(lastBody(kLoginPath).value(QStringLiteral("param")).toObject().value(QStringLiteral("code")), code);
        EXPECT_FALSE(code.isEmpty());

        EXPECT_TRUE(repeated);
        if (c.hint == nullptr) {
            // Success means exactly one restore, painting turned off, no hint, and a logged-in
            // user with the server's nickname.
            EXPECT_EQ(handler.restores, 1);
            EXPECT_FALSE(handler.paintEnabled);
            EXPECT_TRUE(handler.hints.isEmpty()) << handler.hints.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(currentUser()->nickName, QStringLiteral("WeChat user"));
            EXPECT_NE(currentUser()->userId, User::NoneLoginUserId);
            addSecret(currentUser()->userToken);
        } else {
            EXPECT_EQ(handler.restores, 0);
            EXPECT_EQ(handler.hints, QStringList {QString::fromLatin1(c.hint)});
            EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
        }
        // Removes the fixed reply so that the next case gets the server's own answer.
        m_server->clearFault(kLoginPath);
    }
}

// In both themes the window is 450 by 500 and keeps fixed dark colours once its page has painted.
// Its close icon ends it, the window deletes itself, and the handler receives no hint and no
// restore.
TEST_F(WeiXinLoginServiceTest, TheWindowIsDarkInEveryThemeAndClosesFromItsButton)
{
    const char* const themes[] = {"day", "night"};
    for (const char* theme : themes) {
        SCOPED_TRACE(theme);
        m_handler.theme = QString::fromLatin1(theme);
        WeiXinLoginService login(m_userConfig.get(), &m_handler);
        QImage shot;
        withWindow(&login, [&](QDialog* dialog, WebEngineView* view) {
            ASSERT_TRUE(qrPageShown(view));
            EXPECT_EQ(dialog->size(), QSize(450, 500));
            // The page has painted once the white ground of its QR picture is on screen.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Samples every second pixel in each direction: 450 by 500 gives 225 by 250,
                    // or 56,250 samples. More than 2000 white samples means the QR picture's
                    // ground is showing.
                    shot = dialog->grab().toImage();
                    int white = 0;
                    for (int y = 0; y < shot.height(); y += 2) {
                        for (int x = 0; x < shot.width(); x += 2) {
                            white += shot.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
                        }
                    }
                    return white > 2000;
                },
                60000));
            auto* close = dialog->findChild<SvgWidget*>(QStringLiteral("weChatClose"));
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        });
        login.showLoginPage(m_handler.currentPageStyle());
        // Delivers pending deferred deletes, so the window's own deletion has happened before
        // dialog() is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(login.dialog(), nullptr) << "the window deletes itself when it closes";
        ASSERT_FALSE(shot.isNull());
        // Fixed colours: the top bar and the page around the QR code are #333333 whatever the theme.
        EXPECT_EQ(shot.pixelColor(5, 5), QColor(QStringLiteral("#333333")));
        EXPECT_EQ(shot.pixelColor(20, 480), QColor(QStringLiteral("#333333")));
        // Saves each theme's grab under the build's artifact folder so it can be inspected by eye.
        const QString artefact = QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/wechat-login-") + QLatin1String(theme)
            + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(artefact)) << artefact.toStdString();
        EXPECT_TRUE(m_handler.hints.isEmpty());
        EXPECT_EQ(m_handler.restores, 0);
    }
}

// Runs only as root. With both sandbox variables cleared, the engine's sandbox refusal applies,
// and the login must show no window and give exactly one hint instead.
TEST_F(WeiXinLoginServiceTest, AsRootWithTheEnginesSandboxOnTheWindowIsReplacedByAHint)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only the root user meets the engine's sandbox refusal";
    }
    // Both variables are saved here and put back straight after the call, so the headless settings
    // still hold for the tests that follow.
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    WeiXinLoginService login(m_userConfig.get(), &m_handler);
    bool opened = false;
    login.setDialogRunner([&opened](QDialog*) { opened = true; });
    login.showLoginPage(m_handler.currentPageStyle());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    EXPECT_FALSE(opened);
    EXPECT_EQ(m_handler.hints.size(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    prepareHeadlessWebEngine();
    // AA_ShareOpenGLContexts must be set before QApplication is created, so this comes first,
    // after the headless preparation.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The web engine's own files stay in a folder of this run: the tests move the home folder.
    QTemporaryDir engineData;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    // Storage and cache live under the temporary folder, which is removed when main returns.
    // Cookies are never persisted and the HTTP cache stays in memory, so no engine state outlives
    // the run or follows the moved home folder.
    profile->setPersistentStoragePath(engineData.filePath(QStringLiteral("storage")));
    profile->setCachePath(engineData.filePath(QStringLiteral("cache")));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
