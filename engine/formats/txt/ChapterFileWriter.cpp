#include "engine/formats/txt/ChapterFileWriter.h"

#include <system_error>
#include <utility>

#include "engine/formats/txt/FileOperService.h"
#include "engine/foundation/base/MutexLock.h"

ChapterFileWriter::ChapterFileWriter() = default;

ChapterFileWriter::~ChapterFileWriter()
{
    {
        MutexLock lock(&m_mutex);
        waitIdle();
        m_stopping = true;
    }
    m_changed.signalAll();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ChapterFileWriter::start(std::shared_ptr<const std::string> content, const std::string& path)
{
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this]() { run(); });
        } catch (const std::system_error&) {
            // No thread to spare: the file is written before the chapter is laid out, as it always can be.
            const bool written = write(*content, path);
            MutexLock lock(&m_mutex);
            m_failed = m_failed || !written;
            return;
        }
    }
    {
        MutexLock lock(&m_mutex);
        waitIdle();
        m_content = std::move(content);
        m_path = path;
        m_busy = true;
    }
    m_changed.signalAll();
}

bool ChapterFileWriter::wait()
{
    std::shared_ptr<const std::string> content;
    std::string path;
    {
        MutexLock lock(&m_mutex);
        if (m_content != nullptr) {
            // The thread has not begun the write (it has had no processor since): the write is made here at once
            // rather than waited for, which on a busy machine would add the thread's wait for a processor and then
            // this one's.
            content = std::move(m_content);
            m_content.reset();
            path = std::move(m_path);
            m_path.clear();
            m_busy = false;
        } else {
            waitIdle();
        }
    }
    const bool written = content == nullptr || write(*content, path);
    MutexLock lock(&m_mutex);
    const bool failed = m_failed || !written;
    m_failed = false;
    return !failed;
}

void ChapterFileWriter::waitIdle()
{
    m_mutex.assertHeld();
    while (m_busy) {
        m_changed.wait();
    }
}

void ChapterFileWriter::run()
{
    while (true) {
        std::shared_ptr<const std::string> content;
        std::string path;
        {
            MutexLock lock(&m_mutex);
            while (!m_busy && !m_stopping) {
                m_changed.wait();
            }
            if (!m_busy) {
                return; // stopping, and nothing is left to write
            }
            content = std::move(m_content);
            path = std::move(m_path);
            m_content.reset();
            m_path.clear();
        }
        // Written without the lock: the caller only waits on it when it needs the file.
        const bool written = write(*content, path);
        content.reset();
        {
            MutexLock lock(&m_mutex);
            m_failed = m_failed || !written;
            m_busy = false;
        }
        m_changed.signalAll();
    }
}

bool ChapterFileWriter::write(const std::string& content, const std::string& path)
{
    FileOperService writer;
    return writer.writeFile(content, path);
}
