/*
 * Mirrors the pronunciation links into ext2 and ext3, and formats the change time.
 */
#include "qtreader/src/service/text/Stress.h"

#include <QDateTime>

Stress::Stress() = default;

Stress::~Stress() = default;

void Stress::setDestSoundUrl(const QString& url)
{
    destSoundUrl = url;
    ext2 = url;
}

void Stress::setSourceSoundUrl(const QString& url)
{
    sourceSoundUrl = url;
    ext3 = url;
}

void Stress::restoreSoundUrls()
{
    destSoundUrl = ext2;
    sourceSoundUrl = ext3;
}

QString Stress::getTimesText() const
{
    // Milliseconds become whole seconds cut to 32 unsigned bits: times 1700000000123 gives
    // 1700000000.
    const auto seconds = static_cast<uint32_t>(times / 1000);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
