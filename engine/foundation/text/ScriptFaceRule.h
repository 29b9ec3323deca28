#ifndef READCORE_ENGINE_FOUNDATION_TEXT_SCRIPTFACERULE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_SCRIPTFACERULE_H

#include <cstdint>
#include <string_view>

// Which face of the reader's pair of faces a character is set in. The reading face is a pair: Latin letters,
// digits, blanks and the punctuation of alphabetic text come from a Latin face, CJK characters from the chosen
// (CJK) face. Quotes, apostrophes, dashes, the ellipsis and the middle dot belong to both scripts: one of them is
// set in the Latin face when the nearest character on either side of it in its run of text that is not one of
// them is of the Latin side, and in the chosen face otherwise (between CJK characters, where CJK sets them a full
// cell wide, or alone). A run of text ends at a line end and at any element that is no character, but for the
// start of a style or span, which shows nothing: the nearest character before a mark may stand before it ("f" and
// an apostrophe set in a span of its own). The engine's pagination and the page layout find both sides of a
// character within the same run, so that they measure it in the same face.
//
// Thread-safety: stateless.
class ScriptFaceRule
{
public:
    ScriptFaceRule() = delete;

    enum Side : uint8_t {
        kNone = 0, // no character: the run ends there
        kLatin, // set in the Latin face: ASCII (blanks too), Latin-1, Greek, Cyrillic, the narrow three-byte
                // ranges of alphabetic text, and every other character measured alone (UnicodeUtil)
        kCjk, // set in the chosen face: the wide characters (UnicodeUtil::isWideCharacter), the halfwidth forms
              // (U+FF61..U+FFDC, U+FFE8..U+FFEE) and characters beyond U+FFFF
        kEither, // U+00B7 and U+2010..U+2027, U+2030..U+205E: quotes, apostrophes, dashes, ellipsis, bullets
    };

    static Side sideOf(uint32_t codePoint);
    // The side of the first character of `utf8` (the engine's and the layout's one-character texts); kNone for an
    // empty text, a line end (CR, LF) or a malformed character.
    static Side sideOf(std::string_view utf8);

    // Whether a character of side `self` is set in the Latin face, with `before` and `after` the sides of the
    // nearest characters of its run that are not kEither (kNone where the run ends first).
    static bool latinFace(Side self, Side before, Side after)
    {
        return self == kLatin || (self == kEither && (before == kLatin || after == kLatin));
    }
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_SCRIPTFACERULE_H
