#include "VidivuVO/ui/FileShelfView/Worker.h"

Worker::Worker(QList<ShelfIconSpec> specs, std::shared_ptr<const ShelfIconParts> parts,
               std::shared_ptr<std::atomic<bool>> cancelled, quint64 serial)
    : m_specs(std::move(specs))
    , m_parts(std::move(parts))
    , m_cancelled(std::move(cancelled))
    , m_serial(serial)
{
    setAutoDelete(true);
    // The pool deletes the worker on its own thread; no event may ever be queued for it.
    moveToThread(nullptr);
}

void Worker::run()
{
    FileShelfFileIcon icon(*m_parts);
    for (const ShelfIconSpec& spec : m_specs) {
        if (m_cancelled->load()) {
            break;
        }
        emit readyOK(spec.bookId, icon.makeIcon(spec), m_serial);
    }
    emit finish();
}
