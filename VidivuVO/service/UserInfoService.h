#ifndef READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// The user-information request of a synchronisation: storage quota, invitation data, membership and head image.
// Started on a pool with auto-deletion off; run() hands it to the request, which deletes it after the reply.
//
// A reply whose "data" is an object updates the current user (on the interface thread: expireTime,
// invitationCode, defaultInvitationSize and giveInvitationSize as whole mebibytes + "M", inviteDesc,
// hasWarnStorage, the three sizes, memberId, infoToken, headImgUrl; userToken stays) and then emits
// userInfoFinish() with the invitation link: the web site's address + "/register.html?ic=" + the invitation code
// + "&terminal=" + getSystemType(). Without a "data" object fail("Data no found !!"); a failure fail() with its
// message.
class UserInfoService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    // `token` points at the current user's token. It is read here, on the interface thread where the current
    // user is written, and that value is sent.
    explicit UserInfoService(QString* token);

    void run() override;

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void userInfoFinish(const QString& invitationLink);
    void fail(const QString& message);

private:
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H
