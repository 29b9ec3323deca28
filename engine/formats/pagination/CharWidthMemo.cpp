/*
 * Keeps measured character widths per font key. Latin-face ASCII characters after an ASCII
 * character or alone go into per-font byte rows, and every other width goes into an
 * open-addressing table of 64-bit entries. switchFont() picks a Font from the map and points
 * m_asciiRows at its rows or at the shared noRows(). note() writes widths and makes rows only when
 * first needed. The shared row of no widths stands for every row not made, and it is never written
 * or freed.
 */
#include "engine/formats/pagination/CharWidthMemo.h"

#include <algorithm>

uint8_t* CharWidthMemo::noWidths()
{
    static std::array<uint8_t, kRowWidths> row = [] {
        std::array<uint8_t, kRowWidths> widths {};
        for (uint8_t& width : widths) {
            width = kNoWidth;
        }
        return widths;
    }();
    return row.data();
}

void CharWidthMemo::RowDeleter::operator()(uint8_t* row) const
{
    // The shared row is static storage, so delete[] on it must be skipped.
    if (row != noWidths()) {
        delete[] row;
    }
}

const CharWidthMemo::Row* CharWidthMemo::noRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> made(kAsciiRows);
        for (Row& row : made) {
            row.reset(noWidths());
        }
        return made;
    }();
    return rows.data();
}

void CharWidthMemo::clear()
{
    m_fonts.clear();
    m_font = nullptr;
    // The rows m_asciiRows pointed at go with the map, so it must go back to the shared rows.
    m_asciiRows = noRows();
    m_family.clear();
}

void CharWidthMemo::switchFont(int32_t pixelSize, const std::string& family, bool bold, bool italic)
{
    // operator[] makes an empty Font on the first selection of a key; map nodes do not move, so
    // the pointer holds until clear().
    m_font = &m_fonts[std::make_tuple(pixelSize, family, bold, italic)];
    m_asciiRows = m_font->asciiRows.empty() ? noRows() : m_font->asciiRows.data();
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
        // A kept byte is width + 32 and must stay below 255, so widths -32 to 222 are kept; 223
        // would give 255, which is kNoWidth.
        if (width < -kRowBias || width + kRowBias >= kNoWidth || character == '\r' || character == '\n') {
            // Not kept: measured again next time. (A line end is laid out as one, never measured: the runs that
            // read the rows stop at it because it is not kept.)
            return;
        }
        if (m_font->asciiRows.empty()) {
            m_font->asciiRows.resize(kAsciiRows);
            for (Row& row : m_font->asciiRows) {
                row.reset(noWidths());
            }
            // m_asciiRows pointed at noRows() until now and must follow the new rows.
            m_asciiRows = m_font->asciiRows.data();
        }
        Row& row = m_font->asciiRows[rowOf(previous)];
        // The shared row must be replaced by a row of its own before any write.
        if (row.get() == noWidths()) {
            row.reset(new uint8_t[kRowWidths]);
            std::fill_n(row.get(), kRowWidths, kNoWidth);
        }
        row[character] = static_cast<uint8_t>(width + kRowBias);
        return;
    }
    m_font->others.note(latin, previous, character, width);
}

void CharWidthMemo::OtherWidths::note(bool latin, char32_t previous, char32_t character, int32_t width)
{
    // previous and character take 21 bits each in the key; kAlone (0x110000) still fits.
    if (character > kLastCharacter || previous > kAlone || width < -kWidthBias || width >= kWidthBias) {
        return; // not kept: measured again next time
    }
    const uint64_t key = keyOf(latin, previous, character);
    const uint64_t entry = (key << kWidthBits) | uint64_t(width + kWidthBias);
    if (!m_slots.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        // Probing stops at the first empty slot, and the three-quarter limit keeps one.
        for (std::size_t slot = slotOf(key); m_slots[slot] != kEmpty; slot = (slot + 1) & mask) {
            if ((m_slots[slot] >> kWidthBits) == key) {
                m_slots[slot] = entry;
                return;
            }
        }
    }
    // With 64 slots, the table grows on the 49th width; with none, on the first.
    if ((m_held + 1) * 4 > m_slots.size() * 3) {
        grow();
    }
    put(entry);
    ++m_held;
}

void CharWidthMemo::OtherWidths::put(uint64_t entry)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = slotOf(entry >> kWidthBits);
    while (m_slots[slot] != kEmpty) {
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = entry;
}

void CharWidthMemo::OtherWidths::grow()
{
    std::vector<uint64_t> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, kEmpty);
    old.swap(m_slots);
    // m_shift is 64 less log2 of the count: 64 slots give 58, so slotOf() keeps the top 6 bits.
    m_shift = 64;
    for (std::size_t slots = m_slots.size(); slots > 1; slots >>= 1) {
        --m_shift;
    }
    // Positions depend on the slot count, so every entry is placed again; m_held stays the same.
    for (const uint64_t entry : old) {
        if (entry != kEmpty) {
            put(entry);
        }
    }
}

std::size_t CharWidthMemo::heldBytes() const
{
    std::size_t others = 0;
    for (const auto& font : m_fonts) {
        others += font.second.others.bytes();
    }
    return asciiTableBytes() + others;
}

std::size_t CharWidthMemo::asciiTableBytes() const
{
    std::size_t bytes = 0;
    for (const auto& font : m_fonts) {
        bytes += font.second.asciiRows.size() * sizeof(Row);
        for (const Row& row : font.second.asciiRows) {
            bytes += row.get() != noWidths() ? kRowWidths * sizeof(uint8_t) : 0;
        }
    }
    return bytes;
}
