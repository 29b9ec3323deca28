/*
 * Cuts paths at their last "." or "/" by index arithmetic on the text alone; no helper touches the
 * file system.
 */
#include "qtreader/common/src/service/FilePathHelpers.h"

QString getFileSuffix(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString getFileName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString getFileBaseName(const QString& path)
{
    const QString name = getFileName(path);
    // The dot is searched in the file name only, so "/a.b/c" gives "c", and "/x/book.tar.gz" gives
    // "book.tar".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString getFileDir(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash is kept: "/reader/bp/x.epub" gives "/reader/bp/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString makeFileNameWithSuffix(const QString& name, const QString& path)
{
    return name + QLatin1Char('.') + getFileSuffix(path);
}
