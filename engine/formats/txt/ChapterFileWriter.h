#ifndef READCORE_ENGINE_FORMATS_TXT_CHAPTERFILEWRITER_H
#define READCORE_ENGINE_FORMATS_TXT_CHAPTERFILEWRITER_H

#include <memory>
#include <string>
#include <thread>

#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/ThreadAnnotations.h"

// Writes the chapter files of one pagination direction of a TXT book on a thread of its own, one file at a time,
// so that the direction lays a chapter out while its file is written (the parse reads the chapter from memory). A
// file is written as FileOperService::writeFile writes it: complete at its path or not there at all.
//
// The thread starts with the first write and ends with the writer, which waits for the write under way first.
// Should no thread start, the writes are made at once, on the calling thread; a write the thread has not begun by
// the time it is waited for is made by the waiting thread.
//
// Thread-safety: start() and wait() are called by one thread at a time (the direction's); the writer's own thread
// touches only the content handed to start(), which it shares, and the fields under m_mutex.
class ChapterFileWriter
{
public:
    ChapterFileWriter();
    ~ChapterFileWriter();
    ChapterFileWriter(const ChapterFileWriter&) = delete;
    ChapterFileWriter& operator=(const ChapterFileWriter&) = delete;

    // Starts writing `content` (not empty; kept alive by the writer until the write ends) to `path`. A write
    // started earlier and not yet waited for is waited for first; its failure stays to be reported by wait().
    void start(std::shared_ptr<const std::string> content, const std::string& path);
    // Waits until every write started so far has ended (making the one the thread has not begun itself). True
    // when all of them wrote their file (or none was started since the last wait()); false when one could not be
    // written.
    [[nodiscard]] bool wait();

private:
    // The thread's loop: takes the next write under the lock and makes it without it.
    void run();
    // Waits, with m_mutex held, until no write is queued or under way.
    void waitIdle() EXCLUSIVE_LOCKS_REQUIRED(m_mutex);
    static bool write(const std::string& content, const std::string& path);

    Mutex m_mutex;
    CondVar m_changed {&m_mutex}; // a write was queued or ended, or the thread is to stop
    // The write queued and not yet begun, null when none (the thread, or wait(), takes it).
    std::shared_ptr<const std::string> m_content GUARDED_BY(m_mutex);
    std::string m_path GUARDED_BY(m_mutex);
    bool m_busy GUARDED_BY(m_mutex) = false; // a write is queued or under way
    bool m_failed GUARDED_BY(m_mutex) = false; // a write since the last wait() failed
    bool m_stopping GUARDED_BY(m_mutex) = false;
    std::thread m_thread; // started by the first start(); touched by the caller's thread only
};

#endif // READCORE_ENGINE_FORMATS_TXT_CHAPTERFILEWRITER_H
