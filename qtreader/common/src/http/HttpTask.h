#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_HTTPTASK_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_HTTPTASK_H

#include <memory>

#include <QObject>
#include <QRunnable>

#include "qtreader/common/src/http/HttpRequest.h"

class DataEncryptionService;
class ResultListener;

// One request on the global thread pool: run() sends it through an HttpService and deletes the listener right
// after its one result, on the pool thread. The pool deletes the task (auto-delete), and with it the signer.
// Ownership: owns the request copy, the signer and the listener (each may be null).
class HttpTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    HttpTask(const HttpRequest& request, DataEncryptionService* signer, ResultListener* listener);
    ~HttpTask() override;

    void run() override;

private:
    HttpRequest m_request;
    std::unique_ptr<DataEncryptionService> m_signer;
    std::unique_ptr<ResultListener> m_listener;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_HTTPTASK_H
