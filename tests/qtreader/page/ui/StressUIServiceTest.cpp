#include "qtreader/src/page/ui/StressUIService.h"

#include <memory>
#include <optional>

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/src/page/ui/StressUIManager.h"
#include "qtreader/src/service/bookservice/StressBatchSaveService.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"
#include "tests/support/RecordingReaderHandler.h"

namespace {

const char* const kPush = "/reader/bookmark/pushMark_new.shtml";
const char* const kFetch = "/reader/bookmark/fetch_new.shtml";
constexpr qint64 kOneDay = 86400000;

// Receives the push results as the reading area's manager would, hands them to the real manager (which shows the
// messages), and counts them so that the test can wait for them.
class ResultProbe : public QObject
{
    Q_OBJECT
public:
    explicit ResultProbe(StressUIManager* manager)
        : m_manager(manager)
    { }

    int results = 0;
    bool lastOk = false;
    QPointer<Stress> lastMark;

public slots:
    void saveFinish(Stress* stress, bool ok, QString error)
    {
        note(stress, ok);
        m_manager->saveFinish(stress, ok, error);
    }
    void updateFinish(Stress* stress, bool ok, QString error)
    {
        note(stress, ok);
        m_manager->updateFinish(stress, ok, error);
    }
    void deleteFinish(Stress* stress, bool ok, QString error)
    {
        note(stress, ok);
        m_manager->deleteFinish(stress, ok, error);
    }

private:
    void note(Stress* stress, bool ok)
    {
        ++results;
        lastOk = ok;
        lastMark = stress;
    }

    StressUIManager* const m_manager;
};

BookInfo book(const char* id)
{
    BookInfo info;
    info.bookId = id;
    return info;
}

class StressUIServiceTest : public NoteTestHome
{
protected:
    StressUIServiceTest()
        : m_book(book("42"))
        , m_service(m_file.folder().path())
        , m_store(std::make_unique<StressServiceImpl>(&m_book, m_service.getReaderAccountInfo(), &m_service))
        , m_settings(QString::fromStdString(m_file.folder().filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , m_config(std::make_unique<ConfigCoreService>(QStringLiteral("7"), &m_settings))
        , m_handler(m_config.get())
        , m_account(NoteServer::account())
        , m_marks(QStringLiteral("42"), &m_account, m_store.get(), m_config.get(), &m_handler, nullptr)
        , m_manager(&m_handler)
        , m_probe(&m_manager)
    {
        m_config->load();
        m_store->setPageMutex(&m_pageMutex);
    }

    // A new underline of user 7 in book 42 at `start`, in memory (the store owns it).
    QPointer<Stress> markInMemory(int64_t start)
    {
        std::unique_ptr<Stress> mark = makeStress("7", "42", start, start + 3, 2, "text");
        mark->catalogId = 2;
        QPointer<Stress> stress(mark.release());
        m_marks.addStressToMemory(stress);
        return stress;
    }

    // Waits for the next push result.
    bool waitForResult()
    {
        const int before = m_probe.results;
        return processEventsUntil([&] { return m_probe.results > before; });
    }

    // Waits until the handler has been asked to rebuild the mark panels once more.
    bool waitForPanels()
    {
        const int before = m_handler.calls.count(QStringLiteral("makeBookMarkList"));
        return processEventsUntil([&] { return m_handler.calls.count(QStringLiteral("makeBookMarkList")) > before; });
    }

    // The rows of a start: "stressId|upload|deleted".
    QStringList rowsAt(int64_t start) const
    {
        return m_file.sql(QStringLiteral("SELECT stressId, upload, deleted FROM StressStress WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    }

    QStringList messages() const { return m_handler.calls.filter(QStringLiteral("showMessage:")); }

    // The note service's state of the mark at `start`: "extension|deleted".
    QStringList serverNote(int64_t start)
    {
        std::vector<SqlRow> rows;
        EXPECT_TRUE(m_note.server().database().run(
            "SELECT extension, deleted FROM noteMark WHERE userId = '7' AND bookId = '42' AND startNumber = ?", {start},
            &rows));
        QStringList notes;
        for (const SqlRow& row : rows) {
            notes.append(QString::fromStdString(sqlText(row[0]) + "|" + sqlText(row[1])));
        }
        return notes;
    }

    // Another device changes the note of the mark at `start` on the note service, at `updateTime` (its change time
    // too).
    void editElsewhere(int64_t start, const std::string& note, int64_t updateTime)
    {
        EXPECT_TRUE(m_note.server().database().run("UPDATE noteMark SET extension = ?, updateTime = ? WHERE userId = "
                                                   "'7' AND bookId = '42' AND startNumber = ?",
                                                   {note, updateTime, start}));
        EXPECT_TRUE(m_note.server().database().run(
            "INSERT OR REPLACE INTO noteChange (markId, changeTime) SELECT id, ? FROM noteMark WHERE userId = '7' AND "
            "bookId = '42' AND startNumber = ?",
            {updateTime, start}));
    }

    // Waits until the push that follows a successful fetch has settled every row of the book.
    bool waitForRowsPushed()
    {
        return processEventsUntil([this] {
            return m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 0"))
                == QStringList {"0"};
        });
    }

    BookInfo m_book;
    StoreReadService m_service;
    QMutex m_pageMutex;
    std::unique_ptr<StressServiceImpl> m_store;
    QSettings m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    RecordingReaderHandler m_handler;
    ReaderAccountInfo m_account;
    StressUIService m_marks;
    StressUIManager m_manager;
    ResultProbe m_probe;
};

TEST_F(StressUIServiceTest, EveryAnswerOfTheServiceLeavesTheMarkKnownLocally)
{
    const struct
    {
        const char* name;
        std::optional<ServerFault> fault; // none: the service answers with the mark
    } answers[] = {
        {"typed record", std::nullopt},
        {"untyped record", ServerFault::raw("application/json", R"({"code":200,"data":[{"type":-1}]})")},
        {"empty array", ServerFault::raw("application/json", R"({"code":200,"data":[]})")},
        {"no data", ServerFault::raw("application/json", R"({"code":200,"data":null})")},
        {"data not an array", ServerFault::raw("application/json", R"({"code":200,"data":{}})")},
        {"error status", ServerFault::raw("application/json", R"({"code":401,"errMsg":"who"})")},
        {"HTTP error", ServerFault::status(500, "boom")},
        {"dropped connection", ServerFault::closeAfter(5)},
    };
    enum Action { Save, Update, Delete };
    const struct
    {
        Action action;
        const char* name;
        const char* failure; // the message's first line
    } actions[] = {
        {Save, "save", "save fail, stress to local"},
        {Update, "update", "upload fail, stress to local"},
        {Delete, "delete", "delete fail, stress status to local"},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& answer : answers) {
        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(answer.name) + " / " + action.name);
            start += 10;
            const QPointer<Stress> mark = markInMemory(start);
            qint64 stressId = -1;
            if (action.action != Save) {
                // Known to the service first.
                m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
                ASSERT_TRUE(waitForResult());
                ASSERT_TRUE(m_probe.lastOk);
                stressId = mark->stressId;
            }
            const qint64 watermark = m_config->getStressLastUpdateTimes(QStringLiteral("42"));
            const int messagesBefore = messages().size();
            if (answer.fault) {
                m_note.server().setFault(kPush, *answer.fault);
            }
            switch (action.action) {
            case Save:
                m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
                break;
            case Update:
                mark->commentcontent = "changed";
                m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
                break;
            case Delete:
                m_marks.deleteStress(start, "1deleteFinish(Stress*, bool, QString)", &m_probe);
                // As the reading area does: the mark leaves the page at once, the push still holds it.
                EXPECT_FALSE(m_marks.removeStressFromMemory(start).isNull());
                EXPECT_TRUE(m_store->findTextStress(start).isNull());
                break;
            }
            ASSERT_TRUE(waitForResult());
            m_note.server().clearFault(kPush);
            EXPECT_EQ(m_probe.lastMark.data(), mark.data());
            const QStringList newMessages = messages().mid(messagesBefore);
            if (!answer.fault) {
                EXPECT_TRUE(m_probe.lastOk);
                EXPECT_TRUE(newMessages.isEmpty()) << newMessages.join('\n').toStdString();
                EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), watermark);
                EXPECT_GE(mark->times, watermark);
                if (action.action == Delete) {
                    EXPECT_TRUE(rowsAt(start).isEmpty());
                } else {
                    ASSERT_EQ(rowsAt(start).size(), 1);
                    EXPECT_EQ(rowsAt(start).first(), QStringLiteral("%1|1|0").arg(mark->stressId));
                    EXPECT_GE(mark->stressId, 1);
                }
                continue;
            }
            EXPECT_FALSE(m_probe.lastOk);
            EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), watermark);
            ASSERT_EQ(newMessages.size(), 1);
            EXPECT_TRUE(newMessages.first().startsWith(QStringLiteral("showMessage:") + action.failure + "\n"))
                << newMessages.first().toStdString();
            EXPECT_GT(newMessages.first().size(), QString(action.failure).size() + 14) << "the error follows";
            const QString deleted = action.action == Delete ? QStringLiteral("1") : QStringLiteral("0");
            EXPECT_EQ(rowsAt(start), QStringList {QStringLiteral("%1|0|%2").arg(stressId).arg(deleted)});
        }
    }
}

TEST_F(StressUIServiceTest, ANewMarkIsInMemoryWhileTheServiceStallsItsAnswer)
{
    m_note.server().setFault(kPush, ServerFault::hold());
    const int64_t start = numberAt(2, 0);
    const QPointer<Stress> mark = markInMemory(start);
    m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kPush) >= 1; }));
    EXPECT_EQ(m_store->findTextStress(start)->stress.data(), mark.data());
    EXPECT_TRUE(m_marks.isExistStress(mark));
    EXPECT_EQ(rowsAt(start), QStringList {"-1|0|0"}) << "on disk before the service answers";
    m_note.server().releaseHeld();
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(rowsAt(start), QStringList {QStringLiteral("%1|1|0").arg(mark->stressId)});
}

// A change made while the note service cannot be reached, then a fetch (which overlaps the last one by a day, so it
// brings the mark's older state back), which then pushes the marks not pushed yet: the later change wins everywhere.
TEST_F(StressUIServiceTest, TheLaterChangeWinsAcrossAFetch)
{
    enum Change { EditHere, DeleteHere };
    const struct
    {
        const char* name;
        Change change;
        int64_t elsewhereAfterOwnPush; // > 0: another device edits, this many ms after the mark's push
        int64_t elsewhereAfterChange; // > 0: another device edits, this many ms after the change here
        const char* note; // the note here after the fetch; null: the mark is gone from memory
        const char* row; // "commentcontent|upload|deleted" at the end; null: no row
        const char* server; // "extension|deleted" on the service at the end
    } cases[] = {
        {"offline edit", EditHere, 0, 0, "v2", "v2|1|0", "v2|0"},
        {"offline delete", DeleteHere, 0, 0, nullptr, nullptr, "v1|1"},
        {"an older online edit on another device", EditHere, 1, 0, "v2", "v2|1|0", "v2|0"},
        {"a later online edit on another device", EditHere, 0, 1000, "other", "other|1|0", "other|0"},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start += 10;
        const QPointer<Stress> mark = markInMemory(start);
        mark->commentcontent = "v1";
        m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
        ASSERT_TRUE(waitForResult());
        ASSERT_TRUE(m_probe.lastOk);
        const int64_t pushed = mark->times;
        if (test.elsewhereAfterOwnPush > 0) {
            editElsewhere(start, "other", pushed + test.elsewhereAfterOwnPush);
            // The change here comes later than the other device's.
            ASSERT_TRUE(processEventsUntil(
                [&] { return QDateTime::currentMSecsSinceEpoch() > pushed + test.elsewhereAfterOwnPush; }));
        }

        m_note.server().setFault(kPush, ServerFault::status(502, "offline"));
        if (test.change == EditHere) {
            mark->commentcontent = "v2";
            m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
        } else {
            m_marks.deleteStress(start, "1deleteFinish(Stress*, bool, QString)", &m_probe);
            m_marks.removeStressFromMemory(start);
        }
        ASSERT_TRUE(waitForResult());
        ASSERT_FALSE(m_probe.lastOk);
        m_note.server().clearFault(kPush);
        if (test.elsewhereAfterChange > 0) {
            editElsewhere(start, "other", mark->times + test.elsewhereAfterChange);
        }

        m_marks.loadUserStress();
        ASSERT_TRUE(waitForPanels());
        const QPointer<Stress> inMemory = m_store->findStress(start);
        if (test.note != nullptr) {
            ASSERT_FALSE(inMemory.isNull());
            EXPECT_EQ(inMemory->commentcontent, test.note);
        } else {
            EXPECT_TRUE(inMemory.isNull()) << "a deleted mark came back";
        }
        ASSERT_TRUE(waitForRowsPushed());
        EXPECT_EQ(m_file.sql(QStringLiteral("SELECT commentcontent, upload, deleted FROM StressStress "
                                            "WHERE startNumber = ?"),
                             {static_cast<qlonglong>(start)}),
                  test.row != nullptr ? QStringList {test.row} : QStringList());
        EXPECT_EQ(serverNote(start), QStringList {test.server});
    }
}

// Another device deletes a mark later than any change made here: whether the note service answers a push of an edit
// here with that deletion, or a fetch brings it, the mark leaves the open book at once, as a new opening would leave
// it out, and its row goes.
TEST_F(StressUIServiceTest, ALaterDeletionFromTheServiceLeavesTheOpenBook)
{
    int64_t start = numberAt(1, 0);
    for (const bool answeredToAPush : {true, false}) {
        SCOPED_TRACE(answeredToAPush ? "answered to a push" : "fetched");
        start += 10;
        const QPointer<Stress> mark = markInMemory(start);
        mark->commentcontent = "v1";
        m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
        ASSERT_TRUE(waitForResult());
        ASSERT_TRUE(m_probe.lastOk);
        const int64_t later = QDateTime::currentMSecsSinceEpoch() + kOneDay;
        ASSERT_TRUE(m_note.server().database().run("UPDATE noteMark SET deleted = 1, updateTime = ? WHERE userId = '7' "
                                                   "AND bookId = '42' AND startNumber = ?",
                                                   {later, start}));
        ASSERT_TRUE(m_note.server().database().run(
            "INSERT OR REPLACE INTO noteChange (markId, changeTime) SELECT id, ? FROM noteMark WHERE userId = '7' AND "
            "bookId = '42' AND startNumber = ?",
            {later, start}));
        const int repaints = m_handler.calls.count(QStringLiteral("repaintReader"));

        if (answeredToAPush) {
            mark->commentcontent = "v2";
            m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
            ASSERT_TRUE(waitForResult());
            EXPECT_TRUE(m_probe.lastOk);
            EXPECT_TRUE(processEventsUntil([&] { return m_store->findStress(start).isNull(); }))
                << "the deleted mark is still shown";
        } else {
            m_marks.loadUserStress();
            ASSERT_TRUE(waitForPanels());
            EXPECT_TRUE(m_store->findStress(start).isNull()) << "the deleted mark is still shown";
        }
        EXPECT_GT(m_handler.calls.count(QStringLiteral("repaintReader")), repaints);
        EXPECT_EQ(rowsAt(start), QStringList());
        EXPECT_EQ(serverNote(start), QStringList {"v1|1"});
    }
}

// Another device deleted a mark while a dialog here still has it open (the note being written): the push of the
// change before answers with that deletion, and the mark leaves the page. The note written after the deletion is the
// later change: it brings the mark back, here and on the service, and is never pushed as a deletion.
TEST_F(StressUIServiceTest, AnEditAfterAnAnsweredDeletionBringsTheMarkBack)
{
    const int64_t start = numberAt(1, 0) + 30;
    const QPointer<Stress> mark = markInMemory(start);
    mark->commentcontent = "v1";
    m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(m_probe.lastOk);
    // The other device's deletion, stamped by the service a minute from now (its clock has passed it).
    const int64_t later = QDateTime::currentMSecsSinceEpoch() + 60000;
    ASSERT_TRUE(m_note.server().database().run(
        "UPDATE noteMark SET deleted = 1, updateTime = ? WHERE userId = '7' AND bookId = '42' AND startNumber = ?",
        {later, start}));
    ASSERT_TRUE(m_note.server().database().run(
        "INSERT OR REPLACE INTO noteChange (markId, changeTime) SELECT id, ? FROM noteMark WHERE userId = '7' AND "
        "bookId = '42' AND startNumber = ?",
        {later, start}));
    mark->commentcontent = "v2";
    m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(processEventsUntil([&] { return m_store->findStress(start).isNull(); }));
    ASSERT_TRUE(m_note.server().database().run("UPDATE changeStamp SET last = ? WHERE userId = '7'", {later}));

    mark->commentcontent = "v3"; // the open dialog saves its note
    m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(m_probe.lastOk);
    EXPECT_TRUE(processEventsUntil([&] { return serverNote(start) == QStringList {"v3|0"}; }))
        << serverNote(start).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(m_store->findStress(start).data(), mark.data()) << "the note written is not shown";
    ASSERT_EQ(rowsAt(start).size(), 1);
    EXPECT_TRUE(rowsAt(start).first().endsWith(QStringLiteral("|1|0"))) << rowsAt(start).first().toStdString();
}

// A session killed after a change was written and before the note service answered: the next opening of the book
// pushes the change once its fetch has merged.
TEST_F(StressUIServiceTest, AChangeLeftByAKilledSessionIsPushedAtTheNextOpening)
{
    const struct
    {
        const char* name;
        bool onTheServiceBefore; // the mark's older state reached the service before the change
        bool deleted;
        const char* server; // "extension|deleted" at the end
    } cases[] = {
        {"a new mark", false, false, "killed|0"},
        {"an edit", true, false, "killed|0"},
        {"a deletion", true, true, "killed|1"},
    };
    int64_t start = numberAt(10, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start += 10;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (test.onTheServiceBefore) {
            m_note.seed("42", 2, start, start + 3, now - 60000, "text", 0, "before");
        }
        std::unique_ptr<Stress> change = makeStress("7", "42", start, start + 3, 2, "text");
        change->commentcontent = "killed";
        change->times = now;
        change->upload = 0;
        change->deleted = test.deleted ? 1 : 0;
        ASSERT_TRUE(StressDBService().saveOrUpdateStress(*change));

        m_marks.loadUserStress();
        ASSERT_TRUE(waitForPanels());
        ASSERT_TRUE(waitForRowsPushed());
        EXPECT_EQ(serverNote(start), QStringList {test.server});
    }
}

// A mark created and then edited before the note service has answered the first push.
TEST_F(StressUIServiceTest, AnEditWhileTheFirstPushIsHeldEndsNewestEverywhereInOneRow)
{
    const int64_t start = numberAt(6, 0);
    const auto notes = [this, start] {
        return m_file.sql(QStringLiteral("SELECT commentcontent, upload FROM StressStress WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    };
    const QPointer<Stress> mark = markInMemory(start);
    mark->commentcontent = "v1";
    m_note.server().setFault(kPush, ServerFault::hold());
    m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kPush) >= 1; }));
    m_note.server().clearFault(kPush); // only the first push is held

    mark->commentcontent = "v2";
    m_marks.updateStress(mark, "1updateFinish(Stress*, bool, QString)", &m_probe);
    EXPECT_EQ(notes(), QStringList {"v2|0"}) << "the edit is on disk at once";
    // A second push sent beside the held one would reach the service within this grace (and store v2 before the
    // held v1); pushes of one mark wait for each other, so none comes.
    EXPECT_FALSE(QTest::qWaitFor([this] { return m_note.server().requestCount(kPush) >= 2; }, 1000))
        << "a second push of the mark went out while the first was held";
    m_note.server().releaseHeld();
    ASSERT_TRUE(processEventsUntil([this] { return m_probe.results >= 2; }));
    EXPECT_TRUE(m_probe.lastOk);
    EXPECT_EQ(notes(), QStringList {"v2|1"});
    EXPECT_EQ(serverNote(start), QStringList {"v2|0"});
    EXPECT_EQ(mark->commentcontent, "v2");
    EXPECT_EQ(mark->upload, 1);

    // One mark on the service and one row here: a deletion removes the mark everywhere.
    m_marks.deleteStress(start, "1deleteFinish(Stress*, bool, QString)", &m_probe);
    m_marks.removeStressFromMemory(start);
    ASSERT_TRUE(waitForResult());
    EXPECT_TRUE(m_probe.lastOk);
    EXPECT_TRUE(notes().isEmpty());
    EXPECT_EQ(serverNote(start), QStringList {"v2|1"});
}

// A page bookmark and a note at the same word are two marks, and so are their pushes: a change of the one made while
// a push of the other is held neither replaces nor takes the other's place in the queue, and each result slot
// hears of its own mark.
TEST_F(StressUIServiceTest, ABookmarkAndANoteAtOneStartQueueTheirOwnPushes)
{
    const int64_t start = numberAt(6, 0);
    const QPointer<Stress> note = markInMemory(start);
    note->commentcontent = "v1";
    m_note.server().setFault(kPush, ServerFault::hold());
    m_marks.saveStress(note, "1saveFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kPush) >= 1; }));
    m_note.server().clearFault(kPush);

    std::unique_ptr<Stress> made = makeStress("7", "42", start, start, 1, "1");
    const QPointer<Stress> bookMark(made.release());
    m_marks.addStressToMemory(bookMark);
    ResultProbe bookMarkProbe(&m_manager);
    m_marks.saveStress(bookMark, "1saveFinish(Stress*, bool, QString)", &bookMarkProbe);
    note->commentcontent = "v2";
    m_marks.updateStress(note, "1updateFinish(Stress*, bool, QString)", &m_probe);
    m_note.server().releaseHeld();

    ASSERT_TRUE(processEventsUntil([&] { return m_probe.results >= 2 && bookMarkProbe.results >= 1; }));
    ASSERT_TRUE(processEventsUntil([this] {
        return m_file.sql(QStringLiteral("SELECT count(*) FROM StressStress WHERE upload = 0")) == QStringList {"0"};
    })) << "a change was not pushed";
    EXPECT_EQ(bookMarkProbe.results, 1);
    EXPECT_EQ(bookMarkProbe.lastMark.data(), bookMark.data()) << "the bookmark's slot heard of another mark";
    EXPECT_EQ(m_probe.lastMark.data(), note.data());
    std::vector<SqlRow> rows;
    ASSERT_TRUE(m_note.server().database().run("SELECT type, extension, deleted FROM noteMark WHERE userId = '7' "
                                               "AND bookId = '42' AND startNumber = ? ORDER BY type",
                                               {start}, &rows));
    QStringList marks;
    for (const SqlRow& row : rows) {
        marks.append(QString::fromStdString(sqlText(row[0]) + "|" + sqlText(row[1]) + "|" + sqlText(row[2])));
    }
    EXPECT_EQ(marks, (QStringList {"1||0", "2|v2|0"}));
}

// A push of a list of marks (a page's bookmarks deleted, the marks not pushed yet of a closing book) while a push
// of one of them is held: the list goes out after it, so the service ends with the newest change.
TEST_F(StressUIServiceTest, AListPushWaitsForAHeldPushOfItsMarks)
{
    enum Then { DeleteByList, EditAndCloseTheBook };
    const struct
    {
        const char* name;
        Then then;
        const char* server; // "extension|deleted" at the end
        const char* row; // "commentcontent|upload|deleted" at the end; null: no row
    } cases[] = {
        {"deleted by a list push", DeleteByList, "v1|1", nullptr},
        {"edited, then the book closes", EditAndCloseTheBook, "v2|0", "v2|1|0"},
    };
    int64_t start = numberAt(6, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start += 10;
        // The tab of the book, closed in the middle of the second case.
        auto tab = std::make_unique<StressUIService>(QStringLiteral("42"), &m_account, m_store.get(), m_config.get(),
                                                     &m_handler, nullptr);
        const QPointer<Stress> mark = markInMemory(start);
        mark->commentcontent = "v1";
        m_note.server().setFault(kPush, ServerFault::hold());
        const int before = m_probe.results;
        const int pushesBefore = m_note.server().requestCount(kPush);
        tab->saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
        ASSERT_TRUE(processEventsUntil([&] { return m_note.server().requestCount(kPush) > pushesBefore; }));
        m_note.server().clearFault(kPush); // only the first push is held

        ServiceReport report;
        QList<QPointer<Stress>> list; // read when the push leaves
        std::vector<std::unique_ptr<Stress>> rows;
        if (test.then == DeleteByList) {
            mark->deleted = 1;
            list.append(mark);
            tab->uploadStressList(&list, nullptr, nullptr);
        } else {
            mark->commentcontent = "v2";
            tab->updateStress(mark, nullptr, nullptr);
            tab.reset();
            QList<Stress*> unsaved;
            StressDBService().loadStressesNoneUpload(QStringLiteral("42"), QStringLiteral("7"), &unsaved);
            for (Stress* row : unsaved) {
                rows.emplace_back(row);
                list.append(QPointer<Stress>(row));
            }
            ASSERT_EQ(list.size(), 1);
            StressUIService::pushListWhenFree(
                QStringLiteral("42"), m_account, &list, [&report](StressBatchSaveService* service) {
                    QObject::connect(service, &StressBatchSaveService::finish, &report, &ServiceReport::onFinishList);
                });
        }
        // A list sent beside the held push would reach the service within this grace (and be overwritten by the held
        // push's older state once that is released); the list waits, so none comes.
        EXPECT_FALSE(QTest::qWaitFor([&] { return m_note.server().requestCount(kPush) > pushesBefore + 1; }, 1000))
            << "the list went out while a push of its mark was held";
        m_note.server().releaseHeld();
        ASSERT_TRUE(processEventsUntil([&] { return m_probe.results > before; }));
        if (test.then == EditAndCloseTheBook) {
            ASSERT_TRUE(report.waitFor(1));
            EXPECT_TRUE(report.only().ok);
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return m_note.server().requestCount(kPush) > pushesBefore + 1; }));
            // The list's answer is handled once the rows of its marks have settled.
            ASSERT_TRUE(processEventsUntil([&] {
                return m_file
                    .sql(QStringLiteral("SELECT upload FROM StressStress "
                                        "WHERE startNumber = ?"),
                         {static_cast<qlonglong>(start)})
                    .isEmpty();
            }));
        }
        EXPECT_EQ(serverNote(start), QStringList {test.server});
        const QStringList expectedRow = test.row != nullptr ? QStringList {test.row} : QStringList();
        EXPECT_EQ(m_file.sql(QStringLiteral("SELECT commentcontent, upload, deleted FROM StressStress "
                                            "WHERE startNumber = ?"),
                             {static_cast<qlonglong>(start)}),
                  expectedRow);
        tab.reset();
    }
}

// A change made while a list push holding its mark runs (the push of the rows not pushed after the opening fetch,
// or a closing book's) waits for that push; the change itself is on disk at once: a kill then leaves it in the file,
// and the tab closed before the list is answered loses nothing. The next push of the rows not pushed sends it.
TEST_F(StressUIServiceTest, AChangeParkedBehindAListPushIsOnDiskAtOnce)
{
    enum Change { Edit, Delete };
    const struct
    {
        const char* name;
        Change change;
        const char* row; // "commentcontent|upload|deleted" while parked and after the list's answer
        const char* server; // "extension|deleted" after the next push of the rows not pushed
    } cases[] = {
        {"edited", Edit, "v2|0|0", "v2|0"},
        {"deleted", Delete, "v1|0|1", "v1|1"},
    };
    const auto rowOf = [this](int64_t start) {
        return m_file.sql(QStringLiteral("SELECT commentcontent, upload, deleted FROM StressStress "
                                         "WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    };
    int64_t start = numberAt(12, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        start += 10;
        auto tab = std::make_unique<StressUIService>(QStringLiteral("42"), &m_account, m_store.get(), m_config.get(),
                                                     &m_handler, nullptr);
        // A change not pushed yet, and the list push of the rows not pushed, held by the service.
        const QPointer<Stress> mark = markInMemory(start);
        mark->commentcontent = "v1";
        mark->times = QDateTime::currentMSecsSinceEpoch() - 1000;
        ASSERT_TRUE(StressDBService().saveOrUpdateStress(*mark));
        QList<Stress*> unsaved;
        StressDBService().loadStressesNoneUpload(QStringLiteral("42"), QStringLiteral("7"), &unsaved);
        std::vector<std::unique_ptr<Stress>> rows(unsaved.begin(), unsaved.end());
        QList<QPointer<Stress>> list;
        for (const auto& row : rows) {
            list.append(QPointer<Stress>(row.get()));
        }
        ASSERT_EQ(list.size(), 1);
        m_note.server().setFault(kPush, ServerFault::hold());
        const int pushesBefore = m_note.server().requestCount(kPush);
        ServiceReport report;
        StressUIService::pushListWhenFree(
            QStringLiteral("42"), m_account, &list, [&report](StressBatchSaveService* service) {
                QObject::connect(service, &StressBatchSaveService::finish, &report, &ServiceReport::onFinishList);
            });
        ASSERT_TRUE(processEventsUntil([&] { return m_note.server().requestCount(kPush) > pushesBefore; }));
        m_note.server().clearFault(kPush);

        if (test.change == Edit) {
            mark->commentcontent = "v2";
            tab->updateStress(mark, nullptr, nullptr);
        } else {
            tab->deleteStress(start, nullptr, nullptr);
            tab->removeStressFromMemory(start);
        }
        // What a kill now would leave: the file read through a connection of its own.
        EXPECT_EQ(rowOf(start), QStringList {test.row}) << "the change lives only in memory";

        tab.reset(); // the tab closes before the list push is answered
        m_note.server().releaseHeld();
        ASSERT_TRUE(report.waitFor(1));
        EXPECT_TRUE(report.only().ok);
        EXPECT_EQ(serverNote(start), QStringList {"v1|0"});
        EXPECT_EQ(rowOf(start), QStringList {test.row}) << "the list's answer settled the older state over the change";
        EXPECT_EQ(m_note.server().requestCount(kPush), pushesBefore + 1) << "the parked push went out";

        // The next opening pushes the rows not pushed.
        QList<Stress*> left;
        StressDBService().loadStressesNoneUpload(QStringLiteral("42"), QStringLiteral("7"), &left);
        std::vector<std::unique_ptr<Stress>> leftRows(left.begin(), left.end());
        QList<QPointer<Stress>> next;
        for (const auto& row : leftRows) {
            next.append(QPointer<Stress>(row.get()));
        }
        ASSERT_EQ(next.size(), 1);
        StressUIService::pushListWhenFree(
            QStringLiteral("42"), m_account, &next, [&report](StressBatchSaveService* service) {
                QObject::connect(service, &StressBatchSaveService::finish, &report, &ServiceReport::onFinishList);
            });
        ASSERT_TRUE(report.waitFor(2));
        EXPECT_TRUE(report.entries().last().ok);
        ASSERT_TRUE(waitForRowsPushed());
        EXPECT_EQ(serverNote(start), QStringList {test.server});
    }
}

// The session of a book (a child process) is killed right after a change parked behind a list push of its mark:
// the file holds the change, not pushed yet.
TEST_F(StressUIServiceTest, AKillDuringAListPushLeavesTheParkedChangeOnDisk)
{
    const int64_t start = numberAt(14, 0);
    const QString folder = QString::fromStdString(m_file.folder().filePath("child"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_note.server().setFault(kPush, ServerFault::hold());
    const int pushesBefore = m_note.server().requestCount(kPush);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LUMIVEL_NOTE_APP_ID"), QString::fromLatin1(kNoteAppId));
    environment.insert(QStringLiteral("LUMIVEL_NOTE_APP_KEY"), QString::fromLatin1(kNoteAppKey));
    environment.insert(QStringLiteral("LUMIVEL_NOTE_TOKEN"), m_account.token);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(LUMIVEL_STRESS_PARKED_EDIT_CHILD),
                {m_file.path(), QString::fromStdString(m_note.server().baseUrl()), folder,
                 QString::number(static_cast<qlonglong>(start))});
    ASSERT_TRUE(child.waitForStarted(30000));
    // The list push of the rows not pushed is held by the service.
    ASSERT_TRUE(processEventsUntil([&] { return m_note.server().requestCount(kPush) > pushesBefore; }));
    child.write("edit\n");
    QByteArray output;
    while (!output.contains("edited\n") && child.waitForReadyRead(30000)) {
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("edited\n"));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    m_note.server().releaseHeld();

    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT commentcontent, upload, deleted FROM StressStress "
                                        "WHERE startNumber = ?"),
                         {static_cast<qlonglong>(start)}),
              QStringList {"v2|0|0"});
}

TEST_F(StressUIServiceTest, FetchesOverlapByADayAndEachBookKeepsItsWatermark)
{
    const qint64 newest = 1700000000000LL;
    m_note.seed("42", 2, numberAt(3, 0), numberAt(3, 4), newest - 5000);
    m_note.seed("42", 2, numberAt(4, 0), numberAt(4, 4), newest);
    m_note.seed("43", 2, numberAt(3, 0), numberAt(3, 4), newest - 7);

    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    EXPECT_TRUE(m_note.lastFields(kFetch).contains(QStringLiteral("lastUpdateTimes=0")));
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), newest);
    EXPECT_FALSE(m_store->findTextStress(numberAt(4, 0)).isNull());
    EXPECT_TRUE(m_handler.calls.contains(QStringLiteral("makeNoteLists")));
    EXPECT_TRUE(m_handler.calls.contains(QStringLiteral("repaintReader")));

    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    EXPECT_TRUE(m_note.lastFields(kFetch).contains(QStringLiteral("lastUpdateTimes=%1").arg(newest - kOneDay)));

    // Another book of the same user starts from nothing and keeps its own watermark.
    BookInfo other = book("43");
    StressServiceImpl otherStore(&other, m_service.getReaderAccountInfo(), &m_service);
    StressUIService otherMarks(QStringLiteral("43"), &m_account, &otherStore, m_config.get(), &m_handler, nullptr);
    otherMarks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    EXPECT_TRUE(m_note.lastFields(kFetch).contains(QStringLiteral("lastUpdateTimes=0")));
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("43")), newest - 7);
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), newest);
}

TEST_F(StressUIServiceTest, AFailedFetchBuildsThePanelsFromTheLocalMarks)
{
    std::unique_ptr<Stress> local = makeStress("7", "42", numberAt(5, 0), numberAt(5, 3), 2, "local");
    ASSERT_TRUE(m_store->saveStress(local.get()));
    m_marks.loadLocalStress();
    EXPECT_FALSE(m_store->findTextStress(numberAt(5, 0)).isNull());

    m_config->setStressLastUpdateTimes(QStringLiteral("42"), 123456789);
    m_note.server().setFault(kFetch, ServerFault::status(500, "down"));
    m_handler.calls.clear();
    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    EXPECT_EQ(m_handler.calls, (QStringList {"makeNoteLists", "makeBookMarkList"}));
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), 123456789);
    EXPECT_FALSE(m_store->findTextStress(numberAt(5, 0)).isNull());
}

// The watermark says up to when this book knows the note service's changes; a push says nothing about them.
TEST_F(StressUIServiceTest, OnlyASuccessfulFetchMovesTheWatermark)
{
    const qint64 threeDaysAgo = QDateTime::currentMSecsSinceEpoch() - 3 * kOneDay;
    m_note.seed("42", 2, numberAt(7, 0), numberAt(7, 3), threeDaysAgo);
    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    ASSERT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), threeDaysAgo);

    // Another device adds a mark; the next fetch fails, and a push of this device then succeeds.
    m_note.seed("42", 2, numberAt(8, 0), numberAt(8, 3), threeDaysAgo + 1000);
    m_note.server().setFault(kFetch, ServerFault::status(502, "bad gateway"));
    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    m_note.server().clearFault(kFetch);
    const QPointer<Stress> mark = markInMemory(numberAt(9, 0));
    m_marks.saveStress(mark, "1saveFinish(Stress*, bool, QString)", &m_probe);
    ASSERT_TRUE(waitForResult());
    ASSERT_TRUE(m_probe.lastOk);
    EXPECT_EQ(m_config->getStressLastUpdateTimes(QStringLiteral("42")), threeDaysAgo);

    m_marks.loadUserStress();
    ASSERT_TRUE(waitForPanels());
    EXPECT_FALSE(m_store->findTextStress(numberAt(8, 0)).isNull()) << "the other device's mark was skipped";
    EXPECT_GT(m_config->getStressLastUpdateTimes(QStringLiteral("42")), threeDaysAgo + 1000);
}

TEST_F(StressUIServiceTest, AnEmptyListPushStartsNothing)
{
    QList<QPointer<Stress>> empty;
    m_marks.uploadStressList(&empty, "1deleteFinish(Stress*, bool, QString)", &m_probe);
    m_marks.uploadStressList(nullptr, "1deleteFinish(Stress*, bool, QString)", &m_probe);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_note.server().requestCount(kPush), 0);
}

} // namespace

#include "StressUIServiceTest.moc"
