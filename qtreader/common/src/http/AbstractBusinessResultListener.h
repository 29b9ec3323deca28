#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTBUSINESSRESULTLISTENER_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTBUSINESSRESULTLISTENER_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The interpreted result of one request: exactly one onSuccess or onFail, possibly preceded by onProgress calls,
// all on the thread that performs the request.
//
// Failure codes: 1 (reply or error text not JSON, message "data format error !!", or a failed download with the
// error text as message), 1000 to 1003 (transport), -1 (reply without a numeric status), otherwise the server's
// own code with its message.
class AbstractBusinessResultListener
{
public:
    virtual ~AbstractBusinessResultListener() = default;

    virtual void onSuccess(const QByteArray& reply) = 0;
    virtual void onFail(int code, const QString& message) = 0;
    virtual void onProgress(qint64 done, qint64 total) = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_ABSTRACTBUSINESSRESULTLISTENER_H
