/*
 * Forwards a feedback request through a temporary UserService with this object as its listener,
 * and turns the outcome into feedBackFinish or feedBackFail.
 */
#include "VidivuVO/service/FeedBackService.h"

#include <QDebug>

#include "VidivuVO/service/UserService.h"

void FeedBackService::feedBack(FeedBack* feedBack, User* user)
{
    UserService().feedBack(feedBack, user, this);
}

void FeedBackService::onSuccess(const QByteArray& reply)
{
    qDebug().noquote() << "FeedBackService::onSuccess : " << reply.size() << "bytes";
    emit feedBackFinish();
}

void FeedBackService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    emit feedBackFail(message);
}
