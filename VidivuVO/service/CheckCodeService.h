#ifndef READCORE_VIDIVUVO_SERVICE_CHECKCODESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_CHECKCODESERVICE_H

#include <QObject>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

class CheckCodeResultService;

// Asks for a verification code in two requests: a temporary token, then the text message that carries it (sent
// with the CheckCodeResultService as its listener). Used like LoginService: new, connect, requestCheckCode()
// once; the token request owns and deletes it.
//
// A token reply without a "data" text (or with an empty one) emits checkCodeFail("出现问题，与客服联系 !!") and
// sends no message; a failed token request emits checkCodeFail() with its message. The result service is owned
// until the message request takes it; when no message is sent it is deleted with this object.
class CheckCodeService : public QObject, public BusinessResultListener
{
    Q_OBJECT
public:
    // Takes ownership of `resultListener`.
    CheckCodeService(CheckCodeResultService* resultListener, const QString& countryCode, const QString& phone);
    ~CheckCodeService() override;

    void requestCheckCode();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    void checkCodeFail(const QString& message);

private:
    CheckCodeResultService* m_resultListener;
    const QString m_countryCode;
    const QString m_phone;
};

#endif // READCORE_VIDIVUVO_SERVICE_CHECKCODESERVICE_H
