/*
 * Prepares one page on a pool thread. Under the facade's mutex it does nothing unless the parse
 * part is finished and the book is not over; otherwise it makes pageIndex current, prepares it,
 * then emits updateContent.
 */
#include "qtreader/src/page/UpdateReaderThread.h"

#include <QDebug>
#include <QMutexLocker>

#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ReaderService.h"

UpdateReaderThread::UpdateReaderThread(ReaderService* facade, AbstractReadPaintService* service)
    : readerService(facade)
    , readService(service)
{ }

UpdateReaderThread::~UpdateReaderThread() = default;

void UpdateReaderThread::run()
{
    qDebug().noquote() << "UpdateReaderThread run";
    {
        QMutexLocker lock(&readerService->mutex);
        // Returning here also skips updateContent.
        if (!readerService->isParsePartFinish || readerService->isOver()) {
            return;
        }
        readService->setPageIndex(pageIndex);
        readService->preparePageByPageIndex();
        qDebug().noquote() << "UpdateReaderThread preparePage finish !!";
    }
    // Emitted after the lock is released, so a slot called directly from here can take the
    // facade's mutex without blocking on this thread.
    emit updateContent();
}
