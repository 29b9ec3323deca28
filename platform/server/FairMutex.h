#ifndef READCORE_PLATFORM_SERVER_FAIRMUTEX_H
#define READCORE_PLATFORM_SERVER_FAIRMUTEX_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// A recursive mutex that serves the threads waiting for it in the order they asked (a ticket lock): a thread that
// releases it and asks again goes after every thread already waiting, so a long series of short holds (a large
// write in bounded transactions) cannot keep other threads out for longer than one hold each.
// The owning thread may lock it again; it is released when every lock is undone.
// Meets the standard Lockable requirements (lock, unlock), so std::lock_guard and std::unique_lock take it.
class FairMutex
{
public:
    FairMutex() = default;
    FairMutex(const FairMutex&) = delete;
    FairMutex& operator=(const FairMutex&) = delete;

    void lock();
    // REQUIRES: the calling thread holds the mutex.
    void unlock();

    // How many threads are waiting for the mutex now (not counting its owner).
    std::size_t waiting() const;

private:
    mutable std::mutex m_state;
    std::condition_variable m_turn;
    std::uint64_t m_nextTicket = 0; // Guarded by m_state.
    std::uint64_t m_serving = 0; // Guarded by m_state: the ticket that holds, or may take, the mutex.
    std::thread::id m_owner; // Guarded by m_state.
    int m_depth = 0; // Guarded by m_state: the owner's locks not yet undone.
};

#endif // READCORE_PLATFORM_SERVER_FAIRMUTEX_H
