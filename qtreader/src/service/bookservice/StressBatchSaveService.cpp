#include "qtreader/src/service/bookservice/StressBatchSaveService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <QPointer>

#include "qtreader/common/src/http/HttpService.h"
#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/src/service/bookservice/NoteClock.h"
#include "qtreader/src/service/bookservice/NoteMarks.h"
#include "qtreader/src/service/bookservice/StressDBService.h"

namespace {

// A mark's key among the pushed ones: its start number and whether it is a bookmark.
QPair<qint64, bool> pushKey(const Stress& mark)
{
    return qMakePair(static_cast<qint64>(mark.getStartNumber()), mark.isBookMark());
}

// Set once the application quits (its event loop has ended, or its object is being destroyed); read on pool threads.
std::atomic<bool> s_applicationEnding {false};

// The requests of pushes under way, each counted from its post until its answer has been recorded. Once the
// application object has gone no network event reaches a request any more, so it is abandoned even when the service
// has already stored its marks: their rows would then keep upload 0 and go out again. The quit therefore waits (a
// request's idle timeout at most) for the requests under way to be answered and recorded.
struct RequestsInFlight
{
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0; // Guarded by mutex.
};

RequestsInFlight& requestsInFlight()
{
    static RequestsInFlight requests;
    return requests;
}

void requestLeaves()
{
    RequestsInFlight& requests = requestsInFlight();
    std::lock_guard<std::mutex> lock(requests.mutex);
    ++requests.count;
}

void requestEnded()
{
    RequestsInFlight& requests = requestsInFlight();
    std::lock_guard<std::mutex> lock(requests.mutex);
    if (--requests.count == 0) {
        requests.ended.notify_all();
    }
}

// Interface thread, while the application object still exists: no further request leaves, and the ones under way
// are answered and recorded before the application goes on ending.
void markApplicationEnding()
{
    s_applicationEnding.store(true);
    RequestsInFlight& requests = requestsInFlight();
    std::unique_lock<std::mutex> lock(requests.mutex);
    requests.ended.wait_for(lock, std::chrono::milliseconds(HttpService::transferTimeout()),
                            [&requests] { return requests.count == 0; });
}

// Watches the application object for its end, once per application object. Interface thread only.
void watchApplicationEnd()
{
    static QPointer<QCoreApplication> s_watched;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || s_watched.data() == application) {
        return;
    }
    s_watched = application;
    s_applicationEnding.store(QCoreApplication::closingDown());
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &markApplicationEnding,
                     Qt::DirectConnection);
    // Runs at the start of the application object's destruction, before it waits for the pool's threads.
    qAddPostRoutine(&markApplicationEnding);
}

bool applicationEnding()
{
    return s_applicationEnding.load() || QCoreApplication::instance() == nullptr;
}

} // namespace

// The listener of one request: hands the answer to the service and, unless the service sent its next request
// (which then owns it), deletes the service once the answer is handled.
class StressBatchSaveService::ChunkReply : public BusinessResultListener
{
public:
    explicit ChunkReply(StressBatchSaveService* service)
        : m_service(service)
    { }
    ~ChunkReply() override
    {
        if (!m_handedOn) {
            delete m_service;
        }
        requestEnded();
    }
    ChunkReply(const ChunkReply&) = delete;
    ChunkReply& operator=(const ChunkReply&) = delete;

    void onSuccess(const QByteArray& reply) override { m_handedOn = m_service->answerChunk(reply); }
    void onFail(int code, const QString& message) override { m_handedOn = m_service->failChunk(code, message); }

private:
    StressBatchSaveService* const m_service;
    bool m_handedOn = false;
};

StressBatchSaveService::StressBatchSaveService(const QString& bookId, QList<QPointer<Stress>>* list,
                                               const ReaderAccountInfo& account)
    : m_bookId(bookId)
    , m_list(list)
    , m_account(account)
{
    qRegisterMetaType<QList<QPointer<Stress>>*>("QList<QPointer<Stress>>*");
}

StressBatchSaveService::~StressBatchSaveService() = default;

void StressBatchSaveService::save()
{
    if (m_list == nullptr || m_list->isEmpty()) {
        emit finish(m_list, false, tr("None data."));
        return;
    }
    // The marks, in list order, in requests of at most kMaxBatchMarks marks and kMaxBatchBytes each.
    QList<QPointer<Stress>> chunk;
    int chunkBytes = 0;
    for (const QPointer<Stress>& stress : *m_list) {
        if (stress.isNull()) {
            continue;
        }
        m_pushed.insert(pushKey(*stress), qMakePair(stress->times, stress->deleted));
        const int bytes = stressToMarkJson(*stress).toUtf8().size() + 1;
        if (!chunk.isEmpty() && (chunkBytes + bytes > kMaxBatchBytes || chunk.size() >= kMaxBatchMarks)) {
            m_chunks.append(makeMarksJson(chunk));
            chunk.clear();
            chunkBytes = 0;
        }
        chunk.append(stress);
        chunkBytes += bytes;
    }
    m_chunks.append(makeMarksJson(chunk));
    watchApplicationEnd();
    postChunk(0);
}

void StressBatchSaveService::postChunk(int index)
{
    m_next = index + 1;
    QMap<QString, QString> parameters;
    addCommonParams(m_account, parameters);
    parameters.insert(QStringLiteral("bookId"), m_bookId);
    parameters.insert(QStringLiteral("userId"), m_account.userId);
    parameters.insert(QStringLiteral("marks"), m_chunks.at(index));
    // The request owns the reply listener, and through it this service; nothing here is touched afterwards.
    requestLeaves();
    post(noteBaseUrl() + QStringLiteral("/reader/bookmark/pushMark_new.shtml"), parameters, new ChunkReply(this));
}

void StressBatchSaveService::onSuccess(const QByteArray& reply)
{
    answerChunk(reply);
}

bool StressBatchSaveService::answerChunk(const QByteArray& reply)
{
    qDebug().noquote() << "StressBatchSaveService onSuccess ";
    JsonService json;
    json.parse(reply);
    NoteClock::observeServerTime(json.getValue(QStringLiteral("serverTime")));
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isArray()) {
        handleUploadResult(m_account.userId, data.toArray());
        return chunkDone(nullptr);
    }
    const QString failure = data.isNull()
        ? QStringLiteral("StressBatchSaveService onSuccess ") + QStringLiteral(" Stress is fail, data is null !!")
        : QStringLiteral("StressBatchSaveService onSuccess ") + QStringLiteral(" Stress is fail, data format error·");
    return chunkDone(&failure);
}

void StressBatchSaveService::onFail(int code, const QString& message)
{
    failChunk(code, message);
}

bool StressBatchSaveService::failChunk(int code, const QString& message)
{
    qDebug().noquote() << "StressBatchSaveService::onFail code : " << code << message;
    return chunkDone(&message);
}

bool StressBatchSaveService::chunkDone(const QString* failure)
{
    if (failure != nullptr && !m_failed) {
        m_failed = true;
        m_failure = *failure;
    }
    if (m_next < m_chunks.size() && applicationEnding()) {
        // The application is going, and with it the interface thread that would hear finish: the requests not
        // sent leave their rows as they are (upload 0) for the push after the next opening of the book.
        qDebug().noquote() << "StressBatchSaveService the application quits:" << m_chunks.size() - m_next
                           << "requests not sent";
        return false;
    }
    // A request that failed (a mark the service refuses, say) does not hold back the marks of the others.
    if (m_next < m_chunks.size()) {
        postChunk(m_next);
        return true;
    }
    emit finish(m_list, !m_failed, m_failed ? m_failure : QString());
    return false;
}

void StressBatchSaveService::handleUploadResult(const QString& userId, const QJsonArray& data)
{
    // A key named twice in the answer is settled once, with its later state: two marks of a key without a row
    // would both be written.
    std::vector<std::unique_ptr<Stress>> answered = parseCloudMarks(data);
    StressDBService table;
    QList<QPointer<Stress>> saves; // of marks `answered` owns
    for (std::unique_ptr<Stress>& mark : answered) {
        mark->userId = userId.toStdString();
        if (mark->deleted == 1) {
            qDebug().noquote() << "handleUploadResult deleted deleteStressFromLocal";
        }
        if (!table.isExistStressByNumber(*mark)) {
            // Nothing here to settle: a confirmed deletion is done; any other mark gets its row.
            if (mark->deleted != 1) {
                mark->upload = 1;
                mark->deleted = 0;
                saves.append(QPointer<Stress>(mark.get()));
            }
            continue;
        }
        // The row settles when it still holds the pushed state; a mark this push did not send (an answer that
        // names it all the same) settles whatever its row holds.
        Stress pushed;
        pushed.userId = mark->userId;
        pushed.bookId = mark->bookId;
        pushed.setStartNumber(mark->getStartNumber());
        pushed.stressType = mark->stressType;
        const auto stamp = m_pushed.constFind(pushKey(*mark));
        if (stamp != m_pushed.constEnd()) {
            pushed.times = stamp->first;
            pushed.deleted = stamp->second;
        } else {
            const std::unique_ptr<Stress> row(table
                                                  .isExistStressByNumber(mark->getStartNumber(),
                                                                         QString::fromStdString(mark->bookId), userId,
                                                                         mark->isBookMark())
                                                  .data());
            pushed.times = row != nullptr ? row->times : 0;
            pushed.deleted = row != nullptr ? row->deleted : 0;
        }
        table.settlePush(pushed, *mark);
        if (mark->deleted == 1) {
            qDebug().noquote() << "handleUploadResult deleted deleteStressFromLocal finish ";
        }
    }
    table.saveStress(saves);
}
