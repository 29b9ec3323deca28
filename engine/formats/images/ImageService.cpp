/*
 * Carries image sizes between callers and the book model, which stores them. Intrinsic sizes are
 * checked for usability before they are stored. getImageSize fits a stored intrinsic size into the
 * reading area and stores the result as the thumbnail size before returning it. The reading width
 * and height are read from the borrowed config each time a size is scaled.
 */
#include "engine/formats/images/ImageService.h"

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/text/BookModel.h"

ImageService::ImageService(BookModel* bookModel, const ReadAreaConfig* config)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("ImageService")
    , m_bookModel(bookModel)
    , m_config(config)
{ }

void ImageService::setImageOriginalSize(int32_t block, int32_t imageId, const ImageSize& size)
{
    if (!size.isUsable()) {
        m_logger->info(m_tag,
                       "ImageService::setImageOriginalSize no usable size, block : " + std::to_string(block)
                           + " image : " + std::to_string(imageId));
        return;
    }
    m_bookModel->setImageOriginalSize(block, imageId, size);
}

bool ImageService::hasImage(int32_t block, int32_t imageId) const
{
    // The null output asks only whether an intrinsic size is recorded.
    return m_bookModel->getImageOriginalSize(block, imageId, nullptr);
}

std::optional<ImageSize> ImageService::getImageSize(int32_t block, int32_t imageId)
{
    ImageSize original;
    if (!m_bookModel->getImageOriginalSize(block, imageId, &original)) {
        return std::nullopt;
    }
    ImageSize scaled;
    scaleImageSize(original.width, original.height, &scaled);
    // The scaled size is returned only once it is stored, so a block without a thumbnail map gives
    // none even though an intrinsic size exists.
    if (!m_bookModel->setImageThumbnailSize(block, imageId, scaled)) {
        return std::nullopt;
    }
    return scaled;
}

bool ImageService::setImageSize(int32_t block, int32_t imageId, const ImageSize& size)
{
    return m_bookModel->setImageThumbnailSize(block, imageId, size);
}

void ImageService::scaleImageSize(int32_t width, int32_t height, ImageSize* size, int32_t maxWidth,
                                  int32_t maxHeight) const
{
    // Only -1 picks the config's reading width or height; any other limit, 0 included, goes to
    // fitSize as given.
    fitSize(width, height, maxWidth == -1 ? m_config->readWidth : maxWidth,
            maxHeight == -1 ? m_config->readHeight : maxHeight, &size->width, &size->height);
}
