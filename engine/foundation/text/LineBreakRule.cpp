#include "engine/foundation/text/LineBreakRule.h"

#include <algorithm>

namespace {

// A digit of a number: ASCII, Arabic-Indic or extended Arabic-Indic (Persian, Urdu).
bool isDigit(const LineBreakRule::Item& item)
{
    const uint32_t c = item.codePoint;
    return ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
        && (item.flags & LineBreakRule::kPicture) == 0;
}

// A character between two digits that keeps them one number: "100,000", "3.15", "10:30".
bool isSeparator(const LineBreakRule::Item& item)
{
    return (item.flags & (LineBreakRule::kWordEnd | LineBreakRule::kBlank | LineBreakRule::kWide))
        == LineBreakRule::kWordEnd;
}

// The first item of the number that ends `line` (its digits and the separators between two of them; a separator
// that ends the line belongs to it when the overflowing character is a digit); the line's size when the line
// does not end with a number.
std::size_t numberStart(const std::vector<LineBreakRule::Item>& line, const LineBreakRule::Item& overflowing)
{
    std::size_t start = line.size();
    for (std::size_t k = line.size(); k > 0; --k) {
        const LineBreakRule::Item& item = line[k - 1];
        if (isDigit(item)) {
            start = k - 1;
            continue;
        }
        const LineBreakRule::Item& after = k < line.size() ? line[k] : overflowing;
        if (!isSeparator(item) || k < 2 || !isDigit(line[k - 2]) || !isDigit(after)) {
            break;
        }
    }
    return start;
}

// The halfwidth voiced and semi-voiced sound marks: they stand after the kana they mark, which no line leaves.
bool isSoundMark(const LineBreakRule::Item& item)
{
    return item.codePoint == 0xFF9E || item.codePoint == 0xFF9F;
}

bool contains(const std::vector<uint32_t>& sorted, uint32_t codePoint)
{
    return codePoint != 0 && std::binary_search(sorted.begin(), sorted.end(), codePoint);
}

} // namespace

LineBreakRule::LineBreakRule(const std::vector<std::string>& noLineStart, const std::vector<std::string>& noLineEnd)
    : m_noLineStart(codePoints(noLineStart))
    , m_noLineEnd(codePoints(noLineEnd))
{ }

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

bool LineBreakRule::mayNotStartLine(const Item& item) const
{
    return contains(m_noLineStart, item.codePoint);
}

bool LineBreakRule::mayNotEndLine(const Item& item) const
{
    return contains(m_noLineEnd, item.codePoint);
}

LineBreakRule::Break LineBreakRule::breakBefore(const std::vector<Item>& line, const Item& overflowing,
                                                bool hangFits) const
{
    Break result;
    const std::size_t count = line.size();
    if ((overflowing.flags & kBlank) != 0) {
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
        const bool boundary = (last.flags & (kWordEnd | kWide | kPicture | kHalfwidthKana)) != 0
            || (next.flags & (kWide | kPicture | kHalfwidthKana)) != 0;
        // A separator between two digits ("100,000", "3.15") is no word end: the number stays whole.
        const bool inNumber = (last.flags & kBlank) == 0 && kept >= 2 && isDigit(line[kept - 2]) && isDigit(next);
        if (!boundary || inNumber || isSoundMark(next) || (next.flags & kBlank) != 0 || mayNotStartLine(next)
            || mayNotEndLine(last)) {
            continue;
        }
        result.kept = kept;
        result.nextElement = next.element;
        return result;
    }
    // No place to break: a word longer than the line is cut. Never between two digits of a number the line ends
    // with when the overflowing character goes on with it (a digit) or follows it (a mark): the number moves whole
    // to the next line when something stands before it, together with the opening marks right before it when
    // something stands before those; a number that fills the line from its start stays whole and the mark starts
    // the next line (or hangs, where it may and the page holds it). Only a number wider than the whole line is cut
    // (at the overflowing digit).
    const std::size_t number = numberStart(line, overflowing);
    if (number < count && (isDigit(overflowing) || isMark(overflowing))) {
        const auto opens = [this](const Item& item) {
            return mayNotEndLine(item) || item.codePoint == '(' || item.codePoint == '[' || item.codePoint == '{';
        };
        std::size_t kept = number;
        while (kept > 0 && opens(line[kept - 1])) {
            --kept;
        }
        kept = kept > 0 ? kept : number;
        if (kept > 0) {
            result.kept = kept;
            result.nextElement = line[kept].element;
        } else if (hangFits && (overflowing.flags & kPicture) == 0 && mayNotStartLine(overflowing)) {
            result.overflowStays = true;
            result.nextElement = overflowing.element + 1;
        }
        return result;
    }
    // A mark that ends words ("." after a heading's last word) takes the character before it along rather than
    // start the next line alone.
    if ((overflowing.flags & kWordEnd) != 0 || mayNotStartLine(overflowing)) {
        // A closing mark may hang past the line's end where the page still holds it.
        const bool mayHang = hangFits && (overflowing.flags & kPicture) == 0 && mayNotStartLine(overflowing);
        for (std::size_t kept = count - 1; kept > 0; --kept) {
            const Item& next = line[kept];
            if ((next.flags & (kWordEnd | kPicture)) == 0 && !mayNotStartLine(next)
                && !(mayHang && mayNotEndLine(line[kept - 1]))) {
                result.kept = kept;
                result.nextElement = next.element;
                return result;
            }
        }
        // Nothing before it can go along without breaking the rule elsewhere (the line holds one character, or
        // only marks after its first, or an opening mark and what it opens): the mark hangs rather than start the
        // next line.
        if (mayHang) {
            result.overflowStays = true;
            result.nextElement = overflowing.element + 1;
        }
    }
    return result;
}
