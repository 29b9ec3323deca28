/*
 * Speaks pieces through a QTextToSpeech module on the interface thread. Each time the module
 * reports Ready, stateChanged() takes the next piece from the gatherer, hands it to the module,
 * and may ask for a page turn. pause() toggles between playing and paused, and at rest it starts
 * the chain by calling stateChanged() itself. stop() sets the stopped flag under mutex, and stops
 * the module both at once and on any later Ready. Steps in either direction report the book's ends
 * through finisPlay() and each new piece's range through currentPlayPosition().
 */
#include "qtreader/src/page/service/TextToSpeechUnixContinuationService.h"

#include <QDebug>
#include <QMetaType>
#include <QMutexLocker>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/page/service/TextParagraphTextService.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"

TextToSpeechUnixContinuationService::TextToSpeechUnixContinuationService(AbstractReadService* readService,
                                                                         QMutex* readerLock, QObject* parent)
    : QObject(parent)
    , readService(readService)
    , m_readerLock(readerLock)
    , textService(std::make_unique<TextParagraphTextService>(readService, readerLock))
    , speech(new QTextToSpeech(this))
{
    // Position* has to be a registered type for receivers that take currentPlayPosition() through
    // a queued connection.
    qRegisterMetaType<Position*>();
    // This is connected before the relay below, and is read right after each step by
    // nextSpeakText() and previousSpeakText(), which clear it first.
    connect(textService.get(), &TextParagraphTextService::finish, this, [this] { m_gathererFinished = true; });
    connect(textService.get(), &TextParagraphTextService::finish, this, &TextToSpeechUnixContinuationService::finish);
    connect(speech, &QTextToSpeech::stateChanged, this, &TextToSpeechUnixContinuationService::stateChanged);
}

TextToSpeechUnixContinuationService::~TextToSpeechUnixContinuationService()
{
    stop();
}

void TextToSpeechUnixContinuationService::setPlayStartPosition(Position* position)
{
    textService->setPlayStartPosition(position);
}

bool TextToSpeechUnixContinuationService::isVoiceReady()
{
    return speech->state() != QTextToSpeech::BackendError;
}

QString TextToSpeechUnixContinuationService::nextSpeakText()
{
    // Cleared before the step, so only a finish() raised by this step counts.
    m_gathererFinished = false;
    const QString next = textService->nextText();
    if (m_gathererFinished) {
        emit finisPlay(true, false);
    } else if (!next.isEmpty()) {
        // A range is reported only for a real piece; the "" at the end of the book reports none.
        emit currentPlayPosition(getPlayStartPosition(), getPlayEndPosition());
    }
    return next;
}

QString TextToSpeechUnixContinuationService::previousSpeakText()
{
    m_gathererFinished = false;
    const QString previous = textService->previousText();
    if (m_gathererFinished) {
        emit finisPlay(true, true);
    } else if (!previous.isEmpty()) {
        emit currentPlayPosition(getPlayStartPosition(), getPlayEndPosition());
    }
    return previous;
}

Position* TextToSpeechUnixContinuationService::getPlayStartPosition()
{
    return textService->getPlayStartPosition();
}

Position* TextToSpeechUnixContinuationService::getPlayEndPosition()
{
    return textService->getPlayEndPosition();
}

Position* TextToSpeechUnixContinuationService::peekNextPlayStartPosition()
{
    return textService->peekNext();
}

Position* TextToSpeechUnixContinuationService::peekNextPlayEndPosition()
{
    return textService->getPeekEndPosition();
}

bool TextToSpeechUnixContinuationService::isPaused()
{
    return paused;
}

void TextToSpeechUnixContinuationService::pause()
{
    {
        QMutexLocker lock(&mutex);
        // Once stopped, pause() does nothing, so nothing here undoes stop().
        if (stopped) {
            return;
        }
    }
    if (!paused) {
        paused = true;
        speech->pause();
        return;
    }
    paused = false;
    // When resuming, a module paused mid-text resumes. A module at rest, as at the first start,
    // gets a Ready from this service, which speaks the next piece.
    if (speech->state() == QTextToSpeech::Paused) {
        speech->resume();
    } else if (speech->state() == QTextToSpeech::Ready) {
        stateChanged(QTextToSpeech::Ready);
    }
}

void TextToSpeechUnixContinuationService::stop()
{
    {
        QMutexLocker lock(&mutex);
        stopped = true;
    }
    // Also marks the service paused, so isPaused() reports true after a stop.
    paused = true;
    speech->stop();
}

void TextToSpeechUnixContinuationService::speak(const QString& text)
{
    if (!text.isEmpty()) {
        speech->say(text);
    }
}

void TextToSpeechUnixContinuationService::setRate(double factor)
{
    speech->setRate(factor);
}

void TextToSpeechUnixContinuationService::setOption(const QString& option)
{
    Q_UNUSED(option);
}

void TextToSpeechUnixContinuationService::stateChanged(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Speaking:
    case QTextToSpeech::Paused:
        return;
    case QTextToSpeech::Ready: {
        qDebug() << "Ready";
        bool stop = false;
        {
            QMutexLocker lock(&mutex);
            stop = stopped;
        }
        // The lock is not held from here on: the steps below emit signals whose receivers may stop the service.
        if (stop) {
            speech->stop();
            return;
        }
        bool startedOnPage = false;
        {
            QMutexLocker lock(m_readerLock); // no lock when null
            // This is taken before the step moves start, so it asks whether the piece just spoken
            // began on the shown spread.
            startedOnPage = isPositionInRange(getPlayStartPosition(), readService->getTextPagePair(), pageMode());
        }
        text = nextSpeakText();
        // An empty text at the end of the book is not handed to the module.
        speak(text);
        bool turnPage = false;
        if (startedOnPage) {
            QMutexLocker lock(m_readerLock); // no lock when null
            // Example: in one-page mode, if the piece just spoken began on the left page and the
            // new piece ends at or past that page's end, the page turns while the new piece plays.
            turnPage = reachesPageEnd(readService->getTextPagePair(), pageMode());
        }
        if (turnPage) {
            emit nextPage();
        }
        return;
    }
    default:
        // Every state other than Speaking, Paused and Ready, such as an engine error, ends playing
        // with finished false.
        emit finisPlay(false, false);
        qDebug() << "Speake error !!!";
        return;
    }
}

void TextToSpeechUnixContinuationService::finish() { }

int TextToSpeechUnixContinuationService::pageMode()
{
    const PageIndexRecord* record = readService->getPageIndexRecord();
    // Without a page record, the spread is judged as in one-page mode.
    return record != nullptr ? record->pageMode : 1;
}
