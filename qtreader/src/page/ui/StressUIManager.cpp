/*
 * Hands a popup's save, update or delete of a mark to the reader handler, then answers the
 * handler's result callbacks. Each action needs a handler and a live mark, passes one of this
 * object's result slots, and updates the panel row at once. The slots refresh the row after a good
 * save or show the failure to the user.
 */
#include "qtreader/src/page/ui/StressUIManager.h"

#include <QDebug>

#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

const char* const kTag = "StressUIManager";

} // namespace

StressUIManager::StressUIManager(ReaderHandler* handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
{ }

StressUIManager::~StressUIManager() = default;

void StressUIManager::saveStress(const QPointer<Stress>& stress)
{
    if (m_handler == nullptr || stress.isNull()) {
        return;
    }
    // The slot goes in SLOT() form so the handler can call this object back once the push is
    // answered. The row is added without waiting for that answer.
    m_handler->saveStress(stress, SLOT(saveFinish(Stress*, bool, QString)), this);
    m_handler->focusReader();
    m_handler->addStressItem(stress);
}

void StressUIManager::updateStress(const QPointer<Stress>& stress)
{
    if (m_handler == nullptr || stress.isNull()) {
        return;
    }
    m_handler->updateStress(stress, SLOT(updateFinish(Stress*, bool, QString)), this);
    m_handler->focusReader();
    m_handler->updateStressItem(stress);
}

void StressUIManager::deleteStress(const QPointer<Stress>& stress)
{
    if (m_handler == nullptr || stress.isNull()) {
        return;
    }
    // The row is removed before the deletion is handed on. The handler gets only the start number
    // to find the mark by.
    m_handler->removeStressItem(stress);
    m_handler->deleteStress(stress->getStartNumber(), SLOT(deleteFinish(Stress*, bool, QString)), this);
    m_handler->repaintReader();
}

void StressUIManager::saveFinish(Stress* stress, bool ok, const QString& error)
{
    if (m_handler == nullptr) {
        return;
    }
    // On success this refreshes the row that saveStress added. On failure the row stays and the
    // user is only told.
    if (ok) {
        m_handler->updateStressItem(stress);
        return;
    }
    qDebug() << kTag << "saveFinish error : " << error;
    m_handler->showMessage(tr("save fail, stress to local") + QStringLiteral("\n") + error);
}

void StressUIManager::updateFinish(Stress* stress, bool ok, const QString& error)
{
    Q_UNUSED(stress)
    if (m_handler == nullptr || ok) {
        return;
    }
    qDebug() << kTag << "updateFinish error : " << error;
    m_handler->showMessage(tr("upload fail, stress to local") + QStringLiteral("\n") + error);
}

void StressUIManager::deleteFinish(Stress* stress, bool ok, const QString& error)
{
    // This is logged whatever the outcome. A null mark skips the line.
    if (stress != nullptr) {
        qDebug() << kTag << "deleteFinish start number : " << stress->getStartNumber()
                 << " stressId : " << stress->stressId << "  " << QString::fromStdString(stress->content);
    }
    if (m_handler == nullptr || ok) {
        return;
    }
    qDebug() << kTag << "deleteFinish error : " << error;
    m_handler->showMessage(tr("delete fail, stress status to local") + QStringLiteral("\n") + error);
}
