/*
 * Turns a path into the shelf's file type code through one fixed suffix table, which is built on
 * the first call and then shared by every later call, so each lookup is one hash probe.
 */
#include "qtreader/common/src/service/FileEntity.h"

#include <QHash>

int getFileType(const QString& path)
{
    static const QHash<QString, int> kTypes = {
        {QStringLiteral("ttf"), 2},   {QStringLiteral("otf"), 2},    {QStringLiteral("ttc"), 2},
        {QStringLiteral("woff"), 2},  {QStringLiteral("woff2"), 2},  {QStringLiteral("jpg"), 3},
        {QStringLiteral("jpeg"), 3},  {QStringLiteral("png"), 3},    {QStringLiteral("bmp"), 3},
        {QStringLiteral("gif"), 3},   {QStringLiteral("mindz"), 4},  {QStringLiteral("mind"), 4},
        {QStringLiteral("epub"), 5},  {QStringLiteral("txt"), 6},    {QStringLiteral("pdf"), 7},
        {QStringLiteral("mobi"), 8},  {QStringLiteral("azw3"), 9},   {QStringLiteral("doc"), 20},
        {QStringLiteral("docx"), 20}, {QStringLiteral("rtf"), 21},   {QStringLiteral("xls"), 22},
        {QStringLiteral("xlsx"), 22}, {QStringLiteral("ppt"), 23},   {QStringLiteral("pptx"), 23},
        {QStringLiteral("html"), 30}, {QStringLiteral("xhtml"), 30}, {QStringLiteral("htm"), 30},
    };
    // Only the last dot counts, and it is searched in the whole path. "Book.EPUB" gives "epub" and
    // so 5. "a.b/c" gives "b/c", which the table lacks, so 0.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return 0;
    }
    return kTypes.value(path.mid(dot + 1).toLower(), 0);
}
