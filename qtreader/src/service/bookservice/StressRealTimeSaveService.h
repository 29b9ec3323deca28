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

// Pushes one new, changed or deleted mark to the note service at once and records it in the highlight table
// whatever the outcome:
// - answered with the mark: the mark takes the service's id and time and upload 1 (a deletion: its rows go), and
//   the reader configuration's watermark of the book becomes the mark's time;
// - failed, refused, cut off, timed out, or answered without a usable mark: the mark is written with upload 0, so
//   that a later batch push of the marks not pushed sends it again.
// A new mark (update false) gets a row of its own; a changed one (update true) updates the row of its key, or gets
// one when that row is gone.
//
// The service works on a copy of the mark made at construction, so the book may close while the push runs. The
// caller's mark and the configuration are changed only on the interface thread (the thread of the
// QCoreApplication), by queued calls that are dropped when they are gone; finish is emitted after those calls are
// queued, so a receiver on the interface thread sees the mark already changed.
//
// Made on the interface thread, without a parent; the request deletes the service on its pool thread once it has
// emitted finish.
class StressRealTimeSaveService : public AbstractReaderService, public BusinessResultListener
{
    Q_OBJECT
public:
    // `mark` and `config` are watched, not owned (the caller does not change the mark while the push runs).
    StressRealTimeSaveService(Stress* mark, bool update, ConfigCoreService* config, const QString& bookId,
                              const ReaderAccountInfo& account);
    ~StressRealTimeSaveService() override;
    Q_DISABLE_COPY(StressRealTimeSaveService)

    // Posts "/reader/bookmark/pushMark_new.shtml" with the common fields, "bookId", "userId" and "marks" (the JSON
    // of the mark alone).
    void save();

    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

signals:
    // `mark` is the caller's mark (null when it is gone).
    void finish(QPointer<Stress> mark, bool ok, QString message);

private:
    // Writes the copy with upload 0 and reports the failure.
    void finishFailed(const QString& message);
    // Writes the copy's row as the update flag says.
    void writeRow();
    // Hands the copy's id, times, upload and deleted to the caller's mark on the interface thread.
    void updateCallersMark();

    const std::unique_ptr<Stress> m_mark; // the copy pushed and written
    const QPointer<Stress> m_callersMark;
    const bool m_update;
    const QPointer<ConfigCoreService> m_config;
    const QString m_bookId;
    const ReaderAccountInfo m_account;
    const std::unique_ptr<StressDBService> m_table;
};

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSREALTIMESAVESERVICE_H
