/*
 * Runs the speaking loop on its own thread. Each semaphore permit wakes it once to speak the last
 * text handed over, which is copied under the lock so the interface thread can replace it in the
 * meantime.
 */
#include "qtreader/src/page/service/Speaker.h"

#include <QDebug>

#include "qtreader/src/page/service/TextToSpeechWindowsContinuationService.h"

Speaker::Speaker(TextToSpeechWindowsContinuationService* service, QObject* parent)
    : QThread(parent)
    , service(service)
{ }

Speaker::~Speaker() = default;

void Speaker::submitSpeakTask(const QString& text, bool turnPageAfter)
{
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        this->text = text;
        this->turnPageAfter = turnPageAfter;
    }
    semaphore.release();
}

void Speaker::submitSpeakTask()
{
    semaphore.release();
}

void Speaker::run()
{
    service->initVoice();
    for (;;) {
        semaphore.acquire();
        // The stop flag is only checked after waking, so whoever sets it must also release a
        // permit for the loop to exit.
        if (stopped.load()) {
            qDebug() << " Speak is exited";
            break;
        }
        // While paused the permit is used up without speaking, and neither signal is sent.
        if (service->restIfPaused()) {
            continue;
        }
        QString current;
        bool turn = false;
        {
            std::lock_guard<std::mutex> lock(m_taskMutex);
            current = text;
            turn = turnPageAfter;
        }
        service->speak(current);
        if (turn) {
            // A resumed piece is spoken again, but its page has already been turned.
            {
                std::lock_guard<std::mutex> lock(m_taskMutex);
                turnPageAfter = false;
            }
            emit nextPage();
        }
        emit playOver();
    }
    service->releaseVoice();
}
