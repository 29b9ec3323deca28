#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_USER_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_USER_H

#include <QObject>
#include <QString>

// A user of the web service: the current user of the program, or a row of the library's user table.
//
// A plain holder of values; its fields are read and written directly. A new User is the guest (userId "-1").
// Thread-safety: none; the current user is written by the account services and read everywhere without a lock
// (the next interface step always follows the writes through a queued signal).
class User : public QObject
{
    Q_OBJECT
public:
    // The guest's user id.
    inline static const QString NoneLoginUserId = QStringLiteral("-1");

    User() = default;

    QString userToken;
    QString userId = NoneLoginUserId;
    // The phone number.
    QString userName;
    QString nickName;
    QString pwd;
    QString headImgUrl;
    int memberId = 0;
    QString expireTime;
    // Time of the last login in milliseconds since the epoch.
    qint64 times = 0;
    QString invitationCode;
    QString inviteDesc;
    // Whole mebibytes followed by "M".
    QString defaultInvitationSize;
    QString giveInvitationSize;
    bool hasWarnStorage = false;
    // Cloud storage in bytes.
    qint64 freeSize = 0;
    qint64 usedSize = 0;
    qint64 totalSize = 0;
    QString infoToken;
};

// The one process-wide current user, created on first use with userId "-1" and alive until the process ends.
// Never null; never delete it.
User* currentUser();

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_USER_H
