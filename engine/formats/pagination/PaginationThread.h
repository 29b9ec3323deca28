#ifndef READCORE_ENGINE_FORMATS_PAGINATION_PAGINATIONTHREAD_H
#define READCORE_ENGINE_FORMATS_PAGINATION_PAGINATIONTHREAD_H

#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/Mutex.h"

// A thread that runs the jobs handed to it one at a time, in the order they came, for as long as it lives.
//
// The platform's text measuring keeps what it loads for a font (its faces and font engines) per thread, and making
// them costs as much as laying out a short book. A direction of a parse that ran on a thread made for it paid that
// at every opening; the process-wide threads (forward(), backward()) keep it from one parse to the next, and a
// reader that knows its fonts may have them loaded there before any book opens (post()).
//
// A parse holds the thread from begin() to end(): a second parse that asks for it meanwhile (two books paginated
// at once) is refused and runs its direction on another thread. Posted jobs run when the thread is free; a parse
// that begins waits for those posted before it.
//
// Thread-safety: every operation may be called from any thread. Jobs must not throw (one that does is dropped,
// its exception with it) and must not wait for the thread they run on.
// Ownership: the process-wide threads are never destroyed (they end with the process, idle; a process made by fork()
// gets threads of its own); other objects join their thread when destroyed, after the jobs handed to it have run.
class PaginationThread
{
public:
    PaginationThread();
    ~PaginationThread();
    PaginationThread(const PaginationThread&) = delete;
    PaginationThread& operator=(const PaginationThread&) = delete;

    // The threads the forward and the backward direction of every parse run on.
    static PaginationThread& forward();
    static PaginationThread& backward();

    // Starts `job` on the thread for the calling parse and returns at once; false when another parse holds the
    // thread (nothing runs then). After true the caller must call end().
    bool begin(std::function<void()> job);
    // Waits until the job begun has run and lets the next parse have the thread.
    void end();
    // Runs `job` on the thread once the jobs before it have run; returns at once.
    void post(std::function<void()> job);
    // Waits until every job handed over before the call has run.
    void waitForPosted();
    // Ends the thread once the jobs handed over have run, and starts another: what they kept in the thread's own
    // storage goes with the old one (the platform's per-thread data, before the platform itself goes). Parses are
    // refused while it restarts; jobs posted meanwhile run on one thread or the other. When no thread can be
    // started, those the old one left are dropped, and until a restart starts one begin() refuses every parse and
    // posted jobs are dropped.
    void restart();

private:
    void run();

    Mutex m_restartMutex; // one restart at a time; taken before m_mutex
    Mutex m_mutex;
    CondVar m_jobsChanged {&m_mutex}; // a job came, or the object is being destroyed
    CondVar m_jobDone {&m_mutex};
    std::deque<std::function<void()>> m_jobs GUARDED_BY(m_mutex);
    uint64_t m_handedOver GUARDED_BY(m_mutex) = 0; // jobs handed over so far
    uint64_t m_done GUARDED_BY(m_mutex) = 0; // jobs run so far (they run in order)
    bool m_held GUARDED_BY(m_mutex) = false; // a parse holds the thread
    uint64_t m_heldJob GUARDED_BY(m_mutex) = 0; // the number of that parse's job among those handed over
    bool m_stopping GUARDED_BY(m_mutex) = false;
    bool m_restarting GUARDED_BY(m_mutex) = false; // a restart is under way
    bool m_running GUARDED_BY(m_mutex) = true; // a thread runs the jobs (false when a restart could start none)
    std::thread m_thread; // last: started when everything above exists
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_PAGINATIONTHREAD_H
