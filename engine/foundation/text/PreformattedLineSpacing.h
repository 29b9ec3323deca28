#ifndef READCORE_ENGINE_FOUNDATION_TEXT_PREFORMATTEDLINESPACING_H
#define READCORE_ENGINE_FOUNDATION_TEXT_PREFORMATTEDLINESPACING_H

#include <cstdint>

// How far apart the lines of preformatted text (code, a paragraph of kind kParagraphKind) stand. Code is set at the
// book's line height: between two lines of one such paragraph stands no reader's line spacing of prose, only the
// gap the CSS line height leaves above each line (counted in the line's own height, as for any paragraph) and,
// where that leaves less, what the usual line height of a face (1.2 times its size) leaves; never more than the
// reader's line spacing. The reader's line spacing stands after the paragraph's last line, as after any paragraph.
// The engine's pagination and the page layout both ask this rule, so that they count the same heights.
//
// Thread-safety: stateless.
class PreformattedLineSpacing
{
public:
    PreformattedLineSpacing() = delete;

    // The paragraph kind of preformatted text (pre, listing).
    static constexpr int32_t kParagraphKind = 9;

    // The spacing, in pixels, between two lines of a preformatted paragraph whose text is `fontSize` px, whose CSS
    // line height leaves `lineGap` px above each line, with the reader's line spacing `readerSpacing` px.
    static int32_t between(int32_t fontSize, int32_t lineGap, int32_t readerSpacing);
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_PREFORMATTEDLINESPACING_H
