#include "qtreader/common/src/ui/WebUIService.h"

#include <signal.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/common/ui/HeadlessWebEngine.h"
#include "tests/support/TestFiles.h"

namespace {

// A tiny web server on 127.0.0.1: "/a" links to "/b" and "/c"; every other path is a small page of its own.
class PageServer : public QObject
{
public:
    PageServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket]() { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_listening; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    static void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.left(request.indexOf('\r')).split(' ');
        const QByteArray path = words.size() > 1 ? words.at(1) : QByteArray("/");
        QByteArray body;
        QByteArray status = "200 OK";
        if (path == "/a") {
            body = "<html><body><a id='b' href='/b'>to b</a> <a id='c' href='/c'>to c</a></body></html>";
        } else if (path == "/favicon.ico") {
            status = "404 Not Found";
        } else {
            body = "<html><head><title>" + path + "</title></head><body>" + path + "</body></html>";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
};

PageStyle testStyle()
{
    PageStyle style;
    style.key = QStringLiteral("2");
    style.selectedColor = QStringLiteral("#85C253");
    style.selectedTextColor = QStringLiteral("#353535");
    style.toolbarBackgroundColor = QStringLiteral("#F0F0F0");
    return style;
}

// A dialog on the start page "/a", shown without its modal run; every address handed to the desktop is
// recorded.
class WebUIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        DesktopUrlOpener::setOpenerForTest([this](const QUrl& url) {
            opened << url;
            return true;
        });
        style = testStyle();
        service = new WebUIService(server.url("/a"), &parent, 400, 300, &parent);
        dialog = service->createWebDialog(&style);
        view = service->getView();
        ASSERT_NE(view, nullptr);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        dialog->show();
        ASSERT_TRUE(loaded.wait(60000));
        ASSERT_TRUE(loaded.first().first().toBool());
    }

    void TearDown() override { DesktopUrlOpener::setOpenerForTest({}); }

    // Clicks a tool-bar button and waits until `currentUrl` is `expected`.
    bool clickAndWaitFor(const QString& button, const QString& expected)
    {
        auto* pushButton = dialog->findChild<QPushButton*>(button);
        if (pushButton == nullptr) {
            return false;
        }
        pushButton->click();
        return QTest::qWaitFor([&]() { return service->getCurrentUrl() == expected; }, 30000);
    }

    // Follows the link with the given id on the current page.
    bool followLink(const QString& id, const QString& expected)
    {
        view->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(id));
        return QTest::qWaitFor([&]() { return service->getCurrentUrl() == expected; }, 30000);
    }

    PageServer server;
    QWidget parent;
    PageStyle style;
    WebUIService* service = nullptr;
    QDialog* dialog = nullptr;
    WebEngineView* view = nullptr;
    QList<QUrl> opened;
};

TEST_F(WebUIServiceTest, DialogAndToolBar)
{
    EXPECT_EQ(dialog->parent(), &parent);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog->minimumSize(), QSize(400, 300));
    EXPECT_EQ(service->getCurrentUrl(), server.url("/a"));

    const char* names[] = {"browerButton", "backButton", "forwardButton"};
    const char* texts[] = {"BrowerReading", "Back", "Forward"};
    for (int i = 0; i < 3; ++i) {
        auto* button = dialog->findChild<QPushButton*>(QLatin1String(names[i]));
        ASSERT_NE(button, nullptr) << names[i];
        EXPECT_EQ(button->text(), QLatin1String(texts[i]));
        EXPECT_EQ(button->maximumHeight(), 20);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        // Transparent until hovered; the hover rule carries the theme's colours.
        EXPECT_TRUE(button->styleSheet().startsWith(QStringLiteral("QPushButton { background : transparent;")));
        EXPECT_TRUE(
            button->styleSheet().contains(QStringLiteral("QPushButton:hover { background : #85C253; color:#353535;")));
    }
    auto* toolBar = dialog->findChild<QWidget*>(QStringLiteral("webToolBar"));
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->maximumHeight(), 24);
    EXPECT_EQ(toolBar->styleSheet(), QStringLiteral("QWidget { background:#F0F0F0; border:none;border-radius:0px; }"));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("windowCloseButton")), nullptr);
}

TEST_F(WebUIServiceTest, CurrentUrlFollowsNavigationAndTheBrowserOpensIt)
{
    ASSERT_TRUE(followLink("b", server.url("/b")));
    ASSERT_TRUE(clickAndWaitFor("browerButton", server.url("/b")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(server.url("/b")));

    // (A page-initiated navigation without a user gesture would be skipped by the history; load from the
    // outside instead.)
    view->load(QUrl(server.url("/c")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service->getCurrentUrl() == server.url("/c"); }, 30000));
    ASSERT_TRUE(clickAndWaitFor("backButton", server.url("/b")));
    ASSERT_TRUE(clickAndWaitFor("forwardButton", server.url("/c")));
}

TEST_F(WebUIServiceTest, OnlyWebAddressesGoToTheDesktop)
{
    TempFolder folder;
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(folder.writeFile("page.html", "<p>local</p>")));
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->load(local);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service->getCurrentUrl() == local.toString(); }, 30000));
    dialog->findChild<QPushButton*>(QStringLiteral("browerButton"))->click();

    for (const char* address : {"lumivel-note:42", "javascript:alert(1)", "mailto:someone@example.com", ""}) {
        service->onUrlChanged(QUrl(QString::fromLatin1(address)));
        service->openBrower();
    }
    EXPECT_TRUE(opened.isEmpty());
}

// Exposes the new-window request of the view.
class RequestingView : public WebEngineView
{
public:
    using WebEngineView::createWindow;
};

TEST_F(WebUIServiceTest, NewWindowRequestsLoadOnlyAHoveredWebLink)
{
    RequestingView requesting;
    QSignalSpy urlChanges(&requesting, &QWebEngineView::urlChanged);
    requesting.linkHovered(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(requesting.createWindow(QWebEnginePage::WebBrowserTab), nullptr);
    requesting.linkHovered(QStringLiteral("lumivel-note:42"));
    EXPECT_EQ(requesting.createWindow(QWebEnginePage::WebBrowserTab), nullptr);
    // No link hovered: nothing is loaded.
    requesting.linkHovered(QString());
    EXPECT_EQ(requesting.createWindow(QWebEnginePage::WebBrowserWindow), nullptr);
    EXPECT_TRUE(urlChanges.isEmpty());
    EXPECT_TRUE(requesting.url().isEmpty());

    requesting.linkHovered(server.url("/c"));
    EXPECT_EQ(requesting.getHoveredLink(), server.url("/c"));
    EXPECT_EQ(requesting.createWindow(QWebEnginePage::WebBrowserTab), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return requesting.url() == QUrl(server.url("/c")); }, 30000));
}

// Login pages carry codes in their query strings: the log shows a link's scheme, host and path only.
TEST(WebEngineViewLog, LinksAreLoggedWithoutUserPortQueryOrFragment)
{
    const struct
    {
        const char* link;
        const char* logged;
    } kCases[] = {
        {"https://user:secret@login.example.com:8443/qr/confirm?code=123#token=123",
         "https://login.example.com/qr/confirm"},
        {"lumivel-note:42?code=123", "lumivel-note:42"},
        {"http://127.0.0.1/", "http://127.0.0.1/"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(loggableAddress(QString::fromUtf8(c.link)).toStdString(), c.logged);
    }

    PageServer server;
    ASSERT_TRUE(server.isListening());
    const QString login = server.url("/qr?code=123");
    RequestingView view;
    MessageCapture capture;
    view.linkHovered(QString::fromUtf8(kCases[0].link)); // hovered only: nothing leaves this machine
    view.linkHovered(QStringLiteral("lumivel-note:42?code=123"));
    view.createWindow(QWebEnginePage::WebBrowserTab); // not a web address: not loaded
    view.linkHovered(login);
    view.createWindow(QWebEnginePage::WebBrowserTab);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return view.url() == QUrl(login); }, 30000));

    const QString log = capture.messages().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("login.example.com/qr/confirm"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("http://127.0.0.1/qr"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("123"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << log.toStdString();
}

TEST_F(WebUIServiceTest, APageOpeningANewWindowReplacesItselfWithTheHoveredLink)
{
    view->linkHovered(server.url("/c"));
    view->page()->runJavaScript(QStringLiteral("window.open('/b', '_blank');"));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return service->getCurrentUrl() == server.url("/c"); }, 30000));
}

TEST_F(WebUIServiceTest, ARendererCrashReloadsAFewTimesOnly)
{
    qRegisterMetaType<QWebEnginePage::RenderProcessTerminationStatus>();
    const qint64 pid = view->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    QSignalSpy terminated(view, &QWebEngineView::renderProcessTerminated);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(terminated.wait(30000));
    // The reload is scheduled from the event loop and brings up a new renderer.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return loaded.count() > 0; }, 60000));
    EXPECT_EQ(service->getCrashReloads(), 1);
    EXPECT_GT(view->page()->renderProcessPid(), 0);

    loaded.clear();
    for (int i = 0; i < 5; ++i) {
        service->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 1);
    }
    EXPECT_EQ(service->getCrashReloads(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return loaded.count() > 0; }, 60000));

    // A new address starts the count again.
    view->load(QUrl(server.url("/b")));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return service->getCurrentUrl() == server.url("/b"); }, 30000));
    EXPECT_EQ(service->getCrashReloads(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    prepareHeadlessWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
