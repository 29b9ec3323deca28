#ifndef READCORE_ENGINE_FOUNDATION_TEXT_IMAGESIZE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_IMAGESIZE_H

#include <cstdint>

// The pixel size of an image, as the engine's image services, the book reader, the line breaking and the
// platform hand it to each other: width and height in whole pixels. A plain value.
struct ImageSize
{
    // The largest side the engine accepts from an image file or the platform. Larger values come from broken or
    // hostile headers; no page can show them, and they would overflow the layout's arithmetic.
    static constexpr int32_t kMaxSide = 100000;

    constexpr ImageSize() = default;
    constexpr ImageSize(int32_t w, int32_t h)
        : width(w)
        , height(h)
    { }

    // True when both sides are at least 1 and at most kMaxSide: a size the layout can place. Any other size
    // means "no size".
    constexpr bool isUsable() const { return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide; }

    int32_t width = 0;
    int32_t height = 0;
};

constexpr bool operator==(const ImageSize& a, const ImageSize& b)
{
    return a.width == b.width && a.height == b.height;
}

constexpr bool operator!=(const ImageSize& a, const ImageSize& b)
{
    return !(a == b);
}

#endif // READCORE_ENGINE_FOUNDATION_TEXT_IMAGESIZE_H
