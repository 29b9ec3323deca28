/*
 * Keeps a borrowed source picture, a quarter-turn count and a target box, and rebuilds the shown
 * pixmap from the source on each rotate or zoom call through transform().
 */
#include "qtreader/common/src/ui/ImageOperService.h"

#include <algorithm>

#include <QTransform>

namespace {

// The largest box side the preview scales into: repeated enlarging stops growing there instead of allocating
// ever larger pictures.
const qint64 kMaxSide = 8192;

// The side times scale/10 is computed in 64 bits so the product cannot overflow, then capped at
// kMaxSide: scale 12 of 500 gives 600, and scale 8 gives 400.
int scaledSide(int scale, int side)
{
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(scale) * side / 10, kMaxSide));
}

} // namespace

ImageOperService::ImageOperService(QObject* parent)
    : QObject(parent)
{ }

void ImageOperService::setPixmap(QPixmap* pixmap, int width, int height)
{
    source = pixmap;
    quarterTurns = 0;
    targetSize = QSize(0, 0);
    transform(10, width, height);
}

void ImageOperService::toLeft()
{
    // Adding 3 modulo 4 turns back one step without a negative remainder: 0 becomes 3.
    quarterTurns = (quarterTurns + 3) % 4;
    transform(10, 0, 0);
}

void ImageOperService::toRight()
{
    quarterTurns = (quarterTurns + 1) % 4;
    transform(10, 0, 0);
}

void ImageOperService::enlarge()
{
    transform(12, 0, 0);
}

void ImageOperService::lessen()
{
    transform(8, 0, 0);
}

void ImageOperService::toInitStatus()
{
    if (source == nullptr) {
        return;
    }
    result = *source;
    targetSize = source->size();
}

QPixmap ImageOperService::pixmap() const
{
    return result;
}

QSize ImageOperService::size() const
{
    return targetSize;
}

void ImageOperService::transform(int scale, int width, int height)
{
    if (source == nullptr) {
        return;
    }
    workingImage = source->toImage();
    // A zero box, as setPixmap() leaves it, takes the source's size.
    if (targetSize == QSize(0, 0)) {
        targetSize = workingImage.size();
    }
    if (QSize(width, height) != QSize(0, 0)) {
        targetSize = QSize(width, height);
    }
    const QImage scaled
        = workingImage.scaled(scaledSide(scale, targetSize.width()), scaledSide(scale, targetSize.height()),
                              Qt::KeepAspectRatio, Qt::FastTransformation);
    // Only a zoom changes the box, to the size actually produced; because the aspect ratio is
    // kept, that can be smaller than asked. A plain rotation keeps the box.
    if (scale != 10) {
        targetSize = scaled.size();
    }
    QTransform rotation;
    rotation.rotate(quarterTurns * 90);
    result = QPixmap::fromImage(scaled.transformed(rotation, Qt::FastTransformation));
}
