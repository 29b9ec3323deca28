#ifndef READCORE_ENGINE_FOUNDATION_TEXT_LINEBREAKRULE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_LINEBREAKRULE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Where a line that ran out of room breaks. The engine's pagination and the page layout both break their lines
// with this one rule, so that every line the layout shows starts where pagination started it.
//
// A line is the list of the characters and pictures placed on it (items), in order, each with its element index
// in the paragraph. When the next character (the overflowing one) does not fit, breakBefore() tells how many
// items stay on the line and where the next line starts:
//   - a blank that does not fit ends the line and is dropped;
//   - on an empty line the character stays, alone (a line always advances);
//   - otherwise the line breaks at the last place, going back from its end, that lies after a word end (a blank, one of
//     . , ! ? : ;), after an em dash between two words ("ago—" / "never"), after a hyphen between two letters of a
//     compound word ("Sub-Sub-" / "Librarian"; not after a one-letter prefix, "a-whaling", nor in preformatted text,
//     nor in a command's option or an address: see joinsWordsAfterHyphen() in the source), after or before a wide
//     (CJK) character or a halfwidth katakana or
//     mark (narrow, but Japanese text all the same; never before a halfwidth sound mark, which belongs to the kana
//     before it), or after a picture, as long as the next line does not start with a blank or a character that may not
//     begin a line (or an ASCII closing bracket ) ] }), and the line does not end with an opening mark (a character
//     that may not end a line, one of the ASCII opening brackets ( [ {, or « ‹ „), nor with such a mark and the blanks
//     after it ("( foo )", "{ \"a\": 1 }": a blank after the mark that does not fit is no place to break either). So a
//     Latin word moves whole with the punctuation that touches it, a closing mark that does not fit pulls the character
//     before it along, and an opening mark moves on with what it opens (where no place lies before the mark, the line
//     breaks after its blanks, or drops the blank that does not fit). No line breaks inside a number: between two of
//     its digits (full-width digits are wide), before or after a separator between two (the "," of "100,000", the "."
//     of "3.15", the "/" of "1/2", the Arabic decimal and thousands separators, the full-width ones), nor between the
//     number and the plus, minus or currency sign it starts with ("−12.5", "£1,000"; see isLeadingSign()); nor on
//     either side of a minus sign of mathematics (U+2212, U+2213) between letters or digits ("x5−32", "2−x");
//   - when there is no such place, the overflowing character starts the next line, with the opening marks the line
//     ends with when anything else stands on it (a word longer than the line is cut before "“No!", not after its
//     "“"); when it is a mark that ends words or a closing mark, the last character before it that may begin a
//     line, and follows no opening mark, starts the next line with it instead (a word longer than the line is cut
//     before its last letter, not before its full stop; after an opening mark only where nothing else may, and
//     never for an ASCII closing bracket, which then starts the next line itself: "(x" / ")", not "(" / "x)");
//   - but no line breaks inside a number the line ends with (its signs included) when the overflowing character
//     is a digit of it or a mark after it ("1835." , "(1856-1900)", "−12.5") and there is no such place: the
//     number starts the next line when something stands before it (with the opening marks and brackets right
//     before it, unless nothing stands before those; a plus, hyphen-minus or plus-minus sign that starts the line
//     after a digit, kAfterDigit, stays behind: "-" / "1844" rather than "-184" / "4"); a number that starts the line
//     stays whole and a mark after it starts the next line (or hangs as below). Only a number wider than the whole
//     line, its signs included, is cut, at its overflowing digit. Digits are the decimal digits of every script
//     (Unicode's Nd: ASCII, Arabic-Indic, Devanagari, Thai, full-width, ...). A full-width number is CJK text, though:
//     where only opening marks stand before it and a closing mark after it may not hang, it is cut as CJK text is (the
//     closing mark takes its last digit along) rather than a line end with an opening mark or start with a closing one.
//     A CJK character between two numbers ("２０２６年１２月") joins neither: a line may break after it;
//   - when that finds no character either (a line that holds one CJK character, on a narrow page or in large
//     text), a character that may not begin a line (not an ASCII closing bracket) hangs: it stays on this line, past
//     its end, as long as the caller says it still lies within the page there (`hangFits`). Only then does anything
//     cross the line's end, and only that one character: the next line starts after it. When it would not fit, it
//     starts the next line.
//
// Thread-safety: immutable after construction; any thread may use it.
class LineBreakRule
{
public:
    // What the rule knows of one character or picture.
    struct Item
    {
        int32_t element = 0; // its element index in the paragraph
        uint32_t codePoint = 0; // 0 for a picture
        uint8_t flags = 0; // (the plain-run layout writes items whole: the three bytes after it are zeroed)
        int32_t width = 0; // the room it takes, for callers that lay the moved items out again
    };
    static constexpr uint8_t kBlank = 1;
    static constexpr uint8_t kWordEnd = 2; // a blank or one of . , ! ? : ;
    static constexpr uint8_t kWide = 4;
    static constexpr uint8_t kPicture = 8;
    static constexpr uint8_t kHalfwidthKana = 16; // U+FF61..U+FF9F: halfwidth katakana, sound marks and CJK marks
    // Set by the caller on a line's first item: a plus, hyphen-minus or plus-minus sign (ASCII, Latin-1, full-width)
    // right after a digit that ended the line above (the "-" of "1770-1844", the "±" of "5±2"), which joins that
    // number and signs no number of its own (joinsNumberBefore()). Styles may stand between the two; nothing else.
    static constexpr uint8_t kAfterDigit = 32;

    // The flags of the ASCII characters, by character: a space is a blank that ends a word, and . , ! ? : ; end
    // words.
    static constexpr std::array<uint8_t, 128> kAsciiFlags = [] {
        std::array<uint8_t, 128> flags {};
        flags[' '] = kBlank | kWordEnd;
        for (const char mark : {'.', ',', '!', '?', ':', ';'}) {
            flags[static_cast<uint8_t>(mark)] = kWordEnd;
        }
        return flags;
    }();

    // The outcome for one overflowing character.
    struct Break
    {
        std::size_t kept = 0; // items that stay on the line (the first `kept`)
        int32_t nextElement = 0; // the element the next line starts with
        // The overflowing character stays on this line: alone on an empty line, or hanging past the end of a line
        // that holds something (`kept` is then the whole line).
        bool overflowStays = false;
    };

    // No characters are barred from either end of a line.
    LineBreakRule() = default;
    // `noLineStart` and `noLineEnd`: characters (UTF-8, one each) that may not begin and may not end a line;
    // entries that are not one well-formed character are ignored.
    LineBreakRule(const std::vector<std::string>& noLineStart, const std::vector<std::string>& noLineEnd);

    // The item of a character: `utf8` is its UTF-8 form, `wide` whether it takes a cell of the font size
    // (UnicodeUtil::isWideCharacter).
    static Item character(int32_t element, std::string_view utf8, bool wide, int32_t width = 0);
    // The same for a character whose codePointOf() the caller knows. Inline: the line breaking makes one item per
    // character of a book.
    static Item character(int32_t element, uint32_t codePoint, bool wide, int32_t width)
    {
        Item item;
        item.element = element;
        item.codePoint = codePoint;
        item.width = width;
        if (codePoint < kAsciiFlags.size()) {
            item.flags = kAsciiFlags[codePoint];
        } else if (codePoint >= 0xFF61 && codePoint <= 0xFF9F) {
            item.flags = kHalfwidthKana;
        }
        if (wide) {
            item.flags |= kWide;
        }
        return item;
    }
    static Item picture(int32_t element, int32_t width = 0);
    // Whether `item`, standing right after `before`, is a plus, hyphen-minus or plus-minus sign after a digit (not the
    // minus sign of mathematics): when it starts a line, it carries kAfterDigit.
    static bool joinsNumberBefore(const Item& item, const Item& before);
    // Marks the first item of the line a break after the first `kept` items of `line` opens (the item after them,
    // or `overflowing` when they are the whole line) with kAfterDigit where it joins the number the kept items end
    // with: for callers that keep the line's items, and those of the next, in one list.
    static void markAfterDigit(std::vector<Item>* line, std::size_t kept, Item* overflowing);
    // The code point of the first character of `utf8`; 0 for an empty or malformed text.
    static uint32_t codePointOf(std::string_view utf8);

    // Where the line `line` breaks when `overflowing` does not fit after it. `hangFits`: left on this line,
    // `overflowing` would still lie within the page (the margin past the line's end holds it), so that it may hang
    // there when nothing else keeps it from starting a line. `preformatted`: the line is one of preformatted text
    // (code), where a hyphen between two letters joins the two ("a-b", "--dry-run") rather than two words.
    Break breakBefore(const std::vector<Item>& line, const Item& overflowing, bool hangFits = false,
                      bool preformatted = false) const
    {
        return breakBefore(line.data(), line.size(), overflowing, hangFits, preformatted);
    }
    // The same for the line of the `count` items from `line` on.
    Break breakBefore(const Item* line, std::size_t count, const Item& overflowing, bool hangFits = false,
                      bool preformatted = false) const;

    bool mayNotStartLine(const Item& item) const
    {
        return item.codePoint < 0x80 ? hasAscii(m_asciiNoLineStart, item.codePoint)
                                     : has(m_wideNoLineStart, m_noLineStart, item.codePoint);
    }
    bool mayNotEndLine(const Item& item) const
    {
        return item.codePoint < 0x80 ? hasAscii(m_asciiNoLineEnd, item.codePoint)
                                     : has(m_wideNoLineEnd, m_noLineEnd, item.codePoint);
    }
    // Whether `items` holds something and nothing but opening marks (characters that may not end a line, and the
    // ASCII opening brackets) and blanks after them ("( ", "“ "). A paragraph's first line that holds only such marks
    // when the next character does not fit after them gives up its first-line indent for them, as it does for a
    // first character that does not fit after it: otherwise the marks would stand alone on the line, apart from what
    // they open, though the two fit a line.
    bool opensOnly(const std::vector<Item>& items) const { return opensOnly(items.data(), items.size()); }
    // The same for the `count` items from `items` on.
    bool opensOnly(const Item* items, std::size_t count) const;
    // Whether a line that starts with `items` starts with a number, after the opening brackets and signs before
    // it: a line ends before it where the number moved on whole (or, wider than a line, was cut), not inside a
    // word, so a page that ends there takes no hyphen.
    bool startsWithNumber(const std::vector<Item>& items) const;

private:
    // A mark that follows what it stands after: one that ends words, may not begin a line, or is ASCII punctuation
    // other than an opening bracket.
    bool isMark(const Item& item) const;
    // An opening mark: a character that may not end a line, an ASCII opening bracket ( [ {, or an opening guillemet
    // or low quotation mark « ‹ „. It moves on with what it opens, a word or a number.
    bool opens(const Item& item) const
    {
        const uint32_t c = item.codePoint;
        return mayNotEndLine(item) || c == '(' || c == '[' || c == '{' || c == 0xAB || c == 0x2039 || c == 0x201E;
    }
    // A closing mark: a character that may not begin a line, or an ASCII closing bracket ) ] }. It stays with what it
    // closes. (Only the first may hang past a line's end.)
    bool closes(const Item& item) const
    {
        return mayNotStartLine(item) || item.codePoint == ')' || item.codePoint == ']' || item.codePoint == '}';
    }
    // Whether the first `count` items of `line` end with an opening mark and the blanks after it (one at least when
    // the caller asks at a place after a blank): no line breaks after such blanks where it may break before the mark.
    bool opensBeforeBlanks(const Item* line, std::size_t count) const
    {
        while (count > 0 && (line[count - 1].flags & kBlank) != 0) {
            --count;
        }
        return count > 0 && opens(line[count - 1]);
    }
    // Whether line[k] is a plus, minus or currency sign the number right after it starts with.
    bool isLeadingSign(const Item* line, std::size_t k) const;
    // The first item of the number the `count` items of `line` end with (or that the overflowing digit starts), its
    // signs included; `count` when there is none.
    std::size_t numberStart(const Item* line, std::size_t count, const Item& overflowing) const;
    // Whether the place after the first `kept` of the `count` items of `line` lies inside a number.
    bool insideNumber(const Item* line, std::size_t count, std::size_t kept, const Item& overflowing) const;
    static std::vector<uint32_t> codePoints(const std::vector<std::string>& characters);
    // The ASCII characters of `codePoints`, one bit each by code point; and whether `bits` holds ASCII `codePoint`.
    using AsciiBits = std::array<uint64_t, 2>;
    static AsciiBits asciiBits(const std::vector<uint32_t>& codePoints);
    static bool hasAscii(const AsciiBits& bits, uint32_t codePoint)
    {
        return (bits[codePoint >> 6] >> (codePoint & 63) & 1) != 0;
    }
    static bool contains(const std::vector<uint32_t>& sorted, uint32_t codePoint);
    // The characters of a list below U+10000, one bit each by code point, in blocks of 256 code points: the block of
    // the code points whose high byte is h is blocks[blockOf[h] - 1], and a blockOf of 0 names no block (none of the
    // characters is there).
    struct BmpBits
    {
        std::array<uint16_t, 256> blockOf {};
        std::vector<std::array<uint64_t, 4>> blocks;
    };
    static BmpBits bmpBits(const std::vector<uint32_t>& codePoints);
    // Whether `codePoint` (not ASCII) is one of `sorted`, whose characters below U+10000 `bits` holds.
    static bool has(const BmpBits& bits, const std::vector<uint32_t>& sorted, uint32_t codePoint)
    {
        if (codePoint >= 0x10000) {
            return contains(sorted, codePoint);
        }
        const uint16_t block = bits.blockOf[codePoint >> 8];
        return block != 0 && (bits.blocks[block - 1u][(codePoint >> 6) & 3] >> (codePoint & 63) & 1) != 0;
    }

    std::vector<uint32_t> m_noLineStart; // sorted
    std::vector<uint32_t> m_noLineEnd; // sorted
    // Their ASCII characters again, one bit each: most characters a line breaks at are ASCII.
    AsciiBits m_asciiNoLineStart {};
    AsciiBits m_asciiNoLineEnd {};
    // And those below U+10000 (CJK punctuation, quotes, dashes), one bit each, rather than searched for.
    BmpBits m_wideNoLineStart;
    BmpBits m_wideNoLineEnd;
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_LINEBREAKRULE_H
