#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/ImageSize.h"
#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/ParagraphPosition.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextTable.h"

class AbstractReadService;
class Position;
class TextImageElement;
class TextParagraphService;
class TextWordElement;

// Lays the decoded paragraphs of a book out into lines: one call of buildTextLine() places the words and
// pictures of one line of a paragraph (or one table row, or one rule) and says where the next line starts.
// Words are single characters (one element per UTF-16 unit); a line that runs out of room breaks between
// words where it can, a page that ends inside a word gets a hyphen, and table rows are laid out cell by cell
// with the column widths measured when their table starts.
//
// Coordinates: lines are built in text-area coordinates (x from 0 at the text area's left edge, heights
// accumulated from 0); the arrangement moves them to the screen. All lengths are whole pixels. Every word and
// picture area placed on a line is entered in the spread's area map and chained to the previous word area of
// its paragraph; an area taken off a line again leaves the map. The areas of table cells are neither mapped nor
// chained.
//
// The reading-area settings are a snapshot taken at construction and by refreshReadAreaConfig().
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

    // `debug` turns the layout's step-by-step log lines on.
    explicit TextPageService(AbstractReadService* readService, bool debug = false);
    ~TextPageService();
    TextPageService(const TextPageService&) = delete;
    TextPageService& operator=(const TextPageService&) = delete;

    // Takes a new snapshot of the reading-area settings and the reader's font name.
    void refreshReadAreaConfig();
    const ReadAreaConfig& readAreaConfig() const { return m_config; }

    // Builds the line of `paragraph` that starts at element `startElement`. `page` is the page being filled
    // (its table-row count grows for a row); `lastArea` is the last word area placed before this line in the
    // same paragraph (null at a paragraph start); `limit` is where the page ends. The line's nextElement is
    // where the next line starts. Null when the rest of the paragraph has nothing to lay out: a paragraph of
    // fewer than two elements, one without text and pictures, or a table start (whose column widths are
    // measured). The caller owns the line (normally it appends it to `page`).
    std::unique_ptr<TextLine> buildTextLine(TextPage* page, QPointer<ElementArea> lastArea,
                                            TextParagraphService* paragraph, const ParagraphPosition& limit,
                                            int32_t startElement);

    // The width of one word element at `fontPx`: a wide character is wordSpace + fontPx and counts one more in
    // *wideCount; another is measured in its style's family and gets wordSpace more when a wide character
    // follows it.
    int32_t getWordWidth(const TextWordElement& word, int32_t fontPx, int32_t* wideCount, bool nextIsWide);

    // The break rules for the word at element `e` that does not fit on `line`; each returns true when it
    // decided where the next line starts (*next). The two punctuation rules act only on filled lists.
    bool handleLineStartPunctuation(TextLine* line, TextParagraphService* paragraph, int32_t e,
                                    QPointer<ElementArea>* previous, int32_t* next);
    bool handleLineEndPunctuation(TextLine* line, int32_t e, int32_t* next);
    // The English word rule: where the next line starts so that a Latin word is not split. `text` is the
    // overflowing word's UTF-8 text. On a line of more than five areas the partial word before the overflow
    // moves to the next line, back to the last blank, punctuation mark or wide character.
    int32_t handleEnglishTail(const std::string& text, int32_t e, TextLine* line, TextParagraphService* paragraph);
    // Places element `elementIndex` (a word) after the line's end at `x`, beyond the right limit, registers it
    // and chains it after *previous, which becomes the new area. A three-byte character is as wide as its font
    // size and counts as wide. Null when the element is not a word.
    QPointer<ElementArea> appendOverhangElement(TextLine* line, TextParagraphService* paragraph, int32_t elementIndex,
                                                int32_t x, QPointer<ElementArea>* previous);

    // The style of the paragraph's element 1; null (and logged) when the paragraph has fewer than two elements,
    // null when element 1 has no style.
    QPointer<QTTextStyle> getParagraphStyle(TextParagraphService* paragraph) const;
    // 0 for an unset length or one whose value is not above 0; otherwise the length in pixels with `base` as
    // the font size relative units refer to (0: the reader's text size).
    static int32_t positiveLengthToPixel(const QTTextLength& length, int32_t base);

    // Measures the column widths of the table whose first paragraph after the table start is at `position`
    // (a caption there is passed over): the first row with cells gives widths in em, percent and other
    // relative units; the other columns share the rest of the text width. Widths in pixels are not used.
    void computeTableColumnWidths(const Position& position);
    // For a page that starts inside a table: measures the widths from the table start before `row` in its
    // block, or from the block's first paragraph when there is none.
    void findTableStart(TextParagraphService* row);
    // Lays the cells of table row `row` out on `line` (which gets the row, and owns it): returns the row's
    // height, 0 for a row without columns or cells. Header cells count as cells.
    int32_t buildTableRow(TextLine* line, TextParagraphService* row);
    // Places the cells of an arranged table-row line (its `top` and bottom y `height` set) on the screen, the
    // page shifted right by `xOffset`: cell rectangles, and the areas of each cell line aligned as the cell's
    // style says (centred when it says nothing) with their baselines on the reader's font.
    void arrangeTableRowCoordinate(int32_t xOffset, TextLine* line);

    // The table being laid out: column index -> width in pixels, and the rows laid out since its start (a row
    // reads as null once its page has been cleared).
    std::map<int32_t, int32_t> columnWidths;
    std::vector<QPointer<TextTable>> tableRows;

private:
    TextParagraphService* paragraphAt(int32_t block, int32_t paragraph) const;
    void registerArea(ElementArea* area) const;
    // Takes `area` off `line`, out of the spread's area map, and deletes it.
    void removeArea(TextLine* line, ElementArea* area) const;
    // The display size the pagination gave a picture; 0 x 0 when it has none.
    ImageSize displaySize(const TextImageElement& image) const;
    // Places picture `image` (element `e`) at *x on `line`; true when the line ends with it.
    bool placeImage(TextLine* line, TextParagraphService* paragraph, TextImageElement* image, int32_t e,
                    int32_t wideCount, int32_t* x, int32_t* lineMax);
    // The line ends at the page limit at element `e`: justification and the hyphen of a cut word.
    void cutAtPageLimit(TextLine* line, TextParagraphService* paragraph, int32_t e, int32_t x, int32_t fontPx,
                        int32_t wideCount);
    int32_t applyBreakRules(TextLine* line, TextParagraphService* paragraph, const TextWordElement& word, int32_t e,
                            QPointer<ElementArea>* previous);
    int32_t fontDescent(int32_t pixelSize) const;
    void log(const QString& text) const;

    AbstractReadService* const m_readService; // borrowed
    const bool m_debug;
    ReadAreaConfig m_config;
    QString m_fontName;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTPAGESERVICE_H
