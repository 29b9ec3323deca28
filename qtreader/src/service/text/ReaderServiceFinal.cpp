/*
 * Turns pointer and key input on the reading area's text into selections, link actions, page
 * turns, gutter-decoration changes and the popups the ReaderHandler shows: selection menu,
 * translation, image preview and note tips. Each handler reads or changes page state (selection,
 * element areas, page index) only while it holds the page mutex. It keeps what it decided in
 * locals and calls the handler, repaint and the popup closer after the lock is released. The
 * `selecting` flag ties a press to its moves and its release: the press sets it, moves start or
 * extend the selection while it is set, and the release or copy clears it. A record made from a
 * selection for the menu stays in offeredRecord until another is offered or the service goes, and
 * is deleted then unless the store or a Qt parent keeps it.
 */
#include "qtreader/src/service/text/ReaderServiceFinal.h"

#include <vector>

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPoint>

#include "engine/formats/client/ReadAreaConfig.h"
#include "qtreader/src/page/PopupCloseService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/HandleHyperlinkService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextSelection.h"
#include "qtreader/src/service/text/TextStress.h"
#include "qtreader/src/service/text/TextTraverser.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Cursor shapes of the reading area.
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kTextCursor = 4;
constexpr int32_t kHandCursor = 13;

// Kinds of records the pointer treats apart.
constexpr int32_t kReadAloud = 13;
// Record kinds: none yet, and the marks the selection menu commits itself.
constexpr int32_t kNoKind = -1;
constexpr int32_t kUnderlineKind = 2;
constexpr int32_t kBackgroundKind = 3;
constexpr int32_t kWaveKind = 10;

// SelectionMenuMode: the menu follows a drag ("Follow") or waits for the right button ("Right").
constexpr int32_t kMenuFollows = 1;
constexpr int32_t kMenuOnRightButton = 2;
// SelectionShowMode: a selection opens the menu ("MenuMode"), otherwise the translation popup.
constexpr int32_t kShowMenu = 1;

// A click this close to the gutter between two pages switches its decoration.
constexpr int32_t kGutterHalfWidth = 20;
// The page arrows show near the side edges: the next-page arrow no closer than 15 px to the right edge, the
// previous-page arrow from 6 px of the left edge.
constexpr int32_t kNextArrowEdge = 15;
// The test is strict (5 < x), so the first pixel that shows the previous-page arrow is x = 6.
constexpr int32_t kPreviousArrowEdge = 5;

// The image preview knows an image by block * 100000 + image index.
constexpr int64_t kImageBlockFactor = 100000;

// Shown instead of a menu when the selection's start already carries a record in the store.
const QString kSamePositionHint = QStringLiteral("Can't select the same position");

// Yields the word element of an area, or null for a missing area, an area whose element is gone
// (null QPointer), or one of another kind; the cast relies on getKind alone.
TextWordElement* wordOf(const ElementArea* area)
{
    if (area == nullptr || area->element.isNull() || area->element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    return static_cast<TextWordElement*>(area->element.data());
}

// Only words and images carry a link. Other kinds and missing elements give null, and so does an
// element whose own link pointer is empty.
TextHyperlink* linkOf(const ElementArea* area)
{
    if (area == nullptr || area->element.isNull()) {
        return nullptr;
    }
    switch (area->element->getKind()) {
    case TextElement::kWord:
        return static_cast<TextWordElement*>(area->element.data())->link.data();
    case TextElement::kImage:
        return static_cast<TextImageElement*>(area->element.data())->link.data();
    default:
        return nullptr;
    }
}

// Only the 52 plain letters count; bytes of multi-byte UTF-8 characters fall outside both ranges
// whether char is signed or not.
bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a word element is a letter of a Latin word: an ASCII letter, a character of two bytes such as an accented
// one, or a narrow character of three bytes that is no punctuation (a small capital, a Vietnamese letter).
bool isLatinLetter(const TextWordElement* word)
{
    // Wide characters never join a Latin word: only the narrow class is looked at further.
    if (word == nullptr || word->charClass != TextWordElement::kNarrowChar) {
        return false;
    }
    const std::string& text = word->text;
    // A single byte counts only as an ASCII letter, so a blank, a hyphen, a digit or a straight
    // apostrophe ends the word here.
    if (text.size() == 1) {
        return isAsciiLetter(text[0]);
    }
    if (text.size() == 3 && static_cast<unsigned char>(text[0]) == 0xE2
        && (static_cast<unsigned char>(text[1]) & 0xFC) == 0x80) {
        return false; // U+2000..U+20FF: general punctuation, super- and subscripts, currency
    }
    // Any other character of two or more bytes counts, e.g. "é" (two bytes); "’" (E2 80 99) was
    // already rejected above and is left to isApostrophe.
    return text.size() > 1;
}

bool isApostrophe(const TextWordElement* word)
{
    // Both the straight apostrophe and U+2019 count, although isLatinLetter rejects U+2019 as
    // punctuation.
    return word != nullptr && (word->text == "'" || word->text == "\xE2\x80\x99");
}

// Whether a neighbour continues the Latin word a double click selects, walking backward or forward: a letter, or
// an apostrophe with a letter beyond it ("children's"). Blanks, hyphens, dashes, quotes, digits and other marks
// end the word.
bool continuesLatinWord(const ElementArea* area, bool backward)
{
    // A null area gives a null word, which is neither an apostrophe nor a letter, so the walk
    // stops without reading the area's neighbours. Forward from "dogs'" followed by a blank, the
    // apostrophe's next element is no letter, so the apostrophe stays out.
    const TextWordElement* word = wordOf(area);
    if (isApostrophe(word)) {
        return isLatinLetter(wordOf(backward ? area->previousArea.data() : area->nextArea.data()));
    }
    return isLatinLetter(word);
}

// Marks that may carry a note: line, note, wave, line with a note, wave with a note.
bool mayCarryNote(int32_t kind)
{
    // Only these kinds get a note tip on hover, and then only when their note text is not empty.
    return kind == 2 || kind == 5 || kind == 10 || kind == 51 || kind == 52;
}

bool startsLikeLink(const std::string& text)
{
    const auto startsWith = [&text](const char* prefix) { return text.rfind(prefix, 0) == 0; };
    return startsWith("http://") || startsWith("https://") || startsWith("www.");
}

// What a click on a punctuation mark selects: backward from the mark to the previous stop mark, or forward to
// the next one; the marks themselves stay out. Tried in this order.
struct PunctuationRule
{
    // The clicked texts this rule applies to; rules are tried in table order and the first whose
    // marks hold the text wins.
    std::vector<std::string> marks;
    // True: the span runs from the mark back toward the paragraph's start; false: forward toward
    // its end.
    bool backward;
    bool sentenceStops; // the stops are the sentence punctuation
    // Read only when sentenceStops is false; empty for the comma rule.
    std::vector<std::string> stops;
};

const std::vector<PunctuationRule>& punctuationRules()
{
    // Built once on first use. Clicking "," selects back to the previous sentence mark of any
    // sort, while "." looks back only for "." or "。", so a sentence with commas is taken whole.
    // Closing brackets and quotes look back for their opening partner, opening ones forward for
    // the closing one.
    static const std::vector<PunctuationRule> rules = {
        {{",", "，", ";", "；", "!", "！"}, true, true, {}},
        {{"？", "?"}, true, false, {"？", "?", "。", ".", "！", "!", ";", "；"}},
        {{"。", "."}, true, false, {"。", "."}},
        {{"》"}, true, false, {"《"}},
        {{"’"}, true, false, {"‘"}},
        {{"”"}, true, false, {"“"}},
        {{"）", ")"}, true, false, {"（", "("}},
        {{"】", "]"}, true, false, {"【", "["}},
        {{"《"}, false, false, {"》"}},
        {{"“"}, false, false, {"”"}},
        {{"‘"}, false, false, {"’"}},
        {{"（", "("}, false, false, {"）", ")"}},
    };
    return rules;
}

// A linear search; the lists hold at most eight entries.
bool contains(const std::vector<std::string>& list, const std::string& text)
{
    for (const std::string& entry : list) {
        if (entry == text) {
            return true;
        }
    }
    return false;
}

void log(const QString& text)
{
    qDebug().noquote() << text;
}

} // namespace

// sentencePunctuation is the stop set the comma rule looks up when its sentenceStops is true.
ReaderServiceFinal::ReaderServiceFinal(BookInfo* bookInfo, const QString& cacheFolder, ReaderAccountInfo* accountInfo,
                                       ReaderHandler* readerHandler, ConfigCoreService* config,
                                       PopupCloseService* closer, QThreadPool* readerValue, bool debug, QObject* parent)
    : AbstractReadPaintService(bookInfo, cacheFolder, accountInfo, readerHandler, config, readerValue, debug, parent)
    , popupCloser(closer)
    , sentencePunctuation({",", "，", "。", ".", ";", "；", "!", "！", "?", "？"})
{ }

ReaderServiceFinal::~ReaderServiceFinal()
{
    // The reading threads have stopped when the service goes.
    releaseOfferedRecord();
}

// Deletes the record last offered to the menu only when nothing else keeps it. A record with a Qt
// parent belongs to that parent. A kind other than none, underline, wave or background is left
// alone. A record the store finds for its own start and kind has been committed. Only an
// uncommitted record of those four kinds is deleted.
void ReaderServiceFinal::releaseOfferedRecord()
{
    // The pointer is taken before the member is cleared, so offeredRecord is empty after every
    // path below, the early returns included.
    Stress* record = offeredRecord.data();
    offeredRecord.clear();
    StressServiceImpl* store = getStressService();
    if (record == nullptr || store == nullptr) {
        return;
    }
    if (record->parent() != nullptr) {
        // Taken off the page after it was stored: its owner keeps it for the deletion's push and the panels.
        return;
    }
    const int32_t kind = record->stressType;
    if (kind != kNoKind && kind != kUnderlineKind && kind != kWaveKind && kind != kBackgroundKind) {
        return;
    }
    // The store's own lookup by start number and kind: when it returns this very object, the
    // record was committed and the store keeps it.
    if (store->findStressOfKind(record->getStartNumber(), *record).data() == record) {
        return;
    }
    delete record;
}

// Any close type the closer holds counts as an open popup; with no closer, none is open.
bool ReaderServiceFinal::isPopupOpen() const
{
    return popupCloser != nullptr && popupCloser->hasCloseType();
}

void ReaderServiceFinal::closePopups()
{
    if (popupCloser != nullptr) {
        popupCloser->runClose();
    }
}

// shape is one of the k*Cursor values; with no handler the cursor stays as it is.
void ReaderServiceFinal::setCursor(int32_t shape)
{
    if (ReaderHandler* handler = getReaderHandler(); handler != nullptr) {
        handler->setReaderCursor(shape);
    }
}

// Without a configuration the menu follows a drag.
int32_t ReaderServiceFinal::selectionMenuMode()
{
    ConfigCoreService* config = getConfigCoreService();
    return config != nullptr ? config->getSelectionMenuMode() : kMenuFollows;
}

// Without a configuration a selection opens the menu rather than the translation popup.
int32_t ReaderServiceFinal::selectionShowMode()
{
    ConfigCoreService* config = getConfigCoreService();
    return config != nullptr ? config->getSelectionShowMode() : kShowMenu;
}

void ReaderServiceFinal::setSelecting(bool on)
{
    selecting = on;
}

// Only Control sets the flag, while any key release clears it.
void ReaderServiceFinal::keyPressEvent(QKeyEvent* event)
{
    if (event != nullptr && event->key() == Qt::Key_Control) {
        ctrlHeld = true;
    }
}

void ReaderServiceFinal::keyReleaseEvent(QKeyEvent* /*event*/)
{
    ctrlHeld = false;
}

// Empties the range, then sets the colour the next selection is painted in; every caller holds the
// page lock.
void ReaderServiceFinal::clearSelection(const QString& colour)
{
    TextSelection* selection = getTextSelection();
    selection->clear();
    selection->setBackground(colour);
}

void ReaderServiceFinal::mousePressEvent(int32_t x, int32_t y, const QString& selectionColor)
{
    ReaderHandler* handler = getReaderHandler();
    // A press that closes a note or translation window does nothing else.
    if (handler != nullptr && (handler->hideNoteDialog() || handler->hideTranslateDialog())) {
        return;
    }
    repaint();
    // Reset on each press, so a flag left by an earlier gesture never turns this release into a
    // popup-closing click.
    pressClosedPopups = false;
    if (isPopupOpen()) {
        closePopups();
        // Closing popups does not end the press: a link under the pointer may still be followed.
        // The flag tells the release that this press already closed popups, so the release only
        // closes them again.
        pressClosedPopups = true;
        HyperlinkAction action;
        {
            QMutexLocker lock(getPageMutex());
            clearSelection(selectionColor);
            // Resolving reads the element areas, so it runs under the lock; the resolved action
            // runs after the lock is released.
            action = getHyperlinkService()->resolveTextHyperlink(getElementAreaAt(true, QPoint(x, y)));
        }
        if (getHyperlinkService()->runHyperlinkAction(action)) {
            // A link was followed: no drag is armed, so the moves and the release that follow
            // ignore this gesture.
            selecting = false;
            return;
        }
    }
    {
        QMutexLocker lock(getPageMutex());
        // Any other press clears the selection and arms a drag; the selection itself begins at the
        // first move over an element.
        clearSelection(selectionColor);
    }
    selecting = true;
}

// Sets the selection to the range between the anchor's area, where the drag began, and `to`,
// whichever comes first in element order. Callers hold the page lock. Nothing changes when the
// anchor's area is off the spread, when either end touches the gutter, or when the selection is
// inactive.
void ReaderServiceFinal::extendSelection(const QPointer<ElementArea>& to)
{
    TextSelection* selection = getTextSelection();
    const Position* anchor = selection->getAnchorPosition();
    TextPagePair* pair = getTextPagePair();
    ConfigCoreService* config = getConfigCoreService();
    if (to.isNull() || anchor == nullptr || pair == nullptr || config == nullptr) {
        return;
    }
    const QPointer<ElementArea> from = pair->findArea(*anchor);
    if (from.isNull()) {
        return;
    }
    const int32_t w = config->getReadAreaConfig().screenWidth;
    if (to->right == w || from->right == w) {
        // An edge exactly on the gutter belongs to neither page.
        return;
    }
    // The range runs in the elements' order, whatever the ends' places: the cells of a table row stand side by
    // side but hold the row's elements one cell after the other, a cell spanning rows reaches below the next row's
    // top, and a row cut over pages goes on in its first cell on the right page while a later cell of the left
    // page holds higher elements.
    const bool toFirst = static_cast<const Position&>(*to) < static_cast<const Position&>(*from);
    const ElementArea* first = toFirst ? to.data() : from.data();
    const ElementArea* second = toFirst ? from.data() : to.data();
    if (!selection->isActive()) {
        return;
    }
    selection->setStartPosition(first);
    selection->setEndPosition(second);
}

void ReaderServiceFinal::mouseMoveEvent(int32_t x, int32_t y)
{
    ReaderHandler* handler = getReaderHandler();
    // The progress band wins over everything, a drag in progress included, and shows the hand
    // cursor.
    if (isInProgressBand(x, y)) {
        setCursor(kHandCursor);
        if (handler != nullptr) {
            handler->showProgress();
        }
        return;
    }
    setCursor(kArrowCursor);
    if (handler != nullptr) {
        handler->hideProgress();
    }
    const QPoint point(x, y);
    // While dragging, the first move over an element clears the selection, starts it there and
    // marks that area as the anchor for painting; later moves extend it from that anchor.
    if (selecting) {
        bool changed = false;
        {
            QMutexLocker lock(getPageMutex());
            if (isSelectionActive()) {
                const QPointer<ElementArea> area = getElementAreaAt(false, point);
                if (!area.isNull()) {
                    extendSelection(area);
                    changed = true;
                }
            } else {
                const QPointer<ElementArea> area = getElementAreaAt(true, point);
                if (!area.isNull()) {
                    getTextSelection()->clear();
                    startSelection(area);
                    getPagePaintService()->setSelectionAnchor(area);
                    changed = true;
                }
            }
        }
        if (changed) {
            // The repaint comes after the lock is released, since a whole paint holds the same
            // non-recursive lock.
            repaint();
        }
        return;
    }

    // Hovering: decide under the lock, tell the reading area after it.
    std::optional<int32_t> cursor;
    QPointer<Stress> tip;
    bool overText = false;
    {
        QMutexLocker lock(getPageMutex());
        const QPointer<ElementArea> area = getElementAreaAt(true, point);
        // -1 for no area or a gone element, so none of the cases below match and the pointer
        // counts as over blank space.
        const int32_t kind = area.isNull() || area->element.isNull() ? -1 : area->element->getKind();
        if (kind == TextElement::kWord || kind == TextElement::kImage) {
            overText = true;
            // A link wins over a mark: hand cursor, no tip. A plain word takes the text cursor. A
            // mark other than the read-aloud kind takes the hand cursor and, when it has note
            // text, the tip. The read-aloud kind leaves the arrow set above.
            if (linkOf(area.data()) != nullptr) {
                cursor = kHandCursor;
            } else {
                const QPointer<TextStress> overlay = getStressService()->findTextStressAt(area);
                const QPointer<Stress> stress = overlay.isNull() ? QPointer<Stress>() : overlay->getStress();
                if (stress.isNull()) {
                    cursor = kTextCursor;
                } else if (stress->stressType != kReadAloud) {
                    cursor = kHandCursor;
                    if (mayCarryNote(stress->stressType) && !stress->commentcontent.empty()) {
                        tip = stress;
                    }
                }
            }
        }
    }
    if (cursor) {
        setCursor(*cursor);
    }
    if (handler == nullptr) {
        return;
    }
    // No note tip while the selection menu is shown.
    if (!tip.isNull() && !handler->isShowSelectMenu()) {
        handler->showNoteTip(tip);
    }
    // Over a word or image the page arrows keep their current state; they are decided only over
    // blank space.
    if (overText) {
        return;
    }
    ConfigCoreService* config = getConfigCoreService();
    if (config == nullptr) {
        return;
    }
    const ReadAreaConfig geometry = config->getReadAreaConfig();
    int32_t pageMode = 1;
    {
        QMutexLocker lock(getPageMutex());
        pageMode = getPageIndexRecord()->pageMode;
    }
    // d is the spread's right edge. With screenWidth 800, two pages and leftRightSpace 60, d =
    // 1600: the next arrow shows for 1540 < x ≤ 1585 and the previous one for 5 < x < 60. Both
    // show only between the top margin and the bottom of the text.
    const int32_t d = pageMode == 2 ? 2 * geometry.screenWidth : geometry.screenWidth;
    const int32_t l = geometry.leftRightSpace;
    const bool besideText = geometry.upDownSpace < y && y < geometry.upDownSpace + geometry.readHeight;
    if (besideText && d - l < x && x <= d - kNextArrowEdge) {
        handler->showNextPageButton(true);
        return;
    }
    handler->showNextPageButton(false);
    handler->showPreviousPageButton(besideText && kPreviousArrowEdge < x && x < l);
}

void ReaderServiceFinal::reservedPointerOperation1(int32_t, int32_t) { }

void ReaderServiceFinal::reservedPointerOperation2(int32_t, int32_t) { }

// Ends a drag by copying: when the selection counts at least one word, its text goes to the
// clipboard. The selection is then extended to the release point and, in Follow mode, the menu
// opens there. Every path that passes the first check clears `selecting`.
void ReaderServiceFinal::copySelection(int32_t x, int32_t y)
{
    if (!selecting) {
        return;
    }
    setCursor(kArrowCursor);
    if (isPopupOpen()) {
        // The gesture ends with its release, whatever it did.
        selecting = false;
        return;
    }
    bool active = false;
    int32_t words = 0;
    QString text;
    {
        QMutexLocker lock(getPageMutex());
        active = isSelectionActive();
        const TextSelection* selection = getTextSelection();
        // Both ends must exist for the word count; WordCountTraverser counts the words between
        // them.
        if (active && !selection->isEmpty() && selection->getEndPosition() != nullptr) {
            WordCountTraverser counter(this);
            counter.traverse(*selection->getStartPosition(), *selection->getEndPosition());
            words = counter.count;
            if (words > 0) {
                text = getSelectedText();
            }
        }
    }
    if (active) {
        if (words == 0) {
            // Pictures only: nothing to copy, the clipboard keeps what it had.
            selecting = false;
            return;
        }
        // The clipboard exists only in a QGuiApplication; under a core application the text is not
        // copied and the rest still runs.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::clipboard()->setText(text);
        }
        QPointer<ElementArea> area;
        bool extended = false;
        {
            QMutexLocker lock(getPageMutex());
            area = getElementAreaAt(true, QPoint(x, y));
            // Checked again, because the selection can change between the two locked sections.
            if (!area.isNull() && isSelectionActive() && selecting) {
                extendSelection(area);
                extended = true;
            }
        }
        if (extended) {
            repaint();
        }
        // In Follow mode the menu opens at the release; in Right mode it waits for
        // rightPressEvent.
        if (selectionMenuMode() == kMenuFollows) {
            showSelectionPopup(area);
        }
    }
    selecting = false;
    repaint();
}

// Turns one spread forward and prepares data for the new first page; mouseReleaseEvent calls it
// under the page lock. False when the index cannot move, with nothing else changed.
bool ReaderServiceFinal::stepForward()
{
    if (!handleNextPageIndex()) {
        return false;
    }
    savePositionAndPrepareData(getPageIndexRecord()->firstPage);
    // A turned page clears the flag that marks the position as one chosen from the catalog.
    setUserSelectedCatalog(false);
    return true;
}

bool ReaderServiceFinal::stepBackward()
{
    if (!handlePreviousPageIndex()) {
        return false;
    }
    savePositionAndPrepareData(getPageIndexRecord()->firstPage);
    setUserSelectedCatalog(false);
    return true;
}

// A click, a press and release with no popup open, is tried in turn: a return from a followed
// link, a link, a punctuation span with its popup, the gutter decoration, then a page turn at the
// side margins. The first that acts ends the click.
void ReaderServiceFinal::mouseReleaseEvent(int32_t x, int32_t y)
{
    if (!selecting) {
        return;
    }
    selecting = false;
    setCursor(kArrowCursor);
    // A click that finds popups open only closes them, also when its own press closed them already.
    if (isPopupOpen() || pressClosedPopups) {
        pressClosedPopups = false;
        closePopups();
        return;
    }
    HandleHyperlinkService* links = getHyperlinkService();
    bool returned = false;
    {
        QMutexLocker lock(getPageMutex());
        // When the link service reports the point handled as a return from a followed link, the
        // click only repaints.
        returned = links->moveBackFromHyperLink(x, y);
    }
    if (returned) {
        repaint();
        return;
    }
    QPointer<ElementArea> area;
    HyperlinkAction action;
    {
        QMutexLocker lock(getPageMutex());
        area = getElementAreaAt(true, QPoint(x, y));
        action = links->resolveTextHyperlink(area);
    }
    if (links->runHyperlinkAction(action)) {
        log(QStringLiteral("handleTextHyperlink finish !!!"));
        return;
    }
    {
        QMutexLocker lock(getPageMutex());
        // For a click on a punctuation mark this makes a selection, which showSelectionPopup then
        // finds active; other clicks leave the selection as the press left it.
        selectPunctuationSpan(area);
    }
    if (showSelectionPopup(area)) {
        return;
    }
    ConfigCoreService* config = getConfigCoreService();
    if (config == nullptr) {
        return;
    }
    const ReadAreaConfig geometry = config->getReadAreaConfig();
    const int32_t w = geometry.screenWidth;
    bool twoPages = false;
    {
        QMutexLocker lock(getPageMutex());
        twoPages = getPageIndexRecord()->pageMode == 2;
    }
    // Within 20 px of the gutter: with w 800, any x from 781 to 819. The decoration cycles 0 → 1 →
    // 2 → 0; any other value is kept, and the area still repaints.
    if (twoPages && w - kGutterHalfWidth < x && x < w + kGutterHalfWidth) {
        const int32_t status = config->getReadAreaSepLineStauts();
        if (status == 1) {
            config->setReadAreaSepLineStauts(2);
        } else if (status == 2) {
            config->setReadAreaSepLineStauts(0);
        } else if (status == 0) {
            config->setReadAreaSepLineStauts(1);
        }
        repaint();
        return;
    }
    // Outside the gutter, a click in the left margin turns back and one past the spread's right
    // margin turns forward: with d 1600 and leftRightSpace 60, x < 60 goes back and x > 1540 goes
    // forward.
    const int32_t d = twoPages ? 2 * w : w;
    bool moved = false;
    {
        QMutexLocker lock(getPageMutex());
        // Cleared for every click that reaches here, also when it turns no page.
        setUserSelectedCatalog(false);
        if (x < geometry.leftRightSpace) {
            moved = stepBackward();
        } else if (x > d - geometry.leftRightSpace) {
            moved = stepForward();
        }
    }
    if (moved) {
        repaint();
    }
}

// Selects the words between a clicked punctuation mark and its stop mark in the same paragraph,
// both marks left out. Nothing changes for a mark that already has a record on it, for a text no
// rule lists, or when no word lies between. The caller holds the page lock.
void ReaderServiceFinal::selectPunctuationSpan(const QPointer<ElementArea>& area)
{
    const TextWordElement* clickedWord = wordOf(area.data());
    if (clickedWord == nullptr || !getStressService()->findTextStressAt(area).isNull()) {
        return;
    }
    const PunctuationRule* rule = nullptr;
    for (const PunctuationRule& candidate : punctuationRules()) {
        if (contains(candidate.marks, clickedWord->text)) {
            rule = &candidate;
            break;
        }
    }
    if (rule == nullptr) {
        return;
    }
    const TextParagraphService* paragraph = getTextParagraphService(*area);
    if (paragraph == nullptr) {
        return;
    }
    const auto wordAt = [paragraph](int32_t i) -> const TextWordElement* {
        const QPointer<TextElement> element = paragraph->getParagraphElement(i);
        if (element.isNull() || element->getKind() != TextElement::kWord) {
            return nullptr;
        }
        return static_cast<const TextWordElement*>(element.data());
    };
    const auto isStop = [this, rule](const TextWordElement* word) {
        return rule->sentenceStops ? sentencePunctuation.count(word->text) > 0 : contains(rule->stops, word->text);
    };
    const int32_t clicked = area->getElementIndex();
    const int32_t count = paragraph->getParagraphElementCount();
    // The span's words lie strictly between `low` and `high`: the stop mark (or the paragraph's edge) and the
    // clicked mark.
    int32_t low = -1;
    int32_t high = count;
    // E.g. elements [A , B C ,] with the last comma clicked (index 4): high = 4, the walk finds
    // "," at 1, low = 1, and words 2 and 3 are selected. With no stop found, low stays -1 and the
    // span starts at the paragraph's first word.
    if (rule->backward) {
        high = clicked;
        for (int32_t i = clicked - 1; i >= 0; --i) {
            if (const TextWordElement* word = wordAt(i); word != nullptr && isStop(word)) {
                low = i;
                break;
            }
        }
    } else {
        low = clicked;
        for (int32_t i = clicked + 1; i < count; ++i) {
            if (const TextWordElement* word = wordAt(i); word != nullptr && isStop(word)) {
                high = i;
                break;
            }
        }
    }
    std::optional<int32_t> first;
    std::optional<int32_t> last;
    // Non-word elements inside the range are skipped but do not end it; first and last are the
    // outermost words.
    for (int32_t i = low + 1; i < high; ++i) {
        if (wordAt(i) != nullptr) {
            if (!first) {
                first = i;
            }
            last = i;
        }
    }
    if (!first) {
        // Two marks side by side: there is nothing between them to select.
        return;
    }
    // Both ends lie in the clicked paragraph; the element indexes count within it.
    const Position start(area->getBlockIndex(), area->getParagraphIndex(), *first);
    const Position end(area->getBlockIndex(), area->getParagraphIndex(), *last);
    TextSelection* selection = getTextSelection();
    // Only start and end are set, not the anchor as selectWordAt does.
    selection->start(&start);
    selection->setEndPosition(&end);
}

// The first or last word element of the position's paragraph, scanning from that end; nullopt when
// the paragraph cannot be had or holds no word.
std::optional<Position> ReaderServiceFinal::paragraphWordEdge(const Position& position, bool first)
{
    const TextParagraphService* paragraph = getTextParagraphService(position);
    if (paragraph == nullptr) {
        return std::nullopt;
    }
    const int32_t count = paragraph->getParagraphElementCount();
    for (int32_t step = 0; step < count; ++step) {
        const int32_t i = first ? step : count - 1 - step;
        const QPointer<TextElement> element = paragraph->getParagraphElement(i);
        if (!element.isNull() && element->getKind() == TextElement::kWord) {
            return Position(position.getBlockIndex(), position.getParagraphIndex(), i);
        }
    }
    return std::nullopt;
}

// Only for a paragraph whose element 0 is a table-row control: walks from the position backward
// (first) or forward and returns the last word passed before a boundary. nullopt outside tables,
// or when the walk meets no word before the boundary, an image or a missing element.
std::optional<Position> ReaderServiceFinal::cellWordEdge(const Position& position, bool first)
{
    const TextParagraphService* paragraph = getTextParagraphService(position);
    if (paragraph == nullptr) {
        return std::nullopt;
    }
    const auto controlCode = [paragraph](int32_t index) {
        const QPointer<TextElement> element = paragraph->getParagraphElement(index);
        return element.isNull() || element->getKind() != TextElement::kControl
            ? -1
            : static_cast<const TextControlElement*>(element.data())->code;
    };
    if (controlCode(0) != TextPageService::kTableRow) {
        return std::nullopt;
    }
    const int32_t count = paragraph->getParagraphElementCount();
    std::optional<Position> edge;
    // The walk starts at the element itself, so a word whose neighbour is a boundary is its own
    // edge.
    for (int32_t i = position.getElementIndex(); i >= 0 && i < count; i += first ? -1 : 1) {
        const QPointer<TextElement> element = paragraph->getParagraphElement(i);
        // An image ends the walk like a boundary, so text on either side of a picture in a cell is
        // taken one side at a time.
        if (element.isNull() || element->getKind() == TextElement::kImage) {
            break;
        }
        if (element->getKind() == TextElement::kWord) {
            edge = Position(position.getBlockIndex(), position.getParagraphIndex(), i);
            continue;
        }
        // A cell (or header cell) starts, a paragraph inside the cell starts: the cell's paragraph ends there.
        const int32_t code = controlCode(i);
        if (code == TextPageService::kTableCell || code == TextPageService::kTableHeaderCell
            || code == TextPageService::kParagraph || code == TextPageService::kTableRow) {
            break;
        }
    }
    return edge;
}

// Selects around a clicked word under the page lock: the Latin word for narrow characters, the
// cell's paragraph in a table, otherwise the paragraph. A word that carries a link is left to the
// link handling and gives false with nothing selected.
bool ReaderServiceFinal::selectWordAt(const QPointer<ElementArea>& area)
{
    const TextWordElement* word = wordOf(area.data());
    if (word == nullptr || !word->link.isNull()) {
        return false;
    }
    std::optional<Position> start;
    std::optional<Position> end;
    if (word->charClass == TextWordElement::kNarrowChar) {
        // A click on an apostrophe inside a word selects the word around it.
        const ElementArea* from = area.data();
        // The walks follow the chain of areas on the spread and stop at its edge. From "c" of
        // "children's", the forward walk passes the letters, the apostrophe (a letter follows it)
        // and the "s".
        while (continuesLatinWord(from->previousArea.data(), true)) {
            from = from->previousArea.data();
        }
        const ElementArea* to = area.data();
        while (continuesLatinWord(to->nextArea.data(), false)) {
            to = to->nextArea.data();
        }
        start = Position(from->getBlockIndex(), from->getParagraphIndex(), from->getElementIndex());
        end = Position(to->getBlockIndex(), to->getParagraphIndex(), to->getElementIndex());
    } else if (const Position clicked(area->getBlockIndex(), area->getParagraphIndex(), area->getElementIndex());
               cellWordEdge(clicked, true).has_value()) {
        // In a table cell, the cell's paragraph: the row is the paragraph of the text model, but each cell's
        // text stands apart, on its own lines, whichever page its parts are shown on.
        start = cellWordEdge(clicked, true);
        end = cellWordEdge(clicked, false);
    } else {
        // A wide character selects its paragraph. The chain of areas ends at the spread's edge or at the
        // paragraph's: either way the paragraph's own first (last) word is the end of the walk, even when it lies
        // on another page; an area that is no word stops the walk where it is.
        const ElementArea* from = area.data();
        bool chainEnded = false;
        while (true) {
            const ElementArea* previous = from->previousArea.data();
            if (previous == nullptr) {
                chainEnded = true;
                break;
            }
            if (wordOf(previous) == nullptr) {
                break;
            }
            from = previous;
        }
        start = chainEnded ? paragraphWordEdge(*from, true) : std::nullopt;
        if (!start) {
            start = Position(from->getBlockIndex(), from->getParagraphIndex(), from->getElementIndex());
        }
        const ElementArea* to = area.data();
        chainEnded = false;
        while (true) {
            const ElementArea* next = to->nextArea.data();
            if (next == nullptr) {
                chainEnded = true;
                break;
            }
            if (wordOf(next) == nullptr) {
                break;
            }
            to = next;
        }
        end = chainEnded ? paragraphWordEdge(*to, false) : std::nullopt;
        if (!end) {
            end = Position(to->getBlockIndex(), to->getParagraphIndex(), to->getElementIndex());
        }
    }
    TextSelection* selection = getTextSelection();
    // Anchor and start are both the word's start, so a drag begun later extends from it.
    selection->start(&*start);
    selection->setAnchor(&*start);
    selection->setEndPosition(&*end);
    return true;
}

// The word is selected under the lock. The repaint and the popup come after it, because
// showSelectionPopup takes the same non-recursive lock itself.
void ReaderServiceFinal::mouseDoubleClickEvent(int32_t x, int32_t y)
{
    QPointer<ElementArea> area;
    {
        QMutexLocker lock(getPageMutex());
        area = getElementAreaAt(true, QPoint(x, y));
        if (!selectWordAt(area)) {
            return;
        }
    }
    repaint();
    showSelectionPopup(area);
}

// With no active selection, a right press closes open popups first. Only in Right menu mode does
// it then offer the selection's menu, or what the element under the pointer offers.
void ReaderServiceFinal::rightPressEvent(int32_t x, int32_t y)
{
    bool active = false;
    {
        QMutexLocker lock(getPageMutex());
        active = isSelectionActive();
    }
    if (!active && isPopupOpen()) {
        closePopups();
    }
    if (selectionMenuMode() != kMenuOnRightButton) {
        return;
    }
    QPointer<ElementArea> area;
    {
        QMutexLocker lock(getPageMutex());
        area = getElementAreaAt(true, QPoint(x, y));
    }
    if (!area.isNull()) {
        showSelectionPopup(area);
    }
}

// Decides under the lock which popup fits, and shows it after the lock is released: the
// selection's menu or translation, a hint when a record already starts there, an image preview, or
// a mark's menu. True when a popup opened; false for the hint or for nothing, so mouseReleaseEvent
// goes on to the gutter and the page turn.
bool ReaderServiceFinal::showSelectionPopup(const QPointer<ElementArea>& area)
{
    enum class Popup {
        None,
        SamePosition,
        Menu,
        Translation,
        Preview,
    };
    ReaderHandler* handler = getReaderHandler();
    if (handler == nullptr) {
        return false;
    }
    Popup popup = Popup::None;
    QPointer<Stress> record;
    bool link = false;
    int64_t imageNumber = 0;
    {
        QMutexLocker lock(getPageMutex());
        const TextSelection* selection = getTextSelection();
        const Position* start = selection->getStartPosition();
        const Position* end = selection->getEndPosition();
        StressServiceImpl* store = getStressService();
        // An active selection with at least one end takes precedence over the area clicked.
        if ((start != nullptr || end != nullptr) && selection->isActive()) {
            TextPagePair* pair = getTextPagePair();
            QPointer<ElementArea> startArea = start != nullptr ? pair->findArea(*start) : nullptr;
            if (startArea.isNull() && end != nullptr) {
                startArea = pair->findArea(*end);
            }
            // A selection whose ends both lie off the spread (a whole paragraph around it) still has its start.
            const int64_t number = !startArea.isNull() ? startArea->getCurrentNumber()
                : start != nullptr                     ? start->getCurrentNumber()
                                                       : end->getCurrentNumber();
            // One record per start number: when the store has one there, the hint is shown and
            // nothing is created.
            if (!store->findStress(number).isNull()) {
                popup = Popup::SamePosition;
            } else {
                // The earlier offer is released before the new record replaces it, so an offered
                // record that was never committed is deleted before the next one is made.
                releaseOfferedRecord();
                record = store->createStressFromSelection();
                offeredRecord = record;
                if (!record.isNull()) {
                    // A selection whose text starts like a web address is flagged to the menu.
                    link = startsLikeLink(record->content);
                    popup = selectionShowMode() == kShowMenu ? Popup::Menu : Popup::Translation;
                }
            }
        } else if (!area.isNull() && !area->element.isNull()) {
            const int32_t kind = area->element->getKind();
            if (kind == TextElement::kImage) {
                const auto* image = static_cast<const TextImageElement*>(area->element.data());
                // E.g. block 12, image 3 gives 1200003; the numbers stay distinct only while image
                // indexes stay below 100000.
                imageNumber = static_cast<int64_t>(image->blockIndex) * kImageBlockFactor + image->imageIndex;
                popup = Popup::Preview;
            } else if (kind == TextElement::kWord) {
                const QPointer<TextStress> overlay = store->findTextStressAt(area);
                const QPointer<Stress> stress = overlay.isNull() ? QPointer<Stress>() : overlay->getStress();
                // A read-aloud mark opens nothing, so the click goes on to the gutter and the page
                // turn.
                if (!stress.isNull() && stress->stressType != kReadAloud) {
                    record = stress;
                    popup = selectionShowMode() == kShowMenu ? Popup::Menu : Popup::Translation;
                }
            }
        }
    }
    switch (popup) {
    case Popup::SamePosition:
        handler->showMessage(kSamePositionHint);
        return false;
    case Popup::Menu:
        handler->showSelectMenu(record, link);
        return true;
    case Popup::Translation:
        handler->showTranslate(record);
        return true;
    case Popup::Preview:
        handler->showImagePreview(imageNumber);
        return true;
    case Popup::None:
        break;
    }
    return false;
}

// Turns back one spread unless a popup is open or the handler reports an unlocked one. The index
// moves and the turned spread is prepared under the lock; the repaint follows after it.
void ReaderServiceFinal::previousPage()
{
    ReaderHandler* handler = getReaderHandler();
    if (isPopupOpen() || (handler != nullptr && handler->hasUnlockedPopup())) {
        return;
    }
    bool moved = false;
    {
        QMutexLocker lock(getPageMutex());
        moved = handlePreviousPageIndex();
        if (moved) {
            setUserSelectedCatalog(false);
            showTurnedSpread(false);
        }
    }
    if (moved) {
        repaint();
    }
}

// The forward counterpart of previousPage, refused in the same cases; the page area repaints only
// when the index actually moved.
void ReaderServiceFinal::nextPage()
{
    ReaderHandler* handler = getReaderHandler();
    if (isPopupOpen() || (handler != nullptr && handler->hasUnlockedPopup())) {
        return;
    }
    bool moved = false;
    {
        QMutexLocker lock(getPageMutex());
        moved = handleNextPageIndex();
        if (moved) {
            setUserSelectedCatalog(false);
            showTurnedSpread(true);
        }
    }
    if (moved) {
        repaint();
    }
}
