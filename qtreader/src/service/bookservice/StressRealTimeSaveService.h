#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSREALTIMESAVESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSREALTIMESAVESERVICE_H

#include <memory>

#include <QPointer>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/src/service/bookservice/AbstractReaderService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"

class ConfigCoreService;
class StressDBService;

// Pushes one new, changed or deleted mark to the note service at once and keeps it in the highlight table
// whatever the outcome:
// - before the request leaves, save() writes the mark into the row of its key (a new row when there is none) with
//   upload 0, so a crash or a kill before the answer loses nothing;
// - answered with the mark: the row takes the service's id, time and upload 1 (a confirmed deletion: the row goes),
//   and so does the caller's mark; a row or mark changed again since the push only learns the id and keeps upload
//   0 for the push of that change; the book's fetch watermark is left alone (only a successful fetch moves it);
// - failed, refused, cut off, timed out, or answered without a usable mark: the row stays with upload 0, so that a
//   later batch push of the marks not pushed sends it again.
// A mark has one row whichever the update flag says (it is kept for the callers).
//
// The service works on a copy of the mark made at construction, so the book may close while the push runs. The
// caller's mark is changed only on the interface thread (the thread of the QCoreApplication), by a queued call that
// is dropped when the mark is gone; finish is emitted after that call is queued, so a receiver on the interface
// thread sees the mark already changed.
//
// Made on the interface thread, without a parent; the request deletes the service on its pool thread once it has
// emitted finish.
class StressRealTimeSaveService : public AbstractReaderService, public BusinessResultListener
{
    Q_OBJECT
public:
    // `mark` is watched, not owned; `config` is not used (the watermark is the fetch's). The mark may change while the
    // push runs: a change stamps a new time and goes out with a push of its own.
    StressRealTimeSaveService(Stress* mark, bool update, ConfigCoreService* config, const QString& bookId,
                              const ReaderAccountInfo& account);
    ~StressRealTimeSaveService() override;
    Q_DISABLE_COPY(StressRealTimeSaveService)

    // Writes the mark's row with upload 0, then posts "/reader/bookmark/pushMark_new.shtml" with the common fields,
    // "bookId", "userId" and "marks" (the JSON of the mark alone).
    void save();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    // `mark` is the caller's mark (null when it is gone).
    void finish(QPointer<Stress> mark, bool ok, QString message);

private:
    // Reports the failure; the row written before the request keeps upload 0.
    void finishFailed(const QString& message);
    // Hands `outcome`'s id, times, upload and deleted to the caller's mark on the interface thread; only the id
    // when the mark has changed since the push (its times or deleted flag differ from the pushed copy's).
    void updateCallersMark(const Stress& outcome);

    const std::unique_ptr<Stress> m_mark; // the copy pushed and written
    const QPointer<Stress> m_callersMark;
    const bool m_update;
    const QString m_bookId;
    const ReaderAccountInfo m_account;
    const std::unique_ptr<StressDBService> m_table;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSREALTIMESAVESERVICE_H
