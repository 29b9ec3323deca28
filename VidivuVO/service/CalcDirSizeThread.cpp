/*
 * Sums the sizes of the files below a folder by recursing into each subfolder, and run() reports
 * the total once through finishDirSize on the pool thread.
 */
#include "VidivuVO/service/CalcDirSizeThread.h"

#include <QDir>
#include <QFileInfo>
#include <QFileInfoList>

CalcDirSizeThread::CalcDirSizeThread(const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(path)
{
    setAutoDelete(true);
}

void CalcDirSizeThread::run()
{
    emit finishDirSize(dirSize(m_path));
}

quint64 CalcDirSizeThread::dirSize(const QString& path)
{
    quint64 total = 0;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links are skipped before the folder test, so a link to a folder is never descended.
        if (entry.isSymLink()) {
            continue;
        }
        if (entry.isDir()) {
            total += dirSize(path + QDir::separator() + entry.fileName());
        } else {
            total += static_cast<quint64>(entry.size());
        }
    }
    return total;
}
