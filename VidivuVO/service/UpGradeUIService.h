#ifndef READCORE_VIDIVUVO_SERVICE_UPGRADEUISERVICE_H
#define READCORE_VIDIVUVO_SERVICE_UPGRADEUISERVICE_H

#include <QObject>
#include <QString>

#include "VidivuVO/service/UpGrade.h"
#include "qtreader/common/src/http/BusinessResultListener.h"

// Asks the web service whether a newer version exists and reports the answer as an UpGrade record.
//
// Used like the account tasks: new, connect, checkUpGrade() once; the request owns the object from then on and
// deletes it after the reply. The signals are emitted on the request's pool thread, so receivers on the interface
// thread get them queued.
//
// A reply whose "data" is an object gives finish() with a new record: "hasNewVersion" (true only for a JSON true
// or a non-zero number) and "description" (a string, else empty); the receiver owns the record. A reply without a
// "data" object gives fail("Data no found !!"); a failed request fail() with its message.
class UpGradeUIService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    UpGradeUIService();
    Q_DISABLE_COPY(UpGradeUIService)

    void checkUpGrade();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    // Sent by value: an answer reaching a receiver that is gone is dropped with its event, not leaked.
    void finish(const UpGrade& upGrade);
    void fail(const QString& message);
};

#endif // READCORE_VIDIVUVO_SERVICE_UPGRADEUISERVICE_H
