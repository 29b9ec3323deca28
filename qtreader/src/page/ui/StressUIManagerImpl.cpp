/*
 * Does the same work as StressUIManager, but only deleteStress checks its mark, and no method
 * checks the handler, so one must be given. The debug tag is kept as a member.
 */
#include "qtreader/src/page/ui/StressUIManagerImpl.h"

#include <QDebug>

#include "qtreader/src/service/text/ReaderHandler.h"

StressUIManagerImpl::StressUIManagerImpl(ReaderHandler* handler, QObject* parent)
    : QObject(parent)
    , m_tag(QStringLiteral("StressUIManager"))
    , m_handler(handler)
{ }

void StressUIManagerImpl::saveStress(const QPointer<Stress>& stress)
{
    // The literal is written out by hand in the form SLOT() produces: the leading '1' marks a
    // slot, and the rest is the signature the handler looks up on this object.
    m_handler->saveStress(stress, "1saveFinish(Stress*, bool, QString)", this);
    m_handler->focusReader();
    m_handler->addStressItem(stress);
}

void StressUIManagerImpl::updateStress(const QPointer<Stress>& stress)
{
    m_handler->updateStress(stress, "1updateFinish(Stress*, bool, QString)", this);
    m_handler->focusReader();
    m_handler->updateStressItem(stress);
}

void StressUIManagerImpl::deleteStress(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return;
    }
    // The row goes first, then the deletion by start number, then a repaint, so the page no longer
    // shows the mark.
    m_handler->removeStressItem(stress);
    m_handler->deleteStress(stress->getStartNumber(), "1deleteFinish(Stress*, bool, QString)", this);
    m_handler->repaintReader();
}

void StressUIManagerImpl::updateFinish(Stress* stress, bool ok, QString error)
{
    Q_UNUSED(stress)
    if (!ok) {
        qDebug().noquote() << m_tag << "updateFinish error : " << error;
        m_handler->showMessage(tr("upload fail, stress to local") + QStringLiteral("\n") + error);
    }
}

void StressUIManagerImpl::saveFinish(Stress* stress, bool ok, QString error)
{
    if (ok) {
        // Only a successful save refreshes the row; a failed one keeps the row as it was.
        m_handler->updateStressItem(stress);
        return;
    }
    qDebug().noquote() << m_tag << "saveFinish error : " << error;
    m_handler->showMessage(tr("save fail, stress to local") + QStringLiteral("\n") + error);
}

void StressUIManagerImpl::deleteFinish(Stress* stress, bool ok, QString error)
{
    if (stress != nullptr) {
        qDebug().noquote() << m_tag << "deleteFinish start number : " << stress->getStartNumber()
                           << " stressId : " << stress->stressId << "  " << QString::fromStdString(stress->content);
    }
    // The failure text tells the user the deletion stays recorded locally.
    if (!ok) {
        qDebug().noquote() << m_tag << "deleteFinish error : " << error;
        m_handler->showMessage(tr("delete fail, stress status to local") + QStringLiteral("\n") + error);
    }
}
