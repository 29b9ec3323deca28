/*
 * Forwards raw results to a borrowed business listener without parsing them, and setTarget swaps
 * or clears that target.
 */
#include "qtreader/common/src/http/PlainTextResultListener.h"

#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

PlainTextResultListener::PlainTextResultListener(BusinessResultListener* target)
    : m_target(target)
{ }

void PlainTextResultListener::setTarget(BusinessResultListener* target)
{
    m_target = target;
}

void PlainTextResultListener::onSuccess(const QByteArray& reply)
{
    if (m_target != nullptr) {
        m_target->onSuccess(reply);
    }
}

void PlainTextResultListener::onFail(const QByteArray& errorText)
{
    if (m_target != nullptr) {
        // Every transport failure gets code 1, whatever the error; the JSON error text itself
        // becomes the message.
        m_target->onFail(1, QString::fromUtf8(errorText));
    }
}

void PlainTextResultListener::onProgress(qint64 done, qint64 total)
{
    if (m_target != nullptr) {
        m_target->onProgress(done, total);
    }
}
