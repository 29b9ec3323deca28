/*
 * Sends a WeChat web-login code and turns the reply into the current user through
 * parseLoginResult, reporting the outcome as signals.
 */
#include "VidivuVO/service/WeiXinService.h"

#include <QDebug>

#include "VidivuVO/service/UserService.h"

WeiXinService::WeiXinService(UserConfigService* userConfig)
    : m_userConfig(userConfig)
{ }

void WeiXinService::wxLogin(const QString& code)
{
    // The temporary UserService only builds the request; this object is the listener that the
    // request takes over.
    UserService().wxOpenWebSiteLogin(code, this);
}

void WeiXinService::onSuccess(const QByteArray& reply)
{
    qDebug().noquote() << "WeiXinService::onSuccess : " << reply.size() << "bytes";
    if (parseLoginResult(reply, m_userConfig)) {
        emit success();
    } else {
        emit fail(QStringLiteral("Can't found data !!"));
    }
}

void WeiXinService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
