/*
 * Stands in for the reading area, the mark manager, the contents and the popup closer around the
 * translation popup. The host keeps marks in `memory` by start number, each wrapped in a
 * TextStress that it deletes when the mark is removed or the host is destroyed.
 * RecordingStressManager records each call and sends deletions back to the host, so that same
 * memory is emptied. FixedCatalogService finds an entry from a position's block, and
 * TranslatePopupCloser hides the popups only when a certain close type was registered.
 */
#include "tests/qtreader/page/ui/TranslateTestHost.h"

#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/src/page/ui/BookTranslateUIService.h"
#include "qtreader/src/page/ui/TranslatePopupMap.h"

TranslateTestHost::TranslateTestHost(const QString& folder, const QString& themeKey)
    : settings(std::make_unique<QSettings>(folder + QStringLiteral("/ReaderConfig.ini"), QSettings::IniFormat))
    , config(std::make_unique<ConfigCoreService>(QStringLiteral("1001"), settings.get()))
    , imageFolder(folder)
{
    ThemeService themes;
    themes.initPageStyles();
    style = themes.pageStyle(themeKey);
    // Loads the stored values from the INI file; `settings` is declared before `config` in the
    // class, so it already exists when `config` is built over it.
    config->load();
}

TranslateTestHost::~TranslateTestHost()
{
    // Deletes every overlay still in memory. Overlays removed earlier were already deleted by
    // removeStressFromMemory, so none is deleted twice.
    qDeleteAll(memory);
}

QPointer<TextStress> TranslateTestHost::findTextStress(int64_t startNumber)
{
    return memory.value(startNumber);
}

void TranslateTestHost::addTextStress(const QPointer<Stress>& stress)
{
    // A null mark, or a start number already in memory, is ignored: the first mark at a position
    // stays, and a rejected mark is not wrapped, so its caller still owns it.
    if (stress.isNull() || memory.contains(stress->getStartNumber())) {
        return;
    }
    memory.insert(stress->getStartNumber(), new TextStress(stress.data()));
}

bool TranslateTestHost::isExistStress(const QPointer<Stress>& stress)
{
    return !stress.isNull() && memory.contains(stress->getStartNumber());
}

void TranslateTestHost::removeStressFromMemory(int64_t startNumber)
{
    // take returns null for an unknown start number and deleting null does nothing, so a second
    // removal has no effect.
    delete memory.take(startNumber);
}

QPoint TranslateTestHost::placeForStress(int32_t, int32_t, const QPointer<Stress>&)
{
    return QPoint(20, 30);
}

bool TranslateTestHost::hideTranslateDialog()
{
    // Counted even when no popup map is set; in that case the call returns false.
    ++hideTranslateCalls;
    return popups != nullptr && popups->hideTranslateDialog();
}

void TranslateTestHost::deleteStress(int64_t startNumber, const char*, QObject*)
{
    deletions << startNumber;
    removeStressFromMemory(startNumber);
}

Stress* TranslateTestHost::newMark(const std::string& word, int64_t startNumber, int32_t catalogId)
{
    auto* mark = new Stress();
    mark->content = word;
    mark->setStartNumber(startNumber);
    mark->setEndNumber(startNumber + 1);
    mark->catalogId = catalogId;
    mark->userId = "1001";
    mark->bookId = "7";
    return mark;
}

Stress* TranslateTestHost::storedMark(const std::string& word, int64_t startNumber, int32_t catalogId)
{
    Stress* mark = newMark(word, startNumber, catalogId);
    mark->stressType = 6;
    // Start 300000000012 gives the id 900 + 12 = 912.
    mark->stressId = 900 + startNumber % 100;
    addTextStress(mark);
    return mark;
}

void RecordingStressManager::saveStress(const QPointer<Stress>& stress)
{
    calls << Call {QStringLiteral("save"), stress->getStartNumber(), stress->commentcontent};
    if (chapterMap != nullptr) {
        (*chapterMap)[stress->catalogId] << stress;
    }
    if (panel != nullptr) {
        panel->addNewWordItem(stress, m_host->pageStyle());
    }
}

void RecordingStressManager::updateStress(const QPointer<Stress>& stress)
{
    calls << Call {QStringLiteral("update"), stress->getStartNumber(), stress->commentcontent};
    if (panel != nullptr) {
        panel->updateNewWordItem(stress);
    }
}

void RecordingStressManager::deleteStress(const QPointer<Stress>& stress)
{
    // Read first, because the host's deleteStress below deletes the overlay, after which the mark
    // may be gone.
    const qint64 startNumber = stress->getStartNumber();
    calls << Call {QStringLiteral("delete"), startNumber, stress->commentcontent};
    if (panel != nullptr) {
        panel->removeNewWordItem(startNumber);
    }
    m_host->deleteStress(startNumber, nullptr, nullptr);
    m_host->repaintReader();
}

void FixedCatalogService::addEntry(int index, const std::string& title)
{
    auto entry = std::make_unique<Catalog>();
    entry->setId(index);
    entry->setTitle(title);
    m_entries[index] = std::move(entry);
}

const Catalog* FixedCatalogService::catalogByIndex(int index)
{
    auto it = m_entries.find(index);
    return it == m_entries.end() ? nullptr : it->second.get();
}

const Catalog* FixedCatalogService::catalogByPosition(qint64 position)
{
    // The block is the position divided by 10^11: 300000000012 / 100000000000 = 3, which finds the
    // entry added at index 3.
    return catalogByIndex(static_cast<int>(position / 100000000000LL));
}

void TranslatePopupCloser::runClose()
{
    // The registrations are copied and cleared before hiding, so each run uses them once, and a
    // type added while hiding waits for the next run.
    const QList<int> registered = types;
    types.clear();
    if (popups != nullptr && registered.contains(5)) {
        popups->hideTranslateDialog();
    }
}
