/*
 * Implements the highlight store over a map of TextStress overlays keyed by start number and
 * bookmark flag, with side lists that file the same records per contents entry (highlights and
 * translation marks apart), a bookmark list, and a translation list with a word map. Records enter
 * from the table through loadStress, or from createStress and addTextStress, and leave through
 * deleteStressFromMemory or clearTextStress. Placement always goes through the read service's
 * current page pair; with no pair, nothing is placed but maps and lists still change. Search hits
 * are the one part guarded by m_searchMutex, and their page overlays are remade on each page
 * preparation.
 */
#include "qtreader/src/service/bookservice/StressServiceImpl.h"

#include <algorithm>

#include <QDebug>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/bookservice/PageBookMarkBuilder.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/StressQuery.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextSelection.h"

namespace {

// A type of -1 marks a record with no kind yet: createStress gives it, and loadStress deletes such
// rows instead of mapping them.
constexpr int32_t kNoType = -1;
constexpr int32_t kBookMark = 1;
constexpr int32_t kTranslateMark = 6;
// The page mode of a two-page spread. Any other mode places a mark on the left page only, and so
// does the 1 used when there is no page index record.
constexpr int32_t kTwoPages = 2;
// The value handed to markAreas for every overlay the store places.
constexpr uint8_t kAreaMark = 1;

// The highlight kinds a load files per contents entry: underline, underline with note, wavy line, wavy line with
// note, background, note.
bool isFiledHighlight(int32_t type)
{
    return type == 2 || type == 51 || type == 10 || type == 52 || type == 3 || type == 5;
}

// Compares raw pointers and removes only the first match, so an entry already destroyed (reading
// null) never matches a live item; returns whether one went.
template<class T>
bool removeFirst(QList<QPointer<T>>* list, const T* item)
{
    for (int i = 0; i < list->size(); ++i) {
        if (list->at(i).data() == item) {
            list->removeAt(i);
            return true;
        }
    }
    return false;
}

// The same first-match removal over a page's overlay vector.
bool removeFirstOverlay(std::vector<QPointer<AbstractTextStressBase>>* list, const AbstractTextStressBase* item)
{
    const auto found = std::find_if(list->begin(), list->end(),
                                    [item](const QPointer<AbstractTextStressBase>& entry) { return entry == item; });
    if (found == list->end()) {
        return false;
    }
    list->erase(found);
    return true;
}

bool holdsOverlay(const std::vector<QPointer<AbstractTextStressBase>>& list, const AbstractTextStressBase* item)
{
    return std::any_of(list.begin(), list.end(),
                       [item](const QPointer<AbstractTextStressBase>& entry) { return entry == item; });
}

// Keeps a page from listing an overlay twice when addTextStressToPage runs again for a mark
// already placed.
void appendOnce(std::vector<QPointer<AbstractTextStressBase>>* list, AbstractTextStressBase* item)
{
    if (!holdsOverlay(*list, item)) {
        list->emplace_back(item);
    }
}

// Removes the first occurrence of `stress` from the list under `catalogId`; a list that becomes empty goes with
// its key.
void unfile(QMap<int32_t, QList<QPointer<Stress>>>* catalogs, int32_t catalogId, const Stress* stress)
{
    const auto list = catalogs->find(catalogId);
    if (list == catalogs->end()) {
        return;
    }
    removeFirst(&list.value(), stress);
    if (list->isEmpty()) {
        // Erased through the iterator, so no empty list lingers under a contents entry.
        catalogs->erase(list);
    }
}

// Puts `replacement` where `previous` was filed in any list of `catalogs`.
void refile(QMap<int32_t, QList<QPointer<Stress>>>* catalogs, const Stress* previous, Stress* replacement)
{
    // Replaces every match, not only the first, in case the record was filed more than once.
    for (auto list = catalogs->begin(); list != catalogs->end(); ++list) {
        for (QPointer<Stress>& entry : list.value()) {
            if (entry.data() == previous) {
                entry = replacement;
            }
        }
    }
}

void deleteOverlay(const QPointer<TextStress>& overlay)
{
    // Deleting a null guard deletes nothing, so overlays already destroyed are passed over.
    delete overlay.data(); // takes its record with it
}

} // namespace

StressServiceImpl::StressServiceImpl(const BookInfo* bookInfo, ReaderAccountInfo* accountInfo,
                                     AbstractReadService* readService, QObject* parent)
    : StressService(parent)
    , m_tag(QStringLiteral("StressServiceImpl "))
    , m_bookInfo(bookInfo)
    , m_accountInfo(accountInfo)
    , m_database(std::make_unique<StressDBService>())
    , m_readService(readService)
{
    // Made before any other table call, so later loads and writes find the table.
    m_database->createTable();
}

// Frees what the store owns: mapped overlays (with their records), overlays displaced by shared
// starts in loadStress, the translation records loadAllTranslate kept, and the search overlays
// made per page.
StressServiceImpl::~StressServiceImpl()
{
    for (const auto& entry : m_textStresses) {
        deleteOverlay(entry.second);
    }
    for (const QPointer<TextStress>& overlay : m_replacedTextStresses) {
        deleteOverlay(overlay);
    }
    for (const QPointer<Stress>& record : m_loadedTranslates) {
        delete record.data();
    }
    for (const auto& page : m_searchOverlays) {
        for (const QPointer<TextSearchResultStress>& overlay : page.second) {
            delete overlay.data();
        }
    }
    // The search hits belong to the store; nothing else frees them once it is gone.
    std::lock_guard<std::mutex> lock(m_searchMutex);
    for (const QPointer<Stress>& record : m_searchResults) {
        delete record.data();
    }
}

// Looks only at the non-bookmark slot, so a bookmark at the same start is never returned here.
QPointer<Stress> StressServiceImpl::findStress(int64_t startNumber)
{
    const QPointer<TextStress> overlay = findTextStress(startNumber);
    return overlay.isNull() ? QPointer<Stress>() : overlay->stress;
}

QPointer<TextStress> StressServiceImpl::findTextStress(int64_t startNumber)
{
    return findMapped(startNumber, false);
}

QPointer<TextStress> StressServiceImpl::findBookMark(int64_t startNumber)
{
    return findMapped(startNumber, true);
}

// Start 5 can hold one bookmark and one other mark, because the key pairs the number with the
// flag. A key whose overlay was destroyed gives null too.
QPointer<TextStress> StressServiceImpl::findMapped(int64_t startNumber, bool bookMark) const
{
    const auto found = m_textStresses.find(MarkKey {startNumber, bookMark});
    return found == m_textStresses.end() ? QPointer<TextStress>() : found->second;
}

int StressServiceImpl::textStressCount()
{
    return static_cast<int>(m_textStresses.size());
}

bool StressServiceImpl::isExistTextStress(int64_t startNumber)
{
    // Tests the non-bookmark key only; a bookmark at this start is not seen.
    return m_textStresses.count(MarkKey {startNumber, false}) != 0;
}

// Scans the overlays already on the two pages, not the map, so a mark is found only where
// preparation or an add put it; qobject_cast skips search hits and other overlay types.
QPointer<TextStress> StressServiceImpl::findTextStressAt(const QPointer<ElementArea>& area)
{
    TextPagePair* pair = textPagePair();
    if (area.isNull() || pair == nullptr) {
        return QPointer<TextStress>();
    }
    const Position at(*area);
    for (const TextPage* page : {&pair->leftPage, &pair->rightPage}) {
        for (const QPointer<AbstractTextStressBase>& overlay : page->stresses) {
            auto* highlight = qobject_cast<TextStress*>(overlay.data());
            if (highlight == nullptr || highlight->stress.isNull()) {
                continue;
            }
            const Stress& stress = *highlight->stress;
            // Both ends count: an area on the mark's last element still hits it.
            if (stress.startPosition <= at && at <= stress.endPosition) {
                return QPointer<TextStress>(highlight);
            }
        }
    }
    return QPointer<TextStress>();
}

// Every mapped overlay, bookmarks included, is tested against the page. Those that meet it mark
// the page's line areas and are appended to its freshly laid-out list.
void StressServiceImpl::findStressToTextPage(TextPage* page)
{
    if (page == nullptr) {
        return;
    }
    for (const auto& entry : m_textStresses) {
        TextStress* overlay = entry.second.data();
        if (overlay != nullptr && overlay->meets(*page)) {
            overlay->markAreas(page->lines, kAreaMark);
            page->stresses.emplace_back(overlay);
        }
    }

    // The page was laid out afresh: the search-hit overlays of its previous layout are no longer on it.
    freeSearchOverlays(page);
    // operator[] makes an empty slot for a page seen the first time. Pages are keyed by address.
    std::vector<QPointer<TextSearchResultStress>>& made = m_searchOverlays[page];
    // Held for the whole walk: a hit added from another thread waits until every hit has been
    // tested against this page.
    std::lock_guard<std::mutex> lock(m_searchMutex);
    for (const QPointer<Stress>& hit : m_searchResults) {
        if (hit.isNull()) {
            continue;
        }
        // A stack probe tests the hit first, so a hit off the page costs no heap overlay.
        TextSearchResultStress probe;
        probe.setStress(hit.data());
        if (!probe.meets(*page)) {
            continue;
        }
        // Listed twice: on the page for drawing, and in `made` so freeSearchOverlays can delete it
        // at the page's next layout.
        auto* overlay = new TextSearchResultStress();
        overlay->setStress(hit.data());
        overlay->markAreas(page->lines, kAreaMark);
        page->stresses.emplace_back(overlay);
        made.emplace_back(overlay);
    }
}

// Rows of a start already mapped, from this load or an earlier one, displace the mapped overlay
// rather than free it.
void StressServiceImpl::loadStress(const QString& bookId, const QString& userId)
{
    qDebug().noquote() << m_tag + QStringLiteral("StressServiceImpl::loadStress") + QStringLiteral(" uId : ") + userId
            + QStringLiteral(" bId : ") + bookId;
    QList<Stress*> records;
    m_database->loadStresses(StressQuery(userId, bookId), &records);
    if (records.isEmpty()) {
        qDebug().noquote() << m_tag + QStringLiteral("StressServiceImpl::loadStress") + QStringLiteral(" list.empty()");
        return;
    }
    qDebug().noquote() << m_tag + QStringLiteral(" list size : ") << records.size();
    // The table gives the rows by start number; a start past element 99,999 of a paragraph has a number above every
    // other, so the rows are put in reading order by position (rows of one start keep the table's order).
    const auto startOf = [](const Stress* record) {
        Position start;
        start.setCurrentNumber(record->getStartNumber());
        return start;
    };
    std::stable_sort(records.begin(), records.end(),
                     [&startOf](const Stress* a, const Stress* b) { return startOf(a) < startOf(b); });
    for (Stress* record : records) {
        if (record->stressType == kNoType) {
            delete record;
            continue;
        }
        auto* overlay = new TextStress(record);
        // operator[] creates the key when it is new. A key already holding an overlay moves that
        // overlay to the replaced list, which frees it only on clear or destruction.
        QPointer<TextStress>& mapped = m_textStresses[MarkKey {record->getStartNumber(), record->isBookMark()}];
        if (!mapped.isNull()) {
            // Two rows share a start: the later one is shown, and both stay filed, so the earlier overlay (and
            // its record) stays with the store.
            m_replacedTextStresses.push_back(mapped);
        }
        mapped = overlay;
        // Loaded bookmarks join the back of the bookmark list (front false).
        attachTextStressToPages(overlay, false);
        // Only the listed highlight types and translation marks are filed. Bookmarks and other
        // types are mapped and placed but sit in no contents list.
        if (isFiledHighlight(record->stressType)) {
            addStressToCatalogList(record);
        } else if (record->stressType == kTranslateMark) {
            addTranslateStressToCatalogTranslateList(record);
        }
    }
    qDebug().noquote() << m_tag + QStringLiteral(" catalogIdToTextStressesMap size : ") << m_textCatalogs.size();
    qDebug().noquote() << m_tag + QStringLiteral(" catalogIdToTranslateStressesMap size : ")
                       << m_translateCatalogs.size();
}

QList<Stress*>* StressServiceImpl::loadStressesNoneUpload(const QString& bookId, const QString& userId)
{
    // Made on the heap so it can be handed over; the caller frees the list and each record.
    auto* list = new QList<Stress*>();
    m_database->loadStressesNoneUpload(bookId, userId, list);
    return list;
}

QPointer<TextStress> StressServiceImpl::addTextStressToPage(const QPointer<TextStress>& textStress)
{
    TextPagePair* pair = textPagePair();
    if (textStress.isNull() || textStress->stress.isNull() || pair == nullptr) {
        return textStress;
    }
    const PageIndexRecord* record = m_readService->getPageIndexRecord();
    // Without a page index record the mode counts as 1, a single page.
    const int32_t pageMode = record != nullptr ? record->pageMode : 1;
    if (pageMode != kTwoPages) {
        appendOnce(&pair->leftPage.stresses, textStress.data());
        return textStress;
    }
    const Position& start = textStress->stress->startPosition;
    const Position& end = textStress->stress->endPosition;
    const Position& leftEnd = pair->leftPage.endPosition;
    // With the left page ending at P, a mark from before P to past P goes on both pages. One
    // ending at P or later goes on the right page only, including one that starts before P and
    // ends exactly at P. One ending before P goes on the left.
    if (start < leftEnd && end > leftEnd) {
        appendOnce(&pair->leftPage.stresses, textStress.data());
        appendOnce(&pair->rightPage.stresses, textStress.data());
    } else if (end >= leftEnd) {
        appendOnce(&pair->rightPage.stresses, textStress.data());
    } else {
        appendOnce(&pair->leftPage.stresses, textStress.data());
    }
    return textStress;
}

void StressServiceImpl::updateTextStress(const QPointer<Stress>& stress)
{
    // A record without a service id (-1) never replaces a mapped one.
    if (stress.isNull() || stress->stressId == -1) {
        return;
    }
    const QPointer<TextStress> overlay = findMapped(stress->getStartNumber(), stress->isBookMark());
    if (overlay.isNull()) {
        return;
    }
    Stress* previous = overlay->stress.data();
    // Swapped before the old record is deleted below, so the overlay already owns its replacement.
    overlay->stress = stress.data();
    // Same record again, or no previous record: nothing to refile or free.
    if (previous == nullptr || previous == stress.data()) {
        return;
    }
    // The lists keep showing the mark: the new record takes the old one's places before the old one goes.
    refile(&m_textCatalogs, previous, stress.data());
    refile(&m_translateCatalogs, previous, stress.data());
    for (QPointer<Stress>& entry : m_translates) {
        if (entry.data() == previous) {
            entry = stress.data();
        }
    }
    for (auto& word : m_translateWords) {
        if (word.second.data() == previous) {
            word.second = stress.data();
        }
    }
    // Deleted only after every list points at the replacement; guarded entries to it would
    // otherwise read null.
    delete previous;
}

// Unlike loadStress, this files every record that is not a translation mark as a highlight,
// bookmarks included. A new bookmark goes to the front of the bookmark list.
QPointer<TextStress> StressServiceImpl::addTextStress(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return QPointer<TextStress>();
    }
    const MarkKey key {stress->getStartNumber(), stress->isBookMark()};
    const QPointer<TextStress> mapped = findMapped(key.first, key.second);
    // `stress` stays the caller's in this case; the returned overlay keeps the record it already
    // had.
    if (!mapped.isNull()) {
        return mapped;
    }
    auto* overlay = new TextStress(stress.data());
    m_textStresses[key] = overlay;
    if (stress->stressType == kTranslateMark) {
        addTranslateStressToCatalogTranslateList(stress);
    } else {
        addStressToCatalogList(stress);
    }
    attachTextStressToPages(overlay, true);
    return QPointer<TextStress>(overlay);
}

// Returns the service id (narrowed to int) when the overlay left either page of the spread. It
// returns 0 when the overlay was on neither page or was already destroyed, and -1 for a null
// record or an unmapped key.
int StressServiceImpl::deleteStressFromMemory(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return -1;
    }
    const int64_t start = stress->getStartNumber();
    qDebug().noquote() << QStringLiteral("deleteStressFromMemory : ") + QString::fromStdString(stress->content)
            + QStringLiteral(" number ")
                       << start;
    const auto found = m_textStresses.find(MarkKey {start, stress->isBookMark()});
    if (found == m_textStresses.end()) {
        return -1;
    }
    const QPointer<TextStress> overlay = found->second;
    // The key goes first, so a later find or add at this start sees it free even when the overlay
    // is already gone.
    m_textStresses.erase(found);
    if (overlay.isNull()) {
        return 0;
    }
    int result = 0;
    // Only records typed as bookmarks are looked for in the bookmark list.
    if (stress->stressType == kBookMark) {
        removeFirst(&m_bookMarks, overlay.data());
    }
    if (TextPagePair* pair = textPagePair(); pair != nullptr) {
        const int serviceId = overlay->stress.isNull() ? 0 : static_cast<int>(overlay->stress->stressId);
        if (removeFirstOverlay(&pair->leftPage.stresses, overlay.data())) {
            result = serviceId;
        }
        if (removeFirstOverlay(&pair->rightPage.stresses, overlay.data())) {
            result = serviceId;
        }
    }
    // Unfiled under the record's own catalogId in both maps; an entry under another key stays.
    unfile(&m_textCatalogs, stress->catalogId, stress.data());
    unfile(&m_translateCatalogs, stress->catalogId, stress.data());
    Stress* owned = overlay->stress.data();
    if (owned != nullptr && owned != stress.data()) {
        // The overlay held another record of the same start: it goes with the overlay.
        unfile(&m_textCatalogs, owned->catalogId, owned);
        unfile(&m_translateCatalogs, owned->catalogId, owned);
    } else {
        overlay->stress = nullptr; // the caller's record outlives the overlay
    }
    // Deleting the overlay makes the guarded entries still held for it read null.
    delete overlay.data();
    return result;
}

bool StressServiceImpl::deleteStress(const QPointer<Stress>& stress)
{
    // A null record reports false without touching the table.
    return !stress.isNull() && m_database->deleteStress(*stress);
}

bool StressServiceImpl::deleteStressList(const QList<QPointer<Stress>>& list)
{
    // The whole list goes to the table; which entries it writes is up to StressDBService.
    return m_database->deleteStressList(list);
}

bool StressServiceImpl::saveStress(const QPointer<Stress>& stress)
{
    return !stress.isNull() && m_database->saveStress(stress.data());
}

bool StressServiceImpl::saveStressList(const QList<QPointer<Stress>>& list)
{
    return m_database->saveStress(list);
}

bool StressServiceImpl::updateStress(const QPointer<Stress>& stress)
{
    return !stress.isNull() && m_database->updateStress(stress.data());
}

bool StressServiceImpl::updateStressList(const QList<QPointer<Stress>>& list)
{
    return m_database->updateStress(list);
}

// The catalog, bookmark and translation lists keep guarded entries that now read null. Per-page
// search overlays are left for the page's next preparation or the destructor.
void StressServiceImpl::clearTextStress()
{
    for (const auto& entry : m_textStresses) {
        deleteOverlay(entry.second);
    }
    m_textStresses.clear();
    for (const QPointer<TextStress>& overlay : m_replacedTextStresses) {
        deleteOverlay(overlay);
    }
    m_replacedTextStresses.clear();
    clearSearchResultStress();
}

void StressServiceImpl::clearSearchResultStress()
{
    // Locked because hits may be added from another thread; destroyed entries delete nothing.
    std::lock_guard<std::mutex> lock(m_searchMutex);
    for (const QPointer<Stress>& record : m_searchResults) {
        delete record.data();
    }
    m_searchResults.clear();
}

// The user comes from the read service's account, not from m_accountInfo. A missing read service,
// account, book info, parse result or entry leaves that field at the record's default.
QPointer<Stress> StressServiceImpl::createStress(const QString& text, const Position& start, const Position& end,
                                                 const std::string& background)
{
    auto* stress = new Stress();
    const ReaderAccountInfo* account = m_readService != nullptr ? m_readService->getReaderAccountInfo() : nullptr;
    if (account != nullptr) {
        stress->userId = account->userId.toStdString();
    }
    if (m_bookInfo != nullptr) {
        stress->bookId = m_bookInfo->bookId;
    }
    // setPosition copies, so the caller's Position objects may go after the call.
    stress->startPosition.setPosition(start);
    stress->endPosition.setPosition(end);
    ParseFinishData* results = m_readService != nullptr ? m_readService->getParseFinishData() : nullptr;
    if (results != nullptr) {
        // getCatalogByNumber finds the contents entry the start number lies in; with none,
        // catalogId keeps its default and fileMarksUnderTheirEntries can place the mark later.
        if (const Catalog* catalog = results->getCatalogByNumber(stress->getStartNumber()); catalog != nullptr) {
            stress->catalogId = catalog->getId();
        }
    }
    stress->content = text.toStdString();
    stress->stressType = kNoType;
    stress->dataType = 1;
    stress->background = background;
    stress->upload = 0;
    return QPointer<Stress>(stress);
}

QPointer<Stress> StressServiceImpl::createEmptyStress(const Position& start, const Position& end)
{
    return createStress(QString(), start, end, std::string());
}

QPointer<Stress> StressServiceImpl::createStressFromSelection()
{
    TextSelection* selection = m_readService != nullptr ? m_readService->getTextSelection() : nullptr;
    if (selection == nullptr || selection->getStartPosition() == nullptr || selection->getEndPosition() == nullptr) {
        return QPointer<Stress>();
    }
    // A selection with both ends implies the read service exists, so m_readService is used
    // unchecked below. The selection's own record lends its colour only.
    const QPointer<Stress> own = selection->getStress();
    return createStress(m_readService->getSelectedText(), *selection->getStartPosition(), *selection->getEndPosition(),
                        own.isNull() ? std::string() : own->background);
}

void StressServiceImpl::loadAllTranslate(const QString& userId)
{
    QList<Stress*> records;
    // The records kept are owned through m_loadedTranslates and freed with the store.
    m_database->loadAllTranslate(&records, userId);
    for (Stress* record : records) {
        // The query reads every kind of mark of every book: only translation marks belong here, or a word would
        // find a highlight of another book.
        if (record->stressType != kTranslateMark) {
            delete record;
            continue;
        }
        m_loadedTranslates.emplace_back(record);
        m_translates.append(QPointer<Stress>(record));
        // Two records of one word both stay in the list; the word map keeps the later one.
        m_translateWords[record->content] = record;
    }
}

QPointer<Stress> StressServiceImpl::findTranslateStress(const std::string& word)
{
    const auto found = m_translateWords.find(word);
    return found == m_translateWords.end() ? QPointer<Stress>() : found->second;
}

void StressServiceImpl::removeTranslateStress(const std::string& word)
{
    const auto found = m_translateWords.find(word);
    // An unknown word, or one whose record was destroyed, changes nothing.
    if (found == m_translateWords.end() || found->second.isNull()) {
        return;
    }
    removeFirst(&m_translates, found->second.data());
}

void StressServiceImpl::addTranslateStress(const QPointer<Stress>& stress)
{
    // Records of any other type are ignored.
    if (stress.isNull() || stress->stressType != kTranslateMark) {
        return;
    }
    m_translates.prepend(stress);
    // A word already mapped is taken over by the new record; the list may then hold both.
    m_translateWords[stress->content] = stress;
}

bool StressServiceImpl::hasPageBookMark(int left)
{
    const TextPage* page = chosenPage(left);
    if (page == nullptr) {
        return false;
    }
    // Any overlay type counts, search hits included, as long as its record is typed as a bookmark.
    return std::any_of(page->stresses.begin(), page->stresses.end(),
                       [](const QPointer<AbstractTextStressBase>& overlay) {
                           if (overlay.isNull()) {
                               return false;
                           }
                           const QPointer<Stress> stress = overlay->getStress();
                           return !stress.isNull() && stress->stressType == kBookMark;
                       });
}

QPointer<Stress> StressServiceImpl::makePageBookMark(int left)
{
    const TextPage* page = chosenPage(left);
    if (page == nullptr) {
        return QPointer<Stress>();
    }
    PageBookMarkBuilder builder(m_bookInfo, m_readService);
    // -1 means the builder found no line with elements on the page, so no record is made.
    if (builder.locateFirstLine(*page) == -1) {
        return QPointer<Stress>();
    }
    return builder.buildStress();
}

QList<QPointer<TextStress>>* StressServiceImpl::pageBookMarks(int left)
{
    const TextPage* page = chosenPage(left);
    if (page == nullptr) {
        return nullptr;
    }
    // Unlike hasPageBookMark, only TextStress overlays are gathered; the caller frees the list.
    auto* marks = new QList<QPointer<TextStress>>();
    for (const QPointer<AbstractTextStressBase>& overlay : page->stresses) {
        auto* highlight = qobject_cast<TextStress*>(overlay.data());
        if (highlight != nullptr && !highlight->stress.isNull() && highlight->stress->stressType == kBookMark) {
            marks->append(QPointer<TextStress>(highlight));
        }
    }
    return marks;
}

void StressServiceImpl::addStressToCatalogList(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        return;
    }
    // Ids at or below 0 are rewritten to 0 on the record itself, so the mark waits under key 0 for
    // fileMarksUnderTheirEntries.
    if (stress->catalogId <= 0) {
        stress->catalogId = 0;
    }
    // Appended, not put in reading order; only fileMarksUnderTheirEntries inserts by position.
    m_textCatalogs[stress->catalogId].append(stress);
}

void StressServiceImpl::addTranslateStressToCatalogTranslateList(const QPointer<Stress>& stress)
{
    if (stress.isNull()) {
        qDebug().noquote() << QStringLiteral("addTranslateStressToCatalogTranslateList ")
                + QStringLiteral("stress.isNull() == true");
        return;
    }
    qDebug().noquote() << QStringLiteral("addTranslateStressToCatalogTranslateList ") + QStringLiteral("catalogId : ")
                       << stress->catalogId << QString::fromStdString(stress->content);
    if (stress->catalogId > 0) {
        // Logs the first mark of an entry only; operator[] below makes the list either way.
        if (!m_translateCatalogs.contains(stress->catalogId)) {
            qDebug().noquote() << QStringLiteral("addTranslateStressToCatalogTranslateList ")
                    + QStringLiteral("list == nullptr");
        }
    } else {
        stress->catalogId = 0;
    }
    m_translateCatalogs[stress->catalogId].append(stress);
}

QList<QPointer<Stress>> StressServiceImpl::searchResultStresses()
{
    std::lock_guard<std::mutex> lock(m_searchMutex);
    // A copy taken under the lock, so the caller can walk it while other threads add hits.
    return m_searchResults;
}

void StressServiceImpl::addSearchResultStress(Stress* stress)
{
    std::lock_guard<std::mutex> lock(m_searchMutex);
    // The record is freed by clearSearchResultStress or the destructor.
    m_searchResults.append(QPointer<Stress>(stress));
}

bool StressServiceImpl::isStressInPage(Stress* stress, TextPagePair* pair, bool alsoRight)
{
    if (stress == nullptr || pair == nullptr) {
        return false;
    }
    // A stack probe gives the same page test page preparation uses for hits, and is discarded on
    // return.
    TextSearchResultStress probe;
    probe.setStress(stress);
    if (probe.meets(pair->leftPage)) {
        return true;
    }
    return alsoRight && probe.meets(pair->rightPage);
}

// Example: key 0 holds A, starting in entry 7, and B, lying before the first entry. A gets
// catalogId 7 and goes into list 7 before its first mark that starts after A, B stays under 0, and
// the call returns true. Without parse results nothing is tried and false comes back.
bool StressServiceImpl::fileMarksUnderTheirEntries()
{
    ParseFinishData* results = m_readService != nullptr ? m_readService->getParseFinishData() : nullptr;
    if (results == nullptr) {
        return false;
    }
    bool moved = false;
    for (QMap<int32_t, QList<QPointer<Stress>>>* catalogs : {&m_textCatalogs, &m_translateCatalogs}) {
        const auto unfiled = catalogs->find(0);
        if (unfiled == catalogs->end()) {
            continue;
        }
        // Entries the store has destroyed stay where they are, as in every other list.
        QList<QPointer<Stress>> staying;
        QList<QPointer<Stress>> leaving;
        // qAsConst keeps the loop from detaching the list it reads.
        for (const QPointer<Stress>& mark : qAsConst(unfiled.value())) {
            const Catalog* entry = mark.isNull() ? nullptr : results->getCatalogByNumber(mark->getStartNumber());
            if (entry == nullptr || entry->getId() <= 0) {
                staying.append(mark);
                continue;
            }
            // Rewritten in memory only; the row keeps its old catalogId.
            mark->catalogId = entry->getId();
            leaving.append(mark);
        }
        if (leaving.isEmpty()) {
            continue;
        }
        // When every mark leaves, key 0 goes, as unfile drops an emptied list; otherwise it keeps
        // the stayers in their order.
        if (staying.isEmpty()) {
            catalogs->erase(unfiled);
        } else {
            unfiled.value() = staying;
        }
        for (const QPointer<Stress>& mark : qAsConst(leaving)) {
            // In reading order among the entry's marks, as a load files them.
            QList<QPointer<Stress>>& filed = (*catalogs)[mark->catalogId];
            const auto next = std::find_if(filed.begin(), filed.end(), [&mark](const QPointer<Stress>& other) {
                // Destroyed entries never count as later, so the mark lands after them unless a
                // live later mark follows.
                return !other.isNull() && mark->startPosition < other->startPosition;
            });
            filed.insert(next, mark);
        }
        moved = true;
    }
    return moved;
}

int StressServiceImpl::searchOverlayCountForTest() const
{
    int count = 0;
    // Counts the entries kept since each page's last preparation, including ones whose overlays
    // now read null.
    for (const auto& page : m_searchOverlays) {
        count += static_cast<int>(page.second.size());
    }
    return count;
}

// Places without checking for an entry already on the page or for the page mode, both of which
// addTextStressToPage checks. Bookmarks are registered even with no spread; `front` puts them at
// the head of the list.
void StressServiceImpl::attachTextStressToPages(TextStress* overlay, bool front)
{
    TextPagePair* pair = textPagePair();
    if (overlay == nullptr || overlay->stress.isNull()) {
        return;
    }
    const Stress& stress = *overlay->stress;
    if (pair != nullptr) {
        const Position& start = stress.startPosition;
        const Position& end = stress.endPosition;
        const Position& leftEnd = pair->leftPage.endPosition;
        if (start < leftEnd && end > leftEnd) {
            pair->leftPage.stresses.emplace_back(overlay);
            pair->rightPage.stresses.emplace_back(overlay);
        } else if (end >= leftEnd) {
            pair->rightPage.stresses.emplace_back(overlay);
            // A left page ending in a table row cut over pages shows elements after its end in its later cells (not
            // the element the right page opens with).
            const bool shown
                = start < leftEnd ? leftEnd < pair->leftPage.shownEnd() : pair->leftPage.showsPastEnd(start, end);
            if (shown) {
                pair->leftPage.stresses.emplace_back(overlay);
            }
        } else {
            pair->leftPage.stresses.emplace_back(overlay);
        }
    }
    if (stress.stressType == kBookMark) {
        if (front) {
            m_bookMarks.prepend(QPointer<TextStress>(overlay));
        } else {
            m_bookMarks.append(QPointer<TextStress>(overlay));
        }
    }
}

TextPagePair* StressServiceImpl::textPagePair() const
{
    return m_readService != nullptr ? m_readService->getTextPagePair() : nullptr;
}

TextPage* StressServiceImpl::chosenPage(int left) const
{
    TextPagePair* pair = textPagePair();
    if (pair == nullptr) {
        return nullptr;
    }
    // Only 1 chooses the left page.
    TextPage* page = left == 1 ? &pair->leftPage : &pair->rightPage;
    // A cleared page that nothing was laid out on starts at the invalid position.
    return page->startPosition.isInvalid() ? nullptr : page;
}

void StressServiceImpl::freeSearchOverlays(const TextPage* page)
{
    // A page never prepared has nothing to free.
    const auto found = m_searchOverlays.find(page);
    if (found == m_searchOverlays.end()) {
        return;
    }
    for (const QPointer<TextSearchResultStress>& overlay : found->second) {
        delete overlay.data();
    }
    // The page's own list keeps guarded entries that now read null, and the page keeps its empty
    // slot in the map.
    found->second.clear();
}
