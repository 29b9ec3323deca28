#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H

#include <cstdint>

#include <QPointer>

#include "engine/foundation/text/Position.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/ElementArea.h"

// What a press on a link of the book does: jump to the link's target, show a footnote's text, follow a link from
// the note popup and come back to where it was followed. The reading core owns one per open book.
// Thread-safety: the interface thread; page moves it makes run under the reading core's lock, held by the caller.
class HandleHyperlinkService
{
public:
    HandleHyperlinkService() = default;
    virtual ~HandleHyperlinkService() = default;
    HandleHyperlinkService(const HandleHyperlinkService&) = delete;
    HandleHyperlinkService& operator=(const HandleHyperlinkService&) = delete;

    // Where the last link followed from the note popup was pressed; block -1 when there is none.
    virtual Position getReturnPosition() = 0;
    // Follows `link` from the note popup, which was opened for `area`. The popup keeps both guarded: a new
    // preparation of the spread frees the paragraphs they belong to, and a link that is gone is not followed.
    virtual void gotoHyperLink(const QPointer<TextHyperlink>& link, const QPointer<ElementArea>& area) = 0;
    // Goes back to the return position when (x, y) lies in the return zone at the top of the page; true when it
    // did.
    virtual bool returnFromHyperLink(int32_t x, int32_t y) = 0;
    // A press on `area`: true when it was a link that jumped or showed a note.
    virtual bool handleTextHyperlink(const QPointer<ElementArea>& area) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H
