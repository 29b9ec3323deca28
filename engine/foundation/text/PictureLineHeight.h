#ifndef READCORE_ENGINE_FOUNDATION_TEXT_PICTURELINEHEIGHT_H
#define READCORE_ENGINE_FOUNDATION_TEXT_PICTURELINEHEIGHT_H

#include <cstdint>

#include "engine/foundation/text/ImageSize.h"

// How high a line that holds a picture stands, without the reader's line spacing below it (which follows every
// line) and without the paragraph's margins. A paragraph that holds no text at all sets each of its pictures on a
// line of its own, as high as the picture and the gap the paragraph's CSS line height leaves above it: no line of
// text is reserved for it. In a paragraph that holds text, a line that holds a picture is as high as its tallest
// element, text or picture, with the line gap as any line of text: the pictures stand on the line's bottom, as
// the text does, so that the text reads beside them; pictures before any text of their paragraph on a line a line
// break ends stand one above the other over that line's text, each with a line spacing below it. A picture beside
// text is drawn at most half the text area high, so that its line fits a page. The engine's pagination and the page layout both ask this rule, so that they count the same
// heights.
//
// Thread-safety: stateless.
class PictureLineHeight
{
public:
    PictureLineHeight() = delete;

    // A line of a paragraph that holds no text, showing a picture `pictureHeight` px high below the gap `lineGap`
    // its CSS line height leaves.
    static int32_t alone(int32_t pictureHeight, int32_t lineGap);

    // A line of a paragraph that holds text, whose tallest text is `textHeight` px and whose tallest picture is
    // `pictureHeight` px high, without the gap its CSS line height leaves (as a line of text only).
    static int32_t besideText(int32_t textHeight, int32_t pictureHeight);

    // A line a line break ends, holding pictures before any text of its paragraph whose heights add up to
    // `picturesHeight`, `pictures` of them, over text `textHeight` px high, with the reader's line spacing
    // `lineSpace` below each picture.
    static int32_t beforeText(int32_t textHeight, int32_t picturesHeight, int32_t pictures, int32_t lineSpace);

    // The size a picture of `size` is drawn at beside text on a page whose text area is `readHeight` px high: at
    // most half that height, its sides in proportion (at least 1 px each).
    static ImageSize besideTextSize(const ImageSize& size, int32_t readHeight);

    // The size a picture of `size` is drawn at in a table cell that leaves it `maxWidth` px of its line and whose
    // row may be `maxHeight` px high for the picture (both at least 1): no larger than that, its sides in
    // proportion (at least 1 px each). A size without a side stays as it is.
    static ImageSize inCellSize(const ImageSize& size, int32_t maxWidth, int32_t maxHeight);
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_PICTURELINEHEIGHT_H
