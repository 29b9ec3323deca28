/*
 * Writes a page mode as text, folding every unknown mode into single-page.
 */
#include "qtreader/src/service/text/PageIndexRecord.h"

QString pageModeText(int32_t mode)
{
    return mode == 2 ? QStringLiteral("2") : QStringLiteral("1");
}
