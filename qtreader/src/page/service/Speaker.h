#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_SPEAKER_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_SPEAKER_H

#include <atomic>
#include <mutex>

#include <QSemaphore>
#include <QString>
#include <QThread>

class TextToSpeechWindowsContinuationService;

// The speaking thread of a TextToSpeechWindowsContinuationService. Its run() sets the speech engine up, then
// speaks once per permit of `semaphore`: the last text handed over (again, when no new one came), followed by
// nextPage() when a page turn is due after it, then playOver(). It leaves its loop at the first permit after
// `stopped` is set, and releases the engine on its way out.
//
// Thread-safety: the object lives on the interface thread, where its submitSpeakTask slots run; only run() runs
// on the speaking thread. The text and the turn flag are guarded by their own lock; `stopped` is atomic.
// Ownership: the service owns the speaker (as its child) and outlives its thread.
class Speaker : public QThread
{
    Q_OBJECT
public:
    // `service` is borrowed and outlives the thread.
    explicit Speaker(TextToSpeechWindowsContinuationService* service, QObject* parent = nullptr);
    ~Speaker() override;

    // One permit wakes the speaking loop once. Starts with none.
    QSemaphore semaphore;
    // Set (for good) when reading aloud stops.
    std::atomic<bool> stopped {false};

signals:
    // The text has been spoken (or skipped); emitted on the speaking thread.
    void playOver();
    // The page turn due after the text; emitted on the speaking thread before playOver().
    void nextPage();

public slots:
    // Keeps `text` and whether a page turn is due once it has been spoken, then releases one permit.
    void submitSpeakTask(const QString& text, bool turnPageAfter);
    // Releases one permit.
    void submitSpeakTask();

protected:
    void run() override;

private:
    TextToSpeechWindowsContinuationService* const service;
    std::mutex m_taskMutex;
    QString text; // Guarded by m_taskMutex.
    bool turnPageAfter = false; // Guarded by m_taskMutex.
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_SPEAKER_H
