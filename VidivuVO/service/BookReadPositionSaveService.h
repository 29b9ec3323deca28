#ifndef READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONSAVESERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONSAVESERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// A book task: saves one reading position on the web service ("/api/book/v1/savePageIndex" with the book id and
// the page index). Nobody waits for it.
//
// Lifetime and threads as every request task: it answers at most once, then the request deletes it.
class BookReadPositionSaveService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    BookReadPositionSaveService(qint64 pageIndex, qint64 bookId, const QString& token);

    void run() override;
    // "data" true: success(bookId); anything else: nothing.
    void onSuccess(const QByteArray& reply) override;
    // fail(message).
    void onFail(int code, const QString& message) override;

signals:
    void success(qlonglong bookId);
    void fail(QString message);

private:
    const qint64 m_pageIndex;
    const qint64 m_bookId;
    const QString m_token;
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKREADPOSITIONSAVESERVICE_H
