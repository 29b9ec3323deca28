#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_RESULTLISTENER_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_RESULTLISTENER_H

#include <QByteArray>
#include <QtGlobal>

// The raw result of one request or download: exactly one onSuccess or onFail, possibly preceded by onProgress
// calls. All calls come on the thread that performs the transfer (a pool thread), never on the interface thread.
class ResultListener
{
public:
    virtual ~ResultListener() = default;

    // The whole reply body (for a download: the bytes not yet written to the file, normally none).
    virtual void onSuccess(const QByteArray& reply) = 0;
    // The transport error text of HttpErrorMessage: a small JSON object with "code" and usually "msg" (UTF-8).
    virtual void onFail(const QByteArray& errorText) = 0;
    // Bytes done so far and the total, -1 while the total is unknown.
    virtual void onProgress(qint64 done, qint64 total) = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_RESULTLISTENER_H
