#ifndef READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H

#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"
#include "qtreader/src/service/bookservice/AbstractReaderService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/Stress.h"

// Pushes a list of marks of a book to the note service and records its answer in the highlight table only (the
// store in memory is not touched): a mark the service lists as deleted loses its rows; any other listed mark gets
// its service id and upload 1 in the row of its key, or a new row when there is none. A mark that is not listed
// keeps its row as it was (upload 0), so a later push sends it again.
//
// Made on the interface thread, without a parent. save() with an empty list answers at once and sends nothing; the
// service then stays with its creator. Otherwise the request deletes the service on its pool thread once it has
// emitted finish. The list is the caller's: it is read by save() only, on the calling thread, and handed back
// unchanged as the signal's identity.
class StressBatchSaveService : public AbstractReaderService, public BusinessResultListener
{
    Q_OBJECT
public:
    StressBatchSaveService(const QString& bookId, QList<QPointer<Stress>>* list, const ReaderAccountInfo& account);
    ~StressBatchSaveService() override;
    Q_DISABLE_COPY(StressBatchSaveService)

    // Posts "/reader/bookmark/pushMark_new.shtml" with the common fields, "bookId", "userId" and "marks" (the JSON
    // of the list, written now); an empty list gives finish(list, false, tr("None data.")) at once instead.
    void save();

    // An array in "data" is recorded and gives finish(list, true, ""); a null "data" or any other gives
    // finish(list, false, the reason).
    void onSuccess(const QByteArray& reply) override;
    void onFail(int code, const QString& message) override;

    // Records the service's answer (see the class) for the account's user `userId`.
    void handleUploadResult(const QString& userId, const QJsonArray& data);

signals:
    void finish(QList<QPointer<Stress>>* list, bool ok, QString message);

private:
    const QString m_bookId;
    QList<QPointer<Stress>>* const m_list; // not owned
    const ReaderAccountInfo m_account;
};

Q_DECLARE_METATYPE(QList<QPointer<Stress>>*)

#endif // READCORE_QTREADER_SRC_SERVICE_BOOKSERVICE_STRESSBATCHSAVESERVICE_H
