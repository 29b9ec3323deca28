/*
 * Sums the sizes of the entities' local files, asks the web service whether the user's cloud space
 * can take that many bytes, and relays the reply as one signal. run() reads the book paths under
 * libraryMutex, sizes them outside it, then hands the task to the request as its listener.
 */
#include "VidivuVO/service/FileStorageService.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringList>

#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

// The list form of finish crosses threads queued: its argument type must be known by name.
void registerListType()
{
    qRegisterMetaType<QList<FileEntity*>>("QList<FileEntity*>");
}

} // namespace

FileStorageService::FileStorageService(const QString& token, FileEntity* entity)
    : m_token(token)
    , m_entities(entity != nullptr ? QList<FileEntity*> {entity} : QList<FileEntity*>())
    , m_onlyOne(true)
{
    registerListType();
}

FileStorageService::FileStorageService(const QString& token, const QList<FileEntity*>& entities)
    : m_token(token)
    , m_entities(entities)
    , m_onlyOne(false)
{
    registerListType();
}

void FileStorageService::run()
{
    QStringList paths;
    {
        // Only the path lookup holds the lock; the file sizes below are read after it is released.
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* entity : m_entities) {
            paths << userFilePath(entity->bookPath);
        }
    }
    qint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // Anything not a regular file counts 0: files of 100 and 250 bytes plus a missing one send
        // 350.
        total += file.isFile() ? file.size() : 0;
    }
    qDebug() << "checkFileExist totalFileSize  : " << total;
    const QString token = m_token;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.checkFileStorage(total, token, this);
}

void FileStorageService::onSuccess(const QByteArray& reply)
{
    qDebug() << " FileStorageService::onSuccess";
    JsonService json;
    json.parse(reply);
    if (!json.isObject(QStringLiteral("data"))) {
        emit fail(QStringLiteral("data format error !!"));
        return;
    }
    // A missing or non-boolean "ok" reads as false.
    const bool ok = json.getObject(QStringLiteral("data")).value(QStringLiteral("ok")).toBool();
    if (!m_onlyOne) {
        emit finish(ok, m_entities);
    } else if (!m_entities.isEmpty()) {
        emit finish(ok, m_entities.first());
    }
}

void FileStorageService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    qDebug() << "BookExistService::onFail " << message;
    emit fail(message);
}
