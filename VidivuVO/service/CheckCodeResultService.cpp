/*
 * Logs a failed code message and passes its text on through checkCodeFail.
 */
#include "VidivuVO/service/CheckCodeResultService.h"

#include <QDebug>

void CheckCodeResultService::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    qDebug().noquote() << "CheckCodeResultService::onFail  " + message;
    emit checkCodeFail(message);
}
