#include "engine/formats/pagination/PaginationThread.h"

#include <unistd.h>
#include <utility>

#include "engine/foundation/base/MutexLock.h"

PaginationThread::PaginationThread()
    : m_thread([this]() { run(); })
{ }

PaginationThread::~PaginationThread()
{
    {
        MutexLock lock(&m_mutex);
        m_stopping = true;
    }
    m_jobsChanged.signalAll();
    if (m_thread.joinable()) { // none after a restart that could start none
        m_thread.join();
    }
}

namespace {

// One of the process-wide threads. A process made by fork() has none of its parent's threads: the first use in it
// makes another.
class ProcessWideThread
{
public:
    PaginationThread& get()
    {
        MutexLock lock(&m_mutex);
        const pid_t process = getpid();
        if (m_thread == nullptr || m_process != process) {
            // Never destroyed: a thread joined while the process ends would free the text measuring's per-thread
            // data after the platform it belongs to, and nothing may wait for a parse while the process ends. The
            // one a forked process inherited has no thread and is left alone.
            m_thread = new PaginationThread;
            m_process = process;
        }
        return *m_thread;
    }

private:
    Mutex m_mutex;
    PaginationThread* m_thread GUARDED_BY(m_mutex) = nullptr;
    pid_t m_process GUARDED_BY(m_mutex) = 0;
};

} // namespace

PaginationThread& PaginationThread::forward()
{
    static ProcessWideThread* const thread = new ProcessWideThread; // never destroyed, as what it holds
    return thread->get();
}

PaginationThread& PaginationThread::backward()
{
    static ProcessWideThread* const thread = new ProcessWideThread;
    return thread->get();
}

bool PaginationThread::begin(std::function<void()> job)
{
    {
        MutexLock lock(&m_mutex);
        if (m_held || m_restarting || !m_running) {
            return false; // while a restart is under way, no thread may be there to run the job
        }
        m_jobs.push_back(std::move(job)); // first: held only once the job is in line
        m_held = true;
        m_heldJob = ++m_handedOver;
    }
    m_jobsChanged.signal();
    return true;
}

void PaginationThread::end()
{
    MutexLock lock(&m_mutex);
    while (m_done < m_heldJob) {
        m_jobDone.wait();
    }
    m_held = false;
}

void PaginationThread::post(std::function<void()> job)
{
    {
        MutexLock lock(&m_mutex);
        if (!m_running && !m_restarting) {
            // No thread to run it (none could be started): dropped, as if it had run, so that no one waits for it.
            ++m_handedOver;
            ++m_done;
            return;
        }
        m_jobs.push_back(std::move(job));
        ++m_handedOver;
    }
    m_jobsChanged.signal();
}

void PaginationThread::waitForPosted()
{
    MutexLock lock(&m_mutex);
    const uint64_t last = m_handedOver;
    while (m_done < last) {
        m_jobDone.wait();
    }
}

void PaginationThread::restart()
{
    MutexLock restarting(&m_restartMutex);
    {
        MutexLock lock(&m_mutex);
        m_restarting = true;
        m_stopping = true;
    }
    m_jobsChanged.signalAll();
    if (m_thread.joinable()) { // none after a restart that could start none
        m_thread.join();
    }
    {
        MutexLock lock(&m_mutex);
        m_stopping = false;
    }
    bool started = true;
    try {
        m_thread = std::thread([this]() { run(); });
    } catch (const std::exception&) {
        // The system has no thread to give (it may be ending): parses run their directions on threads of their
        // own, and posted jobs are dropped rather than waited for forever.
        started = false;
    }
    std::deque<std::function<void()>> dropped; // posted as the old thread ended, with no thread to run them
    {
        MutexLock lock(&m_mutex);
        m_restarting = false;
        m_running = started;
        if (started) {
            return;
        }
        dropped.swap(m_jobs);
    }
    // Dropped as if they had run: what they hold goes before they count as run.
    const uint64_t count = dropped.size();
    dropped.clear();
    {
        MutexLock lock(&m_mutex);
        m_done += count;
    }
    m_jobDone.signalAll();
}

void PaginationThread::run()
{
    for (;;) {
        std::function<void()> job;
        {
            MutexLock lock(&m_mutex);
            while (m_jobs.empty() && !m_stopping) {
                m_jobsChanged.wait();
            }
            if (m_jobs.empty()) {
                return; // stopping, every job run
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job();
        } catch (...) {
            // Dropped: a job reports its own failures.
        }
        job = nullptr; // what the job holds goes before it counts as run
        {
            MutexLock lock(&m_mutex);
            ++m_done;
        }
        m_jobDone.signalAll();
    }
}
