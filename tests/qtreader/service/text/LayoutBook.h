#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_LAYOUTBOOK_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_LAYOUTBOOK_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FixedWidthReadService;
class PaginatedBook;
class ParagraphBuilder;
class QTBookParseFinishData;
class TempFolder;

// A small book paginated by the engine and attached to a FixedWidthReadService, for the layout tests: either
// XHTML chapters (through FixtureBookService, which the constructor installs for TXT books and the destructor
// replaces with the engine's own again) or an EPUB file. Pagination uses the service's reading-area geometry.
//
//     LayoutBook book(folder, &service);
//     ASSERT_TRUE(book.openChapters({FixtureBookService::chapter({"abc"})}));
//     TextParagraphService* p = service.getTextParagraphService(Position(0, 0, 0));
class LayoutBook
{
public:
    // `folder` and `service` are borrowed and must outlive the book.
    LayoutBook(const TempFolder& folder, FixedWidthReadService* service);
    ~LayoutBook();
    LayoutBook(const LayoutBook&) = delete;
    LayoutBook& operator=(const LayoutBook&) = delete;

    // Writes and paginates a book of these XHTML documents; false (with a test failure) when it does not
    // paginate.
    bool openChapters(const std::vector<std::string>& chapters);
    // Paginates the EPUB at `path`.
    bool openBook(const std::string& path);

private:
    const TempFolder& m_folder;
    FixedWidthReadService* const m_service;
    int32_t m_opened = 0;
    std::unique_ptr<PaginatedBook> m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_LAYOUTBOOK_H
