#ifndef READCORE_VIDIVUVO_SERVICE_BOOKGUESTSYNCSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_BOOKGUESTSYNCSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

#include "qtreader/common/src/http/BusinessResultListener.h"

// A book task: fetches the preset books that the web service offers a guest ("/api/user/v1/getSystemBooks",
// signed, without a token) and puts them at the front of the guest's books. A preset book with server id N gets
// the id -1000 - N, below every id of the guest's own books; rows with "isDel" true, and preset books the guest
// holds already, are skipped. Nothing is written to the book table.
//
// Lifetime and threads as every request task: run() turns auto-deletion off and sends the request; the request
// deletes the task right after its one onSuccess or onFail. The guest collections change under libraryMutex.
class BookGuestSyncService : public QObject, public QRunnable, public BusinessResultListener
{
    Q_OBJECT
public:
    static constexpr qint64 kPresetIdBase = -1000;

    BookGuestSyncService();

    void run() override;
    // "data" an array: the preset books join guestBookList (each at the front, in reply order) and
    // guestBookIdMap, then syncBookGuestFinish. Otherwise (also a reply that is not JSON):
    // syncBookGuestFail("数据解析错误，请联系技术支持!!").
    void onSuccess(const QByteArray& reply) override;
    // syncBookGuestFail(message).
    void onFail(int code, const QString& message) override;

signals:
    void syncBookGuestFinish();
    void syncBookGuestFail(QString message);
};

#endif // READCORE_VIDIVUVO_SERVICE_BOOKGUESTSYNCSERVICE_H
