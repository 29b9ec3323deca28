#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TEXTSTYLE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TEXTSTYLE_H

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// One CSS length: a value and a unit code (TextStyle::kUnitPx ... kUnitCh). A value of -1.0 means "not set";
// the CSS reader writes "auto" as {-100.0, kUnitPx}.
struct TextStyleLength
{
    double value = -1.0;
    int32_t unit = 0;
};

// The CSS that applies to one element: alignment, weight, decoration, colours, font family, list marker,
// table spans, border styles and colours, and the box lengths. The CSS reader fills it from declarations, the
// XHTML parser combines the styles of an element and its ancestors with inherit()/merge() and their length
// forms, the text model writes it into style records, and page estimation turns its lengths into pixels with
// lengthToPixel(). The class also holds the engine's CSS vocabulary: keyword tables, named colours, length
// syntax and unit codes. Keywords, units and colour names are compared without regard to ASCII case, as CSS
// compares them; other texts (font family names, addresses) are kept as written.
//
// Every field starts "not set": 0 for codes and spans, the empty text for texts, -1 for the list item number,
// no entry for a length. Texts are UTF-8, as written in the CSS (colours may be replaced by their "#rrggbb"
// value, see colourValue()). Lengths are kept by id (kLengthFirst..kLengthLast); a style owns its lengths.
//
// Thread-safety: a style belongs to one thread at a time, except that a style no thread changes may be read by
// several at once. The static functions are stateless or read tables built once; createdCount() and
// deletedCount() are atomic and may be read from any thread. Styles are heap objects owned by whoever created
// them (the style list of a style sheet, an XHTML parser's stack, a book model); they cannot be copied.
class TextStyle
{
public:
    // Property ids, shared with the style records of the text model.
    static constexpr int32_t kPropertyTextAlign = 0;
    static constexpr int32_t kPropertyFontWeight = 1;
    static constexpr int32_t kPropertyFontStyle = 2;
    static constexpr int32_t kPropertyTextDecoration = 3;
    static constexpr int32_t kPropertyVerticalAlign = 4;
    static constexpr int32_t kPropertyListStyleType = 5;
    static constexpr int32_t kPropertyListItemNumber = 6;
    static constexpr int32_t kPropertyBorderStyleLeft = 7; // then top 8, right 9, bottom 10
    static constexpr int32_t kPropertyRowSpan = 11;
    static constexpr int32_t kPropertyColumnSpan = 12;
    static constexpr int32_t kPropertyOuterListStyleType = 13;
    static constexpr int32_t kPropertyOuterListItemNumber = 14;
    // The markers of items two and three list levels up: 15 and 16, then 17 and 18 (see setOuterListMarker()).
    static constexpr int32_t kPropertyFartherOuterListStyleType = 15;
    static constexpr int32_t kPropertyCellColumn = 19;
    static constexpr int32_t kPropertyRightRun = 21;
    static constexpr int32_t kPropertyTableColumns = 22;
    static constexpr int32_t kPropertyDirection = 23;
    static constexpr int32_t kPropertyItemParagraph = 24;
    static constexpr int32_t kPropertyFontFamily = 50;
    static constexpr int32_t kPropertyColour = 51;
    static constexpr int32_t kPropertyBackgroundColour = 52;
    static constexpr int32_t kPropertyBorderColourLeft = 54; // then top 55, right 56, bottom 57
    static constexpr int32_t kPropertyItemFontFamily = 60; // (58 and 59 are the record's separators)

    // Length ids. 100 and 105 lie in the range but carry no property.
    static constexpr int32_t kLengthFirst = 100;
    static constexpr int32_t kLengthPaddingLeft = 101;
    static constexpr int32_t kLengthPaddingTop = 102;
    static constexpr int32_t kLengthPaddingRight = 103;
    static constexpr int32_t kLengthPaddingBottom = 104;
    static constexpr int32_t kLengthMarginLeft = 106;
    static constexpr int32_t kLengthMarginTop = 107;
    static constexpr int32_t kLengthMarginRight = 108;
    static constexpr int32_t kLengthMarginBottom = 109;
    static constexpr int32_t kLengthFontSize = 110;
    static constexpr int32_t kLengthTextIndent = 111;
    static constexpr int32_t kLengthLineHeight = 112;
    static constexpr int32_t kLengthWidth = 113;
    static constexpr int32_t kLengthHeight = 114;
    static constexpr int32_t kLengthBorderLeftWidth = 115;
    static constexpr int32_t kLengthBorderTopWidth = 116;
    static constexpr int32_t kLengthBorderRightWidth = 117;
    static constexpr int32_t kLengthBorderBottomWidth = 118;
    static constexpr int32_t kLengthLast = 118;

    // Unit codes; any unit text not listed gives kUnitPx.
    static constexpr int32_t kUnitPx = 0; // "px" and no unit
    static constexpr int32_t kUnitPt = 1;
    static constexpr int32_t kUnitEm = 2;
    static constexpr int32_t kUnitRem = 3;
    static constexpr int32_t kUnitEx = 4;
    static constexpr int32_t kUnitPercent = 5;
    static constexpr int32_t kUnitIn = 6;
    static constexpr int32_t kUnitCm = 7;
    static constexpr int32_t kUnitMm = 8;
    static constexpr int32_t kUnitQ = 9;
    static constexpr int32_t kUnitPc = 10;
    static constexpr int32_t kUnitCh = 11;
    // Not a CSS unit: character cells of the reader's text (its text size plus its word space each). Only the
    // XHTML parser writes it, for the reader's own first-line indent of a paragraph whose book sets none.
    static constexpr int32_t kUnitCell = 12;

    // The value the CSS reader stores for "auto".
    static constexpr double kAutoValue = -100.0;

    // Border sides, in the order the CSS reader always walks them.
    enum class BorderSide { Left = 0, Top = 1, Right = 2, Bottom = 3 };

    // The lengths of a style by id: the ids kLengthFirst..kLengthLast in a slot each (a style is made for every
    // element and merged with its rules and ancestors many times over, so its lengths take no allocation), any other
    // id in a map beside them. Iterates as (id, length) pairs in ascending id order; each pair is a copy, so nothing
    // may keep a reference to it past its step.
    class Lengths
    {
    public:
        class Iterator
        {
        public:
            std::pair<int32_t, TextStyleLength> operator*() const
            {
                if (m_phase == Phase::Slots) {
                    return {kLengthFirst + m_slot, m_owner->m_slots[static_cast<std::size_t>(m_slot)]};
                }
                return *m_other;
            }
            Iterator& operator++()
            {
                if (m_phase == Phase::Slots) {
                    ++m_slot;
                } else {
                    ++m_other;
                }
                settle();
                return *this;
            }
            bool operator==(const Iterator& other) const
            {
                return m_phase == other.m_phase && m_slot == other.m_slot && m_other == other.m_other;
            }
            bool operator!=(const Iterator& other) const { return !(*this == other); }

        private:
            friend class Lengths;
            // The ids below the slots, then the slots, then the ids above them.
            enum class Phase { Below, Slots, Above };

            Iterator(const Lengths* owner, std::map<int32_t, TextStyleLength>::const_iterator other, int32_t slot,
                     Phase phase)
                : m_owner(owner)
                , m_other(other)
                , m_slot(slot)
                , m_phase(phase)
            {
                settle();
            }
            // Moves on from here to the next length there is.
            void settle()
            {
                if (m_phase == Phase::Below && (m_other == m_owner->m_others.end() || m_other->first > kLengthLast)) {
                    m_phase = Phase::Slots;
                }
                if (m_phase == Phase::Slots) {
                    const uint32_t rest = m_slot < kSlotCount ? m_owner->m_present >> m_slot : 0;
                    if (rest != 0) {
                        m_slot += __builtin_ctz(rest);
                    } else {
                        m_slot = kSlotCount;
                        m_phase = Phase::Above;
                    }
                }
            }

            const Lengths* m_owner;
            std::map<int32_t, TextStyleLength>::const_iterator m_other;
            int32_t m_slot;
            Phase m_phase;
        };

        bool empty() const { return m_present == 0 && m_others.empty(); }
        Iterator begin() const { return Iterator(this, m_others.begin(), 0, Iterator::Phase::Below); }
        Iterator end() const { return Iterator(this, m_others.end(), kSlotCount, Iterator::Phase::Above); }
        const TextStyleLength* find(int32_t id) const
        {
            if (!inSlots(id)) {
                return findOther(id);
            }
            const int32_t slot = id - kLengthFirst;
            return (m_present & (1u << slot)) != 0 ? &m_slots[static_cast<std::size_t>(slot)] : nullptr;
        }
        // Stores `length` under `id` unless one is there; the stored length and whether it was stored.
        std::pair<TextStyleLength*, bool> emplace(int32_t id, const TextStyleLength& length)
        {
            if (!inSlots(id)) {
                return emplaceOther(id, length);
            }
            const int32_t slot = id - kLengthFirst;
            TextStyleLength& stored = m_slots[static_cast<std::size_t>(slot)];
            if ((m_present & (1u << slot)) != 0) {
                return {&stored, false};
            }
            m_present |= 1u << slot;
            stored = length;
            return {&stored, true};
        }
        // The length under `id`, stored as not set when there was none.
        TextStyleLength& operator[](int32_t id);

    private:
        friend class TextStyle;
        static constexpr int32_t kSlotCount = kLengthLast - kLengthFirst + 1;
        static bool inSlots(int32_t id) { return id >= kLengthFirst && id <= kLengthLast; }
        const TextStyleLength* findOther(int32_t id) const;
        std::pair<TextStyleLength*, bool> emplaceOther(int32_t id, const TextStyleLength& length);

        std::array<TextStyleLength, kSlotCount> m_slots {};
        uint32_t m_present = 0; // bit i: slot i holds a length
        std::map<int32_t, TextStyleLength> m_others;
    };

    // Every field at its "not set" value; counts one more in createdCount().
    TextStyle();
    // Counts one more in deletedCount().
    ~TextStyle();
    TextStyle(const TextStyle&) = delete;
    TextStyle& operator=(const TextStyle&) = delete;

    // A new style with every field of this one (counted in createdCount()), owned by the caller. Styles are not
    // copied by accident; this is for a style that must change while readers keep the old one.
    std::unique_ptr<TextStyle> clone() const;

    // Number of styles constructed / destroyed since the process started; never reset.
    static int64_t createdCount();
    static int64_t deletedCount();

    // --- lengths ---

    // The length stored under `id`, or null. The pointer stays valid until this style is destroyed or the
    // length is replaced by setLength().
    const TextStyleLength* getLength(int32_t id) const { return m_lengths.find(id); }
    // Stores `length` under `id` unless a length is already there (the first one stays); true when stored.
    bool insertLength(int32_t id, const TextStyleLength& length) { return m_lengths.emplace(id, length).second; }
    // Stores `length` under `id`, replacing what was there.
    void setLength(int32_t id, const TextStyleLength& length);
    // All lengths, in ascending id order.
    const Lengths& lengths() const { return m_lengths; }

    // The line height this style took from its own CSS or from another style through inherit()/merge(): a copy,
    // so it never depends on the style it came from. Null when none. Page estimation reads line height through
    // length kLengthLineHeight instead.
    const TextStyleLength* lineHeight() const { return m_lineHeight ? &*m_lineHeight : nullptr; }
    void setLineHeight(const TextStyleLength& length) { m_lineHeight = length; }

    // --- other fields ---

    // The style of the declarations of this style's rule (or style attribute) that were marked important, null when
    // none was. These win over every declaration not so marked, of any rule or style attribute. Owned by this style;
    // clone() copies it.
    const TextStyle* importantPart() const { return m_importantPart.get(); }
    void setImportantPart(std::unique_ptr<TextStyle> part) { m_importantPart = std::move(part); }

    // 1 for the styles of a linked style sheet, 0 for all others.
    int32_t styleSheetFlag() const { return m_styleSheetFlag; }
    void setStyleSheetFlag(int32_t flag) { m_styleSheetFlag = flag; }
    bool traceFlag() const { return m_traceFlag; }
    void setTraceFlag(bool on) { m_traceFlag = on; }

    const std::string& colour() const { return m_colour; }
    void setColour(const std::string& colour) { m_colour = colour; }
    const std::string& backgroundColour() const { return m_backgroundColour; }
    void setBackgroundColour(const std::string& colour) { m_backgroundColour = colour; }
    // The path of the background image: the URL text while parsing, an engine path once CSSService resolved it.
    const std::string& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const std::string& path) { m_backgroundImage = path; }
    const std::string& fontFamily() const { return m_fontFamily; }
    void setFontFamily(const std::string& family) { m_fontFamily = family; }
    // The family of the list item a paragraph opens, where it is not the paragraph's own (the item opens with an
    // inline element in another family, whose style the paragraph's is): its marker is drawn in it. Empty: the
    // reader's face. Not set: the paragraph's family.
    const std::optional<std::string>& itemFontFamily() const { return m_itemFontFamily; }
    void setItemFontFamily(const std::string& family) { m_itemFontFamily = family; }

    int32_t textAlign() const { return m_textAlign; }
    void setTextAlign(int32_t code) { m_textAlign = code; }
    // The side the element floats to (CSS "float"): kFloatNone, kFloatLeft or kFloatRight. What a floating element
    // holds stands apart from the text before it. Taken from the element's own rules (merge()), never inherited; not
    // written to the text model.
    static constexpr int32_t kFloatNone = 0;
    static constexpr int32_t kFloatLeft = 1;
    static constexpr int32_t kFloatRight = 2;
    bool floats() const { return m_floatSide != kFloatNone; }
    int32_t floatSide() const { return m_floatSide; }
    void setFloatSide(int32_t side) { m_floatSide = side; }
    // Whether the text of this run stands at the right edge of its line (a verse's line number floated right inside
    // the line), the text before it staying where it is. Set by the XHTML parser on an inline element's own style;
    // taken by merge() and inherit() (what the run holds stands there too); written as property 21 (value 1). Line
    // breaking does not read it.
    bool rightRun() const { return m_rightRun; }
    void setRightRun(bool on) { m_rightRun = on; }
    // The element's borders and background come only from rules that never decide how text splits into elements
    // (a selector with the child combinator, a sheet linked through "." segments): an empty block they box is not
    // written as a paragraph of its own. Not written to the text model; kept by clone().
    bool boxSplitsNothing() const { return m_boxSplitsNothing; }
    void setBoxSplitsNothing(bool on) { m_boxSplitsNothing = on; }
    // The opposite case: the rules in force before those (kept of each key as they always were) give the element a
    // border or background, which the others take away or crowd out of the rules kept: an empty block it marks is
    // written as a paragraph of its own still. Not written to the text model; kept by clone().
    bool boxedBySplittingRules() const { return m_boxedBySplittingRules; }
    void setBoxedBySplittingRules(bool on) { m_boxedBySplittingRules = on; }
    // Whether the paragraph is one of a list item's: the one its marker stands at, or a later one (text after a
    // list or table inside the item too). Its left margin is the item's indent, which text read right to left takes
    // on the right; with the reader's own first-line indent (kUnitCell) every line of it starts that indent in,
    // under the first line's text, not its first line alone. Set by the XHTML parser on a paragraph's style; never
    // taken by merge() or inherit(); written as property 24 (value 1).
    bool itemParagraph() const { return m_itemParagraph; }
    void setItemParagraph(bool on) { m_itemParagraph = on; }
    // The direction the book gives the text (the dir attribute, CSS "direction"): kDirectionNone when it gives
    // none, kDirectionAuto when it asks for the text's own (dir="auto": not taken from the elements around it),
    // else left to right or right to left. Taken by merge() and inherit() when not set. Written as property 23
    // (value 1 left to right, 2 right to left; none for the others): the layout guesses the direction of a
    // paragraph without it from its first strong character. Line breaking does not read it.
    static constexpr int32_t kDirectionNone = 0;
    static constexpr int32_t kDirectionLeftToRight = 1;
    static constexpr int32_t kDirectionRightToLeft = 2;
    static constexpr int32_t kDirectionAuto = 3;
    int32_t direction() const { return m_direction; }
    void setDirection(int32_t code) { m_direction = code; }
    // "ltr" kDirectionLeftToRight, "rtl" kDirectionRightToLeft, "auto" kDirectionAuto (when `allowAuto`: the dir
    // attribute has it, CSS does not), any other text kDirectionNone; compared without regard to ASCII case and
    // surrounding white space.
    static int32_t directionCode(const std::string& text, bool allowAuto);
    int32_t verticalAlign() const { return m_verticalAlign; }
    void setVerticalAlign(int32_t code) { m_verticalAlign = code; }
    int32_t textDecoration() const { return m_textDecoration; }
    void setTextDecoration(int32_t code) { m_textDecoration = code; }
    int32_t fontStyle() const { return m_fontStyle; }
    void setFontStyle(int32_t code) { m_fontStyle = code; }
    int32_t fontWeight() const { return m_fontWeight; }
    void setFontWeight(int32_t code) { m_fontWeight = code; }
    int32_t listStyleType() const { return m_listStyleType; }
    void setListStyleType(int32_t code) { m_listStyleType = code; }
    // The CSS display: 0 when not set, kDisplayNone for "none", kDisplayShown for any other value. Taken by
    // merge(), never by inherit(); not part of the text model's style records.
    static constexpr int32_t kDisplayNone = 1;
    static constexpr int32_t kDisplayShown = 2;
    int32_t display() const { return m_display; }
    void setDisplay(int32_t code) { m_display = code; }
    // -1 when not set; any number may be set, 0 and negative ones included (hasListItemNumber() tells a set -1).
    int32_t listItemNumber() const { return m_listItemNumber.value_or(-1); }
    bool hasListItemNumber() const { return m_listItemNumber.has_value(); }
    void setListItemNumber(int32_t number) { m_listItemNumber = number; }
    // The marker and number of an item further up the lists whose first shown line is this paragraph's first line
    // (an item that shows nothing before the list nested in it, and so on up a chain of such items), whose marker
    // stands `levelsUp` list indent levels (1 to kMaxOuterListMarkers) left of this paragraph's own: 0 and -1 when
    // not set or out of range. Set by the XHTML parser only, on a list item's first paragraph. Written as
    // properties 13 and 14 for one level, 15 and 16 for two, 17 and 18 for three.
    static constexpr int32_t kMaxOuterListMarkers = 3;
    int32_t outerListStyleType(int32_t levelsUp = 1) const
    {
        return levelsUp >= 1 && levelsUp <= kMaxOuterListMarkers ? m_outerListStyleTypes[levelsUp - 1] : 0;
    }
    int32_t outerListItemNumber(int32_t levelsUp = 1) const
    {
        return levelsUp >= 1 && levelsUp <= kMaxOuterListMarkers ? m_outerListItemNumbers[levelsUp - 1] : -1;
    }
    void setOuterListMarker(int32_t code, int32_t number, int32_t levelsUp = 1)
    {
        if (levelsUp >= 1 && levelsUp <= kMaxOuterListMarkers) {
            m_outerListStyleTypes[levelsUp - 1] = code;
            m_outerListItemNumbers[levelsUp - 1] = number;
        }
    }
    int32_t columnSpan() const { return m_columnSpan; }
    void setColumnSpan(int32_t span) { m_columnSpan = span; }
    int32_t rowSpan() const { return m_rowSpan; }
    void setRowSpan(int32_t span) { m_rowSpan = span; }
    // On the start of a table standing in a cell of the table around it: the first column of that cell (its
    // columnSpan() the columns the cell takes), so that the table is laid out in the cell's width. -1 for any
    // other style. Set by the XHTML parser only; written as property 19.
    int32_t cellColumn() const { return m_cellColumn; }
    void setCellColumn(int32_t column) { m_cellColumn = column; }
    // On the start of a table: one past the last grid column a cell of any of its rows starts in (each cell placed
    // after the cells before it, their column spans and the columns cells of rows above span down into), at most
    // kMaxTableColumns; 0 when not counted. The layout gives the table at least this many columns, so that a row
    // holding more cells than the first keeps a column for each. Set by the XHTML parser only; written as
    // property 22.
    static constexpr int32_t kMaxTableColumns = 1000;
    int32_t tableColumns() const { return m_tableColumns; }
    void setTableColumns(int32_t columns) { m_tableColumns = columns; }

    int32_t borderStyle(BorderSide side) const { return m_borderStyles[index(side)]; }
    void setBorderStyle(BorderSide side, int32_t code) { m_borderStyles[index(side)] = code; }
    const std::string& borderColour(BorderSide side) const { return m_borderColours[index(side)]; }
    void setBorderColour(BorderSide side, const std::string& colour) { m_borderColours[index(side)] = colour; }

    // --- combining styles (each changes only this style; `other` may be this style itself) ---

    // Takes from `parent` every inheritable field this style has not set: text and vertical alignment, colour,
    // font family, background colour and image, font style, weight and decoration, line height, border colours
    // and styles, the right-run mark, the direction. A font style or weight of kFontStyleInherit/kFontWeightInherit
    // counts as not set. Then the font size: a missing length kLengthFontSize is added as {-1.0, px}; when it is 0 or
    // less and the parent has a font size, the parent's value and unit are taken. List style, list item number,
    // spans, the cell column, the trace flag and all other lengths are not inherited.
    void inherit(const TextStyle& parent);
    // inherit() for the element's own rules: also takes the list style type when 0, and adds a missing font
    // size as {0, px}.
    void merge(const TextStyle& other);
    // For each id kLengthFirst..kLengthLast except width, height and the top and bottom margins (an element's
    // margins above and below are its own): copies the parent's length when this style has none and the
    // parent's value is not negative (a text indent: isSetIndent()).
    void inheritLengths(const TextStyle& parent);
    // For each id kLengthFirst..kLengthLast: copies the other style's length when this style has none and the
    // other's value is greater than 0; a margin or padding of 0 is copied too, and a text indent that
    // isSetIndent(), so that a book's own 0 or hanging indent is not replaced by an ancestor's or the reader's.
    // Never replaces a length.
    void mergeLengths(const TextStyle& other);
    // Whether a text-indent length is one the book set: any value, negative ones included, but "auto".
    static bool isSetIndent(const TextStyleLength& length) { return length.value > kAutoValue; }

    // --- CSS vocabulary ---

    // Parses a CSS length after removing surrounding white space: the empty text gives {-1.0, px}; otherwise
    // the leading run of digits and "." is the value (read up to a second "."; none gives 0) and the rest is the
    // unit text (parseUnit). A value written with a "." and unit px becomes em, so "1.5" and "1.5px" are 1.5 em
    // while "12px" stays 12 px. A minus sign is not part of the number: "-2em" gives {0, px}.
    static TextStyleLength parseLength(const std::string& text);
    // "px" or "" 0, "pt" 1, "em" 2, "rem" 3, "ex" 4, "%" 5, "in" 6, "cm" 7, "mm" 8, "q" 9, "pc" 10, "ch" 11;
    // any other text 0.
    static int32_t parseUnit(const std::string& unit);

    // Converts a length to whole pixels, truncated toward zero (and kept within the int32 range; NaN gives 0).
    // `base` is the size em, rem, ex, % and ch refer to, `defaultSize` the reader's text size. With s the whole
    // part of `step`:
    // - pt: r = defaultSize - 10 + value (12 pt is the default size plus 2); when r mod s is not 0, r + (r mod s);
    // - em: r = base * value; when r mod s is not 0, step - (r mod s) + r in single precision (for a whole step:
    //   the next multiple of it above r);
    // - rem base * value, ex half of that, % value / 100 * base, in 96, cm 37.8, mm 3.78, q 0.945, pc 16 pixels
    //   per unit, ch value * base / 2; px the value itself; any other unit 0.
    // A step below 1 means no rounding.
    static int32_t lengthToPixel(double value, int32_t unit, int32_t base, float step, int32_t defaultSize);

    // A length as the page layout converts it: in single precision, truncated toward zero, with no rounding step:
    // px the value, pt base - 10 + value, em and rem base * value, ex half of that, % value / 100 * base, in 96,
    // cm 37.8, mm 3.78, q 0.945, pc 16 pixels per unit, ch base / 2; any other unit 0. Pagination converts the
    // lengths the layout also converts (font sizes, margins, paddings, line heights) with it, so that a line holds
    // what the layout draws on it: lengthToPixel() would take a fractional em length one pixel up.
    static int32_t layoutLengthToPixel(double value, int32_t unit, int32_t base);
    // The room a paragraph's margins and paddings take at the left and right of a column `width` pixels wide, as
    // pagination and the page layout both take it: when they would leave the text less than a third of the
    // column (blocks set in inside blocks, on a narrow page), both sides give way alike until a third is left.
    static void clampColumnInsets(int32_t width, int32_t* left, int32_t* right);
    // A margin and a padding of one side in pixels added up, held within the range of int32_t (each may be as wide
    // as a length converts to).
    static int32_t addInsets(int32_t margin, int32_t padding);
    // A length's value as the page layout reads it back from a block file: the six-decimal text the text model
    // writes, plus 0.00001 (the layout's guard against 1.4 reading as 1.39999...), in single precision. A product
    // such as 1.4 * 1.5 (2.0999999999999996) converts a pixel lower than the 2.100000 the layout reads; converted
    // from this value, pagination counts the pixels the layout draws. Values the text cannot hold give 0.
    static double layoutReadValue(double value);
    // The largest pixel size text is drawn at. Sizes nested in sizes multiply (twenty levels of 200% pass a
    // million em); capped, the heights and widths counted from them stay far inside the int range.
    static constexpr int32_t kMaxFontPixels = 2048;
    // The whole pixels text of a font size is drawn at: layoutLengthToPixel() of the reader's text size
    // `textSize`, at most kMaxFontPixels; a value of 0 gives textSize.
    static int32_t fontSizeToPixel(double value, int32_t unit, int32_t textSize);

    // Keyword codes; any text not listed gives 0. Keywords are compared without regard to ASCII case, as CSS
    // compares them ("Center" is "center").
    // "left" 1, "right" 2, "center" 3, "justify" 4.
    static int32_t textAlignCode(const std::string& text);
    // "underline" 1, "overline" 2, "line-through" 3.
    static int32_t textDecorationCode(const std::string& text);
    // "sub" 2, "super" 3, "middle" 6.
    static int32_t verticalAlignCode(const std::string& text);
    // Font weight codes. The reader draws two weights: a positive code is bold, a negative one regular, and 0 sets
    // none (the enclosing element's weight holds). The layout reads the code's low byte the same way.
    static constexpr int32_t kFontWeightRegular = -1;
    static constexpr int32_t kFontWeightBold = 1;
    static constexpr int32_t kFontWeightBolder = 2;
    // The weight of an element that takes its enclosing element's ("inherit", and "unset", as font-weight is
    // inherited): set, so that the bold of the element's tag gives way to it, but neither bold nor regular. inherit()
    // replaces it by the enclosing element's weight; merge() keeps it.
    static constexpr int32_t kFontWeightInherit = 0x100;
    // "bold" and the weights 600 to 1000 kFontWeightBold; "bolder" kFontWeightBolder; "normal", "initial",
    // "lighter" and the weights 1 to 599 kFontWeightRegular; "inherit" and "unset" kFontWeightInherit; any other
    // text 0. Relative
    // to the enclosing element, "bolder" is bold and "lighter" regular whatever that element's weight is: of a
    // regular (400) one bolder is 700, of a bold (700) one lighter is 400 (CSS's lighter of 800 or more, 700,
    // is not told apart). A priority marker after the value ("bold !important") is passed over.
    static int32_t fontWeightCode(const std::string& text);
    // Whether the weight `code` draws bold.
    static bool isBoldWeight(int32_t code) { return static_cast<int8_t>(code & 0xFF) > 0; }
    // Font style codes, read as the weight codes are: the reader draws text upright or italic, a positive code
    // italic, a negative one upright, and 0 sets none (the enclosing element's style holds).
    static constexpr int32_t kFontStyleNormal = -1;
    static constexpr int32_t kFontStyleItalic = 1;
    static constexpr int32_t kFontStyleOblique = 2;
    // As kFontWeightInherit: the enclosing element's style, neither italic nor upright until inherit() takes it.
    static constexpr int32_t kFontStyleInherit = 0x100;
    // "italic" kFontStyleItalic; "oblique", with an angle or without, kFontStyleOblique; "normal" and "initial"
    // kFontStyleNormal; "inherit" and "unset" kFontStyleInherit; any other text 0. A priority marker after the value
    // ("italic !important") is passed over.
    static int32_t fontStyleCode(const std::string& text);
    // Whether the style `code` draws italic.
    static bool isItalicStyle(int32_t code) { return static_cast<int8_t>(code & 0xFF) > 0; }
    // "none" 1, "disc" 2, "circle" 3, "square" 4, "decimal" 5, ... "katakana-iroha" 21.
    static int32_t listStyleTypeCode(const std::string& text);
    // "dotted" 2, "dashed" 3, "solid" 4, "double" 5, "groove" 6, "ridge" 7, "inset" 8, "inherit" 10.
    static int32_t borderStyleCode(const std::string& text);
    // The factor of a font-size keyword as text: "xx-small" "0.6" ... "xx-large" "1.4"; any other text "1.0".
    static std::string fontSizeScale(const std::string& text);
    // The "#rrggbb" value (lower-case hexadecimal) of one of the 143 named colours; any other text comes back
    // unchanged.
    static std::string colourValue(const std::string& text);

private:
    static std::size_t index(BorderSide side) { return static_cast<std::size_t>(side); }
    // The steps inherit() and merge() share.
    void takeUnsetFields(const TextStyle& other, bool takeListStyle, double missingFontSizeValue);

    int32_t m_styleSheetFlag = 0;
    bool m_traceFlag = false;
    Lengths m_lengths;
    std::string m_colour;
    std::string m_backgroundColour;
    std::string m_backgroundImage;
    int32_t m_textAlign = 0;
    int32_t m_floatSide = kFloatNone;
    bool m_rightRun = false;
    bool m_boxSplitsNothing = false;
    bool m_boxedBySplittingRules = false;
    bool m_itemParagraph = false;
    int32_t m_direction = kDirectionNone;
    int32_t m_verticalAlign = 0;
    int32_t m_textDecoration = 0;
    int32_t m_fontStyle = 0;
    int32_t m_fontWeight = 0;
    int32_t m_listStyleType = 0;
    int32_t m_display = 0;
    std::optional<int32_t> m_listItemNumber;
    std::array<int32_t, kMaxOuterListMarkers> m_outerListStyleTypes {0, 0, 0};
    std::array<int32_t, kMaxOuterListMarkers> m_outerListItemNumbers {-1, -1, -1};
    std::string m_fontFamily;
    std::optional<std::string> m_itemFontFamily;
    std::optional<TextStyleLength> m_lineHeight;
    int32_t m_columnSpan = 0;
    int32_t m_rowSpan = 0;
    int32_t m_cellColumn = -1;
    int32_t m_tableColumns = 0;
    std::array<int32_t, 4> m_borderStyles {0, 0, 0, 0};
    std::array<std::string, 4> m_borderColours;
    std::unique_ptr<TextStyle> m_importantPart;
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TEXTSTYLE_H
