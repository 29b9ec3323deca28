#include "qtreader/src/service/bookservice/StressBatchSaveService.h"

#include <memory>
#include <vector>

#include <QDebug>
#include <QJsonValue>

#include "qtreader/common/src/service/JsonService.h"
#include "qtreader/src/service/bookservice/NoteMarks.h"
#include "qtreader/src/service/bookservice/StressDBService.h"

namespace {

constexpr int32_t kNoType = -1;

} // namespace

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
    QMap<QString, QString> parameters;
    addCommonParams(m_account, parameters);
    parameters.insert(QStringLiteral("bookId"), m_bookId);
    parameters.insert(QStringLiteral("userId"), m_account.userId);
    parameters.insert(QStringLiteral("marks"), makeMarksJson(*m_list));
    post(noteBaseUrl() + QStringLiteral("/reader/bookmark/pushMark_new.shtml"), parameters, this);
}

void StressBatchSaveService::onSuccess(const QByteArray& reply)
{
    qDebug().noquote() << "StressBatchSaveService onSuccess ";
    JsonService json;
    json.parse(reply);
    const QJsonValue data = json.getValue(QStringLiteral("data"));
    if (data.isArray()) {
        handleUploadResult(m_account.userId, data.toArray());
        emit finish(m_list, true, QString());
    } else if (data.isNull()) {
        emit finish(m_list, false,
                    QStringLiteral("StressBatchSaveService onSuccess ")
                        + QStringLiteral(" Stress is fail, data is null !!"));
    } else {
        emit finish(m_list, false,
                    QStringLiteral("StressBatchSaveService onSuccess ")
                        + QStringLiteral(" Stress is fail, data format error·"));
    }
}

void StressBatchSaveService::onFail(int code, const QString& message)
{
    qDebug().noquote() << "StressBatchSaveService::onFail code : " << code << message;
    emit finish(m_list, false, message);
}

void StressBatchSaveService::handleUploadResult(const QString& userId, const QJsonArray& data)
{
    StressDBService table;
    std::vector<std::unique_ptr<Stress>> owned;
    QList<QPointer<Stress>> updates;
    QList<QPointer<Stress>> saves;
    for (const QJsonValue& value : data) {
        if (!value.isObject()) {
            continue;
        }
        std::unique_ptr<Stress> mark(parseCloudStress(value.toObject()).data());
        if (mark->stressType == kNoType) {
            continue;
        }
        if (mark->deleted == 1) {
            qDebug().noquote() << "handleUploadResult deleted deleteStressFromLocal";
            mark->userId = userId.toStdString();
            table.deleteStress(*mark);
            qDebug().noquote() << "handleUploadResult deleted deleteStressFromLocal finish ";
            continue;
        }
        if (table.isExistStressByNumber(*mark)) {
            std::unique_ptr<Stress> row(table
                                            .isExistStressByNumber(mark->getStartNumber(),
                                                                   QString::fromStdString(mark->bookId),
                                                                   QString::fromStdString(mark->userId))
                                            .data());
            if (row != nullptr) {
                row->stressId = mark->stressId;
                row->upload = 1;
                row->deleted = 0;
                updates.append(QPointer<Stress>(row.get()));
                owned.push_back(std::move(row));
            }
            continue;
        }
        mark->upload = 1;
        mark->deleted = 0;
        saves.append(QPointer<Stress>(mark.get()));
        owned.push_back(std::move(mark));
    }
    table.updateStress(updates);
    table.saveStress(saves);
}
