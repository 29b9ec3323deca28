#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/ImageSize.h"
#include "engine/foundation/text/LineBreakRule.h"
#include "engine/foundation/text/TableColumnFit.h"
#include "engine/foundation/text/TableRowSplit.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/ParagraphPosition.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextTable.h"
#include "qtreader/src/service/text/TextWidthCache.h"

class AbstractReadService;
class Position;
struct PageIndexRecord;
class TextImageElement;
class TextPagePair;
class TextParagraphService;
class TextWordElement;

// Lays the decoded paragraphs of a book out into pages: a page holds exactly the text between the engine's
// recorded start of that page and the start of the next one (no height is tested), and a spread holds two such
// pages side by side. One call of buildTextLine() places the words and pictures of one line of a paragraph (or
// one table row, or one rule) and says where the next line starts. Words are single characters (one element
// per UTF-16 unit); a line that runs out of room breaks where pagination broke it (LineBreakRule), a page that
// ends inside a word gets a hyphen, and table rows are laid out cell by cell with the column widths measured when their
// table starts (a row taller than a page is cut between its cells' lines where pagination cut it, each page showing
// its part of every cell). A filled page is then arranged: lines aligned and justified, placed from the top (their
// spacing narrowed, even below zero, when they are taller than the page), their areas given screen coordinates and
// baselines, and paragraph boxes (backgrounds, borders, rules) built.
//
// Coordinates: lines are built in text-area coordinates (x from 0 at the text area's left edge, heights
// accumulated from 0); the arrangement moves them to the screen, the right page of a spread one screenWidth to
// the right. All lengths are whole pixels. Every word and picture area placed on a line is entered in the
// spread's area map and chained to the previous word area of its paragraph, across lines and from the left page
// into the right one; an area taken off a line again leaves the map. The areas of table cells are neither mapped
// nor chained.
//
// The reading-area settings are a snapshot taken at construction, by refreshReadAreaConfig() and at the start of
// every page or spread preparation, so that one preparation never mixes two geometries.
// Thread-safety: none; used under the reading core's lock. The reading service is borrowed and must outlive
// this object; it provides the paragraphs, the parse results, the spread and the text measuring.
class TextPageService
{
public:
    // Control codes the layout acts on.
    static constexpr int32_t kLineBreak = 8;
    static constexpr int32_t kParagraph = 51;
    static constexpr int32_t kRule = 75;
    static constexpr int32_t kTableStart = 80;
    static constexpr int32_t kTableHeaderCell = 81;
    static constexpr int32_t kTableRow = 82;
    static constexpr int32_t kTableCell = 83;
    static constexpr int32_t kTableCaption = 84;

    // Cell metrics: the padding left, right and above a cell's content and between its lines; the height
    // every row gets on top of its content.
    static constexpr int32_t kCellPadding = 5;
    static constexpr int32_t kRowExtraHeight = 10;
    // A table row followed by a line a line break ends is separated from it by this much instead of the line
    // spacing.
    static constexpr int32_t kRowToBreakSpace = 5;

    // `debug` turns the layout's step-by-step log lines on.
    explicit TextPageService(AbstractReadService* readService, bool debug = false);
    ~TextPageService();
    TextPageService(const TextPageService&) = delete;
    TextPageService& operator=(const TextPageService&) = delete;

    // Takes a new snapshot of the reading-area settings and the reader's font name.
    void refreshReadAreaConfig();
    const ReadAreaConfig& readAreaConfig() const { return m_config; }
    // The reader's font name of the same snapshot.
    const QString& fontName() const { return m_fontName; }

    // Lays out the left page of `spread` from the reading service's page record: the text from the start of its
    // first page up to the start of its second page, or to the end of the book when there is no second page.
    // False, with the page left empty, when there is no first page, its start lies after the second page's, the
    // book has no paragraph or a paragraph on the way cannot be decoded. REQUIRES: `spread` is cleared.
    [[nodiscard]] bool prepareSinglePage(TextPagePair* spread);
    // Lays out both pages of `spread`: the left page from the record's first page to its second, the right page
    // from the second to the third (to the end of the book when there is no third page; empty when there is no
    // second page). The right page continues the left page's chain of word areas when it starts inside the same
    // paragraph. True when either page was laid out. REQUIRES: `spread` is cleared.
    [[nodiscard]] bool prepareDoublePage(TextPagePair* spread);
    // The same for the pages of `record` instead of the reading service's: a spread laid out ahead of being shown.
    // Its areas go into `spread`'s map, whichever spread the reading service shows.
    [[nodiscard]] bool prepareSinglePage(TextPagePair* spread, const PageIndexRecord& record);
    [[nodiscard]] bool prepareDoublePage(TextPagePair* spread, const PageIndexRecord& record);
    // For a position inside a table row cut over pages (pagination and this layout cut it alike: TableRowSplit):
    // the element the part of the row that shows the position starts with. A further part's page opens at that
    // element, and the first part's page holds it, so the page of a position inside a cut row is the page of that
    // element: a later cell's word of one part may come after the element the next part opens with. -1 for any
    // other position (one before the row's first line included). The row is measured apart from the page being
    // laid out, once for the lookups of the same row.
    int32_t cutRowPartStart(const Position& position);
    // How many tables were measured (their area and column widths) since construction: each once while its pages
    // are turned.
    int32_t tablesMeasuredForTest() const { return m_tablesMeasured; }
    // Fills `page` (a page of `spread`) from `start` up to `end` without arranging it; an invalid `end` means
    // the end of the book (past trailing blocks without paragraphs). `lastArea` is the last word area of the
    // spread's preceding page, or null. False (the page cleared) for an invalid start or a paragraph that cannot
    // be decoded.
    [[nodiscard]] bool preparePageByPageIndex(TextPage* page, TextPagePair* spread, const Position& start,
                                              const Position& end, QPointer<ElementArea> lastArea);
    // The filling loop: lays lines out from `start` until the cursor reaches `end`, appending them to `page` and
    // summing their heights and spacings into its usedHeight. The page's endPosition serves as the cursor, so
    // that afterwards it holds where the text of the next page begins. `lastArea` is used only when it belongs to
    // the paragraph `start` lies in. False when a paragraph on the way cannot be decoded.
    [[nodiscard]] bool buildTextLineToPage(TextPage* page, const ParagraphPosition& start, const ParagraphPosition& end,
                                           QPointer<ElementArea> lastArea);
    // Whether `cursor` has reached the page end `limit`: equal positions; the same paragraph with the cursor's
    // element at or after the limit's; or the cursor at a paragraph's element 0 and the limit on its control or
    // style element (1 or 2), which counts as the paragraph's start.
    static bool isPageOver(const Position& limit, const Position& cursor);

    // The arrangement of a filled page, in this order (arrangePage runs all four): alignment and justification
    // of each line in text-area coordinates; the vertical place of each line; the screen coordinates of the
    // areas (the page shifted right by `xOffset`); the paragraph boxes at x.
    void arrangeTextLines(int32_t xOffset, const std::vector<QPointer<TextLine>>& lines);
    // A centred line's text (from its first area to its last one with ink) is centred on the column its
    // paragraph's margins and paddings leave; a right-aligned line's text ends at the column's right edge. In a
    // paragraph read right to left (the line's rightToLeft, orderLine mirrors it afterwards) "left" and "right"
    // change places: a right-aligned line stays where the line builder set it.
    void handleAlignment(TextLine* line);
    // The lines of a list item read right to left stand mirrored in their column: the item's indent, which the
    // lines were measured with as a left margin, is taken on the right, where the item's marker stands (at the
    // page's right edge it had no room), and a right margin on the left; so for every paragraph of the item (the
    // one its marker stands at and the later ones, QTTextStyle::itemParagraph). Only the areas move: the lines keep
    // their widths and breaks, and never pass the column's edges.
    void mirrorItemIndent(TextLine* line);
    // A line holding a run that stands at the right edge of its line (a verse's line number floated right): the
    // run, from its first area to the line's end, moves right until its last area with ink ends at the column's
    // right edge; the text before it stays. True when the line holds such a run: the line is then never
    // stretched (nor is a line wrapped right before such a run, see buildTextLine). A line with text after the run
    // (a number floated right at the start of its verse) is left as it is: false.
    bool placeRightRun(TextLine* line);
    // Whether a full line is justified (handleWordSpace): never a line the book aligns left (or start), centres or
    // aligns right, nor a heading's; a line whose paragraph the book does not align is.
    static bool isStretched(const TextLine& line);
    // Spreads a full line's free width over the gaps before its blanks and after its wide characters, so that its
    // last area with ink ends exactly at the line's end (blanks after it stay within the line); the first gaps
    // take the remainder one pixel each.
    void handleWordSpace(TextLine* line);
    // The level (0: left to right, 1: right to left) of the paragraph with `style` (may be null): the direction
    // the book gives it, else that of its first strong character (BidiOrder); 0 when it has none.
    static uint8_t paragraphLevel(const TextParagraphService& paragraph, const QTTextStyle* style);
    // Shows an aligned and justified line in the order of its text's directions: the areas of each run read right
    // to left (BidiOrder's levels of the line) change places within the room the run takes, mirrored with the
    // room between them, and a line of a paragraph read right to left (rightToLeft) is mirrored within its
    // column, so that it starts at the column's right edge (its first-line indent there, its short last line
    // ending there). Widths, line breaks and the areas' order in the line's list stay; marks the areas
    // (rightToLeft) and the line (reordered). A line without text read right to left in a paragraph read left to
    // right is left as it is. A table row's cells are ordered each by itself (orderCells).
    void orderLine(TextLine* line);
    // Gives each word read right to left (its letters drawn joined, see PagePaintService::drawRightToLeftWord) of a
    // reordered line the width its joined letters take, its letters sharing it as they shared their room measured
    // one by one, and sets the line again from its start edge with the room between its pieces kept: a `stretched`
    // line gives what its words no longer take to its blanks between words (it still meets both edges of its
    // column), a centred line is centred again, a line set at the other edge stays there. The areas' order in the
    // list and the line's breaks stay.
    void packJoinedWords(TextLine* line, bool stretched);
    // packJoinedWords for each line of each cell of `table` that holds text read right to left (after orderCells,
    // before arrangeTableRowCoordinate aligns the line in its cell): its words read right to left take the width
    // their joined letters take, as PagePaintService::paintTR draws them, the line set again from its left.
    void packCellWords(const TextTable& table);
    // The work of packJoinedWords on `areas` (a line's, in the line's order), set again from the right edge when
    // `fromRight`, else from the left; centred again in the column of `centredIn` (a paragraph's style) when it is
    // not null and the line is not stretched.
    void packJoinedAreas(const std::vector<ElementArea*>& areas, bool fromRight, bool stretched,
                         const QTTextStyle* centredIn);
    // Each line of each cell of `table` in the order of its text's directions, the cell reading in the direction of
    // its first strong character: the line's areas change places within the room they take (the cells stay where
    // they are). Marks the areas (rightToLeft).
    void orderCells(TextTable& table);
    // Orders `areas` (a line's, left to right) as orderLine describes for a paragraph of level `base`, a line read
    // right to left mirrored within columnLeft..columnRight. `overwide`: the line is centred and wider than the text
    // area, past both margins alike: it stays so. False, and nothing changed, when base is 0 and no area holds text
    // read right to left; true when some area moved.
    static bool orderAreas(const std::vector<ElementArea*>& areas, uint8_t base, int32_t columnLeft,
                           int32_t columnRight, bool overwide = false);
    // The spacing between `line` and the next line: its own (between lines of preformatted text), or the reader's
    // line spacing.
    int32_t spacingBelow(const TextLine& line) const;
    void arrangeTextLinePortraitCoordinate(TextPage* page);
    void arrangeElementAreaPortraitCoordinate(int32_t xOffset, TextPage* page);
    // One box per run of lines sharing a background or border (consecutive paragraphs with equal border styles
    // and widths, or backgrounds of equal brightness, share it), and one per rule line, `x` its left edge. A
    // missing border width counts as 0; a following paragraph without style ends the box.
    void buildBlockRects(int32_t x, TextPage* page);
    void arrangePage(int32_t xOffset, TextPage* page);

    // Builds the line of `paragraph` that starts at element `startElement`. `page` is the page being filled
    // (its table-row count grows for a row); `lastArea` is the last word area placed before this line in the
    // same paragraph (null at a paragraph start); `limit` is where the page ends. The line's nextElement is
    // where the next line starts. Null when the rest of the paragraph has nothing to lay out: a paragraph of
    // fewer than two elements, one without text and pictures, or a table start (whose column widths are
    // measured). The caller owns the line (normally it appends it to `page`).
    std::unique_ptr<TextLine> buildTextLine(TextPage* page, QPointer<ElementArea> lastArea,
                                            TextParagraphService* paragraph, const ParagraphPosition& limit,
                                            int32_t startElement);

    // How a word was measured: its face of the reading pair, and the kerning after the character before it.
    struct WordMeasure
    {
        bool latinFace = false;
        int32_t kerning = 0;
    };

    // The width of the word element `word` at element `e` of `paragraph`, at `fontPx`: a wide character is
    // wordSpace + fontPx and counts one more in *wideCount; another is measured (see measureWord) and gets
    // wordSpace more when a wide character follows it. `how` (may be null) receives how it was measured.
    int32_t getWordWidth(const TextParagraphService& paragraph, int32_t e, const TextWordElement& word, int32_t fontPx,
                         int32_t* wideCount, bool nextIsWide, WordMeasure* how = nullptr);
    // The measured width of a word that is not wide (element `e` of `paragraph`), at `fontPx` in the family,
    // weight and slant its style is painted in: measured in another face, bold and italic words would overlap
    // their neighbours. The family is the style's, or its Latin partner for a character set in the Latin face
    // (latinFaceAt). When the element right before it is a narrow character set in the same face, the word is
    // measured after it: the font's own advance with the kerning between the two.
    int32_t measureWord(const TextParagraphService& paragraph, int32_t e, const TextWordElement& word, int32_t fontPx,
                        WordMeasure* how = nullptr);
    // Whether the word at element `e` of `paragraph` is set in the Latin face (ScriptFaceRule). Its run of text,
    // as pagination sees it, ends at an element other than a word and at a line end; before it, it goes on across
    // the starts of styles and text kinds other than a line break, outside table rows. After it, it ends at any
    // such start too and where the text kind changes (pagination's text piece ends there).
    static bool latinFaceAt(const TextParagraphService& paragraph, int32_t e);
    // The family a word of `style` is measured and painted in: the style's (or the reader's font), or its Latin
    // partner.
    QString familyOf(const QPointer<QTTextStyle>& style, bool latinFace) const;
    // The font of the read service's width cache a word of `style` is measured in at `fontPx`, kept while the
    // style's family, weight, slant, the size and the face stay those of the last word; null without a cache.
    TextWidthCache::Font* fontOf(const QTTextStyle* style, int32_t fontPx, bool latinFace);

    // The height of what stands on `line` once it is broken: its tallest word or picture, the paragraph's text
    // (`fontPx`) at least. Words and pictures that moved to the next line do not raise it, as pagination gives
    // their room back.
    int32_t textHeightOf(const TextLine& line, int32_t fontPx) const;
    // Where `line` breaks when the word at element `e` (`word`) does not fit after it: the rule pagination breaks
    // its lines by (LineBreakRule, with the reader's punctuation lists). Areas that move to the next line are
    // taken off this one and out of the spread's area map; a word that does not fit even on an empty line is
    // placed there at `x` all the same, chained after *previous, and so is a closing mark the rule lets hang past
    // the line's end (`hangFits`: the page's margin holds it there), in the face `how` measured it in. Returns where
    // the next line starts; a line break standing there is skipped.
    int32_t breakLine(TextLine* line, TextParagraphService* paragraph, TextWordElement* word, int32_t e, int32_t x,
                      int32_t width, const WordMeasure& how, bool hangFits, QPointer<ElementArea>* previous);

    // The style of the paragraph's element 1; null (and logged) when the paragraph has fewer than two elements,
    // null when element 1 has no style.
    QPointer<QTTextStyle> getParagraphStyle(TextParagraphService* paragraph) const;
    // 0 for an unset length or one whose value is not above 0; otherwise the length in pixels with `base` as
    // the font size relative units refer to (0: the reader's text size).
    static int32_t positiveLengthToPixel(const QTTextLength& length, int32_t base);
    // The room the margins and paddings of a paragraph of `style` (null: none) take at the left and at the right
    // of a column `width` wide, at font size `base`: at most two thirds of the column, as pagination takes it
    // (TextStyle::clampColumnInsets()). `hang` pixels more at the left before that (see itemHang()).
    static std::pair<int32_t, int32_t> columnInsets(const QTTextStyle* style, int32_t base, int32_t width,
                                                    int32_t hang = 0);
    // The first-line indent of a paragraph of `style` at font size `base`: the book's own length (negative for a
    // hanging indent), or the reader's character cells (text size plus word space each); 0 when none is set.
    int32_t firstLineIndent(const QTTextStyle* style, int32_t base) const;
    // A list item's paragraph (QTTextStyle::itemParagraph) with the reader's own first-line indent: every line of
    // it starts that indent in, under its first line's text, which its marker stands left of; the indent in pixels,
    // which the lines take as a left inset (columnInsets()) and the first line takes no more. 0 for any other
    // paragraph: a book's own indent stays its first line's, as pagination takes it.
    int32_t itemHang(const QTTextStyle* style) const;
    // columnInsets() of a paragraph of `style` at font size `base` in the text area, with its itemHang().
    std::pair<int32_t, int32_t> lineInsets(const QTTextStyle* style, int32_t base) const;

    // Measures the column widths of the table whose first paragraph after the table start is at `position`
    // (a caption there is passed over) into columnWidths: the first row with cells gives widths in em, percent (of
    // the table's width) and other relative units; the other columns share the rest of the table's width, and the
    // table has at least the columns its start says its rows start cells in (QTTextStyle::tableColumns). Widths
    // in pixels are not used; widths set past what the table leaves the other columns are scaled down
    // (TableColumnFit), as in every row's own cells.
    void computeTableColumnWidths(const Position& position);
    // The style of each cell of table row `row` (null for a cell without one), cell by cell: read in one walk over
    // the row's elements.
    static std::vector<QPointer<QTTextStyle>> cellStylesOf(const TextParagraphService& row);
    // The width each cell of a table row whose cells have `styles` (cellStylesOf) sets (TableColumnFit::kNoWidth
    // when none), fitted into the table's width as pagination fits them, cell by cell; `extraColumns` columns
    // without a set width stand after the row's cells (columns only later rows fill).
    std::vector<int32_t> fittedCellWidths(const std::vector<QPointer<QTTextStyle>>& styles,
                                          int32_t extraColumns = 0) const;
    // Takes the left edge and width of the table that `start` (its start paragraph; null: none) begins; for a
    // table standing in a cell of another, measures that table's columns to find the cell's (columnWidths is left
    // empty).
    void setTableArea(TextParagraphService* start);
    // Takes the area (setTableArea) and the column widths (computeTableColumnWidths) of the table that `start`
    // (not null) begins: measured once per table, and taken again from that measure for every page that opens
    // inside the table, while `start` is the same paragraph and the text width, size and word space are the same.
    void measureTable(TextParagraphService* start);
    // For a page that starts inside a table: measures the widths from the table start before `row` in its
    // block, or from the block's first paragraph when there is none, and places the rows above (placeRowsAbove).
    void findTableStart(TextParagraphService* row);
    // The cells of table row `row`: the width each sets, fitted into the table (fittedCellWidths), and the columns
    // it spans; their row spans are appended to *rowSpans when it is not null.
    std::vector<TableColumnFit::RowCell> rowCellsOf(const TextParagraphService& row,
                                                    std::vector<int32_t>* rowSpans) const;
    // For a page that starts inside a table (its start paragraph at `start`, -1 for the block's first paragraph)
    // at row `row`: tableRows becomes the rows above as the table laid out from its start would list them, so that
    // the page's first row stands its cells after the cells spanning down into it, in the columns pagination
    // placed them in. Only the grid of the rows above is placed (no text is laid out); it is kept for the next page
    // starting inside the same table.
    void placeRowsAbove(TextParagraphService* row, int32_t start);
    // Lays the cells of table row `row` out on `line` (which gets the row, and owns it): returns the row's
    // height, 0 for a row without columns or cells. Header cells count as cells. A row taller than a page is cut
    // as pagination cuts it (TableRowSplit): the line holds the part that starts at or before `startElement` (the
    // first part for any element before the second one's start), and *nextElement becomes where the next part
    // starts (left as it is after the last part).
    int32_t buildTableRow(TextLine* line, TextParagraphService* row, int32_t startElement, int32_t* nextElement);
    // Keeps of `cell` only its lines from the `first` to before the `end` one of the lines pagination counts in it
    // (`counted`, each at the index of the cell's lines `indexes` gives): the areas of every other line are deleted.
    static void keepCellLines(TextTableCell* cell, const std::vector<TableRowSplit::Line>& counted,
                              const std::vector<std::size_t>& indexes, std::size_t first, std::size_t end);
    // Places the cells of an arranged table-row line (its `top` and bottom y `height` set) on the screen, the
    // page shifted right by `xOffset`: cell rectangles, and the areas of each cell line aligned as the cell's
    // style says (centred when it says nothing; left is the start, the right of a cell read right to left) with
    // their baselines on the reader's font. A table read right to left has its columns mirrored in its width.
    void arrangeTableRowCoordinate(int32_t xOffset, TextLine* line);

    // The table being laid out: column index -> width in pixels, and the rows laid out since its start (a row
    // reads as null once its page has been cleared); its left edge from the text area's and its width (the text
    // width less the left and right margins of its start paragraph, in em of the text size or per cent of the
    // text width), and whether it reads from right to left (the direction its start paragraph has).
    std::map<int32_t, int32_t> columnWidths;
    std::vector<QPointer<TextTable>> tableRows;
    int32_t tableLeft = 0;
    int32_t tableWidth = 0;
    bool tableRightToLeft = false;
    // The list marker (list-style type and item number) of the table's start, which its first row with cells
    // takes; 0 when there is none or the row took it.
    int32_t tableMarker = 0;
    int32_t tableMarkerNumber = 0;
    QPointer<QTTextStyle> tableMarkerStyle; // the table start's style, whose family the marker takes
    int32_t tableOuterMarker = 0; // the outer marker (see TextLine::outerListType) the same row takes
    int32_t tableOuterNumber = -1;
    std::array<int32_t, 2> tableFartherMarkers {0, 0}; // see TextLine::fartherListTypes
    std::array<int32_t, 2> tableFartherNumbers {-1, -1};

private:
    // A cell of a row placed by placeRowsAbove: its first grid column, the columns it takes, its width, and the row
    // its span starts in with the rows it spans (-1 and 0 for a cell spanning no rows).
    struct GridCell
    {
        int32_t column = 0;
        int32_t columns = 1;
        int32_t width = 0;
        int32_t originRow = -1;
        int32_t originSpan = 0;
    };
    // The rows of a table placed so far (placeRowsAbove), for the table and widths they were placed with.
    struct TableGrid
    {
        int32_t block = -1;
        int32_t start = -1;
        int32_t tableWidth = 0;
        int32_t textSize = 0;
        std::map<int32_t, int32_t> columnWidths;
        int32_t next = -1; // the paragraph the placing goes on with
        std::vector<std::vector<GridCell>> rows;
        std::vector<int32_t> paragraphs; // each row's paragraph
    };
    TableGrid m_tableGrid;
    // The last table measured (measureTable): its start paragraph (null once that paragraph is gone), the text
    // width, text size and word space it was measured for, its left edge, width, direction and column widths.
    struct TableMeasure
    {
        QPointer<TextParagraphService> start;
        int32_t readWidth = 0;
        int32_t textSize = 0;
        int32_t wordSpace = 0;
        int32_t left = 0;
        int32_t width = 0;
        bool rightToLeft = false;
        std::map<int32_t, int32_t> columnWidths;
    };
    TableMeasure m_tableMeasure;
    int32_t m_tablesMeasured = 0; // tables measured since construction
    // The row above a page starting inside a table, and the cells whose spans start further up, as tableRows
    // refers to them.
    std::unique_ptr<TextTable> m_rowsAbove;
    std::unique_ptr<TextTable> m_originsAbove;

    // How the last row cut over pages was cut, so that laying out one of its parts again places areas for the
    // part's lines only: the cells' lines of other parts are neither measured nor given areas, nor counted or
    // walked through again (a row of thousands of words is measured once, not once per page it takes, and a page
    // of it costs what the page shows).
    struct RowCut
    {
        int32_t block = -1;
        int32_t paragraph = -1;
        int32_t readWidth = 0;
        int32_t readHeight = 0;
        int32_t firstRoom = 0; // the room of the row's first part (rowFirstRoom)
        int32_t textSize = 0;
        int32_t wordSpace = 0;
        QString fontName;
        std::vector<std::vector<TableRowSplit::Line>> lines;
        std::vector<TableRowSplit::Part> parts;
        std::vector<std::size_t> lineCounts; // each cell's lines laid out whole
        std::vector<int32_t> cellStarts; // the element each cell opens with (its cell control element)
    };
    RowCut m_rowCut;
    // The cut of the row cutRowPartStart() looked up last (no parts: a row that fits a page).
    RowCut m_lookupCut;
    // Whether `cut` was made of `row` with the current reading area and font, and the room pagination left for the
    // row's first part.
    bool cutFits(const RowCut& cut, const TextParagraphService& row) const;
    // The room pagination left for the first part of `row` when the row is cut over pages: what its first page had
    // left under the lines before it, or a whole page when the row opens its page.
    int32_t rowFirstRoom(const TextParagraphService& row) const;
    TextParagraphService* paragraphAt(int32_t block, int32_t paragraph) const;
    // The end of the book: one past the last element of the last paragraph of the last block that has
    // paragraphs. False when no block has one or that paragraph cannot be decoded.
    bool finalPageEnd(Position* end);
    void registerArea(ElementArea* area) const;
    // Takes `area` off `line`, out of the spread's area map, and deletes it.
    void removeArea(TextLine* line, ElementArea* area) const;
    // The display size the pagination gave a picture; 0 x 0 when it has none.
    ImageSize displaySize(const TextImageElement& image) const;
    // Places picture `image` (element `e`) at *x on `line`, whose room ends at `rightLimit`; true when the line
    // ends with it.
    bool placeImage(TextLine* line, TextParagraphService* paragraph, TextImageElement* image, int32_t e,
                    int32_t wideCount, int32_t rightLimit, int32_t* x, int32_t* lineMax);
    // The line, justified, ends at the page limit at element `e` (`x` its end), and the text after it would have
    // crossed the line's end (textOverflowsFrom): the hyphen of a cut word. The hyphen stands only where the line
    // broke inside a word, and only when it fits before `rightLimit`.
    void cutAtPageLimit(TextLine* line, TextParagraphService* paragraph, int32_t e, int32_t x, int32_t rightLimit);
    // What textOverflowsFrom() lays out after a page's end until the line's end: the characters and pictures that
    // still fit (their line-break items, in order), and the character that crosses the end.
    struct RunOverflow
    {
        std::vector<LineBreakRule::Item> fitting;
        LineBreakRule::Item overflowing;
        bool byCharacter = false; // false: a picture crosses the end (it opens the next line, whatever the rule)
        bool hangFits = false; // the page's margin would hold the overflowing character past the line's end
    };
    // Whether the text of the paragraph from element `e` on, laid out after `x`, would cross `rightLimit` before
    // the line ends by itself (a forced break, a line feed, the paragraph's end): then a page that ends at `e`
    // ends a full line. `overflow` receives what it laid out and what crosses it.
    bool textOverflowsFrom(const TextParagraphService& paragraph, int32_t e, int32_t x, int32_t rightLimit,
                           int32_t fontPx, RunOverflow& overflow);
    // Where `line`, which holds the text of its paragraph up to the page's end, breaks before that end because of
    // the text after it (`overflow`, from textOverflowsFrom()): the rule may move more than the text after the
    // page's end to the next line (a word that does not fit after a blank moves on whole and is then cut before
    // a number it holds), and that line then stands on this page too. The areas that move on are taken off
    // `line`. Returns where the next line starts, or -1 when the line ends at the page's end.
    int32_t breakBeforePageLimit(TextLine* line, TextParagraphService* paragraph, const RunOverflow& overflow);
    // Whether `line` holds something and nothing but opening marks (LineBreakRule::opensOnly()).
    bool opensOnly(const TextLine& line) const;
    int32_t fontDescent(int32_t pixelSize) const;
    // latinFaceAt, remembered for the element asked last (each character asks for itself and the one before it).
    bool latinFaceOf(const TextParagraphService& paragraph, int32_t e);
    void log(const QString& text) const;

    AbstractReadService* const m_readService; // borrowed
    const bool m_debug;
    // The spread whose pages are being laid out (its map takes their areas); null outside a spread preparation,
    // where the reading service's spread takes them.
    TextPagePair* m_spread = nullptr;
    ReadAreaConfig m_config;
    QString m_fontName;
    // The font of the last word measured through the width cache, and what it was made for; forgotten when a page
    // is prepared (a book may register its fonts meanwhile) and when the settings change.
    TextWidthCache::Font* m_lastFont = nullptr;
    std::string m_lastCssFamily;
    int32_t m_lastFontPx = 0;
    bool m_lastBold = false;
    bool m_lastItalic = false;
    bool m_lastLatin = false;
    // The words textOverflowsFrom() measured at a page's end, from element `first` of one paragraph on (a
    // fontPx of -1: no word kept there): measureWord() takes them again when the next page starts there.
    // Forgotten with the settings snapshot.
    struct MeasuredWord
    {
        int32_t fontPx = -1;
        int32_t width = 0;
        WordMeasure how;
    };
    struct MeasuredRun
    {
        int32_t block = -1;
        int32_t paragraph = -1;
        int32_t first = 0;
        std::vector<MeasuredWord> words;
    };
    MeasuredRun m_measured;
    struct LatinFace
    {
        int32_t block = -1;
        int32_t paragraph = -1;
        int32_t element = -1;
        bool latin = false;
    };
    LatinFace m_latinMemo;
    LineBreakRule m_breakRule; // with the reader's punctuation lists, taken with the settings snapshot
    std::vector<std::string> m_ruleLineStart; // the lists m_breakRule was made with
    std::vector<std::string> m_ruleLineEnd;
    // The reader's font descent by pixel size, for the current font name.
    mutable std::map<int32_t, int32_t> m_descents;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H
