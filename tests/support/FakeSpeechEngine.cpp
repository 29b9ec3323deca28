/*
 * Implements the recording engine and its shared Record. Each engine call appends to the Record
 * under one mutex and wakes a condition variable, which both the test's waits and a held speak()
 * wait on. speak() counts a text as begun, blocks while holding is on until a pass or an interrupt
 * arrives, then counts it as spoken. The Record also notes the first calling thread and whether
 * release() came, to judge proper use.
 */
#include "tests/support/FakeSpeechEngine.h"

#include <chrono>

namespace {

std::chrono::milliseconds waitLimit()
{
    // All three waits share this bound of kWaitMs milliseconds.
    return std::chrono::milliseconds(FakeSpeechEngine::Record::kWaitMs);
}

} // namespace

void FakeSpeechEngine::Record::failInit(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failInit = fail;
}

void FakeSpeechEngine::Record::holdSpeak(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The notify lets a speak() already blocked return once holding is turned off.
    m_hold = hold;
    m_changed.notify_all();
}

void FakeSpeechEngine::Record::letSpeakFinish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Passes accumulate: two calls before any speak() let the next two held texts through.
    ++m_passes;
    m_changed.notify_all();
}

bool FakeSpeechEngine::Record::waitForSpeaks(int count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for with a predicate returns the predicate's last value, so false means the count was
    // not reached in time.
    return m_changed.wait_for(lock, waitLimit(), [&] { return m_speaks >= count; });
}

bool FakeSpeechEngine::Record::waitForSpokenCount(int count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, waitLimit(), [&] { return m_spoken >= count; });
}

bool FakeSpeechEngine::Record::waitForCall(const QString& call)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, waitLimit(), [&] { return m_calls.contains(call); });
}

QStringList FakeSpeechEngine::Record::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

QStringList FakeSpeechEngine::Record::texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

bool FakeSpeechEngine::Record::usedProperly() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_misused;
}

int FakeSpeechEngine::Record::enginesMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
}

std::function<std::unique_ptr<SpeechEngine>()> FakeSpeechEngine::Record::factory()
{
    // The lambda keeps the Record alive through its own shared_ptr. shared_from_this throws
    // std::bad_weak_ptr when no shared_ptr owns the record.
    std::shared_ptr<Record> self = shared_from_this();
    return [self]() -> std::unique_ptr<SpeechEngine> {
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // Counted under the lock before the engine is made, so enginesMade includes every
            // factory call.
            ++self->m_made;
        }
        return std::make_unique<FakeSpeechEngine>(self);
    };
}

void FakeSpeechEngine::Record::add(const QString& call, bool ownThread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(call);
    if (ownThread) {
        // The first thread to make an own-thread call becomes the engine thread. Any own-thread
        // call from another thread, or any call after release(), marks misuse, and misuse never
        // clears.
        if (m_thread == std::thread::id()) {
            m_thread = std::this_thread::get_id();
        }
        m_misused = m_misused || m_released || m_thread != std::this_thread::get_id();
    }
    m_changed.notify_all();
}

FakeSpeechEngine::FakeSpeechEngine(std::shared_ptr<Record> record)
    : m_record(std::move(record))
{ }

FakeSpeechEngine::~FakeSpeechEngine() = default;

bool FakeSpeechEngine::init()
{
    // The call is recorded before the failure flag is read, so a failing init still shows in
    // calls().
    m_record->add(QStringLiteral("init"), true);
    std::lock_guard<std::mutex> lock(m_record->m_mutex);
    return !m_record->m_failInit;
}

bool FakeSpeechEngine::selectFirstVoice()
{
    m_record->add(QStringLiteral("selectFirstVoice"), true);
    return true;
}

void FakeSpeechEngine::setVolume(int volume)
{
    m_record->add(QStringLiteral("volume %1").arg(volume), true);
}

void FakeSpeechEngine::setRate(int rate)
{
    m_record->add(QStringLiteral("rate %1").arg(rate), true);
}

void FakeSpeechEngine::speak(const QString& text)
{
    m_record->add(QStringLiteral("speak ") + text, true);
    std::unique_lock<std::mutex> lock(m_record->m_mutex);
    m_record->m_texts.append(text);
    ++m_record->m_speaks;
    m_record->m_changed.notify_all();
    // An interrupt that came before this text ends it at once, as it would a real engine's.
    m_record->m_changed.wait(lock,
                             [this] { return !m_record->m_hold || m_record->m_passes > 0 || m_record->m_interrupted; });
    // A pending interrupt is used up by this speak(), so the next text is held again.
    if (m_record->m_interrupted) {
        m_record->m_interrupted = false;
    } else if (m_record->m_hold) {
        // With holding on and no interrupt, the wake came from a pass, which this return spends.
        // With holding off, no pass is spent.
        --m_record->m_passes;
    }
    // Counted on every return, held or not; waitForSpokenCount watches this count.
    ++m_record->m_spoken;
    m_record->m_changed.notify_all();
}

void FakeSpeechEngine::interrupt()
{
    // Passed false because interrupt may come from any thread, so it neither sets nor checks the
    // engine thread.
    m_record->add(QStringLiteral("interrupt"), false);
    std::lock_guard<std::mutex> lock(m_record->m_mutex);
    // The flag stays set until some speak() consumes it.
    m_record->m_interrupted = true;
    m_record->m_changed.notify_all();
}

void FakeSpeechEngine::release()
{
    m_record->add(QStringLiteral("release"), true);
    std::lock_guard<std::mutex> lock(m_record->m_mutex);
    // Set after recording, so release itself is not misuse, but any later own-thread call is.
    m_record->m_released = true;
}
