#include "VidivuVO/service/FileExistService.h"

#include <QDebug>
#include <QJsonObject>
#include <QMutexLocker>

#include "VidivuVO/service/FileEntityService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/JsonService.h"

namespace {

QString cloudNameOf(FileEntity* entity)
{
    QMutexLocker lock(&libraryMutex);
    return cloudFileName(entity);
}

} // namespace

FileExistService::FileExistService(const QString& token, FileEntity* entity)
    : m_token(token)
    , m_entity(entity)
    , m_cloudName(cloudNameOf(entity))
{
    // The record crosses threads in a queued signal.
    qRegisterMetaType<SevenFile*>("SevenFile*");
}

void FileExistService::run()
{
    const QString token = m_token;
    const QString name = m_cloudName;
    FileEntityService service;
    // The reply may arrive, and delete this task, before the call returns: nothing of the task is used after it.
    service.fileExists(token, name, this);
}

void FileExistService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    if (!json.isObject(QStringLiteral("data"))) {
        // Without an answer the chain would wait for ever and the shelf item would stay "uploading".
        emit error(m_entity, QStringLiteral("data format error !!"));
        return;
    }
    const QJsonObject data = json.getObject(QStringLiteral("data"));
    if (!data.value(QStringLiteral("hasExistFile")).toBool()) {
        emit fileNotExist(m_cloudName, m_entity);
        return;
    }
    const QJsonObject fileVo = data.value(QStringLiteral("fileVo")).toObject();
    auto* stored = new SevenFile;
    stored->sevenFileName = fileVo.value(QStringLiteral("sevenFileName")).toString();
    stored->sevenFileSize = fileVo.value(QStringLiteral("sevenFileSize")).toVariant().toLongLong();
    stored->sevenFileHash = fileVo.value(QStringLiteral("sevenFileHash")).toString();
    stored->url = data.value(QStringLiteral("url")).toString();
    emit fileExist(stored, m_entity);
}

void FileExistService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    qDebug() << "BookExistService::onFail " << message;
    emit error(m_entity, message);
}
