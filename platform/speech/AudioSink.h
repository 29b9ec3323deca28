#ifndef READCORE_PLATFORM_SPEECH_AUDIOSINK_H
#define READCORE_PLATFORM_SPEECH_AUDIOSINK_H

#include <cstdint>

// Where a speech engine sends the samples it synthesises: mono, signed 16-bit, at the rate given to open().
// The system's audio output in the program; a buffer in tests.
//
// Thread-safety: open, begin, write, drain and close are called on the speaking thread; flush() may be called
// from any thread at any time.
class AudioSink
{
public:
    AudioSink() = default;
    virtual ~AudioSink();
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;

    // Opens the output for `sampleRate` samples per second; false when there is no usable output.
    [[nodiscard]] virtual bool open(int sampleRate) = 0;
    // A new text starts: clears an earlier flush().
    virtual void begin() = 0;
    // Queues `count` samples for playing; may wait while the output is full. Returns at once after a flush()
    // since the last begin().
    virtual void write(const int16_t* samples, int count) = 0;
    // Waits until everything queued has been played. Returns at once after a flush() since the last begin().
    virtual void drain() = 0;
    // Drops what is queued and makes a write() or drain() in progress return. Any thread.
    virtual void flush() = 0;
    // Closes the output; the sink may be opened again.
    virtual void close() = 0;
};

#endif // READCORE_PLATFORM_SPEECH_AUDIOSINK_H
