/*
 * Builds a real reading core over an engine-paginated book, in the test's own thread. The
 * constructor points the database and an INI settings file into the test folder and sets up the
 * configuration. open paginates the book, reads its contents and makes the reader with its
 * paragraph builder. The page helpers then read page addresses from the reader's parse results, so
 * open must succeed before they are called.
 */
#include "tests/qtreader/service/text/OpenedReadService.h"

#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/ParseFinishData.h"
#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Shared by every instance, so each open in the test process gets a distinct book id and cache
// folder.
int32_t s_opened = 0;

} // namespace

OpenedReadService::OpenedReadService(const TempFolder& folder, const QSize& pageSize, int32_t pageMode)
    : m_folder(folder)
    , m_pageMode(pageMode)
{
    installEngineTestPlatform();
    DataBase::setReaderDataBasePath(QString::fromStdString(folder.filePath("lumivel.db")));
    m_settings = std::make_unique<QSettings>(QString::fromStdString(folder.filePath("ReaderConfig.ini")),
                                             QSettings::IniFormat);
    m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
    // Settings are loaded from the folder's INI file before the page mode and area size override
    // them.
    m_config->load();
    m_config->setPageNum(pageMode);
    m_config->setReaderAreaSize(pageSize);
    m_handler.setConfig(m_config.get());
}

OpenedReadService::~OpenedReadService()
{
    // The reader goes before the pagination it was built over; the database path is cleared last.
    m_reader.reset();
    m_paginated.reset();
    DataBase::setReaderDataBasePath(QString());
}

bool OpenedReadService::open(const std::string& path)
{
    const std::string id = "opened-read-service-" + std::to_string(s_opened++);
    m_paginated
        = std::make_unique<PaginatedBook>(path, m_folder.filePath("cache-" + id), m_config->getReadAreaConfig(), id);
    std::string error;
    const int32_t result = m_paginated->paginate(&error);
    EXPECT_EQ(result, BookDataService::kParseSucceeded) << error;
    if (result != BookDataService::kParseSucceeded) {
        return false;
    }
    m_paginated->readCatalog();
    m_book = m_paginated->book();
    // The reader gets the address of m_book, so that member must stay in place while the reader
    // lives.
    m_reader = std::make_unique<ReaderServiceFinal>(&m_book, QString::fromStdString(m_paginated->cacheFolder()),
                                                    nullptr, &m_handler, m_config.get(), nullptr, nullptr, false);
    // The page mode is also set on the page record, so the reader lays out one page or two as the
    // config does.
    m_reader->getPageIndexRecord()->setPageMode(m_pageMode);
    m_reader->createParagraphBuilder();
    return true;
}

PageAddress OpenedReadService::address(int32_t pageNumber)
{
    PageAddress page;
    m_reader->getParseFinishData()->getPageAddressByPageIndex(pageNumber, &page);
    return page;
}

int32_t OpenedReadService::pagesOfBlock(int32_t block)
{
    int32_t count = 0;
    ParseFinishData* results = m_reader->getParseFinishData();
    // Every page from 1 to the total is looked up, counting those in the block: if pages 3 and 4
    // lie in block 1, pagesOfBlock(1) is 2.
    for (int32_t number = 1; number <= results->getTotalPageCount(); ++number) {
        count += address(number).blockIndex == block ? 1 : 0;
    }
    return count;
}
