#ifndef READCORE_VIDIVUVO_SERVICE_USERHEADICONSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERHEADICONSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class User;

// Downloads the user's head image (headImgUrl) to <folder>/<userId>.icon. success() when the file is complete,
// fail() with the transfer's message otherwise (no partial file stays). Both come from the download's own
// thread.
// Ownership: owned by its parent; the download borrows it, so it must live until one of its signals arrived.
class UserHeadIconService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    // The user is read by downLoadHeadIcon() only (interface thread).
    UserHeadIconService(User* user, QObject* parent);

    void downLoadHeadIcon(const QString& folder);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void success();
    void fail(const QString& message);

private:
    User* const m_user;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERHEADICONSERVICE_H
