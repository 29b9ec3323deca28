/*
 * Tests TranslatePopupMap against a local LumivelServer that has translate credentials. The
 * fixture starts the server and points WebServiceConfig at it. It then builds the host, recording
 * manager, catalog, closer and map, and gives the host and closer a back-pointer to the map. The
 * show helper opens or re-shows a popup for a start number and waits for translateFinished. The
 * tests check three things: one popup per start number, pinned popups surviving a close run, and a
 * popup being deleted while its request is still pending.
 */
#include "qtreader/src/page/ui/TranslatePopupMap.h"

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/ui/TranslateUIService.h"
#include "tests/qtreader/page/ui/TranslateTestHost.h"

namespace {

// The same app id and secret go to both the server config and the client-side WebServiceConfig.
constexpr const char* kAppId = "12345678901234567";
constexpr const char* kSecret = "ABCDEFGHIJ0123456789";
// Upper bound in milliseconds for each wait on translateFinished.
constexpr int kWaitMs = 30000;
// Two distinct start numbers; the map looks popups up by start number.
constexpr qint64 kFirst = 100000000003LL;
constexpr qint64 kSecond = 100000000040LL;

class TranslatePopupMapTest : public ::testing::Test
{
protected:
    // The server config is built in an immediately invoked lambda because m_server has to be
    // constructed in the initializer list.
    TranslatePopupMapTest()
        : m_server([] {
            ServerConfig config;
            config.translateAppId = kAppId;
            config.translateSecret = kSecret;
            return config;
        }())
    { }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        addServerEndpoints(m_server);
        std::string error;
        // The server is started with port 0, and the client is pointed at whatever baseUrl reports
        // rather than at a fixed port.
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        WebServiceConfig::setTranslateService(QString::fromStdString(m_server.baseUrl()), QString::fromLatin1(kAppId),
                                              QString::fromLatin1(kSecret));
        m_area.resize(900, 700);
        // The area is shown so that popups parented to it can report isVisible.
        m_area.show();
        m_host = std::make_unique<TranslateTestHost>(m_dir.path(), QStringLiteral("2"));
        m_manager = std::make_unique<RecordingStressManager>(m_host.get());
        m_catalog.addEntry(1, "Chapter One");
        m_map = std::make_unique<TranslatePopupMap>(m_host.get(), &m_catalog, &m_closer, m_manager.get(), &m_area);
        // The host and closer get the map only after it exists, because the map's constructor
        // takes both of them.
        m_host->popups = m_map.get();
        m_closer.popups = m_map.get();
    }

    void TearDown() override
    {
        m_map.reset();
        // The global config is cleared so that later tests do not reach this test's stopped
        // server.
        WebServiceConfig::setTranslateService(QString(), QString(), QString());
    }

    // Shows the popup of a mark through the map (a new one, or the stored one at that start) and waits for its
    // translation.
    TranslateUIService* show(const std::string& word, qint64 startNumber)
    {
        // A stored mark's Stress is reused so that showTranslate sees the same mark as the stored
        // popup.
        TextStress* stored = m_host->memory.value(startNumber);
        Stress* mark
            = stored != nullptr ? stored->getStress().data() : TranslateTestHost::newMark(word, startNumber, 1);
        TranslateUIService* popup = m_map->popup(startNumber);
        std::unique_ptr<QSignalSpy> done;
        // For an existing popup, the spy is attached before showTranslate so that a finish
        // triggered by the re-show is not missed.
        if (popup != nullptr) {
            done = std::make_unique<QSignalSpy>(popup, &TranslateUIService::translateFinished);
        }
        popup = m_map->showTranslate(mark);
        if (done == nullptr) {
            // A new popup has already sent its request; its reply arrives queued, so the spy still sees it.
            done = std::make_unique<QSignalSpy>(popup, &TranslateUIService::translateFinished);
        }
        EXPECT_TRUE(done->wait(kWaitMs));
        return popup;
    }

    QTemporaryDir m_dir;
    LumivelServer m_server;
    QWidget m_area;
    std::unique_ptr<TranslateTestHost> m_host;
    std::unique_ptr<RecordingStressManager> m_manager;
    FixedCatalogService m_catalog;
    TranslatePopupCloser m_closer;
    // Declared last so that it is destroyed before the host, closer and catalog it points to.
    std::unique_ptr<TranslatePopupMap> m_map;
};

TEST_F(TranslatePopupMapTest, OneMarkHasOnePopup)
{
    TranslateUIService* first = show("hello", kFirst);
    // A repeat at the same start number returns the same popup, and a different start number
    // returns another one.
    EXPECT_EQ(show("hello", kFirst), first);
    EXPECT_NE(show("good", kSecond), first);
    EXPECT_TRUE(m_map->hasUnlockedPopup());
    EXPECT_EQ(m_map->showTranslate(nullptr), nullptr);
}

TEST_F(TranslatePopupMapTest, APinnedPopupSurvivesClosingAndUnpinningRegistersItAgain)
{
    TranslateUIService* pinned = show("hello", kFirst);
    QPointer<TranslateUIService> other = show("good", kSecond);
    // The pin control is the second SvgWidget child of the dialog.
    SvgWidget* pin = pinned->translateDialog()->findChildren<SvgWidget*>().at(1);
    QTest::mouseClick(pin, Qt::LeftButton);
    ASSERT_TRUE(pinned->isLock());

    // runClose removes only the unlocked popup, and the manager records one call for its start
    // number.
    m_closer.runClose();
    EXPECT_EQ(m_map->popup(kFirst), pinned);
    EXPECT_TRUE(pinned->translateDialog()->isVisible());
    EXPECT_EQ(m_map->popup(kSecond), nullptr);
    // Closed popups are deleted through deferred deletion, so posted DeferredDelete events are
    // flushed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(other.isNull()) << "a closed popup is deleted";
    ASSERT_EQ(m_manager->calls.size(), 1);
    EXPECT_EQ(m_manager->calls.at(0).startNumber, kSecond);
    EXPECT_FALSE(m_map->hasUnlockedPopup());
    EXPECT_FALSE(m_map->hideTranslateDialog()) << "only the pinned popup is left";

    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_FALSE(pinned->isLock());
    // The closer's types list shows what has been registered with it.
    EXPECT_EQ(m_closer.types, QList<int> {5}) << "unpinning registers close type 5 again";
    m_closer.runClose();
    EXPECT_EQ(m_map->popup(kFirst), nullptr);
    EXPECT_EQ(m_manager->calls.size(), 2);
}

TEST_F(TranslatePopupMapTest, APopupMayGoAwayWhileItsRequestRuns)
{
    // No wait here, so the popup is hidden while its request is still pending.
    QPointer<TranslateUIService> popup = m_map->showTranslate(TranslateTestHost::newMark("hello", kFirst, 1));
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(m_map->hideTranslateDialog());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    // A second popup's request completes normally after the first one's was orphaned.
    TranslateUIService* next = show("good", kSecond);
    EXPECT_EQ(next->currentItemTexts().size(), 5);
}

} // namespace
