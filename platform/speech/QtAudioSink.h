#ifndef READCORE_PLATFORM_SPEECH_QTAUDIOSINK_H
#define READCORE_PLATFORM_SPEECH_QTAUDIOSINK_H

#include <cstdint>
#include <memory>

#include <QMutex>
#include <QWaitCondition>

#include "platform/speech/AudioSink.h"

class QAudioOutput;
class QIODevice;

// The system's default audio output through Qt Multimedia, fed in push mode from the speaking thread, which runs
// no event loop: write() hands over as much as the output has room for and waits briefly for more room; drain()
// waits until the output's buffer has run empty. A flush() from another thread wakes those waits; the speaking
// thread then stops the output, dropping its buffer, and starts it again at the next begin().
//
// Thread-safety: as AudioSink. The QAudioOutput is made, used and deleted on the speaking thread.
class QtAudioSink : public AudioSink
{
public:
    QtAudioSink();
    ~QtAudioSink() override;

    // False when there is no default output device, it cannot play mono 16-bit samples at `sampleRate`, or it
    // does not start.
    [[nodiscard]] bool open(int sampleRate) override;
    void begin() override;
    void write(const int16_t* samples, int count) override;
    void drain() override;
    void flush() override;
    void close() override;

private:
    bool isFlushed();
    // Waits a short while, or less when flush() is called.
    void pause();
    // After a flush: stops the output (dropping what it holds) once.
    void dropQueued();

    std::unique_ptr<QAudioOutput> m_output; // speaking thread
    QIODevice* m_device = nullptr; // owned by m_output; null while stopped
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_flushed = false; // Guarded by m_mutex.
};

#endif // READCORE_PLATFORM_SPEECH_QTAUDIOSINK_H
