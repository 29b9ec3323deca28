#ifndef READCORE_TESTS_SUPPORT_BUFFERAUDIOSINK_H
#define READCORE_TESTS_SUPPORT_BUFFERAUDIOSINK_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/speech/AudioSink.h"

// An audio sink for the speech engine tests: keeps every sample written, counts flushes, can refuse to open
// (no audio output), and can hold every write() until the next flush(), so that a test can interrupt an engine
// while it is certainly in the middle of a text.
//
// Thread-safety: every member is thread-safe (writes come from the speaking thread, checks from the test).
class BufferAudioSink : public AudioSink
{
public:
    static constexpr int kWaitMs = 10000;

    explicit BufferAudioSink(bool opens = true);
    ~BufferAudioSink() override;

    bool open(int sampleRate) override;
    void begin() override;
    void write(const int16_t* samples, int count) override;
    void drain() override;
    void flush() override;
    void close() override;

    // While on, each write() waits until a flush() comes after it began (or the sink is closed).
    void holdWrites(bool hold);
    // Waits until `count` write() calls have begun; false on timeout.
    bool waitForWrites(int count);

    // The number of write() calls so far.
    int writes() const;
    int sampleRate() const;
    std::vector<int16_t> samples() const;
    // The number of samples that are not zero.
    int64_t audibleSamples() const;
    int flushes() const;
    bool isOpen() const;

private:
    const bool m_opens;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_sampleRate = 0;
    bool m_open = false;
    bool m_hold = false;
    int m_writes = 0;
    int m_flushes = 0;
    std::vector<int16_t> m_samples;
};

#endif // READCORE_TESTS_SUPPORT_BUFFERAUDIOSINK_H
