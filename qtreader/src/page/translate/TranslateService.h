#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATESERVICE_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATESERVICE_H

#include <memory>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "qtreader/common/src/http/AbstractBusinessResultListener.h"
#include "qtreader/common/src/http/BusinessService.h"
#include "qtreader/src/page/translate/TranslateEntity.h"

// Translates a selected word or sentence through the translation web API and reads the reply into a
// TranslateEntity.
//
// The request is a form POST to WebServiceConfig::translateBaseUrl() + kTranslatePath with the fields appid,
// from ("auto"), q, salt, sign and to, where sign is the MD5 of appid + q + salt + secret (the application id and
// secret are the settings TranslateAppId and TranslateSecret). The secret never leaves the program and neither it,
// the signature nor the body is logged.
//
// One request per service. Create it with `new` and no parent, connect finish and fail, call translate() once:
// from then on the service belongs to itself and deletes itself (deleteLater) once it has reported, or right away
// when translate() sends nothing. So a receiver may go away at any time; the request still ends safely.
//
// Thread-safety: translate() runs on the interface thread and returns at once; the reply is read and finish or
// fail emitted on the request's pool thread. Receivers on the service's own thread (normally the interface thread)
// get them queued, always before the service and its entity are deleted.
class TranslateService : public BusinessService, public AbstractBusinessResultListener
{
    Q_OBJECT
public:
    static constexpr const char* kTranslatePath = "/api/trans/vip/translate";

    TranslateService();
    ~TranslateService() override;

    // Sends one request translating `q` into the language code `to` (such as "en" or "zh"). An empty `q` sends
    // nothing and emits nothing. A second call on the same service is refused (logged, nothing sent).
    void translate(const QString& q, const QString& to);

    // Tests: use `salt` (decimal text) instead of a random one.
    void setSaltForTest(const QString& salt);

    // The form fields of a request as translate() sends them, keyed by field name.
    static QMap<QString, QString> requestParameters(const QString& appId, const QString& secret, const QString& q,
                                                    const QString& to, const QString& salt);

    // Reads a reply body into a new entity (never null; empty when the body is not JSON or carries no
    // "trans_result"). The caller owns it.
    static TranslateEntity* parse(const QByteArray& reply);

    // The request's result (pool thread). onSuccess emits finish with the read reply and the body in Base64;
    // onFail logs code and message and emits fail with the message. Both then schedule the service's deletion.
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;
    void onProgress(qint64 done, qint64 total) override;

signals:
    // The entity stays owned by the service and lives until the service is deleted, which happens only after
    // every queued receiver on the service's thread has run: a receiver copies what it keeps.
    void finish(TranslateEntity* entity, QString replyBase64);
    // `message`: the transport's error text (a small JSON object, see HttpErrorMessage).
    void fail(QString message);

private:
    QString m_saltForTest;
    bool m_started = false; // interface thread only
    std::unique_ptr<TranslateEntity> m_entity; // set once, on the pool thread, before finish
};

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_TRANSLATESERVICE_H
