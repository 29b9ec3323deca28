/*
 * Tests BidiOrder by working each line through the whole path: the UTF-8 text is decoded to code
 * points, each point is classed with classOf, the paragraph level is taken from the case or from
 * the first strong class, levelsOf gives a level per character, and visualOrder gives the indices
 * in left-to-right display order. Characters at odd levels are replaced by their mirror when they
 * have one, and the result is compared with the line as written left to right. A second test
 * checks classOf on code points and on their UTF-8 forms, and mayHoldRightToLeft.
 */
#include "engine/foundation/base/BidiOrder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/UnicodeUtil.h"

namespace {

// The code points of a UTF-8 text (well-formed).
std::vector<uint32_t> codesOf(const std::string& text)
{
    std::vector<uint32_t> codes;
    // Steps one whole sequence at a time, so the text must be well-formed; the validity flag is
    // not checked.
    for (std::size_t i = 0; i < text.size();) {
        bool valid = false;
        const std::size_t length = UnicodeUtil::utf8SequenceLength(text, i, &valid);
        const auto lead = static_cast<uint8_t>(text[i]);
        // Keeps the payload bits of the lead byte for its sequence length. For example, for C3 A9
        // ("é"), 0xC3 & 0x1F gives 3, and the loop below gives (3 << 6) | 0x29 = 0xE9.
        uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3Fu);
        }
        codes.push_back(code);
        i += length;
    }
    return codes;
}

// `text` as one line shows it from left to right, in a paragraph of level `base` (-1: the level of its first
// strong character), brackets at odd levels mirrored.
std::string shown(const std::string& text, int base)
{
    const std::vector<uint32_t> codes = codesOf(text);
    std::vector<BidiOrder::Class> classes;
    // With no strong character in the line, the level stays 0 (left to right); a given base skips
    // the search.
    uint8_t level = base < 0 ? 0 : static_cast<uint8_t>(base);
    bool found = base >= 0;
    for (const uint32_t code : codes) {
        classes.push_back(BidiOrder::classOf(code));
        // Only the first strong class counts; later ones do not change the paragraph level.
        if (!found && BidiOrder::isStrong(classes.back())) {
            level = BidiOrder::levelOfStrong(classes.back());
            found = true;
        }
    }
    // One level per code point, at the same index as in codes and classes.
    const std::vector<uint8_t> levels = BidiOrder::levelsOf(classes, level);
    std::string result;
    for (const int32_t index : BidiOrder::visualOrder(levels)) {
        const auto at = static_cast<std::size_t>(index);
        // Odd levels run right to left, so only their characters are mirrored; a zero from
        // mirrorOf keeps the character as it is.
        const uint32_t mirror = (levels[at] & 1) != 0 ? BidiOrder::mirrorOf(codes[at]) : 0;
        UnicodeUtil::appendUtf8(&result, mirror != 0 ? mirror : codes[at]);
    }
    return result;
}

TEST(BidiOrderTest, LinesShowInTheOrderOfTheirDirections)
{
    struct Case
    {
        const char* name;
        std::string text; // in reading order
        int base; // the paragraph's level; -1: from its first strong character
        std::string expected; // from left to right
    };
    // Expected strings hold the display order, so Hebrew and Arabic runs appear reversed while
    // digits keep their order.
    const Case cases[] = {
        {"left to right text is unchanged", "The sea, 2012 (calm).", -1, "The sea, 2012 (calm)."},
        {"CJK text is unchanged", "海上，二〇一二年。", -1, "海上，二〇一二年。"},
        {"a Hebrew line is reversed", "ספרים חדשים", -1, "םישדח םירפס"},
        {"a number in Hebrew keeps its order", "הוצאת הליקון ספרים 2012", -1, "2012 םירפס ןוקילה תאצוה"},
        {"a Hebrew phrase in English", "the word שלום עולם here", -1, "the word םלוע םולש here"},
        {"an English phrase in Hebrew", "ברשיון Creative Commons גרסה", -1, "הסרג Creative Commons ןוישרב"},
        {"a number with separators and a sign", "מחיר 1,500.25 ש״ח", -1, "ח״ש 1,500.25 ריחמ"},
        {"a terminator joins its number", "הנחה 20% היום", -1, "םויה 20% החנה"},
        {"a final full stop goes to the left", "ניתן לקרוא.", -1, ".אורקל ןתינ"},
        {"neutrals between two directions take the paragraph's", "abc - אבג", -1, "abc - גבא"},
        {"the same in a right-to-left paragraph", "abc - אבג", 1, "גבא - abc"},
        {"brackets at odd levels are mirrored", "שלום (עולם) טוב", -1, "בוט (םלוע) םולש"},
        {"Latin in brackets inside Hebrew", "ראו (see page) כאן", -1, "ןאכ (see page) ואר"},
        {"digits after Arabic letters", "صفحة 12 من 30", -1, "30 نم 12 ةحفص"},
        {"Arabic-Indic digits keep their order", "عام ٢٠١٢ هنا", -1, "انه ٢٠١٢ ماع"},
        {"Arabic marks stay with their letter", "حسنًا!", -1, "!اًنسح"},
        {"a right-to-left paragraph of English", "Hello world.", 1, ".Hello world"},
        {"trailing blanks stay at the paragraph's end", "abc אבג  ", -1, "abc גבא  "},
        {"a line of only digits", "2012", 1, "2012"},
        {"an empty line", "", -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.text, c.base), c.expected) << c.name;
    }
}

TEST(BidiOrderTest, ClassesOfCharacters)
{
    struct Case
    {
        uint32_t code;
        BidiOrder::Class expected;
    };
    const Case cases[] = {
        {'a', BidiOrder::kL},      {0x05D0, BidiOrder::kR},  {0x0627, BidiOrder::kAL}, {'7', BidiOrder::kEN},
        {0x0663, BidiOrder::kAN},  {'-', BidiOrder::kES},    {'%', BidiOrder::kET},    {',', BidiOrder::kCS},
        {0x064B, BidiOrder::kNSM}, {0x200D, BidiOrder::kBN}, {' ', BidiOrder::kWS},    {'(', BidiOrder::kON},
        {0x4E2D, BidiOrder::kL},   {0xFEFB, BidiOrder::kAL}, {0xFB2B, BidiOrder::kR},  {0x3002, BidiOrder::kON},
    };
    for (const Case& c : cases) {
        // The code-point and UTF-8 overloads of classOf must agree for every case.
        EXPECT_EQ(BidiOrder::classOf(c.code), c.expected) << std::hex << c.code;
        std::string utf8;
        UnicodeUtil::appendUtf8(&utf8, c.code);
        EXPECT_EQ(BidiOrder::classOf(utf8), c.expected) << std::hex << c.code;
        // The quick test finds every character that runs right to left, and passes over the others.
        const bool rightToLeft = c.expected == BidiOrder::kR || c.expected == BidiOrder::kAL
            || c.expected == BidiOrder::kAN || (c.expected == BidiOrder::kNSM && c.code >= 0x0590);
        // The leading "x" checks that a right-to-left character is still found after a
        // left-to-right one.
        EXPECT_EQ(BidiOrder::mayHoldRightToLeft("x" + utf8), rightToLeft) << std::hex << c.code;
    }
    // A lone lead byte with its continuation cut off is classed as a boundary neutral.
    EXPECT_EQ(BidiOrder::classOf(std::string("\xD7")), BidiOrder::kBN) << "a character cut off";
    // Curly quotes and an em dash are multibyte but not right to left, so the quick test must pass
    // over them.
    EXPECT_FALSE(BidiOrder::mayHoldRightToLeft("\xE2\x80\x9C"
                                               "quoted\xE2\x80\x9D \xE2\x80\x94 dash"));
}

} // namespace
