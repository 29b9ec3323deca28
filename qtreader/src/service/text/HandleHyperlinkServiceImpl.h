#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICEIMPL_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICEIMPL_H

#include <cstdint>
#include <string>

#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/HandleHyperlinkService.h"

class AbstractReadService;
class ReaderHandler;
class TextHyperlink;

// The links of an open EPUB or TXT book. A link is known by the block it stands in and its number there; the
// parse results turn that into the target's page, position or address.
//
// A press on a link shows a footnote when the link looks like a note reference (a character inside sup or sub,
// a super- or subscript style, or an address with a non-empty "#anchor" outside the contents page's block):
// the target paragraph's text goes to the reading area's note popup and the page stays. Any other link jumps to
// the target's page through the reading area. Links out of the book (web, mail) have no target in it and do
// nothing. From the note popup a link can be followed; a press into the return zone (the top margin band, x from
// 1 to 199 on the left page, and the same 200 pixels of the right page in two-page mode) then goes back.
//
// Thread-safety: the interface thread, under the reading core's lock around the page moves (held by the caller).
// Ownership: the reading service and the reading area are borrowed and outlive the service; the reading service
// owns it.
class HandleHyperlinkServiceImpl : public HandleHyperlinkService
{
public:
    HandleHyperlinkServiceImpl(ReaderHandler* readerHandler, AbstractReadService* readService);
    ~HandleHyperlinkServiceImpl() override;

    Position getReturnPosition() override { return returnPosition; }
    void gotoHyperLink(const QPointer<TextHyperlink>& link, const QPointer<ElementArea>& area) override;
    bool returnFromHyperLink(int32_t x, int32_t y) override;
    bool handleTextHyperlink(const QPointer<ElementArea>& area) override;

private:
    // Whether a press on `link` at `area` shows a note rather than jumps.
    bool isNoteReference(const QPointer<ElementArea>& area, const TextHyperlink& link);
    void log(const QString& tag, const QString& text) const;

    Position returnPosition;
    AbstractReadService* const readService;
    ReaderHandler* const readerHandler;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICEIMPL_H
