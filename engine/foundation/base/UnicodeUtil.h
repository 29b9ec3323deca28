#ifndef READCORE_ENGINE_FOUNDATION_BASE_UNICODEUTIL_H
#define READCORE_ENGINE_FOUNDATION_BASE_UNICODEUTIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions and tests between the engine's UTF-8 byte strings and the 16-bit text of the text model.
// The 16-bit text holds one unit per character up to U+FFFF and a surrogate pair for each character beyond.
// Malformed UTF-8 never fails: it is decoded by the lead-byte rules documented below, and no function reads past
// the end of its text.
// Thread-safety: stateless; utf8ToUcs2 logs through the process-wide logger, which any thread may use.
class UnicodeUtil
{
public:
    UnicodeUtil() = delete;

    // True for U+0009..U+000D, U+0020, U+1680, U+2000..U+200B, U+2028, U+2029, U+202F, U+205F and U+3000.
    // U+0085 and U+00A0 are not whitespace here.
    static bool isSpace(uint32_t codePoint);

    // Well-formedness by lead bytes: C0-DF, E0-EF and F0-F7 start 1, 2 and 3 continuation bytes (80-BF);
    // any other byte of 80 or above where a character starts gives false, and so does a text that ends inside
    // a sequence. Overlong forms and surrogates are accepted. An empty text is well-formed.
    static bool isUtf8String(const std::string& text);

    // The well-formed UTF-8 character at text[at] (at < text.size()): its length (1 to 4) with *valid true; no
    // overlong form, surrogate or code point beyond U+10FFFF is well-formed. Otherwise *valid is false and the
    // length is the number of bytes (at least 1) of the longest start of a well-formed character there, which
    // together stand for one replacement character.
    static std::size_t utf8SequenceLength(std::string_view text, std::size_t at, bool* valid);

    // ASCII lower-casing of a copy (A-Z become a-z). A text holding any byte of 0x80 or above comes back
    // unchanged, whole.
    static std::string toLower(const std::string& text);

    // Appends the UTF-8 form (1 to 4 bytes) of `code`, a code point of at most U+10FFFF that is no surrogate (the
    // caller replaces any other first).
    static void appendUtf8(std::string* text, uint32_t code);

    // Writes the UTF-8 form of one 16-bit unit to `buffer`, which must have room for 3 bytes, and returns the
    // number of bytes written (1 to 3). Surrogate units are encoded one by one like any other unit.
    static int ucs2ToUtf8(char* buffer, char16_t unit);

    // Number of characters, stepping 1 byte for a byte below 0x80, 2 when bit 0x20 of the lead byte is clear,
    // 3 when bit 0x10 is clear, else 4. A last character cut off by the end of the text still counts.
    static std::size_t utf8Length(const std::string& text);

    // Replaces `target` with the 16-bit text of `text`, one unit per lead byte:
    //   below 0x80        the byte itself;
    //   0x80-0xBF         (a continuation byte where a character should start) the byte sign-extended
    //                     to 16 bits, 0xFF80-0xFFBF;
    //   0xC0-0xDF, 0xE0-0xEF   a 2- or 3-byte character; continuation bytes are not validated, their low six
    //                     bits are used whatever they are;
    //   0xF0-0xFF         a character beyond U+FFFF: its surrogate pair when the four bytes are its
    //                     well-formed UTF-8 form (U+10000..U+10FFFF); otherwise the unit 'X' stands for them,
    //                     and one line is logged (tag "getParagraphAddress ", message "XXXXXXXXXXXXX : ", the
    //                     lead byte as a signed 8-bit value). 4 bytes are skipped either way.
    // A 2- or 3-byte character cut off by the end of the text becomes U+FFFD; a cut-off 4-byte character
    // still becomes 'X'.
    static void utf8ToUcs2(std::u16string& target, const std::string& text);
    // The same units written to `target`, which has room for at least text.size() units (never more units than
    // bytes); returns how many were written.
    static std::size_t utf8ToUcs2(char16_t* target, const std::string& text);

    // Whether the line layout gives `character` (the UTF-8 form of one character) a cell of the font size instead
    // of measuring it: true for a 3-byte character (U+0800..U+FFFF: CJK ideographs, their punctuation, kana,
    // Hangul, full-width forms and the like), except the characters of alphabetic text, which are measured and
    // broken as part of the word they touch: the alphabets and abugidas of U+0800..U+1CFF but the Hangul jamo
    // (U+1100..U+11FF) (Devanagari and the other scripts of India, Thai, Lao, Tibetan, Myanmar, Georgian, Ethiopic,
    // Khmer, Mongolian, ...; broken at blanks, as Latin words), phonetic extensions and small capitals, precomposed
    // Latin and Greek letters (U+1D00..U+1FFF), general punctuation (curly quotes and apostrophes, dashes, ellipsis;
    // U+2000..U+206F), superscripts, currency, letter-like symbols and number forms (U+2070..U+218F), Latin
    // Extended-C, -D and -E, and the Latin and Arabic presentation forms (U+FB00..U+FDFF, U+FE70..U+FEFF); and the
    // halfwidth forms (U+FF61..U+FFDC, U+FFE8..U+FFEE: halfwidth katakana, Hangul and CJK punctuation), which are
    // measured at their own half width (they are set in the CJK face all the same, see ScriptFaceRule). False for
    // any other text. The engine's line breaking and the page layout must agree on it.
    static bool isWideCharacter(std::string_view character);

    // Whether the line layout measures `character` (the UTF-8 form of one character) together with the character
    // before it, so that the font's kerning between the two counts: a character of alphabetic text that does not
    // change its shape beside others (U+0000..U+058F but CR and LF; the narrow three-byte ranges of
    // isWideCharacter from U+1D00 up to U+AB6F; the Latin ligatures U+FB00..U+FB06). Letters of scripts that join
    // or combine (Hebrew, Arabic, the scripts of India, Thai and beyond) and wide characters are measured alone. The
    // engine's line breaking and the page layout must agree on it.
    static bool isKerningCharacter(std::string_view character);

    // `text` with each character and the combining marks that follow it composed as Unicode's canonical
    // composition (NFC) composes them: "e" and U+0301 become "\u00E9", a kana and U+3099 its voiced kana, Hangul
    // jamo their syllable. A mark that does not compose with what stands before it ends the composing (marks are
    // not reordered first: text of at most one mark per character, as file names are, comes out as NFC). Malformed
    // bytes are kept as they are; a text of ASCII alone comes back unchanged.
    static std::string composed(const std::string& text);

    // Removes whitespace characters (isSpace) from both ends of `text`, in place. A text of only whitespace
    // becomes empty. Stray continuation bytes, 4-byte characters and characters cut off by the end of the text
    // are never whitespace, so trimming stops at them.
    static void trim(std::string& text);
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_UNICODEUTIL_H
