#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_PLAINTEXTRESULTLISTENER_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_PLAINTEXTRESULTLISTENER_H

#include "qtreader/common/src/http/ResultListener.h"

class BusinessResultListener;

// Passes a raw result on to a business listener unchanged: the reply bytes to onSuccess, a failure as
// onFail(1, the error text read as UTF-8), progress as it comes.
// Ownership: the target is borrowed (never deleted here) and must outlive the request; null drops every call.
class PlainTextResultListener : public ResultListener
{
public:
    explicit PlainTextResultListener(BusinessResultListener* target = nullptr);

    void setTarget(BusinessResultListener* target);

    void onSuccess(const QByteArray& reply) override;
    void onFail(const QByteArray& errorText) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    BusinessResultListener* m_target; // not owned
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_PLAINTEXTRESULTLISTENER_H
