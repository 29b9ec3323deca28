/*
 * Tests StressLoadService, which fetches the marks changed since a time, writes their rows into
 * the StressStress table and merges them into an open book's StressServiceImpl store. The fixture
 * builds a book, a StoreReadService over the test folder and a store. Its helpers write local rows
 * and store marks, push marks with StressRealTimeSaveService, and run a fetch whose success or
 * fail signal lands in a ServiceReport. Several tests call saveCloudStress directly with
 * hand-built JSON, without HTTP, to check duplicate keys, a closed book and merging on the calling
 * thread. HookedStore injects an edit in the middle of a merge.
 */
#include "qtreader/src/service/bookservice/StressLoadService.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/NoteTestHome.h"
#include "tests/qtreader/service/bookservice/StoreReadService.h"

namespace {

// Fetch endpoint: setFault replaces its reply and lastFields reads the form it last received.
const char* const kFetch = "/reader/bookmark/fetch_new.shtml";

// Maps each entry to its content, or "<null>" when the QPointer's mark was deleted, so list
// comparisons show dangling entries instead of dereferencing them.
QStringList contentsOfList(const QList<QPointer<Stress>>& list)
{
    QStringList contents;
    for (const QPointer<Stress>& stress : list) {
        contents.append(stress.isNull() ? QStringLiteral("<null>") : QString::fromStdString(stress->content));
    }
    return contents;
}

// Only bookId is set; "42" matches the book of every seeded and local mark.
BookInfo book42()
{
    BookInfo book;
    book.bookId = "42";
    return book;
}

// A store that runs a hook once when a merge looks up the mark at a start: what the interface thread does after the
// merge of the marks before it and before the fetch writes their rows.
class HookedStore : public StressServiceImpl
{
public:
    using StressServiceImpl::StressServiceImpl;

    // Arms a one-shot hook for one start number; a second call replaces both the start and the
    // hook.
    void hookLookUp(int64_t start, std::function<void()> hook)
    {
        m_start = start;
        m_hook = std::move(hook);
    }
    QPointer<TextStress> findTextStress(int64_t startNumber) override
    {
        if (startNumber == m_start && m_hook) {
            // The hook is moved out and cleared before it runs, so it fires once even if it
            // triggers another lookup of the same start.
            const std::function<void()> hook = std::move(m_hook);
            m_hook = nullptr;
            hook();
        }
        // The lookup always delegates afterwards, so the hook changes what happens around the
        // merge, never the mark that is found.
        return StressServiceImpl::findTextStress(startNumber);
    }

private:
    // -1 so that no start number matches before hookLookUp is called.
    int64_t m_start = -1;
    std::function<void()> m_hook;
};

class StressLoadServiceTest : public NoteTestHome
{
protected:
    // Members initialise in declaration order, and m_book and m_service come before m_store, whose
    // constructor takes their address and account info.
    StressLoadServiceTest()
        : m_book(book42())
        , m_service(m_file.folder().path())
        , m_store(std::make_unique<StressServiceImpl>(&m_book, m_service.getReaderAccountInfo(), &m_service))
    {
        // Each store built in these tests gets the fixture's mutex right after construction.
        m_store->setPageMutex(&m_pageMutex);
    }

    // Starts a fetch of the marks changed after `since` and waits for its report.
    ServiceReport::Entry fetch(qint64 since = 0)
    {
        // Allocated with new and not deleted here; the test keeps only its signals, routed into
        // m_report.
        auto* service = new StressLoadService(QStringLiteral("42"), since, NoteServer::account(), m_store.get());
        QObject::connect(service, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
        QObject::connect(service, &StressLoadService::fail, &m_report, &ServiceReport::onFail);
        // The count is taken before load, so waitFor waits for this fetch's report and not for an
        // earlier one.
        const int before = m_report.entries().size();
        service->load();
        EXPECT_TRUE(m_report.waitFor(before + 1));
        // Falls back to a default Entry when nothing arrived, so callers can read fields after the
        // failed EXPECT without crashing.
        return m_report.entries().isEmpty() ? ServiceReport::Entry() : m_report.entries().last();
    }

    // A mark of this device: its row, and (when `inStore`) the store's mark.
    QPointer<Stress> local(int64_t start, int64_t times, int32_t catalogId = 3, const std::string& note = "local",
                           bool inStore = true)
    {
        // A mark of user 7 in book 42 from start to start + 2; its row later reads as
        // "local|catalogId|times|0|0".
        std::unique_ptr<Stress> stress = makeStress("7", "42", start, start + 2, 2, "text");
        stress->times = times;
        stress->catalogId = catalogId;
        stress->commentcontent = note;
        // The row is written first, so a mark that is not in the store still has a row for a fetch
        // to meet.
        EXPECT_TRUE(StressDBService().saveStress(stress.get()));
        if (!inStore) {
            // With inStore false only the row exists, and the caller gets a null pointer.
            return QPointer<Stress>();
        }
        // Released to the store; the returned QPointer becomes null if the mark is deleted, as it
        // is after a remote deletion.
        Stress* mark = stress.release();
        m_store->addTextStress(mark);
        return QPointer<Stress>(mark);
    }

    // Pushes one mark of the device whose table is the reader database now, and waits for the answer.
    bool pushMark(Stress* mark, bool update)
    {
        // No configuration object is passed here, unlike the push tests.
        auto* service
            = new StressRealTimeSaveService(mark, update, nullptr, QStringLiteral("42"), NoteServer::account());
        QObject::connect(service, &StressRealTimeSaveService::finish, &m_report, &ServiceReport::onFinishMark);
        const int before = m_report.entries().size();
        service->save();
        // True only when a report arrived in time and that report says ok.
        return m_report.waitFor(before + 1) && m_report.entries().last().ok;
    }

    // The rows of a start: "commentcontent|catalogId|times|upload|deleted".
    QStringList rowsAt(int64_t start) const
    {
        // m_file.sql yields one '|'-joined string per row, for example "local|3|100|0|0".
        return m_file.sql(QStringLiteral("SELECT commentcontent, catalogId, times, upload, deleted FROM StressStress "
                                         "WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    }

    void checkBookmarkAndNoteAtOneStart(bool bookMarkFirst);

    BookInfo m_book;
    StoreReadService m_service;
    QMutex m_pageMutex;
    // A unique_ptr so tests can replace the store (HookedStore, or a fresh store for another
    // device) or reset it to close the book.
    std::unique_ptr<StressServiceImpl> m_store;
    ServiceReport m_report;
};

// A page bookmark starts at the page's first word, where a note may start too: the two are two marks in the store,
// the table and the note service, whichever came first, after reopening and on a device that fetches them.
void StressLoadServiceTest::checkBookmarkAndNoteAtOneStart(bool bookMarkFirst)
{
    // Both marks start at this number, so the store and the table must keep two marks under one
    // start.
    const int64_t start = numberAt(1, 0);
    // Type 5 (the note) and type 1 (the bookmark, content "1"), as the rows ordered by stressType
    // confirm.
    Stress* note = makeStress("7", "42", start, start + 5, 5, "note text").release();
    note->commentcontent = "my note";
    Stress* bookMark = makeStress("7", "42", start, start + 9, 1, "first line").release();
    bookMark->commentcontent = "1";
    // The parameter chooses which kind is added and pushed first.
    for (Stress* mark : bookMarkFirst ? std::vector<Stress*> {bookMark, note} : std::vector<Stress*> {note, bookMark}) {
        // addTextStress must return an entry holding this very mark, so the second kind does not
        // replace the first.
        ASSERT_EQ(m_store->addTextStress(mark)->stress.data(), mark) << "the store maps a mark of each kind";
        auto* push = new StressRealTimeSaveService(mark, false, nullptr, QStringLiteral("42"), NoteServer::account());
        QObject::connect(push, &StressRealTimeSaveService::finish, &m_report, &ServiceReport::onFinishMark);
        const int before = m_report.entries().size();
        push->save();
        ASSERT_TRUE(m_report.waitFor(before + 1));
        EXPECT_TRUE(m_report.entries().last().ok);
    }
    // At one start, findStress finds the note and findBookMark finds the bookmark.
    EXPECT_EQ(m_store->findStress(start)->commentcontent, "my note");
    EXPECT_EQ(m_store->findBookMark(start)->stress->content, "first line");
    const QString server = QString::number(start);
    // Server entries read "start|content|deleted"; they are sorted because the push order varies
    // with the parameter.
    QStringList onServer = m_note.marks("42");
    onServer.sort();
    EXPECT_EQ(onServer,
              (QStringList {server + QStringLiteral("|first line|0"), server + QStringLiteral("|note text|0")}));
    EXPECT_EQ(
        m_file.sql(QStringLiteral("SELECT stressType, commentcontent, upload FROM StressStress ORDER BY stressType")),
        (QStringList {"1|1|1", "5|my note|1"}));

    // Reopened: both marks are back.
    {
        // A fresh store loading user 7's book 42 from the table plays the book reopened.
        StressServiceImpl reopened(&m_book, m_service.getReaderAccountInfo(), &m_service);
        reopened.loadStress(QStringLiteral("42"), QStringLiteral("7"));
        ASSERT_FALSE(reopened.findStress(start).isNull());
        EXPECT_EQ(reopened.findStress(start)->commentcontent, "my note");
        ASSERT_FALSE(reopened.findBookMark(start).isNull());
        EXPECT_EQ(reopened.findBookMark(start)->stress->content, "first line");
        // Exactly one bookmark, so the note was not also loaded as a bookmark.
        EXPECT_EQ(reopened.bookMarkTextStressList().size(), 1);
    }

    // Another device: an empty table and store fetch both marks.
    m_store = std::make_unique<StressServiceImpl>(&m_book, m_service.getReaderAccountInfo(), &m_service);
    m_store->setPageMutex(&m_pageMutex);
    m_file.sql(QStringLiteral("DELETE FROM StressStress"));
    // A fetch since 0 returns both marks, so latest is their positive update time.
    EXPECT_GT(fetch().latest, 0);
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT stressType, commentcontent FROM StressStress ORDER BY stressType")),
              (QStringList {"1|1", "5|my note"}));
    ASSERT_FALSE(m_store->findStress(start).isNull());
    EXPECT_EQ(m_store->findStress(start)->commentcontent, "my note");
    ASSERT_FALSE(m_store->findBookMark(start).isNull());
    EXPECT_EQ(m_store->findBookMark(start)->stress->content, "first line");
}

TEST_F(StressLoadServiceTest, ANoteAndThenABookmarkAtItsStartAreTwoMarksEverywhere)
{
    checkBookmarkAndNoteAtOneStart(false);
}

TEST_F(StressLoadServiceTest, ABookmarkAndThenANoteAtItsStartAreTwoMarksEverywhere)
{
    checkBookmarkAndNoteAtOneStart(true);
}

TEST_F(StressLoadServiceTest, NoChangedMarksGiveMinusOne)
{
    // Nothing seeded: the fetch succeeds, reports -1 as its latest, and writes no rows.
    const ServiceReport::Entry result = fetch();
    EXPECT_EQ(result.kind, QStringLiteral("success"));
    EXPECT_EQ(result.latest, -1);
    EXPECT_EQ(m_file.rowCount(), 0);
}

TEST_F(StressLoadServiceTest, NewMarksReachTheTableAndTheStoreWithTheLatestTime)
{
    // Seed arguments: book, type, start, end, times, content, deleted, note, catalog; the first
    // row below reads back "first|2|n1|4|1|0|100".
    m_note.seed("42", 2, numberAt(1, 0), numberAt(1, 3), 100, "first", 0, "n1", "4");
    m_note.seed("42", 3, numberAt(2, 0), numberAt(2, 3), 300, "latest");
    m_note.seed("42", 5, numberAt(3, 0), numberAt(3, 3), 200, "middle");
    // The type -1 mark at 900 and book 43's mark at 950 are both absent from the table, so latest
    // is max(100, 300, 200) = 300.
    m_note.seed("42", -1, numberAt(4, 0), numberAt(4, 3), 900, "selection");
    m_note.seed("43", 2, numberAt(5, 0), numberAt(5, 3), 950, "other book");

    const ServiceReport::Entry result = fetch();
    EXPECT_EQ(result.kind, QStringLiteral("success"));
    EXPECT_EQ(result.latest, 300) << "the mark without a kind counts for nothing";

    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT content, stressType, commentcontent, catalogId, upload, deleted, "
                                        "times FROM StressStress ORDER BY startNumber")),
              (QStringList {"first|2|n1|4|1|0|100", "latest|3||0|1|0|300", "middle|5||0|1|0|200"}));
    EXPECT_EQ(m_store->textStressCount(), 3);
    const QPointer<Stress> first = m_store->findStress(numberAt(1, 0));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->content, "first");
    EXPECT_EQ(first->upload, 1);
    // The store files fetched marks by catalog, so catalog 4 lists only "first".
    EXPECT_EQ(contentsOfList(m_store->catalogIdToTextStressesMap().value(4)), QStringList {"first"});
    // The default since of 0 goes out as the form's lastUpdateTimes.
    EXPECT_EQ(m_note.lastFields(kFetch).filter(QStringLiteral("lastUpdateTimes")), QStringList {"lastUpdateTimes=0"});
}

TEST_F(StressLoadServiceTest, RepliesWithoutAnArrayFail)
{
    const struct
    {
        const char* name;
        ServerFault fault;
        const char* message;
    } cases[] = {
        {"null data", ServerFault::raw("application/json", R"({"code":200,"errMsg":"","data":null})"), "没有数据1"},
        {"no data", ServerFault::raw("application/json", R"({"code":200})"), "没有数据2"},
        {"an object", ServerFault::raw("application/json", R"({"code":200,"data":{}})"), "没有数据2"},
        {"an error", ServerFault::raw("application/json", R"({"code":401,"errMsg":"who"})"), "who"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        m_note.server().setFault(kFetch, test.fault);
        const ServiceReport::Entry result = fetch();
        EXPECT_EQ(result.kind, QStringLiteral("fail"));
        EXPECT_EQ(result.message, QString::fromUtf8(test.message));
    }
    // No failing reply wrote any row.
    EXPECT_EQ(m_file.rowCount(), 0);
}

TEST_F(StressLoadServiceTest, AFailedFetchWritesNothing)
{
    local(numberAt(1, 0), 100);
    // Stopping the server makes the fetch fail at the transport, after the local row was written.
    m_note.stop();
    const ServiceReport::Entry result = fetch();
    EXPECT_EQ(result.kind, QStringLiteral("fail"));
    EXPECT_FALSE(result.message.isEmpty());
    // The local row keeps its catalog 3, its times 100 and upload 0.
    EXPECT_EQ(rowsAt(numberAt(1, 0)), QStringList {"local|3|100|0|0"});
}

// Local marks at 500, 100 and 100 against fetched ones at 400, 200 and 300: only the first local
// mark is newer and stays.
TEST_F(StressLoadServiceTest, AStoredMarkTakesTheFetchedStateUnlessItIsNewer)
{
    const QPointer<Stress> newer = local(numberAt(1, 0), 500);
    const QPointer<Stress> keepsEntry = local(numberAt(2, 0), 100);
    const QPointer<Stress> takesEntry = local(numberAt(3, 0), 100);
    m_note.seed("42", 2, numberAt(1, 0), numberAt(1, 2), 400, "remote text", 0, "remote", "5");
    m_note.seed("42", 10, numberAt(2, 0), numberAt(2, 2), 200, "remote text", 0, "remote", "0");
    m_note.seed("42", 10, numberAt(3, 0), numberAt(3, 2), 300, "remote text", 0, "remote", "5");

    // Latest is the highest fetched time, 400, even though that fetched mark lost to the newer
    // local one.
    EXPECT_EQ(fetch().latest, 400);

    EXPECT_EQ(newer->commentcontent, "local") << "a newer local mark stays";
    EXPECT_EQ(rowsAt(numberAt(1, 0)), QStringList {"local|3|500|0|0"});
    // The fetched catalog "0" does not replace the local catalog 3, while the fetched note, times
    // and upload 1 are taken.
    EXPECT_EQ(keepsEntry->catalogId, 3) << "a fetched contents entry of 0 keeps the local one";
    EXPECT_EQ(keepsEntry->commentcontent, "remote");
    EXPECT_EQ(keepsEntry->times, 200);
    EXPECT_EQ(keepsEntry->upload, 1);
    EXPECT_EQ(rowsAt(numberAt(2, 0)), QStringList {"remote|3|200|1|0"});
    EXPECT_EQ(takesEntry->catalogId, 5);
    EXPECT_EQ(rowsAt(numberAt(3, 0)), QStringList {"remote|5|300|1|0"});
    // The whole fetched state is taken, text and kind too.
    EXPECT_EQ(takesEntry->content, "remote text");
    EXPECT_EQ(takesEntry->stressType, 10);
    EXPECT_EQ(m_store->textStressCount(), 3);
}

// Another device turns an underline into a wavy line with another colour and note: this device takes the whole
// change, in its store and its table, and its next edit pushes the wavy line on, not the underline back.
TEST_F(StressLoadServiceTest, AKindChangeOnAnotherDeviceIsTakenWhole)
{
    // The mark is pushed once first, so the service holds it with background "1" before the other
    // device fetches it.
    const int64_t start = numberAt(1, 0);
    const QPointer<Stress> mark = local(start, 100);
    mark->background = "1";
    ASSERT_TRUE(pushMark(mark.data(), false));
    const auto stateHere = [this, start] {
        return m_file.sql(QStringLiteral("SELECT stressType, content, commentcontent, background FROM StressStress "
                                         "WHERE startNumber = ?"),
                          {static_cast<qlonglong>(start)});
    };
    const auto stateOnTheService = [this, start] {
        std::vector<SqlRow> rows;
        // The server's own database is read directly; its extension column holds the note text
        // (commentcontent).
        EXPECT_TRUE(m_note.server().database().run(
            "SELECT type, content, extension, background FROM noteMark WHERE userId = '7' AND bookId = '42' AND "
            "startNumber = ?",
            {start}, &rows));
        QStringList states;
        for (const SqlRow& row : rows) {
            states.append(QString::fromStdString(sqlText(row[0]) + "|" + sqlText(row[1]) + "|" + sqlText(row[2]) + "|"
                                                 + sqlText(row[3])));
        }
        return states;
    };

    {
        // The other device: its own table and the book open there.
        HighlightTable elsewhere;
        BookInfo book = book42();
        StoreReadService reading(elsewhere.folder().path());
        StressServiceImpl store(&book, reading.getReaderAccountInfo(), &reading);
        QMutex pageMutex;
        store.setPageMutex(&pageMutex);
        auto* fetchThere = new StressLoadService(QStringLiteral("42"), 0, NoteServer::account(), &store);
        QObject::connect(fetchThere, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
        const int before = m_report.entries().size();
        fetchThere->load();
        ASSERT_TRUE(m_report.waitFor(before + 1));
        const QPointer<Stress> there = store.findStress(start);
        ASSERT_FALSE(there.isNull());
        there->stressType = 10;
        there->content = "text, wavy";
        there->commentcontent = "wavy there";
        there->background = "4";
        // The new stamp must exceed the stored times, so the push counts as the later change; max
        // covers a clock that has not moved.
        there->times = std::max<int64_t>(QDateTime::currentMSecsSinceEpoch(), there->times + 1);
        ASSERT_TRUE(pushMark(there.data(), true));
    }
    // After the block the reader database path points away from this device's file, and pushMark
    // writes through that path, so it is set back here.
    DataBase::setReaderDataBasePath(m_file.path());
    ASSERT_EQ(stateOnTheService(), QStringList {"10|text, wavy|wavy there|4"});

    // A fetch since 0 returns the changed mark, which is newer, so kind, text, note and background
    // are all taken.
    fetch();
    EXPECT_EQ(mark->stressType, 10);
    EXPECT_EQ(mark->content, "text, wavy");
    EXPECT_EQ(mark->commentcontent, "wavy there");
    EXPECT_EQ(mark->background, "4");
    EXPECT_EQ(stateHere(), QStringList {"10|text, wavy|wavy there|4"});

    // The next edit here sends the wavy line on.
    mark->commentcontent = "edited here";
    // Stamped again above the fetched times, so the service treats this push as the later change.
    mark->times = std::max<int64_t>(QDateTime::currentMSecsSinceEpoch(), mark->times + 1);
    ASSERT_TRUE(pushMark(mark.data(), true));
    EXPECT_EQ(stateOnTheService(), QStringList {"10|text, wavy|edited here|4"});
    EXPECT_EQ(stateHere(), QStringList {"10|text, wavy|edited here|4"});
}

// A fetched mark that moves to another place in the store (a highlight that became a translation mark, another
// contents entry) is filed there, and leaves its old place.
TEST_F(StressLoadServiceTest, AFetchedKindOrEntryChangeRefilesTheMark)
{
    // Local catalog 3 at 100 against a fetched catalog 5 at 200: the newer fetch moves the mark
    // from list 3 to list 5.
    const QPointer<Stress> moved = local(numberAt(1, 0), 100);
    m_note.seed("42", 2, numberAt(1, 0), numberAt(1, 2), 200, "text", 0, "remote", "5");
    fetch();
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved->catalogId, 5);
    EXPECT_EQ(contentsOfList(m_store->catalogIdToTextStressesMap().value(3)), QStringList());
    EXPECT_EQ(contentsOfList(m_store->catalogIdToTextStressesMap().value(5)), QStringList {"text"});

    // Later removed from memory, it leaves every list.
    m_store->deleteStressFromMemory(moved);
    EXPECT_EQ(contentsOfList(m_store->catalogIdToTextStressesMap().value(5)), QStringList());
    delete moved.data();
}

TEST_F(StressLoadServiceTest, ARemoteDeletionLeavesThePageTheStoreAndTheTable)
{
    // Page 1 gets one line over [numberAt(1,0), numberAt(2,0)), so the local mark at (1,1) is
    // placed in the left page's stresses.
    m_service.clearSpread(1);
    StoreReadService::setRange(&m_service.getTextPagePair()->leftPage, numberAt(1, 0), numberAt(2, 0));
    m_service.addTextLine(&m_service.getTextPagePair()->leftPage, 1, 0, "abcdef");
    const QPointer<Stress> mark = local(numberAt(1, 1), 100);
    ASSERT_EQ(m_service.getTextPagePair()->leftPage.stresses.size(), 1u);
    // The fetched mark is deleted (flag 1) and newer (200 > 100), so it must leave the page, the
    // store and the table.
    m_note.seed("42", 2, numberAt(1, 1), numberAt(1, 3), 200, "text", 1);

    EXPECT_EQ(fetch().latest, 200);
    // The QPointer is null, so the fetch deleted the mark object itself.
    EXPECT_TRUE(mark.isNull());
    EXPECT_FALSE(m_store->isExistTextStress(numberAt(1, 1)));
    EXPECT_TRUE(m_service.getTextPagePair()->leftPage.stresses.empty());
    EXPECT_TRUE(rowsAt(numberAt(1, 1)).isEmpty());
}

// A mark deleted here and not pushed yet has a row but no place in the store: the newer of row and fetched mark
// wins, and the key never gets a second row.
TEST_F(StressLoadServiceTest, AFetchedMarkTheStoreLacksUpdatesItsRowInsteadOfDoublingIt)
{
    // Traces: a deleted row at 500 against a fetch at 400 keeps "local|3|500|0|1" and stays out of
    // the store; a row at 100 against 400 becomes the fetched row, with catalog 0 from the reply,
    // and the mark enters the store.
    const struct
    {
        const char* name;
        int64_t rowTimes;
        int64_t fetchedTimes;
        const char* row;
        bool inStore;
    } cases[] = {
        {"the local deletion is newer", 500, 400, "local|3|500|0|1", false},
        {"the fetched mark is newer", 100, 400, "remote|0|400|1|0", true},
    };
    int64_t start = numberAt(1, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own start, so their rows never share a key.
        start += 100;
        std::unique_ptr<Stress> deleted = makeStress("7", "42", start, start + 2, 2, "text");
        deleted->times = test.rowTimes;
        deleted->catalogId = 3;
        deleted->commentcontent = "local";
        deleted->deleted = 1;
        ASSERT_TRUE(StressDBService().saveStress(deleted.get()));
        m_note.seed("42", 2, start, start + 2, test.fetchedTimes, "text", 0, "remote", "0");

        // A since just below the seeded time returns the seeded mark, so latest equals
        // fetchedTimes.
        const ServiceReport::Entry result = fetch(test.fetchedTimes - 1);
        EXPECT_EQ(result.latest, test.fetchedTimes);
        EXPECT_EQ(rowsAt(start), QStringList {test.row});
        EXPECT_EQ(m_store->isExistTextStress(start), test.inStore);
    }
}

// A reply naming one key twice (the stand-in server never does; another service may) leaves one row and one mark:
// the later of the two, whichever comes first.
TEST_F(StressLoadServiceTest, AKeyFetchedTwiceKeepsOneRowAndOneMarkOfTheLaterState)
{
    const int64_t start = numberAt(1, 0);
    // Two objects for one key that differ in id, note and updateTime.
    const auto fetched = [start](int id, const char* note, qint64 times) {
        return QJsonObject {{"id", id},
                            {"type", 2},
                            {"userID", "7"},
                            {"bookID", "42"},
                            {"startNumber", static_cast<qint64>(start)},
                            {"endNumber", static_cast<qint64>(start + 2)},
                            {"content", "text"},
                            {"extension", note},
                            {"updateTime", times}};
    };
    // The book closed: the rows alone decide.
    {
        // A null store plays a closed book: only the table is merged.
        StressLoadService closed(QStringLiteral("42"), 0, NoteServer::account(), nullptr);
        // The newer object comes first, so keeping the later state means ignoring the older one
        // that follows.
        EXPECT_EQ(closed.saveCloudStress(QJsonArray {fetched(9, "newer", 300), fetched(8, "older", 100)}), 300);
        EXPECT_EQ(rowsAt(start), QStringList {"newer|0|300|1|0"});
    }
    // Removes the row by key (a fresh mark with the same user, book and start), so the open-book
    // half starts empty.
    ASSERT_TRUE(StressDBService().deleteStress(*makeStress("7", "42", start, start + 2, 2, "text")));
    ASSERT_EQ(rowsAt(start), QStringList());

    // The book open: its store decides too.
    StressLoadService service(QStringLiteral("42"), 0, NoteServer::account(), m_store.get());
    // Same order as above; here the store must also end with one mark carrying the newer note.
    EXPECT_EQ(service.saveCloudStress(QJsonArray {fetched(9, "newer", 300), fetched(8, "older", 100)}), 300);
    EXPECT_EQ(rowsAt(start), QStringList {"newer|0|300|1|0"});
    EXPECT_EQ(m_store->textStressCount(), 1);
    const QPointer<Stress> mark = m_store->findStress(start);
    ASSERT_FALSE(mark.isNull());
    EXPECT_EQ(mark->commentcontent, "newer");
}

TEST_F(StressLoadServiceTest, ABookClosedWhileTheReplyIsHeldIsNeverTouched)
{
    local(numberAt(1, 0), 100);
    m_note.seed("42", 2, numberAt(1, 0), numberAt(1, 2), 300, "text", 0, "remote", "0");
    m_note.seed("42", 3, numberAt(2, 0), numberAt(2, 2), 400, "new", 0, "fresh", "0");
    m_note.server().setFault(kFetch, ServerFault::hold());

    auto* service = new StressLoadService(QStringLiteral("42"), 0, NoteServer::account(), m_store.get());
    QObject::connect(service, &StressLoadService::success, &m_report, &ServiceReport::onSuccess);
    service->load();
    // Waits until the request has reached the server, so the store is destroyed while the reply is
    // held.
    ASSERT_TRUE(processEventsUntil([this] { return m_note.server().requestCount(kFetch) >= 1; }));
    // Deletes the store, and with it the service's view of the open book, before any reply
    // arrives.
    m_store.reset(); // the book closes
    m_note.server().releaseHeld();
    ASSERT_TRUE(m_report.waitFor(1));

    // Both fetched marks are still counted, so latest is 400.
    EXPECT_EQ(m_report.only().latest, 400);
    // With no store, the fetched catalog 0 replaces the row's catalog 3, unlike the open-book
    // merge, which keeps a local catalog.
    EXPECT_EQ(rowsAt(numberAt(1, 0)), QStringList {"remote|0|300|1|0"}) << "the rows still arrive";
    EXPECT_EQ(m_file.sql(QStringLiteral("SELECT content, upload FROM StressStress WHERE startNumber = ?"),
                         {static_cast<qlonglong>(numberAt(2, 0))}),
              QStringList {"new|1"});
}

// The fetch merges the marks on the interface thread and writes their rows afterwards, on its own thread: an edit
// made in between keeps its row, which the fetched state the merge took before it does not overwrite.
TEST_F(StressLoadServiceTest, AnEditMadeBeforeTheFetchWritesItsRowsKeepsItsRow)
{
    // m_store takes ownership, and the reset deletes the fixture's original store.
    auto* store = new HookedStore(&m_book, m_service.getReaderAccountInfo(), &m_service);
    m_store.reset(store);
    m_store->setPageMutex(&m_pageMutex);
    const int64_t edited = numberAt(1, 0);
    const int64_t after = numberAt(2, 0);
    const QPointer<Stress> mark = local(edited, 100);
    local(after, 100);
    // Fires when the merge looks up `after`, which is after `edited` was merged to the fetched
    // state at 150; the edit stamps 200 and writes its row at once.
    store->hookLookUp(after, [mark] {
        // As an edit here does: a later stamp, and the row written at once.
        mark->commentcontent = "edited";
        mark->times = 200;
        mark->upload = 0;
        EXPECT_TRUE(StressDBService().saveOrUpdateStress(*mark));
    });
    // Objects carry no id, end or content, and no catalog, which leaves the local catalog 3 in
    // both rows.
    const auto fetched = [](int64_t start, qint64 time) {
        return QJsonObject {{"type", 2},
                            {"userID", "7"},
                            {"bookID", "42"},
                            {"startNumber", static_cast<qint64>(start)},
                            {"extension", "fetched"},
                            {"updateTime", time}};
    };
    StressLoadService service(QStringLiteral("42"), 0, NoteServer::account(), m_store.get());
    // The edited row at 200 is newer than the fetched 150 the merge took, so row writing leaves
    // it; `after` takes the fetched state at 160.
    EXPECT_EQ(service.saveCloudStress(QJsonArray {fetched(edited, 150), fetched(after, 160)}), 160);

    EXPECT_EQ(mark->commentcontent, "edited");
    EXPECT_EQ(rowsAt(edited), QStringList {"edited|3|200|0|0"});
    EXPECT_EQ(rowsAt(after), QStringList {"fetched|3|160|1|0"});
}

TEST_F(StressLoadServiceTest, MergingOnTheInterfaceThreadItselfNeedsNoQueue)
{
    const QPointer<Stress> mark = local(numberAt(1, 0), 100);
    StressLoadService service(QStringLiteral("42"), 0, NoteServer::account(), m_store.get());
    const QJsonArray data {QJsonObject {{"id", 9},
                                        {"type", 2},
                                        {"userID", "7"},
                                        {"bookID", "42"},
                                        {"startNumber", static_cast<qint64>(numberAt(1, 0))},
                                        {"extension", "merged"},
                                        {"updateTime", 150}}};
    // Called on the test's own thread, the merge changes the store mark directly, so its note
    // reads "merged" as soon as the call returns.
    EXPECT_EQ(service.saveCloudStress(data), 150);
    EXPECT_EQ(mark->commentcontent, "merged");
    // An empty array merges nothing and reports -1, as a fetch with no changed marks does.
    EXPECT_EQ(service.saveCloudStress(QJsonArray()), -1);
}

} // namespace
