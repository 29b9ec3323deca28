#include "engine/formats/pagination/CharWidthMemo.h"

void CharWidthMemo::clear()
{
    m_fonts.clear();
    m_font = nullptr;
    m_ascii = nullptr;
    m_family.clear();
}

void CharWidthMemo::selectFont(int32_t pixelSize, const std::string& family, bool bold, bool italic)
{
    if (m_font != nullptr && pixelSize == m_size && bold == m_bold && italic == m_italic && family == m_family) {
        return;
    }
    m_font = &m_fonts[std::make_tuple(pixelSize, family, bold, italic)];
    m_ascii = m_font->ascii.empty() ? nullptr : m_font->ascii.data();
    m_size = pixelSize;
    m_family = family;
    m_bold = bold;
    m_italic = italic;
}

void CharWidthMemo::note(bool latin, char32_t previous, char32_t character, int32_t width)
{
    if (m_font == nullptr || width == kUnknown) {
        return;
    }
    if (latin && character < 0x80 && (previous < 0x80 || previous == kAlone)) {
        if (width <= kNoWidth || width > INT16_MAX) {
            return; // not kept: measured again next time
        }
        if (m_font->ascii.empty()) {
            m_font->ascii.assign(kAsciiRows * 128, kNoWidth);
            m_ascii = m_font->ascii.data();
        }
        m_font->ascii[asciiIndex(previous, character)] = static_cast<int16_t>(width);
        return;
    }
    m_font->others[keyOf(latin, previous, character)] = width;
}
