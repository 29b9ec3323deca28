#include "engine/foundation/text/LineBreakRule.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/UnicodeUtil.h"

namespace {

// A line written as text, one item per character from element 2 on; '#' stands for a picture.
std::vector<LineBreakRule::Item> itemsOf(const std::string& text)
{
    std::vector<LineBreakRule::Item> items;
    int32_t element = 2;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character = text.substr(i, size);
        items.push_back(character == "#"
                            ? LineBreakRule::picture(element)
                            : LineBreakRule::character(element, character, UnicodeUtil::isWideCharacter(character)));
        ++element;
        i += size;
    }
    return items;
}

// The text of the first `count` items of `text`.
std::string firstCharacters(const std::string& text, std::size_t count)
{
    std::size_t i = 0;
    for (; i < text.size() && count > 0; --count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return text.substr(0, i);
}

TEST(LineBreakRuleTest, BreaksWhereBothLayoutsBreak)
{
    // The reader's kind of lists: closing marks may not begin a line, opening marks may not end one.
    const LineBreakRule rule({"，", "。", "”", "｣", "）"}, {"“", "「", "｢", "（"});
    const struct
    {
        const char* name;
        std::string line;
        std::string overflowing;
        std::string kept; // what stays on the line
        bool overflowStays;
        bool hangFits = true; // the page holds the overflowing character past the line's end
        bool afterDigit = false; // the line's first character follows a digit that ended the line above
        bool preformatted = false; // a line of preformatted text
    } cases[] = {
        {"a word moves whole after the blank", "against your coming", "s", "against your ", false},
        {"a line ending with a comma and a blank keeps both", "Michael, and Raphael, ", "c", "Michael, and Raphael, ",
         false},
        {"an overflowing blank is dropped", "Michael, and Raphael,", " ", "Michael, and Raphael,", false},
        {"an overflowing comma takes its word along", "against your coming", ",", "against your ", false},
        {"a word after a full stop", "the end.Next", "x", "the end.", false},
        {"one word fills the line", "abcdefghij", "k", "abcdefghij", false},
        {"a short line moves its partial word too (a heading at a narrow width)", "ab cd", "e", "ab ", false},
        {"an empty line keeps the character", "", "W", "", true},
        {"a Latin word after CJK text", "中中中中中中ab", "c", "中中中中中中", false},
        {"a picture ends a word", "abc #defg", "h", "abc #", false},
        {"CJK breaks before the overflowing character", "中中中中中中", "中", "中中中中中中", false},
        {"a closing mark pulls one character along", "中中中中中国", "，", "中中中中中", false},
        {"two closing marks pull one character along", "中中中中国。", "”", "中中中中", false},
        {"an opening mark moves with what it opens", "中中中中中「", "中", "中中中中中", false},
        {"an opening quote after a colon moves on", "中中中中曰：“", "中", "中中中中曰：", false},
        {"a number keeps its thousands separator", "cost 100,", "0", "cost ", false},
        {"a number keeps its decimal point", "Fig. 3.", "1", "Fig. ", false},
        {"a comma before a digit after a word still ends the word", "items,", "2", "items,", false},
        {"a full stop takes the last letter of a word longer than the line along", "Chapter", ".", "Chapte", false},
        // A narrow page or large text: a line holds one CJK character. A closing mark hangs past its end rather
        // than start the next line, as long as the page holds it there; only then does it start the next line.
        {"a closing mark after a line's only character hangs", "中", "。", "中", true},
        {"a closing mark starts the next line where the page would not hold it", "中", "。", "中", false, false},
        {"a closing mark after a mark that closed the only character hangs", "中。", "”", "中。", true},
        {"an opening mark keeps what it opens and the closing mark hangs", "「中", "。", "「中", true},
        {"without room to hang, the opening mark is left behind", "「中", "。", "「", false, false},
        {"a character that may begin a line never hangs", "中", "中", "中", false},
        {"a comma too", "Chapter", ",", "Chapte", false},
        // An em dash between two words is a place to break after, as a blank is; not after a blank or another dash,
        // nor before a quote or a bracket, nor inside a number.
        {"a line breaks after an em dash between two words", "Some years ago—neve", "r", "Some years ago—", false},
        {"after the last of several", "then—so—the", "y", "then—so—", false},
        {"rather than at a blank before it", "how long precisely—hav", "i", "how long precisely—", false},
        {"not after a dash that follows a blank", "he said —neve", "r", "he said ", false},
        {"nor after one that follows an opening mark", "he said “—neve", "r", "he said ", false},
        {"not between two dashes", "ab——cd", "e", "ab——cd", false},
        {"not before an opening quote", "said—“Nev", "e", "said—“Nev", false},
        {"not inside a range of years", "in 1835—184", "0", "in ", false},
        // So is a hyphen between two letters of a compound word; not after a blank, another hyphen or a digit, nor
        // before a digit or what is no letter, nor in a command's option or an address, nor in preformatted text.
        {"a line breaks after a hyphen between two letters", "EXTRACTS (Supplied by a Sub-Sub-Libr", "a",
         "EXTRACTS (Supplied by a Sub-Sub-", false},
        {"before the overflowing letter", "a sea-", "c", "a sea-", false},
        {"a compound longer than the line breaks at its hyphen", "well-know", "n", "well-", false},
        {"after a U+2010 hyphen", "a well‐kno", "w", "a well‐", false},
        {"after a hyphen between accented letters", "a café-bà", "r", "a café-", false},
        {"not after a one-letter prefix", "a a-whal", "i", "a ", false},
        {"nor a capital one", "an X-ra", "y", "an ", false},
        {"nor one after a bracket", "(e-mai", "l", "(e-mai", false},
        {"nor a one-letter part after a hyphen", "a Jack-o-lan", "t", "a Jack-", false},
        {"a one-letter prefix alone on the line stays with its word", "e-mai", "l", "e-mai", false},
        {"not after a hyphen that follows a blank", "word -nex", "t", "word ", false},
        {"not in an option after two hyphens", "use --widt", "h", "use ", false},
        {"not between two hyphens", "x ab--cd", "e", "x ", false},
        {"not in an option that holds a hyphen between letters", "run --dry-ru", "n", "run ", false},
        {"nor in one after a bracket", "use (-no-colo", "r", "use ", false},
        {"not before a digit", "see x-", "1", "see ", false},
        {"not after a digit", "type A1-bo", "x", "type ", false},
        {"not before a quote", "a re-“", "e", "a ", false},
        {"not in an address with an at sign before the hyphen", "to me@my-sit", "e", "to ", false},
        {"nor with one after it", "to first-name@", "x", "to ", false},
        {"nor in a web address (its colon ends a word, as before)", "see http://my-sit", "e", "see http:", false},
        {"not in preformatted text", "a Sub-Sub-Libr", "a", "a ", false, true, false, true},
        {"nor in a word of it longer than the line", "well-know", "n", "well-know", false, true, false, true},
        // A word longer than the line is cut, but no opening mark ends the line where anything else may: the marks go
        // on with what they open. Alone on the line, they stay (what they open takes a line of its own).
        {"a word longer than the line is cut before the opening mark it ends with", "exclaimed—“", "N", "exclaimed—",
         false},
        {"before all the opening marks it ends with", "said““", "N", "said", false},
        {"an opening mark alone on the line stays", "“", "N", "“", false},
        {"opening marks alone on the line stay", "（“", "N", "（“", false},
        {"an opening mark alone before a CJK character stays", "（", "頁", "（", false},
        // The ASCII opening brackets are opening marks too, listed or not.
        {"a word longer than the line is cut before the bracket it ends with", "sir—(", "A", "sir—", false},
        {"a bracket before a CJK character moves on with it", "中中中中(", "本", "中中中中", false},
        {"a bracket alone before a CJK character stays", "(", "本", "(", false},
        // So are the guillemets and the low quotation mark; the ASCII closing brackets are closing marks, which do
        // not hang.
        {"a guillemet before a CJK character moves on with it", "ab «", "中", "ab ", false},
        {"a single guillemet too", "ab ‹", "中", "ab ", false},
        {"a word longer than the line is cut before its low quotation mark", "sir—„", "N", "sir—", false},
        {"a closing bracket after a word end does not start the line", "he said.", ")", "he ", false},
        {"a closing bracket takes the last letter along rather than hang", "said", ")", "sai", false},
        {"but leaves no opening bracket alone for it", "(x", ")", "(x", false},
        {"nor one before a CJK character", "[一", "]", "[一", false},
        // Nor do they end it with the blanks after them ("( foo )"), nor before a blank that does not fit; alone on
        // the line, or after a word they open inside, they stay.
        {"a bracket and the blank after it move on with the word", "ab ( ", "f", "ab ", false},
        {"a brace and the blanks after it too", "x = {  ", "\"", "x = ", false},
        {"an opening quote and the blank after it too", "ab “ ", "W", "ab ", false},
        {"a bracket before a blank that does not fit moves on", "ab (", " ", "ab ", false},
        {"a bracket and the first of its blanks move on before a blank that does not fit", "x = {  ", " ", "x = ", false},
        {"a bracket and its blank move on before a blank that does not fit", "ab ( ", " ", "ab ", false},
        {"a bracket and its blank alone on the line stay", "( ", "f", "( ", false},
        {"a bracket after a word's letters keeps its blank", "abc( ", "f", "abc( ", false},
        {"a blank after a closing bracket is a place to break", "ab ) ", "f", "ab ) ", false},
        {"a full stop takes its letter along with the opening mark before it", "ab“c", ".", "ab", false},
        {"a closing mark that may not hang takes them along too", "ab“c", "”", "ab", false, false},
        // No break between two digits: a number that fits a line alone moves on whole when something stands before
        // it; when it starts the line, a mark after it starts the next one. Only a number wider than the line is cut.
        {"a full stop after a number that starts the line leaves the number whole", "1835", ".", "1835", false},
        {"a comma after a decimal number that starts the line", "3.15", ",", "3.15", false},
        {"a closing mark after a number that starts the line", "1870", "，", "1870", false, false},
        {"or it hangs where the page holds it", "1870", "，", "1870", true},
        {"a closing bracket after a number that starts the line", "1870", ")", "1870", false},
        {"a digit after a number with a bracket before it", "(185", "6", "(", false},
        {"a full stop after a number in a word longer than the line", "ab(1870", ".", "ab", false},
        {"a closing bracket after a number with a letter before it", "p1870", ")", "p", false},
        {"a separator that ends the line goes on with its number", "ab100,", "0", "ab", false},
        {"an opening mark before the number goes on with it", "ab“1870", "”", "ab", false},
        {"an opening mark that starts the line stays rather than the number be cut", "“1870", "5", "“", false},
        {"a closing mark after an opening mark and its number hangs", "“1870", "”", "“1870", true},
        {"without room to hang, the opening mark stays alone", "“1870", "”", "“", false, false},
        {"a number wider than the line is cut", "18351835", "1", "18351835", false},
        // A closing bracket already after the number: a comma or full stop that follows takes no digit along.
        {"a closing mark after a bracketed number that fills the line hangs", "(9081)", "，", "(9081)", true},
        {"a comma that may not hang leaves the bracket alone rather than cut the number", "(9081)", ",", "(", false},
        {"a full stop after a number and its bracket that start the line", "1870)", ".", "1870)", false, false},
        {"a letter after a number", "x1835", "a", "x1835", false},
        {"a full stop after a digit ending a word", "Chapter1", ".", "Chapter", false},
        // Halfwidth katakana are narrow but Japanese: a line breaks between any two, not only at blanks, and never
        // before a sound mark. Halfwidth Hangul letters are set in words, as Hangul text is.
        {"halfwidth katakana break between any two", "ab ｶﾀｶﾅｶﾀ", "ｶ", "ab ｶﾀｶﾅｶﾀ", false},
        {"a Latin word after halfwidth katakana", "ｶﾀｶﾅab", "c", "ｶﾀｶﾅ", false},
        {"a sound mark takes its kana along", "ab ｶﾀｶﾅｶ", "ﾞ", "ab ｶﾀｶﾅ", false},
        {"a closing mark takes a marked kana along, sound mark and all", "ｱﾊﾟ", "｣", "ｱ", false},
        {"a closing halfwidth mark pulls its kana along", "ab ｶﾀｶﾅ", "｣", "ab ｶﾀｶ", false},
        {"halfwidth Hangul moves as a word", "ab ﾡﾤﾡﾤ", "ﾡ", "ab ", false},
        // Arabic-Indic digits (and the extended ones of Persian and Urdu) are digits too.
        {"an Arabic-Indic number moves whole after a letter", "ص١٨٣", "٥", "ص", false},
        {"an extended Arabic-Indic number too", "ص۱۸۳", "۵", "ص", false},
        {"a full stop after an Arabic-Indic number that starts the line", "١٨٣٥", ".", "١٨٣٥", false},
        {"an Arabic-Indic number wider than the line is cut", "١٨٣٥١٨٣٥", "١", "١٨٣٥١٨٣٥", false},
        {"a comma between Arabic-Indic digits is no word end", "ab ١٠٠,", "٠", "ab ", false},
        // The Arabic decimal and thousands separators, and the slash of a fraction, keep a number whole too.
        {"an Arabic decimal separator", "ص١٢٫", "٥", "ص", false},
        {"an Arabic thousands separator", "ص١٬٠٠", "٠", "ص", false},
        {"a fraction moves whole after a letter", "ab1/", "2", "ab", false},
        {"a fraction with a bracket before it", "ab(1/", "2", "ab", false},
        // Full-width digits are wide, yet no line breaks between two of them nor at a full-width separator between
        // two; a full-width number still breaks from the CJK text before it.
        {"full-width digits move whole after CJK", "中中１２３", "４", "中中", false},
        {"a full-width decimal point between full-width digits", "中中１２．", "５", "中中", false},
        {"a full-width number that starts the line is cut only when wider", "１２３４", "５", "１２３４", false},
        // Yet a full-width number is CJK text: where the line holds nothing before it (but opening marks) and no mark
        // may hang, no line starts with a closing mark nor ends with an opening one for it; it is cut instead.
        {"a closing mark after a full-width number that starts the line takes its last digit along", "１２３４", "。",
         "１２３", false, false},
        {"or hangs where the page holds it", "１２３４", "。", "１２３４", true},
        {"a closing bracket after a bracketed full-width number", "（１２３", "）", "（１２", false, false},
        {"an opening mark before a full-width number wider than the line is not left alone", "「１２３", "４",
         "「１２３", false, false},
        // A CJK character between two numbers is no separator: the line may break after it.
        {"after a CJK character between two full-width numbers", "２０２６年", "１", "２０２６年", false},
        {"after a CJK character between two numbers", "2026年", "1", "2026年", false},
        // A plus, minus or currency sign goes with the number it starts; a number with its sign wider than the line
        // is cut rather than its sign left alone. A hyphen after a letter or a digit joins; it is no sign.
        {"a minus sign moves on with its number", "x−12.", "5", "x", false},
        {"a pound sign moves on with its number", "ab£1,0", "0", "ab", false},
        {"a plus sign after a bracket, both with the number", "ab(+", "3", "ab", false},
        {"a hyphen-minus that starts the line is a sign", "-12", "5", "-12", false},
        {"one that starts the line after a digit joins that number", "-184", "4", "-", false, true, true},
        {"so does a full-width one", "－１８", "４", "－", false, true, true},
        {"a signed number wider than the line is cut, sign and all", "−12.", "5", "−12.", false},
        {"a full-width yen sign keeps its full-width number", "中中￥１０", "０", "中中", false},
        {"a hyphen after a letter joins", "A-", "1", "A-", false},
        {"a dash between two numbers joins", "(1856-190", "0", "(1856-", false},
        {"a plus after a digit is no sign", "x5+3", "2", "x5+", false},
        // A minus sign of mathematics is parted from no letter or digit on either side: the line breaks before what
        // it joins ("x5−32" moves whole), and a line that must be cut inside it leaves the sign with its number.
        {"a minus sign after a digit moves on with the digits around it", "ab x5−3", "2", "ab ", false},
        {"a minus sign that overflows after a digit", "ab x5", "−", "ab ", false},
        {"a minus sign that overflows after a letter", "ab x", "−", "ab ", false},
        {"a minus-or-plus sign after a digit", "ab 2∓", "1", "ab ", false},
        {"a letter after a minus sign", "ab 2−", "x", "ab ", false},
        {"a minus sign after a digit in a word longer than the line goes on with its number", "x5−3", "2", "x5", false},
        {"a minus sign after CJK text may start the line", "中中−", "5", "中中", false},
        {"a minus sign after a blank", "ab −", "5", "ab ", false},
        {"a minus sign between blanks stays on the line", "ab x −", " ", "ab x −", false},
        {"a line after a minus sign between blanks", "ab x − ", "y", "ab x − ", false},
        {"a minus sign that starts the line is no line of its own", "−", "x", "−", false},
        {"a chain of differences wider than the line is cut before a sign", "5−5−5−5", "5", "5−5−5", false},
        // Digits of every script: no break between two of them.
        {"Devanagari digits move whole", "ab १२३", "४", "ab ", false},
        {"Thai digits move whole", "ab ๑๒", "๓", "ab ", false},
        {"Bengali digits move whole after a letter", "ক১২", "৩", "ক", false},
        {"a Devanagari number with a separator", "ab १,२३", "४", "ab ", false},
        // The runs of digits on either side of the widest gap between two runs.
        {"an Ol Chiki number with a separator", "ab ᱐,᱙", "᱘", "ab ", false},
        {"Vai digits move whole", "ab ꘠꘩", "꘨", "ab ", false},
        // Letters of the alphabets and abugidas of U+0800..U+1CFF are words as Latin ones: broken at blanks.
        {"a Devanagari word moves whole after the blank", "नमस्ते दुनि", "या", "नमस्ते ", false},
        {"a Devanagari word after a danda and a blank", "है। यह", "ी", "है। ", false},
        {"a Thai word moves whole after the blank", "สวัสดี ชาว", "โ", "สวัสดี ", false},
        {"a Bengali word moves whole", "আমার সোনা", "র", "আমার ", false},
        {"a Georgian word moves whole", "გამარჯობა მსოფლი", "ო", "გამარჯობა ", false},
        {"an Ethiopic word moves whole", "ሰላም ዓለ", "ም", "ሰላም ", false},
        {"a Khmer word moves whole", "សួស្តី ពិភព", "លោ", "សួស្តី ", false},
        {"a Thai run wider than the line is cut before its overflowing letter", "กขคงจ", "ฉ", "กขคงจ", false},
        {"Hangul jamo stay wide", "ab ᄀᄂ", "ᄃ", "ab ᄀᄂ", false},
        // After a Latin letter: a place only before a wide character, a picture or halfwidth katakana; none before
        // a combining mark, a no-break space, a curly quote or a soft hyphen inside the word.
        {"a closing mark takes the CJK character after a Latin letter along", "xy ab中", "，", "xy ab", false},
        {"a closing mark takes the halfwidth katakana after a Latin letter along", "xy abｱ", "｣", "xy ab", false},
        {"a closing mark takes the picture after a Latin letter along", "xy ab#", "，", "xy ab", false},
        {"a combining mark stays in its word", "xy abe\u0301", "f", "xy ", false},
        {"a no-break space joins two words", "xy ab\u00a0c", "d", "xy ", false},
        {"a curly quote after a letter stays in its word", "xy ab\u201dc", "d", "xy ", false},
        {"a soft hyphen stays in its word", "xy ab\u00adc", "d", "xy ", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<LineBreakRule::Item> line = itemsOf(test.line);
        if (test.afterDigit) {
            line.front().flags |= LineBreakRule::kAfterDigit;
        }
        const LineBreakRule::Item overflowing = LineBreakRule::character(
            2 + static_cast<int32_t>(line.size()), test.overflowing, UnicodeUtil::isWideCharacter(test.overflowing));
        const LineBreakRule::Break cut = rule.breakBefore(line, overflowing, test.hangFits, test.preformatted);
        EXPECT_EQ(firstCharacters(test.line, cut.kept), test.kept);
        EXPECT_EQ(cut.overflowStays, test.overflowStays);
        // The next line starts with the first character that left the line; a dropped blank, and a character
        // that stays, are passed.
        const int32_t expectedNext = cut.kept < line.size() ? line[cut.kept].element
            : test.overflowing == " " || test.overflowStays ? overflowing.element + 1
                                                            : overflowing.element;
        EXPECT_EQ(cut.nextElement, expectedNext);
    }
}

// The sign a line starts with after a digit joins that digit's number (the caller marks it kAfterDigit); only the
// minus sign of mathematics signs the number after it there too.
TEST(LineBreakRuleTest, TellsASignThatJoinsTheNumberBeforeIt)
{
    const struct
    {
        std::string sign;
        std::string before;
        bool joins;
    } cases[] = {
        {"-", "0", true},  {"+", "9", true},  {"±", "5", true},  {"＋", "１", true}, {"－", "٣", true},
        {"−", "1", false}, {"∓", "1", false}, {"-", "a", false}, {"±", " ", false},  {"–", "1", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.sign + " after " + test.before);
        const LineBreakRule::Item sign
            = LineBreakRule::character(3, test.sign, UnicodeUtil::isWideCharacter(test.sign));
        const LineBreakRule::Item before
            = LineBreakRule::character(1, test.before, UnicodeUtil::isWideCharacter(test.before));
        EXPECT_EQ(LineBreakRule::joinsNumberBefore(sign, before), test.joins);
    }
    EXPECT_FALSE(LineBreakRule::joinsNumberBefore(LineBreakRule::picture(3), LineBreakRule::character(1, "1", false)));
}

// A paragraph's first line that holds only opening marks, and the blanks after them, gives up its indent for what
// they open.
TEST(LineBreakRuleTest, TellsALineOfOpeningMarksOnly)
{
    const LineBreakRule rule({"”"}, {"“"});
    const struct
    {
        const char* line;
        bool opensOnly;
    } cases[] = {
        {"“", true}, {"(“", true}, {"( ", true}, {"“  ", true}, {"", false}, {" (", false}, {"(a", false}, {"( a", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(rule.opensOnly(itemsOf(test.line)), test.opensOnly);
    }
}

TEST(LineBreakRuleTest, TellsALineThatStartsWithANumber)
{
    const LineBreakRule rule({"，"}, {"“"});
    const struct
    {
        std::string start;
        bool number;
    } cases[] = {
        {"1870", true}, {"(1870)", true}, {"“12", true}, {"−12.5", true}, {"£1,000", true}, {"-$5", true},
        {"١٢", true},   {"１２", true},   {"१२", true},  {"๑", true},     {"𝟏𝟐", true},     {"Qz09", false},
        {"x1", false},  {"(a1", false},   {"-", false},  {"#1", false},   {"", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(rule.startsWithNumber(itemsOf(test.start)), test.number) << test.start;
    }
}

TEST(LineBreakRuleTest, ListsTakeWholeCharactersOnly)
{
    const LineBreakRule rule({"，", "ab", "", "\xEF"}, {});
    EXPECT_TRUE(rule.mayNotStartLine(LineBreakRule::character(0, "，", true)));
    EXPECT_FALSE(rule.mayNotStartLine(LineBreakRule::character(0, "a", false)));
    EXPECT_FALSE(rule.mayNotStartLine(LineBreakRule::picture(0)));
    EXPECT_EQ(LineBreakRule::codePointOf("𠮟"), 0x20B9Fu);
    EXPECT_EQ(LineBreakRule::codePointOf("\xE4\xB8"), 0u) << "cut short";
    EXPECT_EQ(LineBreakRule::codePointOf(""), 0u);
}

// ASCII entries of the lists (a reader may bar ")" or "!" from a line's start) count as the others do, on both
// sides of code point 64, and no other ASCII character does.
TEST(LineBreakRuleTest, AsciiEntriesOfTheListsCount)
{
    const LineBreakRule rule({")", "}", "!", "?", "，"}, {"(", "{", "`", "“"});
    for (uint32_t c = 0; c < 0x80; ++c) {
        SCOPED_TRACE(c);
        const LineBreakRule::Item item = LineBreakRule::character(0, c, false, 0);
        EXPECT_EQ(rule.mayNotStartLine(item), c == ')' || c == '}' || c == '!' || c == '?');
        EXPECT_EQ(rule.mayNotEndLine(item), c == '(' || c == '{' || c == '`');
    }
    EXPECT_TRUE(rule.mayNotStartLine(LineBreakRule::character(0, "，", true)));
    EXPECT_TRUE(rule.mayNotEndLine(LineBreakRule::character(0, "“", false)));
    EXPECT_FALSE(rule.mayNotEndLine(LineBreakRule::picture(0)));
}

// The other entries count for exactly their own code points: at the edges of a block of 256 and of 64 code points,
// alone in their block or beside others, up to U+FFFF, and beyond it.
TEST(LineBreakRuleTest, EntriesPastAsciiCountForTheirCodePointsOnly)
{
    const auto utf8 = [](uint32_t c) {
        std::string text;
        UnicodeUtil::appendUtf8(&text, c);
        return text;
    };
    const std::vector<uint32_t> noStart {0x80, 0xFF, 0x2014, 0x2026, 0x203F, 0x2040, 0x3001, 0xFF0C, 0xFFFF, 0x20B9F};
    const std::vector<uint32_t> noEnd {0x201C, 0x3008, 0xFF08, 0x10000};
    std::vector<std::string> startList;
    std::vector<std::string> endList;
    for (const uint32_t c : noStart) {
        startList.push_back(utf8(c));
    }
    for (const uint32_t c : noEnd) {
        endList.push_back(utf8(c));
    }
    const LineBreakRule rule(startList, endList);
    const auto listed = [](const std::vector<uint32_t>& list, uint32_t c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    for (uint32_t c = 0x80; c < 0x10000; ++c) {
        const LineBreakRule::Item item = LineBreakRule::character(0, c, false, 0);
        ASSERT_EQ(rule.mayNotStartLine(item), listed(noStart, c)) << std::hex << c;
        ASSERT_EQ(rule.mayNotEndLine(item), listed(noEnd, c)) << std::hex << c;
    }
    for (const uint32_t c : {0x10000u, 0x10001u, 0x20B9Eu, 0x20B9Fu, 0x20BA0u, 0x10FFFFu}) {
        const LineBreakRule::Item item = LineBreakRule::character(0, c, false, 0);
        EXPECT_EQ(rule.mayNotStartLine(item), listed(noStart, c)) << std::hex << c;
        EXPECT_EQ(rule.mayNotEndLine(item), listed(noEnd, c)) << std::hex << c;
    }
}

TEST(LineBreakRuleTest, EachCharacterCarriesTheFlagsOfItsKind)
{
    using Rule = LineBreakRule;
    const struct
    {
        uint32_t codePoint;
        bool wide;
        uint8_t flags;
    } cases[] = {
        {' ', false, Rule::kBlank | Rule::kWordEnd},
        {'.', false, Rule::kWordEnd},
        {',', false, Rule::kWordEnd},
        {'!', false, Rule::kWordEnd},
        {'?', false, Rule::kWordEnd},
        {':', false, Rule::kWordEnd},
        {';', false, Rule::kWordEnd},
        {'a', false, 0},
        {'-', false, 0},
        {'\t', false, 0},
        {0, false, 0}, // a malformed character
        {0, true, Rule::kWide},
        {0x7F, false, 0},
        {0xA0, false, 0}, // a no-break space is measured as a blank, but is none to the rule
        {0x3002, true, Rule::kWide}, // 。
        {0xFF0C, true, Rule::kWide}, // ，
        {0xFF60, true, Rule::kWide},
        {0xFF61, false, Rule::kHalfwidthKana},
        {0xFF71, false, Rule::kHalfwidthKana}, // ｱ
        {0xFF9F, false, Rule::kHalfwidthKana},
        {0xFFA0, false, 0},
        {0x1002E, false, 0}, // a full stop's low bits beyond the ASCII range
    };
    for (const auto& test : cases) {
        const Rule::Item item = Rule::character(7, test.codePoint, test.wide, 12);
        EXPECT_EQ(item.flags, test.flags) << std::hex << test.codePoint;
        EXPECT_EQ(item.element, 7);
        EXPECT_EQ(item.codePoint, test.codePoint);
        EXPECT_EQ(item.width, 12);
    }
    // Every other ASCII character has none.
    for (uint32_t c = 0; c < 0x80; ++c) {
        if (std::string(" .,!?:;").find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(Rule::character(0, c, false, 0).flags, 0) << c;
        }
    }
}

} // namespace
