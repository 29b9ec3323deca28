/*
 * Records the samples the speech engine writes. One mutex guards all state, and a single condition
 * variable is notified on every change. write() appends and counts its samples, then, while writes
 * are held, blocks until a flush() counted after it began, a close(), or holdWrites(false).
 * waitForWrites lets the test wait on the write count. open() reports the constructor's choice and
 * marks the sink open only when that choice is true.
 */
#include "tests/support/BufferAudioSink.h"

#include <algorithm>
#include <chrono>

BufferAudioSink::BufferAudioSink(bool opens)
    : m_opens(opens)
{ }

BufferAudioSink::~BufferAudioSink() = default;

bool BufferAudioSink::open(int sampleRate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sampleRate = sampleRate;
    m_open = m_opens;
    return m_opens;
}

void BufferAudioSink::begin() { }

void BufferAudioSink::write(const int16_t* samples, int count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_samples.insert(m_samples.end(), samples, samples + count);
    ++m_writes;
    m_changed.notify_all();
    // The flush count is read after appending, so only a later flush() releases this write: if it
    // is 3 here, the write waits until it becomes 4.
    const int flushes = m_flushes;
    m_changed.wait(lock, [&] { return !m_hold || !m_open || m_flushes != flushes; });
}

void BufferAudioSink::drain() { }

void BufferAudioSink::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_flushes;
    m_changed.notify_all();
}

void BufferAudioSink::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
    m_changed.notify_all();
}

void BufferAudioSink::holdWrites(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = hold;
    m_changed.notify_all();
}

bool BufferAudioSink::waitForWrites(int count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Gives up after kWaitMs milliseconds. The predicate is checked first and again on each
    // notify, so writes already counted return true at once.
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_writes >= count; });
}

int BufferAudioSink::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

int BufferAudioSink::sampleRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampleRate;
}

std::vector<int16_t> BufferAudioSink::samples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples;
}

int64_t BufferAudioSink::audibleSamples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::count_if(m_samples.begin(), m_samples.end(), [](int16_t sample) { return sample != 0; });
}

int BufferAudioSink::flushes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flushes;
}

bool BufferAudioSink::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}
