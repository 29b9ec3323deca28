/*
 * Tests keyword search over books opened in a headless reading area: exact hit positions, the
 * context string with its markers, escaping, and how a walk over the whole book ends. SeachService
 * appends Stress records to a shared SearchHitQueue. The tests either drain that queue directly or
 * let a SeachHandler relay the records on its own thread as found and finish signals, which carry
 * the search id. Every fixture test first calls open, which waits for pages, the parse task and
 * the finished parse before any paragraph is built. Paragraphs are built under the facade mutex.
 * The panel tests also register a close hook so that closing the book stops and joins the search
 * threads.
 */
#include "qtreader/src/service/text/SeachService.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ReaderService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/SeachHandler.h"
#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/HeadlessReadingArea.h"
#include "tests/support/SearchPanelStandIn.h"
#include "tests/support/TestFiles.h"

namespace {

// Every hit record is expected to carry this stressType, both in the queue and in relayed signals.
constexpr int32_t kSearchHit = 12;

// The text book's first line is its heading, paragraph 0 (paragraph 1 stands empty in place of the line); line
// p − 1 is paragraph p from 2 on. Characters are elements 2 onwards.
const std::vector<const char*> kLines = {
    "aab", // 0
    "aaab", // 2
    "aaa", // 3
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", // 4: 54 elements
    "zq once, zq twice", // 5
    "and zq thrice", // 6
};

// Each line ends in CRLF so that it becomes its own paragraph. The returned string is the written
// file's path, which is passed straight to open.
std::string searchBook(const TempFolder& folder)
{
    std::string text;
    for (const char* line : kLines) {
        text += std::string(line) + "\r\n";
    }
    return folder.writeFile("search.txt", text);
}

// A book whose first chapter has a bold character inside a word and book text that looks like markup.
std::string markupBook(const TempFolder& folder)
{
    // The second paragraph is escaped XHTML, so its decoded book text is literally x<b>&y, and
    // that text has to be escaped again in a hit's context.
    EpubMembers members = smallBook(2);
    setMember(members, "OEBPS/Text/ch1.xhtml", xhtmlChapter("Chapter 1", {"甲<b>乙</b>丙", "x&lt;b&gt;&amp;y"}));
    return writeEpub(folder, "markup.epub", members);
}

// One drained hit: its start and end positions (the end is inclusive) and the hit's
// commentcontent, which holds the context string.
struct Hit
{
    Position start;
    Position end;
    std::string context;
};

class SeachServiceTest : public ::testing::Test
{
protected:
    // ASSERT failures here only return from open. The calling test still records the failure but
    // keeps running.
    void open(const std::string& path, const QSize& size = QSize(1000, 800))
    {
        m_area
            = std::make_unique<HeadlessReadingArea>(path, QString::fromStdString(m_folder.filePath("data")), 1, size);
        m_area->openBook();
        ASSERT_TRUE(m_area->waitForPages(1)) << m_area->openError();
        ASSERT_TRUE(m_area->waitForParseTask());
        ASSERT_TRUE(m_area->waitForBookParsed());
    }
    AbstractReadPaintService* reader() { return m_area->readService(); }

    // The paragraph is built while the facade mutex is held; the returned service is used after
    // the lock is released.
    std::unique_ptr<TextParagraphService> paragraph(int32_t block, int32_t index)
    {
        QMutexLocker lock(&m_area->facade()->mutex);
        return reader()->buildTextParagraphService(Position(block, index, 0));
    }

    // The hits of `keyword` in one paragraph, with markers "[" and "]".
    std::vector<Hit> hitsIn(int32_t block, int32_t index, const QString& keyword)
    {
        // A fresh queue and a service with no handler, so only this one paragraph's hits are
        // collected and nothing is relayed.
        auto queue = std::make_shared<SearchHitQueue>();
        SeachService service(QStringLiteral("["), QStringLiteral("]"), reader(), nullptr, queue);
        service.setKeyword(keyword);
        const std::unique_ptr<TextParagraphService> built = paragraph(block, index);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_NE(built, nullptr);
        if (built != nullptr) {
            service.searchParagraph(*built);
        }
        return drain(*queue, keyword);
    }

    static std::vector<Hit> drain(SearchHitQueue& queue, const QString& keyword)
    {
        std::vector<Hit> hits;
        // takeFirst yields null once the queue is empty, which ends the loop. Each record must
        // carry the hit type and the keyword as its content.
        while (std::unique_ptr<Stress> hit = queue.takeFirst()) {
            EXPECT_EQ(hit->stressType, kSearchHit);
            EXPECT_EQ(hit->content, keyword.toStdString());
            hits.push_back({hit->startPosition, hit->endPosition, hit->commentcontent});
        }
        return hits;
    }

    // Takes the close hook away when a search panel on the test's stack goes (before the book closes).
    struct CloseHookScope
    {
        // Clearing the hook on destruction keeps the area from calling a lambda that refers to a
        // panel already destroyed.
        HeadlessReadingArea* area;
        ~CloseHookScope() { area->setCloseHook(nullptr); }
    };

    TempFolder m_folder;
    std::unique_ptr<HeadlessReadingArea> m_area;
};

TEST_F(SeachServiceTest, OverlappingOccurrencesAreAllFound)
{
    open(searchBook(m_folder));
    struct Case
    {
        const char* keyword;
        int32_t paragraph;
        std::vector<std::pair<int32_t, int32_t>> elements;
    };
    // Elements 2 onward are the characters and the end is inclusive. For example, "aa" in
    // paragraph 3 ("aaa", elements 2 to 4) gives the overlapping hits 2–3 and 3–4. "ba" and "B"
    // find nothing in "aab".
    const std::vector<Case> cases = {
        {"ab", 0, {{3, 4}}}, {"aab", 2, {{3, 5}}}, {"aa", 3, {{2, 3}, {3, 4}}},
        {"b", 2, {{5, 5}}},  {"ba", 0, {}},        {"B", 0, {}}, // case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const std::vector<Hit> hits = hitsIn(0, c.paragraph, QString::fromUtf8(c.keyword));
        ASSERT_EQ(hits.size(), c.elements.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            // Positions are compared through getCurrentNumber, so block, paragraph and element
            // must all agree.
            EXPECT_EQ(hits[i].start.getCurrentNumber(),
                      Position(0, c.paragraph, c.elements[i].first).getCurrentNumber());
            EXPECT_EQ(hits[i].end.getCurrentNumber(),
                      Position(0, c.paragraph, c.elements[i].second).getCurrentNumber());
        }
    }
}

TEST_F(SeachServiceTest, ContextShowsTwentyElementsOnEachSideWithEllipses)
{
    open(searchBook(m_folder));
    const std::string letters = kLines[3];
    // Element e of the paragraph is letters[e - 2]; the paragraph has 54 elements.
    const auto text = [&letters](int32_t from, int32_t to) { return letters.substr(from - 2, to - from); };
    struct Case
    {
        const char* name;
        int32_t element;
        std::string context;
    };
    // The keyword is the single letter at the element: D at 5, S at 20, f at 33, g at 34. At 33
    // the tail text(34, 54) runs to the paragraph's last element and still gets "...". At 34 the
    // tail is only 19 elements and has none.
    const std::vector<Case> cases = {
        {"element 5: from the start, no lead", 5, text(2, 5) + "[D]" + text(6, 26) + "..."},
        {"element 20: a lead", 20, "..." + text(2, 20) + "[S]" + text(21, 41) + "..."},
        {"element 33: 21 more reach the end exactly, tail", 33, "..." + text(13, 33) + "[f]" + text(34, 54) + "..."},
        {"element 34: the paragraph ends within 20, no tail", 34, "..." + text(14, 34) + "[g]" + text(35, 54)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString keyword = QString::fromStdString(letters.substr(c.element - 2, 1));
        const std::vector<Hit> hits = hitsIn(0, 4, keyword);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].start.getElementIndex(), c.element);
        EXPECT_EQ(hits[0].context, c.context);
    }
}

TEST_F(SeachServiceTest, MatchesAcrossStylesAndEscapesBookText)
{
    open(markupBook(m_folder));
    // Paragraph indexes are looked up from the decoded text rather than hard-coded, since the
    // heading and any other paragraphs come before them.
    ParseFinishData* results = reader()->getParseFinishData();
    // Find the two paragraphs by their text.
    int32_t styled = -1;
    int32_t markup = -1;
    for (int32_t p = 0; p < results->getParagraphCount(0); ++p) {
        const QString text = paragraph(0, p)->getText();
        if (text.contains(QStringLiteral("甲乙丙"))) {
            styled = p;
        } else if (text.contains(QStringLiteral("<b>&"))) {
            markup = p;
        }
    }
    ASSERT_GE(styled, 0);
    ASSERT_GE(markup, 0);

    struct Case
    {
        const char* keyword;
        int32_t paragraph;
        const char* context;
    };
    // The first two cases match across the bold boundary, and the context shows no styling. In the
    // last two, the book text's <, > and & are escaped in the context while the [ and ] markers
    // are not.
    const std::vector<Case> cases = {
        {"甲乙", styled, "[甲乙]丙"},
        {"乙丙", styled, "甲[乙丙]"},
        {"<b>&", markup, "x[&lt;b&gt;&amp;]y"},
        {"y", markup, "x&lt;b&gt;&amp;[y]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const std::vector<Hit> hits = hitsIn(0, c.paragraph, QString::fromUtf8(c.keyword));
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].context, c.context);
    }
}

TEST_F(SeachServiceTest, FindsEveryOccurrenceTheDecodedParagraphsHold)
{
    open(m_folder.copyTestBook("txt/sanguo-utf8.txt"));
    const QString keyword = QStringLiteral("曹");
    auto queue = std::make_shared<SearchHitQueue>();
    SeachService service(QStringLiteral("["), QStringLiteral("]"), reader(), nullptr, queue);
    service.setKeyword(keyword);
    // Each paragraph is decoded once: its text gives the count, its elements the hits.
    int expected = 0;
    ParseFinishData* results = reader()->getParseFinishData();
    for (int32_t b = 0; b < results->getHtmlFileCount(); ++b) {
        for (int32_t p = 0; p < results->getParagraphCount(b); ++p) {
            const std::unique_ptr<TextParagraphService> built = paragraph(b, p);
            ASSERT_NE(built, nullptr);
            expected += built->getText().count(keyword);
            service.searchParagraph(*built);
        }
    }
    // More than one occurrence is required, so the test cannot pass on a book with a single match.
    ASSERT_GT(expected, 1);
    const std::vector<Hit> hits = drain(*queue, keyword);
    EXPECT_EQ(static_cast<int>(hits.size()), expected);
    for (const Hit& hit : hits) {
        // The keyword is a single character, so each hit starts and ends on the same element.
        EXPECT_EQ(hit.start.getCurrentNumber(), hit.end.getCurrentNumber());
        EXPECT_NE(hit.context.find("[曹]"), std::string::npos);
    }
}

TEST_F(SeachServiceTest, WalkReportsItsEndHoweverItEnds)
{
    open(searchBook(m_folder));
    struct Case
    {
        const char* name;
        bool stopFirst;
        QString keyword;
        int hits;
    };
    // "zq" appears twice in paragraph 5 and once in paragraph 6, giving 3. Stopping before run
    // queues nothing, and so does an empty keyword.
    const std::vector<Case> cases = {
        {"every paragraph", false, QStringLiteral("zq"), 3},
        {"stopped", true, QStringLiteral("zq"), 0},
        {"no keyword", false, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = std::make_shared<SearchHitQueue>();
        // The handler is never started on a thread here. It only records that the synchronous run
        // reported its end.
        SeachHandler handler(2, queue);
        SeachService walk(QStringLiteral("["), QStringLiteral("]"), reader(), &handler, queue);
        walk.setKeyword(c.keyword);
        if (c.stopFirst) {
            walk.stop();
        }
        walk.run();
        // In every case, including the stopped one and the one with no keyword, run leaves the
        // handler marked finished.
        EXPECT_TRUE(handler.isSearchFinished());
        EXPECT_EQ(queue->size(), c.hits);
    }
}

// The relay on a thread of its own, fed by hand.
class SeachHandlerTest : public ::testing::Test
{
protected:
    // A hit record with only its type and start position set. The element index lets the test
    // check relay order.
    static std::unique_ptr<Stress> hit(int element)
    {
        auto record = std::make_unique<Stress>();
        record->stressType = kSearchHit;
        record->startPosition = Position(0, 1, element);
        return record;
    }
};

TEST_F(SeachHandlerTest, RelaysQueuedHitsInOrderThenFinishes)
{
    auto queue = std::make_shared<SearchHitQueue>();
    for (int i = 0; i < 3; ++i) {
        queue->append(hit(i));
    }
    // The search is marked finished before the thread starts, so run relays what is queued and
    // then ends without waiting for more.
    SeachHandler handler(42, queue);
    handler.setSearchFinished();
    QThread thread;
    handler.moveToThread(&thread);
    // started is emitted on the new thread, where the handler now lives, so run is called there
    // first. The quit connected after it then lets the thread end once run returns.
    QObject::connect(&thread, &QThread::started, &handler, &SeachHandler::run);
    QObject::connect(&thread, &QThread::started, &thread, &QThread::quit, Qt::DirectConnection);
    QSignalSpy found(&handler, &SeachHandler::found);
    QSignalSpy finished(&handler, &SeachHandler::finish);
    thread.start();
    // The spies record straight from the relay's thread, which may well finish before this thread gets to wait
    // for a signal: the thread's end is what to wait for.
    ASSERT_TRUE(thread.wait(10000));
    ASSERT_EQ(finished.size(), 1);
    ASSERT_EQ(found.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each found signal carries the handler's id (42 here), the record and its running index
        // 0, 1, 2.
        EXPECT_EQ(found[i][0].toLongLong(), 42);
        // The receiver takes ownership of the relayed record; wrapping it deletes it.
        std::unique_ptr<Stress> relayed(found[i][1].value<Stress*>());
        EXPECT_EQ(relayed->startPosition.getElementIndex(), i);
        EXPECT_EQ(found[i][2].toInt(), i);
    }
    EXPECT_EQ(finished[0][0].toLongLong(), 42);
    // finish carries the id and the number of hits relayed, 3.
    EXPECT_EQ(finished[0][1].toInt(), 3);
}

TEST_F(SeachHandlerTest, EveryHitQueuedSinceTheLastTickIsHandedOverInOneTick)
{
    auto queue = std::make_shared<SearchHitQueue>();
    for (int i = 0; i < 50; ++i) {
        queue->append(hit(i));
    }
    SeachHandler handler(7, queue);
    QThread thread;
    handler.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &handler, &SeachHandler::run);
    QObject::connect(&thread, &QThread::started, &thread, &QThread::quit, Qt::DirectConnection);
    // Queued to this thread, as to the search panel: each tick's hits arrive together.
    QList<int> indexes;
    QObject receiver;
    // The receiver lives on this thread, so each found is queued here. The slot deletes the record
    // it receives.
    QObject::connect(&handler, &SeachHandler::found, &receiver, [&indexes](qlonglong, Stress* relayed, int index) {
        delete relayed;
        indexes << index;
    });
    QSignalSpy finished(&handler, &SeachHandler::finish);
    thread.start();
    // qWaitFor processes this thread's events until the first relayed index arrives, that is,
    // until the first tick has been delivered.
    ASSERT_TRUE(QTest::qWaitFor([&indexes] { return !indexes.isEmpty(); }, 10000));
    // Stopped right after the first tick: that tick held every hit queued before it.
    handler.stop();
    ASSERT_TRUE(thread.wait(10000));
    ASSERT_EQ(finished.size(), 1);
    // Delivers any found events still posted to the receiver, so every index from the first tick
    // is counted.
    QCoreApplication::sendPostedEvents(&receiver);
    // All 50 indexes, ending with 49, together with a finish count of 50 and an empty queue, show
    // that a single tick took every queued hit.
    EXPECT_EQ(indexes.size(), 50);
    EXPECT_EQ(indexes.last(), 49);
    EXPECT_EQ(finished[0][1].toInt(), 50);
    EXPECT_TRUE(queue->isEmpty());
}

// Whole searches as the search panel runs them, on their two threads.
TEST_F(SeachServiceTest, PanelSearchRelaysEveryHitAndAnOldSearchKeepsItsId)
{
    open(searchBook(m_folder));
    SearchPanelStandIn panel(reader());
    m_area->setCloseHook([&panel]() { panel.stopAndJoin(); });
    // Declared after the panel, so it is destroyed first and clears the hook before the panel
    // goes.
    const CloseHookScope hookScope {m_area.get()};

    // The keyword is given with surrounding spaces, but the hits' context holds zq between the
    // panel's markers, three times.
    const qlonglong first = panel.runSeach(QStringLiteral(" zq "));
    ASSERT_NE(first, 0);
    ASSERT_TRUE(panel.waitForFinish(first));
    const std::vector<SearchPanelStandIn::Found> hits = panel.foundOf(first);
    ASSERT_EQ(hits.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].index, i);
        EXPECT_EQ(hits[i].hit->stressType, kSearchHit);
        EXPECT_NE(hits[i].hit->commentcontent.find(SearchPanelStandIn::kOpenMarker.toStdString() + "zq"
                                                   + SearchPanelStandIn::kCloseMarker.toStdString()),
                  std::string::npos);
    }
    ASSERT_EQ(panel.finished().size(), 1u);
    EXPECT_EQ(panel.finished()[0].count, 3);

    // A new search stops the running one; whatever the old one still sends carries its own id.
    const qlonglong second = panel.runSeach(QStringLiteral("a"));
    const qlonglong third = panel.runSeach(QStringLiteral("b"));
    ASSERT_NE(second, 0);
    // Ids increase from one search to the next, so signals still sent by a stopped search can be
    // told apart by their id.
    ASSERT_GT(third, second);
    ASSERT_TRUE(panel.waitForFinish(second));
    ASSERT_TRUE(panel.waitForFinish(third));
    for (const SearchPanelStandIn::Found& hit : panel.foundOf(second)) {
        EXPECT_EQ(hit.hit->content, "a");
    }
    for (const SearchPanelStandIn::Found& hit : panel.foundOf(third)) {
        EXPECT_EQ(hit.hit->content, "b");
    }
    // As many as the decoded paragraphs hold.
    int expected = 0;
    for (int32_t p = 0; p < reader()->getParseFinishData()->getParagraphCount(0); ++p) {
        expected += paragraph(0, p)->getText().count(QLatin1Char('b'));
    }
    EXPECT_EQ(static_cast<int>(panel.foundOf(third).size()), expected);
}

TEST_F(SeachServiceTest, PagesTurnWhileASearchWalksTheBookAndClosingStopsIt)
{
    open(m_folder.copyTestBook("txt/sanguo-full-utf8.txt"));
    SearchPanelStandIn panel(reader());
    m_area->setCloseHook([&panel]() { panel.stopAndJoin(); });
    const CloseHookScope hookScope {m_area.get()};
    const qlonglong id = panel.runSeach(QStringLiteral("曹操"));
    ASSERT_NE(id, 0);
    ReaderServiceFinal* input = m_area->facade()->getReaderServiceFinal();
    // The page turns go through the reader's input while the search runs on its own threads.
    for (int i = 0; i < 20; ++i) {
        input->nextPage();
    }
    for (int i = 0; i < 10; ++i) {
        input->previousPage();
    }
    ASSERT_TRUE(panel.waitForFound(id, 1));
    // The book closes under the running search: the search stops and its threads are joined first.
    m_area->closeReaderWindow();
    EXPECT_TRUE(panel.latestHandler()->isSearchFinished());
}


// A book of one long paragraph: the walk makes its own copy's elements, unlocked, as far as it reads them, while
// page turns and a jump make the shown copy's. Every occurrence is found, the deepest too, on the words it names.
TEST_F(SeachServiceTest, EveryOccurrenceDeepInOneLongParagraphIsFoundWhilePagesTurnThroughIt)
{
    std::string text = readWholeFile(testDataPath("txt/moby-dick.txt")).substr(0, 200000);
    for (char& c : text) {
        // Line breaks become spaces so that the first 200000 bytes form one paragraph.
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    open(m_folder.writeFile("one-paragraph.txt", text));
    const QString keyword = QStringLiteral("whale");
    int32_t block = -1;
    int32_t index = -1;
    int expected = 0;
    ParseFinishData* results = reader()->getParseFinishData();
    for (int32_t b = 0; b < results->getHtmlFileCount() && block < 0; ++b) {
        for (int32_t p = 0; p < results->getParagraphCount(b); ++p) {
            const std::unique_ptr<TextParagraphService> built = paragraph(b, p);
            ASSERT_NE(built, nullptr);
            // Only the long paragraph has more than 190000 elements. break leaves the inner loop,
            // and block >= 0 ends the outer one.
            if (built->getParagraphElementCount() > 190000) {
                block = b;
                index = p;
                expected = built->getText().count(keyword);
                break;
            }
        }
    }
    ASSERT_GE(block, 0);
    // More than 100 occurrences, so the hits must span much of the paragraph.
    ASSERT_GT(expected, 100);

    SearchPanelStandIn panel(reader());
    m_area->setCloseHook([&panel]() { panel.stopAndJoin(); });
    const CloseHookScope hookScope {m_area.get()};
    const qlonglong id = panel.runSeach(keyword);
    ASSERT_NE(id, 0);
    ReaderServiceFinal* input = m_area->facade()->getReaderServiceFinal();
    int32_t total = 0;
    {
        QMutexLocker lock(&m_area->facade()->mutex);
        // Read under the facade mutex, like the paragraphs that are built.
        total = results->getTotalPageCount();
    }
    for (int i = 0; i < 15; ++i) {
        input->nextPage();
    }
    // A jump to just past the middle page, between two runs of page turns, while the walk is still
    // reading the same paragraph.
    m_area->entryPageByPageIndex(total / 2 + 1);
    for (int i = 0; i < 15; ++i) {
        input->nextPage();
    }
    ASSERT_TRUE(panel.waitForFinish(id));
    const std::vector<SearchPanelStandIn::Found> found = panel.foundOf(id);
    EXPECT_EQ(static_cast<int>(found.size()), expected);
    // Built after the search has finished, so each hit's elements can be read back from a copy of
    // the paragraph.
    const std::unique_ptr<TextParagraphService> shown = paragraph(block, index);
    int32_t deepest = 0;
    for (const SearchPanelStandIn::Found& each : found) {
        const Position& start = each.hit->startPosition;
        const Position& end = each.hit->endPosition;
        ASSERT_EQ(start.getParagraphIndex(), index);
        std::string word;
        for (int32_t e = start.getElementIndex(); e <= end.getElementIndex(); ++e) {
            const QPointer<TextElement> element = shown->getParagraphElement(e);
            // Only word elements add text. A null pointer or any other kind of element adds
            // nothing.
            if (!element.isNull() && element->getKind() == TextElement::kWord) {
                word += static_cast<const TextWordElement*>(element.data())->text;
            }
        }
        EXPECT_EQ(word, keyword.toStdString()) << "at element " << start.getElementIndex();
        deepest = std::max(deepest, start.getElementIndex());
    }
    // The deepest hit lies past element 150000, which shows the walk reached far into the
    // paragraph while the pages were turning.
    EXPECT_GT(deepest, 150000);
}

} // namespace
