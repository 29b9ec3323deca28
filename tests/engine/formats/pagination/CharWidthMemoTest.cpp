#include "engine/formats/pagination/CharWidthMemo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr char32_t kAlone = CharWidthMemo::kAlone;
constexpr int32_t kUnknown = CharWidthMemo::kUnknown;

// A width is found again only for the font, face and character before it was noted for.
TEST(CharWidthMemoTest, AWidthBelongsToItsFontFaceAndPartner)
{
    CharWidthMemo memo;
    EXPECT_EQ(memo.find(true, kAlone, 'a'), kUnknown); // no font selected
    memo.note(true, kAlone, 'a', 9); // nor kept without one
    memo.selectFont(20, "serif", false, false);
    EXPECT_EQ(memo.find(true, kAlone, 'a'), kUnknown);

    struct Note
    {
        bool latin;
        char32_t previous;
        char32_t character;
        int32_t width;
    };
    const Note notes[] = {
        {true, kAlone, 'a', 10}, {true, 'V', 'A', 7},        {true, 'A', 'V', 8},         {false, kAlone, 'a', 11},
        {true, 0x2019, 's', 6},  {true, 'e', 0xE9, 12},      {false, kAlone, 0x4E2D, 20}, {true, kAlone, 0x1F600, 21},
        {true, 0x7F, 0x7F, -3},  {true, kAlone, 'b', 40000}, // too wide for the small table: measured again
    };
    for (const Note& n : notes) {
        memo.note(n.latin, n.previous, n.character, n.width);
    }
    for (const Note& n : notes) {
        SCOPED_TRACE(testing::Message() << n.latin << " " << uint32_t(n.previous) << " " << uint32_t(n.character));
        EXPECT_EQ(memo.find(n.latin, n.previous, n.character), n.width == 40000 ? kUnknown : n.width);
    }
    EXPECT_EQ(memo.find(true, 'a', 'V'), kUnknown); // another partner
    EXPECT_EQ(memo.find(false, 'A', 'V'), kUnknown); // the other face

    // Every other font starts empty; the first keeps its widths while another is selected.
    const struct
    {
        int32_t size;
        const char* family;
        bool bold;
        bool italic;
    } others[] = {{21, "serif", false, false},
                  {20, "sans", false, false},
                  {20, "serif", true, false},
                  {20, "serif", false, true},
                  {20, "", false, false}};
    for (const auto& other : others) {
        memo.selectFont(other.size, other.family, other.bold, other.italic);
        EXPECT_EQ(memo.find(true, kAlone, 'a'), kUnknown) << other.size << other.family << other.bold << other.italic;
        memo.note(true, kAlone, 'a', other.size + 100);
    }
    memo.selectFont(20, "serif", false, false);
    EXPECT_EQ(memo.find(true, kAlone, 'a'), 10);
    EXPECT_EQ(memo.find(true, 'A', 'V'), 8);
    memo.selectFont(21, "serif", false, false);
    EXPECT_EQ(memo.find(true, kAlone, 'a'), 121);

    memo.clear();
    EXPECT_EQ(memo.find(true, kAlone, 'a'), kUnknown);
    memo.selectFont(20, "serif", false, false);
    EXPECT_EQ(memo.find(true, kAlone, 'a'), kUnknown);
    EXPECT_EQ(memo.find(false, kAlone, 0x4E2D), kUnknown);
}

// The runs of ASCII text that the layout reads row by row stop where a row holds no width: a line end must stop
// them, so no row ever holds the width of one, whatever was noted (in the Latin face, after any character).
TEST(CharWidthMemoTest, NoRowHoldsAWidthOfALineEnd)
{
    CharWidthMemo memo;
    memo.selectFont(20, "serif", false, false);
    const char32_t partners[] = {kAlone, 'a', ' ', '\r', '\n', 0x7F};
    for (const char32_t previous : partners) {
        memo.note(true, previous, 'x', 9); // so that the row exists
        for (const char32_t lineEnd : {U'\r', U'\n'}) {
            SCOPED_TRACE(testing::Message() << uint32_t(previous) << " " << uint32_t(lineEnd));
            memo.note(true, previous, lineEnd, 5);
            EXPECT_EQ(memo.find(true, previous, lineEnd), kUnknown);
            const uint8_t* row = memo.latinAsciiRow(previous);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row[lineEnd], CharWidthMemo::kNoWidth);
            EXPECT_EQ(CharWidthMemo::widthOf(row[static_cast<unsigned char>('x')]), 9);
            ASSERT_NE(memo.latinAsciiRows(), nullptr);
            if (previous < 0x80) {
                EXPECT_EQ(memo.latinAsciiRows()[previous].get(), row);
            }
        }
    }
    // The other face keeps them as any other character.
    memo.note(false, kAlone, '\n', 5);
    EXPECT_EQ(memo.find(false, kAlone, '\n'), 5);
}

// A font used for a few words keeps the widths of the characters it met, not a table for every ASCII character
// after every other one (33 KB per font and content file, in each pagination direction).
TEST(CharWidthMemoTest, AFontHoldsRoomForTheCharactersItMet)
{
    CharWidthMemo memo;
    constexpr int kFonts = 30;
    const std::string word = "Word.";
    for (int size = 10; size < 10 + kFonts; ++size) {
        memo.selectFont(size, "serif", false, false);
        char32_t previous = kAlone;
        for (const char c : word) {
            memo.note(true, previous, char32_t(c), size);
            previous = char32_t(c);
        }
    }
    for (int size = 10; size < 10 + kFonts; ++size) {
        memo.selectFont(size, "serif", false, false);
        EXPECT_EQ(memo.findLatinAscii(kAlone, 'W'), size);
        EXPECT_EQ(memo.findLatinAscii('d', '.'), size);
        EXPECT_EQ(memo.findLatinAscii('d', 'o'), kUnknown);
        EXPECT_EQ(memo.findLatinAscii('x', 'o'), kUnknown);
    }
    EXPECT_LE(memo.asciiTableBytes(), std::size_t(kFonts) * 4096);
}

// An ASCII width after an ASCII character or alone, in the Latin face, takes a byte of its row: the widths of -32 to
// 222 pixels are found again by every reader of the rows (find, findLatinAscii, the rows themselves), one beyond them
// is not kept and is measured again, and the widths around it stay. Rows of two bytes a width were most of the memo
// of a textbook of many font sizes, 0.5 MB in each pagination direction.
TEST(CharWidthMemoTest, AnAsciiWidthTakesAByteOfItsRow)
{
    const struct
    {
        int32_t width;
        bool kept;
    } cases[] = {{0, true},    {9, true},    {-32, true},   {222, true},    {-33, false},
                 {223, false}, {255, false}, {-128, false}, {40000, false}, {127, true}};
    CharWidthMemo memo;
    memo.selectFont(230, "serif", false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width);
        memo.note(true, kAlone, 'M', 50);
        memo.note(true, 'A', 'V', 40);
        memo.note(true, 'A', 'W', c.width);
        const int32_t expected = c.kept ? c.width : kUnknown;
        EXPECT_EQ(memo.find(true, 'A', 'W'), expected);
        EXPECT_EQ(memo.findLatinAscii('A', 'W'), expected);
        const uint8_t* row = memo.latinAsciiRow('A');
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(CharWidthMemo::widthOf(row[uint8_t('W')]), expected);
        EXPECT_EQ(CharWidthMemo::widthOf(memo.latinAsciiRows()[uint8_t('A')][uint8_t('V')]), 40);
        EXPECT_EQ(memo.findLatinAscii(kAlone, 'M'), 50);
        memo.clear();
        memo.selectFont(230, "serif", false, false);
    }
    // Two rows of one font: the row pointers of the font, and a byte for each ASCII character in each row.
    memo.note(true, kAlone, 'M', 50);
    memo.note(true, 'A', 'V', 40);
    EXPECT_LE(memo.asciiTableBytes(), 129 * sizeof(void*) + 2 * 128);
}

// The widths of a CJK book's running text, every ideograph after every other one it meets, are found again after
// the memo has grown its table many times over, and a pair never noted is not found; a width noted again replaces
// the first. They take some 11 to 22 bytes each, where a node each took more than 40.
TEST(CharWidthMemoTest, TensOfThousandsOfPairsAreFoundAgainInLittleRoom)
{
    CharWidthMemo memo;
    memo.selectFont(18, "serif", false, false);
    constexpr char32_t kFirst = 0x4E00;
    constexpr int kCharacters = 200;
    const auto widthOf = [](bool latin, char32_t previous, char32_t character) {
        return int32_t((previous * 7 + character * 3 + (latin ? 1 : 0)) % 4001) - 2000;
    };
    std::size_t noted = 0;
    for (const bool latin : {false, true}) {
        for (char32_t previous = kFirst; previous < kFirst + kCharacters; ++previous) {
            for (char32_t character = kFirst; character < kFirst + kCharacters; character += 2) {
                memo.note(latin, previous, character, widthOf(latin, previous, character));
                ++noted;
            }
        }
    }
    for (char32_t character = kFirst; character < kFirst + kCharacters; character += 2) {
        memo.note(false, kAlone, character, widthOf(false, kAlone, character) + 1); // replaced below
        memo.note(false, kAlone, character, widthOf(false, kAlone, character));
        ++noted;
    }
    ASSERT_EQ(noted, std::size_t(2 * kCharacters * kCharacters / 2 + kCharacters / 2));

    int wrong = 0;
    for (const bool latin : {false, true}) {
        for (const char32_t previous : {kAlone, char32_t(kFirst + 1), char32_t(kFirst + kCharacters - 1)}) {
            for (char32_t character = kFirst - 2; character < kFirst + kCharacters + 2; ++character) {
                const bool wasNoted = character >= kFirst && character < kFirst + kCharacters &&
                                      (character - kFirst) % 2 == 0 && (previous != kAlone || !latin);
                const int32_t expected = wasNoted ? widthOf(latin, previous, character) : kUnknown;
                wrong += memo.find(latin, previous, character) != expected ? 1 : 0;
            }
        }
    }
    for (const bool latin : {false, true}) { // every pair noted
        for (char32_t previous = kFirst; previous < kFirst + kCharacters; ++previous) {
            for (char32_t character = kFirst; character < kFirst + kCharacters; character += 2) {
                wrong += memo.find(latin, previous, character) != widthOf(latin, previous, character) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The extreme widths a slot holds, and one beyond them (not kept: measured again).
    char32_t character = 0x3001;
    for (const int32_t width : {-(int32_t(1) << 20), (int32_t(1) << 20) - 1, int32_t(1) << 20}) {
        memo.note(false, 0x3000, character, width);
        EXPECT_EQ(memo.find(false, 0x3000, character), width == int32_t(1) << 20 ? kUnknown : width) << width;
        ++character;
    }
    EXPECT_LE(memo.heldBytes(), noted * 22);
    EXPECT_EQ(memo.asciiTableBytes(), 0u);

    memo.clear();
    memo.selectFont(18, "serif", false, false);
    EXPECT_EQ(memo.find(false, kFirst, kFirst), kUnknown);
    EXPECT_EQ(memo.heldBytes(), 0u);
}

} // namespace
