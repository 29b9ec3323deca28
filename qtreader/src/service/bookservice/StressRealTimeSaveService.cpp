#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/src/service/bookservice/NoteMarks.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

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

StressRealTimeSaveService::StressRealTimeSaveService(Stress* mark, bool update, ConfigCoreService* config,
                                                     const QString& bookId, const ReaderAccountInfo& account)
    : m_mark(mark != nullptr ? copyOfStress(*mark) : std::make_unique<Stress>())
    , m_callersMark(mark)
    , m_update(update)
    , m_config(config)
    , m_bookId(bookId)
    , m_account(account)
    , m_table(std::make_unique<StressDBService>())
{
    qRegisterMetaType<QPointer<Stress>>("QPointer<Stress>");
}

StressRealTimeSaveService::~StressRealTimeSaveService() = default;

void StressRealTimeSaveService::save()
{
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

    // The settings file is written on the interface thread only.
    const qint64 times = received->times;
    queueOnInterfaceThread([config = m_config, bookId = m_bookId, times] {
        if (!config.isNull()) {
            config->setStressLastUpdateTimes(bookId, times);
        }
    });
    if (received->deleted == 1) {
        received->userId = m_account.userId.toStdString();
        received->bookId = m_mark->bookId;
        m_mark->times = received->times;
        m_table->deleteStress(*received);
    } else {
        m_mark->stressId = received->stressId;
        m_mark->times = received->times;
        m_mark->upload = 1;
        m_mark->deleted = 0;
        writeRow();
    }
    updateCallersMark();
    emit finish(m_callersMark, true, QString());
}

void StressRealTimeSaveService::onFail(int code, const QString& message)
{
    qDebug().noquote() << "StressRealTimeSaveService::onFail code : " << code << " message: " << message;
    finishFailed(message);
}

void StressRealTimeSaveService::finishFailed(const QString& message)
{
    // Kept here with upload 0: the next batch push of the marks not pushed sends it.
    m_mark->upload = 0;
    writeRow();
    updateCallersMark();
    emit finish(m_callersMark, false, message);
}

void StressRealTimeSaveService::writeRow()
{
    // A changed mark whose row has gone in the meantime is written anew rather than lost.
    if (m_update && m_table->isExistStressByNumber(*m_mark)) {
        m_table->updateStress(m_mark.get());
    } else {
        m_table->saveStress(m_mark.get());
    }
}

void StressRealTimeSaveService::updateCallersMark()
{
    const qint64 stressId = m_mark->stressId;
    const qint64 times = m_mark->times;
    const int32_t upload = m_mark->upload;
    const int32_t deleted = m_mark->deleted;
    queueOnInterfaceThread([mark = m_callersMark, stressId, times, upload, deleted] {
        if (!mark.isNull()) {
            mark->stressId = stressId;
            mark->times = times;
            mark->upload = upload;
            mark->deleted = deleted;
        }
    });
}
