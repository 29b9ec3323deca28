#include "qtreader/src/service/bookservice/StressBatchSaveService.h"

#include <memory>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressLoadService.h"
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"

namespace {

const char* const kPush = "/reader/bookmark/pushMark_new.shtml";

class StressBatchSaveServiceTest : public NoteTestHome
{
protected:
    // The table exists once a book has been opened.
    StressBatchSaveServiceTest() { StressDBService().createTable(); }

    // A mark of user 7 in book 42 at `start`, owned by the test, with its row when `stored`.
    Stress* mark(int64_t start, const std::string& note, bool stored = true, int32_t deleted = 0)
    {
        m_marks.push_back(makeStress("7", "42", start, start + 2, 3, "text"));
        Stress* stress = m_marks.back().get();
        stress->commentcontent = note;
        stress->deleted = deleted;
        stress->catalogId = 1;
        if (stored) {
            EXPECT_TRUE(StressDBService().saveStress(stress));
        }
        return stress;
    }

    // Pushes `list` and waits for finish.
    ServiceReport::Entry push(QList<QPointer<Stress>>* list)
    {
        auto* service = new StressBatchSaveService(QStringLiteral("42"), list, NoteServer::account());
        QObject::connect(service, &StressBatchSaveService::finish, &m_report, &ServiceReport::onFinishList);
        const int before = m_report.entries().size();
        service->save();
        EXPECT_TRUE(m_report.waitFor(before + 1));
        return m_report.entries().last();
    }

    // The rows of the table: "commentcontent|stressId > 0|upload|deleted" by start.
    QStringList rows() const
    {
        return m_file.sql(QStringLiteral("SELECT commentcontent, stressId > 0, upload, deleted FROM StressStress "
                                         "ORDER BY startNumber"));
    }

    std::vector<std::unique_ptr<Stress>> m_marks;
    ServiceReport m_report;
};

TEST_F(StressBatchSaveServiceTest, AnEmptyListAnswersAtOnceAndSendsNothing)
{
    QList<QPointer<Stress>> empty;
    StressBatchSaveService service(QStringLiteral("42"), &empty, NoteServer::account());
    QObject::connect(&service, &StressBatchSaveService::finish, &m_report, &ServiceReport::onFinishList);
    service.save();
    ASSERT_EQ(m_report.entries().size(), 1) << "answered on the calling thread, before save() returned";
    EXPECT_FALSE(m_report.only().ok);
    EXPECT_EQ(m_report.only().message, QStringLiteral("None data."));
    EXPECT_EQ(m_report.only().list, &empty);
    EXPECT_EQ(m_note.server().requestCount(kPush), 0);
}

TEST_F(StressBatchSaveServiceTest, TheAnswerIsRecordedInTheTableOnly)
{
    Stress* stored = mark(numberAt(1, 0), "stored");
    Stress* unstored = mark(numberAt(2, 0), "new here", false);
    Stress* deleted = mark(numberAt(3, 0), "deleted", true, 1);
    Stress* untouched = mark(numberAt(4, 0), "not pushed");
    QList<QPointer<Stress>> list {stored, unstored, deleted};

    const ServiceReport::Entry result = push(&list);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.list, &list);
    EXPECT_EQ(rows(), (QStringList {"stored|1|1|0", "new here|1|1|0", "not pushed|0|0|0"}));
    EXPECT_EQ(m_note.marks("42").size(), 3);
    for (const Stress* pushed : {stored, unstored, deleted, untouched}) {
        EXPECT_EQ(pushed->upload, 0) << "the marks in memory are not touched";
        EXPECT_EQ(pushed->stressId, -1);
    }
}

TEST_F(StressBatchSaveServiceTest, RepliesWithoutAnArrayOrFailuresWriteNothing)
{
    const struct
    {
        const char* name;
        ServerFault fault;
        const char* message; // null: the transport's message
    } cases[] = {
        {"null data", ServerFault::raw("application/json", R"({"code":200,"data":null})"),
         "StressBatchSaveService onSuccess  Stress is fail, data is null !!"},
        {"malformed data", ServerFault::raw("application/json", R"({"code":200,"data":"none"})"),
         "StressBatchSaveService onSuccess  Stress is fail, data format error·"},
        {"an error", ServerFault::raw("application/json", R"({"code":500,"errMsg":"busy"})"), "busy"},
        {"HTTP 500", ServerFault::status(500), nullptr},
    };
    QList<QPointer<Stress>> list {mark(numberAt(1, 0), "stored")};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_note.server().setFault(kPush, test.fault);
        const ServiceReport::Entry result = push(&list);
        EXPECT_FALSE(result.ok);
        if (test.message != nullptr) {
            EXPECT_EQ(result.message, QString::fromUtf8(test.message));
        } else {
            EXPECT_FALSE(result.message.isEmpty());
        }
        EXPECT_EQ(rows(), QStringList {"stored|0|0|0"});
    }
}

// An answer naming one mark twice (the stand-in server never does; another service may) leaves one row: the later.
TEST_F(StressBatchSaveServiceTest, AnAnswerNamingAMarkTwiceLeavesOneRow)
{
    const int64_t start = numberAt(1, 0);
    QList<QPointer<Stress>> list {mark(start, "new here", false)};
    const QString entry = QStringLiteral(R"({"id":%1,"type":3,"userID":"7","bookID":"42","startNumber":%2,)"
                                         R"("endNumber":%3,"content":"text","extension":"%4","updateTime":%5})");
    const QString answer = QStringLiteral(R"({"code":200,"data":[%1,%2]})")
                               .arg(entry.arg(9).arg(start).arg(start + 2).arg(QStringLiteral("newer")).arg(300),
                                    entry.arg(8).arg(start).arg(start + 2).arg(QStringLiteral("older")).arg(100));
    m_note.server().setFault(kPush, ServerFault::raw("application/json", answer.toStdString()));

    EXPECT_TRUE(push(&list).ok);
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT commentcontent, stressId, times, upload FROM StressStress")),
              QStringList {"newer|9|300|1"});
}

// However long the notes and however many marks: everything pushed reaches the service and is recorded.
TEST_F(StressBatchSaveServiceTest, LongNotesAndAnyNumberOfMarksArePushed)
{
    const struct
    {
        const char* name;
        int count;
        std::string note;
        int requests;
    } cases[] = {
        {"a note of 1,000 CJK characters", 1,
         [] {
             std::string note;
             for (int i = 0; i < 1000; ++i) {
                 note += "注";
             }
             return note;
         }(),
         1},
        {"a closing batch of 30 marks", 30, "note", 1},
        {"marks beyond one request's size", 3, std::string(400 * 1024, 'n'), 2},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QList<QPointer<Stress>> list;
        for (int i = 0; i < test.count; ++i) {
            start += 10;
            list.append(mark(start, test.note));
        }
        const int before = m_note.server().requestCount(kPush);
        const ServiceReport::Entry result = push(&list);
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(m_note.server().requestCount(kPush) - before, test.requests);
        EXPECT_EQ(m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 0")), QStringList {"0"});
        EXPECT_EQ(m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE commentcontent = ?"),
                             {QString::fromStdString(test.note)}),
                  QStringList {QString::number(test.count)});
    }
    EXPECT_EQ(m_note.marks("42").size(), 34);
}

// Short marks by the thousand fit in one request's size, but the service stores them one by one, each a write to
// disk of its own: one request of them all is answered past the request's timeout and never settles. Requests
// carry a bounded number of marks.
TEST_F(StressBatchSaveServiceTest, ManyShortMarksGoInRequestsOfBoundedCount)
{
    QList<QPointer<Stress>> list;
    for (int i = 0; i < StressBatchSaveService::kMaxBatchMarks + 10; ++i) {
        list.append(mark(numberAt(1, 0) + 10 * i, "n", false));
    }
    const int before = m_note.server().requestCount(kPush);
    const ServiceReport::Entry result = push(&list);
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(m_note.server().requestCount(kPush) - before, 2);
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 1")),
              QStringList {QString::number(list.size())});
    EXPECT_EQ(m_note.marks("42").size(), list.size());
}

// A mark beyond what the service accepts fails its own request only. The service here takes bodies of 2 MiB
// (a full request of marks fits; its own limit is 16 MiB), so that a mark of a few MiB exceeds it.
TEST_F(StressBatchSaveServiceTest, AMarkTooLargeForTheServiceDoesNotHoldBackTheOthers)
{
    const std::size_t limit = 2 * 1024 * 1024;
    static_assert(2 * 1024 * 1024 > StressBatchSaveService::kMaxBatchBytes, "a full request is accepted");
    m_note.limitPushBody(limit);
    QList<QPointer<Stress>> list {mark(numberAt(1, 0), std::string(limit + 1, 'n'), false),
                                  mark(numberAt(2, 0), "small")};
    const ServiceReport::Entry result = push(&list);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT startNumber, upload FROM StressStress ORDER BY startNumber")),
              QStringList {QStringLiteral("%1|1").arg(numberAt(2, 0))});
    EXPECT_EQ(m_note.marks("42"), QStringList {QStringLiteral("%1|text|0").arg(numberAt(2, 0))});
}

// A user quits 50 ms into a push of several requests (a child process, against this test's note service, which
// holds the push's first request until the child has said it quits, so that however the machine schedules the
// child, the quit comes while that request is unanswered): the process ends soon after, without sending the
// requests left; their rows stay not pushed (upload 0) for the next start, and every row pushed is on the service.
// One test per number of marks (two requests, and sixty), so that they run side by side.
class StressBatchSaveServiceQuitTest : public StressBatchSaveServiceTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(StressBatchSaveServiceQuitTest, QuittingDuringAPushOfSeveralRequestsEndsSoonAndKeepsTheRestUnsent)
{
    m_note.server().setFault(kPush, ServerFault::hold());
    const int count = GetParam();
    ASSERT_TRUE(m_note.server().database().run("DELETE FROM noteMark", {}));
    m_file.sql(QStringLiteral("DELETE FROM StressStress"));
    // The rows of the marks the child pushes: start numbers 100, 200, ..., not pushed yet.
    m_file.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "INSERT INTO StressStress (stressId, userId, bookId, catalogId, content, "
                              "commentcontent, stressType, dataType, color, background, startNumber, endNumber, "
                              "allMindNodeNotePos, chapterMindNodePos, times, upload, deleted, ext1, ext2, ext3) "
                              "SELECT -1, '7', 42, 1, 'text', 'unsent', 3, 1, '', '', 100 * i, 100 * i + 3, '', "
                              "'', 1000 + 100 * i, 0, 0, '', '', '' FROM n"),
               {count});
    ASSERT_EQ(m_file.rowCount(), count);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMIVEL_NOTE_APP_ID"), QString::fromLatin1(kNoteAppId));
    environment.insert(QStringLiteral("LUMIVEL_NOTE_APP_KEY"), QString::fromLatin1(kNoteAppKey));
    environment.insert(QStringLiteral("LUMIVEL_NOTE_TOKEN"), NoteServer::account().token);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(LUMIVEL_STRESS_PUSH_QUIT_CHILD),
                {m_file.path(), QString::fromStdString(m_note.server().baseUrl()), QString::number(count)});
    ASSERT_TRUE(child.waitForStarted(30000));
    // The child builds the requests of all its marks before it quits: seconds of processor time under the
    // sanitizers, and several times that on a machine busy with other tests. The bound only tells a slow child
    // from one that never quits.
    QByteArray output;
    while (!output.contains("quitting\n") && child.waitForReadyRead(120000)) {
        output += child.readAllStandardOutput();
    }
    // Answered from now on (a request sent after the quit would reach the service and be counted below).
    m_note.server().clearFault(kPush);
    m_note.server().releaseHeld();
    ASSERT_TRUE(output.contains("quitting\n")) << "the child ended before quitting";
    // The child ends within milliseconds of its last request; a child that hangs never ends. The bound only
    // tells the two apart, with room for a loaded machine under the sanitizers.
    const bool ended = child.waitForFinished(20000);
    if (!ended) {
        child.kill();
        child.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "still running 20 s after quitting";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);

    const int unsent
        = m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 0")).value(0).toInt();
    const int pushed = m_file
                           .sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 1 AND "
                                               "stressId > 0"))
                           .value(0)
                           .toInt();
    EXPECT_GT(unsent, 0) << "the whole push went out after the quit";
    EXPECT_EQ(unsent + pushed, count);
    EXPECT_EQ(m_note.marks("42").size(), pushed);
}

INSTANTIATE_TEST_SUITE_P(Marks, StressBatchSaveServiceQuitTest, ::testing::Values(51, 3000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "marks" + std::to_string(info.param);
                         });

// Edits made while the note service is out of reach stay in the table and reach the service with the next batch
// push; another computer then fetches them.
TEST_F(StressBatchSaveServiceTest, EditsMadeOfflineArePushedLaterAndFetchedElsewhere)
{
    QSettings settings(QString::fromStdString(m_file.folder().filePath("ReaderConfig.ini")), QSettings::IniFormat);
    ConfigCoreService config(QStringLiteral("7"), &settings);
    config.load();
    m_note.stop();
    for (int i = 1; i <= 3; ++i) {
        const std::unique_ptr<Stress> edit = makeStress("7", "42", numberAt(i, 0), numberAt(i, 4), 2, "edit");
        edit->commentcontent = "offline " + std::to_string(i);
        auto* service
            = new StressRealTimeSaveService(edit.get(), false, &config, QStringLiteral("42"), NoteServer::account());
        QObject::connect(service, &StressRealTimeSaveService::finish, &m_report, &ServiceReport::onFinishMark);
        service->save();
        ASSERT_TRUE(m_report.waitFor(i));
        EXPECT_FALSE(m_report.entries().last().ok);
    }
    EXPECT_EQ(rows(), (QStringList {"offline 1|0|0|0", "offline 2|0|0|0", "offline 3|0|0|0"}));

    m_note.start();
    QList<Stress*> notPushed;
    StressDBService().loadStressesNoneUpload(QStringLiteral("42"), QStringLiteral("7"), &notPushed);
    QList<QPointer<Stress>> list;
    for (Stress* stress : notPushed) {
        m_marks.emplace_back(stress);
        list.append(stress);
    }
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(push(&list).ok);
    EXPECT_EQ(m_note.marks("42").size(), 3);
    EXPECT_EQ(rows(), (QStringList {"offline 1|1|1|0", "offline 2|1|1|0", "offline 3|1|1|0"}));

    // A second home: its own database and an open book.
    HighlightTable elsewhere;
    BookInfo book;
    book.bookId = "42";
    StoreReadService reading(elsewhere.folder().path());
    StressServiceImpl store(&book, reading.getReaderAccountInfo(), &reading);
    auto* fetch = new StressLoadService(QStringLiteral("42"), 0, NoteServer::account(), &store);
    QObject::connect(fetch, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
    const int before = m_report.entries().size();
    fetch->load();
    ASSERT_TRUE(m_report.waitFor(before + 1));
    EXPECT_EQ(m_report.entries().last().kind, QStringLiteral("success"));
    EXPECT_EQ(elsewhere.sql(QStringLiteral("SELECT commentcontent, upload FROM StressStress ORDER BY startNumber")),
              (QStringList {"offline 1|1", "offline 2|1", "offline 3|1"}));
    EXPECT_EQ(store.textStressCount(), 3);
}

} // namespace
