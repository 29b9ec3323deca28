#ifndef READCORE_QTREADER_COMMON_SRC_HTTP_JSONRESULTLISTENER_H
#define READCORE_QTREADER_COMMON_SRC_HTTP_JSONRESULTLISTENER_H

#include <memory>

#include "qtreader/common/src/http/ResultListener.h"

class BusinessResultListener;

// Reads the web service's reply envelope and hands the business result on:
// - a reply whose "statusCode" is 900: onSuccess with the unchanged reply bytes;
// - any other reply that is JSON: onFail("statusCode", "msg"), with -1 when "statusCode" is absent or not a number;
// - a reply or transport error text that is not JSON: onFail(1, "data format error !!");
// - a transport error text: onFail("code", "msg") of that text (1001 to 1003 with their messages, 1000 with none).
// Progress is passed on unchanged.
//
// Logs the reply's size, never its bytes (a login reply carries the user's token).
// Ownership: owns the business listener and deletes it in its destructor; null is allowed and hears nothing.
class JsonResultListener : public ResultListener
{
public:
    static constexpr int kSuccessCode = 900;
    static constexpr int kFormatErrorCode = 1;
    static constexpr int kNoStatusCode = -1;

    explicit JsonResultListener(BusinessResultListener* listener);
    ~JsonResultListener() override;
    JsonResultListener(const JsonResultListener&) = delete;
    JsonResultListener& operator=(const JsonResultListener&) = delete;

    void onSuccess(const QByteArray& reply) override;
    void onFail(const QByteArray& errorText) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    std::unique_ptr<BusinessResultListener> m_listener;
};

#endif // READCORE_QTREADER_COMMON_SRC_HTTP_JSONRESULTLISTENER_H
