#ifndef READCORE_QTREADER_SRC_PAGE_CATALOGLOADTHREAD_H
#define READCORE_QTREADER_SRC_PAGE_CATALOGLOADTHREAD_H

#include <functional>

#include <QObject>
#include <QRunnable>
#include <QString>

class ReaderService;
struct BookInfo;

// Reads the contents of an open book in the engine, on the reading area's five-thread pool, then reports
// catalogLoadFinish (with an empty text: the contents are in the parse results). The report comes after the book
// model marks its contents made, so its receiver finds every entry.
//
// Thread-safety: constructed on the interface thread, run once on a pool thread, deleted by the pool.
// Ownership: the book record and the facade are borrowed and must outlive the run.
class CatalogLoadThread : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // `beforeRead` (may be empty) runs on the pool thread before the contents are read.
    CatalogLoadThread(BookInfo* bookInfo, ReaderService* readerService, std::function<void()> beforeRead = {});
    ~CatalogLoadThread() override;
    Q_DISABLE_COPY(CatalogLoadThread)

    void run() override;

signals:
    void catalogLoadFinish(QString text);

private:
    BookInfo* const bookInfo; // borrowed
    ReaderService* const readerService; // borrowed
    const std::function<void()> m_beforeRead;
};

#endif // READCORE_QTREADER_SRC_PAGE_CATALOGLOADTHREAD_H
