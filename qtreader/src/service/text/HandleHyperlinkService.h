#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H

#include <cstdint>

#include <QPointer>
#include <QString>

#include "engine/foundation/text/Position.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/ElementArea.h"

// What a press on a link leads to, decided from the page state and carried out through the reading area.
struct HyperlinkAction
{
    enum class Kind {
        None, // no link, or a link without a target in the book
        Note, // show `noteText` in the note popup for `area` and `link`
        Jump, // show page `pageNumber` (from 1)
    };
    Kind kind = Kind::None;
    QString noteText;
    QPointer<ElementArea> area;
    QPointer<TextHyperlink> link;
    int32_t pageNumber = 0;
};

// What a press on a link of the book does: jump to the link's target, show a footnote's text, follow a link from
// the note popup and come back to where it was followed. The reading core owns one per open book.
//
// Thread-safety: the interface thread. Operations that read or move the pages run under the reading core's lock,
// held by the caller; those that call the reading area back (handleTextHyperlink, runHyperlinkAction,
// returnFromHyperLink, gotoHyperLink) say so, and the pointer handling calls the first three without the lock:
// the reading area's page jump takes the lock itself.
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
    // Goes back to the return position when (x, y) lies in the return zone at the top of the page, and asks for
    // a repaint; true when it did.
    virtual bool returnFromHyperLink(int32_t x, int32_t y) = 0;
    // A press on `area`: true when it was a link that jumped or showed a note. resolveTextHyperlink followed by
    // runHyperlinkAction.
    virtual bool handleTextHyperlink(const QPointer<ElementArea>& area) = 0;

    // returnFromHyperLink without the repaint, which the caller asks for (after releasing the lock) when it
    // returns true. Under the lock.
    virtual bool moveBackFromHyperLink(int32_t x, int32_t y) = 0;
    // What a press on `area` does (the target paragraph's text of a note is read now); Kind::None for anything
    // that is no link with a target. Under the lock; calls nothing back.
    virtual HyperlinkAction resolveTextHyperlink(const QPointer<ElementArea>& area) = 0;
    // Carries an action out through the reading area: the note popup, or the page jump (which takes the reading
    // core's lock: call this without it). True unless the action is Kind::None.
    virtual bool runHyperlinkAction(const HyperlinkAction& action) = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_HANDLEHYPERLINKSERVICE_H
