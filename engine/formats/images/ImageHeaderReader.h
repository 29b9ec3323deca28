#ifndef READCORE_ENGINE_FORMATS_IMAGES_IMAGEHEADERREADER_H
#define READCORE_ENGINE_FORMATS_IMAGES_IMAGEHEADERREADER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/text/ImageSize.h"

class InputStream;

// Recognises an image's format from its first bytes and reads its pixel size from its header, without decoding
// the image: PNG (IHDR), BMP (info header; top-down images count with their height's magnitude), GIF (logical
// screen) and JPEG (the first start-of-frame segment, reached by walking the segments before it). The sizes
// are the ones the platform's image reader reports for the same files.
//
// Bad input never gives a size: a header that is too short, a width or height below 1 or above
// ImageSize::kMaxSide, or a JPEG whose frame header is missing or cut off, all give none.
// Thread-safety: stateless.
class ImageHeaderReader
{
public:
    // Image types.
    static constexpr int32_t kUnknownImage = 0;
    static constexpr int32_t kJpegImage = 1; // FF D8
    static constexpr int32_t kPngImage = 2; // 89 50 4E 47 0D 0A 1A 0A
    static constexpr int32_t kBmpImage = 3; // "BM"
    static constexpr int32_t kGifImage = 4; // "GIF"

    // The header bytes that hold the size of a PNG, BMP or GIF.
    static constexpr std::size_t kHeaderSize = 30;

    // The type from the first `length` bytes of `header` (8 are enough); kUnknownImage when they match no
    // signature.
    int32_t getImageType(const unsigned char* header, std::size_t length) const;

    // The size held by the first `length` bytes of an image of `type`. For JPEG the bytes must reach the
    // frame header. None for kUnknownImage and for bad input (see above).
    std::optional<ImageSize> getImageSize(const unsigned char* header, std::size_t length, int32_t type) const;

    // Reads the image at `path` (a file or an archive member, UTF-8) only as far as its size: the first
    // kHeaderSize bytes, and for a JPEG the segment heads up to its frame header. None when the file cannot be
    // read or holds no usable size.
    std::optional<ImageSize> readImageSize(const std::string& path) const;
    // The same on an opened stream, from its current offset (the image's first byte).
    std::optional<ImageSize> readImageSize(InputStream& stream) const;
};

#endif // READCORE_ENGINE_FORMATS_IMAGES_IMAGEHEADERREADER_H
