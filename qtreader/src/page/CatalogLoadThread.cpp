#include "qtreader/src/page/CatalogLoadThread.h"

#include "qtreader/src/service/text/ReaderService.h"

CatalogLoadThread::CatalogLoadThread(BookInfo* book, ReaderService* facade)
    : bookInfo(book)
    , readerService(facade)
{ }

CatalogLoadThread::~CatalogLoadThread() = default;

void CatalogLoadThread::run()
{
    // The entries stay in the book model, where the parse results find them; the reported text stays empty.
    static_cast<void>(readerService->readCatalog());
    emit catalogLoadFinish(QString());
}
