/*
 * Picks a book's starting position and asks the chooser only when a non-zero cloud position
 * differs from the local one.
 */
#include "qtreader/src/page/ReadPositionChooser.h"

qint64 chooseReadPosition(qint64 cloud, qint64 local, const ReadPositionChooser& chooser, const QString& fontFamily,
                          PageStyle* style)
{
    if (cloud == 0 || cloud == local || !chooser) {
        return local;
    }
    const std::optional<qint64> chosen = chooser(cloud, local, fontFamily, style);
    return chosen.value_or(local);
}
