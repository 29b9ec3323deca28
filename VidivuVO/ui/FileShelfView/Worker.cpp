#include "VidivuVO/ui/FileShelfView/Worker.h"

Worker::Worker(QList<ShelfIconRecipe> recipes, std::shared_ptr<const ShelfIconParts> parts,
               std::shared_ptr<std::atomic<bool>> cancelled, quint64 serial, std::shared_ptr<Tally> tally)
    : m_specs(std::move(recipes))
    , m_parts(std::move(parts))
    , m_cancelled(std::move(cancelled))
    , m_serial(serial)
    , m_tally(std::move(tally))
{
    {
        std::lock_guard<std::mutex> lock(m_tally->mutex);
        ++m_tally->alive;
    }
    setAutoDelete(true);
    // The pool deletes the worker on its own thread; no event may ever be queued for it.
    moveToThread(nullptr);
}

Worker::~Worker()
{
    // Leave the receiver first, while it still waits for this worker; only then let it go.
    disconnect(this, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_tally->mutex);
    --m_tally->alive;
    m_tally->gone.notify_all();
}

void Worker::run()
{
    FileShelfFileIcon icon(*m_parts);
    for (const ShelfIconRecipe& recipe : m_specs) {
        if (m_cancelled->load()) {
            break;
        }
        emit readyOK(recipe.bookId, icon.makeIcon(recipe), m_serial);
    }
    emit finish();
}
