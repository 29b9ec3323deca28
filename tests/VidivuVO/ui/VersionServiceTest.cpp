/*
 * Checks the upgrade check of VersionService against a freshly started server whose newest version
 * code each test chooses. start() configures and starts the server, points WebServiceConfig at it,
 * and builds the service for a shelf window in one theme; checkWith() installs a dialog runner,
 * starts the check, and waits until upGrade() holds the answer. The desktop opener is replaced so
 * that opened URLs are collected in m_opened, and m_dialogs counts each dialog run. TearDown waits
 * for pool work and delivers posted events before the service is reset.
 */
#include "VidivuVO/ui/VersionService.h"

#include <memory>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

// Given both to the server config and to WebServiceConfig, so the client and the server use the
// same salt.
const char* const kSalt = "version-dialog-salt-Tb6Ns2";

// The stand-in server with a chosen newest version, the desktop opener recording, and the upgrade check of a
// shelf window in the day theme.
class VersionServiceTest : public LibraryTestHome
{
protected:
    static void SetUpTestSuite() { AppResourceService::initResources(); }

    // Page styles are set up before any theme is looked up by name, and the opener records the URL
    // it gets and reports success.
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        m_themes.initPageStyles();
        DesktopUrlOpener::setOpenerForTest([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void TearDown() override
    {
        // Waits for pool work and then delivers posted events, so results still on their way are
        // handled before the service is destroyed.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
        QCoreApplication::sendPostedEvents();
        m_versions.reset();
        // Restores the normal opener only after the service is gone.
        DesktopUrlOpener::setOpenerForTest({});
        if (m_server) {
            m_server->stop();
        }
        LibraryTestHome::TearDown();
    }

    // A newest code of 74 makes the check find no newer version, while 75 and 80 make it find one;
    // the description is the text the dialog later shows.
    void start(int newest, const char* theme = "day")
    {
        ServerConfig config;
        config.signSalt = kSalt;
        config.newestVersionCode = newest;
        config.newestVersionDescription = "Pages turn faster, and the shelf remembers where you were.";
        m_server = std::make_unique<LumivelServer>(config);
        addServerEndpoints(*m_server);
        std::string error;
        ASSERT_TRUE(m_server->start(0, &error)) << error;
        // Points the client at this server's base URL.
        WebServiceConfig::set(QString::fromStdString(m_server->baseUrl()), QString::fromLatin1(kSalt));
        m_versions = std::make_unique<VersionService>(themeNamed(theme), m_config->fontFamily(), &m_window);
    }

    // Checks and waits for the answer; `act` runs while the dialog is open, when there is one.
    void checkWith(const std::function<void(QDialog*)>& act)
    {
        // The runner stands in for the modal run: it counts the dialog, shows it, and hands it to
        // the test.
        m_versions->setDialogRunner([&](QDialog* dialog) {
            ++m_dialogs;
            dialog->show();
            act(dialog);
        });
        m_versions->checkVersion();
        // upGrade() is set once the answer has been handled, so waiting on it covers both the
        // dialog case and the no-dialog case.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_versions->upGrade() != nullptr; }, 30000));
    }

    template<typename T>
    static T* child(QDialog* dialog, const char* name)
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The map's value() gives a null pointer for an unknown theme name.
    PageStyle* themeNamed(const char* name) const { return m_themes.pageStyleMap().value(QString::fromLatin1(name)); }

    BookShelfThemeService m_themes;
    std::unique_ptr<LumivelServer> m_server;
    QWidget m_window;
    std::unique_ptr<VersionService> m_versions;
    QList<QUrl> m_opened;
    int m_dialogs = 0;
};

TEST_F(VersionServiceTest, NoNewerVersionShowsNothing)
{
    start(74);
    checkWith([](QDialog*) {});
    EXPECT_FALSE(m_versions->upGrade()->hasNewVersion);
    EXPECT_EQ(m_dialogs, 0);
    // Handling a null answer does not open a dialog either.
    m_versions->loadUpGradeInfoFinish(nullptr);
    EXPECT_EQ(m_dialogs, 0);
}

// The shelf window can close while the check is on its way: the answer arriving after it is dropped, and nothing
// of it is left behind (the leak checker of the sanitizer build reports what is).
TEST_F(VersionServiceTest, AnAnswerArrivingAfterTheWindowClosedIsDropped)
{
    start(75);
    // The service is destroyed right after the request goes out; the waits below then let the late
    // answer arrive and be dropped.
    m_versions->checkVersion();
    m_versions.reset();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_dialogs, 0);
}

TEST_F(VersionServiceTest, DownloadOpensTheDownloadPageAndTheDialogStays)
{
    start(75);
    checkWith([this](QDialog* dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "upgradeDescription")->text(),
                  QStringLiteral("Pages turn faster, and the shelf remembers where you were."));
        // The dialog has a width of 400.
        EXPECT_EQ(dialog->width(), 400);
        QTest::mouseClick(child<QPushButton>(dialog, "upgradeDownload"), Qt::LeftButton);
        ASSERT_EQ(m_opened.size(), 1);
        // The download page is the site URL plus "/downloads.html", and opening it leaves the
        // dialog open.
        EXPECT_EQ(m_opened[0].toString(), WebServiceConfig::webSiteUrl() + QStringLiteral("/downloads.html"));
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(child<QPushButton>(dialog, "upgradeContinue"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        // Continue closes the dialog and accepts it.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(m_versions->dialog(), nullptr) << "the dialog is gone once it has closed";
}

TEST_F(VersionServiceTest, TheCloseIconClosesTheDialog)
{
    start(80);
    checkWith([](QDialog* dialog) {
        SvgWidget* close = child<SvgWidget>(dialog, "upgradeClose");
        // A press and a release at (8, 8) inside the close icon count as one click, and that click
        // closes the dialog.
        QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(m_opened.isEmpty());
}

// Renders the dialog in both shelf themes (into LUMIVEL_RENDER_DIR when it is set, to look at it).
TEST_F(VersionServiceTest, TheDialogRendersInTheDayAndNightThemes)
{
    const QString folder = qEnvironmentVariableIsSet("LUMIVEL_RENDER_DIR") ? qEnvironmentVariable("LUMIVEL_RENDER_DIR")
                                                                           : QString::fromStdString(m_home.path());
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        start(75, theme);
        checkWith([&](QDialog* dialog) {
            QApplication::processEvents();
            const QImage image = dialog->grab().toImage();
            // The pixel three pixels in from the left and bottom edges must have the theme's shelf
            // background.
            EXPECT_EQ(image.pixelColor(3, image.height() - 3).rgb(),
                      QColor(themeNamed(theme)->shelfBackgroundColor()).rgb());
            image.save(folder + QStringLiteral("/upgrade-") + QString::fromLatin1(theme) + QStringLiteral(".png"));
        });
        // Each pass starts a new server, so the previous one is stopped first.
        m_server->stop();
    }
}

} // namespace
