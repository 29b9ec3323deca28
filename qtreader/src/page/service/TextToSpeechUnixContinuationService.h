#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHUNIXCONTINUATIONSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHUNIXCONTINUATIONSERVICE_H

#include <memory>

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextToSpeech>

#include "qtreader/src/page/service/TextToSpeechContinuationService.h"

class AbstractReadService;
class TextParagraphTextService;

// Reading aloud through the toolkit's speech module. There is no speaking thread: the module speaks each text
// asynchronously, and its Ready state (the last text has been spoken) starts the next piece:
// - Speaking, Paused: nothing;
// - Ready: unless stopped, the next piece is handed to the module, and when the piece spoken before it started
//   on the shown spread and the new one reaches the page end, nextPage() is emitted at once (the page turns while
//   the piece is being spoken); once stopped, the module is told to stop;
// - any other state (an engine error): finisPlay(false, false).
// A new service is paused; the first pause() starts the first piece, later ones pause and resume the module.
// Ends of the book are reported as by the speaking-thread service: finisPlay(true, false) at the end,
// finisPlay(true, true) at the head.
//
// Thread-safety: interface thread only; `mutex` guards stopped. Ownership: owns the gatherer and the speech
// module; the reading service and the reading core's lock are borrowed and outlive the service.
class TextToSpeechUnixContinuationService : public QObject, public TextToSpeechContinuationService
{
    Q_OBJECT
public:
    // `readerLock`: the reading core's lock, held while paragraphs are decoded and the spread is read.
    explicit TextToSpeechUnixContinuationService(AbstractReadService* readService, QMutex* readerLock = nullptr,
                                                 QObject* parent = nullptr);
    ~TextToSpeechUnixContinuationService() override;

    void setPlayStartPosition(Position* position) override;
    // The speech module has a working engine.
    bool isVoiceReady() override;
    QString nextSpeakText() override;
    QString previousSpeakText() override;
    Position* getPlayStartPosition() override;
    Position* getPlayEndPosition() override;
    Position* peekNextPlayStartPosition() override;
    Position* peekNextPlayEndPosition() override;
    bool isPaused() override;
    void pause() override;
    void stop() override;
    // Hands `text` to the speech module (nothing for an empty text) and returns while it is being spoken.
    void speak(const QString& text) override;
    // The module's rate (0.0 normal to 1.0 fastest).
    void setRate(double factor) override;
    void setOption(const QString& option) override;

    // The text last handed to the speech module.
    QString currentText() const { return text; }

signals:
    void finisPlay(bool finished, bool head);
    void currentPlayPosition(Position* start, Position* end);
    void nextPage();

public slots:
    void stateChanged(QTextToSpeech::State state);
    // Takes the gatherer's finish(); the ends of the book are reported by the steps themselves.
    void finish();

private:
    int pageMode();

    AbstractReadService* const readService; // borrowed
    QMutex* const m_readerLock; // borrowed; may be null
    std::unique_ptr<TextParagraphTextService> textService;
    QTextToSpeech* speech = nullptr; // child
    QMutex mutex;
    bool stopped = false; // Guarded by mutex.
    bool paused = true; // interface thread
    bool m_gathererFinished = false; // interface thread
    QString text;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_TEXTTOSPEECHUNIXCONTINUATIONSERVICE_H
