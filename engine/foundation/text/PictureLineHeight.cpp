/*
 * Computes the height of a line that holds pictures, and how far a picture shrinks to fit a cell
 * or a line of text. Negative heights, gaps and counts count as zero, so they never make a line
 * shorter.
 */
#include "engine/foundation/text/PictureLineHeight.h"

#include <algorithm>

int32_t PictureLineHeight::alone(int32_t pictureHeight, int32_t lineGap)
{
    return std::max(pictureHeight, 0) + std::max(lineGap, 0);
}

int32_t PictureLineHeight::besideText(int32_t textHeight, int32_t pictureHeight)
{
    return std::max({textHeight, pictureHeight, 0});
}

int32_t PictureLineHeight::beforeText(int32_t textHeight, int32_t picturesHeight, int32_t pictures,
                                      int32_t lineSpace)
{
    return std::max(textHeight, 0) + std::max(picturesHeight, 0) + std::max(pictures, 0) * std::max(lineSpace, 0);
}

ImageSize PictureLineHeight::inCellSize(const ImageSize& size, int32_t maxWidth, int32_t maxHeight)
{
    // A picture with no size is returned as it is and never divided by.
    if (size.width <= 0 || size.height <= 0) {
        return size;
    }
    int64_t width = size.width;
    int64_t height = size.height;
    // The limits are at least 1, and the products are taken in 64 bits. For example, 400×300 in
    // 200×200 becomes 200×150, because 300·200/400 = 150 is already within the height.
    const int64_t mostWidth = std::max(maxWidth, 1);
    const int64_t mostHeight = std::max(maxHeight, 1);
    if (width > mostWidth) {
        height = std::max<int64_t>(height * mostWidth / width, 1);
        width = mostWidth;
    }
    if (height > mostHeight) {
        width = std::max<int64_t>(width * mostHeight / height, 1);
        height = mostHeight;
    }
    return ImageSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

ImageSize PictureLineHeight::besideTextSize(const ImageSize& size, int32_t readHeight)
{
    // The largest height beside text is half the read height, and at least 1. For example, with a
    // read height of 100, a 80×120 picture becomes 33×50 (80·50/120 = 33).
    const int32_t most = std::max(readHeight / 2, 1);
    if (size.height <= most || size.height <= 0) {
        return size;
    }
    const auto width = static_cast<int32_t>(static_cast<int64_t>(size.width) * most / size.height);
    return ImageSize(std::max(width, 1), most);
}
