/*
 * Tests StressRealTimeSaveService, which writes one mark's row, pushes that mark to the note
 * service, and reports through finish. The fixture gives each push a ConfigCoreService backed by
 * an INI file in the test folder, plus a StressDBService whose table it creates. start() connects
 * finish to a ServiceReport, and push() waits for the next report. The cases cover conflicts with
 * a change the service already holds, the id and time an answered push records, row updates and
 * deletions, each failure kind, a long note, and the row written before the answer and after the
 * book closes.
 */
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"

#include <future>
#include <memory>
#include <optional>

#include <QSettings>
#include <gtest/gtest.h>

#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"

namespace {

// The push endpoint: faults are set on it and its request count is watched.
const char* const kPush = "/reader/bookmark/pushMark_new.shtml";

class StressRealTimeSaveServiceTest : public NoteTestHome
{
protected:
    // The configuration for user 7 reads and writes ReaderConfig.ini in the test folder; it is
    // loaded and the table is created before any push.
    StressRealTimeSaveServiceTest()
        : m_settings(QString::fromStdString(m_file.folder().filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , m_config(std::make_unique<ConfigCoreService>(QStringLiteral("7"), &m_settings))
    {
        m_config->load();
        m_table.createTable();
    }

    // A new underline of user 7 in book 42 at `start`.
    static std::unique_ptr<Stress> newMark(int64_t start, const std::string& note = "note")
    {
        // An underline from start to start + 3 with text "text" and catalog 2; unpushed, its row
        // reads "-1|note|0|0|0".
        std::unique_ptr<Stress> mark = makeStress("7", "42", start, start + 3, 2, "text");
        mark->commentcontent = note;
        mark->catalogId = 2;
        return mark;
    }

    // Starts a push of `mark` without waiting.
    StressRealTimeSaveService* start(Stress* mark, bool update)
    {
        // Allocated with new and not deleted here; the caller learns the outcome only through
        // finish.
        auto* service
            = new StressRealTimeSaveService(mark, update, m_config.get(), QStringLiteral("42"), NoteServer::account());
        QObject::connect(service, &StressRealTimeSaveService::finish, &m_report, &ServiceReport::onFinishMark);
        service->save();
        return service;
    }

    // Pushes `mark` and waits for finish, with the queued changes of the mark and the settings applied.
    ServiceReport::Entry push(Stress* mark, bool update = false)
    {
        const int before = m_report.entries().size();
        start(mark, update);
        EXPECT_TRUE(m_report.waitFor(before + 1));
        return m_report.entries().last();
    }

    // The rows of a start: "stressId|commentcontent|times|upload|deleted".
    QStringList rowsAt(int64_t start) const
    {
        // Each row is one '|'-joined string whose first field, stressId, is -1 until the service
        // answers.
        return m_file.sql(QStringLiteral("SELECT stressId, commentcontent, times, upload, deleted FROM StressStress "
                                         "WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    }

    QSettings m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    StressDBService m_table;
    ServiceReport m_report;
};

// Two devices changed one mark offline; this one pushes last. The service keeps the later change, whichever came
// last, and this device takes what the service holds: its row and its mark.
TEST_F(StressRealTimeSaveServiceTest, APushOfAnOlderChangeTakesTheLaterOneTheServiceHolds)
{
    // Traces: held edit at 5000 against an edit at 1000 makes the row take "held|5000|1|0" and
    // leaves "held text" on the service; a deletion at 9000 against it removes the row and leaves
    // "text|1" there.
    const struct
    {
        const char* name;
        int heldDeleted; // the other device's change, at 5000
        int64_t times; // this device's change
        int deleted;
        const char* row; // "commentcontent|times|upload|deleted", empty when the row goes
        const char* server; // "content|deleted"
    } cases[] = {
        {"an older edit after a later edit", 0, 1000, 0, "held|5000|1|0", "held text|0"},
        {"a later edit after an older edit", 0, 9000, 0, "mine|9000|1|0", "text|0"},
        {"an older deletion after a later edit", 0, 1000, 1, "held|5000|1|0", "held text|0"},
        {"a later deletion after an older edit", 0, 9000, 1, "", "text|1"},
        {"an older edit after a later deletion", 1, 1000, 0, "", "held text|1"},
        {"a later edit after an older deletion", 1, 9000, 0, "mine|9000|1|0", "text|0"},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case uses its own start, so rows and server marks do not mix.
        start += 100;
        m_note.seed("42", 2, start, start + 3, 5000, "held text", test.heldDeleted, "held");
        const std::unique_ptr<Stress> mark = newMark(start, "mine");
        mark->times = test.times;
        mark->deleted = test.deleted;
        EXPECT_TRUE(push(mark.get(), true).ok);

        // section(1) drops the stressId field, whose value varies, and compares the rest with the
        // table's row.
        EXPECT_EQ(rowsAt(start).join(QString()).section(QLatin1Char('|'), 1), QString::fromLatin1(test.row));
        // Filters the server marks to this start, then drops the leading start field to compare
        // "content|deleted".
        EXPECT_EQ(m_note.marks("42").filter(QString::number(start)).join(QString()).section(QLatin1Char('|'), 1),
                  QString::fromLatin1(test.server));
        // Only when a row remains does the caller's mark have to hold that row's note and times.
        if (test.row[0] != '\0') {
            EXPECT_EQ(mark->commentcontent,
                      QString::fromLatin1(test.row).section(QLatin1Char('|'), 0, 0).toStdString());
            EXPECT_EQ(mark->times, QString::fromLatin1(test.row).section(QLatin1Char('|'), 1, 1).toLongLong());
        }
    }
}

TEST_F(StressRealTimeSaveServiceTest, AnAnsweredPushRecordsTheServicesIdAndTime)
{
    const std::unique_ptr<Stress> mark = newMark(numberAt(1, 0));
    // A watermark of 1, set first, so the test can check that a push leaves it alone.
    m_config->setStressLastUpdateTimes(QStringLiteral("42"), 1);

    // finish is heard directly on the pool thread, before this thread has run any queued call.
    std::promise<void> finished;
    StressRealTimeSaveService* service = start(mark.get(), false);
    // DirectConnection runs the lambda on the thread that emits finish, before any queued call
    // reaches this thread.
    QObject::connect(
        service, &StressRealTimeSaveService::finish, service, [&finished] { finished.set_value(); },
        Qt::DirectConnection);
    ASSERT_EQ(finished.get_future().wait_for(kWait), std::future_status::ready);
    // At that moment the mark still has upload 0, because its changes are queued to this thread.
    EXPECT_EQ(mark->upload, 0) << "the caller's mark changes on the interface thread only";

    // The queued report arrives only once this thread processes events, which waitFor does.
    ASSERT_TRUE(m_report.waitFor(1));
    const ServiceReport::Entry result = m_report.only();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.mark.data(), mark.get());
    EXPECT_GE(mark->stressId, 1);
    EXPECT_EQ(mark->upload, 1);
    // The times now come from the service's answer, which is later than the 1000-based stamps
    // these tests give.
    EXPECT_GT(mark->times, 1000);
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), 1) << "only a fetch moves the watermark";
    EXPECT_EQ(rowsAt(numberAt(1, 0)),
              QStringList {QStringLiteral("%1|note|%2|1|0").arg(mark->stressId).arg(mark->times)});
    EXPECT_EQ(m_note.marks("42"), QStringList {QStringLiteral("%1|text|0").arg(numberAt(1, 0))});
}

TEST_F(StressRealTimeSaveServiceTest, AChangeUpdatesTheRowOfItsKeyAndADeletionRemovesIt)
{
    const std::unique_ptr<Stress> mark = newMark(numberAt(1, 0));
    ASSERT_TRUE(push(mark.get(), false).ok);
    mark->commentcontent = "changed";
    ASSERT_TRUE(push(mark.get(), true).ok);
    ASSERT_EQ(rowsAt(numberAt(1, 0)).size(), 1);
    EXPECT_TRUE(rowsAt(numberAt(1, 0)).first().contains(QStringLiteral("|changed|")));

    // A change whose row is gone is written anew, not lost.
    ASSERT_TRUE(m_table.deleteStress(*mark));
    mark->commentcontent = "again";
    ASSERT_TRUE(push(mark.get(), true).ok);
    ASSERT_EQ(rowsAt(numberAt(1, 0)).size(), 1);

    // A deletion push removes the row, and the service keeps the mark flagged deleted.
    mark->deleted = 1;
    ASSERT_TRUE(push(mark.get(), true).ok);
    EXPECT_TRUE(rowsAt(numberAt(1, 0)).isEmpty());
    EXPECT_EQ(m_note.marks("42"), QStringList {QStringLiteral("%1|text|1").arg(numberAt(1, 0))});
}

TEST_F(StressRealTimeSaveServiceTest, AnyFailureKeepsTheMarkWithUploadZero)
{
    const struct
    {
        const char* name;
        std::optional<ServerFault> fault; // none: the port is closed
        const char* message; // null: the transport's message
    } cases[] = {
        {"null data", ServerFault::raw("application/json", R"({"code":200,"data":null})"),
         "StressRealTimeSaveService Stress is fail, data is null !!"},
        {"no mark", ServerFault::raw("application/json", R"({"code":200,"data":[]})"), "None"},
        {"a mark without a kind", ServerFault::raw("application/json", R"({"code":200,"data":[{"type":-1}]})"),
         "NoneMark"},
        {"not an array", ServerFault::raw("application/json", R"({"code":200,"data":{}})"),
         "StressRealTimeSaveService Stress is fail, data format error·"},
        {"refused by the service", ServerFault::raw("application/json", R"({"code":401,"errMsg":"who"})"), "who"},
        {"HTTP 500", ServerFault::status(500, "boom"), nullptr},
        {"cut off", ServerFault::closeAfter(5), nullptr},
        {"past the timeout", ServerFault::hold(), nullptr},
        {"connection refused", std::nullopt, nullptr},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Steps of 10 keep each case's row apart.
        start += 10;
        if (test.fault) {
            m_note.server().setFault(kPush, *test.fault);
        } else {
            // Points the note service at a closed port; this is the last case, so no earlier case
            // sees it.
            WebServiceConfig::setNoteService(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
                                             QString::fromLatin1(kNoteAppId), QString::fromLatin1(kNoteAppKey));
        }
        // A 200 ms transfer timeout applies only to the held case, so that case fails without
        // waiting on the server.
        HttpService::setTransferTimeout(test.fault && test.fault->kind == ServerFault::Kind::Hold ? 200 : 0);
        const std::unique_ptr<Stress> mark = newMark(start);
        // Set to 1 first, so the check below shows that a failure resets upload to 0.
        mark->upload = 1;
        const ServiceReport::Entry result = push(mark.get());
        // Frees a held connection after each case, so the server is not left waiting.
        m_note.server().releaseHeld();
        EXPECT_FALSE(result.ok);
        if (test.message != nullptr) {
            EXPECT_EQ(result.message, QString::fromUtf8(test.message));
        } else {
            EXPECT_FALSE(result.message.isEmpty());
        }
        EXPECT_EQ(mark->upload, 0);
        EXPECT_EQ(mark->stressId, -1);
        // Every failure leaves the row as first written: id -1, times 0 and upload 0.
        EXPECT_EQ(rowsAt(start), QStringList {"-1|note|0|0|0"});
    }
    // No push moved the watermark from its initial 0.
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), 0);
}

TEST_F(StressRealTimeSaveServiceTest, ALongNoteIsPushed)
{
    std::string note;
    // 1000 copies of one three-byte UTF-8 character: a note of 3000 bytes.
    for (int i = 0; i < 1000; ++i) {
        note += "长";
    }
    const std::unique_ptr<Stress> mark = newMark(numberAt(1, 0), note);
    const ServiceReport::Entry result = push(mark.get());
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(mark->upload, 1);
    EXPECT_EQ(m_note.marks("42").size(), 1);
}

// What a crash or a kill while the service has not answered leaves behind: the file as another connection reads
// it.
TEST_F(StressRealTimeSaveServiceTest, TheRowIsOnDiskBeforeTheServiceAnswers)
{
    const std::unique_ptr<Stress> mark = newMark(numberAt(1, 0));
    // Holding the reply lets the test read the file while the service has not yet answered.
    m_note.server().setFault(kPush, ServerFault::hold());
    start(mark.get(), false);
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kPush) >= 1; }));
    // The row is already on disk in its unpushed form, with id -1 and upload 0.
    EXPECT_EQ(rowsAt(numberAt(1, 0)), QStringList {"-1|note|0|0|0"});

    m_note.server().releaseHeld();
    ASSERT_TRUE(m_report.waitFor(1));
    ASSERT_TRUE(m_report.only().ok);
    EXPECT_EQ(rowsAt(numberAt(1, 0)),
              QStringList {QStringLiteral("%1|note|%2|1|0").arg(mark->stressId).arg(mark->times)});
}

TEST_F(StressRealTimeSaveServiceTest, AMarkClosedWithItsBookWhileThePushIsHeldIsStillRecorded)
{
    auto mark = newMark(numberAt(1, 0));
    m_note.server().setFault(kPush, ServerFault::hold());
    start(mark.get(), false);
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kPush) >= 1; }));
    // The mark and the configuration are freed while the reply is held, so the service must finish
    // without either of them.
    mark.reset(); // the book closes with its marks and its reader configuration
    m_config.reset();
    m_note.server().releaseHeld();
    ASSERT_TRUE(m_report.waitFor(1));

    EXPECT_TRUE(m_report.only().ok);
    // The report's QPointer is null because the mark was deleted, while the row still records the
    // answer with upload 1 and deleted 0.
    EXPECT_TRUE(m_report.only().mark.isNull());
    ASSERT_EQ(rowsAt(numberAt(1, 0)).size(), 1);
    EXPECT_TRUE(rowsAt(numberAt(1, 0)).first().endsWith(QStringLiteral("|1|0")));
}

} // namespace
