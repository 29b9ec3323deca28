#ifndef READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEPOPUPMAP_H
#define READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEPOPUPMAP_H

#include <QMap>
#include <QPointer>
#include <QtGlobal>

#include "qtreader/src/service/text/Stress.h"

class CatalogService;
class PopupCloseService;
class QWidget;
class StressUIManager;
class TranslateReaderHost;
class TranslateUIService;

// The translation popups of one reading area, at most one per mark start number. The reading area forwards its
// ReaderHandler::showTranslate, hideTranslateDialog and hasUnlockedPopup here, and its theme changes to
// updateStyle; its popup closer's type 5 runs hideTranslateDialog.
//
// Thread-safety: interface thread only.
// Ownership: owns its popups (deleted with it, or later once closed); everything else is borrowed from the
// reading area and must outlive the map.
class TranslatePopupMap
{
public:
    TranslatePopupMap(TranslateReaderHost* handler, CatalogService* catalogService, PopupCloseService* popupCloser,
                      StressUIManager* stressManager, QWidget* area);
    ~TranslatePopupMap();
    TranslatePopupMap(const TranslatePopupMap&) = delete;
    TranslatePopupMap& operator=(const TranslatePopupMap&) = delete;

    // Shows the popup of the mark's start number (made and built on first use), then translates the mark's
    // content. Returns the popup; null for a null mark.
    TranslateUIService* showTranslate(const QPointer<Stress>& stress);
    // Closes every popup that is not pinned (saving its mark), deletes it once control returns to the event loop
    // and forgets it; pinned popups stay. True when at least one was closed.
    bool hideTranslateDialog();
    // Whether a popup that is not pinned is open.
    bool hasUnlockedPopup() const;
    // The popup of a start number; null when none.
    TranslateUIService* popup(qint64 startNumber) const;
    // Re-applies the reading area's theme to every popup.
    void updateStyle();

private:
    TranslateReaderHost* const m_handler;
    CatalogService* const m_catalogService;
    PopupCloseService* const m_popupCloser;
    StressUIManager* const m_stressManager;
    QWidget* const m_area;
    QMap<qint64, QPointer<TranslateUIService>> m_popups;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_TRANSLATEPOPUPMAP_H
