#include "engine/foundation/base/UnicodeUtil.h"

#include <cstdint>
#include <cstring>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

unsigned char byteAt(const std::string& text, std::size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

// Decodes the character that starts at `index` for trim(). Returns false when the bytes there cannot be
// whitespace: a stray continuation byte, a 4-byte character, or a character cut off by the end of the text.
// On true, *codePoint and *length describe the character.
bool decodeForTrim(const std::string& text, std::size_t index, uint32_t* codePoint, std::size_t* length)
{
    const unsigned char lead = byteAt(text, index);
    const std::size_t remaining = text.size() - index;
    if (lead < 0x80) {
        *codePoint = lead;
        *length = 1;
        return true;
    }
    if (lead >= 0xC0 && lead <= 0xDF) {
        if (remaining < 2) {
            return false;
        }
        *codePoint = (uint32_t(lead & 0x1F) << 6) | (byteAt(text, index + 1) & 0x3F);
        *length = 2;
        return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (remaining < 3) {
            return false;
        }
        *codePoint = (uint32_t(lead & 0x0F) << 12) | (uint32_t(byteAt(text, index + 1) & 0x3F) << 6)
            | (byteAt(text, index + 2) & 0x3F);
        *length = 3;
        return true;
    }
    return false;
}

// The character U+10000..U+10FFFF whose well-formed four-byte UTF-8 form starts at `index`; 0 when the bytes there
// are no such form (cut off, a bad continuation byte, overlong, or beyond U+10FFFF).
uint32_t supplementaryAt(const std::string& text, std::size_t index)
{
    if (text.size() - index < 4) {
        return 0;
    }
    uint32_t codePoint = byteAt(text, index) & 0x07;
    for (std::size_t k = 1; k < 4; ++k) {
        const unsigned char byte = byteAt(text, index + k);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF ? codePoint : 0;
}

} // namespace

bool UnicodeUtil::isSpace(uint32_t codePoint)
{
    return (codePoint >= 0x0009 && codePoint <= 0x000D) || codePoint == 0x0020 || codePoint == 0x1680
        || (codePoint >= 0x2000 && codePoint <= 0x200B) || codePoint == 0x2028 || codePoint == 0x2029
        || codePoint == 0x202F || codePoint == 0x205F || codePoint == 0x3000;
}

bool UnicodeUtil::isWideCharacter(std::string_view character)
{
    if (character.size() != 3 || (static_cast<unsigned char>(character[0]) & 0xF0) != 0xE0) {
        return false;
    }
    const uint32_t codePoint = (uint32_t(static_cast<unsigned char>(character[0]) & 0x0F) << 12)
        | (uint32_t(static_cast<unsigned char>(character[1]) & 0x3F) << 6)
        | (static_cast<unsigned char>(character[2]) & 0x3F);
    if (codePoint >= 0x2C80 && codePoint < 0xA720) {
        return true; // CJK ideographs, kana, CJK punctuation and the rest between the narrow ranges below
    }
    // Characters of alphabetic text that take three bytes: they are measured, and broken as part of the word they
    // touch. CJK ideographs and punctuation, kana, Hangul, full-width forms and symbols keep their cells.
    static constexpr uint32_t kNarrowRanges[][2] = {
        // Alphabets and abugidas: Samaritan, Syriac and Arabic supplements, the scripts of India (Devanagari,
        // Bengali, Tamil, ...), Sinhala, Thai, Lao, Tibetan, Myanmar, Georgian
        {0x0800, 0x10FF},
        // (Hangul jamo, U+1100..U+11FF, are Korean: wide) Ethiopic, Cherokee, Canadian syllabics, Ogham, Runic,
        // the scripts of the Philippines, Khmer, Mongolian, Limbu, Tai, Buginese, Balinese, Sundanese, Lepcha,
        // Ol Chiki, Cyrillic Extended-C, Georgian Extended, Vedic extensions
        {0x1200, 0x1CFF},
        {0x1D00, 0x1FFF}, // phonetic extensions (small capitals), combining marks, Latin and Greek letters
        {0x2000, 0x206F}, // general punctuation: quotes, apostrophes, dashes, ellipsis, spaces
        {0x2070, 0x218F}, // superscripts and subscripts, currency, letter-like symbols, number forms
        {0x2C60, 0x2C7F}, // Latin Extended-C
        {0xA720, 0xA7FF}, // Latin Extended-D
        {0xAB30, 0xAB6F}, // Latin Extended-E
        {0xFB00, 0xFDFF}, // alphabetic presentation forms (Latin ligatures), Arabic presentation forms A
        {0xFE70, 0xFEFF}, // Arabic presentation forms B
        {0xFF61, 0xFFDC}, // halfwidth forms: CJK punctuation, katakana and Hangul set half a cell wide
        {0xFFE8, 0xFFEE}, // halfwidth forms: a vertical line, arrows, a square and a circle
    };
    for (const auto& range : kNarrowRanges) {
        if (codePoint >= range[0] && codePoint <= range[1]) {
            return false;
        }
    }
    return true;
}

bool UnicodeUtil::isKerningCharacter(std::string_view character)
{
    if (character.empty()) {
        return false;
    }
    const auto byte = [character](std::size_t i) { return uint32_t(static_cast<unsigned char>(character[i])); };
    if (character.size() == 1) {
        return byte(0) < 0x80 && byte(0) != '\r' && byte(0) != '\n';
    }
    if (character.size() == 2) {
        const uint32_t codePoint = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        return (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80 && codePoint < 0x590;
    }
    if (character.size() != 3 || (byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) {
        return false;
    }
    const uint32_t codePoint = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return (codePoint >= 0x1D00 && codePoint <= 0x218F) || (codePoint >= 0x2C60 && codePoint <= 0x2C7F)
        || (codePoint >= 0xA720 && codePoint <= 0xA7FF) || (codePoint >= 0xAB30 && codePoint <= 0xAB6F)
        || (codePoint >= 0xFB00 && codePoint <= 0xFB06);
}

bool UnicodeUtil::isUtf8String(const std::string& text)
{
    int expected = 0;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (expected != 0) {
            if (b < 0x80 || b > 0xBF) {
                return false;
            }
            --expected;
        } else if (b < 0x80) {
            continue;
        } else if (b >= 0xC0 && b <= 0xDF) {
            expected = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            expected = 2;
        } else if (b >= 0xF0 && b <= 0xF7) {
            expected = 3;
        } else {
            return false;
        }
    }
    return expected == 0;
}

std::size_t UnicodeUtil::utf8SequenceLength(const std::string& text, std::size_t at, bool* valid)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        *valid = true;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80; // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        *valid = false;
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            *valid = false;
            return k;
        }
        const auto byte = static_cast<unsigned char>(text[at + k]);
        const bool fits = k == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
        if (!fits) {
            *valid = false;
            return k;
        }
    }
    *valid = true;
    return length;
}

std::string UnicodeUtil::toLower(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return text;
        }
    }
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

void UnicodeUtil::appendUtf8(std::string* text, uint32_t code)
{
    if (code < 0x80) {
        text->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text->push_back(static_cast<char>(0xC0 | (code >> 6)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | (code >> 12)));
        text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | (code >> 18)));
        text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

int UnicodeUtil::ucs2ToUtf8(char* buffer, char16_t unit)
{
    if (unit < 0x80) {
        buffer[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        buffer[0] = static_cast<char>(0xC0 | (unit >> 6));
        buffer[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    buffer[0] = static_cast<char>(0xE0 | ((unit >> 12) & 0x0F));
    buffer[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

std::size_t UnicodeUtil::utf8Length(const std::string& text)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = byteAt(text, i);
        if (b < 0x80) {
            i += 1;
        } else if ((b & 0x20) == 0) {
            i += 2;
        } else if ((b & 0x10) == 0) {
            i += 3;
        } else {
            i += 4;
        }
        ++count;
    }
    return count;
}

void UnicodeUtil::utf8ToUcs2(std::u16string& target, const std::string& text)
{
    // Never more units than bytes: written in place, then cut to what was written.
    target.resize(text.size());
    target.resize(utf8ToUcs2(target.data(), text));
}

std::size_t UnicodeUtil::utf8ToUcs2(char16_t* target, const std::string& text)
{
    char16_t* out = target;
    const auto push = [&out](char16_t unit) { *out++ = unit; };
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        const unsigned char b = byteAt(text, i);
        if (b < 0x80) {
            // A run of ASCII (most of a Latin text) eight bytes at a time, while no byte of the eight has its high
            // bit set.
            push(static_cast<char16_t>(b));
            i += 1;
            unsigned char group[8];
            while (size - i >= sizeof(group) && byteAt(text, i) < 0x80) {
                uint64_t eight = 0;
                std::memcpy(&eight, text.data() + i, sizeof(eight));
                if ((eight & 0x8080808080808080ull) != 0) {
                    break;
                }
                std::memcpy(group, text.data() + i, sizeof(group)); // a copy of its own: widened without aliasing
                for (std::size_t k = 0; k < sizeof(group); ++k) {
                    out[k] = static_cast<char16_t>(group[k]);
                }
                out += sizeof(group);
                i += sizeof(group);
            }
        } else if (b >= 0xE0 && b <= 0xEF && size - i >= 3) {
            // First among the others: the characters of CJK text.
            push(static_cast<char16_t>(((b & 0x0F) << 12) | ((byteAt(text, i + 1) & 0x3F) << 6)
                                       | (byteAt(text, i + 2) & 0x3F)));
            i += 3;
        } else if (b <= 0xBF) {
            // Sign extension of the byte, as the text model has always stored stray continuation bytes.
            push(static_cast<char16_t>(0xFF00 | b));
            i += 1;
        } else if (b <= 0xDF) {
            if (size - i < 2) {
                push(kReplacementCharacter);
                break;
            }
            push(static_cast<char16_t>(((b & 0x1F) << 6) | (byteAt(text, i + 1) & 0x3F)));
            i += 2;
        } else if (b <= 0xEF) {
            // A three-byte character cut off by the end of the text (the whole ones are read above).
            push(kReplacementCharacter);
            break;
        } else if (const uint32_t codePoint = supplementaryAt(text, i); codePoint != 0) {
            // A character beyond U+FFFF: its surrogate pair, which the paragraph decoder reads as one element.
            push(static_cast<char16_t>(0xD800 | ((codePoint - 0x10000) >> 10)));
            push(static_cast<char16_t>(0xDC00 | ((codePoint - 0x10000) & 0x3FF)));
            i += 4;
        } else {
            // Not a character: one unit stands for the four bytes, as the line breaking counts them.
            push(u'X');
            LogInstanceProducer::getInstance()->getLogInstance()->debug(
                "getParagraphAddress ", "XXXXXXXXXXXXX : ", static_cast<int32_t>(static_cast<signed char>(b)));
            i += 4;
        }
    }
    return static_cast<std::size_t>(out - target);
}

void UnicodeUtil::trim(std::string& text)
{
    std::size_t start = 0;
    uint32_t codePoint = 0;
    std::size_t length = 0;
    while (start < text.size() && decodeForTrim(text, start, &codePoint, &length) && isSpace(codePoint)) {
        start += length;
    }
    text.erase(0, start);

    while (!text.empty()) {
        std::size_t last = text.size() - 1;
        while (last > 0 && byteAt(text, last) >= 0x80 && byteAt(text, last) <= 0xBF) {
            --last;
        }
        if (!decodeForTrim(text, last, &codePoint, &length) || last + length != text.size() || !isSpace(codePoint)) {
            break;
        }
        text.erase(last);
    }
}
