#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_PAGEBOOKMARKBUILDER_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_PAGEBOOKMARKBUILDER_H

#include <cstdint>
#include <string>

#include <QPointer>

#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/Stress.h"

class AbstractReadService;
class TextPage;
struct BookInfo;

// Makes the bookmark record (type 1) of a laid-out page: it marks the page's first line that holds element areas,
// from its first to its last area, with the line's text (or, for a line that starts with an image, that image
// alone with its member name). Lives for one use, on the stack:
//
//     PageBookMarkBuilder builder(bookInfo, readService);
//     if (builder.locateFirstLine(page) != -1) { QPointer<Stress> mark = builder.buildStress(); ... }
//
// Ownership: the book record and the reading service are borrowed and must outlive the
// builder; buildStress() hands out a new record owned by the caller. Thread-safety: none; used under the reading
// core's page mutex.
class PageBookMarkBuilder
{
public:
    // Kinds of the located line, written into the bookmark's note as decimal text.
    static constexpr int32_t kTextLine = 1;
    static constexpr int32_t kImageLine = 2;

    PageBookMarkBuilder(const BookInfo* bookInfo, AbstractReadService* readService);
    ~PageBookMarkBuilder();
    PageBookMarkBuilder(const PageBookMarkBuilder&) = delete;
    PageBookMarkBuilder& operator=(const PageBookMarkBuilder&) = delete;

    // Finds the first line of `page` that has element areas and remembers where it starts and ends, its text and
    // its kind. Returns the position number of its first area, or -1 when no line has areas. A page whose only
    // areas stand in table cells (a part of a row cut over pages) gives the cell line that starts first.
    int64_t locateFirstLine(const TextPage& page);
    // A new bookmark record for the located line: positions of its first and last area, content the line's text
    // (UTF-8), the book's id, the reading-area user's id, type 1 and the kind as its note; other fields at their
    // defaults. REQUIRES: a locateFirstLine() that did not give -1; null otherwise, or when an area is gone.
    QPointer<Stress> buildStress() const;

    // Brings a bookmark of the older content format (dataType other than 1) to the current one: a content of
    // exactly two parts around one ";" (empty parts count) keeps the second part, and the result is true. Any
    // other content, a record of the current format or a null record gives false and stays unchanged. The
    // dataType is not changed.
    static bool convertOldContent(const QPointer<Stress>& stress);

private:
    const BookInfo* const m_bookInfo;
    AbstractReadService* const m_readService;
    // locateFirstLine() for a page without an ordinary line with areas.
    int64_t locateFirstCellLine(const TextPage& page);
    QPointer<ElementArea> m_firstArea;
    QPointer<ElementArea> m_lastArea;
    std::string m_text; // UTF-8
    int32_t m_kind = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_PAGEBOOKMARKBUILDER_H
