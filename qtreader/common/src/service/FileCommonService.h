#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_FILECOMMONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_FILECOMMONSERVICE_H

#include <QObject>
#include <QString>

// Emptying folders (the settings page clears caches with it). Stateless; usable from any thread.
class FileCommonService : public QObject
{
    Q_OBJECT
public:
    explicit FileCommonService(QObject* parent = nullptr);

    // Deletes everything the default folder listing shows below `folder` and keeps the folder itself: files are
    // removed, sub-folders cleared the same way and then removed. Hidden entries are not listed and stay, and so
    // do the sub-folders that hold them. A symbolic link is removed as a link; the folder it points to is never
    // entered. Failures to remove are ignored; nothing is reported.
    static void clearDir(const QString& folder);
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_FILECOMMONSERVICE_H
