#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_OPENEDREADSERVICE_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_OPENEDREADSERVICE_H

#include <cstdint>
#include <memory>
#include <string>

#include <QSettings>
#include <QSize>
#include <QString>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/PageAddress.h"
#include "tests/support/RecordingReaderHandler.h"

class ConfigCoreService;
class PaginatedBook;
class ReaderServiceFinal;
class TempFolder;

// The reading core of a book paginated by the engine in the test's thread (characters half the font size wide),
// with a real reader configuration and the recording reading area: for the tests of page moves, jumps and the
// paint pass without the facade's threads. The reading core finds the book's pagination by its id, as in the
// reader; its contents are read and its paragraph builder is made at once. The highlight table lives in the folder.
//
//     OpenedReadService opened(folder, QSize(320, 400), 1);
//     ASSERT_TRUE(opened.open(folder.copyTestBook("epub/wasteland.epub")));
//     opened.reader().setPageIndex(PageAddress(0, 0));
class OpenedReadService
{
public:
    // `pageSize`: the size of one page; `pageMode` 1 or 2. The folder is borrowed.
    OpenedReadService(const TempFolder& folder, const QSize& pageSize, int32_t pageMode);
    ~OpenedReadService();
    OpenedReadService(const OpenedReadService&) = delete;
    OpenedReadService& operator=(const OpenedReadService&) = delete;

    // Paginates the book at `path` and builds the reading core over it; false (with a test failure) when the
    // book does not paginate.
    bool open(const std::string& path);

    ReaderServiceFinal& reader() { return *m_reader; }
    ConfigCoreService& config() { return *m_config; }
    RecordingReaderHandler& handler() { return m_handler; }
    // The book record the reading core was opened with (its id keys the engine's model of the book).
    const BookInfo& book() const { return m_book; }
    // The address of page number `pageNumber` (from 1); {-1, -1} when there is none.
    PageAddress address(int32_t pageNumber);
    // The number of pages of block `block`.
    int32_t pagesOfBlock(int32_t block);

private:
    const TempFolder& m_folder;
    const int32_t m_pageMode;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    RecordingReaderHandler m_handler;
    BookInfo m_book;
    std::unique_ptr<PaginatedBook> m_paginated;
    std::unique_ptr<ReaderServiceFinal> m_reader;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_OPENEDREADSERVICE_H
