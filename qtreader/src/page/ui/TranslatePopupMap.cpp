/*
 * Keeps one translation popup per mark start number for a reading area, building it on first
 * request and reusing it afterwards. Entries are guarded pointers, so a popup destroyed elsewhere
 * reads as null: lookups then return null, and hideTranslateDialog drops its entry. Closed popups
 * leave the map at once but are deleted only later.
 */
#include "qtreader/src/page/ui/TranslatePopupMap.h"

#include "qtreader/src/page/ui/TranslateUIService.h"

TranslatePopupMap::TranslatePopupMap(TranslateReaderHost* handler, CatalogService* catalogService,
                                     PopupCloseService* popupCloser, StressUIManager* stressManager, QWidget* area)
    : m_handler(handler)
    , m_catalogService(catalogService)
    , m_popupCloser(popupCloser)
    , m_stressManager(stressManager)
    , m_area(area)
{ }

TranslatePopupMap::~TranslatePopupMap()
{
    // Popups still in the map when it goes are deleted here; a null guarded pointer deletes
    // nothing.
    for (const QPointer<TranslateUIService>& popup : qAsConst(m_popups)) {
        delete popup.data();
    }
}

TranslateUIService* TranslatePopupMap::showTranslate(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return nullptr;
    }
    const qint64 startNumber = stress->getStartNumber();
    QPointer<TranslateUIService> popup = m_popups.value(startNumber);
    // A popup is made both for an unseen start number and for one whose popup was already
    // destroyed, in which case the stale entry is replaced.
    if (popup.isNull()) {
        popup = new TranslateUIService(m_handler, m_catalogService, m_popupCloser, m_stressManager, m_area);
        popup->initTranslateDialog();
        m_popups.insert(startNumber, popup);
    }
    // Every request translates again, also on a reused popup.
    popup->showTranslate(stress);
    popup->runTranslate();
    return popup.data();
}

bool TranslatePopupMap::hideTranslateDialog()
{
    // Walks a copy: closing saves marks, which may reach back into the reading area.
    const QMap<qint64, QPointer<TranslateUIService>> popups = m_popups;
    bool closedOne = false;
    for (auto it = popups.cbegin(); it != popups.cend(); ++it) {
        TranslateUIService* popup = it.value().data();
        // The popup was destroyed elsewhere: only its entry goes.
        if (popup == nullptr) {
            m_popups.remove(it.key());
            continue;
        }
        // Pinned popups keep their entry and stay open.
        if (popup->isLock()) {
            continue;
        }
        popup->closeTranslate();
        // The entry goes now, so a later showTranslate for this start number builds a fresh popup.
        popup->deleteLater();
        m_popups.remove(it.key());
        closedOne = true;
    }
    return closedOne;
}

bool TranslatePopupMap::hasUnlockedPopup() const
{
    for (const QPointer<TranslateUIService>& popup : m_popups) {
        if (!popup.isNull() && !popup->isLock()) {
            return true;
        }
    }
    return false;
}

TranslateUIService* TranslatePopupMap::popup(qint64 startNumber) const
{
    return m_popups.value(startNumber).data();
}

void TranslatePopupMap::updateStyle()
{
    for (const QPointer<TranslateUIService>& popup : qAsConst(m_popups)) {
        if (!popup.isNull()) {
            popup->updateStyle();
        }
    }
}
