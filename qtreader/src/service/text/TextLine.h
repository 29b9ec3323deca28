#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTLINE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTLINE_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/QTTextStyle.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextTable.h"

// One line of a laid-out page: the element areas placed on it in reading order (from left to right but where text
// read right to left reorders them, see `reordered`), the paragraph it belongs to
// and the vertical bands the arrangement gives it. While the line is built `height` is its height so far and
// `top` is 0; after the page's lines are arranged `top` is its top y and `height` its bottom y.
//
// Ownership: the line owns its element areas, the box rectangle and, for a table-row line, the row with its
// cells; the page owns the line. The paragraph and the style are not owned (guarded pointers).
// Thread-safety: none; built and read under the reading core's lock.
class TextLine : public QObject
{
    Q_OBJECT
public:
    explicit TextLine(TextParagraphService* paragraph = nullptr);
    // Deletes the areas that still exist, the box rectangle and the table row.
    ~TextLine() override;

    void set(TextParagraphService* service) { paragraph = service; }
    // Forgets the paragraph, sets nextElement to -1 and listType to 0, deletes every area that still exists and
    // empties the area list, and deletes the table row with its cells. Harmless when repeated.
    void clear();
    // The texts of the line's word elements, in order (a hyphen the builder added included).
    QString getText() const;

    // The last area of the line that still exists; null when there is none.
    QPointer<ElementArea> lastArea() const;

    QPointer<TextParagraphService> paragraph;
    QPointer<QTTextStyle> style; // the paragraph's style
    bool hasBorder = false; // a paragraph box (background, border or rule) is drawn from this line
    std::unique_ptr<QRect> blockRect; // that box; null otherwise
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t height = 0;
    int32_t top = 0;
    int32_t contentTop = 0;
    int32_t textTop = 0;
    int32_t contentBottom = 0;
    int32_t baseline = 0; // the bottom of the line's text band
    int32_t lineGap = 0; // extra height from the CSS line height
    // The spacing between this line and the next where it is not the reader's line spacing: between two lines of
    // preformatted text (PreformattedLineSpacing); -1: the reader's.
    int32_t spacingBelow = -1;
    std::unique_ptr<TextTable> table; // the row of a table-row line; null otherwise
    int32_t attribute6 = -1;
    int32_t listType = 0;
    // The style whose family the marker of a table-row line takes (its table's start, which stands for the item);
    // null on other lines, whose marker takes the family of the line's own style.
    QPointer<QTTextStyle> markerStyle;
    // The marker and number of the item one list level up whose first shown line this is (see
    // QTTextStyle::outerListType), and how far left of the line's own marker it stands; 0 when there is none.
    int32_t outerListType = 0;
    int32_t outerItemNumber = -1;
    int32_t outerMarkerShift = 0;
    // The markers and numbers of items further up such a chain (QTTextStyle::fartherListTypes), drawn two and three
    // times outerMarkerShift left of the line's own marker; 0 when there is none.
    std::array<int32_t, 2> fartherListTypes {0, 0};
    std::array<int32_t, 2> fartherItemNumbers {-1, -1};
    bool hardBreak = false; // the line ended at a line break
    // An empty line the page opens with whose room pagination gave back (what followed it did not fit after it on
    // the page before): it stands at the top of the text area, over the page's first line, and takes no room.
    bool roomGivenBack = false;
    bool horizontalRule = false;
    // The line ended for lack of room with more of its paragraph after it before a line break (never a line of
    // preformatted text): it may be stretched to the line's end.
    bool justified = false;
    // The paragraph reads right to left (its first strong character is Hebrew, Arabic and the like): the line is
    // set from the column's right edge. Set when the page is arranged.
    bool rightToLeft = false;
    // Some of the line's areas stand right to left of their order in the list (they were reordered for text read
    // right to left, see TextPageService::orderLine): the list is no longer in the order of their x.
    bool reordered = false;
    int32_t wideCount = 0;
    int32_t nextElement = -1; // the index of the first element of the paragraph not on this line
    std::vector<QPointer<ElementArea>> textElementAreaList; // owned
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTLINE_H
