#include "qtreader/common/src/service/FileCommonService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "qtreader/common/src/service/AppConfigService.h"

FileCommonService::FileCommonService(QObject* parent)
    : QObject(parent)
{ }

void FileCommonService::clearDir(const QString& folder)
{
    const QStringList names = QDir(folder).entryList();
    for (const QString& name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        const QString path = folder + getPathSeparator() + name;
        const QFileInfo info(path);
        // Checked before isDir(), which follows links: a link to a folder elsewhere must not empty that folder.
        if (info.isSymLink() || !info.isDir()) {
            QFile::remove(path);
        } else {
            clearDir(path);
            QDir().rmdir(path);
        }
    }
}
