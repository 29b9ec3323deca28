#ifndef READCORE_VIDIVUVO_SERVICE_BOOKUPDATECOVERSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKUPDATECOVERSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// A book task: records an uploaded cover on the web service ("/api/book/v1/addCoverPath" with the book's id and
// the cover's object name). Its receiver updates the book. Lifetime and threads as every request task (see
// FileStorageService): it answers exactly once, then the request deletes it.
class BookUpdateCoverService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookUpdateCoverService(const QString& token, const QString& coverName, qint64 bookId);

    void run() override;
    // Any reply of status 900: success(bookId).
    void onSuccess(const QByteArray& reply) override;
    // fail(code, message).
    void onFail(int code, const QString& message) override;

signals:
    void success(qlonglong bookId);
    void fail(int code, QString message);

private:
    const QString m_token;
    const QString m_coverName;
    const qint64 m_bookId;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKUPDATECOVERSERVICE_H
