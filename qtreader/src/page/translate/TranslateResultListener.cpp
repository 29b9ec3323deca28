/*
 * Forwards the raw outcome of a translation request to the business listener: success as the reply
 * bytes, failure as code 0 with the error text decoded as UTF-8. A null target drops both, and
 * progress is ignored.
 */
#include "qtreader/src/page/translate/TranslateResultListener.h"

#include <QString>

#include "qtreader/common/src/http/AbstractBusinessResultListener.h"

TranslateResultListener::TranslateResultListener(AbstractBusinessResultListener* target)
    : m_target(target)
{ }

void TranslateResultListener::onSuccess(const QByteArray& reply)
{
    if (m_target != nullptr) {
        m_target->onSuccess(reply);
    }
}

void TranslateResultListener::onFail(const QByteArray& errorText)
{
    if (m_target != nullptr) {
        m_target->onFail(0, QString::fromUtf8(errorText));
    }
}

void TranslateResultListener::onProgress(qint64 done, qint64 total)
{
    Q_UNUSED(done)
    Q_UNUSED(total)
}
