#include "engine/foundation/xhtml/XHTMLParser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/css/StyleSheetParser.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/ListItemScanner.h"
#include "engine/foundation/xhtml/TableColumnCounter.h"
#include "engine/foundation/xhtml/TableRowScanner.h"
#include "engine/foundation/xhtml/XHTMLTagAction.h"
#include "engine/foundation/xhtml/XHTMLTagBRAction.h"
#include "engine/foundation/xhtml/XHTMLTagBlockAction.h"
#include "engine/foundation/xhtml/XHTMLTagBlockquoteAction.h"
#include "engine/foundation/xhtml/XHTMLTagBodyAction.h"
#include "engine/foundation/xhtml/XHTMLTagBoldAction.h"
#include "engine/foundation/xhtml/XHTMLTagCaptionAction.h"
#include "engine/foundation/xhtml/XHTMLTagCellAction.h"
#include "engine/foundation/xhtml/XHTMLTagCodeAction.h"
#include "engine/foundation/xhtml/XHTMLTagColumnAction.h"
#include "engine/foundation/xhtml/XHTMLTagFontAction.h"
#include "engine/foundation/xhtml/XHTMLTagHRAction.h"
#include "engine/foundation/xhtml/XHTMLTagHeadAction.h"
#include "engine/foundation/xhtml/XHTMLTagImageAction.h"
#include "engine/foundation/xhtml/XHTMLTagItalcAction.h"
#include "engine/foundation/xhtml/XHTMLTagItemAction.h"
#include "engine/foundation/xhtml/XHTMLTagLinkAction.h"
#include "engine/foundation/xhtml/XHTMLTagListAction.h"
#include "engine/foundation/xhtml/XHTMLTagParagraphAction.h"
#include "engine/foundation/xhtml/XHTMLTagPreAction.h"
#include "engine/foundation/xhtml/XHTMLTagRowAction.h"
#include "engine/foundation/xhtml/XHTMLTagSpanAction.h"
#include "engine/foundation/xhtml/XHTMLTagStyleAction.h"
#include "engine/foundation/xhtml/XHTMLTagSvgAction.h"
#include "engine/foundation/xhtml/XHTMLTagTableAction.h"
#include "engine/foundation/xhtml/XHTMLTag_A_Action.h"
#include "engine/foundation/xhtml/XHTMLTag_UPDOWNText_Action.h"

namespace {

// Whether the (lowered) tag name is `name`: the lengths first, then the bytes inline. The element handlers ask this
// a few times for every element; a comparison with a C string measured the literal and called the library each time.
bool isTag(const std::string& tag, std::string_view name)
{
    return std::string_view(tag) == name;
}

// Whether the style (or its important part) draws a border or a background.
bool drawsBox(const TextStyle* style)
{
    for (const TextStyle* part : {style, style != nullptr ? style->importantPart() : nullptr}) {
        if (part == nullptr) {
            continue;
        }
        for (const TextStyle::BorderSide side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top,
                                                 TextStyle::BorderSide::Right, TextStyle::BorderSide::Bottom}) {
            if (part->borderStyle(side) != 0) {
                return true;
            }
        }
        if (!part->backgroundColour().empty()) {
            return true;
        }
    }
    return false;
}

// The white space the XML reader's pieces lose at their start (the C library's isspace in the C locale).
bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scripts written without blanks between words: a line end between two of their characters is no word gap.
// Hangul is written with blanks and is not among them.
bool isCjk(uint32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) // radicals, Kangxi
        || (c >= 0x3000 && c <= 0x33FF) // CJK punctuation, kana, Bopomofo, enclosed and compatibility forms
        || (c >= 0x3400 && c <= 0x4DBF) // extension A
        || (c >= 0x4E00 && c <= 0x9FFF) // unified ideographs
        || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
        || (c >= 0xFE30 && c <= 0xFE4F) // compatibility forms
        || (c >= 0xFF00 && c <= 0xFFEF) // full-width and half-width forms
        || (c >= 0x20000 && c <= 0x3FFFF); // supplementary ideographs
}

// The code point of the UTF-8 character starting at `text[at]`, by its lead byte; a broken sequence gives the
// lead byte itself (which is not CJK, so it reads as Latin text).
uint32_t decodeAt(std::string_view text, std::size_t at = 0)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    uint32_t value = lead;
    if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else {
        return lead;
    }
    if (at + length > text.size()) {
        return lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xC0) != 0x80) {
            return lead;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    return value;
}

// The code point of the last character of a non-empty text.
uint32_t lastCodePoint(const std::string& text)
{
    std::size_t at = text.size() - 1;
    std::size_t stepped = 0;
    while (at > 0 && stepped < 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
        ++stepped;
    }
    return decodeAt(text, at);
}

// Blocks that hold other blocks: the text inside stands within the left and right margins of every one of them.
bool isContainerTag(std::string_view tag)
{
    // By length first: an element starts with this test.
    switch (tag.size()) {
    case 2:
        return tag == "dl" || tag == "dd" || tag == "ol" || tag == "ul" || tag == "li";
    case 3:
        return tag == "div" || tag == "nav";
    case 4:
        return tag == "body" || tag == "main" || tag == "form";
    case 5:
        return tag == "aside";
    case 6:
        return tag == "header" || tag == "footer" || tag == "figure" || tag == "center" || tag == "hgroup";
    case 7:
        return tag == "section" || tag == "article" || tag == "address" || tag == "details";
    case 8:
        return tag == "fieldset";
    case 10:
        return tag == "blockquote";
    default:
        return false;
    }
}

// Parts of a table: a table places what its cells hold, so nothing around the table sets that in further.
bool isTablePartTag(std::string_view tag)
{
    switch (tag.size()) {
    case 2:
        return tag == "tr" || tag == "td" || tag == "th";
    case 3:
        return tag == "col";
    case 5:
        return tag == "thead" || tag == "tbody" || tag == "tfoot";
    case 7:
        return tag == "caption";
    case 8:
        return tag == "colgroup";
    default:
        return false;
    }
}

// The length of a margin in em, as the pages measure margins: em and rem of the text size, % and ex of it too (a
// hundredth and a half), absolute lengths in CSS pixels at 16 to the em.
double marginInEm(const TextStyleLength& length)
{
    constexpr double kPixelsPerEm = 16.0;
    switch (length.unit) {
    case TextStyle::kUnitEm:
    case TextStyle::kUnitRem:
        return length.value;
    case TextStyle::kUnitPercent:
        return length.value / 100.0;
    case TextStyle::kUnitEx:
    case TextStyle::kUnitCh:
        return length.value * 0.5;
    case TextStyle::kUnitPt:
        return length.value * 4.0 / 3.0 / kPixelsPerEm;
    case TextStyle::kUnitIn:
        return length.value * 96.0 / kPixelsPerEm;
    case TextStyle::kUnitCm:
        return length.value * 37.8 / kPixelsPerEm;
    case TextStyle::kUnitMm:
        return length.value * 3.78 / kPixelsPerEm;
    case TextStyle::kUnitQ:
        return length.value * 0.945 / kPixelsPerEm;
    case TextStyle::kUnitPc:
        return length.value * 16.0 / kPixelsPerEm;
    default:
        return length.value / kPixelsPerEm;
    }
}

// A font size as a multiple of the text size, as the pages measure it; 1 for a size that does not scale with it.
double fontFactor(const TextStyleLength* size)
{
    if (size == nullptr || !(size->value > 0)) {
        return 1.0;
    }
    switch (size->unit) {
    case TextStyle::kUnitEm:
    case TextStyle::kUnitRem:
        return size->value;
    case TextStyle::kUnitPercent:
        return size->value / 100.0;
    default:
        return 1.0;
    }
}

// One side's margin added up over an element and the blocks around it. Lengths of one unit add up in that unit;
// mixed ones, or ones scaled to the element's own text size, add up in em (marginInEm()).
struct MarginSum
{
    int parts = 0;
    int32_t unit = TextStyle::kUnitPx;
    bool mixed = false;
    double sameUnit = 0;
    double em = 0;

    void add(const TextStyleLength* length, double emScale)
    {
        if (length == nullptr || !(length->value > 0)) {
            return; // unset, "auto" and negative margins take no room
        }
        mixed = mixed || (parts > 0 && length->unit != unit) || emScale != 1.0;
        unit = length->unit;
        sameUnit += length->value;
        em += marginInEm(*length) * emScale;
        ++parts;
    }

    TextStyleLength total() const
    {
        return mixed ? TextStyleLength {em, TextStyle::kUnitEm} : TextStyleLength {sameUnit, unit};
    }
};

// UnicodeUtil::toLower() of an element's name: `tag` becomes `name` with ASCII capitals lowered, or `name` as it is
// when it holds a byte from 0x80.
void lowerTagName(const std::string& name, std::string* tag)
{
    *tag = name;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return;
        }
    }
    for (char& c : *tag) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

} // namespace

std::vector<HtmlElement>* XHTMLParser::ListState::currentElements()
{
    switch (currentBuffer) {
    case Buffer::Detached:
        return detachedElements.get();
    case Buffer::ListTop:
        return elementLists.empty() ? nullptr : elementLists.back().get();
    case Buffer::None:
        break;
    }
    return nullptr;
}

void XHTMLParser::ListState::pushCounter(int32_t last, int32_t step, int32_t orderedList)
{
    itemCounters.push_back(last);
    itemSteps.push_back(step < 0 ? -1 : 1);
    counterLists.push_back(orderedList);
    if (orderedList > 0 && numberedItems.size() < std::size_t(orderedList)) {
        numberedItems.resize(std::size_t(orderedList), 0);
    }
}

void XHTMLParser::ListState::popCounter()
{
    if (!itemCounters.empty()) {
        itemCounters.pop_back();
        itemSteps.pop_back();
        counterLists.pop_back();
    }
}

int32_t XHTMLParser::ListState::countItem()
{
    if (itemCounters.empty()) {
        pushCounter(0, 1);
    }
    if (const int32_t list = counterLists.back(); list > 0) {
        ++numberedItems[std::size_t(list) - 1];
    }
    int32_t& counter = itemCounters.back();
    const int64_t next = int64_t(counter) + itemSteps.back();
    if (next >= std::numeric_limits<int32_t>::min() && next <= std::numeric_limits<int32_t>::max()) {
        counter = static_cast<int32_t>(next);
    }
    return counter;
}

void XHTMLParser::ListState::uncountItem()
{
    if (itemCounters.empty()) {
        return;
    }
    if (const int32_t list = counterLists.back(); list > 0) {
        --numberedItems[std::size_t(list) - 1];
    }
    int32_t& counter = itemCounters.back();
    const int64_t previous = int64_t(counter) - itemSteps.back();
    if (previous >= std::numeric_limits<int32_t>::min() && previous <= std::numeric_limits<int32_t>::max()) {
        counter = static_cast<int32_t>(previous);
    }
}

void XHTMLParser::ListState::setNextItemNumber(int32_t number)
{
    if (itemCounters.empty()) {
        pushCounter(0, 1);
    }
    // Kept within the range: the item at the very end of it is numbered one short.
    const int64_t last = int64_t(number) - itemSteps.back();
    itemCounters.back() = static_cast<int32_t>(
        std::clamp<int64_t>(last, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void XHTMLParser::ListState::reset()
{
    listDepth = 0;
    collecting = false;
    itemCounters.clear();
    itemSteps.clear();
    counterLists.clear();
    numberedItems.clear();
    listKinds.clear();
    listTypes.clear();
    elementLists.clear();
    currentBuffer = Buffer::None;
    detachedElements.reset();
    detachedItem = true;
    suspendedItems.clear();
    bufferedImages.clear();
    continuesItem = false;
    resumedItems.clear();
    tableItems.clear();
    outerMarkers.clear();
}

namespace {

// An SVG document of the spine, by its name.
bool isSvgDocument(const std::string& path)
{
    return endsWith(UnicodeUtil::toLower(path), ".svg");
}

// Hands `parser` the events of an XHTML body that holds only an img of `file` (an SVG document), as if the
// document were that. False when the file cannot be read, as for any content file, or when the parse was
// cancelled.
bool readPicturePage(XHTMLParser& parser, const File& file, const std::string& directory)
{
    File document(file);
    const std::unique_ptr<InputStream> stream = document.inputStream();
    if (stream == nullptr || !stream->open()) {
        return false;
    }
    stream->close();
    // The reference is relative to the document's folder, and percent-decoded by the image action.
    std::string source;
    const std::string& path = document.path();
    const std::string name = startsWith(path, directory) ? path.substr(directory.size()) : document.name();
    for (const char c : name) {
        source += c == '%' ? std::string("%25") : std::string(1, c);
    }
    parser.initialize(nullptr);
    const char* none[] = {nullptr};
    const char* image[] = {"src", source.c_str(), nullptr};
    const std::vector<std::pair<const char*, const char**>> events
        = {{"html", none}, {"body", none}, {"img", image}, {"img", nullptr}, {"body", nullptr}, {"html", nullptr}};
    for (const auto& [tag, attributes] : events) {
        if (parser.isInterrupted()) {
            break;
        }
        if (attributes != nullptr) {
            parser.startElementHandler(tag, attributes);
        } else {
            parser.endElementHandler(tag);
        }
    }
    return !parser.isInterrupted();
}

} // namespace

XHTMLParser::XHTMLParser(AbstractBookReader* reader, bool forwardDirection, bool trace)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookParser")
    , traceOn(trace)
    , m_rowHolder(reader)
    , bookReader(&m_rowHolder)
    , forward(forwardDirection)
{
    // (The columns of a table's rows are counted on the document's text, read once.)
    keepDocumentText();
    fillTagTable();
}

XHTMLParser::~XHTMLParser() = default;

void XHTMLParser::fillTagTable()
{
    tagTable.emplace("body", std::make_unique<XHTMLTagBodyAction>());
    tagTable.emplace("link", std::make_unique<XHTMLTagLinkAction>());
    tagTable.emplace("style", std::make_unique<XHTMLTagStyleAction>());
    tagTable.emplace("p", std::make_unique<XHTMLTagParagraphAction>(51));
    tagTable.emplace("figcaption", std::make_unique<XHTMLTagParagraphAction>(51));
    tagTable.emplace("div", std::make_unique<XHTMLTagParagraphAction>(51));
    tagTable.emplace("blockquote", std::make_unique<XHTMLTagBlockquoteAction>());
    const char* const headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
    for (int32_t level = 0; level < 6; ++level) {
        tagTable.emplace(headings[level], std::make_unique<XHTMLTagHeadAction>(31 + level));
    }
    tagTable.emplace("br", std::make_unique<XHTMLTagBRAction>(8));
    tagTable.emplace("hr", std::make_unique<XHTMLTagHRAction>(75));
    tagTable.emplace("span", std::make_unique<XHTMLTagSpanAction>(25));
    tagTable.emplace("strike", std::make_unique<XHTMLTagSpanAction>(16));
    tagTable.emplace("a", std::make_unique<XHTMLTag_A_Action>());
    tagTable.emplace("img", std::make_unique<XHTMLTagImageAction>());
    tagTable.emplace("image", std::make_unique<XHTMLTagImageAction>(true));
    tagTable.emplace("svg", std::make_unique<XHTMLTagSvgAction>());
    tagTable.emplace("sup", std::make_unique<XHTMLTag_UPDOWNText_Action>(19));
    tagTable.emplace("sub", std::make_unique<XHTMLTag_UPDOWNText_Action>(20));
    tagTable.emplace("pre", std::make_unique<XHTMLTagPreAction>());
    tagTable.emplace("strong", std::make_unique<XHTMLTagBoldAction>(18));
    tagTable.emplace("b", std::make_unique<XHTMLTagBoldAction>(28));
    tagTable.emplace("i", std::make_unique<XHTMLTagItalcAction>(27));
    tagTable.emplace("em", std::make_unique<XHTMLTagItalcAction>(17));
    tagTable.emplace("font", std::make_unique<XHTMLTagFontAction>(21));
    tagTable.emplace("code", std::make_unique<XHTMLTagCodeAction>(21));
    tagTable.emplace("tt", std::make_unique<XHTMLTagCodeAction>(21));
    tagTable.emplace("kbd", std::make_unique<XHTMLTagCodeAction>(21));
    tagTable.emplace("ol", std::make_unique<XHTMLTagListAction>(60));
    tagTable.emplace("ul", std::make_unique<XHTMLTagListAction>(61));
    tagTable.emplace("li", std::make_unique<XHTMLTagItemAction>(65));
    tagTable.emplace("caption", std::make_unique<XHTMLTagCaptionAction>(84));
    // A table starts with a paragraph of its own; each row is a paragraph whose cells are regions of it.
    tagTable.emplace("table", std::make_unique<XHTMLTagTableAction>());
    tagTable.emplace("tr", std::make_unique<XHTMLTagRowAction>());
    tagTable.emplace("td", std::make_unique<XHTMLTagCellAction>(83));
    tagTable.emplace("th", std::make_unique<XHTMLTagCellAction>(81));
    tagTable.emplace("col", std::make_unique<XHTMLTagColumnAction>(false));
    tagTable.emplace("colgroup", std::make_unique<XHTMLTagColumnAction>(true));
    // Block elements without a paragraph of their own: what they hold is set apart from what comes before and
    // after them.
    for (const char* block : {"dl", "aside", "address", "section", "article", "header", "footer", "nav", "figure",
                              "main", "details", "summary", "hgroup"}) {
        tagTable.emplace(block, std::make_unique<XHTMLTagBlockAction>(XHTMLTagBlockAction::Role::Plain));
    }
    tagTable.emplace("dt", std::make_unique<XHTMLTagBlockAction>(XHTMLTagBlockAction::Role::Term));
    tagTable.emplace("dd", std::make_unique<XHTMLTagBlockAction>(XHTMLTagBlockAction::Role::Definition));
}

bool XHTMLParser::readFile(const File& file, const std::string& name, const std::string& prefix,
                           const std::string& targetAddress, int32_t* pageIndexOut, const std::string* document)
{
    if (traceOn) {
        m_logger->info(m_tag, "readFile : " + name);
    }
    filePrefix = prefix;
    fileName = name;
    address = targetAddress;
    targetPageIndex = pageIndexOut;
    documentDirectory = archiveEntryDirectory(file.path());
    if (traceOn) {
        m_logger->info(m_tag, "delimiter : " + FSManager::getInstance()->archiveDelimiters());
        m_logger->info(m_tag, "filePathWithOutFileName : " + documentDirectory);
    }

    // Whatever the previous document left open (it may have been interrupted or malformed) is gone.
    parentKeys.clear();
    styleStack.clear();
    m_stackTagIds.clear();
    m_parentKeyIds.clear();
    m_openElements = 0;
    preformatted = false;
    inBody = false;
    paragraphClosed = true;
    readState = kReadOutside;
    styleText.clear();
    m_listState.reset();
    m_svgBoxes.clear();
    m_linkTypes.clear();
    m_lastCharacter = 0;
    m_pendingSpace = false;
    m_cellStarted = false;
    m_emptyParagraphTop.reset();
    m_tableState = TableState();
    m_outerTable.reset();
    m_tableElements = 0;
    m_orderedLists = 0;
    m_interruptLogged = false;
    m_scriptDepth = 0;
    m_hiddenDepth = 0;
    m_looseParagraph = false;
    m_pendingAnchors.clear();
    m_targetKey.clear();
    for (const auto& action : tagTable) {
        action.second->startDocument();
    }
    m_plainParagraph = PlainParagraph();
    m_plainParagraph.enabled = document != nullptr && !isSvgDocument(file.path());
    m_rootAttributes.clear();
    // The start of the file leads to its first text.
    m_pendingAnchors.push_back(fileName);

    if (bookReader->getBookModel()->getOver()) {
        m_logger->info(m_tag, "interrupt");
        targetPageIndex = nullptr;
        return false;
    }
    if (traceOn) {
        m_logger->info(m_tag, "start parse xhtml......");
    }
    m_file = &file;
    m_rowScanner.reset();
    m_columnCounter.reset();
    m_itemScanner.reset();
    bool read = false;
    if (isSvgDocument(file.path())) {
        read = readPicturePage(*this, file, documentDirectory);
    } else if (document == nullptr || !readPlainDocument(*document, file.path(), &read, true)) {
        read = readDocument(file);
    }
    m_file = nullptr;
    m_rowScanner.reset();
    m_columnCounter.reset();
    m_itemScanner.reset();
    m_rowHolder.release(); // a row the document broke off in
    m_plainParagraph.open = false;
    if (read && readState == kReadBody) {
        // The body never ended (the document broke off inside it): what it held so far still counts. Laying it
        // out takes time too: a cancel that comes meanwhile ends the document as anywhere else.
        flushPendingText();
        checkCancellation();
        read = !isInterrupted();
    }
    // Targets after the last content of the document lead to its end.
    placePendingAnchors();
    targetPageIndex = nullptr;
    return read;
}

int32_t XHTMLParser::scanRowColumns(int32_t tableIndex, int32_t rowIndex)
{
    // (A parser that only counts needs no columns ahead: the cells it notes stand in their own columns.)
    if (m_file == nullptr || m_countsOnly) {
        return 0;
    }
    if (m_rowScanner == nullptr) {
        m_rowScanner = std::make_unique<TableRowScanner>();
        m_rowScanner->read(*m_file);
    }
    return m_rowScanner->columns(tableIndex, rowIndex);
}

int32_t XHTMLParser::scanTableColumns(int64_t tagOffset)
{
    if (m_file == nullptr || m_countsOnly || tagOffset < 0) {
        return 0;
    }
    if (m_columnCounter == nullptr) {
        m_columnCounter = std::make_unique<TableColumnCounter>(documentText());
    }
    return m_columnCounter->columnsAt(tagOffset);
}

int32_t XHTMLParser::scanListItems(int32_t listIndex)
{
    if (m_file == nullptr || m_countsOnly) {
        return 0;
    }
    if (m_itemScanner == nullptr) {
        m_itemScanner = std::make_unique<ListItemScanner>(*bookReader);
        m_itemScanner->read(*m_file, fileName, filePrefix);
    }
    return m_itemScanner->items(listIndex);
}

std::optional<TextStyleLength> XHTMLParser::scanCellWidth(int32_t tableIndex, int32_t rowIndex, int32_t column)
{
    if (m_file == nullptr || m_countsOnly) {
        return std::nullopt;
    }
    if (m_itemScanner == nullptr) {
        m_itemScanner = std::make_unique<ListItemScanner>(*bookReader);
        m_itemScanner->read(*m_file, fileName, filePrefix);
    }
    return m_itemScanner->cellWidth(tableIndex, rowIndex, column);
}

void XHTMLParser::noteCellWidth(int32_t column, const TextStyle& style)
{
    const TextStyleLength* width = style.getLength(TextStyle::kLengthWidth);
    if (!m_countsOnly || width == nullptr || style.columnSpan() > 1) {
        return;
    }
    m_cellWidths.emplace(std::make_tuple(m_tableState.documentIndex, m_tableState.rowCount, column), *width);
}

std::map<std::tuple<int32_t, int32_t, int32_t>, TextStyleLength> XHTMLParser::takeCellWidths()
{
    std::map<std::tuple<int32_t, int32_t, int32_t>, TextStyleLength> widths;
    widths.swap(m_cellWidths);
    return widths;
}

std::vector<int32_t> XHTMLParser::countListItems(const File& file, const std::string& name, const std::string& prefix)
{
    m_countsOnly = true;
    static_cast<void>(readFile(file, name, prefix, std::string(), nullptr));
    return m_listState.numberedItems;
}

void XHTMLParser::clearStyleStack()
{
    linkedStyleMaps.clear();
    m_linkedPlaces.clear();
    m_linkedImported.clear();
    m_linkedDotted.clear();
    m_dottedSheets = false;
    m_elementPlaces.clear();
    // The indexes of style elements go with their maps; the next document's maps may take their places.
    m_activeIndexes.clear();
    m_elementIndexes.clear();
    m_indexedLinkedMaps.clear();
    m_stackTagIds.clear();
    m_parentKeyIds.clear();
    styleElementMaps.clear();
    styleLists.clear();
    styleStack.clear();
    parentKeys.clear();
    m_plainParagraph = PlainParagraph();
}

void XHTMLParser::checkCancellation()
{
    // Asked several times for every element and text piece: the common answer without a call.
    if (m_cancelModel != nullptr && !m_cancelModel->getOver()) {
        return;
    }
    interruptIfCancelled();
}

void XHTMLParser::interruptIfCancelled()
{
    if (m_cancelModel == nullptr) {
        m_cancelModel = bookReader->getBookModel();
    }
    if (!m_cancelModel->getOver()) {
        return;
    }
    if (!m_interruptLogged) {
        m_interruptLogged = true;
        m_logger->info(m_tag, "interrupt");
    }
    interrupt();
}

void XHTMLParser::learnElementName(const char* name)
{
    // Unknown until all three fields are set again: should a copy fail, no stale field is taken for the new name.
    m_element.known = false;
    m_element.given.assign(name);
    lowerTagName(m_element.given, &m_element.lowered);
    const auto found = tagTable.find(m_element.lowered);
    m_element.action = found == tagTable.end() ? nullptr : found->second.get();
    m_element.known = true;
}

void XHTMLParser::runAction(XHTMLTagAction* action, const char** attributes, bool start)
{
    if (action == nullptr || !action->isEnabled(readState)) {
        return;
    }
    checkCancellation();
    try {
        if (start) {
            action->doAtStart(*this, attributes);
        } else {
            action->doAtEnd(*this);
        }
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string(start ? "doAtStart" : "doAtEnd") + " exception what : " + e.what());
    }
    checkCancellation();
}

void XHTMLParser::startElementHandler(const char* name, const char** attributes)
{
    if (m_openElements >= kMaxNestingDepth) {
        m_logger->info(m_tag, fileName + " : nested deeper than " + std::to_string(kMaxNestingDepth) + ", cut here");
        cutDocument();
        return;
    }
    ++m_openElements;
    // Nothing may propagate through the XML reader's C callbacks.
    try {
        const ElementName& element = elementName(name);
        const std::string& tag = element.lowered;
        if (isTag(tag, "body")) {
            inBody = true;
        } else if (isTag(tag, "html") && !inBody) {
            m_rootAttributes.clear();
            for (const char** attribute = attributes; attribute != nullptr && attribute[0] != nullptr
                 && attribute[1] != nullptr && m_rootAttributes.size() < kMaxRootAttributes;
                 attribute += 2) {
                m_rootAttributes.emplace_back(attribute[0]);
                m_rootAttributes.emplace_back(attribute[1]);
            }
        }
        if (inBody) {
            recordAnchor(attributes);
        }
        if (traceOn) {
            m_logger->debug(name, "-----------------------------startElementHandler tag =>  " + tag);
        }
        if (isTag(tag, "script")) {
            ++m_scriptDepth;
        } else if (isTag(tag, "table")) {
            ++m_tableElements;
        } else if (isTag(tag, "ol")) {
            ++m_orderedLists;
        }
        if (inBody) {
            if (m_plainParagraph.open) {
                enterPlainParagraph();
            }
            if (startsPlainParagraph(tag, attributes)) {
                m_plainParagraph.open = true;
            } else {
                pushStyleEntry(tag, attributes);
                if (m_hiddenDepth == 0 && !isTag(tag, "body") && hidesContent(attributes, topStyle())) {
                    m_hiddenDepth = m_openElements;
                }
            }
        }
        if (m_hiddenDepth != 0) {
            return;
        }
        runAction(element.action, attributes, true);
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("startElementHandler exception what : ") + e.what());
    } catch (...) {
        m_logger->error(m_tag, "startElementHandler unknown exception");
    }
}

void XHTMLParser::endElementHandler(const char* name)
{
    const std::size_t level = m_openElements;
    if (m_openElements > 0) {
        --m_openElements;
    }
    try {
        const ElementName& element = elementName(name);
        const std::string& tag = element.lowered;
        if (inBody && m_plainParagraph.open && isTag(tag, "p")) {
            m_plainParagraph.open = false; // its entry was never pushed
        } else if (inBody) {
            if (m_plainParagraph.open) {
                enterPlainParagraph();
            }
            if (!isTag(tag, "body") && !parentKeys.empty()) {
                parentKeys.pop_back();
                if (!m_parentKeyIds.empty()) {
                    m_parentKeyIds.pop_back();
                }
            }
            if (traceOn) {
                m_logger->info(m_tag, "-----------------------------endElementHandler tag =>  " + tag);
            }
            if (!styleStack.empty()) {
                styleStack.pop_back();
                if (!m_stackTagIds.empty()) {
                    m_stackTagIds.pop_back();
                }
            }
        }
        if (isTag(tag, "body")) {
            inBody = false;
        } else if (isTag(tag, "script") && m_scriptDepth > 0) {
            --m_scriptDepth;
        }
        if (m_hiddenDepth != 0) {
            if (level <= m_hiddenDepth) {
                m_hiddenDepth = 0; // the hidden element ends; its own end does nothing either
            }
            return;
        }
        runAction(element.action, nullptr, false);
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("endElementHandler exception what : ") + e.what());
    } catch (...) {
        m_logger->error(m_tag, "endElementHandler unknown exception");
    }
}

void XHTMLParser::characterDataHandler(const char* text, int length)
{
    if (text == nullptr || length <= 0) {
        return;
    }
    try {
        switch (readState) {
        case kReadStyle:
            styleText.append(text, static_cast<std::size_t>(length));
            break;
        case kReadBody:
            if (m_scriptDepth == 0 && m_hiddenDepth == 0) {
                addBodyText(text, length);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        m_logger->error(m_tag, std::string("characterDataHandler exception what : ") + e.what());
    } catch (...) {
        m_logger->error(m_tag, "characterDataHandler unknown exception");
    }
}

void XHTMLParser::addBodyText(const char* text, int length)
{
    const auto size = static_cast<std::size_t>(length);
    if (preformatted) {
        m_piece.assign(text, size);
        m_lastCharacter = lastCodePoint(m_piece);
        m_pendingSpace = false;
        addPiece();
        return;
    }
    std::size_t start = 0;
    // A piece that continues a text whose characters came before it is taken as it stands: its white space is
    // inside the run, as it would be had the reader not cut it there.
    if (!textContinues() || m_pendingSpace) {
        while (start < size && isAsciiSpace(static_cast<unsigned char>(text[start]))) {
            ++start;
        }
    }
    if (start > 0) {
        m_pendingSpace = true;
    }
    if (start == size) {
        return;
    }
    const std::string_view rest(text + start, size - start);
    // A white-space run between two characters of Latin (or any non-CJK) text separates words: it stays one
    // blank. Between CJK characters it was only a line end in the source.
    const bool afterText = m_lastCharacter != 0
        && !(m_lastCharacter < 0x80 && isAsciiSpace(static_cast<unsigned char>(m_lastCharacter)));
    const bool blankBefore
        = afterText && (m_cellStarted || (m_pendingSpace && !isCjk(m_lastCharacter) && !isCjk(decodeAt(rest))));
    // Made in the room the pieces before left (and at its size at once, so that a long paragraph is not copied
    // again to put the blank in front).
    m_piece.clear();
    if (blankBefore) {
        m_piece.reserve(rest.size() + 1);
        m_piece.push_back(' ');
    }
    m_piece.append(rest);
    m_pendingSpace = false;
    m_cellStarted = false;
    m_lastCharacter = lastCodePoint(m_piece);
    checkCancellation();
    addPiece();
    checkCancellation();
}

void XHTMLParser::addPiece()
{
    addText(m_piece);
    if (m_piece.capacity() > kKeptPieceRoom) {
        std::string().swap(m_piece); // a long piece's room is not kept for the short ones after it
    }
}

void XHTMLParser::flushPendingText()
{
    bookReader->passDataToParser();
    bookReader->flushData();
}

void XHTMLParser::breakTextRun()
{
    m_lastCharacter = 0;
    m_pendingSpace = false;
    m_cellStarted = false;
}

void XHTMLParser::startTableCell()
{
    m_cellStarted = true;
}

XHTMLParser::StyleAttributes XHTMLParser::styleAttributesOf(const char** attributes)
{
    StyleAttributes found;
    if (attributes == nullptr) {
        return found;
    }
    for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
        const char* name = attribute[0];
        const char** slot = nullptr;
        if (std::strcmp(name, "id") == 0) {
            slot = &found.id;
        } else if (std::strcmp(name, "class") == 0) {
            slot = &found.classes;
        } else if (std::strcmp(name, "style") == 0) {
            slot = &found.style;
        } else if (std::strcmp(name, "dir") == 0) {
            slot = &found.dir;
        }
        if (slot != nullptr && *slot == nullptr) {
            *slot = attribute[1];
        }
    }
    return found;
}

void XHTMLParser::pushStyleEntry(const std::string& tag, const char** attributes)
{
    StyleStackEntry entry;
    entry.tag = tag;
    entry.body = isTag(tag, "body");
    entry.tablePart = isTablePartTag(tag);
    entry.container = isContainerTag(tag);
    const StyleAttributes named = styleAttributesOf(attributes);
    if (named.id != nullptr) {
        entry.id = named.id;
    }
    if (named.classes != nullptr) {
        entry.classes = named.classes;
    }
    if (styleStack.size() < kMaxStyledDepth) {
        try {
            entry.style = elementStyle(tag, named, &entry.splitTextAlign);
            entry.boxSplitsNothing = m_boxSplitsNothing;
            entry.boxedBySplittingRules = m_boxedBySplittingRules;
            // An em (or per cent) font size is relative to the enclosing element's: it is stored as that size
            // times the factor, so that the element's text, and what it encloses, are measured and drawn at it.
            // The style is the element's own (elementStyle() copies the rules into it).
            const TextStyleLength* size = entry.style->getLength(TextStyle::kLengthFontSize);
            if (size != nullptr && size->value > 0 && !entry.body
                && (size->unit == TextStyle::kUnitEm || size->unit == TextStyle::kUnitPercent)) {
                const double factor = size->unit == TextStyle::kUnitPercent ? size->value / 100.0 : size->value;
                entry.style->setLength(TextStyle::kLengthFontSize, scaledFontSize(factor, styleStack.size()));
            }
        } catch (const std::exception& e) {
            // The element keeps an entry (its end pops one), only without a style of its own.
            m_logger->error(m_tag, std::string("style exception what : ") + e.what());
        }
    }
    const int32_t tagId = m_ancestorNames.find(tag);
    if (!entry.body) {
        std::string parentKey = tag;
        const char* classes = named.classes;
        if (classes != nullptr) {
            parentKey += ".";
            parentKey += classes;
        }
        // Without classes the parent key is the tag, whose number is known.
        m_parentKeyIds.push_back(classes != nullptr ? m_ancestorNames.find(parentKey) : tagId);
        parentKeys.push_back(std::move(parentKey));
    }
    m_stackTagIds.push_back(tagId);
    styleStack.push_back(std::move(entry));
}

std::unique_ptr<TextStyle> XHTMLParser::elementStyle(const std::string& tag, const StyleAttributes& named,
                                                     int32_t* splitTextAlign)
{
    const char* id = named.id;
    const char* styleAttribute = named.style;
    const char* classes = named.classes;

    const std::unique_ptr<TextStyle> inlineStyle
        = styleAttribute != nullptr ? StyleSheetParser::parseInlineStyle(styleAttribute) : nullptr;
    auto style = std::make_unique<TextStyle>();
    applyElementRules(*style, inlineStyle.get(), tag, id, classes, splitTextAlign);
    // The book's rules and style attribute win over the dir attribute, as over any presentational attribute.
    if (style->direction() == TextStyle::kDirectionNone) {
        const char* dir = named.dir;
        if (dir != nullptr) {
            style->setDirection(TextStyle::directionCode(dir, true));
        }
    }
    if (isTag(tag, "body")) {
        style->setFontFamily(std::string());
        if (style->direction() == TextStyle::kDirectionNone && !m_rootAttributes.empty()) {
            // The html element stands outside the style stack: its direction reaches the text through the body.
            std::vector<const char*> root;
            for (const std::string& text : m_rootAttributes) {
                root.push_back(text.c_str());
            }
            root.push_back(nullptr);
            int32_t rootSplitTextAlign = 0;
            style->setDirection(elementStyle("html", styleAttributesOf(root.data()), &rootSplitTextAlign)->direction());
        }
    }
    return style;
}

std::vector<std::string> XHTMLParser::selectorKeys(const std::string& tag, const char* id, const char* classes) const
{
    std::vector<std::string> keys;
    if (id != nullptr && *id != '\0') {
        keys.push_back(std::string("#") + id);
    }
    if (classes != nullptr) {
        keys.push_back(tag + "." + classes);
        for (const std::string& part : splitString(classes, " ", false)) {
            keys.push_back("." + part);
            keys.push_back(tag + "." + part);
        }
    }
    keys.push_back(tag);
    // Ancestors, outermost first (of the nearest kMaxAncestors).
    const std::size_t entryCount = styleStack.size();
    for (std::size_t i = entryCount > kMaxAncestors ? entryCount - kMaxAncestors : 0; i < entryCount; ++i) {
        keys.push_back(styleStack[i].tag + " " + tag);
    }
    // Descendant keys from the parent keys (tag with its classes), outermost first: "div.c p".
    const std::size_t parentCount = parentKeys.size();
    for (std::size_t i = parentCount > kMaxAncestors ? parentCount - kMaxAncestors : 0; i < parentCount; ++i) {
        keys.push_back(parentKeys[i] + " " + tag);
    }
    return keys;
}

void XHTMLParser::updateStyleIndexes()
{
    if (!m_sharedIndexesAsked) {
        m_sharedIndexesAsked = true;
        BookModel* model = bookReader->getBookModel();
        if (model != nullptr && m_ancestorNames.size() == 0) {
            m_sharedIndexes = model->linkedSheetIndexes();
            m_sharedIndexesModel = model;
            m_ancestorNames = StyleRuleIndex::AncestorNames(&m_sharedIndexes->names());
        }
    }
    // Within a document maps are only added; clearStyleStack forgets the indexes with the document's maps.
    bool changed = false;
    if (m_elementIndexes.size() != styleElementMaps.size()) {
        for (std::size_t i = m_elementIndexes.size(); i < styleElementMaps.size(); ++i) {
            m_elementIndexes.push_back(std::make_unique<StyleRuleIndex>(
                std::vector<const StyleMap*> {styleElementMaps[i].get()}, m_ancestorNames));
        }
        changed = true;
    }
    if (m_indexedLinkedMaps != linkedStyleMaps) {
        m_indexedLinkedMaps = linkedStyleMaps;
        changed = true;
    }
    if (changed) {
        m_activeIndexes.clear();
        for (auto index = m_elementIndexes.rbegin(); index != m_elementIndexes.rend(); ++index) {
            m_activeIndexes.push_back(index->get());
        }
        if (!m_indexedLinkedMaps.empty()) {
            const std::vector<const StyleMap*> newestFirst(m_indexedLinkedMaps.rbegin(), m_indexedLinkedMaps.rend());
            const StyleRuleIndex* shared = m_sharedIndexes && bookReader->getBookModel() == m_sharedIndexesModel
                ? m_sharedIndexes->index(newestFirst)
                : nullptr;
            if (shared != nullptr) {
                m_activeIndexes.push_back(shared);
            } else {
                std::unique_ptr<StyleRuleIndex>& index = m_sheetIndexes[newestFirst];
                if (!index) {
                    index = std::make_unique<StyleRuleIndex>(newestFirst, m_ancestorNames);
                }
                m_activeIndexes.push_back(index.get());
            }
        }
    }
    // New ancestor texts may name elements that are open already.
    if (m_numberedNames != m_ancestorNames.size() || m_stackTagIds.size() != styleStack.size()
        || m_parentKeyIds.size() != parentKeys.size()) {
        numberAncestors();
    }
}

void XHTMLParser::numberAncestors()
{
    m_stackTagIds.clear();
    m_parentKeyIds.clear();
    for (const StyleStackEntry& entry : styleStack) {
        m_stackTagIds.push_back(m_ancestorNames.find(entry.tag));
    }
    for (const std::string& key : parentKeys) {
        m_parentKeyIds.push_back(m_ancestorNames.find(key));
    }
    m_numberedNames = m_ancestorNames.size();
}

void XHTMLParser::addMatchingRules(std::string_view key)
{
    addKeyRules(m_activeIndexes.size(),
                [this, key](std::size_t k) { return std::make_pair(m_activeIndexes[k]->findRules(key), k); });
}

template<typename Source>
void XHTMLParser::addKeyRules(std::size_t count, const Source& source)
{
    // The style elements' indexes come newest first, then the one index of the linked sheets (newest first in
    // it): the two are merged by the sheets' places in the document, so that the rules kept are those ranked
    // highest whichever kind of sheet holds them.
    const std::size_t elementCount = m_elementIndexes.size();
    std::size_t elements = count;
    const StyleRuleIndex::Rules* linked = nullptr;
    std::size_t linkedIndex = 0;
    if (count > 0) {
        const auto last = source(count - 1);
        if (last.second >= elementCount) {
            linked = last.first;
            linkedIndex = last.second;
            elements = count - 1;
        }
    }
    // Hands `take` the key's rules in that order, up to kMaxRulesPerKey of those it takes (it returns whether it
    // took the rule).
    const auto walk = [&](const auto& take) {
        std::size_t taken = 0;
        std::size_t nextLinked = 0;
        const auto addLinkedAbove = [&](uint64_t place) {
            while (linked != nullptr && nextLinked < linked->size() && taken < kMaxRulesPerKey
                   && documentOrder((*linked)[nextLinked], linkedIndex) >> 32 > place) {
                taken += take((*linked)[nextLinked++], linkedIndex) ? 1 : 0;
            }
        };
        for (std::size_t k = 0; k < elements && taken < kMaxRulesPerKey; ++k) {
            const auto [rules, index] = source(k);
            if (rules == nullptr || rules->empty()) {
                continue;
            }
            addLinkedAbove(documentOrder(rules->front(), index) >> 32);
            for (const StyleRuleIndex::Rule& rule : *rules) {
                if (taken == kMaxRulesPerKey) {
                    break;
                }
                taken += take(rule, index) ? 1 : 0;
            }
        }
        addLinkedAbove(0);
    };
    walk([this](const StyleRuleIndex::Rule& rule, std::size_t index) {
        addMatchingRule(rule, index);
        return rule.style != nullptr;
    });
    if (m_dottedSheets) {
        // Whether the element has a box is decided by the rules kept of the sheets that decide splitting, as
        // before dotted links were read: those sheets' rules must not be crowded out by theirs.
        walk([this, linkedIndex](const StyleRuleIndex::Rule& rule, std::size_t index) {
            if (rule.style == nullptr || (index == linkedIndex && linkedDotted(rule.order >> 32))) {
                return false;
            }
            m_splittingRules.push_back(
                StyleRuleIndex::Rule {rule.style, rule.specificity, documentOrder(rule, index), rule.keyStyle});
            return true;
        });
    }
    // What splits text into elements is the first style found in the old lookup order (style elements newest
    // first, then the linked sheets newest first), of the sheets the document names itself, as it always was.
    const auto firstStyle = [](const StyleRuleIndex::Rules& rules) -> const TextStyle* {
        for (const StyleRuleIndex::Rule& rule : rules) {
            if (rule.style != nullptr) {
                return rule.keyStyle;
            }
        }
        return nullptr;
    };
    const TextStyle* splitting = nullptr;
    for (std::size_t k = 0; splitting == nullptr && k < elements; ++k) {
        if (const StyleRuleIndex::Rules* rules = source(k).first) {
            splitting = firstStyle(*rules);
        }
    }
    if (splitting == nullptr && linked != nullptr) {
        // A sheet put in force by an import is passed over.
        for (const StyleRuleIndex::Rule& rule : *linked) {
            if (rule.style != nullptr && !importedLinkedSheet(rule.order >> 32)) {
                splitting = rule.keyStyle;
                break;
            }
        }
    }
    if (splitting != nullptr) {
        m_keyFirstRules.push_back(splitting);
    }
}

void XHTMLParser::addMatchingRule(const StyleRuleIndex::Rule& rule, std::size_t index)
{
    if (rule.style != nullptr) {
        m_matchingRules.push_back(
            StyleRuleIndex::Rule {rule.style, rule.specificity, documentOrder(rule, index), rule.keyStyle});
    }
}

uint64_t XHTMLParser::documentOrder(const StyleRuleIndex::Rule& rule, std::size_t index) const
{
    // A rule's order is its map's place in its index (from 1, the last map highest) above its position in its
    // sheet. A style element's index holds its one map; the linked sheets' index holds them all, newest first.
    const uint32_t position = static_cast<uint32_t>(rule.order);
    const std::size_t elementCount = m_elementIndexes.size();
    std::size_t place = 0;
    if (index < elementCount) {
        const std::size_t element = elementCount - 1 - index; // m_activeIndexes holds them newest first
        place = element < m_elementPlaces.size() ? m_elementPlaces[element] : 0;
    } else {
        const std::size_t linked = static_cast<std::size_t>(rule.order >> 32);
        place = linked >= 1 && linked <= m_linkedPlaces.size() ? m_linkedPlaces[linked - 1] : 0;
    }
    return static_cast<uint64_t>(place) << 32 | position;
}

void XHTMLParser::addLinkedStyleMap(const StyleMap* map, bool imported, bool dotted)
{
    linkedStyleMaps.push_back(map);
    m_linkedPlaces.push_back(static_cast<uint32_t>(linkedStyleMaps.size() + styleElementMaps.size()));
    m_linkedImported.push_back(imported);
    m_linkedDotted.push_back(dotted);
    m_dottedSheets = m_dottedSheets || dotted;
}

bool XHTMLParser::linkedDotted(uint64_t linked) const
{
    return linked >= 1 && linked <= m_linkedDotted.size() && m_linkedDotted[linked - 1];
}

bool XHTMLParser::importedLinkedSheet(uint64_t place) const
{
    return place >= 1 && place <= m_linkedImported.size() && m_linkedImported[place - 1];
}

bool XHTMLParser::addLinkedSheet(const std::string& path, bool splitsNothing, bool dotted)
{
    BookModel* model = bookReader->getBookModel();
    if (model == nullptr) {
        return false;
    }
    // The cache and the imports are complete before pagination and not changed while a parse runs.
    const auto& cache = model->getStyleFileCache();
    const auto& allImports = model->getStyleFileImports();
    // The sheets in force through this link, highest ranked first: the sheet, then the sheets it imports, the
    // last first, each followed by those it imports in turn. A sheet reached again (named by several imports, or
    // by an import loop) is in force once, at the place that ranks it highest, the one found first here: its
    // copies at lower places could never decide anything.
    std::vector<std::pair<const std::string*, const StyleMap*>> found;
    std::set<const StyleMap*> seen;
    std::vector<std::pair<const std::string*, std::size_t>> pending {{&path, 0}}; // with the import depth
    while (!pending.empty() && found.size() < kMaxSheetsLinked) {
        const auto [name, depth] = pending.back();
        pending.pop_back();
        const auto sheet = cache.find(*name);
        if (sheet == cache.end() || !seen.insert(&sheet->second).second) {
            continue;
        }
        found.emplace_back(&sheet->first, &sheet->second);
        const auto imports = allImports.find(*name);
        if (imports != allImports.end() && depth < kMaxImportDepth) {
            for (const std::string& imported : imports->second) {
                pending.emplace_back(&imported, depth + 1);
            }
        }
    }
    // A sheet read only because a sheet imports it counts as imported wherever it is linked.
    const auto& importOnly = model->getImportOnlyStyleFiles();
    for (auto sheet = found.rbegin(); sheet != found.rend(); ++sheet) {
        const bool root = sheet + 1 == found.rend();
        addLinkedStyleMap(sheet->second, !root || splitsNothing || importOnly.count(*sheet->first) != 0, dotted);
    }
    return !found.empty();
}

void XHTMLParser::addStyleElementMap(std::unique_ptr<StyleMap> map)
{
    styleElementMaps.push_back(std::move(map));
    m_elementPlaces.push_back(static_cast<uint32_t>(linkedStyleMaps.size() + styleElementMaps.size()));
}

void XHTMLParser::applyElementRules(TextStyle& style, const TextStyle* inlineStyle, const std::string& tag,
                                    const char* id, const char* classes, int32_t* splitTextAlign)
{
    updateStyleIndexes();
    m_matchingRules.clear();
    m_keyFirstRules.clear();
    m_splittingRules.clear();
    std::size_t childStart = 0;
    if (!m_activeIndexes.empty()) {
        collectMatchingRules(tag, id, classes);
        childStart = m_matchingRules.size();
        collectChildRules(tag, id, classes);
    }
    int32_t display = inlineStyle != nullptr ? inlineStyle->display() : 0;
    int32_t floatSide = inlineStyle != nullptr ? inlineStyle->floatSide() : TextStyle::kFloatNone;
    int32_t textAlign = inlineStyle != nullptr ? inlineStyle->textAlign() : 0;
    for (const TextStyle* rule : m_keyFirstRules) {
        display = display != 0 ? display : rule->display();
        floatSide = floatSide != TextStyle::kFloatNone ? floatSide : rule->floatSide();
        textAlign = textAlign != 0 ? textAlign : rule->textAlign();
    }
    *splitTextAlign = textAlign;
    // An empty block inside a list item is written when the rules in force before child selectors and dotted
    // links were read give it a box (see TextStyle::boxSplitsNothing()): the rules kept of the other keys (without
    // dotted links, those before the child rules; with them, addKeyRules() kept them apart).
    const bool others = m_dottedSheets || m_matchingRules.size() > childStart;
    if (others && !m_dottedSheets) {
        m_splittingRules.assign(m_matchingRules.begin(),
                                m_matchingRules.begin() + static_cast<std::ptrdiff_t>(childStart));
    }
    cascade(style, inlineStyle, m_matchingRules);
    m_boxSplitsNothing = false;
    m_boxedBySplittingRules = false;
    if (others) {
        TextStyle before;
        cascade(before, inlineStyle, m_splittingRules);
        const bool boxedBefore = drawsBox(&before);
        m_boxSplitsNothing = !boxedBefore && drawsBox(&style);
        m_boxedBySplittingRules = boxedBefore && !drawsBox(&style);
    }
    style.setDisplay(display);
    style.setFloatSide(floatSide);
}

void XHTMLParser::cascade(TextStyle& style, const TextStyle* inlineStyle, std::vector<StyleRuleIndex::Rule>& rules)
{
    // The cascade, highest first: merge() keeps what a style before it set. Rules rank by specificity, then by
    // order (a later sheet in the document, link or style element, then a later rule). A document may hold
    // thousands of style elements naming one selector: the sort is n log n.
    const auto higher = [](const StyleRuleIndex::Rule& a, const StyleRuleIndex::Rule& b) {
        return a.specificity != b.specificity ? a.specificity > b.specificity : a.order > b.order;
    };
    if (rules.size() <= kInsertionSortedRules) {
        // The few rules of most elements are sorted in place: stable_sort takes a buffer from the heap.
        for (std::size_t i = 1; i < rules.size(); ++i) {
            const StyleRuleIndex::Rule rule = rules[i];
            std::size_t at = i;
            for (; at > 0 && higher(rule, rules[at - 1]); --at) {
                rules[at] = rules[at - 1];
            }
            rules[at] = rule;
        }
    } else {
        std::stable_sort(rules.begin(), rules.end(), higher);
    }
    const auto apply = [&style](const TextStyle* rule) {
        if (rule != nullptr) {
            style.merge(*rule);
            style.mergeLengths(*rule);
        }
    };
    // Every length the style attribute or an important declaration sets counts, "auto" ones too (a picture's
    // width: auto).
    const auto applyAll = [&style](const TextStyle* part) {
        if (part != nullptr) {
            style.merge(*part);
            for (const auto& [id, length] : part->lengths()) {
                style.insertLength(id, length);
            }
        }
    };
    // Important declarations (the style attribute's first) win over all others, then the style attribute.
    if (inlineStyle != nullptr) {
        applyAll(inlineStyle->importantPart());
    }
    for (const StyleRuleIndex::Rule& rule : rules) {
        applyAll(rule.style->importantPart());
    }
    applyAll(inlineStyle);
    for (const StyleRuleIndex::Rule& rule : rules) {
        apply(rule.style);
    }
}

void XHTMLParser::collectMatchingRules(const std::string& tag, const char* id, const char* classes)
{
    if (tag.find(' ') != std::string::npos) {
        // No element name holds a blank; should one come, every key is built and looked up whole.
        for (const std::string& key : selectorKeys(tag, id, classes)) {
            addMatchingRules(key);
        }
        return;
    }
    // The keys of selectorKeys(), in its order, written into m_keyBuffer's room: "tag.part" holds ".part" at its
    // end, so the two keys of a class are written once.
    const auto room = [this](std::size_t size) {
        if (m_keyBuffer.size() < size) {
            m_keyBuffer.resize(size);
        }
        return m_keyBuffer.data();
    };
    if (id != nullptr && *id != '\0') {
        const std::string_view name(id);
        char* key = room(1 + name.size());
        key[0] = '#';
        std::memcpy(key + 1, name.data(), name.size());
        addMatchingRules(std::string_view(key, 1 + name.size()));
    }
    if (classes != nullptr) {
        const std::string_view all(classes);
        char* key = room(tag.size() + 1 + all.size());
        std::memcpy(key, tag.data(), tag.size());
        key[tag.size()] = '.';
        std::memcpy(key + tag.size() + 1, all.data(), all.size());
        addMatchingRules(std::string_view(key, tag.size() + 1 + all.size()));
        // Every part between blanks, empty parts included.
        std::size_t start = 0;
        while (true) {
            const std::size_t blank = all.find(' ', start);
            const std::string_view part = all.substr(start, blank == std::string_view::npos ? blank : blank - start);
            std::memmove(key + tag.size() + 1, part.data(), part.size());
            addMatchingRules(std::string_view(key + tag.size(), 1 + part.size()));
            addMatchingRules(std::string_view(key, tag.size() + 1 + part.size()));
            if (blank == std::string_view::npos) {
                break;
            }
            start = blank + 1;
        }
    }
    addMatchingRules(tag);
    // The ancestor keys ("div p") and the descendant keys of the parent keys ("div.c p") all end with a blank and
    // the tag, and only ancestors that begin some key have a number.
    const std::size_t indexCount = m_activeIndexes.size();
    m_descendantRules.clear();
    for (std::size_t index = 0; index < indexCount; ++index) {
        if (const StyleRuleIndex::DescendantRules* found = m_activeIndexes[index]->descendantRules(tag)) {
            m_descendantRules.emplace_back(found, index);
        }
    }
    if (m_descendantRules.empty()) {
        return;
    }
    // Ancestor by ancestor, as the keys come in selectorKeys(). An ancestor text met again (a div inside a div)
    // names the same key: its rules count once.
    if (m_ancestorMarks.size() < m_ancestorNames.size()) {
        m_ancestorMarks.resize(m_ancestorNames.size(), 0);
    }
    if (++m_ancestorMark == 0) {
        std::fill(m_ancestorMarks.begin(), m_ancestorMarks.end(), 0);
        m_ancestorMark = 1;
    }
    const auto addDescendant = [&](int32_t ancestor) {
        if (ancestor == StyleRuleIndex::kNoAncestor || static_cast<std::size_t>(ancestor) >= m_ancestorMarks.size()
            || m_ancestorMarks[static_cast<std::size_t>(ancestor)] == m_ancestorMark) {
            return;
        }
        m_ancestorMarks[static_cast<std::size_t>(ancestor)] = m_ancestorMark;
        addKeyRules(m_descendantRules.size(), [this, ancestor](std::size_t k) {
            const auto& [found, index] = m_descendantRules[k];
            return std::make_pair(StyleRuleIndex::findDescendantRules(*found, ancestor), index);
        });
    };
    const std::size_t entryCount = m_stackTagIds.size();
    for (std::size_t i = entryCount > kMaxAncestors ? entryCount - kMaxAncestors : 0; i < entryCount; ++i) {
        addDescendant(m_stackTagIds[i]);
    }
    const std::size_t parentCount = m_parentKeyIds.size();
    for (std::size_t i = parentCount > kMaxAncestors ? parentCount - kMaxAncestors : 0; i < parentCount; ++i) {
        addDescendant(m_parentKeyIds[i]);
    }
}

void XHTMLParser::collectChildRules(const std::string& tag, const char* id, const char* classes)
{
    static const std::string kAnyElement;
    // The element after its nearest ancestors, the outermost first.
    const std::size_t ancestors = std::min(styleStack.size(), kMaxAncestors);
    const std::size_t first = styleStack.size() - ancestors;
    const ChildSelector::Element own {tag, id != nullptr ? id : "", classes != nullptr ? classes : ""};
    const auto element = [this, first, ancestors, &own](std::size_t i) {
        if (i == ancestors) {
            return own;
        }
        const StyleStackEntry& entry = styleStack[first + i];
        return ChildSelector::Element {entry.tag, entry.id, entry.classes};
    };
    std::size_t added = 0;
    std::size_t budget = kChildRuleTests;
    for (std::size_t index = 0; index < m_activeIndexes.size(); ++index) {
        if (!m_activeIndexes[index]->hasChildRules()) {
            continue;
        }
        for (const std::string* subject : {&tag, &kAnyElement}) {
            const std::vector<StyleRuleIndex::ChildRules>* candidates = m_activeIndexes[index]->childRules(*subject);
            if (candidates == nullptr) {
                continue;
            }
            for (const StyleRuleIndex::ChildRules& child : *candidates) {
                if (!child.selector.matches(ancestors + 1, element, &budget)) {
                    if (budget == 0) {
                        return;
                    }
                    continue;
                }
                for (const StyleRuleIndex::Rule& rule : child.rules) {
                    if (added == kMaxChildRules) {
                        return;
                    }
                    addMatchingRule(rule, index);
                    ++added;
                }
            }
        }
    }
}

TextStyle* XHTMLParser::topStyle()
{
    if (styleStack.empty()) {
        return nullptr;
    }
    // The caller may change the style: what the entry hands on is worked out again when next asked for.
    styleStack.back().inherited.reset();
    return styleStack.back().style.get();
}

const TextStyle& XHTMLParser::inheritedStyle(std::size_t index) const
{
    // The nearest entry at or below `index` that has it already; those above it are worked out from it upwards.
    std::size_t first = index + 1;
    while (first > 0 && styleStack[first - 1].inherited == nullptr) {
        --first;
    }
    for (std::size_t i = first; i <= index; ++i) {
        const StyleStackEntry& entry = styleStack[i];
        auto inherited = std::make_unique<TextStyle>();
        if (entry.style != nullptr) {
            inherited->inherit(*entry.style);
            if (!entry.body) {
                inherited->inheritLengths(*entry.style);
            }
        }
        entry.inheritsAny = entry.style != nullptr;
        if (i > 0) {
            const StyleStackEntry& below = styleStack[i - 1];
            if (below.inheritsAny) {
                inherited->inherit(*below.inherited);
                inherited->inheritLengths(*below.inherited);
                entry.inheritsAny = true;
            }
        }
        entry.inherited = std::move(inherited);
    }
    return *styleStack[index].inherited;
}

TextStyleLength XHTMLParser::parentScaledFontSize(double factor) const
{
    return scaledFontSize(factor, styleStack.empty() ? 0 : styleStack.size() - 1);
}

TextStyleLength XHTMLParser::scaledFontSize(double factor, std::size_t count) const
{
    const std::size_t lowest = count > kMaxAncestors ? count - kMaxAncestors : 0;
    for (std::size_t i = count; i > lowest; --i) {
        const StyleStackEntry& entry = styleStack[i - 1];
        if (entry.style == nullptr || entry.body) {
            continue;
        }
        const TextStyleLength* size = entry.style->getLength(TextStyle::kLengthFontSize);
        if (size == nullptr || size->value <= 0) {
            continue;
        }
        switch (size->unit) {
        case TextStyle::kUnitPt:
        case TextStyle::kUnitCh:
            return TextStyleLength {factor, TextStyle::kUnitEm};
        default:
            return TextStyleLength {factor * size->value, size->unit};
        }
    }
    return TextStyleLength {factor, TextStyle::kUnitEm};
}

std::unique_ptr<TextStyle> XHTMLParser::currentTextStyle() const
{
    auto style = std::make_unique<TextStyle>();
    style->setTraceFlag(traceOn);
    if (!styleStack.empty()) {
        const std::size_t top = styleStack.size() - 1;
        if (const TextStyle* own = styleStack[top].style.get()) {
            style->merge(*own);
            style->mergeLengths(*own);
        }
        style->setBoxSplitsNothing(styleStack[top].boxSplitsNothing);
        style->setBoxedBySplittingRules(styleStack[top].boxedBySplittingRules);
        const std::size_t lowest = top > kMaxAncestors ? top - kMaxAncestors : 0;
        if (lowest == 0 && top > 0) {
            // Every entry below inherits: what they hand on together is kept.
            const TextStyle& inherited = inheritedStyle(top - 1);
            if (styleStack[top - 1].inheritsAny) {
                style->inherit(inherited);
                style->inheritLengths(inherited);
            }
        } else {
            for (std::size_t i = top; i > lowest; --i) {
                const StyleStackEntry& entry = styleStack[i - 1];
                if (entry.style == nullptr) {
                    continue;
                }
                style->inherit(*entry.style);
                if (!entry.body) {
                    style->inheritLengths(*entry.style);
                }
            }
        }
        addContainerMargins(*style);
    }
    // "inherit" with nothing around that sets a style or weight: none.
    if (style->fontStyle() == TextStyle::kFontStyleInherit) {
        style->setFontStyle(0);
    }
    if (style->fontWeight() == TextStyle::kFontWeightInherit) {
        style->setFontWeight(0);
    }
    const TextStyleLength* fontSize = style->getLength(TextStyle::kLengthFontSize);
    if (fontSize != nullptr && fontSize->value <= 0) {
        style->setLength(TextStyle::kLengthFontSize, TextStyleLength {1.0, TextStyle::kUnitEm});
    }
    return style;
}

void XHTMLParser::addContainerMargins(TextStyle& style) const
{
    // The element's own margins and those of the blocks around it up to the nearest table cell (body too) add up:
    // each block sets what it holds in by its margins. A block's em is of the text size in force at that block; the
    // element's margins are measured in em of its own, so the blocks' are scaled to it.
    const std::size_t top = styleStack.size() - 1;
    const std::size_t lowest = top > kMaxAncestors ? top - kMaxAncestors : 0;
    const double ownFactor
        = styleStack[top].tag == "table" ? 1.0 : fontFactor(style.getLength(TextStyle::kLengthFontSize));
    MarginSum left;
    MarginSum right;
    for (std::size_t i = top; i > lowest; --i) {
        const StyleStackEntry& entry = styleStack[i - 1];
        if (entry.tablePart) {
            break;
        }
        if (entry.style == nullptr || !entry.container) {
            continue;
        }
        const TextStyleLength* marginLeft = entry.style->getLength(TextStyle::kLengthMarginLeft);
        const TextStyleLength* marginRight = entry.style->getLength(TextStyle::kLengthMarginRight);
        if ((marginLeft == nullptr || !(marginLeft->value > 0))
            && (marginRight == nullptr || !(marginRight->value > 0))) {
            continue;
        }
        // The text size in force at the block: the nearest size set on it or around it (the body's is not used).
        double factor = 1.0;
        for (std::size_t j = i; j > lowest; --j) {
            const StyleStackEntry& holder = styleStack[j - 1];
            const TextStyleLength* size = holder.style != nullptr && !holder.body
                ? holder.style->getLength(TextStyle::kLengthFontSize)
                : nullptr;
            if (size != nullptr && size->value > 0) {
                factor = fontFactor(size);
                break;
            }
        }
        left.add(marginLeft, factor / ownFactor);
        right.add(marginRight, factor / ownFactor);
    }
    const TextStyle* own = styleStack[top].style.get();
    for (auto [sum, id] :
         {std::make_pair(&left, TextStyle::kLengthMarginLeft), std::make_pair(&right, TextStyle::kLengthMarginRight)}) {
        if (sum->parts == 0) {
            continue; // no block around sets it in: the margin stays as inherited
        }
        // Added last, so that a sum of one unit keeps the element's own unit.
        sum->add(own != nullptr ? own->getLength(id) : nullptr, 1.0);
        style.setLength(id, sum->total());
    }
}

TextStyleLength XHTMLParser::listMarginLeft(double levels) const
{
    // The reader's own margin of a list's levels stands for the lists' margins; the blocks around the outermost
    // list set it in by theirs.
    return blockMargin(TextStyle::kLengthMarginLeft, TextStyleLength {levels, TextStyle::kUnitEm});
}

TextStyleLength XHTMLParser::blockMargin(int32_t id, const TextStyleLength& inner) const
{
    MarginSum sum;
    sum.add(&inner, 1.0);
    const std::size_t lowest = styleStack.size() > kMaxAncestors ? styleStack.size() - kMaxAncestors : 0;
    for (std::size_t i = styleStack.size(); i > lowest; --i) {
        const StyleStackEntry& entry = styleStack[i - 1];
        if (entry.tablePart) {
            break;
        }
        if (entry.style != nullptr && entry.container && entry.tag != "ol" && entry.tag != "ul" && entry.tag != "li") {
            sum.add(entry.style->getLength(id), 1.0);
        }
    }
    return sum.total();
}

bool XHTMLParser::startsPlainParagraph(const std::string& tag, const char** attributes)
{
    if (!m_plainParagraph.enabled || m_hiddenDepth != 0 || !isTag(tag, "p") || attributes == nullptr
        || attributes[0] != nullptr || styleStack.size() != 1 || !styleStack.front().body || !parentKeys.empty()
        || m_listState.collecting || inTableCell()) {
        return false;
    }
    // The sheets in force follow from the style elements and the linked sheets (see updateStyleIndexes()). Both
    // lists only grow until clearStyleStack() empties them, and forgets this style with them: the same counts are
    // the same sheets.
    if (m_plainParagraph.known
        && (m_plainParagraph.styleElements != styleElementMaps.size()
            || m_plainParagraph.linkedSheets != linkedStyleMaps.size())) {
        m_plainParagraph.known = false; // a sheet came into force
    }
    if (!m_plainParagraph.known) {
        // Worked out as for any element, with its entry on the stack for the moment, taken off as its end would.
        pushStyleEntry(tag, attributes);
        m_plainParagraph.hidden = hidesContent(attributes, topStyle());
        m_plainParagraph.style = currentTextStyle();
        m_plainParagraph.indented = m_plainParagraph.style->clone();
        const TextStyleLength* top = m_plainParagraph.style->getLength(TextStyle::kLengthMarginTop);
        m_plainParagraph.top = top != nullptr ? std::optional<TextStyleLength>(*top) : std::nullopt;
        const TextStyleLength* indent = m_plainParagraph.indented->getLength(TextStyle::kLengthTextIndent);
        if (indent == nullptr || !TextStyle::isSetIndent(*indent)) {
            m_plainParagraph.indented->setLength(TextStyle::kLengthTextIndent,
                                                 TextStyleLength {2.0, TextStyle::kUnitCell});
        }
        parentKeys.pop_back();
        if (!m_parentKeyIds.empty()) {
            m_parentKeyIds.pop_back();
        }
        styleStack.pop_back();
        if (!m_stackTagIds.empty()) {
            m_stackTagIds.pop_back();
        }
        // Numbers no other style was given (see AbstractBookReader::addKeptParagraphStyle), from any parser.
        static std::atomic<uint64_t> lastNumber {0};
        m_plainParagraph.number = lastNumber.fetch_add(2) + 1;
        m_plainParagraph.styleElements = styleElementMaps.size();
        m_plainParagraph.linkedSheets = linkedStyleMaps.size();
        m_plainParagraph.known = true;
    }
    return !m_plainParagraph.hidden;
}

void XHTMLParser::enterPlainParagraph()
{
    // Nothing has started since the paragraph did: its entry is what its start would have pushed.
    m_plainParagraph.open = false;
    const char* none[] = {nullptr};
    pushStyleEntry("p", none);
}

bool XHTMLParser::addPlainParagraphStyle(bool indentFirstLine)
{
    const TextStyle& style = indentFirstLine ? *m_plainParagraph.indented : *m_plainParagraph.style;
    const TextStyleLength* top = m_plainParagraph.top.has_value() ? &*m_plainParagraph.top : nullptr;
    if (m_emptyParagraphTop.has_value() && m_emptyParagraphTop->value > 0
        && (top == nullptr || !(top->value > 0)
            || (top->unit == m_emptyParagraphTop->unit && top->value < m_emptyParagraphTop->value))) {
        return false;
    }
    m_emptyParagraphTop = top != nullptr ? std::optional<TextStyleLength>(*top) : std::nullopt;
    // Both styles stay as they are while they are known: each keeps its number.
    bookReader->addKeptParagraphStyle(style, indentFirstLine ? m_plainParagraph.number + 1 : m_plainParagraph.number);
    return true;
}

void XHTMLParser::addParagraphStyle(std::unique_ptr<TextStyle> style, bool indentFirstLine)
{
    if (style == nullptr && m_plainParagraph.open) {
        if (!inTableCell() && addPlainParagraphStyle(indentFirstLine)) {
            return;
        }
        style = m_plainParagraph.style->clone();
    }
    if (style == nullptr) {
        style = currentTextStyle();
    }
    if (inTableCell()) {
        // A block inside a table cell only breaks the cell's line; its style holds for the text that follows.
        bookReader->addStyle(*style, true);
        return;
    }
    // A paragraph right after one that held no text (the container it opens) takes the container's top margin
    // when it has no larger one of its own.
    const TextStyleLength* top = style->getLength(TextStyle::kLengthMarginTop);
    if (m_emptyParagraphTop.has_value() && m_emptyParagraphTop->value > 0
        && (top == nullptr || !(top->value > 0)
            || (top->unit == m_emptyParagraphTop->unit && top->value < m_emptyParagraphTop->value))) {
        style->setLength(TextStyle::kLengthMarginTop, *m_emptyParagraphTop);
        top = style->getLength(TextStyle::kLengthMarginTop);
    }
    m_emptyParagraphTop = top != nullptr ? std::optional<TextStyleLength>(*top) : std::nullopt;
    // The book's own indent (0 and hanging ones too) wins; the reader's two cells stand where it sets none.
    const TextStyleLength* indent = style->getLength(TextStyle::kLengthTextIndent);
    if (indentFirstLine && (indent == nullptr || !TextStyle::isSetIndent(*indent))) {
        style->setLength(TextStyle::kLengthTextIndent, TextStyleLength {2.0, TextStyle::kUnitCell});
    }
    bookReader->addParagraphStyle(*style);
}

void XHTMLParser::carryMarginBelow(const TextStyleLength& margin)
{
    if (!(margin.value > 0)) {
        return;
    }
    // (A larger one of the same unit waiting already stays.)
    if (m_emptyParagraphTop.has_value() && m_emptyParagraphTop->value > 0 && m_emptyParagraphTop->unit == margin.unit
        && m_emptyParagraphTop->value >= margin.value) {
        return;
    }
    m_emptyParagraphTop = margin;
}

void XHTMLParser::recordIdAnchor(const char** attributes)
{
    const char* id = attributeValue(attributes, "id");
    if (id != nullptr && *id != '\0') {
        m_pendingAnchors.push_back(fileName + "#" + id);
    }
}

void XHTMLParser::placePendingAnchors()
{
    if (m_pendingAnchors.empty()) {
        return;
    }
    std::vector<std::string> anchors;
    anchors.swap(m_pendingAnchors);
    for (const std::string& key : anchors) {
        recordAnchorKey(key);
    }
}

void XHTMLParser::openContent()
{
    if (paragraphClosed && !m_looseParagraph) {
        bookReader->passDataToParser();
        bookReader->endParagraph();
        bookReader->beginParagraph(kAnonymousParagraphKind);
        setParagraphClosed(false);
        bookReader->startTextType(kAnonymousParagraphKind);
        addParagraphStyle(nullptr, false);
    }
    placePendingAnchors();
}

bool XHTMLParser::hidesContent(const char** attributes, const TextStyle* style)
{
    if (attributeValue(attributes, "hidden") != nullptr) {
        return true;
    }
    return style != nullptr && style->display() == TextStyle::kDisplayNone;
}

void XHTMLParser::recordAnchorKey(const std::string& key)
{
    if (m_countsOnly) {
        return;
    }
    const int32_t block = bookReader->getBlockIndex();
    const int64_t counter = bookReader->getParagraphCounter();
    const auto paragraph
        = static_cast<int32_t>(counter < 0 ? 0 : std::min<int64_t>(counter, std::numeric_limits<int32_t>::max()));
    const int32_t page = bookReader->getPageIndex();
    bookReader->getBookModel()->recordAnchor(bookReader->isForward(), key, PageAddress(block, page),
                                             Position(block, paragraph, 0));
    if (m_tableState.rowOpen) {
        // A row is laid out when it ends, maybe on a page of its own or cut over several: its sink places the
        // anchor then.
        bookReader->addRowAnchor(key);
    }
    if (targetPageIndex != nullptr && !address.empty() && (key == address || endsWith(key, "/" + address))) {
        *targetPageIndex = page;
        m_targetKey = key;
    }
}

void XHTMLParser::addText(std::string& text)
{
    std::vector<HtmlElement>* elements = m_listState.collecting ? m_listState.currentElements() : nullptr;
    if (!text.empty() && elements == nullptr) {
        m_emptyParagraphTop.reset();
    }
    if (elements != nullptr) {
        // A list item's text ends the margin waiting for its paragraph when the item writes it (flushElements()):
        // its first paragraph takes that margin, a heading written before it takes it first.
        addTextElement(*elements, text);
        return;
    }
    const bool blank
        = std::all_of(text.begin(), text.end(), [](char c) { return isAsciiSpace(static_cast<unsigned char>(c)); });
    if (!blank) {
        beginContent();
    }
    bookReader->takeData(std::move(text));
    text.clear();
}

void XHTMLParser::addTextElement(std::vector<HtmlElement>& elements, const std::string& text)
{
    const auto addRun = [this, &elements, &text]() {
        HtmlElement piece(HtmlElement::kInlinePiece, 25, currentTextStyle());
        piece.data = text;
        elements.push_back(std::move(piece));
        elements.emplace_back(HtmlElement::kInlineEnd, -1, nullptr);
    };
    if (elements.empty()) {
        elements.emplace_back(HtmlElement::kParagraphStart, 51, currentTextStyle());
        addRun();
        return;
    }
    HtmlElement& last = elements.back();
    switch (last.type) {
    case HtmlElement::kInlineEnd:
        addRun();
        break;
    case HtmlElement::kParagraphEnd:
        elements.emplace_back(HtmlElement::kParagraphStart, 51, currentTextStyle());
        addRun();
        break;
    default:
        last.data += text;
        break;
    }
}

bool XHTMLParser::bufferEndElement(int32_t type)
{
    std::vector<HtmlElement>* elements = m_listState.currentElements();
    if (elements == nullptr) {
        return false;
    }
    elements->emplace_back(type, -1, nullptr);
    return true;
}

void XHTMLParser::flushElements(std::vector<HtmlElement>& elements)
{
    AbstractBookReader& reader = *bookReader;
    for (HtmlElement& element : elements) {
        switch (element.type) {
        case HtmlElement::kParagraphStart:
            reader.passDataToParser();
            reader.endParagraph();
            reader.beginParagraph(-1);
            paragraphClosed = false;
            reader.startTextType(-1);
            addParagraphStyle(std::move(element.style));
            if (!element.data.empty()) {
                placePendingAnchors();
                m_emptyParagraphTop.reset(); // text came after it, as addText() finds
            }
            reader.addData(element.data);
            reader.passDataToParser();
            reader.flushData();
            break;
        case HtmlElement::kParagraphEnd:
            reader.passDataToParser();
            reader.endParagraph();
            paragraphClosed = true;
            break;
        case HtmlElement::kInlinePiece: {
            if (element.kind == -1) {
                break;
            }
            std::unique_ptr<TextStyle> style = std::move(element.style);
            if (style == nullptr) {
                style = currentTextStyle();
            }
            if (element.kind == 10 || !element.data.empty()) {
                placePendingAnchors();
                m_emptyParagraphTop.reset();
            }
            reader.startTextType(element.kind);
            if (element.kind == 10) {
                reader.addStyle(*style, true);
                static_cast<void>(reader.addImage(element.imageArchive, element.imageMember, *style, -1, -1));
                break;
            }
            for (const auto& [key, value] : element.attributes) {
                reader.addIsExistAttribute(true);
                reader.addAttribute(key, value);
            }
            reader.addIsExistAttribute(false);
            reader.addStyle(*style, true);
            reader.addData(element.data);
            reader.passDataToParser();
            reader.flushData();
            reader.endTextType(element.kind);
            break;
        }
        default:
            break;
        }
    }
    elements.clear();
}
