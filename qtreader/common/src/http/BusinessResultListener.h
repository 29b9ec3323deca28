#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSRESULTLISTENER_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSRESULTLISTENER_H

#include "qtreader/common/src/http/AbstractBusinessResultListener.h"

// An interpreted-result listener whose operations do nothing: services and background tasks that receive server
// results derive from it and override what they need.
class BusinessResultListener : public AbstractBusinessResultListener
{
public:
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;
    void onProgress(qint64 done, qint64 total) override;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_BUSINESSRESULTLISTENER_H
