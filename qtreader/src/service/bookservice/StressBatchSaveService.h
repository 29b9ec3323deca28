#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H

#include <cstdint>

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/src/service/bookservice/AbstractReaderService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"

// Pushes a list of marks of a book to the note service and records its answer in the highlight table only (the
// store in memory is not touched): a mark the service lists as deleted loses its rows; any other listed mark gets
// its service id and upload 1 in the row of its key, or a new row when there is none. A row changed since the push
// (its times or deleted flag no longer those pushed) only learns the id and keeps upload 0 for its own push. A mark
// that is not listed keeps its row as it was (upload 0), so a later push sends it again.
//
// Any number of marks goes out: the list is sent in consecutive requests of at most kMaxBatchMarks marks and
// kMaxBatchBytes of marks each (one request for a mark beyond that alone), each answer recorded before the next request
// leaves. finish reports once, after the last request: ok when every request succeeded, else false with the first
// failure's message (a failed request does not hold back the others; its marks keep upload 0).
//
// Quitting: once the application quits (its event loop has ended, or its object is being destroyed), no further
// request leaves: the quit waits for the one under way to be answered and recorded (its idle timeout at most), the
// service is deleted without finish, and the marks of the requests not sent keep their rows as they were (upload 0)
// for the next start. The process then ends without waiting for the rest of the push.
//
// Made on the interface thread, without a parent. save() with an empty list answers at once and sends nothing; the
// service then stays with its creator. Otherwise the requests delete the service on a pool thread once it has
// emitted finish. The list is the caller's: it is read by save() only, on the calling thread, and handed back
// unchanged as the signal's identity.
class StressBatchSaveService : public AbstractReaderService, public BusinessResultListener
{
    Q_OBJECT
public:
    // The UTF-8 size of the marks of one request: with their percent-encoding (at most three bytes each) well within
    // the body the note service accepts.
    static constexpr int kMaxBatchBytes = 1024 * 1024;
    // The marks of one request: the note service stores them one by one, each a write of its own to disk, and must
    // answer well within the request's timeout (thousands of short marks fit in kMaxBatchBytes).
    static constexpr int kMaxBatchMarks = 50;

    StressBatchSaveService(const QString& bookId, QList<QPointer<Stress>>* list, const ReaderAccountInfo& account);
    ~StressBatchSaveService() override;
    Q_DISABLE_COPY(StressBatchSaveService)

    // Posts "/reader/bookmark/pushMark_new.shtml" with the common fields, "bookId", "userId" and "marks" (the JSON
    // of the list, written now, in as many requests as it takes); an empty list gives
    // finish(list, false, tr("None data.")) at once instead.
    void save();

    // The answer of one request: an array in "data" is recorded; a null "data" or any other is a failure with its
    // reason. Then the next request leaves, or, after the last, finish reports (see the class).
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // Records the service's answer (see the class) for the account's user `userId`.
    void handleUploadResult(const QString& userId, const QJsonArray& data);

signals:
    void finish(QList<QPointer<Stress>>* list, bool ok, QString message);

private:
    class ChunkReply;

    // Record one answer or failure; true when they posted the next request (which then owns the service).
    bool answerChunk(const QByteArray& reply);
    bool failChunk(int code, const QString& message);
    // After one request: posts the next one (true), or emits finish after the last one (false), with ok false and
    // the first failure's message when any request failed (`failure` non-null for this one); false without finish
    // when the application quits before the last one (see the class).
    bool chunkDone(const QString* failure);
    void postChunk(int index);

    const QString m_bookId;
    QList<QPointer<Stress>>* const m_list; // not owned
    const ReaderAccountInfo m_account;
    QStringList m_chunks; // the marks JSON of each request, written by save()
    int m_next = 0; // the request to send next
    bool m_failed = false; // a request failed; m_failure is the first one's message
    QString m_failure;
    // The pushed times and deleted flag of each mark, by start number and kind (bookmark or not): what a row must
    // still hold to be settled.
    QHash<QPair<qint64, bool>, QPair<qint64, int32_t>> m_pushed;
};

Q_DECLARE_METATYPE(QList<QPointer<Stress>>*)

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H
