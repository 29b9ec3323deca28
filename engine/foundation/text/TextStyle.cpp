/*
 * Turns CSS-like text (keywords, lengths, colour names) into the integer codes and values a
 * TextStyle keeps, converts lengths to pixels, and completes a style from another one. A style's
 * own values must be set before it is completed: merge() fills fields still zero or empty from
 * another rule of the same element, inherit() fills them from the enclosing element's style, and
 * inheritLengths() and mergeLengths() do the same for the lengths. Lengths live in the Lengths
 * store, which marks stored slot lengths in a bit mask and keeps other ids in a map. Every
 * construction and destruction is counted in per-thread slots, and the static totals sum those
 * slots.
 */
#include "engine/foundation/text/TextStyle.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/base/StringUtil.h"

namespace {

// Both pagination threads create and destroy styles all the time. Each thread counts in a slot of its own (on a
// cache line of its own; threads beyond the slot count share slots, still atomically), so that the two never
// fight over one line; the totals sum the slots.
struct alignas(64) CounterSlot
{
    // Only ever incremented. A style destroyed on another thread than the one that made it counts
    // in that thread's slot, so only the sums over all slots balance.
    std::atomic<int64_t> created {0};
    std::atomic<int64_t> deleted {0};
};
// The 17th thread to make a style wraps round to slot 0 and shares it; the atomics keep shared
// slots exact.
constexpr std::size_t kCounterSlots = 16;
CounterSlot s_counterSlots[kCounterSlots];
std::atomic<std::size_t> s_nextCounterSlot {0};

CounterSlot& counterSlot()
{
    // Bound once per thread on its first style, so each thread calls fetch_add only once. Slots
    // are handed out in the order threads first arrive.
    thread_local CounterSlot& slot
        = s_counterSlots[s_nextCounterSlot.fetch_add(1, std::memory_order_relaxed) % kCounterSlots];
    return slot;
}

// A lower-case keyword and the code lookUp() returns for it. Codes must be non-zero, since 0 means
// "no match".
struct Keyword
{
    const char* text;
    int32_t code;
};

// Whether `text` is `keyword` (ASCII, lower case) in any case, as CSS compares its keywords.
bool isKeyword(const std::string& text, const char* keyword)
{
    // Only the text is folded to lower case, so each keyword in the tables must already be lower
    // case to ever match.
    std::size_t i = 0;
    for (; i < text.size() && keyword[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != keyword[i]) {
            return false;
        }
    }
    // Both must end together: "bol" against "bold" fails here, and so does "bolder" against
    // "bold".
    return i == text.size() && keyword[i] == '\0';
}

// `text` without a priority marker at its end ("bold !important", "italic ! important"), as style sheets keep it in
// the value: the value before it is read as any other.
std::string withoutPriority(const std::string& text)
{
    std::size_t end = text.size();
    static constexpr char kImportant[] = "important";
    constexpr std::size_t kLength = sizeof(kImportant) - 1;
    // Text shorter than "important" cannot carry the marker and comes back unchanged.
    if (end < kLength || !isKeyword(text.substr(end - kLength), kImportant)) {
        return text;
    }
    end -= kLength;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    // A trailing "important" with no "!" before it is part of the value: "unimportant" comes back
    // unchanged. For "bold !important" the scan stops at the "!" and the result is "bold".
    if (end == 0 || text[end - 1] != '!') {
        return text;
    }
    --end;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(0, end);
}

// Scans the table in order and returns the first match, so where two rows share a keyword the
// earlier one wins. Unknown text, an empty string included, gives 0.
template<std::size_t N>
int32_t lookUp(const Keyword (&table)[N], const std::string& text)
{
    for (const Keyword& keyword : table) {
        if (isKeyword(text, keyword.text)) {
            return keyword.code;
        }
    }
    return 0;
}

// Units are compared whole and without trimming. A blank between number and unit (" px") matches
// none of them.
constexpr Keyword kUnits[] = {
    {"px", TextStyle::kUnitPx},   {"pt", TextStyle::kUnitPt}, {"em", TextStyle::kUnitEm},
    {"rem", TextStyle::kUnitRem}, {"ex", TextStyle::kUnitEx}, {"%", TextStyle::kUnitPercent},
    {"in", TextStyle::kUnitIn},   {"cm", TextStyle::kUnitCm}, {"mm", TextStyle::kUnitMm},
    {"q", TextStyle::kUnitQ},     {"pc", TextStyle::kUnitPc}, {"ch", TextStyle::kUnitCh},
};

// "start" is the left of the left-to-right text the pages set.
constexpr Keyword kTextAligns[] = {{"left", 1}, {"start", 1}, {"right", 2}, {"center", 3}, {"justify", 4}};
constexpr Keyword kTextDecorations[] = {{"underline", 1}, {"overline", 2}, {"line-through", 3}};
constexpr Keyword kVerticalAligns[] = {{"sub", 2}, {"super", 3}, {"middle", 6}};
constexpr Keyword kFontWeights[] = {
    {"bold", TextStyle::kFontWeightBold},       {"bolder", TextStyle::kFontWeightBolder},
    {"normal", TextStyle::kFontWeightRegular},  {"lighter", TextStyle::kFontWeightRegular},
    {"initial", TextStyle::kFontWeightRegular}, {"inherit", TextStyle::kFontWeightInherit},
    {"unset", TextStyle::kFontWeightInherit},
};
constexpr Keyword kFontStyles[] = {
    {"italic", TextStyle::kFontStyleItalic},
    {"oblique", TextStyle::kFontStyleOblique},
    {"normal", TextStyle::kFontStyleNormal},
    {"initial", TextStyle::kFontStyleNormal},
    {"inherit", TextStyle::kFontStyleInherit},
    {"unset", TextStyle::kFontStyleInherit},
};
constexpr Keyword kListStyleTypes[] = {
    {"none", 1},
    {"disc", 2},
    {"circle", 3},
    {"square", 4},
    {"decimal", 5},
    {"decimal-leading-zero", 6},
    {"lower-roman", 7},
    {"upper-roman", 8},
    {"lower-alpha", 9},
    {"upper-alpha", 10},
    {"lower-greek", 11},
    {"lower-latin", 12},
    {"upper-latin", 13},
    {"hebrew", 14},
    {"armenian", 15},
    {"georgian", 16},
    {"cjk-ideographic", 17},
    {"hiragana", 18},
    {"katakana", 19},
    {"hiragana-iroha", 20},
    {"katakana-iroha", 21},
};
// 1 and 9 are never produced: "outset", "none" and "hidden" give 0.
constexpr Keyword kBorderStyles[] = {
    {"dotted", 2}, {"dashed", 3}, {"solid", 4}, {"double", 5},
    {"groove", 6}, {"ridge", 7},  {"inset", 8}, {"inherit", 10},
};

// The factor stays text, and fontSizeScale() hands it back as text.
struct FontScale
{
    const char* keyword;
    const char* factor;
};

constexpr FontScale kFontScales[] = {
    {"xx-small", "0.6"}, {"x-small", "0.7"}, {"small", "0.8"},    {"medium", "1.0"},
    {"large", "1.2"},    {"x-large", "1.3"}, {"xx-large", "1.4"},
};

struct NamedColour
{
    const char* name;
    const char* value;
};

// The CSS named colours as the engine knows them, in ascending byte order (looked up by binary search).
// Deliberately not the current CSS list: "mediumpurple" and "palevioletred" keep their older values, the
// non-CSS names "feldspar", "lightslateblue" and "violetred" are present, and the "grey" spellings other than
// "lightgrey" as well as "rebeccapurple" are absent, so books render as they always have.
constexpr NamedColour kNamedColours[] = {
    {"aliceblue", "#f0f8ff"},
    {"antiquewhite", "#faebd7"},
    {"aqua", "#00ffff"},
    {"aquamarine", "#7fffd4"},
    {"azure", "#f0ffff"},
    {"beige", "#f5f5dc"},
    {"bisque", "#ffe4c4"},
    {"black", "#000000"},
    {"blanchedalmond", "#ffebcd"},
    {"blue", "#0000ff"},
    {"blueviolet", "#8a2be2"},
    {"brown", "#a52a2a"},
    {"burlywood", "#deb887"},
    {"cadetblue", "#5f9ea0"},
    {"chartreuse", "#7fff00"},
    {"chocolate", "#d2691e"},
    {"coral", "#ff7f50"},
    {"cornflowerblue", "#6495ed"},
    {"cornsilk", "#fff8dc"},
    {"crimson", "#dc143c"},
    {"cyan", "#00ffff"},
    {"darkblue", "#00008b"},
    {"darkcyan", "#008b8b"},
    {"darkgoldenrod", "#b8860b"},
    {"darkgray", "#a9a9a9"},
    {"darkgreen", "#006400"},
    {"darkkhaki", "#bdb76b"},
    {"darkmagenta", "#8b008b"},
    {"darkolivegreen", "#556b2f"},
    {"darkorange", "#ff8c00"},
    {"darkorchid", "#9932cc"},
    {"darkred", "#8b0000"},
    {"darksalmon", "#e9967a"},
    {"darkseagreen", "#8fbc8f"},
    {"darkslateblue", "#483d8b"},
    {"darkslategray", "#2f4f4f"},
    {"darkturquoise", "#00ced1"},
    {"darkviolet", "#9400d3"},
    {"deeppink", "#ff1493"},
    {"deepskyblue", "#00bfff"},
    {"dimgray", "#696969"},
    {"dodgerblue", "#1e90ff"},
    {"feldspar", "#d19275"},
    {"firebrick", "#b22222"},
    {"floralwhite", "#fffaf0"},
    {"forestgreen", "#228b22"},
    {"fuchsia", "#ff00ff"},
    {"gainsboro", "#dcdcdc"},
    {"ghostwhite", "#f8f8ff"},
    {"gold", "#ffd700"},
    {"goldenrod", "#daa520"},
    {"gray", "#808080"},
    {"green", "#008000"},
    {"greenyellow", "#adff2f"},
    {"honeydew", "#f0fff0"},
    {"hotpink", "#ff69b4"},
    {"indianred", "#cd5c5c"},
    {"indigo", "#4b0082"},
    {"ivory", "#fffff0"},
    {"khaki", "#f0e68c"},
    {"lavender", "#e6e6fa"},
    {"lavenderblush", "#fff0f5"},
    {"lawngreen", "#7cfc00"},
    {"lemonchiffon", "#fffacd"},
    {"lightblue", "#add8e6"},
    {"lightcoral", "#f08080"},
    {"lightcyan", "#e0ffff"},
    {"lightgoldenrodyellow", "#fafad2"},
    {"lightgreen", "#90ee90"},
    {"lightgrey", "#d3d3d3"},
    {"lightpink", "#ffb6c1"},
    {"lightsalmon", "#ffa07a"},
    {"lightseagreen", "#20b2aa"},
    {"lightskyblue", "#87cefa"},
    {"lightslateblue", "#8470ff"},
    {"lightslategray", "#778899"},
    {"lightsteelblue", "#b0c4de"},
    {"lightyellow", "#ffffe0"},
    {"lime", "#00ff00"},
    {"limegreen", "#32cd32"},
    {"linen", "#faf0e6"},
    {"magenta", "#ff00ff"},
    {"maroon", "#800000"},
    {"mediumaquamarine", "#66cdaa"},
    {"mediumblue", "#0000cd"},
    {"mediumorchid", "#ba55d3"},
    {"mediumpurple", "#9370d8"},
    {"mediumseagreen", "#3cb371"},
    {"mediumslateblue", "#7b68ee"},
    {"mediumspringgreen", "#00fa9a"},
    {"mediumturquoise", "#48d1cc"},
    {"mediumvioletred", "#c71585"},
    {"midnightblue", "#191970"},
    {"mintcream", "#f5fffa"},
    {"mistyrose", "#ffe4e1"},
    {"moccasin", "#ffe4b5"},
    {"navajowhite", "#ffdead"},
    {"navy", "#000080"},
    {"oldlace", "#fdf5e6"},
    {"olive", "#808000"},
    {"olivedrab", "#6b8e23"},
    {"orange", "#ffa500"},
    {"orangered", "#ff4500"},
    {"orchid", "#da70d6"},
    {"palegoldenrod", "#eee8aa"},
    {"palegreen", "#98fb98"},
    {"paleturquoise", "#afeeee"},
    {"palevioletred", "#d87093"},
    {"papayawhip", "#ffefd5"},
    {"peachpuff", "#ffdab9"},
    {"peru", "#cd853f"},
    {"pink", "#ffc0cb"},
    {"plum", "#dda0dd"},
    {"powderblue", "#b0e0e6"},
    {"purple", "#800080"},
    {"red", "#ff0000"},
    {"rosybrown", "#bc8f8f"},
    {"royalblue", "#4169e1"},
    {"saddlebrown", "#8b4513"},
    {"salmon", "#fa8072"},
    {"sandybrown", "#f4a460"},
    {"seagreen", "#2e8b57"},
    {"seashell", "#fff5ee"},
    {"sienna", "#a0522d"},
    {"silver", "#c0c0c0"},
    {"skyblue", "#87ceeb"},
    {"slateblue", "#6a5acd"},
    {"slategray", "#708090"},
    {"snow", "#fffafa"},
    {"springgreen", "#00ff7f"},
    {"steelblue", "#4682b4"},
    {"tan", "#d2b48c"},
    {"teal", "#008080"},
    {"thistle", "#d8bfd8"},
    {"tomato", "#ff6347"},
    {"turquoise", "#40e0d0"},
    {"violet", "#ee82ee"},
    {"violetred", "#d02090"},
    {"wheat", "#f5deb3"},
    {"white", "#ffffff"},
    {"whitesmoke", "#f5f5f5"},
    {"yellow", "#ffff00"},
    {"yellowgreen", "#9acd32"},
};

// Compares as unsigned bytes, which is the order strcmp() uses, so the compile-time check below
// and the runtime lower_bound() agree. A prefix sorts first: "gold" comes before "goldenrod".
constexpr bool lessThan(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

// Equal neighbours fail lessThan() too, so this check also rejects duplicate names.
constexpr bool namedColoursSorted()
{
    for (std::size_t i = 1; i < sizeof(kNamedColours) / sizeof(kNamedColours[0]); ++i) {
        if (!lessThan(kNamedColours[i - 1].name, kNamedColours[i].name)) {
            return false;
        }
    }
    return true;
}

// The count is pinned: adding or removing a colour means changing this number as well.
static_assert(sizeof(kNamedColours) / sizeof(kNamedColours[0]) == 143, "the engine knows 143 named colours");
static_assert(namedColoursSorted(), "named colours must stay sorted for the binary search");

// double -> int32 truncated toward zero, without undefined behaviour for values outside the range.
int32_t truncateToPixels(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // INT32_MAX is exactly representable as a double, so the test catches the boundary itself.
    // Inside the range the cast truncates toward zero, so -2.7 gives -2.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// double -> float; values beyond the float range become infinities rather than undefined behaviour.
float toSingle(double value)
{
    // Only finite values beyond the float range are caught here. Values inside the range are
    // rounded to the nearest float by the cast.
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// There is no sign and no exponent: "-5px" has an empty number part, so parseLength() reads it as
// 0.
bool isNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// layoutReadValue() without the values kept.
double readBackValue(double value)
{
    // 400 bytes holds the fixed six-decimal form of any finite double, the largest being about 309
    // integer digits. A failed print gives 0.
    char text[400];
    const std::to_chars_result printed = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (printed.ec != std::errc()) {
        return 0;
    }
    double number = 0;
    const std::from_chars_result read = std::from_chars(text, printed.ptr, number);
    if (read.ec == std::errc::result_out_of_range) {
        number = std::numeric_limits<double>::infinity();
    } else if (read.ec != std::errc()) {
        return 0;
    }
    // The nudge is applied before narrowing: 1.2 prints as "1.200000", is read back as 1.2, and
    // becomes the float nearest 1.20001.
    return static_cast<double>(toSingle(number + 0.00001));
}

} // namespace

// Ids outside the bit-mask slots are kept in the map. An absent id gives nullptr rather than a
// default length.
const TextStyleLength* TextStyle::Lengths::findOther(int32_t id) const
{
    const auto found = m_others.find(id);
    return found == m_others.end() ? nullptr : &found->second;
}

// Map emplace semantics: an existing length is kept, and the bool tells whether the new one was
// stored.
std::pair<TextStyleLength*, bool> TextStyle::Lengths::emplaceOther(int32_t id, const TextStyleLength& length)
{
    const auto [at, stored] = m_others.emplace(id, length);
    return {&at->second, stored};
}

// Inserts a default length for an absent id, so a read through [] creates the entry. An existing
// length is returned unchanged.
TextStyleLength& TextStyle::Lengths::operator[](int32_t id)
{
    return *emplace(id, TextStyleLength()).first;
}

TextStyle::TextStyle()
{
    // Counted in the calling thread's slot. Relaxed order is enough, since the counters order no
    // other data.
    counterSlot().created.fetch_add(1, std::memory_order_relaxed);
}

TextStyle::~TextStyle()
{
    counterSlot().deleted.fetch_add(1, std::memory_order_relaxed);
}

// The copy is made through the constructor, so it counts as created. Fields are copied one by one,
// so a field added to TextStyle must be added here too or the clone keeps its default.
std::unique_ptr<TextStyle> TextStyle::clone() const
{
    auto copy = std::make_unique<TextStyle>();
    copy->m_styleSheetFlag = m_styleSheetFlag;
    copy->m_traceFlag = m_traceFlag;
    copy->m_lengths = m_lengths;
    copy->m_colour = m_colour;
    copy->m_backgroundColour = m_backgroundColour;
    copy->m_backgroundImage = m_backgroundImage;
    copy->m_textAlign = m_textAlign;
    copy->m_floatSide = m_floatSide;
    copy->m_rightRun = m_rightRun;
    copy->m_boxSplitsNothing = m_boxSplitsNothing;
    copy->m_boxedBySplittingRules = m_boxedBySplittingRules;
    copy->m_itemParagraph = m_itemParagraph;
    copy->m_direction = m_direction;
    copy->m_verticalAlign = m_verticalAlign;
    copy->m_textDecoration = m_textDecoration;
    copy->m_fontStyle = m_fontStyle;
    copy->m_fontWeight = m_fontWeight;
    copy->m_listStyleType = m_listStyleType;
    copy->m_display = m_display;
    copy->m_listItemNumber = m_listItemNumber;
    copy->m_outerListStyleTypes = m_outerListStyleTypes;
    copy->m_outerListItemNumbers = m_outerListItemNumbers;
    copy->m_fontFamily = m_fontFamily;
    copy->m_itemFontFamily = m_itemFontFamily;
    copy->m_lineHeight = m_lineHeight;
    copy->m_columnSpan = m_columnSpan;
    copy->m_rowSpan = m_rowSpan;
    copy->m_cellColumn = m_cellColumn;
    copy->m_tableColumns = m_tableColumns;
    copy->m_borderStyles = m_borderStyles;
    copy->m_borderColours = m_borderColours;
    if (m_importantPart) {
        // The important part is cloned deeply, not shared, so each copy owns its own.
        copy->m_importantPart = m_importantPart->clone();
    }
    return copy;
}

// Relaxed loads of slots that other threads may be updating. Created minus deleted gives the live
// styles only while no thread is making or destroying one.
int64_t TextStyle::createdCount()
{
    int64_t total = 0;
    for (const CounterSlot& slot : s_counterSlots) {
        total += slot.created.load(std::memory_order_relaxed);
    }
    return total;
}

int64_t TextStyle::deletedCount()
{
    int64_t total = 0;
    for (const CounterSlot& slot : s_counterSlots) {
        total += slot.deleted.load(std::memory_order_relaxed);
    }
    return total;
}

void TextStyle::setLength(int32_t id, const TextStyleLength& length)
{
    // Overwrites an existing length, unlike emplace(), which keeps it.
    m_lengths[id] = length;
}

// Texts are copied only when there is something to copy: most styles leave most texts unset.
void TextStyle::takeUnsetFields(const TextStyle& other, bool takeListStyle, double missingFontSizeValue)
{
    // Zero codes and empty texts mean "unset". Only unset fields are taken, so a value already set
    // on this style always wins.
    if (m_textAlign == 0) {
        m_textAlign = other.m_textAlign;
    }
    if (m_verticalAlign == 0) {
        m_verticalAlign = other.m_verticalAlign;
    }
    if (m_colour.empty() && !other.m_colour.empty()) {
        m_colour = other.m_colour;
    }
    if (m_fontFamily.empty() && !other.m_fontFamily.empty()) {
        m_fontFamily = other.m_fontFamily;
    }
    if (m_backgroundColour.empty() && !other.m_backgroundColour.empty()) {
        m_backgroundColour = other.m_backgroundColour;
    }
    if (m_backgroundImage.empty() && !other.m_backgroundImage.empty()) {
        m_backgroundImage = other.m_backgroundImage;
    }
    // "inherit" is a style and weight of the element's own rules (an italic or bold of the element's tag gives way
    // to it), which takes the enclosing element's.
    if (m_fontStyle == 0 || (!takeListStyle && m_fontStyle == kFontStyleInherit)) {
        m_fontStyle = other.m_fontStyle;
    }
    if (m_fontWeight == 0 || (!takeListStyle && m_fontWeight == kFontWeightInherit)) {
        m_fontWeight = other.m_fontWeight;
    }
    if (m_textDecoration == 0) {
        m_textDecoration = other.m_textDecoration;
    }
    // List style, float side and display are taken only when merging rules of the same element,
    // never from the parent.
    if (takeListStyle && m_listStyleType == 0) {
        m_listStyleType = other.m_listStyleType;
    }
    if (takeListStyle && m_floatSide == kFloatNone) {
        m_floatSide = other.m_floatSide;
    }
    // Once either style sets it, it stays set. An unset value cannot clear it.
    m_rightRun = m_rightRun || other.m_rightRun;
    if (m_direction == kDirectionNone) {
        m_direction = other.m_direction;
    }
    // Like the list style, display is the element's own and never inherited.
    if (takeListStyle && m_display == 0) {
        m_display = other.m_display;
    }
    // A copy, never a reference into `other`: the styles of an XHTML parser's stack die when their element ends.
    if (!m_lineHeight && other.m_lineHeight) {
        m_lineHeight = other.m_lineHeight;
    }
    // The border styles are indexed with the same sides, so both arrays must be at least this
    // long.
    for (std::size_t side = 0; side < m_borderColours.size(); ++side) {
        if (m_borderColours[side].empty() && !other.m_borderColours[side].empty()) {
            m_borderColours[side] = other.m_borderColours[side];
        }
        if (m_borderStyles[side] == 0) {
            m_borderStyles[side] = other.m_borderStyles[side];
        }
    }
    // Read the parent's font size before touching ours: `other` may be this style.
    const TextStyleLength* otherFontSize = other.getLength(kLengthFontSize);
    const bool otherHasFontSize = otherFontSize != nullptr;
    const TextStyleLength inheritedFontSize = otherHasFontSize ? *otherFontSize : TextStyleLength();
    // Keeps our own font size if there is one, and otherwise stores the placeholder: -1 for
    // inherit(), 0 for merge(). After this call a font size is always present.
    TextStyleLength& fontSize
        = *m_lengths.emplace(kLengthFontSize, TextStyleLength {missingFontSizeValue, kUnitPx}).first;
    // A placeholder or zero size takes the other style's. With no size of ours and a parent at 1.2
    // em, -1 px is stored and then replaced by 1.2 em. With no parent size, the placeholder stays.
    if (fontSize.value <= 0 && otherHasFontSize) {
        fontSize = inheritedFontSize;
    }
}

void TextStyle::inherit(const TextStyle& parent)
{
    // A -1 px font size left by this call marks "no size anywhere up the chain".
    takeUnsetFields(parent, false, -1.0);
}

void TextStyle::merge(const TextStyle& other)
{
    // Lists and display are taken. A missing font size is stored as 0 px, which a later inherit()
    // replaces.
    takeUnsetFields(other, true, 0.0);
}

// Walks the other style's own lengths (a few) rather than probing every id; only the ids in the slots count, and
// emplace keeps a length we already have, so `other` may be this style.
void TextStyle::inheritLengths(const TextStyle& parent)
{
    // present &= present - 1 clears the lowest set bit, and ctz gives its slot. A mask of 0b1010
    // visits slots 1 then 3.
    for (uint32_t present = parent.m_lengths.m_present; present != 0; present &= present - 1) {
        const int32_t slot = __builtin_ctz(present);
        const int32_t id = kLengthFirst + slot;
        const TextStyleLength& length = parent.m_lengths.m_slots[static_cast<std::size_t>(slot)];
        // Width, height and the top and bottom margins are never inherited. Text indent needs
        // isSetIndent(). The others are taken only when not negative.
        if (id != kLengthWidth && id != kLengthHeight && id != kLengthMarginTop && id != kLengthMarginBottom
            && (id == kLengthTextIndent ? isSetIndent(length) : length.value >= 0)) {
            m_lengths.emplace(id, length);
        }
    }
}

void TextStyle::mergeLengths(const TextStyle& other)
{
    for (uint32_t present = other.m_lengths.m_present; present != 0; present &= present - 1) {
        const int32_t slot = __builtin_ctz(present);
        const int32_t id = kLengthFirst + slot;
        const TextStyleLength& length = other.m_lengths.m_slots[static_cast<std::size_t>(slot)];
        // These are id ranges, so the padding ids and the margin ids must each stay contiguous.
        const bool boxLength = (id >= kLengthPaddingLeft && id <= kLengthPaddingBottom)
            || (id >= kLengthMarginLeft && id <= kLengthMarginBottom);
        // Padding and margins may merge as 0. Other lengths need a positive value, so a zero font
        // size from another rule is not taken.
        const bool taken = id == kLengthTextIndent ? isSetIndent(length)
            : boxLength                            ? length.value >= 0
                                                   : length.value > 0;
        if (taken) {
            m_lengths.emplace(id, length);
        }
    }
}

TextStyleLength TextStyle::parseLength(const std::string& text)
{
    std::string trimmed = text;
    strip(trimmed);
    // Empty or blank text gives a default length.
    if (trimmed.empty()) {
        return TextStyleLength();
    }
    std::size_t numberEnd = 0;
    // The number part is the leading run of digits and dots. "12.5em" splits into "12.5" and "em".
    while (numberEnd < trimmed.size() && isNumberByte(trimmed[numberEnd])) {
        ++numberEnd;
    }
    const char* first = trimmed.data();
    const char* last = first + numberEnd;
    // from_chars rather than atof: the number must not depend on the process locale's decimal separator. It
    // stops at a second "." as atof does; an empty or unreadable number (".", or too many digits) gives 0.
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc()) {
        value = 0.0;
    }
    // The unit is everything after the number, compared whole. "12 px" has the unit " px" and gets
    // code 0.
    TextStyleLength length {value, parseUnit(trimmed.substr(numberEnd))};
    // A fractional pixel value is reread as em: "1.5px" becomes 1.5 em, while "12px" stays 12 px.
    if (length.unit == kUnitPx && std::memchr(first, '.', numberEnd) != nullptr) {
        length.unit = kUnitEm;
    }
    return length;
}

int32_t TextStyle::parseUnit(const std::string& unit)
{
    return lookUp(kUnits, unit);
}

int32_t TextStyle::lengthToPixel(double value, int32_t unit, int32_t base, float step, int32_t defaultSize)
{
    // A step below 1 would truncate to a zero divisor: it means "no rounding". NaN steps fail the test too.
    const bool rounding = step >= 1.0f;
    // The step is floored to a whole number before fmod().
    const double wholeStep = std::floor(static_cast<double>(step));
    switch (unit) {
    case kUnitPx:
        return truncateToPixels(value);
    case kUnitPt: {
        // Points count from a 10-point text at the default size: 12 pt is the default size plus 2.
        double result = static_cast<double>(defaultSize) - 10.0 + value;
        if (rounding) {
            const double remainder = std::fmod(result, wholeStep);
            if (remainder != 0) {
                result += remainder;
            }
        }
        return truncateToPixels(result);
    }
    // With a base of 16 and 1.3 em the result is 20.8. With a step of 2 the remainder is 0.8, so 2
    // - 0.8 + 20.8 gives 22.
    case kUnitEm: {
        const double result = static_cast<double>(base) * value;
        if (rounding) {
            const double remainder = std::fmod(result, wholeStep);
            if (remainder != 0) {
                // Up to the next multiple of the step, in single precision.
                return truncateToPixels(step - toSingle(remainder) + toSingle(result));
            }
        }
        return truncateToPixels(result);
    }
    // Unlike em, rem is never rounded to the step.
    case kUnitRem:
        return truncateToPixels(static_cast<double>(base) * value);
    case kUnitEx:
        return truncateToPixels(static_cast<double>(base) * value * 0.5);
    case kUnitPercent:
        // A percentage of the base: 150% of 16 gives 24.
        return truncateToPixels(toSingle(value / 100.0) * static_cast<float>(base));
    // These are CSS absolute units at 96 pixels per inch (1in = 96px, 1pc = 16px). The factors are
    // given in single precision.
    case kUnitIn:
        return truncateToPixels(toSingle(value * 96.0));
    case kUnitCm:
        return truncateToPixels(toSingle(value * static_cast<double>(37.8f)));
    case kUnitMm:
        return truncateToPixels(toSingle(value * static_cast<double>(3.78f)));
    case kUnitQ:
        return truncateToPixels(toSingle(value * static_cast<double>(0.945f)));
    case kUnitPc:
        return truncateToPixels(toSingle(value * 16.0));
    case kUnitCh:
        return truncateToPixels(value * static_cast<double>(base) * 0.5);
    default:
        return 0;
    }
}

void TextStyle::clampColumnInsets(int32_t width, int32_t* left, int32_t* right)
{
    const int64_t l = std::max(*left, 0);
    const int64_t r = std::max(*right, 0);
    // The room is the width minus a third rounded up, and never below 0: a width of 100 leaves 66.
    // The 64-bit sum cannot overflow.
    const int64_t room = std::max<int64_t>(width - (static_cast<int64_t>(width) + 2) / 3, 0);
    // Within the room the insets are left exactly as given, negative ones included.
    if (l + r <= room) {
        return;
    }
    *left = static_cast<int32_t>(l * room / (l + r));
    *right = static_cast<int32_t>(room - *left);
}

int32_t TextStyle::addInsets(int32_t margin, int32_t padding)
{
    // Summed in 64 bits and saturated, so INT32_MAX + 1 gives INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(margin) + padding,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t TextStyle::layoutLengthToPixel(double value, int32_t unit, int32_t base)
{
    // The whole conversion runs in single precision after narrowing. A point here is the base
    // minus 10 plus the value: 12 pt at 16 gives 18.
    const float length = toSingle(value);
    const auto size = static_cast<float>(base);
    switch (unit) {
    case kUnitPx:
        return truncateToPixels(length);
    case kUnitPt:
        return truncateToPixels((size - 10.0f) + length);
    case kUnitEm:
    case kUnitRem:
        return truncateToPixels(size * length);
    case kUnitEx:
        return truncateToPixels(size * length * 0.5f);
    case kUnitPercent:
        return truncateToPixels(length / 100.0f * size);
    case kUnitIn:
        return truncateToPixels(length * 96.0f);
    case kUnitCm:
        return truncateToPixels(length * 37.8f);
    case kUnitMm:
        return truncateToPixels(length * 3.78f);
    case kUnitQ:
        return truncateToPixels(length * 0.945f);
    case kUnitPc:
        return truncateToPixels(length * 16.0f);
    case kUnitCh:
        return truncateToPixels(size * 0.5f);
    default:
        return 0;
    }
}

double TextStyle::layoutReadValue(double value)
{
    // Printing and reading back costs some hundred instructions, and a book's paragraphs ask the same few values
    // over and over (the style sheet's font size and line height): each thread keeps the last few it read.
    struct Read
    {
        // The double's bit pattern is the key, so 0.0 and -0.0 are cached apart.
        uint64_t bits = 0;
        double number = 0;
        // Tells an empty entry from a kept read of 0.0, whose bits are also zero.
        bool kept = false;
    };
    constexpr std::size_t kKept = 4;
    // Per thread, so the pagination threads share no cache and need no lock.
    thread_local Read reads[kKept];
    thread_local std::size_t nextRead = 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (const Read& read : reads) {
        if (read.kept && read.bits == bits) {
            return read.number;
        }
    }
    const double number = readBackValue(value);
    reads[nextRead] = {bits, number, true};
    // Round robin: the fifth new value replaces the oldest of the four.
    nextRead = (nextRead + 1) % kKept;
    return number;
}

int32_t TextStyle::fontSizeToPixel(double value, int32_t unit, int32_t textSize)
{
    // A size that narrows to zero counts as unset. Even 1e-50 gives the text size.
    if (toSingle(value) == 0.0f) {
        return textSize;
    }
    // Only the top is capped. A negative result passes through.
    return std::min(layoutLengthToPixel(value, unit, textSize), kMaxFontPixels);
}

int32_t TextStyle::textAlignCode(const std::string& text)
{
    return lookUp(kTextAligns, text);
}

int32_t TextStyle::directionCode(const std::string& text, bool allowAuto)
{
    // The priority marker is dropped and surrounding white space trimmed, so " rtl !important"
    // gives right-to-left. Blank text is kDirectionNone, and unknown words give 0.
    const std::string value = withoutPriority(text);
    const std::size_t first = value.find_first_not_of(" \t\r\n\f");
    if (first == std::string::npos) {
        return kDirectionNone;
    }
    const std::string word = value.substr(first, value.find_last_not_of(" \t\r\n\f") + 1 - first);
    static constexpr Keyword kDirections[]
        = {{"ltr", kDirectionLeftToRight}, {"rtl", kDirectionRightToLeft}, {"auto", kDirectionAuto}};
    const int32_t code = lookUp(kDirections, word);
    // "auto" is recognised but turned into kDirectionNone where the caller does not allow it.
    return code == kDirectionAuto && !allowAuto ? kDirectionNone : code;
}

int32_t TextStyle::textDecorationCode(const std::string& text)
{
    return lookUp(kTextDecorations, text);
}

int32_t TextStyle::verticalAlignCode(const std::string& text)
{
    return lookUp(kVerticalAligns, text);
}

int32_t TextStyle::fontWeightCode(const std::string& value)
{
    // The weight and slant choose the face text is measured and painted in: a marked value counts as well.
    const std::string text = withoutPriority(value);
    // Keywords are matched without trimming, so " bold" gives 0.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return lookUp(kFontWeights, text);
    }
    // A number (CSS takes 1 to 1000, fractions too) names the whole value: "700px" or "700 800" is no weight.
    double weight = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), weight);
    // The number must fill the text and lie in 1 to 1000. "700px" fails, while "1e3" reads as
    // 1000.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || !(weight >= 1 && weight <= 1000)) {
        return 0;
    }
    // Weights from 600 up count as bold. 599.5 is regular.
    return weight >= 600 ? kFontWeightBold : kFontWeightRegular;
}

int32_t TextStyle::fontStyleCode(const std::string& value)
{
    const std::string text = withoutPriority(value);
    // "oblique" may be followed by its angle ("oblique 10deg"): the reader draws it as italic.
    const std::size_t blank = text.find_first_of(" \t\r\n\f");
    // Only "oblique" may carry a second word. "italic bold" matches no whole keyword and gives 0.
    if (blank != std::string::npos && isKeyword(text.substr(0, blank), "oblique")) {
        return kFontStyleOblique;
    }
    return lookUp(kFontStyles, text);
}

int32_t TextStyle::listStyleTypeCode(const std::string& text)
{
    return lookUp(kListStyleTypes, text);
}

int32_t TextStyle::borderStyleCode(const std::string& text)
{
    return lookUp(kBorderStyles, text);
}

std::string TextStyle::fontSizeScale(const std::string& text)
{
    for (const FontScale& scale : kFontScales) {
        if (isKeyword(text, scale.keyword)) {
            return scale.factor;
        }
    }
    // Unknown text scales like "medium".
    return "1.0";
}

std::string TextStyle::colourValue(const std::string& text)
{
    const auto begin = std::begin(kNamedColours);
    const auto end = std::end(kNamedColours);
    // Colour names are keywords: "Red" is "red".
    std::string name = text;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The binary search relies on the table order that the static_assert checks. strcmp() compares
    // as unsigned bytes, the same order as lessThan().
    const auto found = std::lower_bound(begin, end, name, [](const NamedColour& colour, const std::string& wanted) {
        return std::strcmp(colour.name, wanted.c_str()) < 0;
    });
    // lower_bound() gives only the first name not below ours, so the exact comparison decides the
    // match.
    if (found != end && name == found->name) {
        return found->value;
    }
    // Anything not a known name, such as "#FF0000" or " red" with a blank, comes back as given,
    // not lower-cased.
    return text;
}
