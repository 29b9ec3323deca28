/*
 * Opens the book on a pool thread and reports the result through finish, passing a heap-allocated
 * error text that the receiver deletes.
 */
#include "qtreader/src/page/ReaderParseInitThread.h"

#include <QDebug>

#include "qtreader/src/service/text/ReaderService.h"

ReaderParseInitThread::ReaderParseInitThread(BookInfo* book, ReaderService* facade)
    : bookInfo(book)
    , readerService(facade)
{ }

ReaderParseInitThread::~ReaderParseInitThread() = default;

void ReaderParseInitThread::run()
{
    qDebug().noquote() << "ReaderParseInitThread start...";
    // Allocated on every run, including success, so the receiver always gets a non-null string to
    // delete.
    auto* errorMessage = new std::string();
    bool ok = false;
    if (readerService->open(errorMessage)) {
        qDebug().noquote() << "ReaderParseInitThread end !!";
        ok = true;
    } else {
        qDebug().noquote() << "ReaderParseInitThread errorMessage : " << QString::fromStdString(*errorMessage);
    }
    emit finish(ok, errorMessage);
}
