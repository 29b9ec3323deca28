/*
 * Downloads the head image straight to a file with itself as the download's listener, and passes
 * the outcome on as success() or fail().
 */
#include "VidivuVO/service/UserHeadIconService.h"

#include "qtreader/common/src/http/AbstractService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/User.h"

UserHeadIconService::UserHeadIconService(User* user, QObject* parent)
    : QObject(parent)
    , m_user(user)
{ }

void UserHeadIconService::downLoadHeadIcon(const QString& folder)
{
    // For folder "/data" and userId "42", with separator "/", the path is "/data/42.icon".
    const QString path = folder + getPathSeparator() + m_user->userId + QStringLiteral(".icon");
    AbstractService().downLoadToFile(m_user->headImgUrl, path, this);
}

void UserHeadIconService::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
    emit success();
}

void UserHeadIconService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit fail(message);
}
