#ifndef READCORE_VIDIVUVO_SERVICE_FEEDBACKSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FEEDBACKSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class FeedBack;
class User;

// Sends a feedback message. Used like LoginService: new, connect, feedBack() once; the request owns and deletes
// it. feedBackFinish() on success (only the reply's size is logged), feedBackFail() with the failure's message.
class FeedBackService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    FeedBackService() = default;

    // Sends UserService::feedBack; both are read here only.
    void feedBack(FeedBack* feedBack, User* user);

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void feedBackFinish();
    void feedBackFail(const QString& message);
};

#endif // READCORE_VIDIVUVO_SERVICE_FEEDBACKSERVICE_H
