#include "qtreader/src/page/CatalogLoadThread.h"

#include <utility>

#include "qtreader/src/service/text/ReaderService.h"

CatalogLoadThread::CatalogLoadThread(BookInfo* book, ReaderService* facade, std::function<void()> beforeRead)
    : bookInfo(book)
    , readerService(facade)
    , m_beforeRead(std::move(beforeRead))
{ }

CatalogLoadThread::~CatalogLoadThread() = default;

void CatalogLoadThread::run()
{
    if (m_beforeRead) {
        m_beforeRead();
    }
    // The entries stay in the book model, where the parse results find them; the reported text stays empty.
    static_cast<void>(readerService->readCatalog());
    emit catalogLoadFinish(QString());
}
