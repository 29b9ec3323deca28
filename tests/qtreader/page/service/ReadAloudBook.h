#ifndef READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H
#define READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "tests/support/TestFiles.h"

class AbstractReadService;
class FixedWidthReadService;
class HeadlessReadingArea;
class LayoutBook;
class QMutex;

// A small EPUB of three chapters written for the read-aloud tests, opened by one of two readers:
// - FixedWidth: paginated by the engine and attached to a reading service that measures every character equally
//   wide (the layout tests' service), whose spread and page mode the test sets itself;
// - ReadingCore: opened, parsed and laid out by the real reading core in a reading area without a window
//   (1000 x 700 px, one page or two), whose lock guards its paragraphs.
// Each chapter is a heading (none for an empty title) and paragraphs, which may hold XHTML entities ("&#160;" is a
// blank element).
//
//     ReadAloudBook book({{"One", {"Hello, world."}}, {"Two", {}}, {"Three", {"End."}}});
//     Position hello = book.paragraphOf("Hello, world.");
class ReadAloudBook
{
public:
    enum class Reader {
        FixedWidth,
        ReadingCore,
    };

    struct Chapter
    {
        std::string title;
        std::vector<std::string> paragraphs;
    };

    // Exactly three chapters. Fails the current test when the book does not open. `pageMode` (1 or 2) is the
    // reading core's; the fixed-width reader's is the test's to set.
    explicit ReadAloudBook(const std::vector<Chapter>& chapters, Reader reader = Reader::FixedWidth,
                           int32_t pageMode = 1);
    ~ReadAloudBook();
    ReadAloudBook(const ReadAloudBook&) = delete;
    ReadAloudBook& operator=(const ReadAloudBook&) = delete;

    AbstractReadService& service();
    // The reading core's lock; null for the fixed-width reader.
    QMutex* lock();
    // Null for the reading core.
    FixedWidthReadService* fixedWidth() { return m_service.get(); }
    // The reading core's area (the reading area as the reading core sees it); null for the fixed-width reader.
    HeadlessReadingArea* area() { return m_area.get(); }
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
    std::unique_ptr<HeadlessReadingArea> m_area;
};

#endif // READCORE_TESTS_QTREADER_PAGE_SERVICE_READALOUDBOOK_H
