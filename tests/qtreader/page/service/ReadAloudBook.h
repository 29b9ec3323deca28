#ifndef READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H
#define READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H

#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "tests/support/TestFiles.h"

class FixedWidthReadService;
class LayoutBook;

// A small EPUB of three chapters written for the read-aloud tests, paginated by the engine and attached to a
// reading service that measures every character equally wide. Each chapter is a heading (none for an empty
// title) and paragraphs, which may hold XHTML entities ("&#160;" is a blank element).
//
//     ReadAloudBook book({{"One", {"Hello, world."}}, {"Two", {}}, {"Three", {"End."}}});
//     Position hello = book.paragraphOf("Hello, world.");
class ReadAloudBook
{
public:
    struct Chapter
    {
        std::string title;
        std::vector<std::string> paragraphs;
    };

    // Exactly three chapters. Fails the current test when the book does not paginate.
    explicit ReadAloudBook(const std::vector<Chapter>& chapters);
    ~ReadAloudBook();
    ReadAloudBook(const ReadAloudBook&) = delete;
    ReadAloudBook& operator=(const ReadAloudBook&) = delete;

    FixedWidthReadService& service() { return *m_service; }
    // (block, paragraph, 0) of the first paragraph whose characters are `text`; fails the current test and gives
    // (-1, -1, -1) when there is none.
    Position paragraphOf(const QString& text);
    // The position of the `occurrence`-th (from 0) element whose text is `character` in the paragraph `text`.
    Position elementOf(const QString& text, const std::string& character, int occurrence = 0);
    // The element count of the paragraph at `position`.
    int elementCount(const Position& position);

private:
    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
    std::unique_ptr<LayoutBook> m_book;
};

#endif // READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H
