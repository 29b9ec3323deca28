#include "VidivuVO/service/ConfirmFileService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>

#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/common/src/service/User.h"

namespace {

qint64 int64Of(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toVariant().toLongLong();
}

} // namespace

ConfirmFileService::ConfirmFileService(SevenFile* stored, FileEntity* entity, const QString& token)
    : m_stored(stored)
    , m_entity(entity)
    , m_token(token)
{ }

ConfirmFileService::~ConfirmFileService() = default;

void ConfirmFileService::run()
{
    const QString token = m_token;
    const QString name = m_stored->sevenFileName;
    const QString hash = m_stored->sevenFileHash;
    const qint64 size = m_stored->sevenFileSize;
    FileEntityService service;
    // The lock covers the read of the entity's id while the request is built. The reply may arrive, and delete
    // this task, before the call returns: nothing of the task is used after it.
    QMutexLocker lock(&libraryMutex);
    service.confirmFile(m_entity, token, name, hash, size, this);
}

void ConfirmFileService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    if (!json.isObject(QStringLiteral("data"))) {
        // Without an answer the chain would wait for ever and the shelf item would stay "uploading".
        emit confirmFileFail(m_entity, QStringLiteral("data format error !!"));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    const QJsonValue isUpload = data.value(QStringLiteral("isUpload"));
    // The interface thread owns the current user: the figures go there, queued before the success signal, and
    // only to the user whose token asked (a logout in between leaves the next user alone).
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const QString token = m_token;
        const qint64 totalSize = int64Of(data, "totalSize");
        const qint64 freeSize = int64Of(data, "freeSize");
        const qint64 usedSize = int64Of(data, "usedSize");
        QMetaObject::invokeMethod(
            app,
            [token, totalSize, freeSize, usedSize] {
                QMutexLocker lock(&libraryMutex);
                User* user = currentUser();
                if (user->userToken != token) {
                    return;
                }
                user->totalSize = totalSize;
                user->freeSize = freeSize;
                user->usedSize = usedSize;
            },
            Qt::QueuedConnection);
    }
    {
        QMutexLocker lock(&libraryMutex);
        qDebug() << " ConfirmFileService::onSuccess bookName : " << m_entity->bookName
                 << " isUpLoad : " << m_entity->isUpLoad << " isDownLoad : " << m_entity->isDownLoad;
        m_entity->isUpLoad = isUpload.isBool() ? (isUpload.toBool() ? 1 : 0) : isUpload.toInt();
        qDebug() << " ConfirmFileService::onSuccess bookName : " << m_entity->bookName
                 << " isUpLoad : " << m_entity->isUpLoad << " isDownLoad : " << m_entity->isDownLoad;
    }
    FileEntityService().updateLocalBook(m_entity);
    emit confirmFileSuccess(m_entity);
}

void ConfirmFileService::onFail(int code, const QString& message)
{
    qDebug() << " ConfirmFileService::onFail code :" << code << " message : " << message;
    emit confirmFileFail(m_entity, message);
}
