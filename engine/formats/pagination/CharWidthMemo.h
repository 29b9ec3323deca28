#ifndef READCORE_ENGINE_FORMATS_PAGINATION_CHARWIDTHMEMO_H
#define READCORE_ENGINE_FORMATS_PAGINATION_CHARWIDTHMEMO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The widths the local service gave the pagination for characters, so that the same character in the same font
// after the same character is measured once: pagination asks for hundreds of thousands of widths per book, nearly
// all of them seen before, and each answer goes through the platform's text measuring.
//
// A width is kept per font (pixel size, CSS family, bold, italic), per face (the family's own or its Latin partner)
// and per character before it (its kerning partner, or none). The answers of the local service must depend on
// nothing else; a font the book registers while it paginates changes what a CSS family stands for, so the owner
// forgets everything then (clear()).
//
// Thread-safety: none; one memo per pagination direction, used by that direction's thread only.
class CharWidthMemo
{
public:
    // What find() answers for a width not kept.
    static constexpr int32_t kUnknown = INT32_MIN;
    // The "character before" of a character measured alone.
    static constexpr char32_t kAlone = 0x110000;

    // Forgets every width and the selected font.
    void clear();
    // The font the next find() and note() calls are about. (Most often the one selected already, paragraph after
    // paragraph: told without a call.)
    void selectFont(int32_t pixelSize, const std::string& family, bool bold, bool italic)
    {
        if (m_font == nullptr || pixelSize != m_size || bold != m_bold || italic != m_italic || family != m_family) {
            switchFont(pixelSize, family, bold, italic);
        }
    }

    // The width kept for `character` (a code point) after `previous` (a code point or kAlone) in the selected
    // font, in its Latin face when `latin`; kUnknown when none is kept (or no font is selected).
    int32_t find(bool latin, char32_t previous, char32_t character) const
    {
        if (m_font == nullptr) {
            return kUnknown;
        }
        if (latin && character < 0x80 && (previous < 0x80 || previous == kAlone) && !m_font->asciiRows.empty()) {
            return widthOf(m_font->asciiRows[rowOf(previous)][character]);
        }
        return m_font->others.find(latin, previous, character);
    }
    // find(true, previous, character) for an ASCII `character`, quicker.
    int32_t findLatinAscii(char32_t previous, char32_t character) const
    {
        if (previous >= 0x80 && previous != kAlone) {
            return find(true, previous, character);
        }
        return widthOf(m_asciiRows[rowOf(previous)][character]);
    }
    // A row of latinAsciiRow() holds a width biased by kRowBias in a byte, kNoWidth for a width not kept: widths of
    // -kRowBias to 254 - kRowBias pixels are kept there (an ASCII character in a font of up to some 230 pixels), others
    // are not kept and are measured again.
    static constexpr uint8_t kNoWidth = UINT8_MAX;
    static constexpr int32_t kRowBias = 32;
    // The width a row's byte stands for; kUnknown for kNoWidth.
    static int32_t widthOf(uint8_t kept) { return kept == kNoWidth ? kUnknown : int32_t(kept) - kRowBias; }
    // The widths kept for the ASCII characters in the selected font's Latin face after `previous` (an ASCII code
    // point or kAlone), indexed by character (kNoWidth for one not kept): what findLatinAscii() reads, for a caller
    // that reads many after the same character. Null when none is kept after `previous`. Valid until the next
    // note(), selectFont() or clear().
    const uint8_t* latinAsciiRow(char32_t previous) const
    {
        const uint8_t* row = m_asciiRows[rowOf(previous)].get();
        return row == noWidths() ? nullptr : row;
    }
    // Frees a row of latinAsciiRows(), but never the row of no widths that stands for the rows not made.
    struct RowDeleter
    {
        void operator()(uint8_t* row) const;
    };
    using Row = std::unique_ptr<uint8_t[], RowDeleter>;
    // Every row of latinAsciiRow() after an ASCII character, indexed by that character, and alone (kAloneRow), for a
    // caller that moves from row to row along a run of text: latinAsciiRows()[c].get() is latinAsciiRow(c) for c below
    // 0x80, or where no width is kept after c a row that holds kNoWidth throughout; never null, nor is any row. Valid
    // as the rows are.
    const Row* latinAsciiRows() const { return m_asciiRows; }
    static constexpr std::size_t kAloneRow = 128;
    // The rows of a font that keeps no width (latinAsciiRows() of it), and the row each of them is: kNoWidth
    // throughout.
    static const Row* noRows();
    static const uint8_t* noWidthRow() { return noWidths(); }
    // Keeps `width` for `character` after `previous` in the selected font and face. Nothing without a font, and
    // never a width of a line end ('\r', '\n') in the Latin face: a row of latinAsciiRow() holds kNoWidth for both.
    void note(bool latin, char32_t previous, char32_t character, int32_t width);

    // Bytes the tables of ASCII widths of every font hold.
    std::size_t asciiTableBytes() const;
    // Bytes every width kept takes: the ASCII tables and the tables of the other widths.
    std::size_t heldBytes() const;

private:
    // selectFont() of a font other than the one selected.
    void switchFont(int32_t pixelSize, const std::string& family, bool bold, bool italic);
    // The widths of the characters not in a font's ASCII rows, by face, character before and character, in one
    // array of 64-bit slots: the key, plus one, in the high 43 bits, the width biased by kWidthBias in the low 21
    // (a width beyond them is not kept, and measured again); a slot of 0 is empty. A pair is looked for from the
    // slot its hashed key chooses up to the first empty one. The table is made with kFirstSlots slots at its first
    // width and made twice as large, the widths moved over, when three quarters of its slots are taken: some 11 to
    // 22 bytes a width.
    class OtherWidths
    {
    public:
        int32_t find(bool latin, char32_t previous, char32_t character) const
        {
            if (m_slots.empty() || character > kLastCharacter || previous > kAlone) {
                return kUnknown;
            }
            const uint64_t key = keyOf(latin, previous, character);
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t slot = slotOf(key); ; slot = (slot + 1) & mask) {
                const uint64_t entry = m_slots[slot];
                if (entry == kEmpty) {
                    return kUnknown;
                }
                if ((entry >> kWidthBits) == key) {
                    return int32_t(entry & kWidthMask) - kWidthBias;
                }
            }
        }
        void note(bool latin, char32_t previous, char32_t character, int32_t width);
        std::size_t size() const { return m_held; }
        std::size_t bytes() const { return m_slots.size() * sizeof(uint64_t); }

    private:
        static constexpr int kWidthBits = 21;
        static constexpr uint64_t kWidthMask = (uint64_t(1) << kWidthBits) - 1;
        static constexpr int32_t kWidthBias = int32_t(1) << (kWidthBits - 1);
        static constexpr char32_t kLastCharacter = 0x10FFFF;
        static constexpr uint64_t kEmpty = 0;
        static constexpr std::size_t kFirstSlots = 64;
        // The face, character before and character in 43 bits, plus one so that no key is 0.
        static uint64_t keyOf(bool latin, char32_t previous, char32_t character)
        {
            return ((uint64_t(latin) << 42) | (uint64_t(previous) << 21) | uint64_t(character)) + 1;
        }
        // The slot a key is first looked for in: every bit of the key moves the high bits of the product.
        std::size_t slotOf(uint64_t key) const
        {
            key ^= key >> 21;
            return std::size_t((key * 0x9E3779B97F4A7C15u) >> m_shift);
        }
        // Puts an entry whose key the table does not hold in the first empty slot from its place.
        void put(uint64_t entry);
        void grow();

        std::vector<uint64_t> m_slots;
        std::size_t m_held = 0; // widths kept
        int m_shift = 64; // 64 less the bits of the slots' count
    };

    static constexpr std::size_t kAsciiRows = 129; // the ASCII characters before, and none (the last row)
    static constexpr std::size_t kRowWidths = 128;
    static_assert(kAloneRow == kAsciiRows - 1);
    struct Font
    {
        // Latin face, ASCII after ASCII or alone: a row of widths per character before, [previous row][character],
        // each row made at its first width (a font set for a few words holds a few rows, not all 129; the others
        // are the row of no widths); no rows until the first width is noted. A width takes a byte: rows of two
        // bytes a width were most of the memo of a textbook's many sizes.
        std::vector<Row> asciiRows;
        OtherWidths others;
    };
    static std::size_t rowOf(char32_t previous) { return previous == kAlone ? kAloneRow : previous; }
    // The row that stands for every row not made: kNoWidth throughout, shared by every memo and never written (a
    // row is made before its first width, note()).
    // (Defined in the source file: one row for the whole program, whichever library calls it.)
    static uint8_t* noWidths();

    std::map<std::tuple<int32_t, std::string, bool, bool>, Font> m_fonts;
    Font* m_font = nullptr;
    const Row* m_asciiRows = noRows(); // m_font->asciiRows once it holds a width, else noRows()
    // The selected font's key, to find it again without a map lookup while it stays the same.
    int32_t m_size = 0;
    std::string m_family;
    bool m_bold = false;
    bool m_italic = false;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_CHARWIDTHMEMO_H
