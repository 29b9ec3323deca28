#ifndef READCORE_VIDIVUVO_SERVICE_WEIXINSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_WEIXINSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class UserConfigService;

// A login with the code of WeChat's web login. Used like LoginService: new, connect, wxLogin() once; the request
// owns and deletes it. The reply is stored by parseLoginResult: success() follows the change of the current
// user; fail() carries "Can't found data !!" for a reply without a "data" object, else the failure's message.
// The reply holds the user's token, so only its size is logged.
class WeiXinService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    // Borrowed; must outlive the request.
    explicit WeiXinService(UserConfigService* userConfig);

    void wxLogin(const QString& code);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void success();
    void fail(const QString& message);

private:
    UserConfigService* const m_userConfig;
};

#endif // READCORE_VIDIVUVO_SERVICE_WEIXINSERVICE_H
