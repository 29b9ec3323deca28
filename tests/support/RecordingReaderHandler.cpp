/*
 * Implements the reader handler for tests as a recorder. Most callbacks append a "name:arguments"
 * string to the public calls list, and queries return public fields the test sets
 * (noteDialogClosed, placement, colour and the like) or values from the borrowed
 * ConfigCoreService. Calls that go through record() or checkLock() are also tested against an
 * optional lock: when tryLock fails, the call's text goes to callsUnderLock as well. The page
 * style comes from a ThemeService at construction and on useStyle.
 */
#include "tests/support/RecordingReaderHandler.h"

#include <QMutex>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

QString stressText(const QPointer<Stress>& stress)
{
    // An empty QPointer renders as "null", otherwise as the stress's start number, so a deleted
    // stress records "showTranslate:null".
    return stress.isNull() ? QStringLiteral("null") : QString::number(stress->getStartNumber());
}

} // namespace

RecordingReaderHandler::RecordingReaderHandler(ConfigCoreService* config, const QString& styleKey)
    : m_config(config)
{
    useStyle(styleKey);
}

void RecordingReaderHandler::useStyle(const QString& styleKey)
{
    // Builds a ThemeService for this call only and fills its page styles before looking the key
    // up; the result is stored in m_pageStyle.
    ThemeService themes;
    themes.initPageStyles();
    m_pageStyle = themes.pageStyle(styleKey);
}

void RecordingReaderHandler::entryPageByPageIndex(int32_t pageNumber)
{
    record(QStringLiteral("entryPageByPageIndex:") + QString::number(pageNumber));
}

void RecordingReaderHandler::entryPageByCatalog(const Catalog* entry)
{
    // A null catalog entry records "entryPageByCatalog:" with nothing after the colon.
    record(QStringLiteral("entryPageByCatalog:") + (entry ? QString::number(entry->getId()) : QString()));
}

bool RecordingReaderHandler::hideNoteDialog()
{
    record(QStringLiteral("hideNoteDialog"));
    // Records the call, then answers with the test's noteDialogClosed, so the test chooses whether
    // the dialog counts as closed.
    return noteDialogClosed;
}

bool RecordingReaderHandler::hasUnlockedPopup()
{
    // Queries like this one only check the lock and are not added to calls.
    checkLock(QStringLiteral("hasUnlockedPopup"));
    return unlockedPopup;
}

void RecordingReaderHandler::showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* /*link*/)
{
    // The area's current number, or "null" when the QPointer is empty; the link argument is not
    // recorded.
    record(QStringLiteral("showNotes:") + text + QStringLiteral(":")
           + (area.isNull() ? QStringLiteral("null") : QString::number(area->getCurrentNumber())));
}

bool RecordingReaderHandler::hideTranslateDialog()
{
    record(QStringLiteral("hideTranslateDialog"));
    return translateDialogClosed;
}

bool RecordingReaderHandler::isShowSelectMenu()
{
    checkLock(QStringLiteral("isShowSelectMenu"));
    return selectMenuShown;
}

void RecordingReaderHandler::showSelectMenu(const QPointer<Stress>& stress, bool link)
{
    // The stress is also kept in shownRecords, so a test can reach the object itself and not only
    // its start number.
    shownRecords.push_back(stress);
    record(QStringLiteral("showSelectMenu:") + stressText(stress) + QStringLiteral(":")
           + QString::number(link ? 1 : 0));
}

void RecordingReaderHandler::showImagePreview(int64_t number)
{
    record(QStringLiteral("showImagePreview:") + QString::number(number));
}

void RecordingReaderHandler::showProgress()
{
    record(QStringLiteral("showProgress"));
}

void RecordingReaderHandler::hideProgress()
{
    record(QStringLiteral("hideProgress"));
}

void RecordingReaderHandler::showTranslate(const QPointer<Stress>& stress)
{
    shownRecords.push_back(stress);
    record(QStringLiteral("showTranslate:") + stressText(stress));
}

ReadAreaConfig RecordingReaderHandler::pageGeometry()
{
    // Without a config service a default-constructed ReadAreaConfig is returned.
    return m_config != nullptr ? m_config->getReadAreaConfig() : ReadAreaConfig();
}

void RecordingReaderHandler::setReaderCursor(int32_t shape)
{
    record(QStringLiteral("setReaderCursor:") + QString::number(shape));
}

void RecordingReaderHandler::repaintReader()
{
    record(QStringLiteral("repaintReader"));
}

void RecordingReaderHandler::finishPart(const PageAddress& page)
{
    // This and the other callbacks that append to calls directly skip the lock check, so they
    // never reach callsUnderLock; block 2, page 5 records "finishPart:2,5".
    calls.append(QStringLiteral("finishPart:%1,%2").arg(page.blockIndex).arg(page.pageIndex));
}

void RecordingReaderHandler::parseFinished(int32_t code)
{
    calls.append(QStringLiteral("parseFinished:") + QString::number(code));
}

// The paint pass asks for this while the reading area holds the lock for the whole paint: not checked.
void RecordingReaderHandler::selectCatalogItem(Catalog* catalog)
{
    // Only records whether a catalog entry was given, not which one.
    calls.append(catalog == nullptr ? QStringLiteral("selectCatalogItem:null") : QStringLiteral("selectCatalogItem"));
}

void RecordingReaderHandler::showMessage(const QString& text)
{
    record(QStringLiteral("showMessage:") + text);
}

void RecordingReaderHandler::showNextPageButton(bool show)
{
    // show is recorded as 1 or 0, e.g. "showNextPageButton:1".
    record(QStringLiteral("showNextPageButton:") + QString::number(show ? 1 : 0));
}

void RecordingReaderHandler::showPreviousPageButton(bool show)
{
    record(QStringLiteral("showPreviousPageButton:") + QString::number(show ? 1 : 0));
}

void RecordingReaderHandler::showNoteTip(const QPointer<Stress>& stress)
{
    record(QStringLiteral("showNoteTip:") + stressText(stress));
}

void RecordingReaderHandler::record(const QString& call)
{
    // The lock is checked before the call is appended, so a call made under the lock appears in
    // both lists.
    checkLock(call);
    calls.append(call);
}

void RecordingReaderHandler::checkLock(const QString& call)
{
    if (m_lockToCheck == nullptr) {
        return;
    }
    // A failed tryLock means the lock was held at the time of the call; on success it is unlocked
    // straight away, so the check leaves the lock as it found it.
    if (!m_lockToCheck->tryLock()) {
        callsUnderLock.append(call);
        return;
    }
    m_lockToCheck->unlock();
}

int32_t RecordingReaderHandler::pageMode()
{
    // Without a config service the page mode is 1.
    return m_config != nullptr ? m_config->getPageNum() : 1;
}

void RecordingReaderHandler::setPageMode(int32_t mode)
{
    // Recorded only; pageMode() still reads the config, so a set mode does not change what
    // pageMode() returns.
    calls.append(QStringLiteral("setPageMode:") + QString::number(mode));
}

QPointer<TextStress> RecordingReaderHandler::findTextStress(int64_t startNumber)
{
    calls.append(QStringLiteral("findTextStress:") + QString::number(startNumber));
    // Both lookups record the start number and return a null pointer, so the code under test finds
    // no stress or bookmark.
    return nullptr;
}

QPointer<TextStress> RecordingReaderHandler::findBookMark(int64_t startNumber)
{
    calls.append(QStringLiteral("findBookMark:") + QString::number(startNumber));
    return nullptr;
}

void RecordingReaderHandler::entryPageByNumber(int64_t number)
{
    record(QStringLiteral("entryPageByNumber:") + QString::number(number));
}

QPixmap RecordingReaderHandler::loadBookPixmap(const QString& name)
{
    calls.append(QStringLiteral("loadBookPixmap:") + name);
    // Returns a null QPixmap after recording the name.
    return QPixmap();
}

QString RecordingReaderHandler::buttonStyleSheet(const QString& prefix, bool hover, const QString& name)
{
    // Prefix "btn", hover true and name "next" give "btn:1:next", so tests can compare style
    // sheets as plain text.
    return prefix + QStringLiteral(":") + QString::number(hover ? 1 : 0) + QStringLiteral(":") + name;
}

QString RecordingReaderHandler::iconPath(const QString& prefix, bool selected, const QString& name)
{
    // Prefix "icon" and name "page" give "icon_page_selected.png" when selected and
    // "icon_page.png" otherwise.
    return prefix + QStringLiteral("_") + name + (selected ? QStringLiteral("_selected.png") : QStringLiteral(".png"));
}

void RecordingReaderHandler::startChangeConfig(int64_t number)
{
    calls.append(QStringLiteral("startChangeConfig:") + QString::number(number));
}

void RecordingReaderHandler::setUserSelectedCatalog(bool selected)
{
    calls.append(QStringLiteral("setUserSelectedCatalog:") + QString::number(selected ? 1 : 0));
}

void RecordingReaderHandler::makeBookMarkList()
{
    calls.append(QStringLiteral("makeBookMarkList"));
}

void RecordingReaderHandler::showImageMenu(const QPointer<ElementArea>& area, const QPointer<Stress>& note, int32_t x,
                                           int32_t y)
{
    // The two-argument arg fills %1 and %2, then x and y fill %3 and %4: area 5 with a null note
    // at (10, 20) gives "showImageMenu:5:null:10,20".
    calls.append(
        QStringLiteral("showImageMenu:%1:%2:%3,%4")
            .arg(area.isNull() ? QStringLiteral("null") : QString::number(area->getCurrentNumber()), stressText(note))
            .arg(x)
            .arg(y));
}

void RecordingReaderHandler::hideImageMenu()
{
    calls.append(QStringLiteral("hideImageMenu"));
}

void RecordingReaderHandler::makeNoteLists()
{
    calls.append(QStringLiteral("makeNoteLists"));
}

bool RecordingReaderHandler::isNoteDialogOpen(int64_t /*startNumber*/)
{
    // The start number is ignored; every note gets the same answer.
    return noteDialogOpen;
}

void RecordingReaderHandler::showNoteDialog(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("showNoteDialog:") + stressText(stress));
}

void RecordingReaderHandler::hideNotes()
{
    calls.append(QStringLiteral("hideNotes"));
}

void RecordingReaderHandler::hideTypeFaceSettingPanel()
{
    calls.append(QStringLiteral("hideTypeFaceSettingPanel"));
}

void RecordingReaderHandler::hideWordSettingPanel()
{
    calls.append(QStringLiteral("hideWordSettingPanel"));
}

void RecordingReaderHandler::showAnimation()
{
    calls.append(QStringLiteral("showAnimation"));
}

void RecordingReaderHandler::hideAnimation()
{
    calls.append(QStringLiteral("hideAnimation"));
}

void RecordingReaderHandler::hideSelectMenu()
{
    calls.append(QStringLiteral("hideSelectMenu"));
}

void RecordingReaderHandler::clearSelection()
{
    calls.append(QStringLiteral("clearSelection"));
}

void RecordingReaderHandler::addTextStress(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("addTextStress:") + stressText(stress));
}

bool RecordingReaderHandler::isExistStress(const QPointer<Stress>& /*stress*/)
{
    return stressExists;
}

void RecordingReaderHandler::removeStressFromMemory(int64_t startNumber)
{
    calls.append(QStringLiteral("removeStressFromMemory:") + QString::number(startNumber));
}

void RecordingReaderHandler::uploadStressList(QList<QPointer<Stress>>* list, const char* /*slot*/,
                                              QObject* /*receiver*/)
{
    // A null list records -1, otherwise the list's size; slot and receiver are not used.
    calls.append(QStringLiteral("uploadStressList:") + QString::number(list != nullptr ? list->size() : -1));
}

void RecordingReaderHandler::saveStress(const QPointer<Stress>& stress, const char* /*slot*/, QObject* /*receiver*/)
{
    calls.append(QStringLiteral("saveStress:") + stressText(stress));
}

void RecordingReaderHandler::updateStress(const QPointer<Stress>& stress, const char* /*slot*/, QObject* /*receiver*/)
{
    calls.append(QStringLiteral("updateStress:") + stressText(stress));
}

void RecordingReaderHandler::deleteStress(int64_t startNumber, const char* /*slot*/, QObject* /*receiver*/)
{
    calls.append(QStringLiteral("deleteStress:") + QString::number(startNumber));
}

void RecordingReaderHandler::deleteBookMark(int64_t startNumber)
{
    calls.append(QStringLiteral("deleteBookMark:") + QString::number(startNumber));
}

void RecordingReaderHandler::saveLocalStress(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("saveLocalStress:") + stressText(stress));
}

void RecordingReaderHandler::updateLocalStress(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("updateLocalStress:") + stressText(stress));
}

void RecordingReaderHandler::deleteLocalStress(int64_t startNumber)
{
    calls.append(QStringLiteral("deleteLocalStress:") + QString::number(startNumber));
}

void RecordingReaderHandler::addStressItem(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("addStressItem:") + stressText(stress));
}

void RecordingReaderHandler::updateStressItem(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("updateStressItem:") + stressText(stress));
}

void RecordingReaderHandler::removeStressItem(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("removeStressItem:") + stressText(stress));
}

QString RecordingReaderHandler::stressColor(const QPointer<Stress>& /*stress*/)
{
    // Every stress gets the same colour text the test set.
    return colour;
}

QPointer<Stress> RecordingReaderHandler::findTranslateStress(const std::string& /*word*/)
{
    // Returns the test's translateStress for any word, without recording the call.
    return translateStress;
}

void RecordingReaderHandler::removeTranslateStress(const std::string& word)
{
    // The word is converted with fromStdString, which reads it as UTF-8.
    calls.append(QStringLiteral("removeTranslateStress:") + QString::fromStdString(word));
}

void RecordingReaderHandler::addTranslateStress(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("addTranslateStress:") + stressText(stress));
}

void RecordingReaderHandler::clearSeachResult()
{
    calls.append(QStringLiteral("clearSeachResult"));
}

void RecordingReaderHandler::clearSeachResultUI()
{
    calls.append(QStringLiteral("clearSeachResultUI"));
}

QString RecordingReaderHandler::fontName()
{
    return m_config != nullptr ? m_config->getFontName() : QString();
}

void RecordingReaderHandler::fontNameChanged(const QString& name)
{
    calls.append(QStringLiteral("fontNameChanged:") + name);
}

int64_t RecordingReaderHandler::bookId()
{
    // The book's id text is parsed as a number; an id that is not numeric gives 0, as does having
    // no book.
    return book != nullptr ? QString::fromStdString(book->bookId).toLongLong() : 0;
}

QPoint RecordingReaderHandler::placeForRange(int32_t width, int32_t height, const QPointer<ElementArea>& /*start*/,
                                             const QPointer<ElementArea>& /*end*/)
{
    calls.append(QStringLiteral("placeForRange:%1x%2").arg(width).arg(height));
    // Both placement queries record the requested size and return the same placement field.
    return placement;
}

QPoint RecordingReaderHandler::placeForStress(int32_t width, int32_t height, const QPointer<Stress>& stress)
{
    // A 200 by 40 request for the stress starting at 17 records "placeForStress:200x40:17".
    calls.append(QStringLiteral("placeForStress:%1x%2:").arg(width).arg(height) + stressText(stress));
    return placement;
}

void RecordingReaderHandler::updateReaderWindowStyle()
{
    calls.append(QStringLiteral("updateReaderWindowStyle"));
}

void RecordingReaderHandler::updateReader()
{
    calls.append(QStringLiteral("updateReader"));
}

void RecordingReaderHandler::focusReader()
{
    calls.append(QStringLiteral("focusReader"));
}

void RecordingReaderHandler::showUnLongMessage(const QString& text)
{
    // Records the text without the lock check that showMessage makes.
    calls.append(QStringLiteral("showUnLongMessage:") + text);
}

void RecordingReaderHandler::initReaderProgressData()
{
    calls.append(QStringLiteral("initReaderProgressData"));
}
