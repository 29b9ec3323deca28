#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHWINDOWSCONTINUATIONSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHWINDOWSCONTINUATIONSERVICE_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QMutex>
#include <QObject>
#include <QString>

#include "qtreader/src/page/service/TextToSpeechContinuationService.h"

class AbstractReadService;
class Speaker;
class SpeechEngine;
class TextParagraphTextService;

// Makes the speech engine; called once, on the speaking thread.
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

// Reading aloud through a blocking speech engine on a speaking thread of its own (Speaker). The chain of one
// piece: the speaker speaks the text it holds, emits nextPage() when a turn is due and playOver(); playOver()
// reaches continueSpeak() on the interface thread, which picks the next piece, decides whether the page turns
// once it has been spoken, and hands both to the speaker (playText), which wakes for it. So the piece that
// reaches the end of the shown page is spoken first and the page turns before the next piece is chosen.
//
// A new service is paused. The first pause() starts the chain by speaking the held (empty) text, which speaks
// nothing; a pause takes effect at the end of the piece being spoken, and a resume after that repeats the piece.
// A resume that comes while the paused piece is still being spoken only lets the chain go on, so that the chain
// never runs twice. stop() ends reading aloud for good: it interrupts the engine, wakes the speaking thread and
// waits until it has left its loop and released the engine.
//
// Thread-safety: everything but the speaking loop runs on the interface thread. `mutex` guards paused, the resting
// chain, the engine pointer as the interface thread sees it and the pending rate; the engine itself is made, used
// and released on the speaking thread, except interrupt(), which stop() calls under `mutex`. The locks are
// standard mutexes so that ThreadSanitizer sees them (it cannot see into the toolkit's own locks).
// Ownership: owns the gatherer, the speaker and (through the speaking thread) the engine. The reading service and
// the reading core's lock are borrowed and outlive the service. Destroying the service stops it first.
class TextToSpeechWindowsContinuationService : public QObject, public TextToSpeechContinuationService
{
    Q_OBJECT
public:
    // `factory`: makes the engine on the speaking thread; empty for an EspeakSpeechEngine on the system's audio
    // output. `readerLock`: the reading core's lock, held while paragraphs are decoded and the spread is read.
    // Starts the speaking thread.
    explicit TextToSpeechWindowsContinuationService(AbstractReadService* readService,
                                                    SpeechEngineFactory factory = SpeechEngineFactory(),
                                                    QMutex* readerLock = nullptr, QObject* parent = nullptr);
    // Stops (when stop() has not) and waits for the speaking thread.
    ~TextToSpeechWindowsContinuationService() override;

    void setPlayStartPosition(Position* position) override;
    // Whether the engine was set up; false also while the speaking thread is still setting it up.
    bool isVoiceReady() override;
    // Emits currentPlayPosition for a piece; at the end of the book finisPlay(true, false) instead.
    QString nextSpeakText() override;
    // Emits currentPlayPosition for a piece; at the head of the book finisPlay(true, true) instead.
    QString previousSpeakText() override;
    Position* getPlayStartPosition() override;
    Position* getPlayEndPosition() override;
    Position* peekNextPlayStartPosition() override;
    Position* peekNextPlayEndPosition() override;
    bool isPaused() override;
    void pause() override;
    // Sets paused and stopped, interrupts the engine, wakes the speaking thread and waits until it has ended.
    // Harmless when repeated.
    void stop() override;
    // Speaking thread only: speaks `text` through the engine (nothing for an empty text, without an engine, or
    // off the speaking thread).
    void speak(const QString& text) override;
    // The engine's rate becomes factor x 10, truncated toward zero, from the next piece on; nothing without an
    // engine or after stop().
    void setRate(double factor) override;
    void setOption(const QString& option) override;

signals:
    // Reading aloud has ended: (true, false) at the end of the book, (true, true) at its head.
    void finisPlay(bool finished, bool head);
    // The range of the piece now current.
    void currentPlayPosition(Position* start, Position* end);
    // The next text for the speaker, and whether the page turns once it has been spoken.
    void playText(const QString& text, bool turnPage);
    // The shown page should turn.
    void nextPage();

public slots:
    // The same as pause().
    void play();
    // After each spoken piece: chooses the next one and hands it to the speaker, unless paused.
    void continueSpeak();
    // Emits nextPage().
    void goNextPage();
    // Emits finisPlay(true, head).
    void finish(bool head);

private:
    friend class Speaker;

    // Speaking thread: makes the engine, sets it up and chooses its voice, volume 100 and rate 0.
    void initVoice();
    // Speaking thread, as it leaves: releases the engine and deletes it.
    void releaseVoice();
    // Speaking thread: true (and the chain rests) when paused.
    bool restIfPaused();

    AbstractReadService* const readService; // borrowed
    QMutex* const m_readerLock; // borrowed; may be null
    const SpeechEngineFactory m_factory;
    std::unique_ptr<TextParagraphTextService> textService;
    std::atomic<bool> voiceReady {false};
    std::mutex mutex;
    bool paused = true; // Guarded by mutex.
    // No piece is on its way: a resume must wake the speaker. Guarded by mutex.
    bool m_resting = true;
    // Written under mutex, and only on the speaking thread, which also reads it without the lock.
    std::unique_ptr<SpeechEngine> m_voice;
    std::optional<int> m_pendingRate; // Guarded by mutex.
    bool m_gathererFinished = false; // interface thread
    Speaker* speaker = nullptr; // child
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHWINDOWSCONTINUATIONSERVICE_H
