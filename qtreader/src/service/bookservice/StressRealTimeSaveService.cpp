#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"

#include <memory>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/src/service/bookservice/NoteClock.h"
#include "qtreader/src/service/bookservice/NoteMarks.h"
#include "qtreader/src/service/bookservice/StressDBService.h"

namespace {

constexpr int32_t kNoType = -1;

// Runs `call` on the interface thread later; dropped when the application is ending.
template<class Call>
void queueOnInterfaceThread(Call call)
{
    if (QCoreApplication* application = QCoreApplication::instance(); application != nullptr) {
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
    }
}

} // namespace

StressRealTimeSaveService::StressRealTimeSaveService(Stress* mark, bool update, ConfigCoreService* /*config*/,
                                                     const QString& bookId, const ReaderAccountInfo& account)
    : m_mark(mark != nullptr ? copyOfStress(*mark) : std::make_unique<Stress>())
    , m_callersMark(mark)
    , m_update(update)
    , m_bookId(bookId)
    , m_account(account)
    , m_table(std::make_unique<StressDBService>())
{
    qRegisterMetaType<QPointer<Stress>>("QPointer<Stress>");
}

StressRealTimeSaveService::~StressRealTimeSaveService() = default;

void StressRealTimeSaveService::save()
{
    // On disk before the request leaves: a crash or a kill while the service has not answered loses nothing, and
    // the row's upload 0 has the mark pushed again later when this push never settles.
    m_mark->upload = 0;
    if (!m_callersMark.isNull()) {
        m_callersMark->upload = 0;
    }
    m_table->saveOrUpdateStress(*m_mark);
    QMap<QString, QString> parameters;
    addCommonParams(m_account, parameters);
    parameters.insert(QStringLiteral("bookId"), m_bookId);
    parameters.insert(QStringLiteral("userId"), m_account.userId);
    parameters.insert(QStringLiteral("marks"), makeMarksJson({QPointer<Stress>(m_mark.get())}));
    post(noteBaseUrl() + QStringLiteral("/reader/bookmark/pushMark_new.shtml"), parameters, this);
}

void StressRealTimeSaveService::onSuccess(const QByteArray& reply)
{
    JsonService json;
    json.parse(reply);
    NoteClock::observeServerTime(json.getValue(QStringLiteral("serverTime")));
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isNull()) {
        finishFailed(QStringLiteral("StressRealTimeSaveService Stress is fail, data is null !!"));
        return;
    }
    if (!data.isArray()) {
        finishFailed(QStringLiteral("StressRealTimeSaveService Stress is fail, data format error·"));
        return;
    }
    const QJsonArray marks = data.toArray();
    if (marks.isEmpty()) {
        finishFailed(QStringLiteral("None"));
        return;
    }
    const std::unique_ptr<Stress> received(parseCloudStress(marks.first().toObject()).data());
    if (!marks.first().isObject() || received->stressType == kNoType) {
        finishFailed(QStringLiteral("NoneMark"));
        return;
    }

    // The book's fetch watermark stays: only a successful fetch moves it, or marks that other devices made since
    // the last fetch would never be fetched.

    // The row settles only while it still holds what was pushed; a change made since keeps upload 0 for its own
    // push and merely learns the service's id.
    m_table->settlePush(*m_mark, *received);
    if (received->deleted != 1) {
        received->upload = 1;
        received->deleted = 0;
    }
    updateCallersMark(*received);
    emit finish(m_callersMark, true, QString());
}

void StressRealTimeSaveService::onFail(int code, const QString& message)
{
    qDebug().noquote() << "StressRealTimeSaveService::onFail code : " << code << " message: " << message;
    finishFailed(message);
}

void StressRealTimeSaveService::finishFailed(const QString& message)
{
    // The row written before the request keeps upload 0: the next batch push of the marks not pushed sends it.
    updateCallersMark(*m_mark);
    emit finish(m_callersMark, false, message);
}

void StressRealTimeSaveService::updateCallersMark(const Stress& outcome)
{
    const qint64 pushedTimes = m_mark->times;
    const int32_t pushedDeleted = m_mark->deleted;
    // The service kept a later change than the one pushed: the mark takes it whole.
    std::shared_ptr<Stress> later;
    if (outcome.times > pushedTimes) {
        later = copyOfStress(outcome);
    }
    const qint64 stressId = outcome.stressId;
    const qint64 times = outcome.times;
    const int32_t upload = outcome.upload;
    const int32_t deleted = outcome.deleted;
    queueOnInterfaceThread([mark = m_callersMark, pushedTimes, pushedDeleted, stressId, times, upload, deleted, later] {
        if (mark.isNull()) {
            return;
        }
        if (stressId > 0) {
            mark->stressId = stressId;
        }
        // A mark changed again since this push keeps its new state (and upload 0) for the push of that change.
        if (mark->times == pushedTimes && mark->deleted == pushedDeleted) {
            mark->times = times;
            mark->upload = upload;
            mark->deleted = deleted;
            if (later != nullptr) {
                takeServiceState(mark.data(), *later);
            }
        }
    });
}
