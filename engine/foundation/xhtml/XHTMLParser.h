#ifndef READCORE_ENGINE_FOUNDATION_XHTML_XHTMLPARSER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_XHTMLPARSER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/foundation/css/LinkedSheetIndexes.h"
#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/css/StyleRuleIndex.h"
#include "engine/foundation/xhtml/HtmlElement.h"
#include "engine/foundation/xhtml/RowHoldingBookReader.h"
#include "engine/foundation/xml/XMLParser.h"

class AbstractBookReader;
class AppLogger;
class BookModel;
class File;
class ListItemScanner;
class TableColumnCounter;
class TableRowScanner;
class TextStyle;
class XHTMLTagAction;

// One open element inside the body: its own computed style (its style attribute and the rules that match it,
// without inheritance) and its lower-case tag. The style is null for elements nested deeper than
// XHTMLParser::kMaxStyledDepth: they take their ancestors' styles.
struct StyleStackEntry
{
    std::unique_ptr<TextStyle> style;
    std::string tag;
    // Its id and class attributes as written (empty when absent), for the rules with the child combinator.
    std::string id;
    std::string classes;
    bool body = false; // the tag is "body" (told once, not by comparing texts at every element inside it)
    // Told once as well: the tag is a part of a table (a row, a cell, ...), or a block that holds others and sets
    // them in by its margins (div, section, a list, ...).
    bool tablePart = false;
    bool container = false;
    // The text-align that decides whether an inline run stands apart from the text before it (see
    // XHTMLParser::applyElementRules: resolved as display and float are, so that it splits text as it always has).
    int32_t splitTextAlign = 0;
    // Its borders and background come only from rules that split nothing (see TextStyle::boxSplitsNothing()).
    bool boxSplitsNothing = false;
    bool boxedBySplittingRules = false; // see TextStyle::boxedBySplittingRules()
    // What this entry and those below it hand on to the elements inside it (see XHTMLParser::inheritedStyle()),
    // once asked for; dropped when the entry's style may change. `inheritsAny`: some of those entries has a style.
    mutable std::unique_ptr<TextStyle> inherited;
    mutable bool inheritsAny = false;
};

// Turns one XHTML content file of a book (one block of the pagination) into calls on a book reader
// (AbstractBookReader), which writes the text model records and feeds the page estimation. Each element's tag
// is looked up in a table of tag actions (XHTMLTagAction subclasses), which do what the tag means; the parser
// keeps the document's state the actions share: the read state, a stack with the computed style of every open
// element inside the body, the style sheets in force (style elements of the document, linked sheets from the
// book model's cache), the parent selector keys, the list state and the anchors met.
//
// Text: inside the body, white space at the start of each piece of character data is not copied. A white-space
// run that the XML reader hands over at the start of a piece (after a line end, a tag or an entity; where a chunk
// of the document ends does not matter, see XMLParser) becomes one blank when the characters on both sides of it,
// in the same paragraph, are not CJK (Han, kana, CJK punctuation, full-width forms); otherwise it is dropped. A
// piece that continues the previous one (a text the reader cut, XMLParser::textContinues()) is not a new piece:
// its leading white space stays as it stands after characters of the text.
// Inside pre every character is kept.
// A table gives a paragraph that starts it, and each of its rows (tr) a paragraph whose cells (td, th) are regions
// of it (see XHTMLTagTableAction). The text of script elements is dropped, and so is everything inside an element that
// is hidden (the hidden attribute, or display: none in its style attribute or the document's style sheets).
// Text that no open paragraph holds (bare text before the first block, text after a block that ended inside an
// element that goes on, the text of block elements without an action of their own such as section, dl, dd or
// aside) starts an anonymous paragraph of its own.
//
// Anchors: every element of the body with an id is a link target, recorded where the document's next content
// lands (see recordAnchor()).
//
// Cancellation: the book model's cancel flag is checked around every tag action and text piece; when it is set
// the document is interrupted and readFile() returns false.
//
// Limits on hostile documents: elements nested deeper than kMaxStyledDepth get no style of their own, and only
// the kMaxAncestors nearest ancestors are consulted for inheritance and for ancestor selector keys, so deep
// nesting costs neither quadratic time nor a style per level. An element nested deeper than kMaxNestingDepth cuts the
// document off there (logged), as if the rest were missing: a document of 200,000 nested elements costs no more
// than one of a few thousand, in the XML reader as in this parser. No book nests anywhere near as deep.
//
// Exceptions of the tag actions and the style computation are caught in the handlers and logged (tag
// "BookParser"); nothing propagates through the XML reader.
//
// Thread-safety: one parser per pagination direction, used by that direction's thread only. The book reader is
// borrowed and must outlive the parser. Shared with the other direction are the book model's style sheet cache
// (only read), the page style of the block being read (each block is parsed by one direction), and the font
// maps, which the style action changes under the book model's font mutex.
class XHTMLParser : public XMLParser
{
public:
    // Read states.
    static constexpr int32_t kReadOutside = 0;
    static constexpr int32_t kReadStyle = 1;
    static constexpr int32_t kReadBody = 2;
    // The text kind of an anonymous paragraph (see beginContent()).
    static constexpr int32_t kAnonymousParagraphKind = 51;

    static constexpr std::size_t kMaxStyledDepth = 1024;
    static constexpr std::size_t kMaxAncestors = 64;
    static constexpr std::size_t kMaxNestingDepth = 4096;
    // The rules of one selector key an element cascades, the newest kept: a document may hold thousands of style
    // elements that name one selector.
    static constexpr std::size_t kMaxRulesPerKey = 16;
    // How many rules the element styled last cascaded.
    std::size_t matchingRuleCountForTest() const { return m_matchingRules.size(); }

    // The state of the open ordered and unordered lists and of the list item being buffered (see
    // XHTMLTagListAction and XHTMLTagItemAction).
    struct ListState
    {
        // Which vector currentElements() names.
        enum class Buffer { None, Detached, ListTop };

        int32_t listDepth = 0; // open ol and ul elements
        bool collecting = false; // list item content goes to currentElements() instead of the book reader
        // One per open list (innermost last), plus one for items outside lists: the number of the item counted
        // last (or the number before the first item's), and the step to the next item's number: 1, or -1 for a
        // list that counts down. Changed through the functions below.
        std::vector<int32_t> itemCounters;
        std::vector<int32_t> itemSteps;
        // One per counter: the ol element (from 1, in the order of the document) whose items it counts; 0 for others.
        std::vector<int32_t> counterLists;
        // Per ol element of the document (the first at 0): the items counted (numbered) so far.
        std::vector<int32_t> numberedItems;
        std::vector<int32_t> listKinds; // 60 for ol, 61 for ul; one per open list
        std::vector<std::string> listTypes; // the "type" attribute of each open list ("" when absent)
        std::vector<std::unique_ptr<std::vector<HtmlElement>>> elementLists; // one per open list
        Buffer currentBuffer = Buffer::None;
        std::unique_ptr<std::vector<HtmlElement>> detachedElements; // the buffer of an li outside any list
        bool detachedItem = true; // no list is open: an li buffers into a vector of its own
        // One entry per open heading or caption: whether it suspended the collecting of a list item (its text
        // then goes to its own paragraph).
        std::vector<bool> suspendedItems;
        // One entry per open img or image element: whether its start buffered an element (a missing image buffers
        // nothing, and its end must not buffer an end either).
        std::vector<bool> bufferedImages;
        // The open item was counted (and its marker written, if it held anything) before a table inside it: what
        // it holds after the table is written without a number or marker of its own.
        bool continuesItem = false;
        // The family the last item started takes (its marker is drawn in it, whatever its first word's).
        std::string itemFamily;
        // One entry per open list: whether it stands inside an item that was counted before it (what the item
        // held before the list was written with the item's marker, or a table carried it), whose rest after the
        // list then goes on without a number or marker of its own.
        std::vector<bool> resumedItems;
        // One entry per open list: whether it stands in a table inside an item that the table interrupted (see
        // continuesItem), whose rest is buffered again only when that table ends.
        std::vector<bool> tableItems;
        // An item that shows nothing before the list nested in it is counted when that list starts; its marker and
        // number wait here for the first item of the nested list written (whose first line is the item's first
        // shown line), which carries them as its outer marker. `depth` is the nested list's depth. The first item
        // of that list may itself show nothing before a list nested deeper: one entry per such level, the deepest
        // last; the first line written takes the markers of them all, each at its item's own indent (see
        // XHTMLTagItemAction::takeOuterMarker).
        struct OuterMarker
        {
            int32_t marker = 0;
            int32_t number = -1;
            int32_t depth = 0;
        };
        std::vector<OuterMarker> outerMarkers;

        // The vector being filled, or null when there is none.
        std::vector<HtmlElement>* currentElements();
        // A counter for a new list: `last` is the number before its first item's, `step` 1 or -1; `orderedList`
        // the ol element's number (from 1) when the list is one.
        void pushCounter(int32_t last, int32_t step, int32_t orderedList = 0);
        void popCounter();
        // The next item of the innermost counter (a counter at 0 counting up is added when there is none) is
        // counted: its number, kept within the int32 range, is returned.
        int32_t countItem();
        // Takes back the last countItem() of the innermost counter.
        void uncountItem();
        // The next item counted gets `number` (an li's value).
        void setNextItemNumber(int32_t number);
        // Back to the state at the start of a file; every buffered element is released.
        void reset();
    };

    // `bookReader` must outlive the parser. `forward` names the pagination direction; `traceOn` adds trace
    // lines to the log.
    XHTMLParser(AbstractBookReader* bookReader, bool forward, bool traceOn);
    ~XHTMLParser() override;

    // Parses one content file: `fileName` as the book model lists it (it prefixes every anchor key),
    // `filePrefix` the prefix of the book's content file paths, `address` the link target of the parse
    // ("file#anchor"; empty for a parse by position). When an anchor key equals `address`, or ends with "/"
    // followed by it, its page is stored in *targetPageIndex (when not null).
    // True when the document was read to its end (a document that is not well-formed is read on leniently from
    // its fault, see XMLParser). False when the file has no stream or does not open, when the parse was
    // cancelled, and when a document that is not well-formed could not be read on. A file named "*.svg" (an SVG
    // document of the spine) is shown as a picture page: it is read as an XHTML body holding only an img of it.
    // `document` (may be null): the file's bytes when the caller holds them and vouches they are plain XML (see
    // XmlTextReplay); they are read instead of the file, with the same result (XMLParser::readPlainDocument).
    // Such a document is a chapter its maker wrote, whose body holds paragraphs of text one after another:
    // nothing in it changes the body's style once the body started, so every p element standing directly in the
    // body without attributes gets the same style, which is worked out once per document (see PlainParagraph).
    bool readFile(const File& file, const std::string& fileName, const std::string& filePrefix,
                  const std::string& address, int32_t* targetPageIndex, const std::string* document = nullptr);
    // The anchor key that matched the address of the last readFile() last ("" when none): in a table row the
    // page found is the one pagination had reached when the row began, and the sink moves the anchor to the page
    // that shows it once the row is laid out (see AbstractBookReader::addRowAnchor()).
    const std::string& targetKey() const { return m_targetKey; }

    // Forgets the style sheets, styles and keys of the previous file; called before every readFile().
    void clearStyleStack();

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, int length) override;
    bool processNamespaces() override { return true; }
    bool readsHtml() const override { return true; }
    void reservedHandler(void* /*argument*/) override { }

    // --- shared steps of the tag actions ---

    // The effective style at this point of the document; never null, owned by the caller.
    std::unique_ptr<TextStyle> currentTextStyle() const;
    // Gives a paragraph's style (null: currentTextStyle()) to the book reader. With `indentFirstLine` the
    // paragraph gets the reader's indent of two character cells (TextStyle::kUnitCell) unless the book sets a
    // text-indent of its own (0 and negative ones included); without it (headings, table rows) the style's own
    // indent stays.
    void addParagraphStyle(std::unique_ptr<TextStyle> style, bool indentFirstLine = true);
    // A block of paragraphs ended whose bottom margin is `margin` (its last paragraph does not carry it): the next
    // paragraph takes it as its top margin unless it sets a larger one, as a container's top margin goes to the
    // first paragraph inside it. Text before that paragraph drops it.
    void carryMarginBelow(const TextStyleLength& margin);
    // The left margin of a list item's paragraph `levels` em in (the reader's margin of its list levels), set in
    // further by the margins of the blocks around its outermost list.
    TextStyleLength listMarginLeft(double levels) const;
    // `inner` (a margin on the side `id`, kLengthMarginLeft or kLengthMarginRight) set in further by the margins
    // of the blocks around the element being read up to the nearest table cell, lists aside (body included): where
    // a table there stands, as the text of those blocks does.
    TextStyleLength blockMargin(int32_t id, const TextStyleLength& inner) const;
    // Takes the element's "id" (when present) as the anchor fileName + "#" + id. The anchor is recorded where the
    // next content of the document (text or a picture) lands, so that a link to an element that holds no text of
    // its own (a section, an empty a element before a heading) leads to the text that follows it; anchors still
    // waiting at the end of the document are recorded there.
    void recordAnchor(const char** attributes)
    {
        if (attributes != nullptr && attributes[0] != nullptr) {
            recordIdAnchor(attributes); // (most elements of a book, a chapter's paragraphs: no id to look for)
        }
    }
    // recordAnchor() of an element with attributes.
    void recordIdAnchor(const char** attributes);
    // Records `key` at the current place: its position (the first record of a key wins) and its page (the
    // last record wins), in the book model's maps of this direction.
    void recordAnchorKey(const std::string& key);
    // Records the anchors waiting for content at the current place (see recordAnchor).
    void placePendingAnchors();
    // Content (text or a picture) is about to be handed to the book reader outside any buffered list item: when
    // no paragraph is open (before the first block of the document, after a block closed inside an element
    // that goes on, after a block element without a paragraph of its own) an anonymous paragraph of kind 51
    // starts with the current style; then the waiting anchors are recorded.
    void beginContent()
    {
        if ((paragraphClosed && !m_looseParagraph) || !m_pendingAnchors.empty()) {
            openContent(); // (most often neither: a paragraph is open and no anchor waits, at every text piece)
        }
    }
    // beginContent() when a paragraph must begin or an anchor waits.
    void openContent();
    // Character data: buffered while a list item is collected, else handed over to the book reader (`text` is left
    // empty, with room the book reader may give back for the next piece).
    void addText(std::string& text);
    // Buffers text into `elements`.
    void addTextElement(std::vector<HtmlElement>& elements, const std::string& text);
    // While collecting, buffers an element of `type` and returns true; otherwise false (most often: without a call).
    bool addEndElement(int32_t type) { return m_listState.collecting && bufferEndElement(type); }
    // addEndElement() while collecting.
    bool bufferEndElement(int32_t type);
    // Replays `elements` onto the book reader and empties the vector.
    void flushElements(std::vector<HtmlElement>& elements);
    // Ends the current text run: white space after this point never becomes a blank before what came before
    // it. Called at paragraph boundaries and line breaks.
    void breakTextRun();
    // A table cell starts: its first text is set off by one blank from text before it in the same run (the
    // cells before it in the row), whatever the script.
    void startTableCell();
    // An element that stands apart from the text before it starts (a floated line number): its first text is
    // set off by one blank from text before it in the same run, as a table cell's is.
    void keepApart() { startTableCell(); }
    // Writes the text the book reader holds that no paragraph or run has closed yet (text after a closed
    // paragraph, at the end of a section or of the body), so that no character of the document is lost.
    void flushPendingText();
    // Checks the book model's cancel flag; when set, logs "interrupt" once and interrupts the document.
    void checkCancellation();

    // --- state the tag actions read and change ---

    AbstractBookReader& getBookReader() { return *bookReader; }
    // The book reader above as what it is: it can hold back a table row's start (see RowHoldingBookReader).
    RowHoldingBookReader& getRowHolder() { return m_rowHolder; }
    AppLogger* getLogger() const { return m_logger; }
    bool isTraceOn() const { return traceOn; }
    bool isForward() const { return forward; }
    int32_t getReadState() const { return readState; }
    void setReadState(int32_t state) { readState = state; }
    bool isInBody() const { return inBody; }
    void setInBody(bool value) { inBody = value; }
    bool isPreformatted() const { return preformatted; }
    void setPreformatted(bool value) { preformatted = value; }
    bool isParagraphClosed() const { return paragraphClosed; }
    void setParagraphClosed(bool value)
    {
        paragraphClosed = value;
        m_looseParagraph = false;
    }
    // A paragraph was begun for loose content (a picture after a closed paragraph) without being opened: later
    // text goes into it. Cleared by setParagraphClosed().
    void setLooseParagraph() { m_looseParagraph = true; }
    bool isLooseParagraph() const { return m_looseParagraph; }
    std::string& getStyleText() { return styleText; }
    const std::string& getDocumentDirectory() const { return documentDirectory; }
    const std::string& getFileName() const { return fileName; }
    const std::string& getFilePrefix() const { return filePrefix; }
    const std::string& getAddress() const { return address; }
    const std::vector<StyleStackEntry>& getStyleStack() const { return styleStack; }
    // The style of the top stack entry (at doAtStart the element's own), to be changed; null when there is none.
    TextStyle* topStyle();
    // `factor` times the font size of the element enclosing the top entry's: the size an em (or `factor` * 100 %)
    // font size of the top element stands for. See scaledFontSize().
    TextStyleLength parentScaledFontSize(double factor) const;
    const std::vector<std::string>& getParentKeys() const { return parentKeys; }
    const std::vector<const StyleMap*>& getLinkedStyleMaps() const { return linkedStyleMaps; }
    const std::vector<std::unique_ptr<StyleMap>>& getStyleElementMaps() const { return styleElementMaps; }
    // Puts a style sheet in force after those already in force: a linked sheet (from the book model's cache) or
    // the map of a style element. Sheets rank in the order they are added, which is the document's order of the
    // link and style elements: of two rules of equal specificity the one of the later sheet wins.
    // `imported`: the sheet is in force through an "@import" rule (see applyElementRules()).
    // `dotted`: the sheet is in force only through a link read without its "." segments.
    void addLinkedStyleMap(const StyleMap* map, bool imported = false, bool dotted = false);
    void addStyleElementMap(std::unique_ptr<StyleMap> map);
    // Puts the cached sheet at `path` in force (nothing when the book model's cache lacks it), after the sheets its
    // "@import" rules name (BookModel::getStyleFileImports()), each after those it imports in turn: an imported
    // sheet ranks before the sheet importing it. A sheet reached several times (imported twice, an import loop)
    // is in force once, at its last place; imports nest at most kMaxImportDepth deep, and one call adds at most
    // kMaxSheetsLinked sheets, the highest ranked (the sheet itself first).
    // `splitsNothing`: neither the sheet nor what it imports decides how text splits into elements (a sheet a style
    // element imports; one a link names only once its "." segments are dropped). A sheet imported, or read only
    // because a sheet imports it (BookModel::getImportOnlyStyleFiles()), never decides that either.
    // False when the cache lacks the sheet (nothing is put in force).
    // `dotted`: the link names the sheet only without its "." segments (see TextStyle::boxSplitsNothing()).
    bool addLinkedSheet(const std::string& path, bool splitsNothing = false, bool dotted = false);
    static constexpr std::size_t kMaxImportDepth = 16;
    static constexpr std::size_t kMaxSheetsLinked = 256;
    std::vector<std::unique_ptr<StyleList>>& getStyleLists() { return styleLists; }
    ListState& getListState() { return m_listState; }
    // The box an open svg element sizes its pictures in: its width and height in its own units (its view box's, or
    // its own size), and how many pixels of the page one of its units takes across and down.
    struct SvgBox
    {
        double width = 0.0;
        double height = 0.0;
        double scaleX = 1.0;
        double scaleY = 1.0;
    };
    // An svg element opens with its box (none when it has no size to give its pictures), and closes: svgBox() is
    // the innermost open one's, or null when none is open or it has none.
    void openSvg(const std::optional<SvgBox>& box) { m_svgBoxes.push_back(box); }
    void closeSvg()
    {
        if (!m_svgBoxes.empty()) {
            m_svgBoxes.pop_back();
        }
    }
    const SvgBox* svgBox() const
    {
        return m_svgBoxes.empty() || !m_svgBoxes.back().has_value() ? nullptr : &*m_svgBoxes.back();
    }

    // The table the parser stands in: how deeply nested (tables inside its cells that are read as text count),
    // whether a row of it is open (a paragraph of kind 82) and the code of the row's open cell (83, 81 for a
    // header cell; 0 for none).
    struct TableState
    {
        // A cell of the open row: its kind and its style as written.
        struct Cell
        {
            int32_t kind = 0;
            std::unique_ptr<TextStyle> style;
            int32_t column = 0; // the first column it stands in, the columns of cells spanning rows above passed over
        };
        // A column that a cell of a row above spans down into: the rows it still covers, the open row included
        // (0: none), the first column of that cell and its style.
        struct Cover
        {
            int32_t rows = 0;
            int32_t origin = 0;
            std::shared_ptr<const TextStyle> style;
        };

        int32_t depth = 0;
        bool rowOpen = false;
        int32_t openCell = 0;
        // The columns of the widest row so far and those the open row's cells take so far (column spans counted).
        int32_t columns = 0;
        int32_t rowColumns = 0;
        std::vector<Cell> rowCells; // the open row's cells, the open one last
        // The table's left and right margins, as its start paragraph has them.
        TextStyleLength marginLeft {0.0, 0};
        TextStyleLength marginRight {0.0, 0};
        bool nested = false; // it stands in a cell of the table getOuterTable() holds
        // Which table element of the document it is (see tableElementsSeen()), and the rows it started so far.
        int32_t documentIndex = 0;
        int64_t documentOffset = -1; // startTagOffset() of the table's start tag
        int32_t rowCount = 0;
        // A table in one of its cells splits it into parts, each a table of its own whose columns the layout
        // measures from its first row with cells: the columns of that row of the part being written (0 until it
        // ends), and the columns every part keeps once the table is split (0 before), up to which the first row
        // with cells of each part is filled with empty cells.
        int32_t partColumns = 0;
        int32_t splitColumns = 0;
        // The columns cells of rows above span down into (by column), and the column the open row's next cell
        // takes at the earliest. The first row of a part after a table in a cell (`continuedRow`) holds an empty
        // cell, spanning the rows left, in place of each cell that spans into it from a row of an earlier part.
        std::vector<Cover> covers;
        int32_t nextColumn = 0;
        bool continuedRow = false;
        bool splitting = false; // the open row is ended for a table in its cell: it goes on in the next part
        // The open row is the rest of a row after a table in one of its cells, held back with the start of its part
        // (the first `partStartCalls` calls held) until it shows something: when it shows nothing, it is not
        // written, and the next row opens the part.
        bool heldRest = false;
        std::size_t partStartCalls = 0;
        // It stands in a list item, whose content is buffered again when it ends (`detachedItem`: an item outside
        // any list).
        bool inListItem = false;
        bool detachedItem = false;
        // It carries an item's marker: it stands at the item's first-line indent, and so do its further parts.
        bool markerIndent = false;
        // The widths its col and colgroup elements set, column by column (a value below 0: none), and the open
        // colgroup's: where its columns start among them (-1: none open), its width and its span. The sum of those
        // widths while every one is set in pixels (-1 once one is not): cells take pixel widths as parts of it.
        std::vector<TextStyleLength> namedColumns;
        double namedPixels = 0.0;
        int32_t groupStart = -1;
        TextStyleLength groupWidth {-1.0, 0};
        int32_t groupSpan = 1;
        // Captions open in it: a col or colgroup inside one names no column.
        int32_t openCaptions = 0;
    };
    TableState& getTableState() { return m_tableState; }
    // The table elements the document has started so far (hidden ones and those read as text included).
    int32_t tableElementsSeen() const { return m_tableElements; }
    // The columns of row `rowIndex` (from 1) of the `tableIndex`-th table element of the document being read,
    // counted by reading the document again (TableRowScanner, once per document, at its first such question); 0
    // when there is none.
    int32_t scanRowColumns(int32_t tableIndex, int32_t rowIndex);
    // The grid columns the cells of the table element whose start tag stands at `tagOffset` (startTagOffset() in
    // its start handler) start in, all its rows counted (TableColumnCounter, on the document's text: documentText(),
    // once per document, at its first such question); 0 when unknown.
    int32_t scanTableColumns(int64_t tagOffset);
    // The ol elements the document has started so far (hidden ones included).
    int32_t orderedListsSeen() const { return m_orderedLists; }
    // The items of the `listIndex`-th ol element (from 1) of the document being read, counted by reading the
    // document again (ListItemScanner, once per document, at its first such question); 0 when there is none.
    int32_t scanListItems(int32_t listIndex);
    // Reads `file` (named `name`, under archive prefix `prefix`) through to its end for the number of items this
    // parser numbers in each of its ol elements (the first at 0), writing nothing anywhere: what it is handed goes
    // to the book reader only (which should drop it), and nothing is recorded in the book model (no anchor, link,
    // page style or font). Lists counting down meanwhile take any number: their items' count is what is asked.
    std::vector<int32_t> countListItems(const File& file, const std::string& name, const std::string& prefix);
    // Whether this parser only counts list items (see countListItems()).
    bool countsOnly() const { return m_countsOnly; }
    // The width the cell standing in `column` of row `rowIndex` (from 1) of the `tableIndex`-th table element of
    // the document being read sets (one spanning a single column; as its style is written), read ahead by a
    // parser that only counts (the document read again once, with the list items' count); none when that cell
    // sets none or there is no such cell.
    std::optional<TextStyleLength> scanCellWidth(int32_t tableIndex, int32_t rowIndex, int32_t column);
    // A parser that only counts notes the width a cell of one column of the open row of the outermost open table
    // sets (its `style` as written), for scanCellWidth() of the parser that asks; any other parser does nothing.
    void noteCellWidth(int32_t column, const TextStyle& style);
    // The widths noted so far, by table element, row and column; left empty.
    std::map<std::tuple<int32_t, int32_t, int32_t>, TextStyleLength> takeCellWidths();
    // The table around the one in a cell (see XHTMLTagTableAction): set while that one is read.
    std::unique_ptr<TableState>& getOuterTable() { return m_outerTable; }
    // Whether content goes into a cell of an open table row: a block element there only breaks the cell's line.
    bool inTableCell() const { return m_tableState.rowOpen && m_tableState.openCell != 0; }
    // The link type of every open a element, innermost last (-1 for one that wrote no link run).
    std::vector<int32_t>& getLinkTypes() { return m_linkTypes; }

    // The selector keys looked up for an element (exposed for tests): `id` and `classes` may be null.
    std::vector<std::string> selectorKeys(const std::string& tag, const char* id, const char* classes) const;

private:
    // checkCancellation() past its quick look.
    void interruptIfCancelled();
    // addText() of m_piece.
    void addPiece();
    void fillTagTable();
    // An element's name as the document gives it, lowered, and what the tag table holds for it (null: nothing).
    struct ElementName
    {
        std::string given;
        std::string lowered;
        XHTMLTagAction* action = nullptr;
        bool known = false;
    };
    // m_element for the element `name` (none: the empty name). Worked out only when the name differs from the last
    // one: the end of an element and a run of equal ones (a chapter's paragraphs) neither lower nor look up their
    // name again. (Inline: asked at every start and end of an element.)
    const ElementName& elementName(const char* name)
    {
        if (name == nullptr) {
            name = "";
        }
        if (m_element.known) {
            // Byte by byte: the names are a few letters long, shorter than a library call takes to set out.
            const char* given = m_element.given.c_str();
            const char* at = name;
            while (*at != '\0' && *at == *given) {
                ++at;
                ++given;
            }
            if (*at == *given) {
                return m_element;
            }
        }
        learnElementName(name);
        return m_element;
    }
    // Sets m_element for `name` (not null).
    void learnElementName(const char* name);
    // Runs `action`'s start or end (nothing for null or an action disabled in the read state).
    void runAction(XHTMLTagAction* action, const char** attributes, bool start);
    void pushStyleEntry(const std::string& tag, const char** attributes);
    // `factor` times the font size of the nearest of the first `count` stack entries that has one (the body's is
    // not used), in that size's unit: em stays em of the reader's text size, px stays px, and so on. Without an
    // enclosing size, or one that does not scale (pt counts from the reader's size, ch ignores its value), it is
    // `factor` em.
    TextStyleLength scaledFontSize(double factor, std::size_t count) const;
    // Sets the left and right margins of `style` (the top element's, its ancestors' already inherited) to the top
    // element's own margins plus those of every block around it (body included) up to the nearest table cell.
    void addContainerMargins(TextStyle& style) const;
    // The styles of the stack entries from `index` down to the first, each inherited (TextStyle::inherit() and,
    // but for the body's, TextStyle::inheritLengths()) in that order into one style, as an element above them
    // inherits them one by one: taking what is unset from the nearest first, the result is the same. Kept in the
    // entry until its style may change (topStyle()). REQUIRES: index < styleStack.size().
    const TextStyle& inheritedStyle(std::size_t index) const;
    // Brings m_activeIndexes up to the style sheets in force, and the ancestor numbers of the open elements with
    // them.
    void updateStyleIndexes();
    // Numbers every open element's ancestor texts (its tag, its parent key).
    void numberAncestors();
    // Adds to m_matchingRules the rules of `key` in the style sheets in force, each ranked by its sheet's place in
    // the document (see addLinkedStyleMap()) and its position in the sheet; at most kMaxRulesPerKey of them, those
    // ranked highest. Adds the key's style that splits text to m_keyFirstRules (see applyElementRules()).
    void addMatchingRules(std::string_view key);
    // addMatchingRules() over the rules of one key that `count` sheet indexes hold: `source(k)`, k < count, gives
    // the rules of the k-th (null for none) and its place in m_activeIndexes, in the order of m_activeIndexes.
    template<typename Source>
    void addKeyRules(std::size_t count, const Source& source);
    // Adds `rule` of m_activeIndexes[index] to m_matchingRules, ranked by documentOrder().
    void addMatchingRule(const StyleRuleIndex::Rule& rule, std::size_t index);
    // The order the cascade ranks `rule` of m_activeIndexes[index] by: its sheet's place in the document, then its
    // position in the sheet.
    uint64_t documentOrder(const StyleRuleIndex::Rule& rule, std::size_t index) const;
    // Whether the linked sheet at `linked` of the linked sheets' index (from 1) is in force through a dotted link.
    bool linkedDotted(uint64_t linked) const;
    // Whether the linked sheet at `place` of the linked sheets' index (from 1) is in force through an import.
    bool importedLinkedSheet(uint64_t place) const;
    // Puts the rules of every selector key of the element (those of selectorKeys()) in m_matchingRules, without
    // building the keys no style sheet holds.
    void collectMatchingRules(const std::string& tag, const char* id, const char* classes);
    // Puts in m_matchingRules the rules of the keys with the child combinator that name the element (matched
    // against it and its nearest kMaxAncestors ancestors), at most kMaxChildRules of them, the sheets' indexes in
    // lookup order. They never decide how text splits into elements (see applyElementRules()).
    // At most kChildRuleTests tests of a key's part against an element are made for one element (keys of many
    // parts matched through deep nesting): once they are spent, the keys not yet tried name no element.
    void collectChildRules(const std::string& tag, const char* id, const char* classes);
    static constexpr std::size_t kMaxChildRules = 64;
    static constexpr std::size_t kChildRuleTests = 4096;
    // Merges into `style` (empty) the declarations that apply to the element, as CSS cascades them: the important
    // declarations of its style attribute (`inlineStyle`, may be null), those of its rules, the style attribute,
    // then its rules; rules ranked by specificity, then by order.
    // Display and float, and the text-align put in *splitTextAlign, decide how the text is split into elements (a
    // hidden element gives none, a floated or right-aligned run stands apart), and the positions readers keep count
    // elements: these three are resolved as they always were, the style attribute's first, then the first rule of
    // each selector key in the order of selectorKeys() (style elements newest first, then the linked sheets newest
    // first; sheets in force only through an "@import" are passed over), whatever the cascade gives the others.
    // Keys with the child combinator (see collectChildRules()) take no part in these three either.
    void applyElementRules(TextStyle& style, const TextStyle* inlineStyle, const std::string& tag, const char* id,
                           const char* classes, int32_t* splitTextAlign);
    // Merges into `style` the important declarations of `inlineStyle` (may be null) and of `rules`, then
    // `inlineStyle`, then `rules`, the rules sorted highest first (see applyElementRules()).
    static void cascade(TextStyle& style, const TextStyle* inlineStyle, std::vector<StyleRuleIndex::Rule>& rules);
    // Up to this many rules are sorted by insertion (stable, and without a buffer), more by std::stable_sort.
    static constexpr std::size_t kInsertionSortedRules = 16;
    // The attributes an element's style is worked out from, found in one walk over the element's attributes (the
    // first of a name, as attributeValue() finds it). Null where the element has none.
    struct StyleAttributes
    {
        const char* id = nullptr;
        const char* classes = nullptr;
        const char* style = nullptr;
        const char* dir = nullptr;
    };
    static StyleAttributes styleAttributesOf(const char** attributes);
    std::unique_ptr<TextStyle> elementStyle(const std::string& tag, const StyleAttributes& named,
                                            int32_t* splitTextAlign);
    void addBodyText(const char* text, int length);
    // Whether the element starting now (`tag`, `attributes`) is a plain paragraph: a p without attributes
    // standing directly in the body of a document that styles all of those alike (see readFile()), outside lists
    // and table cells, which its own style does not hide.
    bool startsPlainParagraph(const std::string& tag, const char** attributes);
    // Pushes the style entry of the open plain paragraph, which was left out, before anything is put inside it.
    void enterPlainParagraph();
    // Gives the open plain paragraph's style to the book reader as addParagraphStyle() would; false (nothing
    // done) when that style must change for this paragraph (a top margin taken from the paragraph before).
    bool addPlainParagraphStyle(bool indentFirstLine);
    // Whether the element starting with `attributes` hides itself and all it holds: the hidden attribute or a
    // display of none from its style attribute or the style sheets (`style`, its own computed style, may be null).
    static bool hidesContent(const char** attributes, const TextStyle* style);

    std::unordered_map<std::string, std::unique_ptr<XHTMLTagAction>> tagTable; // looked up by elementName()
    // The name of the element the element handlers met last (see elementName()). The table never changes once
    // filled.
    ElementName m_element;
    AppLogger* const m_logger; // process-wide, not owned
    const std::string m_tag;
    const bool traceOn;
    std::vector<const StyleMap*> linkedStyleMaps; // not owned: the book model's style sheet cache
    std::vector<std::unique_ptr<StyleMap>> styleElementMaps;
    // The place of each sheet of linkedStyleMaps and of styleElementMaps among all sheets of the document, in the
    // order they were added (the first 1).
    std::vector<uint32_t> m_linkedPlaces;
    std::vector<uint32_t> m_elementPlaces;
    std::vector<bool> m_linkedImported; // per linkedStyleMaps entry: put in force by an import
    std::vector<bool> m_linkedDotted; // per linkedStyleMaps entry: see addLinkedStyleMap()
    bool m_boxSplitsNothing = false; // of the element applyElementRules() styled last
    bool m_boxedBySplittingRules = false; // of the element applyElementRules() styled last
    bool m_dottedSheets = false; // some linked sheet is in force through a dotted link
    // The rules of the element styled now kept of the sheets that decide splitting (addKeyRules() puts them here
    // when m_dottedSheets; see applyElementRules()). Reused.
    std::vector<StyleRuleIndex::Rule> m_splittingRules;
    std::vector<std::unique_ptr<StyleList>> styleLists;
    std::vector<std::string> parentKeys;
    // The indexes of the sheets in force, in lookup order: one per style element of the document (newest first),
    // then one of all linked sheets. Indexes of linked sheets are kept for the next documents (the book model's
    // sheets never change and live as long as the book reader's model); those of style elements live as long as
    // their maps. All number ancestor texts in m_ancestorNames.
    // The linked sheets' indexes come from the book model, shared with the book's other parses, when its sheets
    // were cached before this parser numbered its first ancestor text (it then goes on from the shared numbers,
    // read from m_sharedIndexes, which it holds); m_sheetIndexes holds those it had to build itself.
    StyleRuleIndex::AncestorNames m_ancestorNames;
    bool m_sharedIndexesAsked = false;
    const BookModel* m_sharedIndexesModel = nullptr; // the model m_sharedIndexes belongs to
    std::shared_ptr<LinkedSheetIndexes> m_sharedIndexes;
    std::map<std::vector<const StyleMap*>, std::unique_ptr<StyleRuleIndex>> m_sheetIndexes;
    std::vector<std::unique_ptr<StyleRuleIndex>> m_elementIndexes; // in document order, one per map indexed
    std::vector<const StyleMap*> m_indexedLinkedMaps; // linkedStyleMaps when m_activeIndexes was made
    std::vector<const StyleRuleIndex*> m_activeIndexes;
    std::size_t m_numberedNames = 0; // m_ancestorNames.size() when the open elements were numbered
    // The ancestor numbers of every styleStack tag and every parent key.
    std::vector<int32_t> m_stackTagIds;
    std::vector<int32_t> m_parentKeyIds;
    std::string m_keyBuffer; // reused for the keys that must be built
    std::vector<StyleRuleIndex::Rule> m_matchingRules; // of the element being styled; reused
    std::vector<const TextStyle*> m_keyFirstRules; // the first of m_matchingRules of each key; reused
    // Of one tag, each active index's that has some, with the index's place in m_activeIndexes; reused.
    std::vector<std::pair<const StyleRuleIndex::DescendantRules*, std::size_t>> m_descendantRules;
    // By ancestor number: m_ancestorMark when the element being styled met that ancestor text already.
    std::vector<uint32_t> m_ancestorMarks;
    uint32_t m_ancestorMark = 0;
    RowHoldingBookReader m_rowHolder; // between the parser and the borrowed sink
    AbstractBookReader* const bookReader; // m_rowHolder
    const bool forward;
    std::string filePrefix;
    std::string address;
    int32_t* targetPageIndex = nullptr; // borrowed for one readFile()
    std::string m_targetKey; // see targetKey()
    std::string documentDirectory;
    std::string fileName;
    bool preformatted = false;
    bool paragraphClosed = true;
    std::string styleText;
    // The piece of character data being handed on. It is handed over to the book reader, which may give back the
    // room of a piece it held before: that room (up to kKeptPieceRoom bytes of it) serves the next piece.
    static constexpr std::size_t kKeptPieceRoom = 1024;
    std::string m_piece;
    std::vector<StyleStackEntry> styleStack;
    int32_t readState = kReadOutside;
    bool inBody = false;
    ListState m_listState;
    std::vector<std::optional<SvgBox>> m_svgBoxes; // one per open svg element
    std::vector<int32_t> m_linkTypes;
    // The text run: the last character handed on (0: none since the run began) and whether white space was
    // skipped after it.
    uint32_t m_lastCharacter = 0;
    bool m_pendingSpace = false;
    bool m_cellStarted = false; // a table cell started since the last text
    // The top margin of the last paragraph styled, while no text came after it: a container's margin (a group of
    // verse lines, a quotation) goes to the first paragraph inside it, which its children do not inherit. Also the
    // bottom margin of a block of paragraphs that ended (carryMarginBelow()), for the paragraph after it.
    std::optional<TextStyleLength> m_emptyParagraphTop;
    TableState m_tableState;
    std::unique_ptr<TableState> m_outerTable;
    int32_t m_tableElements = 0; // see tableElementsSeen()
    const File* m_file = nullptr; // the document readFile() reads, while it reads it
    std::unique_ptr<TableRowScanner> m_rowScanner; // the rows of m_file's tables, once counted
    std::unique_ptr<TableColumnCounter> m_columnCounter; // the columns of m_file's tables, once counted
    int32_t m_orderedLists = 0; // see orderedListsSeen()
    bool m_countsOnly = false; // see countListItems()
    std::unique_ptr<ListItemScanner> m_itemScanner; // the items of m_file's ordered lists, once counted
    std::map<std::tuple<int32_t, int32_t, int32_t>, TextStyleLength> m_cellWidths; // see noteCellWidth()
    bool m_interruptLogged = false;
    // The book model whose cancel flag checkCancellation() reads: the book reader's, found at the first look (the
    // reader's model stays the same).
    BookModel* m_cancelModel = nullptr;
    // Open script elements: their text is program code, never book text.
    int32_t m_scriptDepth = 0;
    std::size_t m_openElements = 0; // in the document
    // The element count m_openElements had inside the outermost hidden element open; 0 when none is open. Nothing
    // inside a hidden element reaches the book reader.
    std::size_t m_hiddenDepth = 0;
    bool m_looseParagraph = false; // see setLooseParagraph()
    std::vector<std::string> m_pendingAnchors; // anchor keys waiting for the next content (see recordAnchor)
    // A plain paragraph (see startsPlainParagraph()) costs no style entry of its own and no style work: its
    // style, the same for all of them in a document, is worked out at the first and kept until the document ends.
    // `open`: a plain paragraph is open and its entry is left out of the style stack (until enterPlainParagraph()).
    struct PlainParagraph
    {
        bool enabled = false; // the document styles its plain paragraphs alike
        bool open = false;
        bool known = false; // the fields below hold the document's plain paragraph style
        bool hidden = false; // that style hides the paragraph: such paragraphs take the ordinary way
        // The sheets in force when it was worked out: the numbers of style elements and of linked sheets.
        std::size_t styleElements = 0;
        std::size_t linkedSheets = 0;
        std::unique_ptr<TextStyle> style; // currentTextStyle() inside such a paragraph
        // The number of `style` for the book reader (see AbstractBookReader::addKeptParagraphStyle); `indented`
        // has the next one. New numbers whenever the two are worked out again.
        uint64_t number = 0;
        // The same with the reader's first-line indent, as addParagraphStyle() sets it.
        std::unique_ptr<TextStyle> indented;
        std::optional<TextStyleLength> top; // the top margin of both (none when unset)
    };
    PlainParagraph m_plainParagraph;
    // The attributes of the document's html element (name, value, name, value...), kept until its body starts:
    // the direction it gives (its dir attribute, the rules for it) holds for the body unless the body sets one.
    static constexpr std::size_t kMaxRootAttributes = 64; // names and values kept, the rest passed over
    std::vector<std::string> m_rootAttributes;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_XHTMLPARSER_H
