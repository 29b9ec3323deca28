#include "tests/support/RecordingReaderHandler.h"

#include <QMutex>

#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

QString stressText(const QPointer<Stress>& stress)
{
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
    ThemeService themes;
    themes.initPageStyles();
    m_pageStyle = themes.pageStyle(styleKey);
}

void RecordingReaderHandler::entryPageByPageIndex(int32_t pageNumber)
{
    record(QStringLiteral("entryPageByPageIndex:") + QString::number(pageNumber));
}

bool RecordingReaderHandler::hideNoteDialog()
{
    record(QStringLiteral("hideNoteDialog"));
    return noteDialogClosed;
}

bool RecordingReaderHandler::hasUnlockedPopup()
{
    checkLock(QStringLiteral("hasUnlockedPopup"));
    return unlockedPopup;
}

void RecordingReaderHandler::showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* /*link*/)
{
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
    calls.append(QStringLiteral("finishPart:%1,%2").arg(page.blockIndex).arg(page.pageIndex));
}

void RecordingReaderHandler::parseFinished(int32_t code)
{
    calls.append(QStringLiteral("parseFinished:") + QString::number(code));
}

// The paint pass asks for this while the reading area holds the lock for the whole paint: not checked.
void RecordingReaderHandler::selectCatalogItem(Catalog* catalog)
{
    calls.append(catalog == nullptr ? QStringLiteral("selectCatalogItem:null") : QStringLiteral("selectCatalogItem"));
}

void RecordingReaderHandler::showMessage(const QString& text)
{
    record(QStringLiteral("showMessage:") + text);
}

void RecordingReaderHandler::showNextPageButton(bool show)
{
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
    checkLock(call);
    calls.append(call);
}

void RecordingReaderHandler::checkLock(const QString& call)
{
    if (m_lockToCheck == nullptr) {
        return;
    }
    if (!m_lockToCheck->tryLock()) {
        callsUnderLock.append(call);
        return;
    }
    m_lockToCheck->unlock();
}
