/*
 * Every callback has an empty body, so a derived listener overrides only the results it needs.
 */
#include "qtreader/common/src/http/BusinessResultListener.h"

void BusinessResultListener::onSuccess(const QByteArray& reply)
{
    Q_UNUSED(reply)
}

void BusinessResultListener::onFail(int code, const QString& message)
{
    Q_UNUSED(code)
    Q_UNUSED(message)
}

void BusinessResultListener::onProgress(qint64 done, qint64 total)
{
    Q_UNUSED(done)
    Q_UNUSED(total)
}
