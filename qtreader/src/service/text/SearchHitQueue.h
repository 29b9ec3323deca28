#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_SEARCHHITQUEUE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_SEARCHHITQUEUE_H

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class Stress;

// The hits of one in-book search on their way from the search walk to the relay: the walk appends them on its
// thread, the relay takes out all that have arrived at each of its ticks, and the search panel clears what is left on
// the interface thread when it starts another search.
//
// Thread-safety: every operation takes the one lock of the queue, so any thread may call any of them.
// Ownership: the queue owns the records it holds; takeFirst and takeAll hand them over to the caller, clear and the
// destructor free the others. The search panel creates the queue and shares it with the walk and the relay.
class SearchHitQueue
{
public:
    SearchHitQueue();
    ~SearchHitQueue();
    SearchHitQueue(const SearchHitQueue&) = delete;
    SearchHitQueue& operator=(const SearchHitQueue&) = delete;

    // Appends a hit (not null) at the back.
    void append(std::unique_ptr<Stress> hit);
    // The front hit, taken out; null when the queue is empty.
    std::unique_ptr<Stress> takeFirst();
    // Every queued hit, taken out in queue order; none when the queue is empty.
    std::vector<std::unique_ptr<Stress>> takeAll();
    bool isEmpty() const;
    int size() const;
    // Frees every queued hit.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<std::unique_ptr<Stress>> m_hits; // Guarded by m_mutex.
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_SEARCHHITQUEUE_H
