#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_QTTEXTSTYLE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_QTTEXTSTYLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QObject>

// One CSS length of a decoded style. Unit codes: 0 px, 1 pt, 2 em, 3 rem, 4 ex, 5 %, 6 in, 7 cm, 8 mm, 9 q,
// 10 pc, 11 ch; -1 means unset, and an unset length is (0, -1).
struct QTTextLength
{
    double value = 0;
    int32_t unit = -1;
};

// The computed style of a run of text as the engine recorded it in a style record of the text model, read back
// by parse(). The integer codes (alignment 1 left, 2 right, 3 center and 0 for anything else; vertical
// alignment 2 sub, 3 super, 6 middle; list types; border styles) are the engine's style codes, kept unchanged.
// Every length exists for the style's whole life, so a length is never missing: unset is (0, -1).
//
// Texts are UTF-8. Created by a TextStyleElement, which owns it; word and image elements point at it through
// guarded pointers. Thread-safety: none; used under the reading core's lock like the paragraph that holds it.
class QTTextStyle : public QObject
{
    Q_OBJECT
public:
    // Every field at its default.
    QTTextStyle();
    ~QTTextStyle() override;

    // Parses bytes[start .. start + length) when that range is not empty (see parse).
    // REQUIRES: the range lies inside `bytes`.
    void parseData(const char* bytes, int32_t start, int32_t length);

    // Applies the entries of a style record's payload: 16-bit little-endian units "key ':' value ';'" per entry,
    // read as bytes. Malformed entries are skipped; later entries overwrite earlier ones.
    void parse(const QByteArray& text);

    // Sets the length of style key `key` (100 to 118); any other key changes nothing.
    void setLength(int32_t key, double value, int32_t unit);

    // "transparent" gives a colour with alpha 0; a text that does not start with '#' gives none; otherwise the
    // named-colour reading of the text, with a three-digit form doubled ("#abc" -> "#aabbcc"), which may be an
    // invalid colour.
    static std::optional<QColor> parseColor(const QByteArray& text);

    std::optional<QColor> color; // key 51
    std::optional<QColor> backgroundColor; // key 52
    std::optional<std::string> extraText; // key 53
    std::string fontFamily; // key 50
    // The family of the list item this paragraph opens where it is not fontFamily (the item opens with an inline
    // element in another family): its marker is drawn in it; empty, the reader's face. Key 60.
    std::optional<std::string> itemFontFamily;
    int32_t textAlign = 0; // key 0
    int32_t verticalAlign = 0; // key 4: kSubscript, kSuperscript or another alignment
    static constexpr int32_t kSubscript = 2;
    static constexpr int32_t kSuperscript = 3;
    int32_t listType = 0; // key 5
    // Keys 12 and 11, 0 or 2..TableColumnFit::kMaxColumns (a damaged file's other values are clamped there).
    int32_t colspan = 0; // key 12
    int32_t rowspan = 0; // key 11
    // Key 22, on the start of a table: the columns its rows start cells in, all rows counted; 0 when not counted
    // (at most TableColumnFit::kMaxColumns).
    int32_t tableColumns = 0;
    // Key 19, on the start of a table standing in a cell of the table around it: the cell's first column (colspan
    // the columns it takes); -1 for any other style.
    int32_t cellColumn = -1;
    // Key 21: the run stands at the right edge of its line (a verse's line number floated right), the text before
    // it where it is; the line is never stretched.
    bool rightRun = false;
    // Key 24: a paragraph of a list item, the one its marker stands at or a later one: read right to left it takes
    // the item's indent on the right; with the reader's own first-line indent every line of it starts that indent
    // in (TextPageService::itemHang()).
    bool itemParagraph = false;
    // Key 23: the direction the book gives the paragraph or run (kDirectionNone, kDirectionLeftToRight,
    // kDirectionRightToLeft; a damaged file's other values read as none: the layout then guesses it from the text).
    static constexpr int32_t kDirectionNone = 0;
    static constexpr int32_t kDirectionLeftToRight = 1;
    static constexpr int32_t kDirectionRightToLeft = 2;
    int32_t direction = kDirectionNone;
    int32_t attribute6 = -1; // key 6: the list item's number
    // Keys 13 and 14: the marker and number of the item one list level up that showed nothing before the list
    // nested in it, whose first shown line is the first line of this paragraph (or of the table it starts).
    int32_t outerListType = 0;
    int32_t outerItemNumber = -1;
    // Keys 15 and 16, 17 and 18: the same for items further up such a chain (each showing nothing before the list
    // nested in it), whose markers stand two and three list levels left of this paragraph's own.
    std::array<int32_t, 2> fartherListTypes {0, 0};
    std::array<int32_t, 2> fartherItemNumbers {-1, -1};
    bool bold = false; // key 1
    bool italic = false; // key 2
    bool decoration = false; // key 3
    QTTextLength fontSize; // key 110
    QTTextLength width; // key 113
    QTTextLength height; // key 114
    QTTextLength length100; // key 100
    QTTextLength paddingLeft; // key 101
    QTTextLength paddingTop; // key 102
    QTTextLength paddingRight; // key 103
    QTTextLength paddingBottom; // key 104
    QTTextLength length105; // key 105
    QTTextLength marginLeft; // key 106
    QTTextLength marginTop; // key 107
    QTTextLength marginRight; // key 108
    QTTextLength marginBottom; // key 109
    QTTextLength textIndent; // key 111
    QTTextLength lineHeight; // key 112
    int32_t borderLeftStyle = 0; // key 7
    int32_t borderTopStyle = 0; // key 8
    int32_t borderRightStyle = 0; // key 9
    int32_t borderBottomStyle = 0; // key 10
    std::optional<QColor> borderLeftColor; // key 54
    std::optional<QColor> borderTopColor; // key 55
    std::optional<QColor> borderRightColor; // key 56
    std::optional<QColor> borderBottomColor; // key 57
    QTTextLength borderLeftWidth; // key 115
    QTTextLength borderTopWidth; // key 116
    QTTextLength borderRightWidth; // key 117
    QTTextLength borderBottomWidth; // key 118

private:
    void applyEntry(int32_t key, const QByteArray& value);
    // The length of style key `key` (100 to 118); null for any other key.
    QTTextLength* lengthOf(int32_t key);
};

// A CSS length in whole pixels (truncated toward zero, computed in single precision). `base` is the font size
// in pixels the relative units refer to; 0 means the reader's text size. A value of 0 gives the reader's text
// size whatever the unit, so an unset font size reads as the text size. Units: px value; pt (base - 10) + value;
// em and rem base * value; ex base * value / 2; % value / 100 * base; in value * 96; cm value * 37.8;
// mm value * 3.78; q value * 0.945; pc value * 16; ch base / 2 (value not used); any other unit 0. Results
// beyond the int range are clamped, and NaN gives 0.
// The reader's text size is the current reader configuration's (ConfigCoreService), 18 while there is none.
// Thread-safety: any thread.
int lengthToPixel(float value, int unit, int base);

// The pixel size text of font size `size` is drawn at: lengthToPixel() of its value, at most
// TextStyle::kMaxFontPixels, as pagination counts it. Thread-safety: any thread.
int fontSizeToPixel(const QTTextLength& size);

// `record` in whole pixels as lengthToPixel computes it, but without the rule for value 0: an unset length
// gives 0. A null record gives 0; base 0 means the reader's text size.
int styleLengthToPixel(const QTTextLength* record, int base);

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_QTTEXTSTYLE_H
