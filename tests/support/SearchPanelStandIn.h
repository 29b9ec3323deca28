#ifndef READCORE_TESTS_SUPPORT_SEARCHPANELSTANDIN_H
#define READCORE_TESTS_SUPPORT_SEARCHPANELSTANDIN_H

#include <memory>
#include <vector>

#include <QObject>
#include <QString>

class AbstractReadPaintService;
class QThread;
class SeachHandler;
class SeachService;
class SearchHitQueue;
class Stress;

// How the search panel starts and stops an in-book search, for the tests: runSeach makes a relay and a walk, each
// moved to a new QThread whose started() runs it (the thread ends when it returns), and records what the relay
// sends to the interface thread, by search id. Closing the book calls stopAndJoin before the reading core goes.
//
// Interface thread only. Ownership: owns every search it started (queue, relay, walk, threads) and every hit the
// relays sent; the reading service is borrowed and must outlive the searches (stopAndJoin).
class SearchPanelStandIn : public QObject
{
    Q_OBJECT
public:
    // The panel's markers, with a highlight colour.
    static const QString kOpenMarker;
    static const QString kCloseMarker;

    struct Found
    {
        qlonglong searchId;
        Stress* hit; // owned by the stand-in
        int index;
    };
    struct Finished
    {
        qlonglong searchId;
        int count;
    };

    explicit SearchPanelStandIn(AbstractReadPaintService* readService, QObject* parent = nullptr);
    // stopAndJoin(), then frees the hits.
    ~SearchPanelStandIn() override;

    // Trims `keyword`; ignores an empty one or the previous one. Stops the previous search (its queue is cleared),
    // then starts the new one with the current time in ms as its id (one more than the previous id when that is
    // not later). Returns the new id, or 0 when nothing started.
    qlonglong runSeach(const QString& keyword);
    // Stops the running search; its threads end by themselves.
    void stopSeach();
    // Stops every search and waits for all their threads.
    void stopAndJoin();

    // Runs the event loop until search `searchId` has reported its finish; false after `timeoutMs`.
    bool waitForFinish(qlonglong searchId, int timeoutMs = 60000);
    // Runs the event loop until `count` hits of search `searchId` have arrived; false after `timeoutMs`.
    bool waitForFound(qlonglong searchId, int count, int timeoutMs = 60000);

    // The hits of search `searchId` that arrived, in order.
    std::vector<Found> foundOf(qlonglong searchId) const;
    const std::vector<Found>& found() const { return m_found; }
    const std::vector<Finished>& finished() const { return m_finished; }
    // The queue, relay and walk of the latest search; null before the first.
    SearchHitQueue* latestQueue() const;
    SeachHandler* latestHandler() const;
    SeachService* latestService() const;

private:
    struct Search;

    void searchFound(qlonglong searchId, Stress* hit, int index);
    void searchFinish(qlonglong searchId, int count);

    AbstractReadPaintService* const m_readService; // borrowed
    QString m_lastKeyword;
    qlonglong m_lastId = 0;
    std::vector<std::unique_ptr<Search>> m_searches;
    std::vector<Found> m_found;
    std::vector<Finished> m_finished;
};

#endif // READCORE_TESTS_SUPPORT_SEARCHPANELSTANDIN_H
