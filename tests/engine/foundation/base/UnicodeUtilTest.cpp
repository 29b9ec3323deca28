#include "engine/foundation/base/UnicodeUtil.h"

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"

namespace {

class UnicodeUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = &installEngineTestPlatform();
        m_log->clear();
    }

    CapturingLogger* m_log = nullptr;
};

TEST_F(UnicodeUtilTest, Utf8ToUcs2DecodesByLeadByte)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"ascii", "ab", u"ab"},
        {"two bytes", "\xC3\xA9", std::u16string(1, char16_t(0x00E9))},
        {"three bytes", "\xE0\xA4\x85", std::u16string(1, char16_t(0x0905))},
        {"lone continuation byte is sign-extended", "\x80", std::u16string(1, char16_t(0xFF80))},
        {"last continuation value", "a\xBF", std::u16string {u'a', char16_t(0xFFBF)}},
        {"continuation bytes are not validated",
         "\xC3"
         "A",
         std::u16string(1, char16_t(0x00C1))},
        {"cut-off two-byte character", "a\xC3", std::u16string {u'a', char16_t(0xFFFD)}},
        {"cut-off three-byte character", "a\xE0\xA4", std::u16string {u'a', char16_t(0xFFFD)}},
        {"three-byte character ending the text", "a\xE4\xB8\x80", std::u16string {u'a', char16_t(0x4E00)}},
        {"three-byte continuation bytes are not validated",
         "\xE4"
         "AB",
         std::u16string(1, char16_t(0x4042))},
        {"last unit of the plane", "\xEF\xBF\xBF", std::u16string(1, char16_t(0xFFFF))},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string target = u"left over";
        UnicodeUtil::utf8ToUcs2(target, c.utf8);
        EXPECT_EQ(target, c.expected);
        // Into a room of the text's size: the same units, and their count.
        std::u16string room(c.utf8.size() + 1, u'#');
        const std::size_t written = UnicodeUtil::utf8ToUcs2(room.data(), c.utf8);
        EXPECT_EQ(room.substr(0, written), c.expected);
        EXPECT_EQ(room.back(), u'#');
    }
    EXPECT_TRUE(m_log->lines().empty());
}

// Runs of ASCII of every length and alignment (read sixteen or eight bytes at a time) and runs of three-byte characters
// (read four at a time) between other characters, stray continuation bytes and a character cut off by the end decode
// as each of them alone does.
TEST_F(UnicodeUtilTest, Utf8ToUcs2DecodesRunsOfAsciiAndOfThreeByteCharactersAsEachAlone)
{
    struct Unit
    {
        std::string utf8;
        std::u16string units;
    };
    const Unit others[] = {
        {"\xC3\xA9", std::u16string(1, char16_t(0x00E9))},
        {"\xF0\x9F\x98\x80", std::u16string {char16_t(0xD83D), char16_t(0xDE00)}},
        {"\x80", std::u16string(1, char16_t(0xFF80))},
        {"\xBF", std::u16string(1, char16_t(0xFFBF))},
        // Three-byte ones (the first of the table): their continuation bytes are not validated.
        {"\xE4\xB8\xAD", std::u16string(1, char16_t(0x4E2D))},
        {"\xEF\xBC\x8C", std::u16string(1, char16_t(0xFF0C))},
        {"\xE0\xA4\x85", std::u16string(1, char16_t(0x0905))},
        {"\xEF\xBF\xBF", std::u16string(1, char16_t(0xFFFF))},
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},
        {"\xE4"
         "AB",
         std::u16string(1, char16_t(0x4042))},
    };
    const std::size_t firstThreeBytes = 4;
    const std::size_t count = sizeof(others) / sizeof(others[0]);
    std::mt19937 random(20261214);
    for (int round = 0; round < 600; ++round) {
        std::string utf8;
        std::u16string expected;
        for (int piece = static_cast<int>(random() % 6); piece >= 0; --piece) {
            for (std::size_t n = random() % 30; n > 0; --n) {
                const auto byte = static_cast<char>(random() % 0x80); // NUL and controls too
                utf8 += byte;
                expected += static_cast<char16_t>(byte);
            }
            // Another character, or a run of three-byte ones (now and then broken by another).
            for (std::size_t n = random() % 3 == 0 ? 0 : random() % 2 == 0 ? 1 : random() % 24; n > 0; --n) {
                const Unit& other = others[random() % 8 == 0 ? random() % count
                                                             : firstThreeBytes + random() % (count - firstThreeBytes)];
                utf8 += other.utf8;
                expected += other.units;
            }
        }
        if (round % 5 == 0) {
            utf8 += "\xE4\xB8"; // cut off by the end
            expected += char16_t(0xFFFD);
        }
        SCOPED_TRACE(testing::PrintToString(utf8));
        std::u16string target;
        UnicodeUtil::utf8ToUcs2(target, utf8);
        ASSERT_EQ(target, expected);
    }
    EXPECT_TRUE(m_log->lines().empty());
}

// The decoding against a decoding of one lead byte after another (the four-byte ones through a decoding of their
// four bytes alone) on adversarial texts: runs of ASCII and of three-byte characters of every length around 16, 32,
// 48 and 64, each started at each offset, with one other byte or piece in each place (a byte of 0x80 and above in
// an ASCII lane, a lead byte last, overlong forms, surrogates, U+FEFF, U+FFFE, U+FFFF, C0/C1, F5..FF, cut
// characters). The units are written into a block of exactly as many units as the text has bytes.
TEST_F(UnicodeUtilTest, Utf8ToUcs2DecodesAsALookAtOneLeadByteAfterAnotherDoes)
{
    const auto oneByOne = [](const std::string& text) {
        const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        std::u16string units;
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char b = byte(i);
            const std::size_t left = text.size() - i;
            if (b < 0x80) {
                units += static_cast<char16_t>(b);
                i += 1;
            } else if (b <= 0xBF) {
                units += static_cast<char16_t>(0xFF00 | b);
                i += 1;
            } else if (b <= 0xDF) {
                if (left < 2) {
                    units += char16_t(0xFFFD);
                    break;
                }
                units += static_cast<char16_t>(((b & 0x1F) << 6) | (byte(i + 1) & 0x3F));
                i += 2;
            } else if (b <= 0xEF) {
                if (left < 3) {
                    units += char16_t(0xFFFD);
                    break;
                }
                units += static_cast<char16_t>(((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F));
                i += 3;
            } else {
                std::u16string alone;
                UnicodeUtil::utf8ToUcs2(alone, text.substr(i, 4));
                units += alone.substr(0, alone.size() == 2 ? 2 : 1);
                i += 4;
            }
        }
        return units;
    };
    const std::vector<std::string> others = {
        "\x80", "\xBF", "\xC0", "\xC0\xAF", "\xC1\xBF", "\xC3\xA9", "\xDF\xBF", "\xE0\x80\x80", "\xE0\xA0\x80",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xE4\xB8", "\xE4", "\xE4\x41\x42",
        "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xF5\x80\x80\x80", "\xF8", "\xFE", "\xFF", "\xF0\x9F", std::string(1, '\0'),
        "\x7F", "\r\n"};
    const std::vector<std::string> wides = {"\xE4\xB8\xAD", "\xEF\xBC\x8C", "\xE3\x80\x82", "\xE2\x80\x94",
                                            "\xEF\xBF\xBD", "\xE0\xA4\x85", "\xED\x9F\xBF", "\xEE\x80\x80"};
    std::mt19937 random(20261215);
    int differing = 0;
    for (int kind = 0; kind < 2; ++kind) {
        for (std::size_t count = 0; count <= (kind == 0 ? 80u : 26u); ++count) {
            for (std::size_t place = 0; place <= count; ++place) {
                for (std::size_t offset = 0; offset < 4; ++offset) {
                    std::string text(offset, 'a');
                    for (std::size_t k = 0; k < count; ++k) {
                        if (k == place) {
                            text += others[random() % others.size()];
                        } else if (kind == 0) {
                            text += static_cast<char>(random() % 0x80);
                        } else {
                            text += wides[random() % wides.size()];
                        }
                    }
                    // Every text is also decoded with its last byte cut off.
                    for (const std::string& cut : {text, text.substr(0, text.empty() ? 0 : text.size() - 1)}) {
                        std::unique_ptr<char16_t[]> block(new char16_t[cut.size() + 1]);
                        const std::size_t written = UnicodeUtil::utf8ToUcs2(block.get() + 1, cut);
                        const std::u16string units(block.get() + 1, written);
                        if (units != oneByOne(cut) && ++differing <= 5) {
                            ADD_FAILURE() << testing::PrintToString(cut);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(UnicodeUtilTest, CharactersBeyondTheBasicPlaneBecomeSurrogatePairs)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"grinning face", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"between text", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"ideograph of extension B", "\xF0\xA0\xAE\x9F", u"\U00020B9F"},
        {"mathematical italic x", "\xF0\x9D\x91\xA5", u"\U0001D465"},
        {"last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string target;
        UnicodeUtil::utf8ToUcs2(target, c.utf8);
        EXPECT_EQ(target, c.expected);
    }
    EXPECT_TRUE(m_log->lines().empty());
}

TEST_F(UnicodeUtilTest, BrokenFourByteSequencesBecomeXWithOneLogLine)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"cut off after the lead byte", "a\xF0\x9F", u"aX"},
        {"bad continuation byte", "\xF0\x9F\x41\x80z", u"Xz"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        std::u16string target;
        UnicodeUtil::utf8ToUcs2(target, c.utf8);
        EXPECT_EQ(target, c.expected);

        const std::vector<LogLine> lines = m_log->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].slot, 3);
        EXPECT_EQ(lines[0].tag, "getParagraphAddress ");
        EXPECT_EQ(lines[0].message, "XXXXXXXXXXXXX : ");
        EXPECT_TRUE(lines[0].hasValue);
    }
}

TEST_F(UnicodeUtilTest, AppendUtf8WritesEachLengthToItsLastCodePoint)
{
    const std::pair<uint32_t, std::string> cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x5B8B, "\xE5\xAE\x8B"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code, bytes] : cases) {
        std::string text = "x";
        UnicodeUtil::appendUtf8(&text, code);
        EXPECT_EQ(text, "x" + bytes) << std::hex << code;
    }
}

TEST_F(UnicodeUtilTest, Ucs2ToUtf8WritesOneToThreeBytes)
{
    struct Case
    {
        char16_t unit;
        std::string expected;
    };
    const Case cases[] = {
        {u'A', "A"},
        {char16_t(0x007F), "\x7F"},
        {char16_t(0x0080), "\xC2\x80"},
        {char16_t(0x00E9), "\xC3\xA9"},
        {char16_t(0x07FF), "\xDF\xBF"},
        {char16_t(0x0800), "\xE0\xA0\x80"},
        {char16_t(0x0905), "\xE0\xA4\x85"},
        {char16_t(0xD83D), "\xED\xA0\xBD"}, // a surrogate is encoded like any unit
        {char16_t(0xFFFF), "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        char buffer[3] = {};
        const int written = UnicodeUtil::ucs2ToUtf8(buffer, c.unit);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(written)), c.expected);
    }
}

TEST_F(UnicodeUtilTest, RoundTripOfTheBasicPlaneOutsideSurrogates)
{
    for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        char buffer[3];
        const int written = UnicodeUtil::ucs2ToUtf8(buffer, static_cast<char16_t>(unit));
        std::u16string decoded;
        UnicodeUtil::utf8ToUcs2(decoded, std::string(buffer, static_cast<std::size_t>(written)));
        ASSERT_EQ(decoded, std::u16string(1, static_cast<char16_t>(unit))) << "unit " << unit;
    }
}

TEST_F(UnicodeUtilTest, IsUtf8StringChecksLeadAndContinuationBytes)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "plain", true},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"overlong form is accepted", "\xC0\x80", true},
        {"surrogate is accepted", "\xED\xA0\x80", true},
        {"byte order mark of UTF-16", "\xFF\xFE", false},
        {"ends inside a sequence", "\xE4\xB8", false},
        {"lone continuation byte", "a\x80", false},
        {"ascii where a continuation byte is due",
         "\xC3"
         "a",
         false},
        {"lead byte F8", "\xF8\x80\x80\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnicodeUtil::isUtf8String(c.text), c.expected);
    }
}

TEST_F(UnicodeUtilTest, Utf8SequenceLengthTakesWellFormedCharactersAndTheStartsOfBrokenOnes)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"ascii", "a\xC3", 1, true},
        {"two bytes", "\xC3\xA9", 2, true},
        {"three bytes", "\xE4\xB8\xAD", 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", 4, true},
        {"lone continuation byte",
         "\x80"
         "a",
         1, false},
        {"overlong two-byte lead", "\xC0\x80", 1, false},
        {"overlong three-byte form", "\xE0\x80\x80", 1, false},
        {"surrogate", "\xED\xA0\x80", 1, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1, false},
        {"lead byte F5", "\xF5\x80\x80\x80", 1, false},
        {"cut by the text's end", "\xE4\xB8", 2, false},
        {"broken after two bytes",
         "\xF0\x9F\x98"
         "a",
         3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool valid = !c.valid;
        EXPECT_EQ(UnicodeUtil::utf8SequenceLength(c.text, 0, &valid), c.length);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST_F(UnicodeUtilTest, ToLowerChangesOnlyAllAsciiTexts)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"ABC", "abc"},
        {"Mixed-Case_1.XHTML", "mixed-case_1.xhtml"},
        {"\xC3\x84"
         "BC",
         "\xC3\x84"
         "BC"}, // any non-ASCII byte leaves the whole text alone
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnicodeUtil::toLower(c.text), c.expected);
    }
}

TEST_F(UnicodeUtilTest, IsSpaceKnowsExactlyTheListedCodePoints)
{
    const uint32_t spaces[]
        = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x1680, 0x2000, 0x2005, 0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    const uint32_t others[] = {0x08,   0x0E,   0x1F,   0x21,   0x85,   0xA0,   0x167F, 0x1FFF,
                               0x200C, 0x2027, 0x202A, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF};
    for (const uint32_t c : spaces) {
        EXPECT_TRUE(UnicodeUtil::isSpace(c)) << std::hex << c;
    }
    for (const uint32_t c : others) {
        EXPECT_FALSE(UnicodeUtil::isSpace(c)) << std::hex << c;
    }
}

TEST_F(UnicodeUtilTest, WideCharactersAreThreeByteOnesButThoseOfAlphabeticText)
{
    struct Case
    {
        const char* text;
        bool wide;
    };
    const Case cases[] = {
        {"\xE4\xB8\xAD", true}, // U+4E2D, an ideograph
        {"\xEF\xBC\x8C", true}, // U+FF0C, a full-width comma
        {"\xE3\x80\x8C", true}, // U+300C, a CJK corner bracket
        {"\xE3\x80\x80", true}, // U+3000, the ideographic space
        {"\xE3\x81\x82", true}, // U+3042, hiragana
        {"\xEA\xB0\x80", true}, // U+AC00, Hangul
        {"\xE2\x86\x92", true}, // U+2192, an arrow
        // The alphabets and abugidas of U+0800..U+1CFF are measured and broken at blanks; the Hangul jamo are wide.
        {"\xE0\xA0\x80", false}, // U+0800, Samaritan, the first three-byte character
        {"\xE0\xA4\x95", false}, // U+0915, Devanagari ka
        {"\xE0\xA5\x87", false}, // U+0947, a Devanagari vowel sign
        {"\xE0\xA6\x95", false}, // U+0995, Bengali ka
        {"\xE0\xAE\x95", false}, // U+0B95, Tamil ka
        {"\xE0\xB8\x81", false}, // U+0E01, Thai ko kai
        {"\xE0\xBA\x81", false}, // U+0E81, Lao ko
        {"\xE0\xBD\x80", false}, // U+0F40, Tibetan ka
        {"\xE1\x80\x80", false}, // U+1000, Myanmar ka
        {"\xE1\x83\x90", false}, // U+10D0, Georgian an
        {"\xE1\x83\xBF", false}, // U+10FF
        {"\xE1\x84\x80", true}, // U+1100, a Hangul jamo
        {"\xE1\x87\xBF", true}, // U+11FF, the last Hangul jamo
        {"\xE1\x88\x80", false}, // U+1200, Ethiopic ha
        {"\xE1\x8E\xA0", false}, // U+13A0, Cherokee a
        {"\xE1\x9E\x80", false}, // U+1780, Khmer ka
        {"\xE1\xA0\xA0", false}, // U+1820, Mongolian a
        {"\xE1\xB2\x90", false}, // U+1C90, Georgian Mtavruli
        {"\xE1\xB3\xBF", false}, // U+1CFF
        {"\xE1\xB4\x80", false}, // U+1D00, a small capital A
        {"\xE1\xB8\x80", false}, // U+1E00, the first precomposed Latin letter
        {"\xE1\xBA\xA1", false}, // U+1EA1, a Vietnamese letter
        {"\xE1\xBC\x80", false}, // U+1F00, Greek alpha with psili
        {"\xE1\xBF\x96", false}, // U+1FD6, Greek iota with perispomeni
        {"\xE1\xBF\xBF", false}, // U+1FFF
        {"\xE2\x80\x80", false}, // U+2000, an en quad
        {"\xE2\x80\x94", false}, // U+2014, an em dash
        {"\xE2\x80\x99", false}, // U+2019, the apostrophe
        {"\xE2\x80\x9C", false}, // U+201C, a quotation mark
        {"\xE2\x80\xA6", false}, // U+2026, the ellipsis
        {"\xE2\x84\x83", false}, // U+2103, degree Celsius
        {"\xE2\x85\xA0", false}, // U+2160, Roman numeral one
        {"\xE2\xB1\xA1", false}, // U+2C61, Latin Extended-C
        {"\xEA\x9C\xB2", false}, // U+A732, Latin Extended-D
        {"\xEF\xAC\x81", false}, // U+FB01, the fi ligature
        {"\xEF\xBA\x8D", false}, // U+FE8D, an Arabic presentation form
        {"\xEF\xBD\xA0", true}, // U+FF60, the last full-width form before the halfwidth ones
        {"\xEF\xBD\xA1", false}, // U+FF61, the halfwidth ideographic full stop
        {"\xEF\xBD\xB1", false}, // U+FF71, halfwidth katakana A
        {"\xEF\xBE\x9F", false}, // U+FF9F, the halfwidth semi-voiced sound mark
        {"\xEF\xBE\xA1", false}, // U+FFA1, halfwidth Hangul
        {"\xEF\xBF\x9C", false}, // U+FFDC, the last halfwidth Hangul letter
        {"\xEF\xBF\xA0", true}, // U+FFE0, the full-width cent sign
        {"\xEF\xBF\xA8", false}, // U+FFE8, the halfwidth light vertical
        {"\xEF\xBF\xAE", false}, // U+FFEE, the halfwidth white circle
        {"\xEF\xBF\xAF", true}, // U+FFEF
        {"a", false},
        {"\xCE\xB1", false}, // U+03B1, Greek alpha
        {"\xF0\x9F\x98\x80", false}, // beyond the basic plane
        {"\xE4\xB8", false}, // cut off
        {"\xE4\xB8\xAD\xE4\xB8\xAD", false}, // two characters
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(UnicodeUtil::isWideCharacter(c.text), c.wide);
    }
}

// The line breaking takes every three-byte character led by E3..E9 (U+3000..U+9FFF, whatever its continuation
// bytes) for a wide one without asking: it must be one.
TEST_F(UnicodeUtilTest, EveryCharacterOfTheCjkLeadBytesIsWide)
{
    for (unsigned lead = 0xE3; lead <= 0xE9; ++lead) {
        for (unsigned second = 0; second < 0x100; ++second) {
            for (unsigned third = 0; third < 0x100; ++third) {
                const char text[] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                if (!UnicodeUtil::isWideCharacter(std::string_view(text, 3))) {
                    ADD_FAILURE() << std::hex << lead << ' ' << second << ' ' << third;
                    return;
                }
            }
        }
    }
}

// The line breaking takes lead byte EF with a second byte whose six low bits are 3C (U+FF00..U+FF3F, full-width
// forms) for wide without the call, as the call reads them.
TEST_F(UnicodeUtilTest, EveryCharacterOfTheFullWidthFormsIsWide)
{
    for (unsigned second = 0; second < 0x100; ++second) {
        if ((second & 0x3F) != 0x3C) {
            continue;
        }
        for (unsigned third = 0; third < 0x100; ++third) {
            const char text[] = {static_cast<char>(0xEF), static_cast<char>(second), static_cast<char>(third)};
            if (!UnicodeUtil::isWideCharacter(std::string_view(text, 3))) {
                ADD_FAILURE() << std::hex << "ef " << second << ' ' << third;
                return;
            }
        }
    }
}

TEST_F(UnicodeUtilTest, KerningCharactersAreThoseOfAlphabeticTextThatDoNotJoin)
{
    struct Case
    {
        const char* text;
        bool kerns;
    };
    const Case cases[] = {
        {"T", true},
        {" ", true},
        {"\xC3\xA9", true}, // U+00E9
        {"\xD0\x96", true}, // U+0416, Cyrillic
        {"\xE2\x80\x99", true}, // U+2019, the apostrophe
        {"\xE1\xB8\x80", true}, // U+1E00
        {"\xEF\xAC\x81", true}, // U+FB01, the fi ligature
        {"\n", false},
        {"\r", false},
        {"\xD7\x90", false}, // U+05D0, Hebrew
        {"\xD8\xA8", false}, // U+0628, Arabic
        {"\xE4\xB8\xAD", false}, // U+4E2D, wide
        {"\xEF\xBA\x8D", false}, // U+FE8D, an Arabic presentation form
        {"\xF0\x9F\x98\x80", false},
        {"", false},
        {"ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(UnicodeUtil::isKerningCharacter(c.text), c.kerns);
    }
}

TEST_F(UnicodeUtilTest, Utf8LengthCountsCharactersByLeadByte)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t expected;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"mixed widths", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 4},
        {"cut-off last character still counts", "a\xE4\xB8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnicodeUtil::utf8Length(c.text), c.expected);
    }
}

// Each character composes with the marks after it as canonical composition does; what composes with nothing, is
// excluded from composition or is malformed stays as it is.
TEST_F(UnicodeUtilTest, ComposedComposesCharactersWithTheMarksAfterThem)
{
    struct Case
    {
        std::string text;
        std::string composed;
    };
    const Case cases[] = {
        {"", ""},
        {"EPUB/xhtml/ch1.xhtml", "EPUB/xhtml/ch1.xhtml"},
        {"cafe\u0301", "caf\u00E9"},
        {"caf\u00E9", "caf\u00E9"},
        {"\u30CF\u3099\u30C3\u30AF", "\u30D0\u30C3\u30AF"}, // a voiced mark
        {"\u306F\u309A", "\u3071"}, // a semi-voiced mark
        {"\u30C6\u3099\u30B7\u3099", "\u30C7\u30B8"},
        {"u\u0308\u0301", "\u01D8"}, // composed twice
        {"\u1100\u1161\u11A8", "\uAC01"}, // Hangul jamo
        {"\u1100\u1161", "\uAC00"},
        {"\u0915\u093C", "\u0915\u093C"}, // excluded from composition
        {"\u0301e", "\u0301e"}, // a mark before its letter
        {"a\xFF\u0301", "a\xFF\u0301"}, // a malformed byte composes with nothing
        {"\u8868\u7D19.xhtml", "\u8868\u7D19.xhtml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnicodeUtil::composed(c.text), c.composed);
    }
}

TEST_F(UnicodeUtilTest, TrimRemovesWhitespaceCharactersAtBothEnds)
{
    const std::string ideographicSpace = "\xE3\x80\x80";
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"framed by U+3000 and line feeds", "\n" + ideographicSpace + "inner text" + ideographicSpace + "\n",
         "inner text"},
        {"only whitespace", " \t" + ideographicSpace + "\xE2\x80\x8B\n", ""},
        {"empty", "", ""},
        {"no-break space stays", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"inner whitespace stays", " a b ", "a b"},
        {"cut-off character at the end is kept", " a\xE3\x80", "a\xE3\x80"},
        {"cut-off character at the start is kept", "\xE3\x80", "\xE3\x80"},
        {"stray continuation bytes are kept", "\x80\x80 x \x80", "\x80\x80 x \x80"},
        {"four-byte character is kept", " \xF3\x80\x80\x80 ", "\xF3\x80\x80\x80"},
        {"extra continuation byte after a space", "x\xE3\x80\x80\x80", "x\xE3\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        UnicodeUtil::trim(text);
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
