/*
 * Speaks pieces through a SpeechEngine on a Speaker thread. The speaker's playOver comes back to
 * continueSpeak() through a queued connection; continueSpeak() takes the next piece, reports its
 * range, and sends the piece with its page-turn flag to the speaker through playText(). speak()
 * acts only on the speaker thread. `mutex` guards paused, m_resting, m_voice and the pending rate
 * across both threads. Pausing stops the chain at the next continueSpeak(), which rests, and
 * pause() restarts it by submitting a task to the speaker. stop() marks the speaker stopped,
 * interrupts the engine, and waits for the thread to end.
 */
#include "qtreader/src/page/service/TextToSpeechWindowsContinuationService.h"

#include <QDebug>
#include <QMetaType>
#include <QMutexLocker>
#include <QThread>

#include "engine/foundation/text/Position.h"
#include "platform/speech/EspeakSpeechEngine.h"
#include "platform/speech/SpeechEngine.h"
#include "qtreader/src/page/service/Speaker.h"
#include "qtreader/src/page/service/TextParagraphTextService.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"

TextToSpeechWindowsContinuationService::TextToSpeechWindowsContinuationService(AbstractReadService* readService,
                                                                               SpeechEngineFactory factory,
                                                                               QMutex* readerLock, QObject* parent)
    : QObject(parent)
    , readService(readService)
    , m_readerLock(readerLock)
    , m_factory(std::move(factory))
    , textService(std::make_unique<TextParagraphTextService>(readService, readerLock))
{
    // The read-aloud bar takes the piece ranges through a queued connection.
    qRegisterMetaType<Position*>();
    // Read right after each step by nextSpeakText() and previousSpeakText(), which clear it first.
    connect(textService.get(), &TextParagraphTextService::finish, this, [this] { m_gathererFinished = true; });
    // Speaker is a thread, started below and compared with QThread::currentThread(). Every link to
    // it is queued, so neither side runs the other's slot inline.
    speaker = new Speaker(this, this);
    connect(speaker, &Speaker::playOver, this, &TextToSpeechWindowsContinuationService::continueSpeak,
            Qt::QueuedConnection);
    connect(this, &TextToSpeechWindowsContinuationService::playText, speaker,
            qOverload<const QString&, bool>(&Speaker::submitSpeakTask), Qt::QueuedConnection);
    connect(speaker, &Speaker::nextPage, this, &TextToSpeechWindowsContinuationService::goNextPage,
            Qt::QueuedConnection);
    speaker->start(QThread::InheritPriority);
}

TextToSpeechWindowsContinuationService::~TextToSpeechWindowsContinuationService()
{
    stop();
    // The speaking thread has ended; its last writes (the released engine) were made under `mutex`. Taking it once
    // more makes that order visible to ThreadSanitizer, which cannot see the toolkit's thread join.
    std::lock_guard<std::mutex> lock(mutex);
}

void TextToSpeechWindowsContinuationService::setPlayStartPosition(Position* position)
{
    textService->setPlayStartPosition(position);
}

bool TextToSpeechWindowsContinuationService::isVoiceReady()
{
    return voiceReady.load();
}

QString TextToSpeechWindowsContinuationService::nextSpeakText()
{
    m_gathererFinished = false;
    const QString text = textService->nextText();
    if (m_gathererFinished) {
        finish(false);
    } else if (!text.isEmpty()) {
        // A range is reported only for a real piece, not for the "" at an end of the book.
        emit currentPlayPosition(getPlayStartPosition(), getPlayEndPosition());
    }
    return text;
}

QString TextToSpeechWindowsContinuationService::previousSpeakText()
{
    m_gathererFinished = false;
    const QString text = textService->previousText();
    if (m_gathererFinished) {
        finish(true);
    } else if (!text.isEmpty()) {
        emit currentPlayPosition(getPlayStartPosition(), getPlayEndPosition());
    }
    return text;
}

Position* TextToSpeechWindowsContinuationService::getPlayStartPosition()
{
    return textService->getPlayStartPosition();
}

Position* TextToSpeechWindowsContinuationService::getPlayEndPosition()
{
    return textService->getPlayEndPosition();
}

Position* TextToSpeechWindowsContinuationService::peekNextPlayStartPosition()
{
    return textService->peekNext();
}

Position* TextToSpeechWindowsContinuationService::peekNextPlayEndPosition()
{
    return textService->getPeekEndPosition();
}

bool TextToSpeechWindowsContinuationService::isPaused()
{
    std::lock_guard<std::mutex> lock(mutex);
    return paused;
}

void TextToSpeechWindowsContinuationService::pause()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A stopped speaker is never restarted from here.
        if (speaker->stopped.load()) {
            return;
        }
        if (!paused) {
            // Pausing only raises the flag. The piece being spoken finishes, and the next
            // continueSpeak() rests instead of going on.
            paused = true;
            return;
        }
        paused = false;
        if (!m_resting) {
            // The paused piece is still being spoken: its continueSpeak() carries the chain on.
            return;
        }
        m_resting = false;
    }
    // This runs outside the lock: the chain had rested, so a task is submitted to the speaker to
    // start it again.
    speaker->submitSpeakTask();
}

void TextToSpeechWindowsContinuationService::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = true;
        speaker->stopped.store(true);
        // interrupt() only raises a flag and flushes the audio output: it never waits.
        if (m_voice != nullptr) {
            m_voice->interrupt();
        }
    }
    // The release comes after stopped is set, outside the lock. The wait is skipped on the speaker
    // thread itself, since a thread cannot wait for its own end.
    speaker->semaphore.release();
    if (QThread::currentThread() != speaker) {
        speaker->wait();
    }
}

void TextToSpeechWindowsContinuationService::speak(const QString& text)
{
    // The engine is driven only from the speaker thread, and only once it is ready.
    if (text.isEmpty() || !voiceReady.load() || QThread::currentThread() != speaker) {
        return;
    }
    std::optional<int> rate;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // swap takes the pending rate and leaves none, so each setRate() reaches the engine once,
        // just before the next text.
        rate.swap(m_pendingRate);
    }
    if (rate.has_value()) {
        m_voice->setRate(*rate);
    }
    m_voice->speak(text);
}

void TextToSpeechWindowsContinuationService::setRate(double factor)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A rate set before the engine is ready, or after stop(), is dropped.
    if (!voiceReady.load() || m_voice == nullptr || speaker->stopped.load()) {
        return;
    }
    // Example: a factor of 0.55 becomes 5 and 1.0 becomes 10, since the cast truncates.
    m_pendingRate = static_cast<int>(factor * 10);
}

void TextToSpeechWindowsContinuationService::setOption(const QString& option)
{
    Q_UNUSED(option);
}

void TextToSpeechWindowsContinuationService::play()
{
    // Starting and pausing are the same toggle.
    pause();
}

void TextToSpeechWindowsContinuationService::continueSpeak()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (paused) {
            // The chain rests here, and the next pause() that unpauses starts it again.
            m_resting = true;
            return;
        }
    }
    bool startedOnPage = false;
    {
        QMutexLocker lock(m_readerLock); // no lock when null
        const PageIndexRecord* record = readService->getPageIndexRecord();
        // This is computed before the step moves start, so it asks whether the piece just spoken
        // began on the shown spread; without a page record, one-page mode is assumed.
        startedOnPage = isPositionInRange(getPlayStartPosition(), readService->getTextPagePair(),
                                          record != nullptr ? record->pageMode : 1);
    }
    const QString text = nextSpeakText();
    emit currentPlayPosition(getPlayStartPosition(), getPlayEndPosition());
    bool turnPage = false;
    if (startedOnPage) {
        QMutexLocker lock(m_readerLock); // no lock when null
        const PageIndexRecord* record = readService->getPageIndexRecord();
        turnPage = reachesPageEnd(readService->getTextPagePair(), record != nullptr ? record->pageMode : 1);
    }
    // At the end of the book the text is "", which speak() never passes to the engine.
    emit playText(text, turnPage);
    qDebug() << "playText";
}

void TextToSpeechWindowsContinuationService::goNextPage()
{
    emit nextPage();
}

void TextToSpeechWindowsContinuationService::finish(bool head)
{
    emit finisPlay(true, head);
}

void TextToSpeechWindowsContinuationService::initVoice()
{
    // Without a factory the EspeakSpeechEngine is used. It is stored under the lock before init(),
    // so stop() can interrupt it and releaseVoice() can free it even when init() fails.
    std::unique_ptr<SpeechEngine> engine = m_factory ? m_factory() : std::make_unique<EspeakSpeechEngine>();
    SpeechEngine* voice = engine.get();
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_voice = std::move(engine);
    }
    if (voice == nullptr) {
        return;
    }
    if (!voice->init()) {
        qDebug() << "TextToSpeechWindowsContinuationService: no speech engine";
        return;
    }
    // The engine counts as ready once init() succeeds, even when no voice can be selected. In that
    // case volume and rate keep the engine's own settings.
    voiceReady.store(true);
    if (!voice->selectFirstVoice()) {
        return;
    }
    voice->setVolume(100);
    voice->setRate(0);
}

void TextToSpeechWindowsContinuationService::releaseVoice()
{
    std::unique_ptr<SpeechEngine> voice;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The engine is taken out under the lock and released outside it. From then on stop() and
        // setRate() see null, and release() blocks neither of them.
        voice = std::move(m_voice);
    }
    if (voice != nullptr) {
        voice->release();
    }
}

bool TextToSpeechWindowsContinuationService::restIfPaused()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (paused) {
        // Same check as in continueSpeak(): a resting chain is what pause() restarts.
        m_resting = true;
    }
    return paused;
}
