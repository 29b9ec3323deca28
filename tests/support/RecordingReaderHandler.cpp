#include "tests/support/RecordingReaderHandler.h"

#include "engine/foundation/text/Catalog.h"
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
    calls.append(QStringLiteral("entryPageByPageIndex:") + QString::number(pageNumber));
}

void RecordingReaderHandler::entryPageByNumber(int64_t number)
{
    calls.append(QStringLiteral("entryPageByNumber:") + QString::number(number));
}

void RecordingReaderHandler::entryPageByCatalog(const Catalog* entry)
{
    calls.append(QStringLiteral("entryPageByCatalog:") + (entry ? QString::number(entry->getId()) : QString()));
}

bool RecordingReaderHandler::hideNoteDialog()
{
    calls.append(QStringLiteral("hideNoteDialog"));
    return noteDialogClosed;
}

bool RecordingReaderHandler::hasUnlockedPopup()
{
    return unlockedPopup;
}

void RecordingReaderHandler::showNotes(const QString& text, const QPointer<ElementArea>& area, TextHyperlink* /*link*/)
{
    calls.append(QStringLiteral("showNotes:") + text + QStringLiteral(":")
                 + (area.isNull() ? QStringLiteral("null") : QString::number(area->getCurrentNumber())));
}

bool RecordingReaderHandler::hideTranslateDialog()
{
    calls.append(QStringLiteral("hideTranslateDialog"));
    return translateDialogClosed;
}

bool RecordingReaderHandler::isShowSelectMenu()
{
    return selectMenuShown;
}

void RecordingReaderHandler::showSelectMenu(const QPointer<Stress>& stress, bool link)
{
    calls.append(QStringLiteral("showSelectMenu:") + stressText(stress) + QStringLiteral(":")
                 + QString::number(link ? 1 : 0));
}

void RecordingReaderHandler::showImagePreview(int64_t number)
{
    calls.append(QStringLiteral("showImagePreview:") + QString::number(number));
}

void RecordingReaderHandler::showProgress()
{
    calls.append(QStringLiteral("showProgress"));
}

void RecordingReaderHandler::hideProgress()
{
    calls.append(QStringLiteral("hideProgress"));
}

void RecordingReaderHandler::showTranslate(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("showTranslate:") + stressText(stress));
}

ReadAreaConfig RecordingReaderHandler::pageGeometry()
{
    return m_config != nullptr ? m_config->getReadAreaConfig() : ReadAreaConfig();
}

void RecordingReaderHandler::setReaderCursor(int32_t shape)
{
    calls.append(QStringLiteral("setReaderCursor:") + QString::number(shape));
}

void RecordingReaderHandler::repaintReader()
{
    calls.append(QStringLiteral("repaintReader"));
}

void RecordingReaderHandler::finishPart(const PageAddress& page)
{
    calls.append(QStringLiteral("finishPart:%1,%2").arg(page.blockIndex).arg(page.pageIndex));
}

void RecordingReaderHandler::parseFinished(int32_t code)
{
    calls.append(QStringLiteral("parseFinished:") + QString::number(code));
}

void RecordingReaderHandler::selectCatalogItem(Catalog* catalog)
{
    calls.append(catalog == nullptr ? QStringLiteral("selectCatalogItem:null") : QStringLiteral("selectCatalogItem"));
}

void RecordingReaderHandler::showMessage(const QString& text)
{
    calls.append(QStringLiteral("showMessage:") + text);
}

void RecordingReaderHandler::showNextPageButton(bool show)
{
    calls.append(QStringLiteral("showNextPageButton:") + QString::number(show ? 1 : 0));
}

void RecordingReaderHandler::showPreviousPageButton(bool show)
{
    calls.append(QStringLiteral("showPreviousPageButton:") + QString::number(show ? 1 : 0));
}

void RecordingReaderHandler::showNoteTip(const QPointer<Stress>& stress)
{
    calls.append(QStringLiteral("showNoteTip:") + stressText(stress));
}
