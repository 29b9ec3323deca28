#include "engine/foundation/text/ScriptFaceRule.h"

#include "engine/foundation/text/LineBreakRule.h"

ScriptFaceRule::Side ScriptFaceRule::sideOf(uint32_t codePoint)
{
    if (codePoint == 0 || codePoint == '\r' || codePoint == '\n') {
        return kNone;
    }
    if (codePoint == 0xB7 || (codePoint >= 0x2010 && codePoint <= 0x2027)
        || (codePoint >= 0x2030 && codePoint <= 0x205E)) {
        return kEither;
    }
    if (codePoint >= 0x10000) {
        return kCjk;
    }
    if (codePoint < 0x800) {
        return kLatin;
    }
    if (codePoint >= 0x2C80 && codePoint < 0xA720) {
        return kCjk; // the ideographs, kana and CJK punctuation: between two of the ranges below
    }
    // The three-byte characters of alphabetic text (UnicodeUtil::isWideCharacter); every other one is wide, or a
    // halfwidth form of CJK text (measured at its own width, in the chosen face all the same).
    static constexpr uint32_t kNarrowRanges[][2] = {
        {0x0800, 0x10FF}, {0x1200, 0x1CFF}, {0x1D00, 0x1FFF}, {0x2000, 0x206F}, {0x2070, 0x218F},
        {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFDFF}, {0xFE70, 0xFEFF},
    };
    for (const auto& range : kNarrowRanges) {
        if (codePoint >= range[0] && codePoint <= range[1]) {
            return kLatin;
        }
    }
    return kCjk;
}

ScriptFaceRule::Side ScriptFaceRule::sideOf(std::string_view utf8)
{
    return sideOf(LineBreakRule::codePointOf(utf8));
}
