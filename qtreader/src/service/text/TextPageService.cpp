#include "qtreader/src/service/text/TextPageService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <QDebug>
#include <QFont>
#include <QFontMetrics>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/BidiOrder.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/PictureLineHeight.h"
#include "engine/foundation/text/PreformattedLineSpacing.h"
#include "engine/foundation/text/ScriptFaceRule.h"
#include "engine/foundation/text/TableColumnFit.h"
#include "engine/foundation/text/TableRowSplit.h"
#include "engine/foundation/text/TextStyle.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/TextControlElement.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWidthCache.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// Names the spread being laid out for the length of one spread preparation.
class SpreadInLayout
{
public:
    SpreadInLayout(TextPagePair** slot, TextPagePair* spread)
        : m_slot(slot)
    {
        *m_slot = spread;
    }
    ~SpreadInLayout() { *m_slot = nullptr; }
    SpreadInLayout(const SpreadInLayout&) = delete;
    SpreadInLayout& operator=(const SpreadInLayout&) = delete;

private:
    TextPagePair** const m_slot;
};

constexpr int32_t kUnitPx = 0;
constexpr int32_t kUnitEm = 2;
constexpr int32_t kUnitUnset = -1;
// The reader's own first-line indent is written in character cells (the engine's TextStyle::kUnitCell).
constexpr int32_t kUnitCell = TextStyle::kUnitCell;
// A text indent of this value or below is "auto": none.
constexpr double kAutoValue = TextStyle::kAutoValue;
constexpr int32_t kFontSizeKey = 110;
constexpr int32_t kAlignLeft = 1;
constexpr int32_t kAlignRight = 2;
constexpr int32_t kAlignCenter = 3;
// The paragraph kinds of headings (h1 to h6).
constexpr int32_t kFirstHeading = 31;
constexpr int32_t kLastHeading = 36;
// A line without areas that is neither a table row nor a line break (a rule, say) stands this much lower.
constexpr int32_t kEmptyLineDrop = 5;
// The box of a page's first line starts this much above it; a box reaching the page's last line ends this much
// below it unless that line keeps a bottom margin of at least as much.
constexpr int32_t kFirstBoxRise = 4;
constexpr int32_t kLastBoxDrop = 10;
// The first line of a paragraph starts at element 0, 1 or 2 (its control and style elements come first).
constexpr int32_t kFirstContentElement = 2;
// The paragraph kind (its first control code) of preformatted text.
constexpr int32_t kPreformatted = PreformattedLineSpacing::kParagraphKind;
// The texts a word ends with: a line that ends after one of them ends between words.
bool isWordStop(const std::string& text)
{
    // A line may end after an em dash or a hyphen between words: no word was cut there. (Nor does a hyphen follow
    // one where a word longer than the line was cut right after it.)
    return text == " " || text == "." || text == "," || text == "!" || text == "?" || text == ":" || text == ";"
        || text == "\u2014" || text == "-" || text == "\u2010";
}

// The characters read at most to find the number a page starts with, after its brackets and signs.
constexpr std::size_t kNumberLead = 8;
// No hyphen goes between these and a cut word.
bool isHyphenStop(const std::string& text)
{
    return text == " " || text == "," || text == ".";
}

// The control code of element `index`; -1 when it is not a control element.
int32_t controlCodeAt(const TextParagraphService& paragraph, int32_t index)
{
    const QPointer<TextElement> element = paragraph.getParagraphElement(index);
    if (element.isNull() || element->getKind() != TextElement::kControl) {
        return -1;
    }
    return static_cast<const TextControlElement*>(element.data())->code;
}

const TextWordElement* wordAt(const TextParagraphService& paragraph, int32_t index)
{
    const QPointer<TextElement> element = paragraph.getParagraphElement(index);
    if (element.isNull() || element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    return static_cast<const TextWordElement*>(element.data());
}

// Whether element `index` of `paragraph` is the start of a style or of a text kind other than a line break: it
// shows nothing, and a run of text goes on across it.
bool showsNothingWithinRun(const TextParagraphService& paragraph, int32_t index)
{
    const QPointer<TextElement> element = paragraph.getParagraphElement(index);
    if (element.isNull()) {
        return false;
    }
    if (element->getKind() == TextElement::kStyle) {
        return true;
    }
    if (element->getKind() != TextElement::kControl) {
        return false;
    }
    const int32_t code = static_cast<const TextControlElement*>(element.data())->code;
    return code != TextPageService::kLineBreak
        && (code < TextPageService::kTableStart || code > TextPageService::kTableCaption);
}

// Marks the first of a line's `items` as joining the number the line above ended with (LineBreakRule::kAfterDigit)
// when it is the sign right after that number's last digit, as pagination marks it: styles and other elements that
// show nothing may stand between the two ("1770<i>-1844</i>"), but no blank, picture or line break.
void markLineAfterDigit(std::vector<LineBreakRule::Item>* items, const TextParagraphService& paragraph)
{
    if (items->empty()) {
        return;
    }
    LineBreakRule::Item& first = items->front();
    for (int32_t e = first.element - 1; e >= 0; --e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (element.isNull()) {
            continue;
        }
        if (element->getKind() == TextElement::kWord) {
            const auto* before = static_cast<const TextWordElement*>(element.data());
            if (LineBreakRule::joinsNumberBefore(
                    first,
                    LineBreakRule::character(e, before->text, before->charClass == TextWordElement::kWideChar))) {
                first.flags |= LineBreakRule::kAfterDigit;
            }
            return;
        }
        if (element->getKind() == TextElement::kImage
            || (element->getKind() == TextElement::kControl
                && static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak)) {
            return;
        }
    }
}

// Whether nothing from element `index` to the paragraph's end shows or opens a line: styles and controls other
// than a line break only.
bool showsNothingFrom(const TextParagraphService& paragraph, int32_t index)
{
    for (int32_t e = index; e < paragraph.getParagraphElementCount(); ++e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (element.isNull() || element->getKind() == TextElement::kStyle) {
            continue;
        }
        if (element->getKind() != TextElement::kControl
            || static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak) {
            return false;
        }
    }
    return true;
}

// Whether `line`, laid out from element `start`, ends at the page's `limit` inside its paragraph holding nothing,
// only styles and controls other than a line break standing from `start` to the limit.
bool stylesOnlyToLimit(const TextLine& line, const TextParagraphService& paragraph, const ParagraphPosition& limit,
                       int32_t start)
{
    if (line.table != nullptr || line.horizontalRule || !line.textElementAreaList.empty()
        || limit.getBlockIndex() != paragraph.blockIndex || limit.getParagraphIndex() != paragraph.paragraphIndex
        || line.nextElement != limit.getElementIndex() || start >= limit.getElementIndex()) {
        return false;
    }
    for (int32_t e = start; e < limit.getElementIndex(); ++e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (!element.isNull() && element->getKind() != TextElement::kStyle
            && (element->getKind() != TextElement::kControl
                || static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak)) {
            return false;
        }
    }
    return true;
}

// Whether `line`, the next line of `page` (whose lines take `usedHeight` of a text area `readHeight` high), is the
// empty line a paragraph's last line break opens below a line of the page that break ends, where it does not fit:
// pagination gives it no room (it takes back the page it opened), so it stands on no page.
bool lastBreakLineOffPage(const TextPage& page, const TextLine& line, const TextParagraphService& paragraph,
                          int32_t usedHeight, int32_t readHeight)
{
    if (line.table != nullptr || line.horizontalRule || line.hardBreak || !line.lastArea().isNull()
        || line.nextElement < paragraph.getParagraphElementCount() || page.lines.empty()
        || page.lines.back().isNull()) {
        return false;
    }
    const TextLine& before = *page.lines.back();
    if (!before.hardBreak || before.table != nullptr || before.paragraph.data() != &paragraph) {
        return false;
    }
    // Each line before it that shows nothing and no break ends stands lower by the drop (the arrangement sets it
    // so, and pagination counts it); pagination opens a page for it only when something shows on the page.
    int32_t drops = 0;
    bool shows = false;
    for (const QPointer<TextLine>& each : page.lines) {
        if (each.isNull()) {
            continue;
        }
        const bool empty = each->lastArea().isNull() && each->table == nullptr && !each->horizontalRule;
        drops += empty && !each->hardBreak ? kEmptyLineDrop : 0;
        shows = shows || !empty;
    }
    return shows && usedHeight + drops + line.height - line.marginBottom > readHeight;
}

// Where the line after a picture of a paragraph of pictures only starts, the picture at element `index` - 1: after
// the line break that follows it when nothing but styles and controls stands between (the break ends the picture's
// line, which the picture ends anyway); the paragraph's end when nothing after that shows or opens a line.
int32_t afterPictureLine(const TextParagraphService& paragraph, int32_t index)
{
    int32_t next = index;
    for (int32_t e = index; e < paragraph.getParagraphElementCount(); ++e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (element.isNull() || element->getKind() == TextElement::kStyle) {
            continue;
        }
        if (element->getKind() == TextElement::kControl
            && static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak) {
            next = e + 1;
        }
        if (element->getKind() != TextElement::kControl || next > index) {
            break;
        }
    }
    return showsNothingFrom(paragraph, next) ? paragraph.getParagraphElementCount() : next;
}

bool isCellCode(int32_t code)
{
    // Header cells are cells too: without them a table whose first row is a header would have no columns.
    return code == TextPageService::kTableCell || code == TextPageService::kTableHeaderCell;
}

// Whether element `index` is the start or the style of a run of text: it shows nothing and ends no line (not a
// line break, a cell, nor a line end of preformatted text).
bool opensRunOnly(const TextParagraphService& paragraph, int32_t index)
{
    const QPointer<TextElement> element = paragraph.getParagraphElement(index);
    if (element.isNull() || element->getKind() == TextElement::kStyle) {
        return !element.isNull();
    }
    const int32_t code = controlCodeAt(paragraph, index);
    return code >= 0 && code != TextPageService::kLineBreak && code != kPreformatted && !isCellCode(code);
}

// Where the line after a wrap starts, the wrap having cut the line before element `next` (the overflowing
// element is `e`).
int32_t startAfterWrap(const TextParagraphService& paragraph, int32_t e, int32_t next)
{
    if (next > e) {
        // A line that wraps never starts with a blank: the blanks after the overflowing character (or after the
        // blank the break drops) go with the break unless a line end follows them, as pagination drops them.
        int32_t after = next;
        const TextWordElement* following = nullptr;
        while ((following = wordAt(paragraph, after)) != nullptr && following->text == " ") {
            ++after;
        }
        // (A control of preformatted text there is the CR of CR LF: a line end too.)
        if (after > next
            && (following == nullptr
                    ? controlCodeAt(paragraph, after) != kPreformatted
                    : !following->text.empty() && following->text[0] != '\r' && following->text[0] != '\n')) {
            next = after;
        }
        // So do the blanks after the start and style of a run that opens there (an inline element's start tag),
        // when a character follows them: the run's start shows nothing.
        int32_t runEnd = next;
        while (runEnd < paragraph.getParagraphElementCount() && opensRunOnly(paragraph, runEnd)) {
            ++runEnd;
        }
        int32_t blanksEnd = runEnd;
        while ((following = wordAt(paragraph, blanksEnd)) != nullptr && following->text == " ") {
            ++blanksEnd;
        }
        if (runEnd > next && blanksEnd > runEnd && following != nullptr && !following->text.empty()
            && following->text[0] != '\r' && following->text[0] != '\n') {
            next = blanksEnd;
        }
    }
    // A line break that follows, with nothing but the start and style of a run before it, would only repeat the
    // line end: the next line starts after it, as pagination counts no line for it.
    for (int32_t k = next; k < paragraph.getParagraphElementCount(); ++k) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(k);
        if (element.isNull() || element->getKind() == TextElement::kStyle) {
            continue;
        }
        if (element->getKind() != TextElement::kControl) {
            break;
        }
        if (static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak) {
            next = k + 1;
            break;
        }
    }
    return next;
}

// Whether a line that wrapped at element `wrap` (the first one it does not hold), its paragraph going on at `next`,
// ends where a line break or the paragraph's end would end it anyway: the wrap passed over that break, or nothing
// after it shows.
bool wrapPassesLineEnd(const TextParagraphService& paragraph, int32_t wrap, int32_t next)
{
    if (next >= paragraph.getParagraphElementCount()) {
        return true;
    }
    for (int32_t e = std::max(wrap, 0); e < next; ++e) {
        if (controlCodeAt(paragraph, e) == TextPageService::kLineBreak) {
            return true;
        }
    }
    return false;
}

// Whether a line starting at element `start` is the paragraph's first line: no word, picture or line break stands
// before it (a page may open at the first line's picture or larger text, after the paragraph's records and a run's
// start).
bool opensParagraph(const TextParagraphService& paragraph, int32_t start)
{
    for (int32_t e = 0; e < start; ++e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (!element.isNull()
            && (element->getKind() == TextElement::kWord || element->getKind() == TextElement::kImage
                || (element->getKind() == TextElement::kControl
                    && static_cast<const TextControlElement*>(element.data())->code == TextPageService::kLineBreak))) {
            return false;
        }
    }
    return true;
}

// The first word element at or after `index`; null when there is none.
const TextWordElement* firstWordFrom(const TextParagraphService& paragraph, int32_t index)
{
    for (int32_t i = std::max(index, 0); i < paragraph.getParagraphElementCount(); ++i) {
        if (const TextWordElement* word = wordAt(paragraph, i)) {
            return word;
        }
    }
    return nullptr;
}

const TextWordElement* wordOf(const ElementArea& area)
{
    if (area.element.isNull() || area.element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    return static_cast<const TextWordElement*>(area.element.data());
}

// Whether `word` belongs to a run that stands at the right edge of its line (a verse's line number).
bool inRightRun(const TextWordElement* word)
{
    return word != nullptr && !word->style.isNull() && word->style->rightRun;
}

// The index of the first of `areas` (a line's) that belongs to a run standing at the right edge of the line (a verse's
// line number); areas.size() when there is none. A line holds such a run only when no text but that of such runs
// follows the run's first area: a number floated right at the start of its verse stays where it is.
std::size_t rightRunStart(const std::vector<ElementArea*>& areas)
{
    std::size_t first = 0;
    while (first < areas.size() && !inRightRun(wordOf(*areas[first]))) {
        ++first;
    }
    for (std::size_t i = first; i < areas.size(); ++i) {
        const TextWordElement* word = wordOf(*areas[i]);
        if (!inRightRun(word) && (word == nullptr || areas[i]->wide || word->text != " ")) {
            return areas.size();
        }
    }
    return first;
}

// Whether the first word from element `index` on that is not a blank belongs to a run standing at the right edge
// of its line: a line wrapped before it keeps its text where it is, unstretched.
bool rightRunFrom(const TextParagraphService& paragraph, int32_t index)
{
    for (int32_t i = std::max(index, 0); i < paragraph.getParagraphElementCount(); ++i) {
        const TextWordElement* word = wordAt(paragraph, i);
        if (word != nullptr && (word->charClass == TextWordElement::kWideChar || word->text != " ")) {
            return inRightRun(word);
        }
    }
    return false;
}

// The heights of the pictures a line holds, each with a line space: when the line holds pictures narrower than
// `readWidth` and no word, and no word of its paragraph stands before its first element `start`; -1 otherwise.
int32_t picturesBeforeText(const TextLine& line, const TextParagraphService& paragraph, int32_t start,
                           int32_t lineSpace, int32_t readWidth)
{
    for (int32_t e = 0; e < start; ++e) {
        if (wordAt(paragraph, e) != nullptr) {
            return -1;
        }
    }
    int32_t height = 0;
    int32_t any = 0;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (area.isNull()) {
            continue;
        }
        if (wordOf(*area) != nullptr || area->areaWidth >= readWidth) {
            return -1;
        }
        ++any;
        height += area->areaHeight;
    }
    return any > 0 ? PictureLineHeight::beforeText(0, height, any, lineSpace) : -1;
}

// A page address that names no page.
bool isNoPage(const PageAddress& page)
{
    return page.blockIndex < 0 && page.pageIndex < 0;
}

bool isImageArea(const ElementArea& area)
{
    return !area.element.isNull() && area.element->getKind() == TextElement::kImage;
}

void shiftArea(ElementArea* area, int32_t dx)
{
    area->left += dx;
    area->right += dx;
}

// Whether the paragraph style `next` continues the box that `box` opened: the same border styles and widths
// (whole pixels of the written value; units are not compared; an unset width is 0) when `box` has a border,
// failing that backgrounds of the same brightness.
bool continuesBox(const QTTextStyle& box, const QTTextStyle& next)
{
    const auto whole = [](const QTTextLength& length) { return std::trunc(length.value); };
    const bool bordered = box.borderLeftStyle != 0 || box.borderTopStyle != 0 || box.borderRightStyle != 0
        || box.borderBottomStyle != 0;
    if (bordered && next.borderLeftStyle == box.borderLeftStyle && next.borderTopStyle == box.borderTopStyle
        && next.borderRightStyle == box.borderRightStyle && next.borderBottomStyle == box.borderBottomStyle
        && whole(next.borderLeftWidth) == whole(box.borderLeftWidth)
        && whole(next.borderTopWidth) == whole(box.borderTopWidth)
        && whole(next.borderRightWidth) == whole(box.borderRightWidth)
        && whole(next.borderBottomWidth) == whole(box.borderBottomWidth)) {
        return true;
    }
    return box.backgroundColor.has_value() && next.backgroundColor.has_value()
        && box.backgroundColor->value() == next.backgroundColor->value();
}

// The areas of a line that still exist, left to right.
std::vector<ElementArea*> liveAreas(const TextLine& line)
{
    std::vector<ElementArea*> live;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (!area.isNull()) {
            live.push_back(area.data());
        }
    }
    return live;
}

bool hasAreas(const TextLine& line)
{
    return !line.lastArea().isNull();
}

void link(const QPointer<ElementArea>& previous, ElementArea* area)
{
    if (!previous.isNull()) {
        previous->nextArea = area;
        area->previousArea = previous;
    }
}

} // namespace

TextPageService::TextPageService(AbstractReadService* readService, bool debug)
    : m_readService(readService)
    , m_debug(debug)
{
    refreshReadAreaConfig();
}

TextPageService::~TextPageService() = default;

void TextPageService::refreshReadAreaConfig()
{
    ConfigCoreService* config = m_readService->getConfigCoreService();
    if (config == nullptr) {
        return;
    }
    m_config = config->getReadAreaConfig();
    m_fontName = config->getFontName();
    m_lastFont = nullptr;
    m_measured = MeasuredRun();
    m_latinMemo = LatinFace();
    // (Made again only when the lists change: reading them into the rule is most of a page preparation's fixed
    // cost.)
    if (config->getLineStartPunctuation() != m_ruleLineStart || config->getLineEndPunctuation() != m_ruleLineEnd) {
        m_ruleLineStart = config->getLineStartPunctuation();
        m_ruleLineEnd = config->getLineEndPunctuation();
        m_breakRule = LineBreakRule(m_ruleLineStart, m_ruleLineEnd);
    }
    m_descents.clear();
    m_lookupCut = RowCut();
}

void TextPageService::log(const QString& text) const
{
    qDebug().noquote() << text;
}

TextParagraphService* TextPageService::paragraphAt(int32_t block, int32_t paragraph) const
{
    return m_readService->getTextParagraphService(Position(block, paragraph, 0));
}

void TextPageService::registerArea(ElementArea* area) const
{
    if (TextPagePair* pair = m_spread != nullptr ? m_spread : m_readService->getTextPagePair()) {
        pair->registerArea(area);
    }
}

void TextPageService::removeArea(TextLine* line, ElementArea* area) const
{
    std::vector<QPointer<ElementArea>>& areas = line->textElementAreaList;
    areas.erase(std::remove(areas.begin(), areas.end(), QPointer<ElementArea>(area)), areas.end());
    if (TextPagePair* pair = m_spread != nullptr ? m_spread : m_readService->getTextPagePair()) {
        pair->unregisterArea(area);
    }
    delete area;
}

QPointer<QTTextStyle> TextPageService::getParagraphStyle(TextParagraphService* paragraph) const
{
    if (paragraph == nullptr) {
        return QPointer<QTTextStyle>();
    }
    const int32_t count = paragraph->getParagraphElementCount();
    if (count < 2) {
        log(QStringLiteral("service->getParagraphElementCount() < 2   blockIndex : ")
            + QString::number(paragraph->blockIndex) + QStringLiteral(" paragraphIndex : ")
            + QString::number(paragraph->paragraphIndex)
            + QStringLiteral("  service->getParagraphElementCount() < 2  count : ") + QString::number(count));
        return QPointer<QTTextStyle>();
    }
    const QPointer<TextElement> element = paragraph->getParagraphElement(1);
    return element.isNull() ? QPointer<QTTextStyle>() : element->getTextStyle();
}

int32_t TextPageService::positiveLengthToPixel(const QTTextLength& length, int32_t base)
{
    if (length.unit == kUnitUnset || !(length.value > 0.0)) {
        return 0;
    }
    return styleLengthToPixel(&length, base);
}

std::pair<int32_t, int32_t> TextPageService::columnInsets(const QTTextStyle* style, int32_t base, int32_t width,
                                                          int32_t hang)
{
    if (style == nullptr) {
        return {0, 0};
    }
    int32_t left = TextStyle::addInsets(TextStyle::addInsets(positiveLengthToPixel(style->marginLeft, base),
                                                             positiveLengthToPixel(style->paddingLeft, base)),
                                        std::max(hang, 0));
    int32_t right = TextStyle::addInsets(positiveLengthToPixel(style->marginRight, base),
                                         positiveLengthToPixel(style->paddingRight, base));
    TextStyle::clampColumnInsets(width, &left, &right);
    return {left, right};
}

int32_t TextPageService::firstLineIndent(const QTTextStyle* style, int32_t base) const
{
    if (style == nullptr || style->textIndent.unit == kUnitUnset || !(style->textIndent.value > kAutoValue)) {
        return 0;
    }
    if (style->textIndent.unit == kUnitCell) {
        return static_cast<int32_t>(style->textIndent.value) * (m_config.textSize + m_config.wordSpace);
    }
    return styleLengthToPixel(&style->textIndent, base);
}

int32_t TextPageService::itemHang(const QTTextStyle* style) const
{
    if (style == nullptr || !style->itemParagraph || style->textIndent.unit != kUnitCell
        || !(style->textIndent.value > 0)) {
        return 0;
    }
    return firstLineIndent(style, m_config.textSize);
}

std::pair<int32_t, int32_t> TextPageService::lineInsets(const QTTextStyle* style, int32_t base) const
{
    return columnInsets(style, base, m_config.readWidth, itemHang(style));
}

int32_t TextPageService::getWordWidth(const TextParagraphService& paragraph, int32_t e, const TextWordElement& word,
                                      int32_t fontPx, int32_t* wideCount, bool nextIsWide, WordMeasure* how)
{
    if (word.charClass == TextWordElement::kWideChar) {
        ++*wideCount;
        if (how != nullptr) {
            *how = WordMeasure();
        }
        return m_config.wordSpace + fontPx;
    }
    const int32_t width = measureWord(paragraph, e, word, fontPx, how);
    return nextIsWide ? width + m_config.wordSpace : width;
}

bool TextPageService::latinFaceAt(const TextParagraphService& paragraph, int32_t e)
{
    const TextWordElement* word = wordAt(paragraph, e);
    if (word == nullptr) {
        return false;
    }
    const ScriptFaceRule::Side self = ScriptFaceRule::sideOf(word->text);
    if (self != ScriptFaceRule::kEither) {
        return self == ScriptFaceRule::kLatin;
    }
    // Before it, the run goes on across the starts of styles and text kinds (a span around the mark alone), as
    // pagination carries it across them; a table row's cells are runs of their own.
    const bool row = controlCodeAt(paragraph, 0) == kTableRow;
    ScriptFaceRule::Side before = ScriptFaceRule::kNone;
    for (int32_t i = e - 1; i >= 0; --i) {
        const TextWordElement* other = wordAt(paragraph, i);
        if (other == nullptr && !row && i > 0 && showsNothingWithinRun(paragraph, i)) {
            continue;
        }
        const ScriptFaceRule::Side side
            = other != nullptr ? ScriptFaceRule::sideOf(other->text) : ScriptFaceRule::kNone;
        if (side != ScriptFaceRule::kEither) {
            before = side;
            break;
        }
    }
    ScriptFaceRule::Side after = ScriptFaceRule::kNone;
    const int32_t count = paragraph.getParagraphElementCount();
    for (int32_t i = e + 1; i < count; ++i) {
        const TextWordElement* other = wordAt(paragraph, i);
        if (other == nullptr || other->textKind != wordAt(paragraph, i - 1)->textKind) {
            break;
        }
        const ScriptFaceRule::Side side = ScriptFaceRule::sideOf(other->text);
        if (side != ScriptFaceRule::kEither) {
            after = side;
            break;
        }
    }
    return ScriptFaceRule::latinFace(self, before, after);
}

QString TextPageService::familyOf(const QPointer<QTTextStyle>& style, bool latinFace) const
{
    const QString family = m_readService->getFontFamily(style);
    if (!latinFace) {
        return family; // empty: the reader's font
    }
    if (!family.isEmpty()) {
        return TextWidthCache::latinPartnerOf(family);
    }
    ConfigCoreService* config = m_readService->getConfigCoreService();
    return TextWidthCache::latinPartnerOf(config != nullptr ? config->getFontName() : QString());
}

TextWidthCache::Font* TextPageService::fontOf(const QTTextStyle* style, int32_t fontPx, bool latinFace)
{
    TextWidthCache* cache = m_readService->getWidthCache();
    if (cache == nullptr) {
        return nullptr;
    }
    static const std::string kNoFamily;
    const std::string& cssFamily = style != nullptr ? style->fontFamily : kNoFamily;
    const bool bold = style != nullptr && style->bold;
    const bool italic = style != nullptr && style->italic;
    if (m_lastFont == nullptr || fontPx != m_lastFontPx || latinFace != m_lastLatin || bold != m_lastBold
        || italic != m_lastItalic || cssFamily != m_lastCssFamily) {
        QString family = familyOf(QPointer<QTTextStyle>(const_cast<QTTextStyle*>(style)), latinFace);
        if (family.isEmpty()) {
            ConfigCoreService* config = m_readService->getConfigCoreService();
            family = config != nullptr ? config->getFontName() : QString(); // as getTextWidth() reads an empty one
        }
        m_lastFont = cache->font(fontPx, family, bold, italic);
        m_lastCssFamily = cssFamily;
        m_lastFontPx = fontPx;
        m_lastBold = bold;
        m_lastItalic = italic;
        m_lastLatin = latinFace;
    }
    return m_lastFont;
}

bool TextPageService::latinFaceOf(const TextParagraphService& paragraph, int32_t e)
{
    if (m_latinMemo.element == e && m_latinMemo.paragraph == paragraph.paragraphIndex
        && m_latinMemo.block == paragraph.blockIndex) {
        return m_latinMemo.latin;
    }
    const bool latin = latinFaceAt(paragraph, e);
    m_latinMemo = LatinFace {paragraph.blockIndex, paragraph.paragraphIndex, e, latin};
    return latin;
}

int32_t TextPageService::measureWord(const TextParagraphService& paragraph, int32_t e, const TextWordElement& word,
                                     int32_t fontPx, WordMeasure* how)
{
    // Measured already where the page before ended (textOverflowsFrom): taken again.
    const int32_t kept = e - m_measured.first;
    if (m_measured.block == paragraph.blockIndex && m_measured.paragraph == paragraph.paragraphIndex && kept >= 0
        && kept < static_cast<int32_t>(m_measured.words.size()) && m_measured.words[kept].fontPx == fontPx) {
        if (how != nullptr) {
            *how = m_measured.words[kept].how;
        }
        return m_measured.words[kept].width;
    }
    // The character before was mostly measured right before this one: its face is known.
    const bool previousLatin = e > 0 && latinFaceOf(paragraph, e - 1);
    const bool latin = latinFaceOf(paragraph, e);
    const TextWordElement* previous = e > 0 ? wordAt(paragraph, e - 1) : nullptr;
    const bool kerns = previous != nullptr && UnicodeUtil::isKerningCharacter(previous->text)
        && UnicodeUtil::isKerningCharacter(word.text) && previousLatin == latin;
    int32_t width = 0;
    int32_t kerning = 0;
    if (TextWidthCache::Font* font = fontOf(word.style.data(), fontPx, latin)) {
        // The cache's font, kept from the word before: no family to resolve, no text to convert, no lock.
        width = TextWidthCache::textWidth(font, word.text);
        if (kerns) {
            const int32_t after = TextWidthCache::textWidthAfter(font, previous->text, word.text);
            kerning = after - width;
            width = after;
        }
        if (how != nullptr) {
            how->latinFace = latin;
            how->kerning = kerning;
        }
        return width;
    }
    const bool bold = !word.style.isNull() && word.style->bold;
    const bool italic = !word.style.isNull() && word.style->italic;
    const QString family = familyOf(word.style, latin);
    const QString text = QString::fromStdString(word.text);
    if (kerns) {
        width = m_readService->getTextWidthAfter(fontPx, QString::fromStdString(previous->text), text, family, bold,
                                                 italic);
        kerning = width - m_readService->getTextWidth(fontPx, text, family, bold, italic);
    } else {
        width = m_readService->getTextWidth(fontPx, text, family, bold, italic);
    }
    if (how != nullptr) {
        how->latinFace = latin;
        how->kerning = kerning;
    }
    return width;
}

std::unique_ptr<TextLine> TextPageService::buildTextLine(TextPage* page, QPointer<ElementArea> lastArea,
                                                         TextParagraphService* paragraph,
                                                         const ParagraphPosition& limit, int32_t startElement)
{
    if (paragraph == nullptr) {
        return nullptr;
    }
    auto line = std::make_unique<TextLine>(paragraph);
    const int32_t count = paragraph->getParagraphElementCount();
    if (count < 2) {
        log(QStringLiteral("paragraphElementCount < 2") + QStringLiteral(" blockIndex     = ")
            + QString::number(paragraph->blockIndex) + QStringLiteral(" paragraphIndex = ")
            + QString::number(paragraph->paragraphIndex) + QStringLiteral(" elementCount   = ")
            + QString::number(count));
        return nullptr;
    }
    const QPointer<QTTextStyle> style = getParagraphStyle(paragraph);
    if (style.isNull()) {
        // Such a paragraph is laid out as if every length of its style were absent.
        log(QStringLiteral("textStyle.isNull() == true") + QStringLiteral("blockIndex     = ")
            + QString::number(paragraph->blockIndex) + QStringLiteral("paragraphIndex = ")
            + QString::number(paragraph->paragraphIndex) + QStringLiteral("elementCount   = ") + QString::number(count)
            + QLatin1Char(' ') + paragraph->getText());
    }
    line->style = style;
    const int32_t fontPx = m_readService->getFontPixelSize(style);
    const QTTextStyle* paragraphStyle = style.data();
    const auto px = [paragraphStyle, fontPx](QTTextLength QTTextStyle::*length) {
        return paragraphStyle == nullptr ? 0 : positiveLengthToPixel(paragraphStyle->*length, fontPx);
    };

    // A table standing for a list item that shows nothing before it: its first row carries the item's marker, as
    // the table's start (`start`'s style) gives it.
    const auto takeTableMarkers = [this](QTTextStyle* start) {
        tableMarker = start != nullptr ? start->listType : 0;
        tableMarkerStyle = start;
        tableMarkerNumber = start != nullptr ? start->attribute6 : 0;
        tableOuterMarker = start != nullptr ? start->outerListType : 0;
        tableOuterNumber = start != nullptr ? start->outerItemNumber : -1;
        tableFartherMarkers = start != nullptr ? start->fartherListTypes : std::array<int32_t, 2> {};
        tableFartherNumbers = start != nullptr ? start->fartherItemNumbers : std::array<int32_t, 2> {-1, -1};
    };
    switch (controlCodeAt(*paragraph, 0)) {
    case kTableStart:
        if (m_debug) {
            log(QStringLiteral(" table start !!"));
        }
        tableRows.clear();
        columnWidths.clear();
        takeTableMarkers(style.data());
        measureTable(paragraph);
        if (m_debug) {
            log(QStringLiteral(" table end !!"));
        }
        return nullptr;
    case kTableRow:
        if (m_debug) {
            log(QStringLiteral(" tr start !!"));
        }
        if (columnWidths.empty()) {
            tableMarker = 0;
            findTableStart(paragraph); // the page starts inside the table
            // At the table's first row (its start, which shows nothing, stood on the page before): the row still
            // carries the marker, unless the page starts inside the row.
            TextParagraphService* start = paragraph->paragraphIndex > 0
                ? paragraphAt(paragraph->blockIndex, paragraph->paragraphIndex - 1)
                : nullptr;
            if (startElement == 0 && start != nullptr && controlCodeAt(*start, 0) == kTableStart) {
                takeTableMarkers(getParagraphStyle(start).data());
            }
        }
        line->nextElement = count;
        line->height += buildTableRow(line.get(), paragraph, startElement, &line->nextElement);
        if (tableMarker != 0 && !line->table->cells.empty()) {
            line->listType = tableMarker;
            line->attribute6 = tableMarkerNumber;
            line->markerStyle = tableMarkerStyle;
            line->outerListType = tableOuterMarker;
            line->outerItemNumber = tableOuterNumber;
            line->fartherListTypes = tableFartherMarkers;
            line->fartherItemNumbers = tableFartherNumbers;
            // The table's left margin is in em of the text size (2 em per list level).
            line->outerMarkerShift = 2 * m_config.textSize;
            tableMarker = 0;
        }
        if (page != nullptr) {
            ++page->tableRowCount;
        }
        if (m_debug) {
            log(QStringLiteral(" tr end !!"));
        }
        return line;
    case kRule:
        line->nextElement = count;
        if (paragraphStyle != nullptr) {
            line->height = positiveLengthToPixel(paragraphStyle->height, fontPx);
        }
        line->horizontalRule = true;
        return line;
    default:
        break;
    }
    const auto picturesLoad = [this, paragraph] {
        for (int32_t e = 0; e < paragraph->getParagraphElementCount(); ++e) {
            const QPointer<TextElement> element = paragraph->getParagraphElement(e);
            if (!element.isNull() && element->getKind() == TextElement::kImage
                && displaySize(*static_cast<const TextImageElement*>(element.data())) != ImageSize(0, 0)) {
                return true;
            }
        }
        return false;
    };
    // (A paragraph of pictures none of which loads shows nothing, as pagination counts it.)
    if (!paragraph->hasText && (!paragraph->hasImage || !picturesLoad())) {
        return nullptr;
    }
    // Preformatted text keeps its spaces as they are: its lines are never stretched.
    const bool preformatted = controlCodeAt(*paragraph, 0) == kPreformatted;

    if (paragraphStyle != nullptr && paragraphStyle->lineHeight.unit != kUnitUnset) {
        const int32_t lineHeight = positiveLengthToPixel(paragraphStyle->lineHeight, fontPx);
        if (lineHeight > fontPx) {
            line->lineGap = lineHeight - fontPx;
        }
    }
    line->height = line->lineGap;
    const auto [leftInset, rightInset] = lineInsets(paragraphStyle, fontPx);
    int32_t x = leftInset;
    const int32_t rightLimit = m_config.readWidth - rightInset;
    const int32_t start = std::max(startElement, 0);
    // The paragraph's first line (a page may open it at a picture or larger text) starts after the first-line
    // indent, and shows the list markers; a positive indent gives way to a first character that does not fit after
    // it (pagination takes it back alike).
    int32_t indent = 0;
    if (opensParagraph(*paragraph, start)) {
        // The book's indent, or the reader's; a hanging one goes back at most to the text area's left edge. (A
        // list item's lines all start at the reader's indent: its first takes none of its own.)
        const int32_t from = x;
        x = std::max(0, x + (itemHang(paragraphStyle) > 0 ? 0 : firstLineIndent(paragraphStyle, fontPx)));
        indent = std::max(x - from, 0);
        if (paragraphStyle != nullptr) {
            line->listType = paragraphStyle->listType;
            line->attribute6 = paragraphStyle->attribute6;
            line->outerListType = paragraphStyle->outerListType;
            line->outerItemNumber = paragraphStyle->outerItemNumber;
            line->fartherListTypes = paragraphStyle->fartherListTypes;
            line->fartherItemNumbers = paragraphStyle->fartherItemNumbers;
            // One list level (2 em of the paragraph's size) further left.
            line->outerMarkerShift = 2 * fontPx;
        }
    }
    if (start <= kFirstContentElement) {
        line->marginTop = px(&QTTextStyle::marginTop);
        line->height += line->marginTop;
    }

    int32_t lineMax = fontPx;
    int32_t wideCount = 0;
    QPointer<ElementArea> previous = lastArea;
    int32_t next = -1; // set when the line ends somewhere else than at the element it stops at
    const bool limitInParagraph
        = limit.getBlockIndex() == paragraph->blockIndex && limit.getParagraphIndex() == paragraph->paragraphIndex;
    int32_t e = start;
    for (; e < count; ++e) {
        if (limitInParagraph && limit.getElementIndex() == e) {
            RunOverflow overflow;
            if (!textOverflowsFrom(*paragraph, e, x, rightLimit, fontPx, overflow)) {
                break; // what follows would have fitted: the line ends short, as before a picture or a forced break
            }
            // The line breaks where it breaks laid out on past the page's end, as pagination broke it: that may be
            // before the page's end, and the rest up to it is another line of this page.
            line->justified = true;
            line->wideCount = wideCount;
            next = breakBeforePageLimit(line.get(), paragraph, overflow);
            if (next >= 0) {
                lineMax = textHeightOf(*line, fontPx);
                break;
            }
            cutAtPageLimit(line.get(), paragraph, e, x, rightLimit);
            break;
        }
        const QPointer<TextElement> element = paragraph->getParagraphElement(e);
        if (element.isNull()) {
            continue;
        }
        if (element->getKind() == TextElement::kImage) {
            if (placeImage(line.get(), paragraph, static_cast<TextImageElement*>(element.data()), e, wideCount,
                           rightLimit, &x, &lineMax)) {
                line->justified = line->justified && !preformatted;
                return line;
            }
            continue;
        }
        if (element->getKind() == TextElement::kControl) {
            if (static_cast<const TextControlElement*>(element.data())->code == kLineBreak) {
                // As high as its text, or as the paragraph's text when it holds none, and as the text in force at
                // the break (its style, right after it: an empty line between two breaks in larger text is as
                // high as that text), as pagination counts it.
                const QPointer<TextElement> breakStyle = paragraph->getParagraphElement(e + 1);
                if (!breakStyle.isNull() && breakStyle->getKind() == TextElement::kStyle) {
                    lineMax = std::max(lineMax, m_readService->getFontPixelSize(breakStyle->getTextStyle()));
                }
                line->nextElement = e + 1;
                line->hardBreak = true;
                if (paragraph->hasImage && !paragraph->hasText && showsNothingFrom(*paragraph, e + 1)) {
                    // The last line break of a paragraph of pictures only opens no line, as after a picture:
                    // the paragraph ends with the empty line it ends.
                    line->nextElement = count;
                    line->height += lineMax;
                    if (paragraphStyle != nullptr) {
                        line->marginBottom = px(&QTTextStyle::marginBottom);
                        line->height += line->marginBottom;
                    }
                    return line;
                }
                const int32_t pictures
                    = picturesBeforeText(*line, *paragraph, start, m_config.lineSpace, m_config.readWidth);
                if (pictures >= 0) {
                    // Pictures before any text of their paragraph, on a line a break ends: pagination counts the
                    // line's own height and each picture's height and a line space on top of it.
                    line->height = line->marginTop + line->lineGap + fontPx + pictures;
                    return line;
                }
                line->height += lineMax;
                return line;
            }
            continue;
        }
        if (element->getKind() != TextElement::kWord) {
            continue;
        }
        auto* word = static_cast<TextWordElement*>(element.data());
        const bool wide = word->charClass == TextWordElement::kWideChar;
        if (!wide && !word->text.empty() && (word->text[0] == '\r' || word->text[0] == '\n')) {
            line->hardBreak = true;
            next = e + 1;
            if (!hasAreas(*line)) {
                line->height += lineMax;
                line->nextElement = next;
                if (next >= count && paragraphStyle != nullptr) {
                    // The paragraph's last element: its bottom margin below it, as pagination takes it.
                    line->marginBottom = px(&QTTextStyle::marginBottom);
                    line->height += line->marginBottom;
                }
                return line;
            }
            break;
        }
        int32_t wordPx = m_readService->getFontPixelSize(word->style);
        if (wordPx <= 0) {
            wordPx = fontPx;
            if (!word->style.isNull()) {
                word->style->setLength(kFontSizeKey, fontPx, kUnitPx);
            }
        }
        // The word space before a wide character goes to the character right before it, as pagination gives it
        // within a run of text.
        const TextWordElement* following = wordAt(*paragraph, e + 1);
        const bool nextIsWide = following != nullptr && following->charClass == TextWordElement::kWideChar;
        // Measured after the character before it in the same run of text, so that the font's kerning counts, as
        // pagination measures it.
        WordMeasure how;
        const int32_t width = getWordWidth(*paragraph, e, *word, wordPx, &wideCount, nextIsWide, &how);
        if (x + width > rightLimit && !hasAreas(*line) && word->text == " ") {
            continue; // a blank wider than all the line leaves is dropped, as pagination drops it
        }
        if (x + width > rightLimit && indent > 0 && (!hasAreas(*line) || opensOnly(*line))) {
            // The paragraph's first character does not fit after the indent, or the first after the opening marks
            // it starts with: the indent gives way, all of it, as pagination takes it back.
            for (ElementArea* area : liveAreas(*line)) {
                area->left -= indent;
                area->right -= indent;
            }
            x -= indent;
            indent = 0;
        }
        lineMax = std::max(lineMax, wordPx);
        // The first word of a line stays on it even when it does not fit (a deep indent), as the engine keeps it:
        // otherwise it would be dropped.
        if (x + width > rightLimit && hasAreas(*line)) {
            line->justified = true;
            line->wideCount = wideCount;
            // (As pagination decides it: a closing mark may hang into the page's margin when the margin holds it.)
            next = breakLine(line.get(), paragraph, word, e, x, width, how,
                             x + width - rightLimit <= m_config.leftRightSpace, &previous);
            lineMax = textHeightOf(*line, fontPx);
            break;
        }
        int32_t drawnAt = x;
        int32_t drawnEnd = x + width;
        if (!hasAreas(*line)) {
            // A line's first character was measured after the one that ended the line before (a blank the line
            // broke at, or the letter before it where a word was cut): the kerning between the two is in its width,
            // as pagination counts it, but its glyph stands alone, at the area's left edge. Narrowed by that
            // kerning, its area starts that much further left (a pixel into the margin), so that it holds the
            // glyph's whole advance and the line still ends where pagination ends it. Where the two stand apart
            // and the line opens inside a word (a hyphen or apostrophe after the letter the line before ended
            // with), the room the kerning keeps stands before the glyph, as within a line, rather than the mark
            // take more room than the face draws it in; after a blank the glyph stands at the margin.
            const TextWordElement* before = how.kerning > 0 ? wordAt(*paragraph, e - 1) : nullptr;
            const bool insideWord = before != nullptr && before->text != " " && before->text != "\xC2\xA0";
            drawnAt = std::max(x + (insideWord ? how.kerning : std::min(how.kerning, 0)), -m_config.leftRightSpace);
            how.kerning = 0;
            if (drawnEnd > m_config.readWidth) {
                // A first character that the margins leave too little room for (a narrow page in large text) is
                // still drawn inside the page: the margins give way as far as it needs. The line breaks after it
                // as pagination breaks it.
                const int32_t shift = std::min(drawnEnd - m_config.readWidth, std::max(drawnAt, 0));
                drawnAt -= shift;
                drawnEnd -= shift;
            }
        }
        auto* area = new ElementArea;
        area->init(Position(paragraph->blockIndex, paragraph->paragraphIndex, e), word, drawnAt, drawnEnd);
        area->wide = wide;
        area->latinFace = how.latinFace;
        area->kerning = static_cast<int8_t>(std::clamp(how.kerning, -127, 127));
        line->textElementAreaList.emplace_back(area);
        registerArea(area);
        link(previous, area);
        previous = area;
        x += width;
        if (x > rightLimit) {
            // The line's first element, wider than what the line leaves it (a deep indent, a very narrow page):
            // it stays alone and the line wraps after it, as pagination wraps it, so that a line break right
            // after it ends no second line.
            line->justified = true;
            line->wideCount = wideCount;
            next = startAfterWrap(*paragraph, e, e + 1);
            break;
        }
    }

    line->height += lineMax;
    if (next >= 0 && next < count && !line->hardBreak && !(limitInParagraph && limit.getElementIndex() >= next)
        && showsNothingFrom(*paragraph, next)) {
        // The line the wrap would open holds nothing (the break that followed the wrap is passed over, the style
        // records after it show nothing): the paragraph ends with this line, as pagination gives that line back.
        next = count;
        e = count;
    }
    // The paragraph's last line, also one a line end that is the paragraph's last element ends (preformatted text
    // before its end tag): its bottom margin below it, as pagination takes it.
    if ((e >= count || next >= count) && paragraphStyle != nullptr) {
        line->marginBottom = px(&QTTextStyle::marginBottom);
        line->height += line->marginBottom;
    }
    line->nextElement = next >= 0 ? next : e;
    // A line wrapped where only blanks stood before a line break or its paragraph's end (the next line starts
    // after them) is ended by that break, or is the paragraph's last line: it is not stretched.
    line->justified = line->justified && !preformatted && !rightRunFrom(*paragraph, line->nextElement)
        && !wrapPassesLineEnd(*paragraph, e, line->nextElement);
    return line;
}

int32_t TextPageService::textHeightOf(const TextLine& line, int32_t fontPx) const
{
    int32_t height = fontPx;
    for (const QPointer<ElementArea>& area : line.textElementAreaList) {
        if (area.isNull()) {
            continue;
        }
        const TextWordElement* word = wordOf(*area);
        if (word == nullptr) {
            height = std::max(height, area->areaHeight); // a picture beside the text, as placeImage() sized it
            continue;
        }
        const int32_t wordPx = m_readService->getFontPixelSize(word->style);
        height = std::max(height, wordPx > 0 ? wordPx : fontPx);
    }
    return height;
}

ImageSize TextPageService::displaySize(const TextImageElement& image) const
{
    ParseFinishData* results = m_readService->getParseFinishData();
    const std::optional<ImageSize> size
        = results != nullptr ? results->getThumbnailSize(image.blockIndex, image.imageIndex) : std::nullopt;
    return size.has_value() ? *size : ImageSize(0, 0);
}

bool TextPageService::placeImage(TextLine* line, TextParagraphService* paragraph, TextImageElement* image, int32_t e,
                                 int32_t wideCount, int32_t rightLimit, int32_t* x, int32_t* lineMax)
{
    ImageSize size = displaySize(*image);
    const Position position(paragraph->blockIndex, paragraph->paragraphIndex, e);
    if (size.width == 0 && size.height == 0) {
        // A picture that did not load shows nothing and takes no room, as pagination counts it.
        if (m_debug) {
            log(QStringLiteral(" TextImageElement size is zero !!"));
        }
        return false;
    }
    if (paragraph->hasImage && !paragraph->hasText) {
        // A paragraph of pictures only: each picture is a line of its own, placed by the arrangement.
        if (m_debug) {
            log(QStringLiteral(" TextImageElement onlyOne "));
        }
        auto* area = new ElementArea;
        area->init(position, image);
        area->areaWidth = size.width;
        area->areaHeight = size.height;
        registerArea(area);
        line->textElementAreaList.emplace_back(area);
        // A line break right after it ends that picture's line: it opens no line (pagination counts none), as a
        // browser shows it.
        const int32_t count = paragraph->getParagraphElementCount();
        line->nextElement = afterPictureLine(*paragraph, e + 1);
        line->height = line->marginTop + PictureLineHeight::alone(size.height, line->lineGap);
        if (line->nextElement >= count && !line->style.isNull()) {
            // The paragraph's last line: its bottom margin below it.
            line->marginBottom
                = positiveLengthToPixel(line->style->marginBottom, m_readService->getFontPixelSize(line->style));
            line->height += line->marginBottom;
        }
        if (m_debug) {
            log(QStringLiteral(" TextImageElement end "));
        }
        return true;
    }
    // On a line of text it is drawn at most half a page high, so that its line fits a page.
    size = PictureLineHeight::besideTextSize(size, m_config.readHeight);
    if (*x + size.width > rightLimit && hasAreas(*line)) {
        // It does not fit beside what the line holds (within the paragraph's margins and paddings, as a word): it
        // opens the next line, as pagination placed it. Alone on a line it is placed whatever its width, so that
        // the layout always advances.
        if (m_debug) {
            log(QStringLiteral(" TextImageElement add width >readWidth "));
        }
        line->justified = true;
        line->wideCount = wideCount;
        line->height += *lineMax;
        line->nextElement = e;
        if (m_debug) {
            log(QStringLiteral(" TextImageElement end "));
        }
        return true;
    }
    auto* area = new ElementArea;
    area->init(position, image, *x, *x + size.width);
    area->areaWidth = size.width;
    area->areaHeight = size.height;
    registerArea(area);
    line->textElementAreaList.emplace_back(area);
    *x += size.width;
    // The line is as high as its tallest element, text or picture, with its gap and margins
    // (PictureLineHeight::besideText): the line's end adds lineMax.
    *lineMax = std::max(*lineMax, size.height);
    return false;
}

void TextPageService::cutAtPageLimit(TextLine* line, TextParagraphService* paragraph, int32_t e, int32_t x,
                                     int32_t rightLimit)
{
    // The next page begins inside a Latin word: the hyphen says so.
    const QPointer<ElementArea> last = line->lastArea();
    if (last.isNull()) {
        return;
    }
    const TextWordElement* lastWord = wordOf(*last);
    const TextWordElement* nextWord = firstWordFrom(*paragraph, e);
    // (Nor inside Japanese text set in halfwidth katakana: the line may break beside any of them.)
    const auto halfwidthKana = [](const std::string& text) {
        return (LineBreakRule::character(0, text, false).flags & LineBreakRule::kHalfwidthKana) != 0;
    };
    if (lastWord == nullptr || nextWord == nullptr || last->wide || lastWord->charClass == TextWordElement::kWideChar
        || UnicodeUtil::isWideCharacter(nextWord->text) || isWordStop(lastWord->text) || isHyphenStop(nextWord->text)
        || halfwidthKana(lastWord->text) || halfwidthKana(nextWord->text)) {
        return;
    }
    // Nor where a number (with its brackets and signs) moved on whole: no word was cut there.
    std::vector<LineBreakRule::Item> next;
    for (int32_t k = e; k < paragraph->getParagraphElementCount() && next.size() < kNumberLead; ++k) {
        const QPointer<TextElement> element = paragraph->getParagraphElement(k);
        if (!element.isNull() && element->getKind() == TextElement::kWord) {
            const auto* word = static_cast<const TextWordElement*>(element.data());
            next.push_back(LineBreakRule::character(k, word->text, word->charClass == TextWordElement::kWideChar));
        } else if (!element.isNull()
                   && (element->getKind() == TextElement::kImage || controlCodeAt(*paragraph, k) == kLineBreak)) {
            break;
        }
    }
    if (m_breakRule.startsWithNumber(next)) {
        // (A word cut where the line ran out, right before a digit, bracket or sign that did not fit, is cut all
        // the same: only a number whose first character would have fitted moved on whole.)
        const std::size_t first = next.empty() ? 0 : static_cast<std::size_t>(next.front().element - e);
        const bool firstFits = m_measured.block == paragraph->blockIndex
            && m_measured.paragraph == paragraph->paragraphIndex && m_measured.first == e
            && first < m_measured.words.size() && x + m_measured.words[first].width <= rightLimit;
        if (firstFits) {
            return;
        }
    }
    // In the Latin face of the word it ends, in its weight and slant, as it is painted.
    const bool bold = !lastWord->style.isNull() && lastWord->style->bold;
    const bool italic = !lastWord->style.isNull() && lastWord->style->italic;
    const int32_t width
        = m_readService->getTextWidth(m_readService->getFontPixelSize(lastWord->style), QStringLiteral("-"),
                                      familyOf(lastWord->style, true), bold, italic);
    if (last->right + width > rightLimit) {
        return; // a hyphen never stands beyond the line's end
    }
    TextWordElement* hyphen = TextWordElement::createHyphen(lastWord->style.data());
    auto* area = new ElementArea;
    hyphen->setParent(area); // the area owns the hyphen it shows
    area->init(Position(paragraph->blockIndex, paragraph->paragraphIndex, e), hyphen, last->right, last->right + width);
    area->latinFace = true;
    line->textElementAreaList.emplace_back(area);
    registerArea(area);
}

bool TextPageService::textOverflowsFrom(const TextParagraphService& paragraph, int32_t e, int32_t x, int32_t rightLimit,
                                        int32_t fontPx, RunOverflow& overflow)
{
    // Laid out freely, the line would go on from `e` as buildTextLine() does, until its end or the first
    // element that crosses the margin. The widths are kept: the next page starts with these words.
    m_measured = MeasuredRun();
    m_measured.block = paragraph.blockIndex;
    m_measured.paragraph = paragraph.paragraphIndex;
    m_measured.first = e;
    int32_t wideCount = 0;
    const int32_t count = paragraph.getParagraphElementCount();
    for (int32_t k = e; k < count; ++k) {
        if (static_cast<int32_t>(m_measured.words.size()) < k - e) {
            m_measured.words.resize(static_cast<std::size_t>(k - e)); // elements that are no words: none kept
        }
        const QPointer<TextElement> element = paragraph.getParagraphElement(k);
        if (element.isNull()) {
            continue;
        }
        if (element->getKind() == TextElement::kImage) {
            const ImageSize size = displaySize(*static_cast<const TextImageElement*>(element.data()));
            if (size.width == 0 && size.height == 0) {
                continue; // such a picture shows nothing
            }
            if (paragraph.hasImage && !paragraph.hasText) {
                return false;
            }
            if (x + PictureLineHeight::besideTextSize(size, m_config.readHeight).width > rightLimit) {
                return true;
            }
            x += PictureLineHeight::besideTextSize(size, m_config.readHeight).width;
            overflow.fitting.push_back(LineBreakRule::picture(k));
            continue;
        }
        if (element->getKind() == TextElement::kControl) {
            if (static_cast<const TextControlElement*>(element.data())->code == kLineBreak) {
                return false;
            }
            continue;
        }
        if (element->getKind() != TextElement::kWord) {
            continue;
        }
        const auto* word = static_cast<const TextWordElement*>(element.data());
        const bool wide = word->charClass == TextWordElement::kWideChar;
        if (!wide && !word->text.empty() && (word->text[0] == '\r' || word->text[0] == '\n')) {
            return false;
        }
        int32_t wordPx = m_readService->getFontPixelSize(word->style);
        if (wordPx <= 0) {
            wordPx = fontPx;
        }
        const TextWordElement* following = wordAt(paragraph, k + 1);
        const bool nextIsWide = following != nullptr && following->charClass == TextWordElement::kWideChar;
        WordMeasure how;
        const int32_t width = getWordWidth(paragraph, k, *word, wordPx, &wideCount, nextIsWide, &how);
        if (!wide) {
            m_measured.words.resize(static_cast<std::size_t>(k - e));
            m_measured.words.push_back({wordPx, nextIsWide ? width - m_config.wordSpace : width, how});
        }
        if (x + width > rightLimit) {
            overflow.overflowing = LineBreakRule::character(k, word->text, wide);
            overflow.byCharacter = true;
            overflow.hangFits = x + width - rightLimit <= m_config.leftRightSpace;
            return true;
        }
        x += width;
        overflow.fitting.push_back(LineBreakRule::character(k, word->text, wide));
    }
    return false;
}

int32_t TextPageService::breakBeforePageLimit(TextLine* line, TextParagraphService* paragraph,
                                              const RunOverflow& overflow)
{
    if (!overflow.byCharacter) {
        return -1; // a picture that does not fit opens the next line, after all the text before it
    }
    const std::vector<ElementArea*> live = liveAreas(*line);
    if (live.empty()) {
        return -1;
    }
    // The line as breakLine() would see it laid out on: its areas, then what fits after the page's end.
    std::vector<LineBreakRule::Item> items;
    items.reserve(live.size() + overflow.fitting.size());
    for (const ElementArea* area : live) {
        const TextWordElement* placed = wordOf(*area);
        items.push_back(placed != nullptr ? LineBreakRule::character(area->getElementIndex(), placed->text, area->wide)
                                          : LineBreakRule::picture(area->getElementIndex()));
    }
    items.insert(items.end(), overflow.fitting.begin(), overflow.fitting.end());
    markLineAfterDigit(&items, *paragraph);
    const LineBreakRule::Break cut = m_breakRule.breakBefore(items, overflow.overflowing, overflow.hangFits,
                                                             controlCodeAt(*paragraph, 0) == kPreformatted);
    if (cut.overflowStays || cut.kept >= live.size()) {
        return -1;
    }
    for (std::size_t i = cut.kept; i < live.size(); ++i) {
        removeArea(line, live[i]);
    }
    return startAfterWrap(*paragraph, overflow.overflowing.element, cut.nextElement);
}

bool TextPageService::opensOnly(const TextLine& line) const
{
    std::vector<LineBreakRule::Item> items;
    for (const ElementArea* area : liveAreas(line)) {
        const TextWordElement* placed = wordOf(*area);
        items.push_back(placed != nullptr ? LineBreakRule::character(area->getElementIndex(), placed->text, area->wide)
                                          : LineBreakRule::picture(area->getElementIndex()));
    }
    return m_breakRule.opensOnly(items);
}

int32_t TextPageService::breakLine(TextLine* line, TextParagraphService* paragraph, TextWordElement* word, int32_t e,
                                   int32_t x, int32_t width, const WordMeasure& how, bool hangFits,
                                   QPointer<ElementArea>* previous)
{
    const std::vector<ElementArea*> live = liveAreas(*line);
    std::vector<LineBreakRule::Item> items;
    items.reserve(live.size());
    for (const ElementArea* area : live) {
        const TextWordElement* placed = wordOf(*area);
        items.push_back(placed != nullptr ? LineBreakRule::character(area->getElementIndex(), placed->text, area->wide)
                                          : LineBreakRule::picture(area->getElementIndex()));
    }
    markLineAfterDigit(&items, *paragraph);
    const bool wide = word->charClass == TextWordElement::kWideChar;
    const LineBreakRule::Break cut = m_breakRule.breakBefore(items, LineBreakRule::character(e, word->text, wide),
                                                             hangFits, controlCodeAt(*paragraph, 0) == kPreformatted);
    if (cut.overflowStays) {
        // Wider than the whole line: it stays, alone, so that the layout advances as pagination does. Or a closing
        // mark with nothing before it that could go along: it hangs past the line's end.
        // A line's first character that the margins leave too little room for (a narrow page in large text) is
        // still drawn inside the page: the margins give way as far as it needs. The line breaks after it as
        // pagination breaks it.
        const int32_t drawnAt
            = !hasAreas(*line) && x + width > m_config.readWidth ? std::max(m_config.readWidth - width, 0) : x;
        auto* area = new ElementArea;
        area->init(Position(paragraph->blockIndex, paragraph->paragraphIndex, e), word, drawnAt, drawnAt + width);
        area->wide = wide;
        area->hanging = !live.empty();
        // In the face it was measured in, and after the character before it on the line with the kerning between
        // the two standing before its glyph, as within a line (an apostrophe hanging after an "f" is a Latin one).
        area->latinFace = how.latinFace;
        area->kerning = static_cast<int8_t>(live.empty() ? 0 : std::clamp(how.kerning, -127, 127));
        line->textElementAreaList.emplace_back(area);
        registerArea(area);
        link(*previous, area);
        *previous = area;
    }
    for (std::size_t i = cut.kept; i < live.size(); ++i) {
        removeArea(line, live[i]);
    }
    return startAfterWrap(*paragraph, e, cut.nextElement);
}

void TextPageService::computeTableColumnWidths(const Position& position)
{
    const int32_t block = position.getBlockIndex();
    int32_t index = position.getParagraphIndex();
    const TextParagraphService* first = paragraphAt(block, index);
    if (first == nullptr || first->getParagraphElementCount() == 0) {
        return;
    }
    if (controlCodeAt(*first, 0) == kTableCaption) {
        ++index;
    }
    ParseFinishData* results = m_readService->getParseFinishData();
    const int32_t paragraphCount = results != nullptr ? results->getParagraphCount(block) : 0;
    const TextParagraphService* row = nullptr;
    for (; index < paragraphCount; ++index) {
        const TextParagraphService* candidate = paragraphAt(block, index);
        if (candidate == nullptr || candidate->getParagraphElementCount() == 0) {
            return;
        }
        const int32_t code = controlCodeAt(*candidate, 0);
        if (code >= 0 && code != kTableRow) {
            return; // the table ended before a row with cells
        }
        if (code == kTableRow && candidate->getParagraphElementCount() <= 2) {
            continue; // an empty row
        }
        row = candidate;
        break;
    }
    if (row == nullptr) {
        return;
    }

    // The columns all the table's rows start cells in, as its start counts them (as pagination takes them).
    int32_t tableColumns = 0;
    if (position.getParagraphIndex() > 0) {
        TextParagraphService* start = paragraphAt(block, position.getParagraphIndex() - 1);
        const QPointer<QTTextStyle> startStyle
            = start != nullptr && controlCodeAt(*start, 0) == kTableStart ? getParagraphStyle(start) : nullptr;
        tableColumns = startStyle.isNull() ? 0 : startStyle->tableColumns;
    }
    const std::vector<QPointer<QTTextStyle>> styles = cellStylesOf(*row);
    // The columns the row's cells take; the table's columns past them take no set width.
    int32_t rowColumns = 0;
    for (const QPointer<QTTextStyle>& cellStyle : styles) {
        const int32_t span
            = cellStyle.isNull() ? 1 : std::min(std::max(cellStyle->colspan, 1), TableColumnFit::kMaxColumns);
        rowColumns = std::min(rowColumns + span, TableColumnFit::kMaxColumns);
    }
    int32_t columns = 0;
    int32_t fixedWidth = 0;
    // (Widths set past the table's width are scaled down to leave every other column its minimal share.)
    const std::vector<int32_t> widths = fittedCellWidths(styles, std::max(tableColumns - rowColumns, 0));
    for (std::size_t cell = 0; cell < styles.size(); ++cell) {
        const QPointer<QTTextStyle>& cellStyle = styles[cell];
        const int32_t width = cell < widths.size() ? widths[cell] : TableColumnFit::kNoWidth;
        if (!cellStyle.isNull() && cellStyle->colspan > 0) {
            columns = std::min(columns + std::min(cellStyle->colspan, TableColumnFit::kMaxColumns),
                               TableColumnFit::kMaxColumns);
            continue;
        }
        if (columns >= TableColumnFit::kMaxColumns) {
            continue;
        }
        if (width != TableColumnFit::kNoWidth) {
            columnWidths.emplace(columns, width);
            fixedWidth += width;
        }
        ++columns;
    }
    // (Columns only later rows start cells in share what the first row's set widths leave, as the others.)
    columns = std::max(columns, tableColumns);
    const auto known = static_cast<int32_t>(columnWidths.size());
    if (columns <= known) {
        return;
    }
    const int32_t share = std::max(tableWidth - fixedWidth, 0) / (columns - known);
    for (int32_t column = 0; column < columns; ++column) {
        columnWidths.emplace(column, share);
    }
}

std::vector<QPointer<QTTextStyle>> TextPageService::cellStylesOf(const TextParagraphService& row)
{
    std::vector<QPointer<QTTextStyle>> styles;
    const int32_t count = row.getParagraphElementCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!isCellCode(controlCodeAt(row, i))) {
            continue;
        }
        // The cell's style element follows its control element.
        QPointer<QTTextStyle> cellStyle;
        const QPointer<TextElement> styleElement = row.getParagraphElement(i + 1);
        if (!styleElement.isNull() && styleElement->getKind() == TextElement::kStyle) {
            cellStyle = styleElement->getTextStyle();
            ++i;
        }
        styles.push_back(std::move(cellStyle));
    }
    return styles;
}

std::vector<int32_t> TextPageService::fittedCellWidths(const std::vector<QPointer<QTTextStyle>>& styles,
                                                       int32_t extraColumns) const
{
    std::vector<int32_t> widths;
    std::vector<int32_t> spans;
    widths.reserve(styles.size());
    spans.reserve(styles.size());
    for (const QPointer<QTTextStyle>& cellStyle : styles) {
        int32_t width = TableColumnFit::kNoWidth;
        if (!cellStyle.isNull() && cellStyle->width.unit > kUnitPx) {
            const int32_t base = cellStyle->width.unit == kUnitEm ? m_config.textSize : tableWidth;
            // (No cell is set wider than its table, as pagination takes it.)
            width = std::min(positiveLengthToPixel(cellStyle->width, base), tableWidth);
        }
        widths.push_back(width);
        spans.push_back(cellStyle.isNull() ? 0 : cellStyle->colspan);
    }
    widths.resize(styles.size() + static_cast<std::size_t>(std::max(extraColumns, 0)), TableColumnFit::kNoWidth);
    spans.resize(widths.size(), 0);
    std::vector<int32_t> fitted = TableColumnFit::fit(widths, spans, tableWidth);
    fitted.resize(styles.size());
    return fitted;
}

std::vector<TableColumnFit::RowCell> TextPageService::rowCellsOf(const TextParagraphService& row,
                                                                 std::vector<int32_t>* rowSpans) const
{
    // (One walk over the row's elements finds the cells, for their set widths and their spans alike.)
    const std::vector<QPointer<QTTextStyle>> styles = cellStylesOf(row);
    const std::vector<int32_t> own = fittedCellWidths(styles);
    std::vector<TableColumnFit::RowCell> cells;
    cells.reserve(styles.size());
    for (const QPointer<QTTextStyle>& style : styles) {
        const QTTextStyle* cellStyle = style.data();
        cells.push_back(
            TableColumnFit::RowCell {cells.size() < own.size() ? own[cells.size()] : TableColumnFit::kNoWidth,
                                     cellStyle != nullptr ? cellStyle->colspan : 0});
        if (rowSpans != nullptr) {
            rowSpans->push_back(cellStyle != nullptr ? cellStyle->rowspan : 0);
        }
    }
    return cells;
}

void TextPageService::placeRowsAbove(TextParagraphService* row, int32_t start)
{
    tableRows.clear();
    m_rowsAbove.reset();
    m_originsAbove.reset();
    const auto columns = static_cast<int32_t>(columnWidths.size());
    if (row == nullptr || columns == 0) {
        return;
    }
    TableGrid& grid = m_tableGrid;
    if (grid.block != row->blockIndex || grid.start != start || grid.tableWidth != tableWidth
        || grid.textSize != m_config.textSize || grid.columnWidths != columnWidths) {
        grid = TableGrid {row->blockIndex, start, tableWidth, m_config.textSize, columnWidths, start + 1, {}, {}};
    }
    // Each row from where the grid stopped: its cells in their columns as buildTableRow places them, after the
    // cells spanning down into it.
    for (; grid.next < row->paragraphIndex; ++grid.next) {
        TextParagraphService* each = paragraphAt(row->blockIndex, grid.next);
        if (each == nullptr || controlCodeAt(*each, 0) != kTableRow || each->getParagraphElementCount() <= 2) {
            continue;
        }
        std::vector<int32_t> spans;
        const std::vector<TableColumnFit::RowCell> cells = rowCellsOf(*each, &spans);
        if (cells.empty()) {
            continue;
        }
        const auto index = static_cast<int32_t>(grid.rows.size());
        const std::vector<GridCell> none;
        const std::vector<GridCell>& previous = grid.rows.empty() ? none : grid.rows.back();
        std::vector<TableColumnFit::AboveCell> above;
        for (const GridCell& cell : previous) {
            above.push_back(
                TableColumnFit::AboveCell {cell.column, cell.columns, cell.width,
                                           cell.originRow >= 0 && index - cell.originRow < cell.originSpan});
        }
        const std::vector<int32_t> widths = TableColumnFit::rowWidths(cells, above, columnWidths, tableWidth);
        std::vector<GridCell> placed;
        int32_t column = 0;
        const auto addContinuations = [&]() {
            for (;;) {
                const auto found = std::find_if(previous.begin(), previous.end(),
                                                [column](const GridCell& cell) { return cell.column == column; });
                if (found == previous.end() || found->originRow < 0 || index - found->originRow >= found->originSpan) {
                    return;
                }
                placed.push_back(*found);
                column += std::max(found->columns, 1);
            }
        };
        for (std::size_t c = 0; c < cells.size(); ++c) {
            addContinuations();
            const int32_t first = column;
            if (cells[c].columnSpan > 0) {
                column = std::max(column, std::min(column + cells[c].columnSpan - 1, columns - 1));
            }
            ++column;
            placed.push_back(GridCell {first, column - first, widths[c], spans[c] > 0 ? index : -1, spans[c]});
        }
        addContinuations();
        grid.rows.push_back(std::move(placed));
        grid.paragraphs.push_back(grid.next);
    }
    // The rows before the page stand in the table's row list as blanks but the one right above, which the page's
    // first row continues from: its cells, and the cells spanning down through it, owned here.
    const auto rows
        = static_cast<std::size_t>(std::lower_bound(grid.paragraphs.begin(), grid.paragraphs.end(), row->paragraphIndex)
                                   - grid.paragraphs.begin());
    if (rows == 0) {
        return;
    }
    tableRows.resize(rows);
    const auto index = static_cast<int32_t>(rows - 1);
    m_rowsAbove = std::make_unique<TextTable>(index);
    m_originsAbove = std::make_unique<TextTable>(index);
    for (const GridCell& placed : grid.rows[rows - 1]) {
        TextTableCell* cell = m_rowsAbove->addCell();
        cell->rowIndex = index;
        cell->column = placed.column;
        cell->columns = placed.columns;
        cell->width = placed.width;
        cell->rowspan = placed.originSpan;
        if (placed.originRow == index) {
            cell->origin = cell;
        } else if (placed.originRow >= 0) {
            TextTableCell* origin = m_originsAbove->addCell();
            origin->rowIndex = placed.originRow;
            origin->rowspan = placed.originSpan;
            origin->width = placed.width;
            origin->column = placed.column;
            origin->columns = placed.columns;
            origin->origin = origin;
            cell->origin = origin;
        }
    }
    tableRows.back() = m_rowsAbove.get();
}

void TextPageService::setTableArea(TextParagraphService* start)
{
    tableLeft = 0;
    tableWidth = m_config.readWidth;
    tableRightToLeft = false;
    const QPointer<QTTextStyle> style = start != nullptr ? getParagraphStyle(start) : nullptr;
    if (style.isNull()) {
        return;
    }
    const bool rightToLeft = style->direction == QTTextStyle::kDirectionRightToLeft;
    tableRightToLeft = rightToLeft;
    if (style->cellColumn >= 0) {
        // A table inside a table cell stands in the cell's columns of the table around it (the block's last table
        // start before it that stands in no cell), as measured for that table, as pagination places it; when
        // that table has no columns, in its cell's columns as equal parts of it (its margins, in per cent of that
        // table's width from its edges).
        for (int32_t index = start->paragraphIndex - 1; index >= 0; --index) {
            TextParagraphService* candidate = paragraphAt(start->blockIndex, index);
            if (candidate == nullptr || controlCodeAt(*candidate, 0) != kTableStart) {
                continue;
            }
            const QPointer<QTTextStyle> outer = getParagraphStyle(candidate);
            if (!outer.isNull() && outer->cellColumn >= 0) {
                continue;
            }
            setTableArea(candidate);
            const int32_t outerLeft = tableLeft;
            const int32_t outerWidth = tableWidth;
            const bool outerRightToLeft = tableRightToLeft;
            tableRightToLeft = rightToLeft;
            const int32_t first = style->cellColumn;
            const int64_t end = static_cast<int64_t>(first) + std::max(style->colspan, 1);
            columnWidths.clear();
            computeTableColumnWidths(Position(candidate->blockIndex, candidate->paragraphIndex + 1, 0));
            if (end <= static_cast<int64_t>(columnWidths.size())) {
                int32_t before = 0;
                int32_t width = 0;
                for (const auto& column : columnWidths) {
                    (column.first < first ? before : width) += column.first < end ? column.second : 0;
                }
                columnWidths.clear();
                // (The columns of a table read right to left stand mirrored in its width.)
                tableLeft = outerLeft + (outerRightToLeft ? outerWidth - before - width : before);
                const int32_t right = std::max(m_config.readWidth - tableLeft - width, 0);
                tableWidth = std::max(m_config.readWidth - std::max(tableLeft, 0) - right, 0);
                return;
            }
            columnWidths.clear();
            // (Its margins stand for the columns left and right of its cell: mirrored in a table read right to
            // left.)
            tableLeft = outerLeft
                + positiveLengthToPixel(outerRightToLeft ? style->marginRight : style->marginLeft, outerWidth);
            tableWidth = std::max(outerWidth - positiveLengthToPixel(style->marginLeft, outerWidth)
                                      - positiveLengthToPixel(style->marginRight, outerWidth),
                                  0);
            return;
        }
    }
    // (Its margins, its list level's and those of the blocks around it, are measured as the text of those blocks
    // measures them: in em and per cent of the text size.)
    const auto margin = [this](const QTTextLength& length) { return positiveLengthToPixel(length, m_config.textSize); };
    int32_t left = margin(style->marginLeft);
    if (style->listType != 0) {
        // A table carrying a list item's marker stands where the item's text would start, at its first-line indent:
        // its marker so stands where the other items' markers stand.
        left = TextStyle::addInsets(left,
                                    std::max(firstLineIndent(style.data(), m_readService->getFontPixelSize(style)), 0));
    }
    int32_t right = margin(style->marginRight);
    // Set in further than two thirds of the column, it keeps a third of it, as pagination places it.
    TextStyle::clampColumnInsets(m_config.readWidth, &left, &right);
    tableLeft = left;
    tableWidth = std::max(m_config.readWidth - left - right, 0);
}

void TextPageService::measureTable(TextParagraphService* start)
{
    TableMeasure& measure = m_tableMeasure;
    // (A paragraph's elements and styles never change while it lives: the same paragraph, read at the same text
    // width, text size and word space (a first-line indent in character cells), gives the same measure, that of a
    // table in a cell included.)
    if (measure.start.isNull() || measure.start.data() != start || measure.readWidth != m_config.readWidth
        || measure.textSize != m_config.textSize || measure.wordSpace != m_config.wordSpace) {
        setTableArea(start);
        columnWidths.clear();
        computeTableColumnWidths(Position(start->blockIndex, start->paragraphIndex + 1, 0));
        ++m_tablesMeasured;
        measure = TableMeasure {start,     m_config.readWidth, m_config.textSize, m_config.wordSpace,
                                tableLeft, tableWidth,         tableRightToLeft,  columnWidths};
        return;
    }
    tableLeft = measure.left;
    tableWidth = measure.width;
    tableRightToLeft = measure.rightToLeft;
    columnWidths = measure.columnWidths;
}

void TextPageService::findTableStart(TextParagraphService* row)
{
    if (row == nullptr) {
        return;
    }
    for (int32_t index = row->paragraphIndex - 1; index >= 0; --index) {
        TextParagraphService* candidate = paragraphAt(row->blockIndex, index);
        if (candidate != nullptr && controlCodeAt(*candidate, 0) == kTableStart) {
            measureTable(candidate);
            placeRowsAbove(row, index);
            return;
        }
    }
    setTableArea(nullptr);
    computeTableColumnWidths(Position(row->blockIndex, 0, 0));
    placeRowsAbove(row, -1);
}

void TextPageService::keepCellLines(TextTableCell* cell, const std::vector<TableRowSplit::Line>& counted,
                                    const std::vector<std::size_t>& indexes, std::size_t first, std::size_t end)
{
    std::vector<std::vector<QPointer<ElementArea>>> kept;
    std::vector<std::size_t> blankLines;
    int32_t contentHeight = 0;
    for (std::size_t j = first; j < end && j < indexes.size(); ++j) {
        const std::size_t index = indexes[j];
        if (std::find(cell->blankLines.begin(), cell->blankLines.end(), index) != cell->blankLines.end()) {
            blankLines.push_back(kept.size());
        }
        kept.push_back(std::move(cell->lines[index]));
        cell->lines[index].clear();
        contentHeight += counted[j].height + (j > first ? kCellPadding : 0);
    }
    for (const std::vector<QPointer<ElementArea>>& other : cell->lines) {
        for (const QPointer<ElementArea>& area : other) {
            delete area.data();
        }
    }
    cell->lines = std::move(kept);
    cell->blankLines = std::move(blankLines);
    cell->contentHeight = contentHeight;
}

bool TextPageService::cutFits(const RowCut& cut, const TextParagraphService& row) const
{
    return cut.block == row.blockIndex && cut.paragraph == row.paragraphIndex && cut.readWidth == m_config.readWidth
        && cut.readHeight == m_config.readHeight && cut.textSize == m_config.textSize
        && cut.wordSpace == m_config.wordSpace && cut.fontName == m_fontName && cut.firstRoom == rowFirstRoom(row);
}

int32_t TextPageService::rowFirstRoom(const TextParagraphService& row) const
{
    ParseFinishData* results = m_readService->getParseFinishData();
    const std::optional<int32_t> room
        = results != nullptr ? results->getRowCutRoom(row.blockIndex, row.paragraphIndex) : std::nullopt;
    return room.has_value() ? std::min(*room, m_config.readHeight) : m_config.readHeight;
}

int32_t TextPageService::cutRowPartStart(const Position& position)
{
    TextParagraphService* row = paragraphAt(position.getBlockIndex(), position.getParagraphIndex());
    if (row == nullptr || controlCodeAt(*row, 0) != kTableRow) {
        return -1;
    }
    if (!cutFits(m_lookupCut, *row)) {
        if (cutFits(m_rowCut, *row) && !m_rowCut.parts.empty()) {
            m_lookupCut = m_rowCut;
        } else {
            // The row is laid out on a line of its own; the state of the table being laid out stays as it was.
            const std::map<int32_t, int32_t> widths = columnWidths;
            const std::vector<QPointer<TextTable>> rows = tableRows;
            const int32_t left = tableLeft;
            const int32_t width = tableWidth;
            const int32_t marker = tableMarker;
            const int32_t markerNumber = tableMarkerNumber;
            const QPointer<QTTextStyle> markerStyle = tableMarkerStyle;
            RowCut kept = std::move(m_rowCut);
            m_rowCut = RowCut();
            std::unique_ptr<TextTable> keptRowAbove = std::move(m_rowsAbove);
            std::unique_ptr<TextTable> keptOriginsAbove = std::move(m_originsAbove);
            columnWidths.clear();
            tableRows.clear();
            findTableStart(row);
            {
                TextLine line(row);
                int32_t next = row->getParagraphElementCount();
                static_cast<void>(buildTableRow(&line, row, 0, &next));
            }
            if (cutFits(m_rowCut, *row)) {
                m_lookupCut = std::move(m_rowCut);
            } else {
                m_lookupCut = RowCut {row->blockIndex,
                                      row->paragraphIndex,
                                      m_config.readWidth,
                                      m_config.readHeight,
                                      rowFirstRoom(*row),
                                      m_config.textSize,
                                      m_config.wordSpace,
                                      m_fontName,
                                      {},
                                      {},
                                      {},
                                      {}};
            }
            m_rowCut = std::move(kept);
            m_rowsAbove = std::move(keptRowAbove);
            m_originsAbove = std::move(keptOriginsAbove);
            columnWidths = widths;
            tableRows = rows;
            tableLeft = left;
            tableWidth = width;
            tableMarker = marker;
            tableMarkerNumber = markerNumber;
            tableMarkerStyle = markerStyle;
        }
    }
    const std::vector<TableRowSplit::Part>& parts = m_lookupCut.parts;
    if (parts.size() < 2) {
        return -1;
    }
    // The line that holds the element: the one starting last at or before it (the cells hold the row's elements
    // one after the other, each cell's lines in order).
    const int32_t element = position.getElementIndex();
    bool found = false;
    int32_t latest = 0;
    std::size_t cell = 0;
    std::size_t line = 0;
    for (std::size_t c = 0; c < m_lookupCut.lines.size(); ++c) {
        for (std::size_t j = 0; j < m_lookupCut.lines[c].size(); ++j) {
            const int32_t starts = m_lookupCut.lines[c][j].element;
            if (starts <= element && (!found || starts >= latest)) {
                found = true;
                latest = starts;
                cell = c;
                line = j;
            }
        }
    }
    if (!found) {
        return -1;
    }
    for (const TableRowSplit::Part& part : parts) {
        if (cell < part.first.size() && cell < part.end.size() && part.first[cell] <= line && line < part.end[cell]) {
            return part.startElement;
        }
    }
    return -1;
}

int32_t TextPageService::buildTableRow(TextLine* line, TextParagraphService* row, int32_t startElement,
                                       int32_t* nextElement)
{
    const int32_t count = row->getParagraphElementCount();
    const auto columns = static_cast<int32_t>(columnWidths.size());
    // A part of a row cut over pages follows the row's part before it (on the page before): the row before both
    // is the one its cells continue from.
    while (!tableRows.empty() && !tableRows.back().isNull() && tableRows.back()->block == row->blockIndex
           && tableRows.back()->paragraph == row->paragraphIndex) {
        tableRows.pop_back();
    }
    line->table = std::make_unique<TextTable>(static_cast<int32_t>(tableRows.size()));
    TextTable* table = line->table.get();
    table->block = row->blockIndex;
    table->paragraph = row->paragraphIndex;
    table->left = tableLeft;
    table->width = tableWidth;
    table->rightToLeft = tableRightToLeft;
    if (columns == 0 || count <= 2) {
        return 0;
    }
    const QPointer<TextTable> previousRow = table->rowIndex > 0 ? tableRows[table->rowIndex - 1] : nullptr;
    // The row's own cell widths, fitted into the table as the columns were, each cell in its real column after the
    // cells spanning down into the row (TableColumnFit::rowWidths, as pagination places them).
    const std::vector<TableColumnFit::RowCell> rowCells = rowCellsOf(*row, nullptr);
    std::vector<TableColumnFit::AboveCell> above;
    if (!previousRow.isNull()) {
        for (const std::unique_ptr<TextTableCell>& each : previousRow->cells) {
            const QPointer<TextTableCell> origin = each->origin;
            above.push_back(
                TableColumnFit::AboveCell {each->column, each->columns, each->width,
                                           !origin.isNull() && table->rowIndex - origin->rowIndex < origin->rowspan});
        }
    }
    const std::vector<int32_t> cellWidths = TableColumnFit::rowWidths(rowCells, above, columnWidths, tableWidth);
    std::size_t cellIndex = 0;

    TextTableCell* cell = nullptr; // the open cell
    int32_t x = 0; // the open cell's left edge, from the table's left
    int32_t column = 0;
    int32_t p = 0; // where the next content goes in the cell's current line
    int32_t h = 0; // the height of the cell's current line
    int32_t finished = 0; // the summed height of the cell's finished lines
    int32_t room = 0;
    std::vector<TextTableCell*> spanning;
    // The lines of each cell as pagination counts them (TableRowSplit), each with its index in the cell's lines.
    // On a row cut before, the lines before the part shown are only counted (`skipped`): `lines` starts with the
    // part's first one.
    struct CountedLines
    {
        TextTableCell* cell = nullptr;
        std::vector<TableRowSplit::Line> lines;
        std::vector<std::size_t> indexes;
        std::size_t skipped = 0;
        bool passed = false; // the lines after the part were passed over
    };
    std::vector<CountedLines> counted;
    std::vector<int32_t> cellStarts; // the element each cell opens with
    // The part shown of a row cut before: the elements of each of its cells the part shows, from the element its
    // first line in the part starts with to before the one its first line after the part starts with.
    const bool knownCut = cutFits(m_rowCut, *row) && !m_rowCut.parts.empty();
    std::size_t knownPart = 0;
    while (knownCut && knownPart + 1 < m_rowCut.parts.size()
           && m_rowCut.parts[knownPart + 1].startElement <= startElement) {
        ++knownPart;
    }
    const auto shownInPart = [&](int32_t e) {
        if (!knownCut || counted.empty()) {
            return true;
        }
        const std::size_t c = counted.size() - 1;
        const TableRowSplit::Part& part = m_rowCut.parts[knownPart];
        if (c >= m_rowCut.lines.size() || c >= part.first.size()) {
            return true;
        }
        const std::vector<TableRowSplit::Line>& lines = m_rowCut.lines[c];
        const int32_t from = part.first[c] < lines.size() ? lines[part.first[c]].element : INT32_MAX;
        const int32_t to = part.end[c] < lines.size() ? lines[part.end[c]].element : INT32_MAX;
        return e >= from && e < to;
    };
    int32_t lineStart = -1; // the element the open cell's current line starts with; -1 while it holds nothing
    const auto countLine = [&](int32_t lineHeight, int32_t element) {
        counted.back().lines.push_back(TableRowSplit::Line {lineHeight, element});
        counted.back().indexes.push_back(cell->lines.size() - 1);
    };

    // Cells of the previous row that span down into this one get a continuation cell here.
    const auto addContinuations = [&]() {
        // (Looked up by grid column: a cell spanning columns stands for all of them.)
        while (!previousRow.isNull()) {
            const auto found = std::find_if(previousRow->cells.begin(), previousRow->cells.end(),
                                            [column](const std::unique_ptr<TextTableCell>& each) {
                                                return each != nullptr && each->column == column;
                                            });
            if (found == previousRow->cells.end()) {
                break;
            }
            TextTableCell* above = found->get();
            const QPointer<TextTableCell> origin = above->origin;
            if (origin.isNull() || table->rowIndex - origin->rowIndex >= origin->rowspan) {
                break;
            }
            TextTableCell* continuation = table->addCell();
            continuation->rowIndex = table->rowIndex;
            continuation->width = origin->width;
            continuation->origin = origin;
            continuation->style = origin->style;
            continuation->column = above->column;
            continuation->columns = above->columns;
            spanning.push_back(above);
            x += above->width;
            column += std::max(above->columns, 1);
        }
    };
    // The characters of the open cell's current line (its areas, in order), with their heights, for the
    // line-break rule.
    std::vector<LineBreakRule::Item> ruleLine;
    std::vector<int32_t> ruleHeights;
    const auto newCellLine = [&]() {
        if (cell != nullptr) {
            cell->lines.emplace_back();
        }
        ruleLine.clear();
        ruleHeights.clear();
        lineStart = -1;
    };
    const auto wrapCellLine = [&]() {
        finished += kCellPadding + h;
        countLine(h, lineStart);
        p = kCellPadding;
        cell->contentHeight += h + kCellPadding;
        newCellLine();
    };
    // On a row cut before, the open cell's lines outside the part shown are not laid out again, nor copied or
    // walked through: the cut counted them, and their elements are passed over. They get no cell lines of their
    // own (the part keeps only its own lines): a long cell would otherwise make thousands of empty lines, and count
    // them again, on every page of its row.
    const auto knownLines = [&]() -> const std::vector<TableRowSplit::Line>* {
        const std::size_t c = counted.size() - 1;
        if (!knownCut || counted.empty() || c >= m_rowCut.lines.size() || c >= m_rowCut.parts[knownPart].first.size()) {
            return nullptr;
        }
        return &m_rowCut.lines[c];
    };
    // The open cell's lines before `first` (the part's first) belong to earlier parts; the ones after the part to
    // later ones: the cell's current line is left empty.
    const auto passKnownLines = [&](std::size_t first) {
        if (first > 0) {
            counted.back().skipped = std::min(first, knownLines()->size());
        }
        ruleLine.clear();
        ruleHeights.clear();
        lineStart = -1;
        p = kCellPadding;
        h = 0;
    };
    // The element of the next cell at or after `from`, or the row's end.
    const auto nextCell = [&](int32_t from) {
        if (knownCut && m_rowCut.cellStarts.size() == m_rowCut.lines.size()) {
            // Where each cell opens is known from the row laid out whole.
            const auto found = std::lower_bound(m_rowCut.cellStarts.begin(), m_rowCut.cellStarts.end(), from);
            return found == m_rowCut.cellStarts.end() ? count : *found;
        }
        for (int32_t j = from; j < count; ++j) {
            const QPointer<TextElement> each = row->getParagraphElement(j);
            if (!each.isNull() && each->getKind() == TextElement::kControl
                && isCellCode(static_cast<const TextControlElement*>(each.data())->code)) {
                return j;
            }
        }
        return count;
    };

    for (int32_t i = 2; i < count; ++i) {
        if (cell != nullptr && knownLines() != nullptr) {
            const std::size_t end = m_rowCut.parts[knownPart].end[counted.size() - 1];
            const std::size_t done = counted.back().skipped + counted.back().lines.size();
            if (!counted.back().passed && done >= end && done < knownLines()->size()) {
                // The open cell's lines of the part are laid out: the rest of the cell belongs to later parts.
                counted.back().passed = true;
                passKnownLines(0);
                i = nextCell(i) - 1;
                continue;
            }
        }
        const QPointer<TextElement> element = row->getParagraphElement(i);
        if (element.isNull() || element->getKind() == TextElement::kStyle) {
            continue;
        }
        if (element->getKind() == TextElement::kControl) {
            const int32_t code = static_cast<const TextControlElement*>(element.data())->code;
            if (isCellCode(code)) {
                addContinuations();
                if (cell != nullptr && lineStart >= 0) {
                    countLine(h, lineStart);
                }
                if (cell != nullptr) {
                    x += cell->width;
                    cell->contentHeight += h;
                    if (cell->rowspan > 0) {
                        h = 0;
                    }
                }
                table->height = std::max(table->height, finished + h);
                cell = table->addCell();
                cell->rowIndex = table->rowIndex;
                counted.push_back(CountedLines {cell, {}, {}, 0, false});
                cellStarts.push_back(i);
                newCellLine();
                // The cell's style element follows its control element; a cell without one keeps no style and
                // its first character stays content.
                const QPointer<TextElement> styleElement = row->getParagraphElement(i + 1);
                if (!styleElement.isNull() && styleElement->getKind() == TextElement::kStyle) {
                    cell->style = styleElement->getTextStyle();
                    ++i;
                }
                const QTTextStyle* cellStyle = cell->style.data();
                cell->column = column;
                if (cellStyle != nullptr && cellStyle->colspan > 0) {
                    column = std::max(column, std::min(column + cellStyle->colspan - 1, columns - 1));
                }
                cell->width = cellIndex < cellWidths.size() ? cellWidths[cellIndex] : 0;
                ++cellIndex;
                if (cellStyle != nullptr && cellStyle->rowspan > 0) {
                    cell->origin = cell;
                    cell->rowspan = cellStyle->rowspan;
                    spanning.push_back(cell);
                }
                room = cell->width - kCellPadding;
                p = kCellPadding;
                ++column;
                cell->columns = column - cell->column;
                h = 0;
                finished = 0;
                if (knownLines() != nullptr) {
                    // The cell's lines before the part belong to earlier parts: the part starts on a line of its
                    // own, laid out from its first element as the whole cell was.
                    const std::vector<TableRowSplit::Line>& known = *knownLines();
                    const std::size_t first = m_rowCut.parts[knownPart].first[counted.size() - 1];
                    if (first > 0) {
                        passKnownLines(first);
                        i = first < known.size() ? known[first].element - 1 : nextCell(i + 1) - 1;
                    }
                }
            } else if (code == kParagraph && cell != nullptr) {
                p = kCellPadding;
                if (h != 0) {
                    finished += kCellPadding + h;
                    cell->contentHeight += h + kCellPadding;
                    countLine(h, lineStart);
                    h = 0;
                }
                newCellLine();
            } else if (code == kLineBreak && cell != nullptr) {
                // A line break ends the cell's line; a line it ends with nothing on it is as high as the text.
                if (h == 0) {
                    h = m_config.textSize;
                    cell->blankLines.push_back(cell->lines.size() - 1);
                }
                countLine(h, lineStart >= 0 ? lineStart : i);
                finished += kCellPadding + h;
                cell->contentHeight += h + kCellPadding;
                p = kCellPadding;
                h = 0;
                newCellLine();
            }
            continue;
        }
        if (cell == nullptr) {
            continue; // content before the first cell has nowhere to go
        }
        const Position position(row->blockIndex, row->paragraphIndex, i);
        if (element->getKind() == TextElement::kImage) {
            auto* image = static_cast<TextImageElement*>(element.data());
            if (displaySize(*image).width == 0 && displaySize(*image).height == 0) {
                continue; // a picture that did not load shows nothing and takes no room, as pagination counts it
            }
            // Drawn no wider than what its cell's line leaves it and no higher than a row on a page may be, as
            // pagination counts it; one that does not fit after the text on its line at the size a line of its own
            // would give it starts a line of its own.
            const int32_t mostHeight = m_config.readHeight - kCellPadding - kRowExtraHeight;
            if (lineStart >= 0
                && p + PictureLineHeight::inCellSize(displaySize(*image), room - kCellPadding, mostHeight).width
                    > room) {
                wrapCellLine();
                h = 0;
            }
            const ImageSize size = PictureLineHeight::inCellSize(displaySize(*image), room - p, mostHeight);
            auto* area = new ElementArea;
            area->init(position, image, x + p, x + p + size.width);
            area->areaWidth = size.width;
            area->areaHeight = size.height;
            cell->lines.back().emplace_back(area);
            h = std::max(h, area->areaHeight);
            if (lineStart < 0) {
                lineStart = i;
            }
            wrapCellLine(); // a picture ends its line
            h = 0;
            continue;
        }
        if (element->getKind() != TextElement::kWord) {
            continue;
        }
        auto* word = static_cast<TextWordElement*>(element.data());
        const int32_t wordPx = m_readService->getFontPixelSize(word->style);
        const bool wide = word->charClass == TextWordElement::kWideChar;
        int32_t width = 0;
        int32_t height = wordPx;
        WordMeasure how;
        if (wide) {
            width = wordPx;
            height = wordPx > 0 ? wordPx : m_config.textSize;
        } else {
            width = measureWord(*row, i, *word, wordPx, &how);
        }
        LineBreakRule::Item text
            = LineBreakRule::character(i, word->text, wide, width + (wide ? m_config.wordSpace : 0));
        bool droppedHere = false;
        while (p + width > room) {
            // The line breaks where a paragraph's would: it keeps its first areas, the rest move on to the next
            // line (a blank that does not fit is dropped). When the character does not fit after what moved on
            // either, that line breaks again: a line never holds more than fits it, however it started.
            const LineBreakRule::Break cut = m_breakRule.breakBefore(ruleLine, text);
            if (cut.overflowStays) {
                break;
            }
            {
                const bool dropped = cut.nextElement > i;
                if (dropped && ruleLine.empty()) {
                    droppedHere = true;
                    break;
                }
                const auto kept = static_cast<std::ptrdiff_t>(cut.kept);
                LineBreakRule::markAfterDigit(&ruleLine, cut.kept, &text);
                const int32_t keptHeight
                    = kept > 0 ? *std::max_element(ruleHeights.begin(), ruleHeights.begin() + kept) : 0;
                finished += kCellPadding + keptHeight;
                cell->contentHeight += keptHeight + kCellPadding;
                countLine(keptHeight, lineStart);
                std::vector<QPointer<ElementArea>>& ending = cell->lines.back();
                const std::vector<QPointer<ElementArea>> moved(ending.begin() + kept, ending.end());
                ending.erase(ending.begin() + kept, ending.end());
                const std::vector<LineBreakRule::Item> movedText(ruleLine.begin() + kept, ruleLine.end());
                const std::vector<int32_t> movedHeights(ruleHeights.begin() + kept, ruleHeights.end());
                newCellLine();
                p = kCellPadding;
                h = 0;
                for (std::size_t k = 0; k < moved.size(); ++k) {
                    if (!moved[k].isNull()) {
                        const int32_t shift = x + p - moved[k]->left;
                        moved[k]->left += shift;
                        moved[k]->right += shift;
                    }
                    cell->lines.back().push_back(moved[k]);
                    ruleLine.push_back(movedText[k]);
                    ruleHeights.push_back(movedHeights[k]);
                    p += movedText[k].width;
                    h = std::max(h, movedHeights[k]);
                }
                lineStart = movedText.empty() ? -1 : movedText.front().element;
                if (dropped) {
                    droppedHere = true;
                    break;
                }
            }
        }
        if (droppedHere) {
            continue;
        }
        if (!shownInPart(i)) {
            // A word of another part of a row cut over pages: it takes its room, but gets no area.
            cell->lines.back().emplace_back();
            ruleLine.push_back(text);
            ruleHeights.push_back(height);
            h = std::max(h, height);
            p += text.width;
            if (lineStart < 0) {
                lineStart = i;
            }
            continue;
        }
        auto* area = new ElementArea;
        area->init(position, word, x + p, x + p + width);
        area->wide = wide;
        area->latinFace = how.latinFace;
        area->kerning = static_cast<int8_t>(std::max(how.kerning, -127));
        cell->lines.back().emplace_back(area);
        if (lineStart < 0) {
            lineStart = i;
        }
        ruleLine.push_back(text);
        ruleHeights.push_back(height);
        h = std::max(h, height);
        p += text.width;
    }
    if (cell == nullptr) {
        return 0;
    }

    if (lineStart >= 0) {
        countLine(h, lineStart);
    }
    cell->contentHeight += h;
    int32_t paddings = 0;
    if (const QTTextStyle* lastStyle = cell->style.data()) {
        paddings = positiveLengthToPixel(lastStyle->paddingTop, m_config.textSize)
            + positiveLengthToPixel(lastStyle->paddingBottom, m_config.textSize);
    }
    table->height = std::max(table->height, finished + paddings + h) + kRowExtraHeight;
    addContinuations();
    // A row cut before keeps its cells' line counts of when it was laid out whole.
    const auto lineCount = [&](const TextTableCell* each) {
        for (std::size_t c = 0; knownCut && c < counted.size() && c < m_rowCut.lineCounts.size(); ++c) {
            if (counted[c].cell == each) {
                return m_rowCut.lineCounts[c];
            }
        }
        return each->lines.size();
    };
    for (const std::unique_ptr<TextTableCell>& each : table->cells) {
        if (lineCount(each.get()) == 1 && !each->style.isNull()) {
            each->style->textAlign = kAlignCenter; // a one-line cell is centred, whatever its style says
        }
    }
    if (knownCut || table->height > m_config.readHeight) {
        // Taller than a page: the row is cut as pagination cut it, and the page shows the part that starts at or
        // before `startElement`.
        if (!knownCut) {
            std::vector<std::vector<TableRowSplit::Line>> lines;
            lines.reserve(counted.size());
            for (const CountedLines& each : counted) {
                lines.push_back(each.lines);
            }
            std::vector<std::size_t> lineCounts;
            lineCounts.reserve(counted.size());
            for (const CountedLines& each : counted) {
                lineCounts.push_back(each.cell->lines.size());
            }
            const int32_t firstRoom = rowFirstRoom(*row);
            std::vector<TableRowSplit::Part> cut
                = TableRowSplit::split(lines, firstRoom, m_config.readHeight, kCellPadding, kRowExtraHeight);
            m_rowCut = RowCut {row->blockIndex,  row->paragraphIndex, m_config.readWidth,    m_config.readHeight,
                               firstRoom,        m_config.textSize,   m_config.wordSpace,    m_fontName,
                               std::move(lines), std::move(cut),      std::move(lineCounts), std::move(cellStarts)};
        }
        const std::vector<TableRowSplit::Part>& parts = m_rowCut.parts;
        std::size_t shown = 0;
        while (shown + 1 < parts.size() && parts[shown + 1].startElement <= startElement) {
            ++shown;
        }
        if (!parts.empty()) {
            for (std::size_t c = 0; c < counted.size(); ++c) {
                // (Counted from the first line `lines` holds.)
                const std::size_t skipped = counted[c].skipped;
                const std::size_t first = parts[shown].first[c];
                const std::size_t end = parts[shown].end[c];
                keepCellLines(counted[c].cell, counted[c].lines, counted[c].indexes,
                              first > skipped ? first - skipped : 0, end > skipped ? end - skipped : 0);
            }
            table->height = parts[shown].height;
            *nextElement = shown + 1 < parts.size() ? parts[shown + 1].startElement : count;
        }
    }
    for (TextTableCell* each : spanning) {
        if (!each->origin.isNull()) {
            each->origin->height += table->height;
        }
    }
    tableRows.emplace_back(table);
    return table->height;
}

int32_t TextPageService::fontDescent(int32_t pixelSize) const
{
    const int32_t size = std::max(pixelSize, 1);
    const auto known = m_descents.find(size);
    if (known != m_descents.end()) {
        return known->second;
    }
    QFont font;
    if (!m_fontName.isEmpty()) {
        font.setFamily(m_fontName);
    }
    font.setPixelSize(size);
    const int32_t descent = QFontMetrics(font).descent();
    m_descents.emplace(size, descent);
    return descent;
}

void TextPageService::arrangeTableRowCoordinate(int32_t xOffset, TextLine* line)
{
    if (line == nullptr || line->table == nullptr) {
        return;
    }
    const TextTable& table = *line->table;
    const int32_t baseX = m_config.leftRightSpace + xOffset + table.left;
    int32_t edge = 0; // the right edge of the cells so far, from the table's left (as if it read left to right)
    for (const std::unique_ptr<TextTableCell>& cell : line->table->cells) {
        if (cell->isContinuation()) {
            edge += cell->origin->width;
            continue;
        }
        // The cell's room from the table's left as the row was laid out, and how far its areas move from there:
        // in a table read right to left the room is mirrored in the table's width.
        const int32_t cellLeft = edge;
        edge += cell->width;
        const int32_t mirror = table.rightToLeft ? table.width - cellLeft - edge : 0;
        cell->x = baseX + cellLeft + mirror;
        cell->y = line->top;
        if (cell->origin.isNull()) {
            cell->height = line->height - line->top;
        }
        const int32_t v = (cell->height - cell->contentHeight - kRowExtraHeight) / 2;
        int32_t t = cell->y + kCellPadding;
        int32_t align = cell->style.isNull() ? 0 : cell->style->textAlign;
        if (cell->rightToLeft && (align == kAlignLeft || align == kAlignRight)) {
            align = align == kAlignLeft ? kAlignRight : kAlignLeft; // a line read right to left starts at the right
        }
        QPointer<ElementArea> previous; // the cell's area before, across its lines
        for (std::size_t index = 0; index < cell->lines.size(); ++index) {
            const std::vector<QPointer<ElementArea>>& cellLine = cell->lines[index];
            // The room the line takes (its areas may have changed places: orderCells).
            int32_t low = INT32_MAX;
            int32_t high = INT32_MIN;
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull()) {
                    low = std::min(low, area->left);
                    high = std::max(high, area->right);
                }
            }
            int32_t shift = mirror;
            const int32_t free = low <= high ? (edge - kCellPadding) - high : 0;
            if (free < 0) {
                // A line wider than its cell (a character or picture wider than the cell's room) keeps its end at
                // the cell before: moved past it, it would be drawn over that cell and past the text area's margin
                // (the left one, or the right one in a table read right to left).
                shift += table.rightToLeft ? free : 0;
            } else if (align != kAlignLeft) {
                shift += align == kAlignRight ? free : free / 2;
            }
            int32_t lineHeight = 0;
            if (std::find(cell->blankLines.begin(), cell->blankLines.end(), index) != cell->blankLines.end()) {
                lineHeight = m_config.textSize;
            }
            for (const QPointer<ElementArea>& area : cellLine) {
                if (area.isNull()) {
                    continue;
                }
                area->left += baseX + shift;
                area->right += baseX + shift;
                if (free < 0) {
                    // What passes the cell is cut off at its edge (PagePaintService::paintTR draws it cut there):
                    // the next cell's words stand where they stand, and nothing passes the text area's margin.
                    area->left = std::clamp(area->left, cell->x, cell->x + cell->width);
                    area->right = std::clamp(area->right, area->left, cell->x + cell->width);
                }
                area->top = v + t;
                if (!area->element.isNull() && area->element->getKind() == TextElement::kImage) {
                    area->bottom = area->top + area->areaHeight;
                    lineHeight = std::max(lineHeight, area->areaHeight);
                } else {
                    const int32_t px = m_readService->getFontPixelSize(area->getTextStyle());
                    area->bottom = area->top + px;
                    area->baseline = area->bottom - fontDescent(px);
                    lineHeight = std::max(lineHeight, px);
                }
                // A cell's words are found, selected and marked as a line's are: through the spread's area map and
                // the chain of areas (which stays within the cell).
                link(previous, area.data());
                previous = area;
                registerArea(area.data());
            }
            t += kCellPadding + lineHeight;
        }
    }
}

bool TextPageService::isPageOver(const Position& limit, const Position& cursor)
{
    if (limit == cursor) {
        return true;
    }
    if (limit.getBlockIndex() != cursor.getBlockIndex() || limit.getParagraphIndex() != cursor.getParagraphIndex()) {
        return false;
    }
    if (cursor.getElementIndex() >= limit.getElementIndex()) {
        return true;
    }
    // A limit on the paragraph's control or style element stands for the paragraph's start.
    return cursor.getElementIndex() == 0 && (limit.getElementIndex() == 1 || limit.getElementIndex() == 2);
}

bool TextPageService::finalPageEnd(Position* end)
{
    ParseFinishData* results = m_readService->getParseFinishData();
    if (results == nullptr) {
        return false;
    }
    for (int32_t block = results->getHtmlFileCount() - 1; block >= 0; --block) {
        const int32_t count = results->getParagraphCount(block);
        if (count <= 0) {
            if (m_debug) {
                log(QStringLiteral("preparePageByPageIndex  paragraphCount 0 blockIndex ") + QString::number(block));
            }
            continue;
        }
        *end = Position(block, count - 1, 0);
        if (m_debug) {
            log(QStringLiteral("preparePageByPageIndex load final page endPosition number : ")
                + QString::number(end->getCurrentNumber()));
        }
        const TextParagraphService* last = m_readService->getTextParagraphService(*end);
        if (last == nullptr) {
            log(QStringLiteral("preparePageByPageIndex service is null !!"));
            return false;
        }
        // One past the last element, so that the last element is laid out.
        end->setElementIndex(last->getParagraphElementCount());
        if (m_debug) {
            log(QStringLiteral("preparePageByPageIndex load final page endPosition end number : ")
                + QString::number(end->getCurrentNumber()));
        }
        return true;
    }
    log(QStringLiteral("preparePageByPageIndex no block has a paragraph"));
    return false;
}

bool TextPageService::prepareSinglePage(TextPagePair* spread)
{
    const PageIndexRecord* record = m_readService->getPageIndexRecord();
    if (record == nullptr) {
        refreshReadAreaConfig();
        return false;
    }
    return prepareSinglePage(spread, *record);
}

bool TextPageService::prepareSinglePage(TextPagePair* spread, const PageIndexRecord& shown)
{
    refreshReadAreaConfig();
    const PageIndexRecord* record = &shown;
    ParseFinishData* results = m_readService->getParseFinishData();
    Position start = kInvalidPosition;
    Position end = kInvalidPosition;
    if (spread == nullptr || results == nullptr || isNoPage(record->firstPage)) {
        return false;
    }
    const SpreadInLayout laying(&m_spread, spread);
    results->getPageStartPosition(record->firstPage, &start);
    // Without a next page this is the book's last page: the end stays invalid, and the page runs to the end of the
    // last paragraph, past blocks without paragraphs, as in a spread. Such a page may itself lie on a block
    // without paragraphs (after the last text), so its start is not compared with that end.
    if (!isNoPage(record->secondPage)) {
        results->getPageStartPosition(record->secondPage, &end);
        if (start > end) {
            log(QStringLiteral("   startPosition->getCurrentNumber() > endPosition->getCurrentNumber()"));
            return false;
        }
    }
    const bool ok = preparePageByPageIndex(&spread->leftPage, spread, start, end, QPointer<ElementArea>());
    if (m_debug) {
        log(QStringLiteral("arrangeElement page start"));
    }
    arrangePage(0, &spread->leftPage);
    if (m_debug) {
        log(QStringLiteral("arrangeElement page end"));
    }
    return ok;
}

bool TextPageService::prepareDoublePage(TextPagePair* spread)
{
    const PageIndexRecord* record = m_readService->getPageIndexRecord();
    if (record == nullptr) {
        refreshReadAreaConfig();
        return false;
    }
    return prepareDoublePage(spread, *record);
}

bool TextPageService::prepareDoublePage(TextPagePair* spread, const PageIndexRecord& shown)
{
    static const QString tag = QStringLiteral("TextPageService::prepareDoublePage");
    refreshReadAreaConfig();
    const PageIndexRecord* record = &shown;
    ParseFinishData* results = m_readService->getParseFinishData();
    if (spread == nullptr || results == nullptr) {
        return false;
    }
    const SpreadInLayout laying(&m_spread, spread);
    const PageAddress none;
    if (record->firstPage == none) {
        log(tag + QStringLiteral(" pageIndexLeft is -1"));
        return false;
    }
    if (m_debug) {
        log(tag + QStringLiteral(" left page start "));
    }
    Position start = kInvalidPosition;
    Position end = kInvalidPosition;
    results->getPageStartPosition(record->firstPage, &start);
    if (record->secondPage != none) {
        results->getPageStartPosition(record->secondPage, &end);
    }
    const bool leftOk = preparePageByPageIndex(&spread->leftPage, spread, start, end, QPointer<ElementArea>());
    if (m_debug) {
        log(tag + QStringLiteral(" left page finish "));
        log(tag + QStringLiteral(" right page start "));
    }

    bool rightOk = false;
    if (record->secondPage.blockIndex != -1 && record->secondPage.pageIndex != -1) {
        end = kInvalidPosition;
        if (record->thirdPage != none) {
            results->getPageStartPosition(record->thirdPage, &end);
        }
        start = kInvalidPosition;
        results->getPageStartPosition(record->secondPage, &start);
        if (start.getCurrentNumber() < 0) {
            log(tag + QStringLiteral(" startPosition->getCurrentNumber() < 0"));
        }
        // The right page continues the chain of word areas when it starts inside the left page's last paragraph.
        QPointer<ElementArea> lastArea;
        if (!spread->leftPage.lines.empty() && !spread->leftPage.lines.back().isNull()) {
            lastArea = spread->leftPage.lines.back()->lastArea();
        }
        rightOk = preparePageByPageIndex(&spread->rightPage, spread, start, end, lastArea);
    }
    if (m_debug) {
        log(tag + QStringLiteral(" right page finish "));
        log(tag + QStringLiteral(" arrangeElement start"));
    }
    if (leftOk) {
        if (m_debug) {
            log(tag + QStringLiteral(" arrangeElement left page start"));
        }
        arrangePage(0, &spread->leftPage);
        if (m_debug) {
            log(tag + QStringLiteral(" arrangeElement left page end"));
        }
    }
    if (rightOk) {
        if (m_debug) {
            log(tag + QStringLiteral(" arrangeElement right page start"));
        }
        arrangePage(m_config.screenWidth, &spread->rightPage);
    }
    if (m_debug) {
        log(tag + QStringLiteral(" arrangeElement end"));
    }
    return leftOk || rightOk;
}

bool TextPageService::preparePageByPageIndex(TextPage* page, TextPagePair* /*spread*/, const Position& start,
                                             const Position& end, QPointer<ElementArea> lastArea)
{
    static const QString tag = QStringLiteral("preparePageByPageIndex ");
    if (page == nullptr) {
        return false;
    }
    if (m_debug) {
        log(tag + QStringLiteral("startPosition : ") + QString::number(start.getCurrentNumber()));
        log(tag + QStringLiteral("endPosition : ") + QString::number(end.getCurrentNumber()));
    }
    if (start.isInvalid()) {
        log(tag + QStringLiteral("startPosition == nullptr"));
        return false;
    }
    Position limit = end;
    if (end.isInvalid()) {
        if (m_debug) {
            log(tag + QStringLiteral("isFinalPage is true;"));
            log(tag + QStringLiteral("load final page endPosition start"));
        }
        if (!finalPageEnd(&limit)) {
            return false;
        }
    }
    TextParagraphService* first = m_readService->getTextParagraphService(start);
    if (first == nullptr) {
        return false;
    }
    TextParagraphService* last = m_readService->getTextParagraphService(limit);
    if (last == nullptr) {
        return false;
    }
    page->startPosition.set(first, start.getElementIndex());
    page->endPosition.set(last, limit.getElementIndex());
    const bool ok = buildTextLineToPage(page, page->startPosition, page->endPosition, lastArea);
    if (!ok) {
        page->clear();
    }
    if (m_debug) {
        log(tag + QStringLiteral("preparePageByPageIndex end"));
    }
    return ok;
}

bool TextPageService::buildTextLineToPage(TextPage* page, const ParagraphPosition& start, const ParagraphPosition& end,
                                          QPointer<ElementArea> lastArea)
{
    static const QString tag = QStringLiteral("buildTextLineToPage ");
    // The page's end position is the cursor: when filling stops it holds where the next page's text begins.
    const ParagraphPosition limit = end;
    ParagraphPosition& cursor = page->endPosition;
    cursor.copyFrom(start);
    if (!lastArea.isNull()
        && (lastArea->getBlockIndex() != cursor.getBlockIndex()
            || lastArea->getParagraphIndex() != cursor.getParagraphIndex())) {
        lastArea = nullptr; // the page starts a new paragraph: no chain to continue
    }
    columnWidths.clear();
    page->usedHeight = 0;
    int32_t e = cursor.getElementIndex();
    if (isPageOver(limit, cursor)) {
        if (m_debug) {
            log(tag + QStringLiteral("isPageOver 1 ") + cursor.dump());
            log(tag + QStringLiteral("buildTextLineToPage end "));
        }
        return true;
    }
    ParseFinishData* results = m_readService->getParseFinishData();
    for (;;) {
        TextParagraphService* paragraph = cursor.paragraph.data();
        if (paragraph == nullptr) {
            return false;
        }
        const int32_t count = paragraph->getParagraphElementCount();
        while (e < count) {
            std::unique_ptr<TextLine> line = buildTextLine(page, lastArea, paragraph, limit, e);
            if (line != nullptr && stylesOnlyToLimit(*line, *paragraph, limit, e)) {
                // The line the page's end cuts holds nothing but the records before the next page's first element
                // (pagination started that page right after them): it takes no room on this page.
                e = limit.getElementIndex();
                cursor.setElementIndex(e);
            } else if (line != nullptr
                       && lastBreakLineOffPage(*page, *line, *paragraph, page->usedHeight, m_config.readHeight)) {
                // The paragraph ends with the line its last break ends: its bottom margin stands below that line,
                // and what follows stands below it where it fits.
                TextLine& before = *page->lines.back();
                before.marginBottom = line->marginBottom;
                before.height += line->marginBottom;
                page->usedHeight += line->marginBottom;
                e = std::max(line->nextElement, e + 1);
                cursor.setElementIndex(e);
            } else if (line != nullptr) {
                // Always advance, so that a line ending where it began cannot repeat for ever.
                e = std::max(line->nextElement, e + 1);
                if (line->table == nullptr && e < count && controlCodeAt(*paragraph, 0) == kPreformatted) {
                    // Another line of the same preformatted text follows: it stands at the book's line height.
                    line->spacingBelow = PreformattedLineSpacing::between(m_readService->getFontPixelSize(line->style),
                                                                          line->lineGap, m_config.lineSpace);
                }
                page->usedHeight += line->height;
                if (line->table == nullptr) {
                    page->usedHeight += spacingBelow(*line);
                    // The spacing the arrangement sets between a table's last row and the line after it.
                    const bool afterRow
                        = !page->lines.empty() && !page->lines.back().isNull() && page->lines.back()->table != nullptr;
                    if (afterRow) {
                        page->usedHeight += line->hardBreak ? kRowToBreakSpace : m_config.lineSpace;
                    }
                }
                cursor.setElementIndex(e);
                lastArea = line->lastArea();
                page->appendLine(std::move(line));
            } else {
                e = count; // nothing more of this paragraph to lay out
                cursor.setElementIndex(count);
            }
            if (isPageOver(limit, cursor)) {
                if (m_debug) {
                    log(tag + QStringLiteral("isPageOver 2 ") + cursor.dump());
                    log(tag + QStringLiteral("buildTextLineToPage end isPageOver is true in while ! "));
                }
                return true;
            }
        }
        if (limit.getBlockIndex() == cursor.getBlockIndex() && limit.getParagraphIndex() == cursor.getParagraphIndex()
            && cursor.getElementIndex() == count && limit.getElementIndex() > cursor.getElementIndex()) {
            if (m_debug) {
                log(tag + QStringLiteral("isPageOver 3 ") + cursor.dump());
            }
            break;
        }
        if (isPageOver(limit, cursor)) {
            if (m_debug) {
                log(tag + QStringLiteral("isPageOver 4 ") + cursor.dump());
            }
            break;
        }
        lastArea = nullptr;
        if (cursor.isParagraphEnd()) {
            const int32_t block = cursor.getBlockIndex();
            const int32_t index = cursor.getParagraphIndex();
            if (results != nullptr && index + 1 < results->getParagraphCount(block)) {
                cursor.setParagraphIndex(index + 1);
            } else if (results == nullptr || block + 1 >= results->getHtmlFileCount()) {
                if (m_debug) {
                    log(tag + QStringLiteral("isPageOver 5 ") + cursor.dump());
                }
                break; // the end of the book
            } else {
                cursor.setBlockIndex(block + 1);
                cursor.setParagraphIndex(0);
            }
        }
        cursor.setElementIndex(0);
        TextParagraphService* next = m_readService->getTextParagraphService(cursor);
        if (next == nullptr) {
            return false;
        }
        cursor.set(next, 0);
        if (isPageOver(limit, cursor)) {
            if (m_debug) {
                log(tag + QStringLiteral("isPageOver 6") + cursor.dump());
            }
            break;
        }
        e = 0;
    }
    if (m_debug) {
        log(tag + QStringLiteral("buildTextLineToPage end "));
    }
    return true;
}

void TextPageService::arrangePage(int32_t xOffset, TextPage* page)
{
    if (page == nullptr) {
        return;
    }
    arrangeTextLines(xOffset, page->lines);
    arrangeTextLinePortraitCoordinate(page);
    arrangeElementAreaPortraitCoordinate(xOffset, page);
    buildBlockRects(xOffset + m_config.leftRightSpace, page);
}

void TextPageService::arrangeTextLines(int32_t /*xOffset*/, const std::vector<QPointer<TextLine>>& lines)
{
    for (const QPointer<TextLine>& line : lines) {
        if (line.isNull()) {
            continue;
        }
        line->rightToLeft
            = line->table == nullptr && !line->paragraph.isNull() && paragraphLevel(*line->paragraph, line->style) == 1;
        handleAlignment(line.data());
        const bool rightRun = placeRightRun(line.data());
        const bool stretched = line->justified && !rightRun && isStretched(*line);
        if (stretched) {
            handleWordSpace(line.data());
        }
        orderLine(line.data());
        if (line->table != nullptr) {
            packCellWords(*line->table);
        } else if (line->reordered) {
            packJoinedWords(line.data(), stretched);
        }
        mirrorItemIndent(line.data());
    }
}

void TextPageService::mirrorItemIndent(TextLine* line)
{
    if (!line->rightToLeft || line->table != nullptr || line->style.isNull()
        || (line->style->listType == 0 && !line->style->itemParagraph)) {
        return;
    }
    const QTTextStyle& style = *line->style;
    const int32_t base = std::min(positiveLengthToPixel(style.fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
    const auto [leftInset, rightInset] = lineInsets(&style, base);
    const int32_t shift = rightInset - leftInset;
    if (shift == 0) {
        return;
    }
    const std::vector<ElementArea*> areas = liveAreas(*line);
    int32_t left = m_config.readWidth;
    int32_t right = 0;
    for (const ElementArea* area : areas) {
        left = std::min(left, area->left);
        right = std::max(right, area->right);
    }
    // Never past the column's edges (a line wider than its column keeps its place).
    const int32_t applied
        = shift < 0 ? std::max(shift, std::min(-left, 0)) : std::min(shift, std::max(m_config.readWidth - right, 0));
    for (ElementArea* area : areas) {
        shiftArea(area, applied);
    }
}

void TextPageService::packJoinedWords(TextLine* line, bool stretched)
{
    // The line is set again from its start edge (the right one for a paragraph read right to left; the other
    // for one set at the other edge); a centred one is centred again.
    const int32_t align = line->style.isNull() ? 0 : line->style->textAlign;
    const bool fromRight = line->rightToLeft ? align != kAlignLeft : align == kAlignRight;
    packJoinedAreas(liveAreas(*line), fromRight, stretched, align == kAlignCenter ? line->style.data() : nullptr);
}

void TextPageService::packCellWords(const TextTable& table)
{
    for (const std::unique_ptr<TextTableCell>& cell : table.cells) {
        if (cell == nullptr) {
            continue;
        }
        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
            std::vector<ElementArea*> areas;
            bool rightToLeft = false;
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull()) {
                    areas.push_back(area.data());
                    rightToLeft = rightToLeft || area->rightToLeft;
                }
            }
            // Towards the left, where the line was laid out from: the row's arrangement then aligns it in the cell
            // by the room its areas take (arrangeTableRowCoordinate).
            if (rightToLeft) {
                packJoinedAreas(areas, false, false, nullptr);
            }
        }
    }
}

void TextPageService::packJoinedAreas(const std::vector<ElementArea*>& areas, bool fromRight, bool stretched,
                                      const QTTextStyle* centredIn)
{
    // The letters of a word read right to left, drawn as one text (PagePaintService::drawRightToLeftWord joins
    // the same areas): null for anything else.
    const auto letterOf = [&areas](std::size_t i) -> const TextWordElement* {
        const TextWordElement* word = areas[i]->rightToLeft ? wordOf(*areas[i]) : nullptr;
        if (word == nullptr || word->text == " ") {
            return nullptr;
        }
        const BidiOrder::Class type = BidiOrder::classOf(word->text);
        return type == BidiOrder::kWS || type == BidiOrder::kS || type == BidiOrder::kB ? nullptr : word;
    };
    // The line from left to right in pieces: a joined word, or an area by itself.
    struct Piece
    {
        std::size_t first = 0;
        std::size_t end = 0; // areas[first, end) in the line's order
        int32_t left = 0;
        int32_t right = 0;
        int32_t width = 0; // the width it is drawn in
        bool blank = false;
    };
    std::vector<Piece> pieces;
    int32_t shrunk = 0;
    for (std::size_t i = 0; i < areas.size();) {
        Piece piece {i, i + 1, areas[i]->left, areas[i]->right, 0, false};
        const TextWordElement* opening = letterOf(i);
        std::string letters = opening != nullptr ? "\u200F" + opening->text : std::string();
        while (opening != nullptr && piece.end < areas.size()) {
            const TextWordElement* next = letterOf(piece.end);
            if (next == nullptr || next->style != opening->style || next->link != opening->link
                || areas[piece.end]->latinFace != areas[i]->latinFace) {
                break;
            }
            letters += next->text;
            piece.left = std::min(piece.left, areas[piece.end]->left);
            piece.right = std::max(piece.right, areas[piece.end]->right);
            ++piece.end;
        }
        piece.width = piece.right - piece.left;
        if (piece.end > i + 1) {
            // Measured as the painter draws it (between right-to-left marks, in the word's font); the room of its
            // letters measured one by one is mostly wider (Arabic letters join).
            letters += "\u200F";
            const int32_t fontPx = m_readService->getFontPixelSize(opening->style);
            TextWidthCache::Font* font = fontOf(opening->style.data(), fontPx, areas[i]->latinFace);
            const int32_t joined = font != nullptr ? TextWidthCache::textWidth(font, QString::fromStdString(letters))
                                                   : m_readService->getTextWidth(
                                                       fontPx, QString::fromStdString(letters),
                                                       familyOf(opening->style, areas[i]->latinFace),
                                                       !opening->style.isNull() && opening->style->bold,
                                                       !opening->style.isNull() && opening->style->italic);
            if (joined > 0 && joined < piece.width) {
                shrunk += piece.width - joined;
                piece.width = joined;
            }
        } else {
            const TextWordElement* word = wordOf(*areas[i]);
            piece.blank = word != nullptr && !areas[i]->wide && word->text == " ";
        }
        pieces.push_back(piece);
        i = piece.end;
    }
    if (shrunk == 0) {
        return;
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    // The areas are set again from the start edge, each piece in its new width, the room between pieces kept. A
    // stretched line gives the room its words no longer take to its blanks between words, so that it still meets
    // both edges of the column.
    if (fromRight) {
        std::reverse(pieces.begin(), pieces.end());
    }
    std::size_t firstInk = pieces.size();
    std::size_t lastInk = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].blank && pieces[k].right > pieces[k].left) {
            firstInk = std::min(firstInk, k);
            lastInk = k;
        }
    }
    int32_t blanks = 0;
    for (std::size_t k = firstInk; k < lastInk; ++k) {
        blanks += pieces[k].blank ? 1 : 0;
    }
    const bool spread = stretched && blanks > 0;
    const int32_t direction = fromRight ? 1 : -1; // towards the start edge
    int32_t moved = 0; // towards the start edge
    int32_t opened = 0;
    int32_t given = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        if (spread && piece.blank && k > firstInk && k < lastInk) {
            // The blank's share of the room given back, the first ones a pixel more each for the remainder.
            ++opened;
            const int32_t share = static_cast<int32_t>(static_cast<int64_t>(shrunk) * opened / blanks) - given;
            given += share;
            moved -= share;
        }
        const int32_t oldWidth = piece.right - piece.left;
        if (piece.end == piece.first + 1) {
            shiftArea(areas[piece.first], direction * moved);
            continue;
        }
        // The word's letters share its new width as they shared the old one, each in its place.
        const int32_t left = piece.left + direction * moved + (fromRight ? oldWidth - piece.width : 0);
        std::vector<ElementArea*> letters(areas.begin() + static_cast<std::ptrdiff_t>(piece.first),
                                          areas.begin() + static_cast<std::ptrdiff_t>(piece.end));
        std::sort(letters.begin(), letters.end(),
                  [](const ElementArea* a, const ElementArea* b) { return a->left < b->left; });
        for (ElementArea* letter : letters) {
            const int64_t from = letter->left - piece.left;
            const int64_t to = letter->right - piece.left;
            letter->left = left + static_cast<int32_t>(from * piece.width / std::max(oldWidth, 1));
            letter->right = left + static_cast<int32_t>(to * piece.width / std::max(oldWidth, 1));
        }
        moved += oldWidth - piece.width;
    }
    if (centredIn != nullptr && !spread) {
        // Centred again as handleAlignment centres it: its ink on the column its margins and paddings leave.
        int32_t left = INT32_MAX;
        int32_t right = INT32_MIN;
        for (const Piece& piece : pieces) {
            if (!piece.blank && piece.right > piece.left) {
                for (std::size_t i = piece.first; i < piece.end; ++i) {
                    left = std::min(left, areas[i]->left);
                    right = std::max(right, areas[i]->right);
                }
            }
        }
        const QTTextStyle& style = *centredIn;
        const int32_t base
            = std::min(positiveLengthToPixel(style.fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
        const auto [leftInset, rightInset] = lineInsets(&style, base);
        const int32_t shift = (leftInset + m_config.readWidth - rightInset - left - right) / 2;
        for (ElementArea* area : areas) {
            shiftArea(area, shift);
        }
    }
}

bool TextPageService::isStretched(const TextLine& line)
{
    if (!line.style.isNull()
        && (line.style->textAlign == kAlignLeft || line.style->textAlign == kAlignCenter
            || line.style->textAlign == kAlignRight)) {
        return false;
    }
    const int32_t kind = line.paragraph.isNull() ? -1 : controlCodeAt(*line.paragraph, 0);
    return kind < kFirstHeading || kind > kLastHeading;
}

void TextPageService::handleAlignment(TextLine* line)
{
    if (line == nullptr || line->style.isNull()) {
        return;
    }
    int32_t align = line->style->textAlign;
    if (line->rightToLeft && (align == kAlignLeft || align == kAlignRight)) {
        align = align == kAlignLeft ? kAlignRight : 0; // the line is mirrored afterwards
    }
    if (align != kAlignCenter && align != kAlignRight) {
        return;
    }
    // The text from its first area to its last one with ink (blanks at its end show nothing), set in the column
    // the paragraph's margins and paddings leave: a first-line indent does not count. A centred line is centred
    // without a run standing at its right edge (placeRightRun), and never reaches into the room that run takes.
    std::vector<ElementArea*> areas = liveAreas(*line);
    int32_t runWidth = -1; // the ink width of such a run
    if (align == kAlignCenter) {
        const auto run = areas.begin() + static_cast<std::ptrdiff_t>(rightRunStart(areas));
        auto inked = areas.end();
        while (inked != run && wordOf(**(inked - 1)) != nullptr && !(*(inked - 1))->wide
               && wordOf(**(inked - 1))->text == " ") {
            --inked;
        }
        if (inked != run) {
            runWidth = (*(inked - 1))->right - (*run)->left;
        }
        areas.erase(run, areas.end());
    }
    std::size_t shown = areas.size();
    // A mark hanging past the line's end stays past it: the line is aligned without it.
    const ElementArea* hanging = shown > 1 && areas.back()->hanging ? areas.back() : nullptr;
    if (hanging != nullptr) {
        --shown;
    }
    while (shown > 0 && wordOf(*areas[shown - 1]) != nullptr && !areas[shown - 1]->wide
           && wordOf(*areas[shown - 1])->text == " ") {
        --shown;
    }
    if (shown == 0) {
        return;
    }
    const QTTextStyle& style = *line->style;
    const int32_t base = std::min(positiveLengthToPixel(style.fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
    const auto [leftInset, rightInset] = lineInsets(&style, base);
    const int32_t columnLeft = leftInset;
    const int32_t columnRight = m_config.readWidth - rightInset;
    const int32_t left = areas.front()->left;
    const int32_t right = areas[shown - 1]->right;
    int32_t shift = align == kAlignCenter ? (columnLeft + columnRight - left - right) / 2 : columnRight - right;
    if (runWidth >= 0) {
        shift = std::min(shift, columnRight - runWidth - right);
    }
    if (hanging != nullptr) {
        // ... and no further right than the page's margin holds the mark.
        shift = std::min(shift, std::max(m_config.readWidth + m_config.leftRightSpace - hanging->right, 0));
    }
    // Text wider than the column the margins leave stays inside the page: the margins give way, on both sides of a
    // centred line (a character too wide for a narrow page in large text stands over the column's middle).
    const int32_t give = align == kAlignCenter && right - left > m_config.readWidth ? m_config.leftRightSpace : 0;
    shift = std::clamp(shift, std::min(-left - give, 0), std::max(m_config.readWidth + give - right, 0));
    if (shift == 0) {
        return;
    }
    for (ElementArea* area : areas) {
        shiftArea(area, shift);
    }
}

bool TextPageService::placeRightRun(TextLine* line)
{
    if (line == nullptr || line->table != nullptr) {
        return false;
    }
    const std::vector<ElementArea*> areas = liveAreas(*line);
    const std::size_t first = rightRunStart(areas);
    if (first == areas.size()) {
        return false;
    }
    // The run ends where its last area with ink ends (blanks after it show nothing).
    std::size_t shown = areas.size();
    while (shown > first && wordOf(*areas[shown - 1]) != nullptr && !areas[shown - 1]->wide
           && wordOf(*areas[shown - 1])->text == " ") {
        --shown;
    }
    if (shown == first) {
        return true;
    }
    int32_t columnRight = m_config.readWidth;
    if (const QTTextStyle* style = line->style.data()) {
        const int32_t base
            = std::min(positiveLengthToPixel(style->fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
        columnRight -= lineInsets(style, base).second;
    }
    const int32_t shift = columnRight - areas[shown - 1]->right;
    if (shift <= 0) {
        return true;
    }
    for (std::size_t i = first; i < areas.size(); ++i) {
        if (i < shown) {
            shiftArea(areas[i], shift);
        } else {
            // A blank after the run's last area with ink stays within the line.
            areas[i]->left = std::min(areas[i]->left + shift, columnRight);
            areas[i]->right = std::min(areas[i]->right + shift, columnRight);
        }
    }
    return true;
}

void TextPageService::handleWordSpace(TextLine* line)
{
    static const QString tag = QStringLiteral("handleWordSpace ");
    if (line == nullptr) {
        return;
    }
    std::vector<ElementArea*> areas = liveAreas(*line);
    // A mark hanging past the line's end stays past it: the line is stretched without it, and the mark follows its
    // last character.
    ElementArea* hanging = areas.size() > 1 && areas.back()->hanging ? areas.back() : nullptr;
    if (hanging != nullptr) {
        areas.pop_back();
    }
    if (areas.size() <= 1) {
        if (m_debug) {
            log(tag + QStringLiteral("size <= 1"));
        }
        return;
    }
    int32_t inset = 0;
    if (const QTTextStyle* style = line->style.data()) {
        const int32_t base
            = std::min(positiveLengthToPixel(style->fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
        inset = lineInsets(style, base).second;
    }
    const auto isBlank = [](const ElementArea* area) {
        const TextWordElement* word = wordOf(*area);
        return word != nullptr && !area->wide && word->text == " ";
    };
    // Blanks at the line's end show nothing: the last area with ink goes to the line's end.
    std::size_t shown = areas.size();
    while (shown > 0 && isBlank(areas[shown - 1])) {
        --shown;
    }
    const int32_t end = m_config.readWidth - inset;
    const int32_t free = shown > 0 ? end - areas[shown - 1]->right : 0;
    // The room opens before each blank and after each wide character; the gaps counted are those that move the
    // last area with ink, so that it ends exactly at the line's end.
    int32_t gaps = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        gaps += isBlank(areas[i]) ? 1 : 0;
        gaps += i + 1 < shown && areas[i]->wide ? 1 : 0;
    }
    if (gaps == 0) {
        if (m_debug) {
            log(tag + QStringLiteral("needCount == 0"));
        }
        return;
    }
    const int32_t each = free / gaps;
    const int32_t remainder = free % gaps;
    const int32_t extra = std::abs(remainder);
    int32_t shift = 0;
    int32_t opened = 0; // the gaps opened so far that took a pixel of the remainder
    int32_t applied = 0; // the shift of the last area with ink
    const auto open = [&]() {
        shift += each;
        opened = std::min(opened + 1, extra);
    };
    for (std::size_t i = 0; i < areas.size(); ++i) {
        ElementArea* area = areas[i];
        if (i >= shown) {
            // A blank after the last area with ink stays within the line.
            area->left = std::min(area->left + shift, end);
            area->right = std::min(area->right + shift, end);
            continue;
        }
        if (isBlank(area)) {
            open();
        }
        applied = remainder >= 0 ? shift + opened : shift - opened;
        shiftArea(area, applied);
        if (area->wide) {
            open();
        }
    }
    if (hanging != nullptr) {
        // The mark moves with the last character, no further than the page's margin holds it.
        shiftArea(hanging,
                  std::min(applied, std::max(m_config.readWidth + m_config.leftRightSpace - hanging->right, 0)));
    }
}

uint8_t TextPageService::paragraphLevel(const TextParagraphService& paragraph, const QTTextStyle* style)
{
    if (style != nullptr && style->direction != QTTextStyle::kDirectionNone) {
        return style->direction == QTTextStyle::kDirectionRightToLeft ? 1 : 0;
    }
    const int32_t count = paragraph.getParagraphElementCount();
    for (int32_t e = 0; e < count; ++e) {
        const QPointer<TextElement> element = paragraph.getParagraphElement(e);
        if (element.isNull() || element->getKind() != TextElement::kWord) {
            continue;
        }
        const BidiOrder::Class type = BidiOrder::classOf(static_cast<const TextWordElement*>(element.data())->text);
        if (BidiOrder::isStrong(type)) {
            return BidiOrder::levelOfStrong(type);
        }
    }
    return 0;
}

void TextPageService::orderLine(TextLine* line)
{
    if (line == nullptr) {
        return;
    }
    if (line->table != nullptr) {
        orderCells(*line->table);
        return;
    }
    const std::vector<ElementArea*> areas = liveAreas(*line);
    if (areas.empty()) {
        return;
    }
    int32_t columnLeft = 0;
    int32_t columnRight = m_config.readWidth;
    if (const QTTextStyle* style = line->style.data()) {
        const int32_t size
            = std::min(positiveLengthToPixel(style->fontSize, m_config.textSize), TextStyle::kMaxFontPixels);
        const auto [leftInset, rightInset] = lineInsets(style, size);
        columnLeft = leftInset;
        columnRight -= rightInset;
    }
    // A centred line wider than the text area (a character too wide for a narrow page in large text) stands over
    // the middle of it, past both margins alike (handleAlignment()).
    bool overwide = false;
    if (line->style.data() != nullptr && line->style->textAlign == kAlignCenter) {
        int32_t inkLeft = INT32_MAX;
        int32_t inkRight = INT32_MIN;
        for (const ElementArea* area : areas) {
            const TextWordElement* word = wordOf(*area);
            if (word == nullptr || area->wide || word->text != " ") { // (blanks show nothing)
                inkLeft = std::min(inkLeft, area->left);
                inkRight = std::max(inkRight, area->right);
            }
        }
        overwide = inkRight > inkLeft && inkRight - inkLeft > m_config.readWidth;
    }
    line->reordered = orderAreas(areas, line->rightToLeft ? 1 : 0, columnLeft, columnRight, overwide);
}

void TextPageService::orderCells(TextTable& table)
{
    for (const std::unique_ptr<TextTableCell>& cell : table.cells) {
        if (cell == nullptr) {
            continue;
        }
        // The cell reads in the direction the book gives it, else in that of its first strong character.
        const QTTextStyle* cellStyle = cell->style.data();
        const bool given = cellStyle != nullptr && cellStyle->direction != QTTextStyle::kDirectionNone;
        uint8_t base = given && cellStyle->direction == QTTextStyle::kDirectionRightToLeft ? 1 : 0;
        bool found = given;
        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
            if (found) {
                break;
            }
            for (const QPointer<ElementArea>& area : cellLine) {
                const TextWordElement* word = area.isNull() ? nullptr : wordOf(*area);
                const BidiOrder::Class type = word == nullptr ? BidiOrder::kBN : BidiOrder::classOf(word->text);
                if (BidiOrder::isStrong(type)) {
                    base = BidiOrder::levelOfStrong(type);
                    found = true;
                    break;
                }
            }
        }
        cell->rightToLeft = base == 1;
        // Each line's characters change places within the room the line takes in the cell.
        for (const std::vector<QPointer<ElementArea>>& cellLine : cell->lines) {
            std::vector<ElementArea*> areas;
            int32_t low = INT32_MAX;
            int32_t high = INT32_MIN;
            for (const QPointer<ElementArea>& area : cellLine) {
                if (!area.isNull()) {
                    areas.push_back(area.data());
                    low = std::min(low, area->left);
                    high = std::max(high, area->right);
                }
            }
            if (!areas.empty()) {
                orderAreas(areas, base, low, high);
            }
        }
    }
}

bool TextPageService::orderAreas(const std::vector<ElementArea*>& areas, uint8_t base, int32_t columnLeft,
                                 int32_t columnRight, bool overwide)
{
    if (base == 0) {
        const bool mixed = std::any_of(areas.begin(), areas.end(), [](const ElementArea* area) {
            const TextWordElement* word = wordOf(*area);
            return word != nullptr && BidiOrder::mayHoldRightToLeft(word->text);
        });
        if (!mixed) {
            return false;
        }
    }
    std::vector<BidiOrder::Class> classes;
    classes.reserve(areas.size());
    for (const ElementArea* area : areas) {
        const TextWordElement* word = wordOf(*area);
        if (word != nullptr) {
            classes.push_back(BidiOrder::classOf(word->text));
        } else {
            // A picture stands as an object replacement character; style and control elements show nothing.
            const bool image = !area->element.isNull() && area->element->getKind() == TextElement::kImage;
            classes.push_back(image ? BidiOrder::kON : BidiOrder::kBN);
        }
    }
    const std::vector<uint8_t> levels = BidiOrder::levelsOf(classes, base);
    uint8_t highest = base;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        areas[i]->rightToLeft = (levels[i] & 1) != 0;
        highest = std::max(highest, levels[i]);
    }
    // The areas from left to right as they stand so far; each reversal mirrors a run of them within the room it
    // takes (from its leftmost left to its rightmost right), the room between them with them.
    std::vector<std::size_t> order(areas.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto mirror = [&](std::size_t first, std::size_t end, int32_t low, int32_t high) {
        for (std::size_t i = first; i < end; ++i) {
            ElementArea* area = areas[order[i]];
            const int32_t left = area->left;
            area->left = low + high - area->right;
            area->right = low + high - left;
        }
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(first),
                     order.begin() + static_cast<std::ptrdiff_t>(end));
    };
    const uint8_t lowest = base == 1 ? 2 : 1; // a paragraph's own level 1 is the whole line, mirrored below
    for (int32_t level = highest; level >= lowest; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            int32_t low = INT32_MAX;
            int32_t high = INT32_MIN;
            while (end < order.size() && levels[order[end]] >= level) {
                low = std::min(low, areas[order[end]]->left);
                high = std::max(high, areas[order[end]]->right);
                ++end;
            }
            if (end - i > 1) {
                mirror(i, end, low, high);
            }
            i = end;
        }
    }
    if (base == 1) {
        mirror(0, order.size(), columnLeft, columnRight);
        // A line's first character may stand a few pixels into the side space on the left (it holds its whole
        // glyph after the kerning with the blank the line before broke at); mirrored, that would be past the right
        // margin: the line moves back inside it. A centred line wider than the text area reaches past both margins
        // alike (handleAlignment()): it stays centred.
        int32_t rightmost = INT32_MIN;
        for (const ElementArea* area : areas) {
            rightmost = std::max(rightmost, area->right);
        }
        if (rightmost > columnRight && !overwide) {
            const int32_t excess = rightmost - columnRight;
            for (ElementArea* area : areas) {
                area->left -= excess;
                area->right -= excess;
            }
        }
    }
    return base == 1 || highest > 0;
}

int32_t TextPageService::spacingBelow(const TextLine& line) const
{
    return line.spacingBelow >= 0 ? line.spacingBelow : m_config.lineSpace;
}

void TextPageService::arrangeTextLinePortraitCoordinate(TextPage* page)
{
    if (page == nullptr) {
        return;
    }
    std::vector<TextLine*> lines;
    for (const QPointer<TextLine>& line : page->lines) {
        if (!line.isNull()) {
            lines.push_back(line.data());
        }
    }
    int32_t squeeze = 0; // what each spacing gives up on a page its lines overfill
    // What stands below the page's last line that shows something needs no room on the page: its spacing and
    // bottom margin, and lines that show nothing (the rest of a paragraph after a line break that ends the page).
    int32_t below = 0;
    std::size_t shown = lines.size();
    while (shown > 1 && !hasAreas(*lines[shown - 1]) && lines[shown - 1]->table == nullptr
           && !lines[shown - 1]->horizontalRule) {
        below += lines[shown - 1]->height + spacingBelow(*lines[shown - 1]);
        --shown;
    }
    if (shown > 0 && lines[shown - 1]->table == nullptr) {
        below += spacingBelow(*lines[shown - 1]) + lines[shown - 1]->marginBottom;
    }
    int32_t diff = m_config.readHeight - (page->usedHeight - below);
    // Lines that show nothing above the page's first line that shows (empty lines of line breaks, paragraphs that
    // show nothing) take no room on a page they would overfill: pagination gave their room back when what followed
    // them did not fit after them, rather than leave a page that shows nothing. They stay the page's lines (the
    // page starts with them) but take no room, at the top of the text area (set below). As many of them as the
    // page needs give their room back, from the first on (pagination gave back the room of those above the line
    // that did not fit; the lines after that took room again). The page needs room for all its lines but the empty
    // one a paragraph's last line break opens: pagination counts the line a break ends, also one that shows
    // nothing, where it ends the page.
    std::size_t hanging = lines.size();
    int32_t belowHanging = 0;
    while (hanging > 1 && !hasAreas(*lines[hanging - 1]) && !lines[hanging - 1]->hardBreak
           && lines[hanging - 1]->table == nullptr && !lines[hanging - 1]->horizontalRule) {
        belowHanging += lines[hanging - 1]->height + spacingBelow(*lines[hanging - 1]);
        --hanging;
    }
    if (hanging > 0 && lines[hanging - 1]->table == nullptr) {
        belowHanging += spacingBelow(*lines[hanging - 1]) + lines[hanging - 1]->marginBottom;
    }
    // A line that shows nothing and that no break ends stands lower by the drop (set below), which pagination
    // counts where it stands among the page's lines: the page needs that room too.
    const auto dropOf = [](const TextLine& line) {
        return !hasAreas(line) && line.table == nullptr && !line.hardBreak ? kEmptyLineDrop : 0;
    };
    int32_t drops = 0;
    for (std::size_t i = 0; i < hanging; ++i) {
        drops += dropOf(*lines[i]);
    }
    const int32_t need = m_config.readHeight - (page->usedHeight - belowHanging) - drops;
    std::size_t first = 0;
    int32_t above = 0;
    while (need + above < 0 && first < shown && !hasAreas(*lines[first]) && lines[first]->table == nullptr
           && !lines[first]->horizontalRule) {
        above += lines[first]->height + spacingBelow(*lines[first]) + dropOf(*lines[first]);
        ++first;
    }
    if (first == shown) {
        first = 0; // the page shows nothing at all
    } else {
        diff += above;
    }
    int32_t remainder = 0;
    // Only the spacing above the last line that shows something can bring it up.
    int32_t ordinary = 0;
    for (std::size_t i = first; i < shown; ++i) {
        ordinary += lines[i]->table == nullptr ? 1 : 0;
    }
    if (diff < 0 && ordinary >= 2) {
        // The text is taller than the page: narrow the spacing (below zero when need be), never move text.
        squeeze = diff / ordinary;
        remainder = diff % ordinary;
    }
    int32_t y = m_config.upDownSpace;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextLine* line = lines[i];
        const bool row = line->table != nullptr;
        line->top = (!hasAreas(*line) && !row && !line->hardBreak) ? y + kEmptyLineDrop : y;
        line->height += line->top; // from now on the line's bottom y
        if (i < first) {
            continue; // it takes no room
        }
        y = line->height;
        if (!row) {
            y += spacingBelow(*line) + squeeze;
            if (remainder < 0) {
                --y;
                ++remainder;
            } else if (remainder > 0) {
                ++y;
                --remainder;
            }
            continue;
        }
        if (i + 1 == lines.size()) {
            continue;
        }
        const TextLine* next = lines[i + 1];
        if (next->table != nullptr) {
            continue; // rows of a table touch
        }
        y += next->hardBreak ? kRowToBreakSpace : m_config.lineSpace + squeeze;
    }
    const TextLine* end = shown > 0 ? lines[shown - 1] : nullptr;
    if (end == nullptr || (!hasAreas(*end) && end->table == nullptr && !end->horizontalRule)) {
        return; // the page shows nothing at all
    }
    // The lines that gave their room back stand at the top of the text area, where its first line that shows
    // something starts, each as high as it is: nothing of them is set outside the page's text area.
    for (std::size_t i = 0; i < first; ++i) {
        TextLine* line = lines[i];
        line->height = m_config.upDownSpace + (line->height - line->top);
        line->top = m_config.upDownSpace;
        line->roomGivenBack = true;
    }
    // Of the lines that show nothing after the page's last line that shows something, one drawn lower than a line
    // of text comes up as far as it passes the page's bottom (the drop is only a look: pagination counts the line
    // where it ends without it); one that still passes the bottom is one pagination gave no room on the page: it
    // is cut off by the page's end and stands on no page.
    std::vector<const TextLine*> cut;
    const int32_t pageBottom = m_config.upDownSpace + m_config.readHeight;
    for (std::size_t i = shown; i < lines.size(); ++i) {
        TextLine* line = lines[i];
        const int32_t over = line->height - line->marginBottom - pageBottom;
        const int32_t up = line->hardBreak ? 0 : std::min(std::max(over, 0), kEmptyLineDrop);
        line->top -= up;
        line->height -= up;
        if (over > up) {
            cut.push_back(line);
        }
    }
    if (!cut.empty()) {
        page->dropLines([&cut](const TextLine& line) { return std::find(cut.begin(), cut.end(), &line) != cut.end(); });
    }
}

void TextPageService::arrangeElementAreaPortraitCoordinate(int32_t xOffset, TextPage* page)
{
    if (page == nullptr) {
        return;
    }
    const int32_t baseX = m_config.leftRightSpace + xOffset;
    if (page->lines.size() == 1 && !page->lines.front().isNull()) {
        const std::vector<ElementArea*> areas = liveAreas(*page->lines.front());
        if (areas.size() == 1 && isImageArea(*areas.front())) {
            // A page that is one picture: centred on the whole page.
            ElementArea* image = areas.front();
            image->left = (m_config.screenWidth - image->areaWidth) / 2 + xOffset;
            image->right = image->left + image->areaWidth;
            image->top = (m_config.screenHeight - image->areaHeight) / 2;
            image->bottom = image->top + image->areaHeight;
            return;
        }
    }
    for (const QPointer<TextLine>& each : page->lines) {
        if (each.isNull()) {
            continue;
        }
        TextLine* line = each.data();
        line->contentTop = line->top + line->marginTop;
        line->textTop = line->contentTop + line->lineGap;
        line->contentBottom = line->height - line->marginBottom;
        line->baseline = line->contentBottom - line->lineGap;
        if (line->table != nullptr) {
            arrangeTableRowCoordinate(xOffset, line);
            continue;
        }
        const std::vector<ElementArea*> areas = liveAreas(*line);
        int32_t maxPx = 0;
        for (const ElementArea* area : areas) {
            if (!isImageArea(*area)) {
                maxPx = std::max(maxPx, m_readService->getFontPixelSize(area->getTextStyle()));
            }
        }
        // The line's text stands on one baseline, its tallest text's: that text fills the line's text band from
        // its top to its bottom, and smaller text stands within it.
        const int32_t textBaseline = maxPx > 0 ? line->baseline - fontDescent(maxPx) : line->baseline;
        for (ElementArea* area : areas) {
            area->lineTextTop = line->textTop;
            area->lineBaseline = line->baseline;
            area->lineTop = line->top;
            area->lineBottom = line->height;
            if (isImageArea(*area)) {
                if (areas.size() == 1) {
                    area->left = (m_config.screenWidth - area->areaWidth) / 2 + xOffset;
                    area->right = area->left + area->areaWidth;
                    area->top = line->textTop;
                    area->bottom = line->baseline;
                } else {
                    // It stands on the text's baseline; one too tall to stand there within the line's text band
                    // reaches down below it, to the line's bottom at most (PictureLineHeight::besideText).
                    area->bottom = std::min(line->baseline, std::max(textBaseline, line->textTop + area->areaHeight));
                    area->top = area->bottom - area->areaHeight;
                    area->left += baseX;
                    area->right = area->left + area->areaWidth;
                }
                continue;
            }
            const QPointer<QTTextStyle> style = area->getTextStyle();
            // A superscript stands half a text size above the line's text, a subscript a quarter below it.
            int32_t raise = 0;
            if (!style.isNull() && style->verticalAlign == QTTextStyle::kSuperscript) {
                raise = m_config.textSize / 2;
            } else if (!style.isNull() && style->verticalAlign == QTTextStyle::kSubscript) {
                raise = -(m_config.textSize / 4);
            }
            area->baseline = textBaseline - raise;
            area->top = line->top;
            area->bottom = line->height;
            shiftArea(area, baseX);
        }
        line->textTop = line->baseline - maxPx;
    }
}

void TextPageService::buildBlockRects(int32_t x, TextPage* page)
{
    if (page == nullptr) {
        return;
    }
    std::vector<TextLine*> lines;
    for (const QPointer<TextLine>& line : page->lines) {
        if (!line.isNull()) {
            lines.push_back(line.data());
        }
    }
    // Empty lines that gave their room back (TextLine::roomGivenBack) take none: a box that begins on one begins on
    // the page's first line after them, and one that holds only them is not drawn.
    std::size_t onPage = 0;
    while (onPage < lines.size() && lines[onPage]->roomGivenBack) {
        ++onPage;
    }
    std::size_t i = 0;
    while (i < lines.size()) {
        TextLine* line = lines[i];
        if (line->horizontalRule) {
            line->hasBorder = true;
            line->blockRect = std::make_unique<QRect>(x, line->top, m_config.readWidth, line->height - line->top);
            ++i;
            continue;
        }
        const QTTextStyle* style = line->style.data();
        if (style == nullptr) {
            ++i;
            continue;
        }
        line->hasBorder = style->borderLeftStyle != 0 || style->borderTopStyle != 0 || style->borderRightStyle != 0
            || style->borderBottomStyle != 0;
        if (!style->backgroundColor.has_value() && !line->hasBorder) {
            ++i;
            continue;
        }
        const TextParagraphService* paragraph = line->paragraph.data();
        std::size_t last = i;
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            TextParagraphService* next = lines[j]->paragraph.data();
            const bool sameParagraph = paragraph != nullptr && next != nullptr
                && next->blockIndex == paragraph->blockIndex && next->paragraphIndex == paragraph->paragraphIndex;
            if (!sameParagraph) {
                const QPointer<QTTextStyle> nextStyle = getParagraphStyle(next);
                if (nextStyle.isNull() || !continuesBox(*style, *nextStyle)) {
                    break;
                }
            }
            last = j;
        }
        if (last < onPage) {
            line->hasBorder = false;
            i = last + 1;
            continue;
        }
        int32_t top = line->top;
        if (i < onPage) {
            top = lines[onPage]->top - kFirstBoxRise;
        } else if (i == 0) {
            top -= kFirstBoxRise;
        } else if (line->marginTop <= 0) {
            top -= m_config.lineSpace / 2;
        }
        const TextLine* end = lines[last];
        int32_t bottom = end->height;
        if (last + 1 == lines.size() && end->marginBottom < kLastBoxDrop) {
            bottom += kLastBoxDrop;
        } else if (end->marginBottom > 0) {
            bottom -= end->marginBottom / 2;
        }
        line->blockRect = std::make_unique<QRect>(x, top, m_config.readWidth, bottom - top);
        i = last + 1;
    }
}
