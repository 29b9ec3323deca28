#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_WORKER_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_WORKER_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QImage>
#include <QList>
#include <QObject>
#include <QRunnable>

#include "VidivuVO/ui/FileShelfView/FileShelfFileIcon.h"

// Composes the icons of one list of items on a pool thread, one after another in list order, and hands each
// finished picture over with readyOK. It works on copies (the recipes and the shared parts) and never touches a
// shelf item; it stops before the next icon once its batch is cancelled.
// Thread-safety: run() on one pool thread; the cancel flag may be set from any thread.
// Ownership: deleted by the pool after run(); belongs to no thread's event loop.
class Worker : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // Counts a maker's workers that still exist, so that the maker can outlive them: a worker and its receiver
    // destroyed at the same moment on two threads can leave their connection behind.
    struct Tally {
        std::mutex mutex;
        std::condition_variable gone;
        int alive = 0;
    };

    Worker(QList<ShelfIconRecipe> recipes, std::shared_ptr<const ShelfIconParts> parts,
           std::shared_ptr<std::atomic<bool>> cancelled, quint64 serial, std::shared_ptr<Tally> tally);
    ~Worker() override;
    Q_DISABLE_COPY(Worker)

    void run() override;

signals:
    // Emitted at the end of a run, also a cancelled one.
    void finish();
    // One finished icon; `serial` is the worker's number given by its maker.
    void readyOK(qlonglong bookId, const QImage& icon, quint64 serial);

private:
    const QList<ShelfIconRecipe> m_specs;
    const std::shared_ptr<const ShelfIconParts> m_parts;
    const std::shared_ptr<std::atomic<bool>> m_cancelled;
    const quint64 m_serial;
    const std::shared_ptr<Tally> m_tally;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_WORKER_H
