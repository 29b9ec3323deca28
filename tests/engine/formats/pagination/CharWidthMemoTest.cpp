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

} // namespace
