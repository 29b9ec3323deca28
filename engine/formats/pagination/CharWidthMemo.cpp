#include "engine/formats/pagination/CharWidthMemo.h"

#include <algorithm>

void CharWidthMemo::clear()
{
    m_fonts.clear();
    m_font = nullptr;
    m_asciiRows = nullptr;
    m_family.clear();
}

void CharWidthMemo::selectFont(int32_t pixelSize, const std::string& family, bool bold, bool italic)
{
    if (m_font != nullptr && pixelSize == m_size && bold == m_bold && italic == m_italic && family == m_family) {
        return;
    }
    m_font = &m_fonts[std::make_tuple(pixelSize, family, bold, italic)];
    m_asciiRows = m_font->asciiRows.empty() ? nullptr : m_font->asciiRows.data();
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
        if (m_font->asciiRows.empty()) {
            m_font->asciiRows.resize(kAsciiRows);
            m_asciiRows = m_font->asciiRows.data();
        }
        std::unique_ptr<int16_t[]>& row = m_font->asciiRows[rowOf(previous)];
        if (!row) {
            row.reset(new int16_t[kRowWidths]);
            std::fill_n(row.get(), kRowWidths, kNoWidth);
        }
        row[character] = static_cast<int16_t>(width);
        return;
    }
    m_font->others[keyOf(latin, previous, character)] = width;
}

std::size_t CharWidthMemo::heldBytes() const
{
    // A node of the map of other widths: its key, width, next pointer and cached hash, and a bucket's pointer.
    constexpr std::size_t kOtherEntryBytes = 40;
    std::size_t others = 0;
    for (const auto& font : m_fonts) {
        others += font.second.others.size();
    }
    return asciiTableBytes() + others * kOtherEntryBytes;
}

std::size_t CharWidthMemo::asciiTableBytes() const
{
    std::size_t bytes = 0;
    for (const auto& font : m_fonts) {
        bytes += font.second.asciiRows.size() * sizeof(std::unique_ptr<int16_t[]>);
        for (const std::unique_ptr<int16_t[]>& row : font.second.asciiRows) {
            bytes += row ? kRowWidths * sizeof(int16_t) : 0;
        }
    }
    return bytes;
}
