#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSJSONRESULTLISTENER_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSJSONRESULTLISTENER_H

#include <memory>

#include "qtreader/common/src/http/ResultListener.h"

class AbstractBusinessResultListener;

// Reads the note service's reply envelope {"code", "errMsg", "data"} and hands the business result on:
// - a reply whose "code" is 200: onSuccess with the unchanged reply bytes (whatever "data" holds);
// - any other JSON reply: onFail("code", "errMsg"), with -1 when "code" is missing or not a number;
// - a reply or transport error text that is not JSON: onFail(1, "data format error !!");
// - a transport failure: onFail(-1, the error text's "msg"), never the transport's own code.
// Progress is passed on unchanged. Runs on the pool thread of the request.
//
// Logs sizes and codes only, never the reply.
// Ownership: owns the business listener and deletes it in its destructor; null is allowed and hears nothing.
class StressJsonResultListener : public ResultListener
{
public:
    static constexpr int kSuccessCode = 200;
    static constexpr int kFormatErrorCode = 1;
    static constexpr int kTransportCode = -1;

    explicit StressJsonResultListener(AbstractBusinessResultListener* listener);
    ~StressJsonResultListener() override;
    StressJsonResultListener(const StressJsonResultListener&) = delete;
    StressJsonResultListener& operator=(const StressJsonResultListener&) = delete;

    void onSuccess(const QByteArray& reply) override;
    void onFail(const QByteArray& errorText) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    std::unique_ptr<AbstractBusinessResultListener> m_listener;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSJSONRESULTLISTENER_H
