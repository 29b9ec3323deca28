#ifndef READCORE_VIDIVUVO_SERVICE_REPORTUSERSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_REPORTUSERSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// The daily sign-in. Used like LoginService: new, connect, dailyClick() once; the request owns and deletes it.
//
// A reply whose "data" is an object emits success(result, space, msg), also when its "success" is false; when it
// is true the current user's totalSize, freeSize and usedSize first take the reply's (on the interface thread).
// A reply without a "data" object emits nothing; a failure emits fail() with its message.
class ReportUserService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    explicit ReportUserService(const QString& token);

    void dailyClick();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void success(int result, int space, const QString& message);
    void fail(const QString& message);

private:
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_REPORTUSERSERVICE_H
