#ifndef READCORE_QTREADER_SRC_PAGE_READERPARSEINITTHREAD_H
#define READCORE_QTREADER_SRC_PAGE_READERPARSEINITTHREAD_H

#include <string>

#include <QMetaType>
#include <QObject>
#include <QRunnable>

class ReaderService;
struct BookInfo;

// The opening task of an EPUB or TXT book, run on the reading area's one-thread pool: opens the book in the engine
// and reads its package (ReaderService::open; a book with nothing to show fails here), then reports finish(ok,
// error text). The error text is created by the task when it runs
// and handed out with the signal; the receiver owns it (it is empty when the book opened).
//
// Thread-safety: constructed on the interface thread, run once on a pool thread, deleted by the pool.
// Ownership: the book record and the facade are borrowed and must outlive the run.
class ReaderParseInitThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    ReaderParseInitThread(BookInfo* bookInfo, ReaderService* readerService);
    ~ReaderParseInitThread() override;
    Q_DISABLE_COPY(ReaderParseInitThread)

    void run() override;

signals:
    // `errorMessage` is never null; the receiver deletes it.
    void finish(bool ok, std::string* errorMessage);

private:
    BookInfo* const bookInfo; // borrowed
    ReaderService* const readerService; // borrowed
};

// The error text of the opening task travels in a queued signal.
Q_DECLARE_METATYPE(std::string*)

#endif // READCORE_QTREADER_SRC_PAGE_READERPARSEINITTHREAD_H
