#include "engine/foundation/base/StringUtil.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/base/UnicodeUtil.h"

namespace {

// Where a run of common three-byte characters from `from` ends, looked at one character after another: a lead E1-EC,
// EE, or EF not followed by BF, then two continuation bytes.
std::size_t commonThreeByteOneByOne(const char* bytes, std::size_t from, std::size_t end)
{
    std::size_t at = from;
    while (at <= end && end - at >= 3) {
        const auto byte = [bytes, at](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        const bool commonLead
            = (byte(0) >= 0xE1 && byte(0) <= 0xEC) || byte(0) == 0xEE || (byte(0) == 0xEF && byte(1) != 0xBF);
        if (!commonLead || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) {
            break;
        }
        at += 3;
    }
    return at;
}

TEST(StringUtilTest, SplitStringKeepsOrDropsEmptyParts)
{
    using Parts = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::string text;
        std::string delimiter;
        bool dropEmpty;
        Parts expected;
    };
    const Case cases[] = {
        {"empty part kept", "a??b", "?", false, {"a", "", "b"}},
        {"empty part dropped", "a??b", "?", true, {"a", "b"}},
        {"whole delimiter text", "a--b-c", "--", false, {"a", "b-c"}},
        {"delimiter at both ends", "?a?", "?", false, {"", "a", ""}},
        {"delimiter at both ends, dropped", "?a?", "?", true, {"a"}},
        {"no delimiter in the text", "abc", "?", false, {"abc"}},
        {"empty delimiter", "a?b", "", false, {"a?b"}},
        {"empty delimiter, dropped", "a?b", "", true, {"a?b"}},
        // An empty delimiter hands the text back as it is, even an empty one.
        {"empty delimiter and text", "", "", false, {""}},
        {"empty delimiter and text, dropped", "", "", true, {""}},
        {"empty text", "", "?", false, {""}},
        {"empty text, dropped", "", "?", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitString(c.text, c.delimiter, c.dropEmpty), c.expected);
    }
}

TEST(StringUtilTest, StartsWithAndEndsWithCompareBytes)
{
    EXPECT_TRUE(startsWith("chapter1.xhtml", "chapter"));
    EXPECT_FALSE(startsWith("chapter1.xhtml", "Chapter"));
    EXPECT_TRUE(startsWith("x", ""));
    EXPECT_FALSE(startsWith("ab", "abc"));
    EXPECT_TRUE(endsWith("book.epub", ".epub"));
    EXPECT_FALSE(endsWith("book.EPUB", ".epub"));
    EXPECT_TRUE(endsWith("", ""));
    EXPECT_FALSE(endsWith("b", "ab"));
}

TEST(StringUtilTest, StripRemovesOnlyAsciiWhitespace)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"all six ascii whitespace bytes", " \t\n\v\f\rword \t\n\v\f\r", "word"},
        {"ideographic space stays", "\xE3\x80\x80word\xE3\x80\x80 ", "\xE3\x80\x80word\xE3\x80\x80"},
        {"only whitespace", " \n ", ""},
        {"inner whitespace stays", " a b ", "a b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        strip(text);
        EXPECT_EQ(text, c.expected);
    }
}

// A long line (a TXT book's paragraph of megabytes) is stripped where it lies, not copied.
TEST(StringUtilTest, StripKeepsTheTextsOwnBuffer)
{
    std::string text = "  " + std::string(1 << 20, 'a') + " \r\n";
    const char* const buffer = text.data();
    strip(text);
    EXPECT_EQ(text, std::string(1 << 20, 'a'));
    EXPECT_EQ(text.data(), buffer);
}

TEST(StringUtilTest, FitSizeShrinksToTheBoxKeepingProportions)
{
    struct Case
    {
        int32_t width, height, maxWidth, maxHeight;
        int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {800, 600, 400, 1000, 400, 300}, // too wide
        {300, 900, 400, 450, 150, 450}, // too tall
        {1000, 1000, 500, 100, 100, 100}, // too wide, then still too tall
        {200, 100, 400, 450, 200, 100}, // fits already
        {400, 450, 400, 450, 400, 450}, // exactly the box
        {333, 1000, 1000, 500, 166, 500}, // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight);
        int32_t width = -1;
        int32_t height = -1;
        fitSize(c.width, c.height, c.maxWidth, c.maxHeight, &width, &height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

TEST(StringUtilTest, FitSizeWithADegenerateBoxGivesDefinedNumbers)
{
    // Sizes from a broken image header must not make the conversion undefined (UBSan would stop here).
    const int32_t boxes[][2] = {{0, 0}, {-1000, 10}, {10, -1}, {1, INT_MIN}, {INT_MIN, INT_MIN}};
    for (const auto& box : boxes) {
        int32_t width = 0;
        int32_t height = 0;
        fitSize(INT_MAX, INT_MAX, box[0], box[1], &width, &height);
        fitSize(1, 2000000000, box[0], box[1], &width, &height);
        SUCCEED();
    }
}

// The eight-at-a-time skip stops at the group that holds the first byte a byte-by-byte scan stops at, or before:
// never past a byte below 0x20, above 0x7F or one of the three, on random and on hostile bytes.
TEST(StringUtilTest, HexDigitValueReadsOnlyAsciiHexDigits)
{
    const std::string digits = "0123456789abcdefABCDEF";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const std::size_t at = digits.find(c);
        const int expected = at == std::string::npos ? -1 : static_cast<int>(at < 16 ? at : at - 6);
        EXPECT_EQ(hexDigitValue(c), expected) << "byte " << byte;
    }
}

TEST(StringUtilTest, ReadHexNumberStopsAtTheFirstOtherByteOrTheLimit)
{
    struct Case
    {
        const char* text;
        std::size_t from;
        std::size_t maxDigits;
        uint32_t value;
        std::size_t end;
    };
    const Case cases[] = {
        {"5B8B ", 0, 6, 0x5B8B, 4},  {"10FFFFF", 0, 6, 0x10FFFF, 6}, {"x", 0, 6, 0, 0},
        {"\\4e", 1, 6, 0x4E, 3},  {"", 0, 6, 0, 0},              {"abc", 3, 6, 0, 3},
    };
    for (const Case& c : cases) {
        std::size_t at = c.from;
        EXPECT_EQ(readHexNumber(c.text, &at, c.maxDigits), c.value) << c.text;
        EXPECT_EQ(at, c.end) << c.text;
    }
}

TEST(StringUtilTest, SkipPlainAsciiStopsNoLaterThanAByteByByteScan)
{
    const auto stops
        = [](unsigned char byte) { return byte < 0x20 || byte >= 0x80 || byte == '&' || byte == '<' || byte == ']'; };
    const char kAlphabet[] = "abcXYZ 09.,;!?'\"-_~\x7F&<]>\t\r\n\x1F\x80\xC3\xA9\xE4\xB8\xAD\xFF";
    const std::string alphabet = std::string(kAlphabet, sizeof(kAlphabet) - 1) + std::string(1, '\0');
    std::mt19937 random(20261214);
    for (int round = 0; round < 4000; ++round) {
        std::string text(random() % 40, 'a');
        for (char& byte : text) {
            // Mostly plain letters, so that whole groups of eight pass.
            byte = random() % 4 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>('a' + random() % 26);
        }
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        const std::size_t at = skipPlainAscii(text.data(), from, text.size(), '&', '<', ']');
        std::size_t plain = from; // the first byte the scan stops at
        while (plain < text.size() && !stops(static_cast<unsigned char>(text[plain]))) {
            ++plain;
        }
        SCOPED_TRACE(testing::PrintToString(text) + " from " + std::to_string(from));
        ASSERT_GE(at, from);
        ASSERT_LE(at, plain);
        ASSERT_EQ((at - from) % 8, 0u);
        // It stops only where the next group holds a stopping byte or is not whole.
        ASSERT_TRUE(text.size() - at < 8 || plain < at + 8);
    }
}

// Groups of eight are skipped sixteen bytes at a time where the processor can: from any start, a stopping byte in
// either half of sixteen, or after them, stops the skip at the start of its group of eight.
TEST(StringUtilTest, SkipPlainAsciiStopsAtEachStoppingByteInEachPlaceOfAGroup)
{
    const std::string stopping = std::string("&<]\x1F\x80\xFF", 6) + std::string(1, '\0') + "\t\n";
    for (const char byte : stopping) {
        for (std::size_t from = 0; from < 4; ++from) {
            for (std::size_t place = from; place < 44; ++place) {
                std::string text(44, 'w');
                text[place] = byte;
                SCOPED_TRACE(testing::PrintToString(text) + " from " + std::to_string(from));
                EXPECT_EQ(skipPlainAscii(text.data(), from, text.size(), '&', '<', ']'), from + (place - from) / 8 * 8);
                // A stopping byte past the end stops nothing before it.
                EXPECT_EQ(skipPlainAscii(text.data(), from, place, '&', '<', ']'), from + (place - from) / 8 * 8);
            }
        }
    }
    const std::string plain = "The whale, 1851; (a) [b] 'c' \"d\" ~{}|^`@#$%*+=/\\:?!\x7F";
    EXPECT_EQ(skipPlainAscii(plain.data(), 0, plain.size(), '&', '<', '>'), plain.size() / 8 * 8);
    EXPECT_EQ(skipPlainAscii(plain.data(), 3, 3, '&', '<', '>'), 3u);
    EXPECT_EQ(skipPlainAscii(plain.data(), 0, 7, '&', '<', '>'), 0u);
}

TEST(StringUtilTest, SkipCommonThreeByteCharactersSkipsOnlyWholeWellFormedXmlCharacters)
{
    // Every lead and second byte, with thirds that continue and thirds that do not: a character is skipped whole
    // or not at all, only when it is well-formed and an XML character, and always when its lead byte is one of the
    // common CJK ones.
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (const int third : {0x80, 0xBE, 0xBF, 0x41, 0xC0}) {
                const std::string text = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                bool valid = false;
                const std::size_t length = UnicodeUtil::utf8SequenceLength(text, 0, &valid);
                const bool xmlCharacter = !(lead == 0xEF && second == 0xBF && third >= 0xBE);
                const std::size_t skipped = skipCommonThreeByteCharacters(text.data(), 0, text.size());
                SCOPED_TRACE(testing::PrintToString(text));
                ASSERT_TRUE(skipped == 0 || skipped == 3);
                if (skipped == 3) {
                    ASSERT_TRUE(valid && length == 3 && xmlCharacter);
                }
                if (valid && length == 3 && ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE)) {
                    ASSERT_EQ(skipped, 3u);
                }
            }
        }
    }
    const struct
    {
        std::string text;
        std::size_t from;
        std::size_t end;
        std::size_t at;
    } cases[] = {
        {"\u4E2D\u6587\u5B57", 0, 9, 9}, // 中文字
        {"\u4E2D\u6587\u5B57", 3, 9, 9},
        {"\u4E2D\u6587\u5B57", 0, 8, 6}, // the end cuts the last one
        {"\u4E2D\u6587\u5B57", 9, 9, 9},
        {"\u4E2Da\u6587", 0, 7, 3},
        {"\uFF0C\uFF71\u3002", 0, 9, 9}, // ，ｱ。
        {"\u4E2D\uFFFD", 0, 6, 3}, // a second byte BF after EF is left to the caller
        {"\u4E2D\u0800", 0, 6, 3}, // E0: a narrower second-byte range
        {"\u4E2D\uD7FF", 0, 6, 3}, // ED: likewise (surrogates)
        {"\u4E2D\U00020B9F", 0, 7, 3}, // four bytes
        {"\xE4\xB8", 0, 2, 0}, // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skipCommonThreeByteCharacters(c.text.data(), c.from, c.end), c.at) << testing::PrintToString(c.text);
    }
}

// Runs of CJK text are skipped four characters at a time: wherever a character that stops the run stands among
// the four, and wherever the end cuts them, the run stops where a look at one character after another stops it.
TEST(StringUtilTest, SkipCommonThreeByteCharactersStopsWhereOneByOneStops)
{
    // Characters of a run (an ideograph, a full-width comma, an ideograph with the second byte BF, a private-use
    // one), and ones that stop it (ASCII, U+FFFD and U+FFFF, leads E0 and ED, a broken continuation, two and four
    // bytes, a lone continuation byte).
    const std::vector<std::string> pieces = {
        "\u4E2D", "\uFF0C", "\u4FC0", "\uE000", "\u3002", // characters of a run
        "a", "\uFFFD", "\xEF\xBF\xBF", "\u0800", "\uD7FF", // characters that stop it
        "\xE4\x41\x80", "\xE4\xB8\xC0", "\u00E9", "\U00020B9F", "\x80",
    };
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    int differing = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const uint32_t count = 1 + next(24);
        for (uint32_t k = 0; k < count; ++k) {
            // Mostly characters of a run, so that runs of four and more come up.
            text += pieces[next(4) != 0 ? next(5) : next(static_cast<uint32_t>(pieces.size()))];
        }
        const std::size_t from = next(4) == 0 ? next(static_cast<uint32_t>(text.size())) : 0;
        const std::size_t end = next(3) == 0 ? from + next(static_cast<uint32_t>(text.size() - from + 1)) : text.size();
        if (skipCommonThreeByteCharacters(text.data(), from, end) != commonThreeByteOneByOne(text.data(), from, end)) {
            ADD_FAILURE() << testing::PrintToString(text) << " from " << from << " end " << end;
            if (++differing >= 5) {
                return;
            }
        }
    }
}

// Both skips against a look at one byte or one character after another, on bytes read from a heap block of exactly
// their size (so that the address sanitizer sees any read past them): every start within the first sixteen bytes,
// ends up to the block's end (a view into the middle of a text), lengths around 16, 32, 48 and 64, and one
// stopping byte or broken character in each place of a run that would otherwise be skipped whole.
TEST(StringUtilTest, TheSkipsStopWhereAScanOfOneAtATimeStopsInBuffersOfExactSize)
{
    const auto plainStops = [](unsigned char byte) {
        return byte < 0x20 || byte >= 0x80 || byte == '&' || byte == '<' || byte == '>';
    };
    const auto plainByEights = [&plainStops](const char* bytes, std::size_t from, std::size_t end) {
        std::size_t at = from;
        while (at <= end && end - at >= 8) {
            bool stop = false;
            for (std::size_t k = 0; k < 8; ++k) {
                stop = stop || plainStops(static_cast<unsigned char>(bytes[at + k]));
            }
            if (stop) {
                break;
            }
            at += 8;
        }
        return at;
    };
    // Plain runs with one other byte: the stopping ones, DEL, the two bytes around the blank and the sign bit.
    const std::string plainOthers = std::string("&<>\"\r\n\t", 7) + std::string(1, '\0') + "\x1F\x20\x7F\x80\xBF\xC0\xFF";
    // Runs of CJK text with one other piece: leads E0, ED (surrogates), EF BF (U+FFFE, U+FFFF, and before the BF
    // check U+FFxx), F0..FF, C0/C1 overlong forms, broken continuations, ASCII, lone lead and continuation bytes.
    const std::vector<std::string> commonOthers = {
        "\xE0\xA0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\x9F\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF",
        "\xEF\xBF\xBD", "\xEF\xBB\xBF", "\xEF\xBE\xBF", "\xEF\xBC\xBF", "\xE2\x80\x94", "\xE2\x80\x9C", "\xC0\xAF",
        "\xC1\xBF", "\xF5\x80\x80\x80", "\xFF", "\xFE", "\xE4\xB8", "\xE4", "\x80", "\xBF", "\xE4\x41\x80",
        "\xE4\xB8\xC0", "\xE4\xC0\x80", "<", "&", std::string(1, '\0')};
    const std::vector<std::string> commons = {"\xE4\xB8\xAD", "\xEF\xBC\x8C", "\xE3\x80\x82", "\xEE\x80\x80",
                                              "\xEF\xBF\xBC", "\xE9\xBF\xBF", "\xE1\x80\x80", "\xEC\xBF\xBF"};
    std::mt19937 random(20261215);
    int differing = 0;
    const auto check = [&](const std::string& text, const char* what) {
        const std::size_t size = text.size();
        std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
        std::copy(text.begin(), text.end(), block.get());
        // Exactly `size` bytes: a copy at the end of a block of that size.
        for (std::size_t from = 0; from <= std::min<std::size_t>(size, 17); ++from) {
            for (std::size_t end = from; end <= size; ++end) {
                const std::size_t plain = skipPlainAscii(block.get(), from, end, '&', '<', '>');
                const std::size_t common = skipCommonThreeByteCharacters(block.get(), from, end);
                if (plain != plainByEights(block.get(), from, end)
                    || common != commonThreeByteOneByOne(block.get(), from, end)) {
                    ADD_FAILURE() << what << " " << testing::PrintToString(text) << " from " << from << " end " << end
                                  << ": plain " << plain << " common " << common;
                    if (++differing >= 5) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    for (std::size_t length = 0; length <= 80; ++length) {
        for (std::size_t place = 0; place <= length; ++place) {
            for (int round = 0; round < 2; ++round) {
                std::string plain(length, 'a');
                for (char& byte : plain) {
                    byte = static_cast<char>(0x21 + random() % 0x5E);
                    byte = plainStops(static_cast<unsigned char>(byte)) ? 'w' : byte;
                }
                if (place < length) {
                    plain[place] = plainOthers[random() % plainOthers.size()];
                }
                if (!check(plain, "plain")) {
                    return;
                }
            }
        }
    }
    for (std::size_t count = 0; count <= 26; ++count) {
        for (std::size_t place = 0; place <= count; ++place) {
            for (int round = 0; round < 3; ++round) {
                std::string cjk = round == 0 ? "" : std::string(round, 'a'); // lead bytes off the groups of sixteen
                for (std::size_t k = 0; k < count; ++k) {
                    cjk += k == place ? commonOthers[random() % commonOthers.size()] : commons[random() % commons.size()];
                }
                if (!check(cjk, "cjk")) {
                    return;
                }
            }
        }
    }
}

} // namespace
