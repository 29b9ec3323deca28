#include "qtreader/src/service/bookservice/NoteClock.h"

#include <limits>
#include <memory>

#include <QDateTime>
#include <gtest/gtest.h>

#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/src/service/bookservice/NoteClockDBService.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressLoadService.h"
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"

namespace {

constexpr qint64 kDay = 86400000;

qint64 fixedClock()
{
    return 5000;
}

// A device whose clock runs a day behind.
qint64 daySlowClock()
{
    return QDateTime::currentMSecsSinceEpoch() - kDay;
}

class NoteClockTest : public NoteTestHome
{
protected:
    NoteClockTest() { StressDBService().createTable(); }
    ~NoteClockTest() override
    {
        NoteClock::setDeviceClockForTest(nullptr);
        NoteClock::resetForTest();
    }

    ServiceReport m_report;
};

TEST_F(NoteClockTest, ADeviceThatNeverHadAReplyStampsWithItsOwnClockAfterWhatItSaw)
{
    NoteClock::setDeviceClockForTest(&fixedClock);
    EXPECT_EQ(NoteClock::now(), 5000);
    EXPECT_EQ(NoteClock::stampAfter(100), 5000);
    EXPECT_EQ(NoteClock::stampAfter(7000), 7001) << "never below a stamp seen for the mark";
    const qint64 largest = std::numeric_limits<qint64>::max();
    EXPECT_EQ(NoteClock::stampAfter(largest), largest) << "a stamp at the largest time stays there, never wraps";
    NoteClock::observeServerTime(QJsonValue(QStringLiteral("soon")));
    NoteClock::observeServerTime(QJsonValue(1e300));
    EXPECT_EQ(NoteClock::now(), 5000) << "a reply without a time changes nothing";
    NoteClock::observeServerTime(QJsonValue(12000.0));
    EXPECT_EQ(NoteClock::now(), 12000);
}

// Device B's clock is a day slow. B was last in touch with the service before device A changed a mark, and changes
// the mark after that without fetching: B's change is the later one, and wins, an edit or a deletion.
TEST_F(NoteClockTest, ADeviceADaySlowChangesAfterAnotherDevicesChangeAndWins)
{
    NoteClock::setDeviceClockForTest(&daySlowClock);
    auto* fetch = new StressLoadService(QStringLiteral("42"), 0, NoteServer::account(), nullptr);
    QObject::connect(fetch, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
    fetch->load();
    ASSERT_TRUE(m_report.waitFor(1));

    const struct
    {
        const char* name;
        int deleted;
        const char* server; // "start|content|deleted" without the start
    } cases[] = {
        {"an edit", 0, "B's text|0"},
        {"a deletion", 1, "B's text|1"},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start += 100;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // B's row of the mark, as it last fetched it two days ago.
        std::unique_ptr<Stress> mark = makeStress("7", "42", start, start + 3, 2, "old text");
        mark->times = now - 2 * kDay;
        mark->upload = 1;
        ASSERT_TRUE(StressDBService().saveStress(mark.get()));
        // A's change a minute ago.
        m_note.seed("42", 2, start, start + 3, now - 60000, "A's text");

        mark->content = "B's text";
        mark->deleted = test.deleted;
        mark->times = NoteClock::stampAfter(mark->times);
        mark->upload = 0;
        auto* push
            = new StressRealTimeSaveService(mark.get(), true, nullptr, QStringLiteral("42"), NoteServer::account());
        QObject::connect(push, &StressRealTimeSaveService::finish, &m_report, &ServiceReport::onFinishMark);
        const int before = m_report.entries().size();
        push->save();
        ASSERT_TRUE(m_report.waitFor(before + 1));

        EXPECT_EQ(m_note.marks("42").filter(QString::number(start)).join(QString()).section(QLatin1Char('|'), 1),
                  QString::fromLatin1(test.server));
        EXPECT_EQ(m_file.sql(QStringLiteral("SELECT content FROM StressStress WHERE startNumber = ?"),
                             {static_cast<qlonglong>(start)}),
                  test.deleted == 1 ? QStringList() : QStringList {"B's text"});
    }
}

// The offset measured from the note service's replies outlives the program: after a new start, a device a day slow
// stamps in the service's time before any reply; a device configured for another service keeps its own clock.
TEST_F(NoteClockTest, TheOffsetOutlivesANewStartOfTheProgram)
{
    NoteClock::setDeviceClockForTest(&daySlowClock);
    auto* fetch = new StressLoadService(QStringLiteral("42"), 0, NoteServer::account(), nullptr);
    QObject::connect(fetch, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
    fetch->load();
    ASSERT_TRUE(m_report.waitFor(1));

    NoteClock::resetForTest(); // the program starts again
    EXPECT_NEAR(static_cast<double>(NoteClock::now()), static_cast<double>(QDateTime::currentMSecsSinceEpoch()),
                600000.0)
        << "a new start stamps in the device's own time until a reply";

    const QString service = WebServiceConfig::noteBaseUrl();
    WebServiceConfig::setNoteService(QStringLiteral("http://127.0.0.1:1"), WebServiceConfig::noteAppId(),
                                     WebServiceConfig::noteAppKey());
    NoteClock::resetForTest();
    EXPECT_NEAR(static_cast<double>(NoteClock::now()), static_cast<double>(daySlowClock()), 600000.0)
        << "another service took this one's offset";
    WebServiceConfig::setNoteService(service, WebServiceConfig::noteAppId(), WebServiceConfig::noteAppKey());
}

// A kept offset that no reply could have measured (the reader database damaged or edited by hand) is no offset:
// the device stamps with its own clock until a reply, and never overflows.
TEST_F(NoteClockTest, AKeptOffsetNoReplyCouldGiveIsIgnored)
{
    NoteClock::setDeviceClockForTest(&fixedClock);
    const qint64 cases[] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                            4000000000000000000LL, -4000000000000000000LL};
    for (const qint64 kept : cases) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(NoteClockDBService().saveOffset(WebServiceConfig::noteBaseUrl(), kept));
        NoteClock::resetForTest(); // the program starts again
        EXPECT_EQ(NoteClock::now(), 5000);
        EXPECT_EQ(NoteClock::stampAfter(100), 5000);
    }
    // A real offset a day either way is kept as before.
    ASSERT_TRUE(NoteClockDBService().saveOffset(WebServiceConfig::noteBaseUrl(), -kDay));
    NoteClock::resetForTest();
    EXPECT_EQ(NoteClock::now(), 5000 - kDay);
}

} // namespace
