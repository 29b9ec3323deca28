#ifndef READCORE_ENGINE_FORMATS_IMAGES_IMAGESERVICE_H
#define READCORE_ENGINE_FORMATS_IMAGES_IMAGESERVICE_H

#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/text/ImageSize.h"

class AppLogger;
class BookModel;
struct ReadAreaConfig;

// Keeps, per book, the intrinsic size of every image (by block and image number) and its size scaled to the
// reading area, in the book model's two image size maps.
// Thread-safety: one per book reader (pagination direction); the maps are the book model's and take its lock.
// The book model and the settings record are borrowed and must outlive the service; the record's read width and
// height are read at every call.
class ImageService
{
public:
    ImageService(BookModel* bookModel, const ReadAreaConfig* config);
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;

    // Records the intrinsic size of an image; the first size of an image stays. A size that is not usable
    // (ImageSize::isUsable) is not recorded: the image then has no size.
    void setImageOriginalSize(int32_t block, int32_t imageId, const ImageSize& size);
    // True when the image has an intrinsic size.
    bool hasImage(int32_t block, int32_t imageId) const;
    // The intrinsic size fitted into the reading area, recorded as the image's scaled size and returned (the
    // size follows the current settings). None when the image has no intrinsic size or its block no scaled-size
    // map.
    std::optional<ImageSize> getImageSize(int32_t block, int32_t imageId);
    // Records `size` as the image's scaled size (the caller's final size, after its own CSS scaling); false when
    // the block has no scaled-size map.
    bool setImageSize(int32_t block, int32_t imageId, const ImageSize& size);
    // Fits width x height into maxWidth x maxHeight (-1: the reading width or height) into *size.
    void scaleImageSize(int32_t width, int32_t height, ImageSize* size, int32_t maxWidth = -1,
                        int32_t maxHeight = -1) const;

private:
    AppLogger* const m_logger;
    const std::string m_tag;
    BookModel* const m_bookModel; // borrowed
    const ReadAreaConfig* const m_config; // borrowed
};

#endif // READCORE_ENGINE_FORMATS_IMAGES_IMAGESERVICE_H
