#ifndef READCORE_VIDIVUVO_SERVICE_FILEEXISTSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILEEXISTSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "VidivuVO/service/SevenFile.h"
#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/common/src/service/FileEntity.h"

// A book task: asks the web service whether the entity's file is stored in the cloud already
// ("/doc/sevenfile/v1/exists" with the entity's cloud file name, taken at construction). Lifetime and threads as
// every request task (see FileStorageService): it answers exactly once, then the request deletes it.
class FileExistService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // REQUIRES: entity is not null; called on the thread that owns the entity (the interface thread).
    FileExistService(const QString& token, FileEntity* entity);

    void run() override;
    // "data" an object: fileExist with a new record of "fileVo" ("sevenFileName", "sevenFileSize",
    // "sevenFileHash") and "url" when "hasExistFile" is true, else fileNotExist(cloud name). "data" not an object:
    // error(entity, "data format error !!").
    void onSuccess(const QByteArray& reply) override;
    // error(entity, message).
    void onFail(int code, const QString& message) override;

signals:
    // The receiver owns the record.
    void fileExist(SevenFile* stored, FileEntity* entity);
    void fileNotExist(QString cloudName, FileEntity* entity);
    void error(FileEntity* entity, QString message);

private:
    const QString m_token;
    FileEntity* const m_entity; // not owned
    const QString m_cloudName;
};

#endif // READCORE_VIDIVUVO_SERVICE_FILEEXISTSERVICE_H
