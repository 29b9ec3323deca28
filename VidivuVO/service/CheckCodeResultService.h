#ifndef READCORE_VIDIVUVO_SERVICE_CHECKCODERESULTSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CHECKCODERESULTSERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// The listener of the text-message request of a verification code. A sent message is silent (the user waits for
// it); a failure logs its message and emits checkCodeFail() with it. Handed to the request by CheckCodeService,
// which owns it until then; the request deletes it.
class CheckCodeResultService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    CheckCodeResultService() = default;

    void onFail(int code, const QString& message) override;

signals:
    void checkCodeFail(const QString& message);
};

#endif // READCORE_VIDIVUVO_SERVICE_CHECKCODERESULTSERVICE_H
