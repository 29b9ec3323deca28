/*
 * A ticket lock: lock() takes the next ticket under m_state and sleeps on m_turn until m_serving
 * reaches it, and unlock() advances m_serving and wakes all waiters so that the holder of the next
 * ticket goes on.
 */
#include "platform/server/FairMutex.h"

void FairMutex::lock()
{
    std::unique_lock<std::mutex> state(m_state);
    const std::thread::id self = std::this_thread::get_id();
    // The owner locking again takes no ticket, so it never queues behind threads that are waiting;
    // only the final unlock hands the mutex on.
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return;
    }
    const std::uint64_t ticket = m_nextTicket++;
    m_turn.wait(state, [this, ticket] { return m_serving == ticket; });
    m_owner = self;
    m_depth = 1;
}

void FairMutex::unlock()
{
    {
        std::lock_guard<std::mutex> state(m_state);
        if (--m_depth > 0) {
            return;
        }
        m_owner = std::thread::id();
        ++m_serving;
    }
    m_turn.notify_all();
}

std::size_t FairMutex::waiting() const
{
    std::lock_guard<std::mutex> state(m_state);
    // Tickets handed out and not yet served, less the one of the owner.
    const std::uint64_t queued = m_nextTicket - m_serving;
    return static_cast<std::size_t>(queued > 0 && m_depth > 0 ? queued - 1 : queued);
}
