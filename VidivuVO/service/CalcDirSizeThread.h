#ifndef READCORE_VIDIVUVO_SERVICE_CALCDIRSIZETHREAD_H
#define READCORE_VIDIVUVO_SERVICE_CALCDIRSIZETHREAD_H

#include <QObject>
#include <QRunnable>
#include <QString>

// Counts the bytes of the files below a folder on a pool thread (the settings dialog's cache size).
//
// Started on a pool, which deletes it after run() (auto-deletion is on): create it without a parent. run() emits
// finishDirSize() on the pool thread, so receivers on the interface thread get it queued.
class CalcDirSizeThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // `parent` must stay null when the object is handed to a pool.
    explicit CalcDirSizeThread(const QString& path, QObject* parent = nullptr);
    Q_DISABLE_COPY(CalcDirSizeThread)

    void run() override;

    // The byte count of the files below `path` at every depth; hidden files and folders are not counted, and
    // symbolic links are neither counted nor followed (a link to a folder above would never end). A path that
    // does not exist counts 0; an unreadable folder counts what can be listed.
    static quint64 dirSize(const QString& path);

signals:
    void finishDirSize(quint64 size);

private:
    const QString m_path;
};

#endif // READCORE_VIDIVUVO_SERVICE_CALCDIRSIZETHREAD_H
