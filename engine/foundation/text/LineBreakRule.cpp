#include "engine/foundation/text/LineBreakRule.h"

#include <algorithm>
#include <iterator>

namespace {

// The first digits (zeros) of the runs of decimal digits (Unicode's Nd) past the ASCII ones, in order: each run
// holds ten (the fifty mathematical digits, U+1D7CE..U+1D7FF, are five runs of ten).
constexpr uint32_t kDigitZeros[] = {
    0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,  0x0D66,  0x0DE6,
    0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,
    0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50,
    0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The run the widest gap between two runs follows: U+1C5A..U+A61F hold no digit.
constexpr std::size_t kRunBeforeGap = 27;
static_assert(kDigitZeros[kRunBeforeGap] == 0x1C50 && kDigitZeros[kRunBeforeGap + 1] == 0xA620);

// A decimal digit of the runs past the ASCII ones (`c` is kDigitZeros[0] or more).
bool isDigitPastAscii(uint32_t c)
{
    // The widest gap between two runs (CJK punctuation, kana and the ideographs) without the search.
    if (c >= kDigitZeros[kRunBeforeGap] + 10 && c < kDigitZeros[kRunBeforeGap + 1]) {
        return false;
    }
    const uint32_t* const after = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), c);
    return c - *(after - 1) < 10;
}

// A decimal digit of any script: ASCII, Arabic-Indic, Devanagari, Thai, full-width ... (Unicode's Nd). (Inline: the
// line breaking asks it of the characters on both sides of every place it tries.)
inline bool isDigit(const LineBreakRule::Item& item)
{
    const uint32_t c = item.codePoint;
    if ((item.flags & LineBreakRule::kPicture) != 0) {
        return false;
    }
    if (c < kDigitZeros[0]) {
        return c >= '0' && c <= '9';
    }
    return isDigitPastAscii(c);
}

// A character between two digits that keeps them one number: "100,000", "3.15", "10:30", "1/2", the Arabic decimal
// and thousands separators, and the full-width comma, full stop, colon and slash.
bool isSeparator(const LineBreakRule::Item& item)
{
    switch (item.codePoint) {
    case ',':
    case '.':
    case ':':
    case '/':
    case 0x066B: // Arabic decimal separator
    case 0x066C: // Arabic thousands separator
    case 0x2044: // fraction slash
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF0F:
    case 0xFF1A:
        return (item.flags & LineBreakRule::kPicture) == 0;
    default:
        return false;
    }
}

// A currency sign: it goes with the number after it ("£1,000", "$5", "¥300").
bool isCurrency(uint32_t c)
{
    return c == '$' || (c >= 0xA2 && c <= 0xA5) || c == 0x058F || c == 0x060B || c == 0x09F2 || c == 0x09F3
        || c == 0x09FB || c == 0x0AF1 || c == 0x0BF9 || c == 0x0E3F || c == 0x17DB || (c >= 0x20A0 && c <= 0x20C0)
        || c == 0xA838 || c == 0xFDFC || c == 0xFE69 || c == 0xFF04 || c == 0xFFE0 || c == 0xFFE1 || c == 0xFFE5
        || c == 0xFFE6;
}

// A plus, minus or plus-minus sign (ASCII, the minus sign, full-width).
bool isSign(uint32_t c)
{
    return c == '+' || c == '-' || c == 0xB1 || c == 0x2212 || c == 0x2213 || c == 0xFF0B || c == 0xFF0D;
}

// The minus sign and the minus-or-plus sign of mathematics: a prefix of what follows, parted from no letter or digit
// on either side ("x5−32", "2−x"), as Unicode's line breaking reads them (class PR).
bool isMathMinus(const LineBreakRule::Item& item)
{
    return (item.codePoint == 0x2212 || item.codePoint == 0x2213) && (item.flags & LineBreakRule::kPicture) == 0;
}

// A digit, or a letter of alphabetic text (narrow, no mark, blank or symbol; CJK and other text the engine sets in
// cells is not).
bool isLetterOrDigit(const LineBreakRule::Item& item)
{
    if (isDigit(item)) {
        return true;
    }
    if ((item.flags
         & (LineBreakRule::kWide | LineBreakRule::kPicture | LineBreakRule::kBlank | LineBreakRule::kWordEnd
            | LineBreakRule::kHalfwidthKana))
        != 0) {
        return false;
    }
    const uint32_t c = item.codePoint;
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    // Past Latin-1's signs and marks, but for its multiplication and division signs, the general punctuation
    // (quotes, dashes) and the currency signs.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x20A0 && c <= 0x20CF);
}

// After an em dash that joins two words of alphabetic text ("ago—never", "off—then"): a place to break, as after a
// blank. Not after a dash that follows a blank or another dash ("word —", "——"), nor before what is no letter or
// digit (a quote or bracket goes on with the dash; in CJK text the wide character after it is none), nor after one
// set in a cell. (Nor after one that follows an opening mark, "“—Never": breakBefore() sees to that, which knows the
// marks.)
bool joinsWordsAfterDash(const LineBreakRule::Item* line, std::size_t kept, const LineBreakRule::Item& next)
{
    const LineBreakRule::Item& dash = line[kept - 1];
    if (dash.codePoint != 0x2014 || (dash.flags & (LineBreakRule::kWide | LineBreakRule::kPicture)) != 0 || kept < 2) {
        return false;
    }
    const LineBreakRule::Item& before = line[kept - 2];
    return (before.flags & (LineBreakRule::kBlank | LineBreakRule::kPicture)) == 0 && before.codePoint != 0x2014
        && isLetterOrDigit(next);
}

// A letter of alphabetic text (no digit, and nothing isLetterOrDigit() leaves out).
bool isLetter(const LineBreakRule::Item& item)
{
    return !isDigit(item) && isLetterOrDigit(item);
}

// A hyphen: the hyphen-minus or U+2010 HYPHEN.
bool isHyphen(const LineBreakRule::Item& item)
{
    return item.codePoint == '-' || item.codePoint == 0x2010;
}

// After a hyphen that joins two words of alphabetic text into one ("Sub-Sub-Librarian", "well-known"): a place to
// break, as after a blank; the hyphen stays on the line. Only after two letters and before a letter: not after a
// one-letter prefix or part ("a-" / "whaling", "X-ray", "Jack-o-lantern"), a blank, another hyphen or a digit
// ("word -", "--width", "A1-b"), nor before a digit or what is no letter ("x-1", "re-“"; in CJK text the wide
// characters around it are none), nor one set in a cell. Nor in a word that holds a hyphen after no letter or digit
// (a command's option: "-no-color", "(--dry-run"), nor in an address (a word that holds "@" or "://"). A word runs
// from the line's start or the last blank, picture or wide character before the hyphen to the next one after it, the
// overflowing character included (what lies beyond that the rule does not see).
bool joinsWordsAfterHyphen(const LineBreakRule::Item* line, std::size_t count, std::size_t kept,
                           const LineBreakRule::Item& overflowing)
{
    if (kept < 3) {
        return false;
    }
    const LineBreakRule::Item& hyphen = line[kept - 1];
    if (!isHyphen(hyphen) || (hyphen.flags & LineBreakRule::kWide) != 0 || !isLetter(line[kept - 3])
        || !isLetter(line[kept - 2]) || !isLetter(kept < count ? line[kept] : overflowing)) {
        return false;
    }
    constexpr uint8_t kApart = LineBreakRule::kBlank | LineBreakRule::kWide | LineBreakRule::kPicture;
    const auto at = [&](std::size_t k) -> const LineBreakRule::Item& { return k < count ? line[k] : overflowing; };
    std::size_t start = kept - 1;
    while (start > 0 && (line[start - 1].flags & kApart) == 0) {
        --start;
    }
    for (std::size_t k = start; k <= count && (at(k).flags & kApart) == 0; ++k) {
        const LineBreakRule::Item& item = at(k);
        if (item.codePoint == '@'
            || (item.codePoint == ':' && k + 2 <= count && at(k + 1).codePoint == '/' && at(k + 2).codePoint == '/')
            || (k < kept && isHyphen(item) && (k == start || !isLetterOrDigit(line[k - 1])))) {
            return false;
        }
    }
    return true;
}

// The halfwidth voiced and semi-voiced sound marks: they stand after the kana they mark, which no line leaves.
bool isSoundMark(const LineBreakRule::Item& item)
{
    return item.codePoint == 0xFF9E || item.codePoint == 0xFF9F;
}

} // namespace

LineBreakRule::LineBreakRule(const std::vector<std::string>& noLineStart, const std::vector<std::string>& noLineEnd)
    : m_noLineStart(codePoints(noLineStart))
    , m_noLineEnd(codePoints(noLineEnd))
    , m_asciiNoLineStart(asciiBits(m_noLineStart))
    , m_asciiNoLineEnd(asciiBits(m_noLineEnd))
    , m_wideNoLineStart(bmpBits(m_noLineStart))
    , m_wideNoLineEnd(bmpBits(m_noLineEnd))
{ }

bool LineBreakRule::contains(const std::vector<uint32_t>& sorted, uint32_t codePoint)
{
    return codePoint != 0 && std::binary_search(sorted.begin(), sorted.end(), codePoint);
}

LineBreakRule::AsciiBits LineBreakRule::asciiBits(const std::vector<uint32_t>& codePoints)
{
    AsciiBits bits {};
    for (const uint32_t codePoint : codePoints) {
        if (codePoint != 0 && codePoint < 0x80) {
            bits[codePoint >> 6] |= uint64_t(1) << (codePoint & 63);
        }
    }
    return bits;
}

LineBreakRule::BmpBits LineBreakRule::bmpBits(const std::vector<uint32_t>& codePoints)
{
    BmpBits bits;
    for (const uint32_t codePoint : codePoints) {
        if (codePoint == 0 || codePoint >= 0x10000) {
            continue;
        }
        uint16_t& block = bits.blockOf[codePoint >> 8];
        if (block == 0) {
            bits.blocks.emplace_back();
            block = static_cast<uint16_t>(bits.blocks.size());
        }
        bits.blocks[block - 1u][(codePoint >> 6) & 3] |= uint64_t(1) << (codePoint & 63);
    }
    return bits;
}

std::vector<uint32_t> LineBreakRule::codePoints(const std::vector<std::string>& characters)
{
    std::vector<uint32_t> points;
    for (const std::string& character : characters) {
        const uint32_t codePoint = codePointOf(character);
        const std::size_t size = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        if (codePoint != 0 && character.size() == size) {
            points.push_back(codePoint);
        }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

uint32_t LineBreakRule::codePointOf(std::string_view utf8)
{
    if (utf8.empty()) {
        return 0;
    }
    const auto byte = [utf8](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])); };
    const uint32_t lead = byte(0);
    std::size_t size = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) {
        return lead;
    }
    if (lead >= 0xC0 && lead < 0xE0) {
        size = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        size = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (utf8.size() < size) {
        return 0;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return codePoint;
}

LineBreakRule::Item LineBreakRule::character(int32_t element, std::string_view utf8, bool wide, int32_t width)
{
    return character(element, codePointOf(utf8), wide, width);
}

LineBreakRule::Item LineBreakRule::picture(int32_t element, int32_t width)
{
    Item item;
    item.element = element;
    item.flags = kPicture;
    item.width = width;
    return item;
}

bool LineBreakRule::joinsNumberBefore(const Item& item, const Item& before)
{
    // Not the minus sign of mathematics: it signs the number after it even after a digit ("5−32").
    return (item.flags & kPicture) == 0 && isSign(item.codePoint) && !isMathMinus(item) && isDigit(before);
}

void LineBreakRule::markAfterDigit(std::vector<Item>* line, std::size_t kept, Item* overflowing)
{
    if (kept == 0 || kept > line->size()) {
        return;
    }
    Item& next = kept < line->size() ? (*line)[kept] : *overflowing;
    if (joinsNumberBefore(next, (*line)[kept - 1])) {
        next.flags |= kAfterDigit;
    }
}

bool LineBreakRule::isMark(const Item& item) const
{
    if ((item.flags & (kWordEnd | kBlank)) == kWordEnd || mayNotStartLine(item)) {
        return true;
    }
    // ASCII punctuation but the opening brackets, which go with what follows them: ")", "]", "%", "'", "-", ...
    const uint32_t c = item.codePoint;
    const bool punctuation
        = (c > ' ' && c < '0') || (c > '9' && c < 'A') || (c > 'Z' && c < 'a') || (c > 'z' && c < 0x7F);
    return punctuation && c != '(' && c != '[' && c != '{' && c != '<';
}

bool LineBreakRule::opensOnly(const Item* items, std::size_t count) const
{
    return count > 0 && opens(items[0]) && std::all_of(items, items + count, [this](const Item& item) {
               return opens(item) || (item.flags & kBlank) != 0;
           });
}

// Whether line[k] is a sign that belongs to a number right after it: a currency sign, a minus sign of mathematics,
// or another plus or minus sign that does not stand after a digit; an ASCII plus or hyphen-minus only where it starts
// the line or stands after a blank, a wide character, an opening bracket, a character that may not end a line or
// another such sign (not the hyphen of "A-1").
bool LineBreakRule::isLeadingSign(const Item* line, std::size_t k) const
{
    const Item& item = line[k];
    if ((item.flags & kPicture) != 0) {
        return false;
    }
    if (isCurrency(item.codePoint)) {
        return true;
    }
    if (!isSign(item.codePoint)) {
        return false;
    }
    if (k == 0) {
        return (item.flags & kAfterDigit) == 0;
    }
    const Item& before = line[k - 1];
    if (isDigit(before)) {
        // "1856-1900", "5+3"; but a minus sign of mathematics belongs to the number after it ("5−32" moves
        // "−32" on when the line must be cut).
        return isMathMinus(item);
    }
    // The ASCII ones join words too ("A-1"); the minus, plus-minus and full-width signs are signs after a letter too.
    const bool ascii = item.codePoint < 0x80;
    return !ascii || (before.flags & (kBlank | kWide)) != 0 || opens(before) || isCurrency(before.codePoint)
        || isSign(before.codePoint);
}

// The first item of the number that ends `line`: its digits, the separators between two of them (a separator that
// ends the line belongs to it when the overflowing character is a digit) and the signs before it. When the line
// ends with signs and the overflowing character is a digit, the number starts with those signs. The line's size
// when the line does not end with a number.
std::size_t LineBreakRule::numberStart(const Item* line, std::size_t count, const Item& overflowing) const
{
    std::size_t start = count;
    for (std::size_t k = count; k > 0; --k) {
        const Item& item = line[k - 1];
        if (isDigit(item)) {
            start = k - 1;
            continue;
        }
        const Item& after = k < count ? line[k] : overflowing;
        if (!isSeparator(item) || k < 2 || !isDigit(line[k - 2]) || !isDigit(after)) {
            break;
        }
    }
    if (start == count && !isDigit(overflowing)) {
        return start;
    }
    while (start > 0 && isLeadingSign(line, start - 1)) {
        --start;
    }
    return start;
}

bool LineBreakRule::insideNumber(const Item* line, std::size_t count, std::size_t kept, const Item& overflowing) const
{
    const Item& last = line[kept - 1];
    const Item& next = kept < count ? line[kept] : overflowing;
    if (isDigit(next)) {
        // Between two digits (full-width digits are wide), after a separator or a dash between two ("1856-1900";
        // not after a CJK character between two numbers: "２０２６年" / "１２月"), or after the sign the number opens
        // with.
        return isDigit(last)
            || ((last.flags & kBlank) == 0 && ((last.flags & kWide) == 0 || isSeparator(last)) && kept >= 2
                && isDigit(line[kept - 2]))
            || isLeadingSign(line, kept - 1);
    }
    // Before a separator that goes on with a digit (or with what does not fit yet): "１２" / "．５".
    return isDigit(last) && isSeparator(next)
        && (kept + 1 < count        ? isDigit(line[kept + 1])
                : kept + 1 == count ? isDigit(overflowing)
                                    : true);
}

bool LineBreakRule::startsWithNumber(const std::vector<Item>& items) const
{
    for (const Item& item : items) {
        if (isDigit(item)) {
            return true;
        }
        if ((item.flags & kPicture) != 0 || !(opens(item) || isCurrency(item.codePoint) || isSign(item.codePoint))) {
            return false;
        }
    }
    return false;
}

LineBreakRule::Break LineBreakRule::breakBefore(const Item* line, std::size_t count, const Item& overflowing,
                                                bool hangFits, bool preformatted) const
{
    Break result;
    const bool blank = (overflowing.flags & kBlank) != 0;
    if (blank && !opensBeforeBlanks(line, count)) {
        result.kept = count;
        result.nextElement = overflowing.element + 1;
        return result;
    }
    if (count == 0) {
        result.overflowStays = true;
        result.nextElement = overflowing.element + 1;
        return result;
    }
    result.kept = count;
    result.nextElement = overflowing.element;
    // Try the places between two items from the line's end backwards: after item j, before `next`.
    for (std::size_t kept = count; kept > 0; --kept) {
        const Item& last = line[kept - 1];
        const Item& next = kept < count ? line[kept] : overflowing;
        if (last.flags == 0 && (last.codePoint | 0x20) - 'a' < 26
            && (next.flags & (kWide | kPicture | kHalfwidthKana)) == 0) {
            continue; // after an ASCII letter that no wide character follows (inside most words): no boundary
        }
        const bool boundary = (last.flags & (kWordEnd | kWide | kPicture | kHalfwidthKana)) != 0
            || (next.flags & (kWide | kPicture | kHalfwidthKana)) != 0
            || (joinsWordsAfterDash(line, kept, next) && !opens(line[kept - 2]))
            || (!preformatted && joinsWordsAfterHyphen(line, count, kept, overflowing));
        // (No place lies inside a number unless a digit stands on one side of it.)
        if (!boundary || isSoundMark(next) || (next.flags & kBlank) != 0 || closes(next) || opens(last)
            || ((isDigit(last) || isDigit(next)) && insideNumber(line, count, kept, overflowing))
            || (isMathMinus(next) && isLetterOrDigit(last)) || (isMathMinus(last) && isLetterOrDigit(next))
            || ((last.flags & kBlank) != 0 && opensBeforeBlanks(line, kept))) {
            continue;
        }
        result.kept = kept;
        result.nextElement = next.element;
        return result;
    }
    if (blank) {
        // A blank that does not fit after an opening mark, with no place before the mark: it is dropped all the same.
        result.nextElement = overflowing.element + 1;
        return result;
    }
    // No place to break: a word longer than the line is cut. Never between two digits of a number the line ends
    // with when the overflowing character goes on with it (a digit) or follows it (a mark): the number moves whole
    // to the next line when something stands before it, together with the opening marks right before it when
    // something stands before those; a number that fills the line from its start (after opening marks only) stays
    // whole and the mark starts the next line (or hangs, where it may and the page holds it). Only a number wider than
    // the whole line is cut (at the overflowing digit), and a full-width one where it may not stay whole.
    const std::size_t number = numberStart(line, count, overflowing);
    if (number < count && (isDigit(overflowing) || isMark(overflowing))) {
        std::size_t kept = number;
        while (kept > 0 && opens(line[kept - 1])) {
            --kept;
        }
        const bool mayHang = hangFits && (overflowing.flags & kPicture) == 0 && mayNotStartLine(overflowing);
        // A full-width number is CJK text: where nothing but opening marks stands before it and no closing mark may
        // hang after it, it is cut as CJK text is (below) rather than a line end with an opening mark or start with
        // a closing one.
        const Item* const digit = std::find_if(line + number, line + count, isDigit);
        const bool fullWidth = ((digit != line + count ? *digit : overflowing).flags & kWide) != 0;
        if (kept > 0 || mayHang || !fullWidth) {
            // Opening marks that start the line stay with their number while a closing mark may hang after it; else
            // they stay alone rather than the number be cut.
            kept = kept > 0 || mayHang ? kept : number;
            if (kept > 0) {
                result.kept = kept;
                result.nextElement = line[kept].element;
            } else if (mayHang) {
                result.overflowStays = true;
                result.nextElement = overflowing.element + 1;
            }
            return result;
        }
    }
    // A mark that ends words ("." after a heading's last word) takes the character before it along rather than
    // start the next line alone.
    if ((overflowing.flags & kWordEnd) != 0 || closes(overflowing)) {
        // A closing mark may hang past the line's end where the page still holds it.
        const bool mayHang = hangFits && (overflowing.flags & kPicture) == 0 && mayNotStartLine(overflowing);
        // Rather where no opening mark ends the line ("ab" / "“c." before "ab“" / "c."); where the mark may not hang,
        // a second pass breaks after one all the same rather than the mark start the next line. Not for an ASCII
        // closing bracket: it rather starts the next line than leave the opening one alone on this ("(x" / ")", not
        // "(" / "x)").
        const bool asciiBracket = (overflowing.flags & kWordEnd) == 0 && !mayNotStartLine(overflowing);
        const int passes = mayHang || asciiBracket ? 1 : 2;
        for (int pass = 0; pass < passes; ++pass) {
            const bool afterOpening = pass == 1;
            for (std::size_t kept = count - 1; kept > 0; --kept) {
                const Item& next = line[kept];
                const Item& last = line[kept - 1];
                // Never inside a number of narrow digits the marks close ("(9081)" before ","): it stays whole, as
                // when the mark follows its last digit (above). A full-width number is cut as CJK text.
                const bool narrowDigit = (isDigit(last) && (last.flags & kWide) == 0)
                    || (isDigit(next) && (next.flags & kWide) == 0);
                if ((next.flags & (kWordEnd | kPicture)) == 0 && !closes(next) && (afterOpening || !opens(last))
                    && !(narrowDigit && insideNumber(line, count, kept, overflowing))) {
                    result.kept = kept;
                    result.nextElement = next.element;
                    return result;
                }
            }
        }
        // Nothing before it can go along without breaking the rule elsewhere (the line holds one character, or
        // only marks after its first, or an opening mark and what it opens): the mark hangs rather than start the
        // next line.
        if (mayHang) {
            result.overflowStays = true;
            result.nextElement = overflowing.element + 1;
        }
        return result;
    }
    // A word longer than the line is cut before the overflowing character, but not after an opening mark: the marks
    // that end the line move on with what they open ("exclaimed—" / "“No!"), unless nothing else stands on it.
    std::size_t kept = count;
    while (kept > 0 && opens(line[kept - 1])) {
        --kept;
    }
    if (kept > 0 && kept < count) {
        result.kept = kept;
        result.nextElement = line[kept].element;
    }
    return result;
}
