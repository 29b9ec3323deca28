/*
 * Runs in-book searches the way the search panel does: each runSeach builds a Search bundle of a
 * hit queue shared by a relay handler and a walk service, each moved to its own QThread whose
 * started() signal runs it and then quits. The relay's found and finish signals cross to the
 * owner's thread and are appended to m_found and m_finished, tagged with the search id. stopSeach
 * only signals the latest search, while stopAndJoin signals every one and then waits for all their
 * threads. The destructor relies on that join before it drains the queued deliveries and deletes
 * the hits.
 */
#include "tests/support/SearchPanelStandIn.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QtTest/QTest>

#include "qtreader/src/service/text/SeachHandler.h"
#include "qtreader/src/service/text/SeachService.h"
#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"

const QString SearchPanelStandIn::kOpenMarker
    = QStringLiteral("<span style=\"font-weight:bold; color: #ff8800; \" >  ");
const QString SearchPanelStandIn::kCloseMarker = QStringLiteral("</b>  </span>");

// Members are destroyed in reverse order, so service and handler go before the two threads they
// were moved to, and the shared queue goes last.
struct SearchPanelStandIn::Search
{
    // A started search never has id 0, because the current time in ms is positive; runSeach keeps
    // 0 for "nothing started".
    qlonglong id = 0;
    std::shared_ptr<SearchHitQueue> queue;
    std::unique_ptr<QThread> relayThread;
    std::unique_ptr<QThread> walkThread;
    std::unique_ptr<SeachHandler> handler;
    std::unique_ptr<SeachService> service;
};

SearchPanelStandIn::SearchPanelStandIn(AbstractReadPaintService* readService, QObject* parent)
    : QObject(parent)
    , m_readService(readService)
{ }

SearchPanelStandIn::~SearchPanelStandIn()
{
    // Joining first means no relay can still be posting when the queue of deliveries is drained
    // below.
    stopAndJoin();
    // Hits the relays sent before they ended are still on their way: take them in, so that they are freed too.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // m_found may hold null hits, since searchFound records them as they come; deleting null does
    // nothing.
    for (const Found& hit : m_found) {
        delete hit.hit;
    }
}

qlonglong SearchPanelStandIn::runSeach(const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    // The comparison is on the trimmed text, so " cat " after "cat" starts nothing and returns 0,
    // even when the earlier search has already finished.
    if (trimmed.isEmpty() || trimmed == m_lastKeyword) {
        return 0;
    }
    m_lastKeyword = trimmed;
    // Only the latest search is signalled; its Search stays in m_searches so that stopAndJoin can
    // still wait for its threads.
    stopSeach();

    auto search = std::make_unique<Search>();
    // If the clock reads 1000 and the previous id was 1000, the new id is 1001, so two searches
    // started in the same millisecond never share an id and their hits stay apart in foundOf.
    search->id = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastId + 1);
    m_lastId = search->id;
    search->queue = std::make_shared<SearchHitQueue>();

    search->handler = std::make_unique<SeachHandler>(search->id, search->queue);
    search->relayThread = std::make_unique<QThread>();
    search->handler->moveToThread(search->relayThread.get());
    connect(search->relayThread.get(), &QThread::started, search->handler.get(), &SeachHandler::run);
    // The thread ends when the relay loop returns.
    connect(search->relayThread.get(), &QThread::started, search->relayThread.get(), &QThread::quit,
            Qt::DirectConnection);
    // The handler lives in the relay thread, so these signals reach this object as queued calls,
    // which only an event loop on this thread (waitForFinish, waitForFound, the destructor's
    // drain) delivers.
    connect(search->handler.get(), &SeachHandler::found, this, &SearchPanelStandIn::searchFound);
    connect(search->handler.get(), &SeachHandler::finish, this, &SearchPanelStandIn::searchFinish);
    search->relayThread->start();

    search->service = std::make_unique<SeachService>(kOpenMarker, kCloseMarker, m_readService, search->handler.get(),
                                                     search->queue);
    search->service->setKeyword(trimmed);
    search->walkThread = std::make_unique<QThread>();
    search->service->moveToThread(search->walkThread.get());
    connect(search->walkThread.get(), &QThread::started, search->service.get(), &SeachService::run);
    connect(search->walkThread.get(), &QThread::started, search->walkThread.get(), &QThread::quit,
            Qt::DirectConnection);
    search->walkThread->start();

    const qlonglong id = search->id;
    m_searches.push_back(std::move(search));
    return id;
}

void SearchPanelStandIn::stopSeach()
{
    if (m_searches.empty()) {
        return;
    }
    // Earlier searches are not signalled again here; each was already stopped when the next one
    // started.
    Search& latest = *m_searches.back();
    latest.queue->clear();
    latest.handler->stop();
    latest.service->stop();
}

void SearchPanelStandIn::stopAndJoin()
{
    // Every search is told to stop before any wait, so one search's slow run-down does not hold
    // back the stop signal to the others.
    for (const std::unique_ptr<Search>& search : m_searches) {
        search->handler->stop();
        search->service->stop();
    }
    for (const std::unique_ptr<Search>& search : m_searches) {
        search->walkThread->wait();
        search->relayThread->wait();
    }
}

bool SearchPanelStandIn::waitForFinish(qlonglong searchId, int timeoutMs)
{
    // The predicate only becomes true as queued finish calls are delivered, and qWaitFor processes
    // events while it polls.
    return QTest::qWaitFor(
        [this, searchId]() {
            return std::any_of(m_finished.begin(), m_finished.end(),
                               [searchId](const Finished& end) { return end.searchId == searchId; });
        },
        timeoutMs);
}

bool SearchPanelStandIn::waitForFound(qlonglong searchId, int count, int timeoutMs)
{
    // The count is "at least", so hits arriving beyond `count` still pass; foundOf builds a fresh
    // copy on each poll.
    return QTest::qWaitFor([this, searchId, count]() { return static_cast<int>(foundOf(searchId).size()) >= count; },
                           timeoutMs);
}

// Filtering keeps arrival order, because m_found is only ever appended to.
std::vector<SearchPanelStandIn::Found> SearchPanelStandIn::foundOf(qlonglong searchId) const
{
    std::vector<Found> hits;
    std::copy_if(m_found.begin(), m_found.end(), std::back_inserter(hits),
                 [searchId](const Found& hit) { return hit.searchId == searchId; });
    return hits;
}

SearchHitQueue* SearchPanelStandIn::latestQueue() const
{
    return m_searches.empty() ? nullptr : m_searches.back()->queue.get();
}

SeachHandler* SearchPanelStandIn::latestHandler() const
{
    return m_searches.empty() ? nullptr : m_searches.back()->handler.get();
}

SeachService* SearchPanelStandIn::latestService() const
{
    return m_searches.empty() ? nullptr : m_searches.back()->service.get();
}

void SearchPanelStandIn::searchFound(qlonglong searchId, Stress* hit, int index)
{
    // A hit comes without a thread (the walk's has ended): the panel takes it into its own.
    if (hit != nullptr) {
        hit->moveToThread(thread());
    }
    // Null hits are recorded too, so they count toward waitForFound.
    m_found.push_back({searchId, hit, index});
}

void SearchPanelStandIn::searchFinish(qlonglong searchId, int count)
{
    m_finished.push_back({searchId, count});
}
