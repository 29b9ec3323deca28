#include "qtreader/src/service/bookservice/StressLoadService.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <QMutexLocker>
#include <QThread>

#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/src/service/bookservice/NoteClock.h"
#include "qtreader/src/service/bookservice/NoteMarks.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressService.h"

namespace {

constexpr int32_t kBookMark = 1;
constexpr int32_t kTranslateMark = 6;

// The store files a mark by its kind (bookmarks, translation marks, the other marks) and its contents entry.
bool filedElsewhere(const Stress& local, const Stress& received)
{
    const auto shelf = [](int32_t kind) { return kind == kBookMark || kind == kTranslateMark ? kind : 0; };
    return shelf(local.stressType) != shelf(received.stressType)
        || (received.catalogId > 0 && received.catalogId != local.catalogId);
}

// A fetched mark that wins replaces every field of `local` that the note service carries (takeServiceState); the
// row is then settled (upload 1) and live.
void takeFetchedState(Stress* local, const Stress& received)
{
    takeServiceState(local, received);
    local->upload = 1;
    local->deleted = 0;
}

// What the merge does with one fetched mark.
enum class Outcome {
    Keep, // the local state wins: nothing is written
    WriteLocal, // the store's mark took the fetched state: write its copy
    WriteReceived, // the fetched mark is new here or wins over its row: write it
    Delete, // the fetched deletion wins: the rows of its key go
};

struct MarkMerge
{
    std::unique_ptr<Stress> received;
    bool rowExists = false; // the table held a row of the mark's key before the merge
    int64_t rowTimes = 0;
    bool rowPending = false; // that row was not pushed yet (upload 0)
    Outcome outcome = Outcome::Keep;
    std::unique_ptr<Stress> localCopy; // for WriteLocal
};

// The merge rule: every change carries its stamp (times), and the later stamp wins. A local state that was not
// pushed yet (upload 0) is never overwritten by an older or equally old fetched mark; a pushed one takes the
// fetched mark unless its own stamp is later.
bool fetchedWins(const Stress& received, int64_t localTimes, bool localPending)
{
    return localPending ? received.times > localTimes : received.times >= localTimes;
}

// A mark that the store lacks: decided against the row of its key, when there is one.
void decideByRow(MarkMerge* merge)
{
    if (merge->rowExists && !fetchedWins(*merge->received, merge->rowTimes, merge->rowPending)) {
        merge->outcome = Outcome::Keep;
        return;
    }
    if (merge->received->deleted == 1) {
        merge->outcome = Outcome::Delete;
        return;
    }
    merge->received->upload = 1;
    merge->received->deleted = 0;
    merge->outcome = Outcome::WriteReceived;
}

// Runs `work` on the thread of the application object (the interface thread) and waits until it has run. False,
// with `work` not run, when there is no application object or its event loop drops the call (the application is
// ending). `work` may refer to the caller's stack: the caller waits.
template<class Work>
bool runOnInterfaceThread(Work work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return false;
    }
    if (QThread::currentThread() == application->thread()) {
        work();
        return true;
    }
    // The promise is kept by the queued call; when the call is dropped unrun, its destruction answers false.
    struct Answer
    {
        std::promise<bool> promise;
        bool ran = false;
        ~Answer()
        {
            if (!ran) {
                promise.set_value(false);
            }
        }
    };
    auto answer = std::make_shared<Answer>();
    std::future<bool> done = answer->promise.get_future();
    QMetaObject::invokeMethod(
        application,
        [answer, work]() mutable {
            work();
            answer->ran = true;
            answer->promise.set_value(true);
        },
        Qt::QueuedConnection);
    answer.reset();
    return done.get();
}

} // namespace

StressLoadService::StressLoadService(const QString& bookId, qint64 lastUpdateTime, const ReaderAccountInfo& account,
                                     StressService* store)
    : m_bookId(bookId)
    , m_lastUpdateTime(lastUpdateTime)
    , m_account(account)
    , m_store(store)
{ }

StressLoadService::~StressLoadService() = default;

void StressLoadService::load()
{
    QMap<QString, QString> parameters;
    addCommonParams(m_account, parameters);
    parameters.insert(QStringLiteral("bookId"), m_bookId);
    parameters.insert(QStringLiteral("lastUpdateTimes"), QString::number(m_lastUpdateTime));
    post(noteBaseUrl() + QStringLiteral("/reader/bookmark/fetch_new.shtml"), parameters, this);
}

void StressLoadService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    NoteClock::observeServerTime(json.getValue(QStringLiteral("serverTime")));
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isArray()) {
        emit success(saveCloudStress(data.toArray()));
    } else if (data.isNull()) {
        emit fail(QStringLiteral("没有数据1"));
    } else {
        emit fail(QStringLiteral("没有数据2"));
    }
}

void StressLoadService::onFail(int code, const QString& message)
{
    qDebug().noquote() << "Stress load fail , code : " << code << "   message  : " << message;
    emit fail(message);
}

qint64 StressLoadService::saveCloudStress(const QJsonArray& data)
{
    if (data.isEmpty()) {
        return -1;
    }
    // A key named twice in one reply is merged once, with its later state: two marks of one key would each find no
    // row and both be written.
    qint64 latest = 0;
    std::vector<MarkMerge> merges;
    for (std::unique_ptr<Stress>& mark : parseCloudMarks(data)) {
        latest = std::max<qint64>(latest, mark->updateTime);
        MarkMerge merge;
        merge.received = std::move(mark);
        merges.push_back(std::move(merge));
    }

    // The rows first, on this thread: what the table holds under each key decides for marks the store lacks.
    StressDBService table;
    for (MarkMerge& merge : merges) {
        const Stress& mark = *merge.received;
        const QPointer<Stress> row
            = table.isExistStressByNumber(mark.getStartNumber(), QString::fromStdString(mark.bookId),
                                          QString::fromStdString(mark.userId), mark.isBookMark());
        if (!row.isNull()) {
            merge.rowExists = true;
            merge.rowTimes = row->times;
            merge.rowPending = row->upload == 0;
            delete row.data();
        }
    }

    // The store, on its own thread and only while it lives; the page mutex keeps page preparation away.
    const QPointer<StressService> watched = m_store;
    bool storeMerged = false;
    runOnInterfaceThread([&merges, &storeMerged, watched] {
        StressService* store = watched.data();
        if (store == nullptr) {
            return;
        }
        QMutexLocker lock(store->pageMutex());
        for (MarkMerge& merge : merges) {
            Stress& received = *merge.received;
            const QPointer<Stress> local = store->findStressOfKind(received.getStartNumber(), received);
            if (local.isNull()) {
                decideByRow(&merge);
                if (merge.outcome == Outcome::WriteReceived) {
                    store->addTextStress(copyOfStress(received).release());
                }
                continue;
            }
            if (!fetchedWins(received, local->times, local->upload == 0)) {
                merge.outcome = Outcome::Keep;
                continue;
            }
            if (received.deleted == 1) {
                store->deleteStressFromMemory(local);
                delete local.data();
                merge.outcome = Outcome::Delete;
                continue;
            }
            // The fetched state replaces the mark's whole state: half of it would show one thing here and another
            // elsewhere, and this device's next push would send the untaken half back. The record stays (panels
            // and pushes hold it); it changes its place in the store when its kind or contents entry moves it.
            if (filedElsewhere(*local, received)) {
                store->deleteStressFromMemory(local);
                takeFetchedState(local.data(), received);
                store->addTextStress(local);
            } else {
                takeFetchedState(local.data(), received);
            }
            merge.localCopy = copyOfStress(*local);
            merge.outcome = Outcome::WriteLocal;
        }
        storeMerged = true;
    });
    if (!storeMerged) {
        for (MarkMerge& merge : merges) {
            decideByRow(&merge);
        }
    }

    QList<QPointer<Stress>> updates;
    QList<QPointer<Stress>> saves;
    for (MarkMerge& merge : merges) {
        Stress* written = nullptr;
        if (merge.outcome == Outcome::Delete) {
            table.deleteStress(*merge.received);
        } else if (merge.outcome == Outcome::WriteLocal) {
            written = merge.localCopy.get();
        } else if (merge.outcome == Outcome::WriteReceived) {
            written = merge.received.get();
        }
        if (written != nullptr) {
            (merge.rowExists ? updates : saves).append(QPointer<Stress>(written));
        }
    }
    // The store was merged on the interface thread, which may have changed a mark since (an edit stamps it later and
    // writes its row): that row keeps the edit.
    table.updateStressUnlessChangedLater(updates);
    table.saveStress(saves);
    return latest;
}
