#ifndef READCORE_QTREADER_SRC_PAGE_UPDATEREADERTHREAD_H
#define READCORE_QTREADER_SRC_PAGE_UPDATEREADERTHREAD_H

#include <QObject>
#include <QRunnable>

#include "engine/foundation/text/PageAddress.h"

class AbstractReadPaintService;
class ReaderService;

// Prepares the page a parse has just laid out, on the reading area's five-thread pool: under the facade's lock,
// when the parse part is still finished (no re-parse cleared it meanwhile) and the book is not over, the page
// becomes the current one and is prepared; then updateContent is emitted. Otherwise it ends silently.
//
// Thread-safety: constructed on the engine's forward pagination thread, run once on a pool thread, deleted by the
// pool. Ownership: the facade and the read service are borrowed and must outlive the run.
class UpdateReaderThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    UpdateReaderThread(ReaderService* readerService, AbstractReadPaintService* readService);
    ~UpdateReaderThread() override;
    Q_DISABLE_COPY(UpdateReaderThread)

    // The page to prepare; (-1, -1) until set.
    void setPageIndex(const PageAddress& page) { pageIndex = page; }

    void run() override;

signals:
    void updateContent();
    // Declared for the reading area's use; nothing emits it.
    void cancel();

private:
    ReaderService* const readerService; // borrowed
    AbstractReadPaintService* const readService; // borrowed
    PageAddress pageIndex;
};

#endif // READCORE_QTREADER_SRC_PAGE_UPDATEREADERTHREAD_H
