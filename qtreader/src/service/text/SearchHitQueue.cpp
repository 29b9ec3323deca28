/*
 * Keeps the hits in a deque of owned records behind one mutex. append pushes at the back, and
 * takeFirst and takeAll move records out from the front in arrival order. clear swaps the whole
 * deque out.
 */
#include "qtreader/src/service/text/SearchHitQueue.h"

#include "qtreader/src/service/text/Stress.h"

SearchHitQueue::SearchHitQueue() = default;

SearchHitQueue::~SearchHitQueue() = default;

void SearchHitQueue::append(std::unique_ptr<Stress> hit)
{
    // A null hit is dropped, so the queue never holds null and a null from takeFirst always means
    // empty.
    if (hit == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hits.push_back(std::move(hit));
}

std::unique_ptr<Stress> SearchHitQueue::takeFirst()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_hits.empty()) {
        return nullptr;
    }
    std::unique_ptr<Stress> hit = std::move(m_hits.front());
    m_hits.pop_front();
    return hit;
}

std::vector<std::unique_ptr<Stress>> SearchHitQueue::takeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::unique_ptr<Stress>> hits;
    hits.reserve(m_hits.size());
    // Each record is moved out, leaving null slots in the deque; the clear below removes those
    // slots before the lock is released.
    for (std::unique_ptr<Stress>& hit : m_hits) {
        hits.push_back(std::move(hit));
    }
    m_hits.clear();
    return hits;
}

bool SearchHitQueue::isEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hits.empty();
}

int SearchHitQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_hits.size());
}

void SearchHitQueue::clear()
{
    std::deque<std::unique_ptr<Stress>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap leaves m_hits empty in constant time under the lock.
        dropped.swap(m_hits);
    }
    // The records go after the lock is released: freeing them needs no guard.
}
