#include "engine/foundation/text/ScriptFaceRule.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/text/LineBreakRule.h"

namespace {

// The faces of a run of text, one letter per character: 'L' for the Latin face, 'C' for the chosen face.
std::string facesOf(const std::string& text)
{
    std::vector<ScriptFaceRule::Side> sides;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        sides.push_back(ScriptFaceRule::sideOf(std::string_view(text).substr(i, size)));
        i += size;
    }
    const auto nearest = [&sides](std::size_t from, int step) {
        for (auto i = static_cast<std::ptrdiff_t>(from) + step; i >= 0 && i < static_cast<std::ptrdiff_t>(sides.size());
             i += step) {
            if (sides[i] != ScriptFaceRule::kEither) {
                return sides[i];
            }
        }
        return ScriptFaceRule::kNone;
    };
    std::string faces;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        faces += ScriptFaceRule::latinFace(sides[i], nearest(i, -1), nearest(i, 1)) ? 'L' : 'C';
    }
    return faces;
}

TEST(ScriptFaceRuleTest, PunctuationOfBothScriptsTakesTheFaceOfTheTextItTouches)
{
    const struct
    {
        const char* text;
        const char* faces;
    } cases[] = {
        {"don\u2019t", "LLLLL"},
        {"\u2018it\u2019s\u2019", "LLLLLL"}, // the closing quote after the apostrophe: Latin on both sides
        {"mine.\u2019\u201D", "LLLLLLL"}, // marks after marks look past them to the letter
        {"a \u2014 b", "LLLLL"},
        {"\u201CHello", "LLLLLL"},
        {"\u4ED6\u8BF4\u201C\u4F60\u597D\u201D", "CCCCCC"}, // between CJK characters: full cells
        {"\u2014\u2014", "CC"}, // alone: the chosen face
        {"\u6211\u00B7\u4F60", "CCC"}, // a middle dot between names in CJK text
        {"Fig.\u00B73", "LLLLLL"},
        {"\u4F60\u201COK\u201D", "CLLLL"}, // a quote touching a Latin letter on one side
        {"x\U00020000", "LC"}, // beyond U+FFFF: the chosen face
    };
    for (const auto& test : cases) {
        EXPECT_EQ(facesOf(test.text), test.faces) << test.text;
    }
}

TEST(ScriptFaceRuleTest, SidesFollowTheLayoutsWideCharacters)
{
    EXPECT_EQ(ScriptFaceRule::sideOf("a"), ScriptFaceRule::kLatin);
    EXPECT_EQ(ScriptFaceRule::sideOf(" "), ScriptFaceRule::kLatin);
    EXPECT_EQ(ScriptFaceRule::sideOf("\u00E9"), ScriptFaceRule::kLatin);
    EXPECT_EQ(ScriptFaceRule::sideOf("\u1E9E"), ScriptFaceRule::kLatin); // precomposed Latin, three bytes
    // The alphabets and abugidas of U+0800..U+1CFF are measured as Latin text is, in its face; Hangul jamo are not.
    EXPECT_EQ(ScriptFaceRule::sideOf("\u0915"), ScriptFaceRule::kLatin); // Devanagari
    EXPECT_EQ(ScriptFaceRule::sideOf("\u0E01"), ScriptFaceRule::kLatin); // Thai
    EXPECT_EQ(ScriptFaceRule::sideOf("\u10D0"), ScriptFaceRule::kLatin); // Georgian
    EXPECT_EQ(ScriptFaceRule::sideOf("\u1780"), ScriptFaceRule::kLatin); // Khmer
    EXPECT_EQ(ScriptFaceRule::sideOf("\u1100"), ScriptFaceRule::kCjk); // a Hangul jamo
    EXPECT_EQ(ScriptFaceRule::sideOf("\u3002"), ScriptFaceRule::kCjk);
    EXPECT_EQ(ScriptFaceRule::sideOf("\uFF0C"), ScriptFaceRule::kCjk);
    EXPECT_EQ(ScriptFaceRule::sideOf("\u2019"), ScriptFaceRule::kEither);
    EXPECT_EQ(ScriptFaceRule::sideOf("\u2003"), ScriptFaceRule::kLatin); // an em space is a blank
    EXPECT_EQ(ScriptFaceRule::sideOf("\n"), ScriptFaceRule::kNone);
    EXPECT_EQ(ScriptFaceRule::sideOf(""), ScriptFaceRule::kNone);
}

} // namespace
