/*
 * Plays mono 16-bit samples on Qt's default audio output in push mode, polling its free buffer
 * space instead of running an event loop. write() and drain() loop on the speaking thread and
 * sleep in pause() on a wait condition that flush() wakes from any thread; m_flushed is the only
 * state shared under the mutex. After a flush, dropQueued() stops the output and nulls m_device,
 * and only begin() starts it again, so begin() must come before the next text's writes.
 */
#include "platform/speech/QtAudioSink.h"

#include <algorithm>

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QDebug>
#include <QIODevice>
#include <QMutexLocker>
#include <QSysInfo>

namespace {

// How long a write or drain waits before it looks at the output again.
constexpr unsigned long kPollMs = 10;
// A write or drain gives up when the output has taken or played nothing for this many polls (a stalled device).
constexpr int kStalledPolls = 200;

} // namespace

QtAudioSink::QtAudioSink() = default;

QtAudioSink::~QtAudioSink()
{
    close();
}

bool QtAudioSink::open(int sampleRate)
{
    // Drops any earlier output first, so open() may be called again after close() or a failed
    // open.
    close();
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    // The native byte order matches the int16_t samples that write() hands over as raw bytes.
    format.setByteOrder(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QAudioFormat::LittleEndian
                                                                      : QAudioFormat::BigEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qDebug() << "QtAudioSink: no audio output for" << sampleRate << "Hz mono 16-bit";
        return false;
    }
    m_output = std::make_unique<QAudioOutput>(device, format);
    m_device = m_output->start();
    if (m_device == nullptr || m_output->error() != QAudio::NoError) {
        qDebug() << "QtAudioSink: the audio output does not start:" << m_output->error();
        // A failed start leaves no output, so write() and drain() do nothing until an open()
        // succeeds.
        m_device = nullptr;
        m_output.reset();
        return false;
    }
    return true;
}

void QtAudioSink::begin()
{
    {
        QMutexLocker lock(&m_mutex);
        m_flushed = false;
    }
    // Restarts only an output that dropQueued() stopped; with no output at all (failed open or
    // close) nothing happens.
    if (m_output != nullptr && m_device == nullptr) {
        m_device = m_output->start();
    }
}

void QtAudioSink::write(const int16_t* samples, int count)
{
    const char* data = reinterpret_cast<const char*>(samples);
    // The count is in samples, so 512 samples make 1024 bytes.
    qint64 left = static_cast<qint64>(count) * static_cast<qint64>(sizeof(int16_t));
    int stalled = 0;
    while (left > 0 && m_device != nullptr) {
        if (isFlushed()) {
            dropQueued();
            return;
        }
        const qint64 room = m_output->bytesFree();
        // Writing at most the free room keeps the device from holding more than the output's
        // buffer.
        const qint64 written = room > 0 ? m_device->write(data, std::min(room, left)) : 0;
        if (written < 0) {
            qDebug() << "QtAudioSink: the audio output refused samples:" << m_output->error();
            return;
        }
        if (written == 0) {
            // With kPollMs 10 and kStalledPolls 200, about two seconds without any room ends the
            // write and the rest of the block is lost.
            if (++stalled > kStalledPolls) {
                qDebug() << "QtAudioSink: the audio output takes no more samples";
                return;
            }
            pause();
            continue;
        }
        stalled = 0;
        data += written;
        left -= written;
    }
}

void QtAudioSink::drain()
{
    qint64 lastFree = -1;
    int stalled = 0;
    while (m_device != nullptr) {
        if (isFlushed()) {
            dropQueued();
            return;
        }
        const qint64 free = m_output->bytesFree();
        // A wholly free buffer means everything queued has been played.
        if (free >= m_output->bufferSize() || m_output->state() == QAudio::StoppedState) {
            return;
        }
        // Only an unchanged free count counts as a stall; any progress resets it, so a slow but
        // playing output is waited for.
        stalled = free == lastFree ? stalled + 1 : 0;
        if (stalled > kStalledPolls) {
            qDebug() << "QtAudioSink: the audio output stopped playing";
            return;
        }
        lastFree = free;
        pause();
    }
}

void QtAudioSink::flush()
{
    QMutexLocker lock(&m_mutex);
    // The flag is set under the mutex that pause() checks it under, so a waiting pause() cannot
    // miss the wake.
    m_flushed = true;
    m_wake.wakeAll();
}

void QtAudioSink::close()
{
    if (m_output != nullptr) {
        m_output->stop();
    }
    m_device = nullptr;
    m_output.reset();
}

bool QtAudioSink::isFlushed()
{
    QMutexLocker lock(&m_mutex);
    return m_flushed;
}

void QtAudioSink::pause()
{
    QMutexLocker lock(&m_mutex);
    // Skipping the wait when already flushed means a flush between isFlushed() and pause() costs
    // no poll.
    if (!m_flushed) {
        m_wake.wait(&m_mutex, kPollMs);
    }
}

void QtAudioSink::dropQueued()
{
    if (m_device != nullptr) {
        // Stopping discards what the output holds; the null m_device makes later writes and drains
        // return at once until begin().
        m_output->stop();
        m_device = nullptr;
    }
}
