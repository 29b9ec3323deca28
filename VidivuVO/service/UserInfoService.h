#ifndef READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H

#include <functional>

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

    // Ties the task to a synchronisation run: once `isCurrent` answers false (a newer run started, or the user
    // changed), a reply changes nothing and emits nothing. Without a check every reply counts. Set before run().
    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    void run() override;

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void userInfoFinish(const QString& invitationLink);
    void fail(const QString& message);

private:
    bool isStaleRun() const { return m_isCurrentRun && !m_isCurrentRun(); }

    std::function<bool()> m_isCurrentRun; // fixed before run()
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERINFOSERVICE_H
