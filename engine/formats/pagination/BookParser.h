#ifndef READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSER_H
#define READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSER_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/formats/client/EngineSettings.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/CharWidthMemo.h"
#include "engine/formats/pagination/TableRowLayout.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/LineBreakRule.h"

class AppLogger;
class BookModel;
class LocalService;
class Position;
class TextStyle;

// Finds where every page of a block starts while the block is parsed, without painting: it receives the same
// events the book reader records in the text model (paragraphs, styles, text kinds, text, images), estimates
// line and page breaks in whole pixels from the reader's settings and the character widths, and collects the
// start position of every page of the block. Positions count elements per paragraph: one for each paragraph
// style, style, text-kind start, character, CR or LF byte and image.
//
// A parse calls init() once, then per block startBlock(), the paragraph events, and endBlock() and
// getBlockPageMap() when the block is complete: the pagination driver publishes that map in the book model.
// Every page start names an element of the block: a page opened after a paragraph's last element starts with
// the next paragraph, and one opened after the block's last element is dropped.
//
// Lines break by LineBreakRule, the rule the page layout breaks its lines by, across the text pieces and styles
// of a paragraph: a word that does not fit moves whole to the next line, even when part of it lies in an earlier
// piece. Line breaking always advances: a character wider than an empty line is left alone on its line. Page counts
// do not depend on where a parse started: the rule that a first image fills a page alone applies to block 0
// only.
//
// Thread-safety: one parser per pagination direction, used by that direction's thread only. The settings
// record and the local service are borrowed and must outlive the parser; the record is read by init().
class BookParser
{
public:
    // Text kinds the line breaking knows by number.
    static constexpr int32_t kTextTypeBr = 8;

    // `config` (read at every init()), `localService` (text widths; may be null, then every measured width is 0),
    // `platformType` (a PlatformType value: Android does not measure characters), `debugFlag` (1: init() logs the
    // settings).
    BookParser(const ReadAreaConfig* config, LocalService* localService, int32_t platformType, uint8_t debugFlag);
    BookParser(const BookParser&) = delete;
    BookParser& operator=(const BookParser&) = delete;

    // Starts a run: takes the current settings record and engine settings, and resets the layout state.
    void init();

    // The book model whose cancel flag addData() checks every few thousand characters, so that one huge
    // paragraph does not hold a cancelled parse up; a piece cut short that way belongs to a parse that is thrown
    // away. Null (the default): never checked. `model` must outlive the parser's use of it.
    void setCancelSource(const BookModel* model) { m_cancelSource = model; }

    // Starts block `blockIndex` on a page of its own: its page 0 starts at {block, 0, 0}. The widths the local
    // service gave stay known (see forgetMeasuredWidths()), unless they take more than kMaxWidthMemoBytes.
    void startBlock(int32_t blockIndex);
    // An immutable copy of the current block's page map as laid out so far.
    std::shared_ptr<const BlockPageMap> getBlockPageMap() const;
    // The pages of the current block whose starts are final (every page before the one being filled), as a map
    // marked incomplete; null while the first page is still being filled. Every start lies in a paragraph that
    // began before the current one.
    std::shared_ptr<const BlockPageMap> getFinishedPages() const;
    // The number of pages getFinishedPages() would hold.
    int32_t getFinishedPageCount() const { return pageIndex; }
    // The start of page `page` of the current block; false when it has none (yet).
    bool getPageStart(int32_t page, Position* start) const;
    // The block is complete: a paragraph still open ends, and a last page that no element reached is dropped.
    void endBlock();
    // True when a paragraph began in the current block. A block without one shows nothing: its page 0 would be
    // blank.
    bool hasParagraphs() const { return m_blockHasParagraphs; }

    // A paragraph of text kind `kind` starts, numbered `paragraphIndex` in the block. A page that opened after
    // the previous paragraph's last element starts with this paragraph (element 0).
    void beginParagraph(int32_t paragraphIndex, int32_t kind);
    // Lays out one text piece (UTF-8). Nothing happens for an empty piece or inside a list container (kinds 60,
    // 61) or a table start (80). In a table row (82) the characters go to the row's cells: the row is laid out
    // whole when it ends (TableRowLayout), on the page it fits on; a row taller than a page opens a page and is
    // cut between its cells' lines (TableRowSplit), every further part opening a page at the element its first
    // line starts with.
    void addData(const std::string& text);

    // The paragraph's style; a null style counts as a style without any property.
    void addParagraphStyle(const TextStyle* style);
    // The same for a style its caller keeps (see AbstractBookReader::addKeptParagraphStyle): the sizes and lengths
    // read from it are worked out at the first call with `keptStyle` (not 0) and taken again at the next ones.
    void addParagraphStyle(const TextStyle* style, uint64_t keptStyle);
    // An inline style (also the style that follows the start of a line break, kind 8). As the paragraph's first
    // style, when no paragraph style came, it is the paragraph's style (see addStyle).
    void addStyle(const TextStyle* style);
    // A text kind starts; places the images waiting for a line.
    void startTextType(int32_t kind);
    // A text kind ends: the font of the enclosing kind applies again. Without an open kind nothing happens.
    void endTextType();
    // The paragraph ends: waiting images are placed when the line holds no text, and the bottom margin is taken.
    // Nothing happens when no paragraph is open (it ended at the end of its block, or the reader ends each
    // paragraph again before the next begins: without a call).
    void endParagraph()
    {
        if (m_paragraphOpen) {
            endOpenParagraph();
        }
    }
    // An image of the given size (already scaled to the page).
    void addImage(const ImageSize& size);
    // A picture that did not load: it shows nothing and takes no room, but it is an element of its paragraph (the
    // text model holds it), as the page layout counts it.
    void addUnloadedImage();
    // Places an image on a line of its own.
    void singleLineImage(const ImageSize& size);
    // Places an image inside the line, at the size given (its CSS size taken already). `besideText`: the paragraph
    // holds text, so the page layout sets the picture on a line of text.
    void textImage(ImageSize& size, bool besideText);

    // An anchor stands in the table row being read, at the element after the row's elements so far and
    // `pendingCharacters` more characters not handed over yet: once the row is laid out, the anchor's page is the
    // page that shows that element (a part of a row cut over pages). Outside a table row nothing happens.
    void addRowAnchor(const std::string& key, int32_t pendingCharacters);
    // The anchors of the row that ended last with the pages (of the current block, from 0) that show them; taken
    // once.
    std::vector<std::pair<std::string, int32_t>> takeRowAnchorPages();
    // Whether takeRowAnchorPages() would give any.
    bool hasRowAnchorPages() const { return !m_placedRowAnchors.empty(); }
    // The number of characters of UTF-8 `text` as a table row counts its elements.
    static int32_t rowCharacterCount(const std::string& text);

    // The page the parser has reached in the current block (from 0).
    int32_t getPageCount() const { return pageIndex; }
    // Writes {block, paragraph, element} of the current place into *position; null is ignored.
    void getCurrentPosition(Position* position) const;
    // True while the current paragraph lies in the trace range of the engine settings.
    bool isDebugTrace() const;

    // Width left on the current line and height left on the current page, in pixels (diagnostics).
    int32_t getCurrentOverplusWidth() const { return currentOverplusWidth; }
    int32_t getCurrentOverplusHeight() const { return currentOverplusHeight; }

    // The width Android gives a one- or two-byte character without measuring: fontSize / 3 * 2.
    static int32_t getCharWidth(int32_t fontSize, const std::string& character);

    // The book registered fonts: a CSS family may stand for another face now, so the widths measured so far are
    // asked again. The widths are kept until then (or the next init()), from block to block.
    void forgetMeasuredWidths() { m_widthMemo.clear(); }

    // Replaces the TXT chapter words in the engine settings.
    static void setTxtParseConfig(const std::string& firstWord, const std::vector<std::string>& measureWords,
                                  const std::vector<std::string>& startsWithWords);

private:
    // Pictures that wait for the line they stand on are dropped.
    void clearWaitingImages();
    // Places the waiting picture `index` by `place`, numbered as the element it was.
    void placeWaitingImage(std::size_t index, const std::function<void(ImageSize&)>& place);
    // The line a line break ends, as high as `size` at least, and the line it opens (the break's style came).
    void openBreakLine(int32_t size);
    // The line breaks among pictures that wait before any text of their paragraph are taken now, as they stood:
    // each picture is placed on the line the break after it ends (at the size the page layout draws it beside
    // text when `textFollows`), each break opens its line. Nothing happens when no break waits (the common case,
    // asked at every paragraph and piece of text: without a call).
    void settleWaitingBreak(bool textFollows)
    {
        if (!m_waitingBreaks.empty()) {
            settleWaitingBreaks(textFollows);
        }
    }
    // settleWaitingBreak() where a break waits.
    void settleWaitingBreaks(bool textFollows);
    // endParagraph() of the open paragraph.
    void endOpenParagraph();
    // The pictures and line breaks of a paragraph of pictures only, at its end: each picture on a line of its own;
    // a break right after a picture opens no line (it ends the picture's line), each further one ends an empty
    // line.
    void placeLonePictures();
    bool isContainer() const;
    int32_t getStyleLength(const TextStyle* style, int32_t id, int32_t base) const;
    // A margin, padding or line height as the page layout reads it back and converts it
    // (TextStyle::layoutReadValue, TextStyle::layoutLengthToPixel) against `base`; 0 when the style does not set a
    // positive one.
    int32_t getLayoutLength(const TextStyle* style, int32_t id, int32_t base) const;
    // The first-line indent as the page layout reads it: the book's own length against `base` (negative for a
    // hanging indent), or the reader's character cells (TextStyle::kUnitCell); 0 when the style sets none.
    int32_t getIndentLength(const TextStyle* style, int32_t base) const;
    // A list item's paragraph (TextStyle::itemParagraph) with the reader's own first-line indent: every line of it
    // starts that indent in, where its marker stands left of the first line's text, not its first line alone; the
    // indent in pixels. 0 for any other paragraph (a book's own indent stays its first line's).
    int32_t getItemHang(const TextStyle* style) const;
    // The pixel size the style's text is drawn at (TextStyle::fontSizeToPixel of the value the layout reads back):
    // the reader's text size when the size set is below a pixel; 0 when the style sets none.
    int32_t getFontSize(const TextStyle* style) const;
    // The room of `character` (of class `charClass`, code point `code` or kMalformed; `kerns`: it kerns with the
    // character before, UnicodeUtil::isKerningCharacter); `next` is where the character after it starts in `text`.
    // `latin`: the character is set in the Latin face.
    int32_t charWidth(const std::string& text, std::size_t next, int32_t charClass, std::string_view character,
                      uint32_t code, bool kerns, bool latin);
    // Whether the character of `size` bytes at `position` of `text` is set in the Latin face (ScriptFaceRule): its
    // sides are found in `text`, and before it in the run the piece continues (`runSide`).
    static bool latinFaceAt(const std::string& text, std::size_t position, std::size_t size, uint8_t runSide);
    // The same for a character whose own side (ScriptFaceRule::Side) the caller knows.
    static bool latinFaceBeside(const std::string& text, std::size_t position, std::size_t size, uint8_t runSide,
                                uint8_t ownSide);
    // Lays out from `pos` of `text` the characters that fit the current line and need nothing but their room: ASCII
    // characters whose widths are kept (when `measuresSingleBytes`) and wide characters that take a cell of the font
    // size, exactly as addData() lays them out one by one; returns where it stopped (the first character it left
    // to addData(): a line end, a character that does not fit or needs measuring, or the end of `text`).
    // At the start of a piece that opens with a wide character: the character before it, left on the line by
    // the piece before, takes the word space it would take in one run, and the line wraps when it then overflows.
    void spaceBeforeWidePiece();
    // Ends the line being filled where the line-break rule cut it before `overflowing` and opens the next one with
    // the items that move on; the element index is left at the cut. `pieceEnds`: nothing of the piece being laid
    // out goes on to the next line.
    void wrapAt(const LineBreakRule::Break& cut, const LineBreakRule::Item& overflowing,
                const std::vector<LineBreakRule::Item>& carried, bool pieceEnds);
    // One line of wrapAt(): ends the line at `cut` and opens the next with `carried`. Returns true when what moves
    // on is itself wider than that line and breaks again: m_rewrap then holds that break, for the next round (the
    // arguments may be m_rewrap's own).
    bool wrapLine(const LineBreakRule::Break& cut, const LineBreakRule::Item& overflowing,
                  const std::vector<LineBreakRule::Item>& carried, bool pieceEnds);
    // Marks the current line's first item as joining the number the line above ended with (kAfterDigit) when it
    // is the sign right after that number's last digit (styles aside), before the rule breaks the line.
    void markLineAfterDigit();
    std::size_t layOutPlainRun(const std::string& text, std::size_t pos, bool measuresSingleBytes);
    // The end of layOutPlainRun() from `first`, stopped at `pos` with `count` items written past the line's end, the
    // room left and the element reached: the line takes them in; returns `pos`.
    std::size_t endPlainRun(const std::string& text, std::size_t first, std::size_t pos, std::size_t count,
                            int32_t room, int32_t element);
    // The width of `character` (code point `code`, or kMalformed) in the current font, its Latin face when `latin`,
    // after the previous character when `after`: kept from an earlier measuring of the block, else asked of the
    // local service (not null).
    int32_t measure(std::string_view character, uint32_t code, bool latin, bool after);
    // The character just laid out (set in the Latin face when `latin`) becomes the one the next is measured after,
    // when both may kern.
    void setPrevious(std::string_view character, int32_t charClass, bool latin);
    // setPrevious() of a character that kerns, of code point `code` (or kMalformed).
    void keepPrevious(std::string_view character, uint32_t code, bool latin);
    // An element other than a character stands here: the run of text ends (no kerning, no face side across it).
    void breakRun();
    // Takes the side of one script that the run carries into `text` and leaves the one it carries out of it.
    uint8_t takeRunSide(const std::string& text);
    // The line is empty again: no item of it can move to the next line.
    void clearLineItems();

    void nextPage();
    void recordPageStart();
    // nextPage() followed by recordPageStart().
    void newPage();
    // newPage(), unless nothing shows on the page being filled yet (only empty lines of line breaks, paragraphs
    // that show nothing, margins; no blanks): a new page would leave it blank, so what stands on it gives its room
    // back and the page is filled again from its top. The page layout sets such lines, which show nothing, above the
    // page's first line that shows when they would overfill the page.
    void newPageUnlessBlank();
    int32_t newLine(int32_t height);
    // newLine() of a line reserved as high as text of `size` (the paragraph's text at least).
    int32_t newLine(int32_t height, int32_t size);
    // A new line after a line end: as high as `size` (the text size in force), or the paragraph's text when larger.
    void newBreakLine(int32_t size);
    // Takes the room of a new line as high as `size`, or the paragraph's text when larger, from the page, on a new
    // page when it does not fit.
    void reserveLine(int32_t size);
    // The current line holds text of `size` (or a line break set in it ends the line): it grows to that height
    // when it is lower. A line that no longer fits then opens the next page from element `pageStart` (what stands
    // before it stays on this page, as the page layout ends the page there), unless it opened its page. With
    // `wholeLine` a line that holds items moves to the next page as it stands, from its first item on.
    void raiseLine(int32_t size, int32_t pageStart, bool wholeLine = false);
    // raiseLine() for text of `size` set on the line from element `element` on: the raise is noted, so that the
    // line gives it back when all of that text moves to the next line. A line that no longer fits moves to the
    // next page whole: the page layout breaks it where it breaks the line anywhere else. (Text no larger than the
    // line was reserved for, the common case, changes nothing: without a call.)
    void raiseLineWithText(int32_t size, int32_t element)
    {
        if (size > lineFontSize) {
            raiseLineForText(size, element);
        }
    }
    // raiseLineWithText() of text larger than the line.
    void raiseLineForText(int32_t size, int32_t element);
    // The top margin the page layout sets above a line of `lineHeight` that opens a page at element `start`: the
    // paragraph's (`top`) when the line opens the paragraph, at most the room the line leaves on a page; else none.
    int32_t topMarginOpeningPage(int32_t start, int32_t top, int32_t lineHeight) const;
    // Notes that the block shows what stands before the current element.
    void markShown();
    // Notes what the first `items` items of the current line put on the page: markShown() when they show
    // something, else blanks when there are any.
    void noteLine(std::size_t items);
    // Whether something the block shows stands on the current page.
    bool showsOnPage() const;
    // Whether the first `items` items of the line show something (are not all blanks).
    bool lineShows(std::size_t items) const;
    // The room of a line of the current paragraph: the text width less its margins and paddings.
    int32_t lineWidth() const;
    void pushCharHistory(std::size_t position, std::size_t size, int32_t charClass);
    void traceLine(const char* kind);

    const ReadAreaConfig* const m_configSource; // borrowed
    LocalService* const m_localService; // borrowed
    const int32_t m_platformType;
    const uint8_t m_debugFlag;
    AppLogger* const m_logger;
    const std::string m_tag;

    // Taken by init().
    ReadAreaConfig m_config;
    std::shared_ptr<const EngineSettings> m_settings;

    std::shared_ptr<BlockPageMap> m_pageMap; // the current block's pages, built here

    int32_t blockIndex = 0;
    bool m_blockHasParagraphs = false;
    bool m_paragraphOpen = false; // a paragraph began and has not ended
    bool m_paragraphHasText = false; // the current paragraph holds text
    bool m_paragraphStyled = false; // the current paragraph's style came (addParagraphStyle)
    // The element of the current paragraph's first content (a character, a picture, a line break), which only its
    // kind, its style and the starts and styles of runs (a link around a picture) stand before; -1 until it came.
    int32_t m_firstContent = -1;
    // The element at elementIndex is content: the first one when none came before it.
    void noteContent()
    {
        if (m_firstContent < 0) {
            m_firstContent = elementIndex;
        }
    }
    int32_t paragraphIndex = 0;
    int32_t elementIndex = 0;
    int32_t pageIndex = 0;
    int32_t currentOverplusWidth = 0;
    int32_t currentOverplusHeight = 0;
    int32_t fontSize = 0;
    int32_t paragraphFontSize = 0;
    // What addParagraphStyle() reads from a paragraph's style, in pixels.
    struct ParagraphLengths
    {
        int32_t fontSize = 0; // getFontSize(), 0 when the style sets none
        int32_t marginLeft = 0;
        int32_t marginRight = 0;
        int32_t marginTop = 0;
        int32_t marginBottom = 0;
        int32_t paddingLeft = 0;
        int32_t paddingRight = 0;
        int32_t indent = 0; // getIndentLength(), 0 for a paragraph that hangs (getItemHang(), in marginLeft)
        int32_t lineHeight = 0;
    };
    // Those of a kept style, and its number (0: none yet).
    ParagraphLengths m_keptLengths;
    uint64_t m_keptStyle = 0;
    // The lengths of `style` as a paragraph style (see ParagraphLengths).
    ParagraphLengths paragraphLengths(const TextStyle* style) const;
    int32_t lineFontSize = 0;
    // The current line is the first of its page; and the top margin taken for the line about to be reserved.
    bool m_lineOpensPage = false;
    int32_t m_marginBeforeLine = 0;
    std::string fontFamily;
    std::vector<int32_t> fontSizeStack;
    std::vector<std::string> fontFamilyStack;
    // The weight and slant the reader paints the current text in. Characters are measured in them, so that a
    // bold or italic run takes on the page the room it takes when painted.
    struct FontFace
    {
        bool bold = false;
        bool italic = false;
    };
    // The face the reader paints a style's text in: bold for a bold weight (TextStyle::isBoldWeight), italic for an
    // italic style (TextStyle::isItalicStyle), as the layout reads the codes from the text model.
    static FontFace faceOf(const TextStyle* style);
    FontFace fontFace;
    std::vector<FontFace> fontFaceStack;
    // Whether the innermost open run (the paragraph when none is open) set its style on the stacks above. A second
    // style in it (a picture's) takes the place of the first, as the page layout reads the text model: a style
    // holds for its run, and the run's end gives back the style of the run around it.
    bool m_runStyled = false;
    // The spacing below each line of the paragraph being laid out: the reader's line spacing, or between the lines
    // of preformatted text the narrower one of PreformattedLineSpacing (endParagraph() adds the rest of the reader's
    // spacing below the paragraph's last line).
    int32_t lineSpace = 0;
    // The paragraph style of preformatted text was the last element: a line feed (or CR LF, or a lone CR) that
    // follows it right away (the one after the start tag) keeps its elements but takes no room (addData()).
    bool m_preLineFeedDue = false;
    int32_t wordSpace = 0;
    // The room taken for the line after a line end that ended the text so far: given back when the paragraph
    // ends there.
    int32_t m_lineEndOpen = 0;
    // The current line was opened by a line break and holds nothing yet.
    bool m_breakLineEmpty = false;
    // A line break after pictures that wait before any text of their paragraph waits with them (until text, another
    // element that shows or the paragraph's end tells what it ends): whether its style came, the element after
    // that style, and the text size in force at it. A break that ends a paragraph of pictures opens no line.
    struct WaitingBreak
    {
        std::size_t pictures = 0; // the waiting pictures before it
        int32_t element = 0; // its own element
        bool styled = false; // its style came
        int32_t end = 0; // the element after its style
        int32_t font = 0; // the text size in force at it
    };
    std::vector<WaitingBreak> m_waitingBreaks;
    // Where the page layout starts the line of the next picture set on a line of its own: right after the line
    // break or the picture before it; -1 when neither stands before it (the picture's style opens its line).
    int32_t m_loneLineStart = -1;
    // What the pictures of the current line added to its height, and the pictures set beside its text, in order.
    // The line stands as high as the tallest of its text and those pictures: text that raises it later grows it only
    // past them, and gives back only down to them.
    int32_t m_pictureLineExtra = 0;
    struct LinePicture
    {
        int32_t element = 0;
        int32_t height = 0; // as drawn
    };
    std::vector<LinePicture> m_linePictures;
    // The height of the tallest of m_linePictures; 0 when there is none.
    int32_t linePictureHeight() const;
    // The raises of the current line by its text, in order: the first element of the text that raised it, and the
    // line's height before and after.
    struct LineRaise
    {
        int32_t element = 0;
        int32_t before = 0;
        int32_t size = 0;
    };
    std::vector<LineRaise> m_lineRaises;
    // The runs of text set on the current line, in order: the element each starts at and the size of its text. A
    // word begun in an earlier run that a wrap carries on to the next line takes the runs it stands in with it, and
    // the next line is as high as the text of it that stays there.
    struct LineRun
    {
        int32_t element = 0;
        int32_t size = 0;
    };
    std::vector<LineRun> m_lineRuns;
    // The size of the text of the run of m_lineRuns that element `element` stands in; 0 when none does. *run is the
    // index the search starts at, moved on to the run found: ask for elements in ascending order from index 0.
    int32_t runSizeAt(std::size_t* run, int32_t element) const;
    // Keeps of m_lineRuns only the runs that `items` (not empty, of the current line, in order) stand in.
    void keepRunsOf(const std::vector<LineBreakRule::Item>& items);
    // Where the last thing the block shows ends (the paragraph and the element after it): a page opened there
    // or later holds nothing.
    int32_t m_shownParagraph = 0;
    int32_t m_shownElement = 0;
    int32_t styleLineSpace = 0; // what the paragraph's CSS line height adds to each line
    int32_t indentWidth = 0;
    // The first-line indent of the current line (negative where the first line hangs): the paragraph's first
    // character takes a positive one back when it does not fit after it.
    int32_t m_lineIndent = 0;
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t paddingLeft = 0;
    int32_t paddingRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t paragraphKind = 0;
    int32_t currentTextType = 0;
    int32_t firstLineHeight = 0;
    int32_t nullParagraphMargin = 0; // the top margin the current paragraph took while it holds nothing
    int32_t m_nullBreakHeight = 0; // the lines its line breaks took on this page while it holds nothing
    // The page holds lines of blanks (a paragraph of a no-break space, say): they show nothing but are laid out
    // as blanks that take room, so the page no longer gives its room back (newPageUnlessBlank()).
    bool m_pageHoldsBlanks = false;
    bool isNullParagraph = false;
    // The page a paragraph's top margin opened before the paragraph showed anything, and what stood before it.
    // The page layout shows no line and no margin of a paragraph that holds nothing (a block holding others, such
    // as a blockquote around a list): when the paragraph ends so, the page it opened is taken back
    // (takeBackMarginPage()), and the page before ends where the next paragraph's lines no longer fit.
    struct MarginPage
    {
        int32_t page = -1; // -1: none
        Position start;
        int32_t heightBefore = 0; // currentOverplusHeight before the paragraph took its margin
        int32_t heightBeforeTrailingLine = 0;
        bool trailingLineOnPage = false;
        bool holdsBlanks = false;
        bool lineAfterRow = false;
    };
    MarginPage m_marginPage;
    // The page that the line of text a paragraph reserves at its start opened (its heightBefore: the room the page
    // before had left under the paragraph's top margin), and the room the paragraph had on the new page: when the
    // paragraph holds pictures and nothing else, the page layout reserves no line of text for them, and that page
    // comes back where the first picture's own line fits the page before (takeBackPicturePage()); the pictures
    // after it take their lines from there.
    MarginPage m_picturePage;
    int32_t m_picturePageHeightAfter = 0;
    void takeBackPicturePage();
    // When the paragraph that ends here held nothing and its top margin opened the page, takes that page back:
    // true when it did (the room the paragraph took comes back with it).
    bool takeBackMarginPage();
    // Takes back the page `turn` tells of, as takeBackMarginPage() does, and gives back the room and state that stood
    // before it opened; false when that page is no longer the last one opened.
    bool takeBackMarginTurn(const MarginPage& turn);
    // Removes the current page when it is the page `opened`, starting at `start`, that a line opened; the room
    // it held is the caller's to give back. Whether it did.
    bool takeBackPage(int32_t opened, const Position& start);
    // The page the line a wrap opened at the end of a piece (trailingLine) opened: when the paragraph ends with
    // nothing set on that line, the page layout shows no line there, so the page comes back and the paragraph
    // after it starts where the wrapped line left room (takeBackTrailingPage()).
    struct TrailingPage
    {
        int32_t page = -1; // -1: none
        Position start;
        int32_t heightBefore = 0; // currentOverplusHeight before the line was reserved
        int32_t heightAfter = 0; // and right after, on the new page
        bool holdsBlanks = false;
    };
    TrailingPage m_trailingPage;
    bool takeBackTrailingPage();
    // The page opened by the line that the last line break or line end opened (newBreakLine()). When the paragraph
    // ends with that line holding nothing and nothing else on that page, the page layout sets no line there (the
    // empty line of a paragraph's last line break that does not fit stands on no page, a last line end opens
    // none): the page comes back, and what follows the paragraph stands below its last line where it fits
    // (takeBackBreakPage()).
    TrailingPage m_breakPage;
    bool takeBackBreakPage();
    // After such a page came back: the page it was (the next one to open) and the first paragraph begun since, with
    // what showed last then. When that paragraph, or one after it with nothing shown between, opens the page at its
    // start, the page starts at that first paragraph's start, where it started before it was taken back: reading
    // positions and bookmarks kept there still open it.
    struct TakenBackBreak
    {
        int32_t page = -1; // -1: none
        int32_t paragraph = -1; // -1: none begun yet
        int32_t shownParagraph = 0;
        int32_t shownElement = 0;
    };
    TakenBackBreak m_takenBackBreak;
    // Starts the page that the paragraph opening now opened (the page was `pageBefore`) where the page taken back
    // at the end of the paragraph before it started (m_takenBackBreak), when it is that page.
    void startPageAtTakenBackBreak(int32_t pageBefore);
    // A page that a line opened when text raised it past the page's end (raiseLine() of a whole line): taken back
    // when the line gives that raise back (all of the text moves on to the next line), also with raises before
    // it, so that the line stays where it stood.
    struct RaisedPage
    {
        int32_t page = -1; // -1: none
        Position start;
        int32_t heightBefore = 0; // currentOverplusHeight before the raise
        int32_t fontSizeBefore = 0; // lineFontSize before the raise
        int32_t heightAfter = 0; // and after it, on the new page
        int32_t lineHeightBefore = 0; // the line's height before the raise, and after it on the new page: the room
        int32_t lineHeightAfter = 0; // changed since only as the line's height did
        bool holdsBlanks = false;
        bool trailingLineOnPage = false;
        int32_t heightBeforeTrailingLine = 0;
        int32_t firstLineHeight = 0;
        int32_t nullParagraphMargin = 0;
        int32_t marginTop = 0;
        int32_t rowSpacing = 0;
        int32_t nullBreakHeight = 0;
        bool lineAfterRow = false;
    };
    RaisedPage m_raisedPage;
    bool takeBackRaisedPage();
    bool paragraphHasContent = false;
    bool isFirstContentElement = true;
    bool lineHasText = false;
    bool wrappedSinceBreak = false; // the current line was opened by a wrap and holds nothing yet
    int32_t wrapLineStart = 0; // the element the line the last wrap opened starts at
    // The item that ended the line above the line the last wrap opened, right before that line's first item
    // (styles aside), and where that line starts (block, paragraph, element: set for every line, so without the
    // numbers of a Position); its element is -1 when a blank the wrap dropped stood between.
    LineBreakRule::Item m_itemBeforeWrap;
    std::array<int32_t, 3> m_wrapLineFrom {};
    // The next round of wrapAt() where what moved on to a line breaks again there (wrapLine()).
    struct Rewrap
    {
        LineBreakRule::Break cut;
        LineBreakRule::Item overflowing;
        std::vector<LineBreakRule::Item> carried;
    };
    Rewrap m_rewrap;
    int32_t heightBeforeTrailingLine = 0;
    int32_t pageTopHeight = 0;
    bool trailingLineOnPage = false;
    bool trailingLine = false;
    // Where lines break (the punctuation lists of the engine settings), taken by init().
    LineBreakRule m_breakRule;
    // The items of a line, and where each item of the piece being laid out starts in that piece. The room only grows
    // (a line takes over the room of the lines before it), so that a run of characters is written right past the
    // end and then taken in (makeRoom(), itemsPastEnd(), bytesPastEnd(), append()), with no copy.
    class LineItems
    {
    public:
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const LineBreakRule::Item* data() const { return m_items.data(); }
        const LineBreakRule::Item* begin() const { return m_items.data(); }
        const LineBreakRule::Item* end() const { return m_items.data() + m_size; }
        LineBreakRule::Item& operator[](std::size_t i) { return m_items[i]; }
        const LineBreakRule::Item& operator[](std::size_t i) const { return m_items[i]; }
        LineBreakRule::Item& front() { return m_items[0]; }
        const LineBreakRule::Item& front() const { return m_items[0]; }
        LineBreakRule::Item& back() { return m_items[m_size - 1]; }
        // Where item `i`, one of the piece being laid out, starts in that piece.
        std::size_t byteOf(std::size_t i) const { return m_bytes[i]; }
        void push_back(LineBreakRule::Item item, std::size_t byte = 0)
        {
            makeRoom(1);
            m_items[m_size] = item;
            m_bytes[m_size] = byte;
            ++m_size;
        }
        void pop_back() { --m_size; }
        void clear() { m_size = 0; }
        void swap(LineItems& other);
        // Room for `count` items past the end, each written with where it starts before append() takes it in.
        void makeRoom(std::size_t count)
        {
            if (m_items.size() - m_size < count) {
                grow(m_size + count);
            }
        }
        LineBreakRule::Item* itemsPastEnd() { return m_items.data() + m_size; }
        std::size_t* bytesPastEnd() { return m_bytes.data() + m_size; }
        void append(std::size_t count) { m_size += count; }

    private:
        void grow(std::size_t room);

        std::vector<LineBreakRule::Item> m_items; // as many as the room
        std::vector<std::size_t> m_bytes; // as many as the room
        std::size_t m_size = 0;
    };
    // The characters and pictures of the current line, from every piece laid out on it; a break moves the last of
    // them to the next line. Those of the piece addData() lays out are the ones from m_pieceFirstItem on.
    LineItems m_lineItems;
    std::size_t m_pieceFirstItem = 0;
    // A line a wrap opened at the end of a piece, holding only the blanks that end the piece (or nothing): where
    // they start, the element after them, and the page the line went on. When the next piece follows with no element
    // between (a run of text ended there) and a character follows its own blanks, the line drops them all and
    // starts with that character.
    // The start and style of a run that open after them (an inline element's start tag) stand between the two
    // pieces without ending the line: they are passed over too.
    Position m_leadingBlanksFrom;
    int32_t m_leadingBlanksEnd = -1; // -1: no such line
    int32_t m_leadingBlanksPage = 0;
    int32_t m_leadingBlanksPassed = 0; // the elements of run starts and styles that followed the blanks
    // Passes over the element of a run's start or style at elementIndex for the line of leading blanks.
    void passLeadingBlanks();
    std::string m_character; // the character handed to the local service
    // The narrow character laid out before the current one in the same run of text, which the current one is
    // measured after so that the font's kerning between them counts; empty when there is none.
    struct PreviousCharacter
    {
        char bytes[4] = {};
        uint8_t size = 0;
        uint32_t code = 0; // its code point; kMalformed when the bytes are no well-formed character
        bool empty() const { return size == 0; }
        void clear() { size = 0; }
        std::string_view view() const { return std::string_view(bytes, size); }
    };
    PreviousCharacter m_previous;
    std::string m_previousText; // m_previous handed to the local service
    // The widths asked of the local service (measure()), kept from block to block.
    CharWidthMemo m_widthMemo;
    static constexpr std::size_t kMaxWidthMemoBytes = std::size_t(1) << 20;
    bool m_previousLatin = false; // m_previous is set in the Latin face (ScriptFaceRule)
    // The side (ScriptFaceRule::Side) of the nearest character before the current piece in its run of text that
    // belongs to one script; kNone where the run began with the piece or holds only marks of both scripts.
    uint8_t m_runSide = 0;
    const BookModel* m_cancelSource = nullptr; // borrowed
    uint32_t m_charactersSinceCancelCheck = 0;
    std::vector<ImageSize> imageSizeVector;
    // For each waiting picture: the element it is, once an element after it started (-1 until then).
    std::vector<int32_t> m_waitingElements;
    std::string m_traceText; // characters collected while tracing

    // Table rows: the row being read is laid out when it ends. Its regions (cells, inline styles) each start
    // without a font, as the page layout reads them: the text size in the reader's face.
    struct RowFont
    {
        int32_t size = 0;
        std::string family;
        FontFace face;
    };
    bool inTableRow() const;
    void rowStartTextType(int32_t kind);
    void rowAddStyle(const TextStyle* style);
    void rowAddData(const std::string& text);
    // Places the row that ended on the page it fits on (a new one when it does not fit the rest of this one), or
    // over pages of its own when it is taller than a page.
    void placeTableRow(int32_t height);
    // Takes the anchors of the row being placed to the pages that show them: the row (its first part) stands on
    // page `firstPage`, part k of a row cut over pages on the k-th page after it (`parts` empty: a row not cut).
    void placeRowAnchors(int32_t firstPage, const std::vector<TableRowSplit::Part>& parts);
    std::vector<std::pair<std::string, int32_t>> m_rowAnchors; // key, element: while the row is read
    std::vector<std::pair<std::string, int32_t>> m_placedRowAnchors; // key, page: once it is placed
    // The left and right margins in pixels of the block's last table start whose margins are not in per cent: the
    // table a table inside a cell (whose margins are) stands in.
    std::optional<std::pair<int32_t, int32_t>> m_outerTable;
    TableRowLayout m_tableRow;
    std::vector<RowFont> m_rowFonts; // the open regions of the row, the row's own style first
    bool m_cellStyleDue = false; // a cell started: the style that follows is the cell's
    bool m_rowEnded = false; // the row paragraph ended (it is ended again when the next paragraph starts)
    int32_t m_rowSpacing = 0; // the line spacing taken below the row placed last, while another row may follow
    // That spacing once a paragraph began after the row: the rows of a table that follows paragraphs showing nothing
    // stand right below that row (while m_lineAfterRow holds), as the page layout sets them.
    int32_t m_spacingKeptAfterRow = 0;
    // The current line is the first after a table's last row (paragraphs that show nothing may stand between).
    bool m_lineAfterRow = false;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_BOOKPARSER_H
