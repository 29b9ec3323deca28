/*
 * Turns a press on a link into one of three actions and runs it, and keeps one place to go back to
 * after a link is followed. resolveTextHyperlink sorts the pressed area into three cases. It is a
 * note, carrying its target paragraph's text for the popup, or a jump, carrying a global page
 * number, or nothing. runHyperlinkAction hands notes and jumps to the reader handler.
 * gotoHyperLink moves to a link's page and, once that move succeeds, records the pressed area in
 * returnPosition. returnFromHyperLink moves back there when a press falls in the return zone, then
 * clears returnPosition.
 */
#include "qtreader/src/service/text/HandleHyperlinkServiceImpl.h"

#include <optional>

#include <QDebug>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/qt/TextHyperlink.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// log joins tag and text with no separator, so each tag ends in a space.
const QString kHandleTag = QStringLiteral("handleTextHyperlink ");
const QString kGotoTag = QStringLiteral("gotoHyperLink ");

// Text kinds of characters inside sup and sub elements.
constexpr int32_t kSupText = 19;
constexpr int32_t kSubText = 20;

// The width of the return zone at the left edge of each page.
constexpr int32_t kReturnZoneWidth = 200;

// The link a word or a picture carries; null for any other element.
TextHyperlink* linkOf(TextElement* element)
{
    if (element == nullptr) {
        return nullptr;
    }
    if (element->getKind() == TextElement::kWord) {
        return static_cast<TextWordElement*>(element)->link.data();
    }
    if (element->getKind() == TextElement::kImage) {
        return static_cast<TextImageElement*>(element)->link.data();
    }
    return nullptr;
}

// An address "file#anchor" whose "#" is not its first character and whose anchor is not empty.
bool hasAnchor(const std::string& address)
{
    // The last "#" decides: "ch1.html#n3" has an anchor, but "#n3" (hash at 0), "ch1.html#"
    // (nothing after it) and "a#b#" do not.
    const std::string::size_type hash = address.rfind('#');
    return hash != std::string::npos && hash > 0 && hash + 1 < address.size();
}

} // namespace

HandleHyperlinkServiceImpl::HandleHyperlinkServiceImpl(ReaderHandler* handler, AbstractReadService* service)
    : readService(service)
    , readerHandler(handler)
{
    // Starts with no place to return to; gotoHyperLink sets one and moveBackFromHyperLink clears
    // it again.
    returnPosition.setInvalid();
}

HandleHyperlinkServiceImpl::~HandleHyperlinkServiceImpl() = default;

void HandleHyperlinkServiceImpl::log(const QString& tag, const QString& text) const
{
    qDebug().noquote() << tag + text;
}

bool HandleHyperlinkServiceImpl::isNoteReference(const QPointer<ElementArea>& area, const TextHyperlink& link)
{
    // area and its element are non-null here: resolveTextHyperlink calls this only after linkOf
    // found a link on that element.
    TextElement* const element = area->element.data();
    if (element->getKind() == TextElement::kWord) {
        const int32_t kind = static_cast<TextWordElement*>(element)->textKind;
        if (kind == kSupText || kind == kSubText) {
            return true;
        }
    }
    // The character and style checks come first, so a sup or sub link counts as a note even on the
    // contents page.
    const QPointer<QTTextStyle> style = area->getTextStyle();
    if (!style.isNull()
        && (style->verticalAlign == QTTextStyle::kSubscript || style->verticalAlign == QTTextStyle::kSuperscript)) {
        return true;
    }
    ParseFinishData* const results = readService->getParseFinishData();
    // Links of the contents page lead to chapters, even where they carry an anchor.
    if (link.blockIndex == results->getTocPageBlockIndex()) {
        return false;
    }
    return hasAnchor(results->getHyperlinkAddress(link.blockIndex, link.linkNumber));
}

bool HandleHyperlinkServiceImpl::handleTextHyperlink(const QPointer<ElementArea>& area)
{
    // Returns true only when a note was shown or a page was entered.
    return runHyperlinkAction(resolveTextHyperlink(area));
}

HyperlinkAction HandleHyperlinkServiceImpl::resolveTextHyperlink(const QPointer<ElementArea>& area)
{
    HyperlinkAction action;
    if (area.isNull()) {
        return action;
    }
    TextHyperlink* const link = linkOf(area->element.data());
    if (link == nullptr) {
        log(kHandleTag, QStringLiteral("hyperlink == nullptr"));
        return action;
    }
    // Only a link with both numbers negative stops here; one negative number still goes on to the
    // parse results' lookups.
    if (link->blockIndex < 0 && link->linkNumber < 0) {
        log(kHandleTag, QStringLiteral("hyperlink->blockIndex < 0 && hyperlink->hyperlinkId < 0"));
        return action;
    }
    ParseFinishData* const results = readService->getParseFinishData();
    if (isNoteReference(area, *link)) {
        const std::optional<Position> target = results->getHyperlinkPosition(link->blockIndex, link->linkNumber);
        if (target) {
            TextParagraphService* const paragraph = readService->getTextParagraphService(*target);
            action.kind = HyperlinkAction::Kind::Note;
            // With no paragraph at the target the popup still opens, with empty text.
            action.noteText = paragraph != nullptr ? paragraph->getText() : QString();
            // Area and link travel with the action so showNotes gets the pressed place and the
            // link to follow.
            action.area = area;
            action.link = link;
            log(kHandleTag, QStringLiteral("handleTextHyperlink sub or sup text : ") + action.noteText);
            return action;
        }
        // A note whose target position is unknown is followed as a jump.
    }
    // A link whose target has no page in the book (web, mail) yields no page and so no action.
    const std::optional<PageAddress> page = results->getHyperlinkPageIndex(link->blockIndex, link->linkNumber);
    if (!page) {
        return action;
    }
    action.kind = HyperlinkAction::Kind::Jump;
    // The {block, page within block} address becomes one number counted over the whole book for
    // entryPageByPageIndex.
    action.pageNumber = results->getGlobalPageIndex(*page);
    return action;
}

bool HandleHyperlinkServiceImpl::runHyperlinkAction(const HyperlinkAction& action)
{
    switch (action.kind) {
    case HyperlinkAction::Kind::Note:
        readerHandler->showNotes(action.noteText, action.area, action.link.data());
        return true;
    case HyperlinkAction::Kind::Jump:
        readerHandler->entryPageByPageIndex(action.pageNumber);
        return true;
    case HyperlinkAction::Kind::None:
        break;
    }
    return false;
}

void HandleHyperlinkServiceImpl::gotoHyperLink(const QPointer<TextHyperlink>& link, const QPointer<ElementArea>& area)
{
    if (link.isNull()) {
        // The paragraph of the link was freed by a new preparation of the spread while the popup was open.
        log(kGotoTag, QStringLiteral(" Can't found it !!"));
        return;
    }
    const std::optional<PageAddress> page
        = readService->getParseFinishData()->getHyperlinkPageIndex(link->blockIndex, link->linkNumber);
    if (!page) {
        log(kGotoTag, QStringLiteral(" Can't found it !!"));
        return;
    }
    // The return position is recorded only after the move succeeds, so a failed move keeps any
    // earlier one.
    if (!readService->setPageIndex(*page)) {
        log(kGotoTag, QStringLiteral("result == false"));
        return;
    }
    if (!area.isNull()) {
        // With no area the previous return position, if any, stays.
        returnPosition.setPosition(*area);
    }
    log(kGotoTag, QStringLiteral("setUserSelectedCatalog(false)"));
    readService->setUserSelectedCatalog(false);
    log(kGotoTag, QStringLiteral("savePositionAndPrepareData(pageIndex)"));
    // The spread for the new page is laid out before the repaint draws it.
    readService->savePositionAndPrepareData(*page);
    log(kGotoTag, QStringLiteral("savePositionAndPrepareData(pageIndex) finish"));
    readerHandler->repaintReader();
}

bool HandleHyperlinkServiceImpl::returnFromHyperLink(int32_t x, int32_t y)
{
    // Nothing is repainted when no move back took place.
    if (!moveBackFromHyperLink(x, y)) {
        return false;
    }
    readerHandler->repaintReader();
    return true;
}

bool HandleHyperlinkServiceImpl::moveBackFromHyperLink(int32_t x, int32_t y)
{
    // Block -1 means no link has been followed since the last return.
    if (returnPosition.getBlockIndex() == -1) {
        return false;
    }
    const ReadAreaConfig config = readService->getConfigCoreService()->getReadAreaConfig();
    // With upDownSpace 40 and screenWidth 720 in two-page mode, (150, 20) and (800, 20) are in the
    // zone; (0, 20) and (150, 40) are not.
    const bool inBand = y >= 0 && y < config.upDownSpace;
    const bool leftZone = x >= 1 && x < kReturnZoneWidth;
    const bool rightZone = readService->getPageIndexRecord()->pageMode == 2 && x > config.screenWidth
        && x < config.screenWidth + kReturnZoneWidth;
    if (!inBand || !(leftZone || rightZone)) {
        return false;
    }
    PageAddress page;
    // The saved position's number is turned into the page address that holds it.
    readService->getPageAddressOfNumber(returnPosition.getCurrentNumber(), &page);
    readService->setPageIndex(page);
    readService->preparePageByPageIndex();
    readService->setUserSelectedCatalog(false);
    readService->savePositionAndPrepareData(page);
    // Cleared so another press in the zone does nothing until a link is followed again.
    returnPosition.setInvalid();
    return true;
}
