/*
 * Drives the page-progress bar. initProgressUI builds a hidden bar holding a title label and a
 * slider; setProgress later sets the slider's maximum to the page count. The reading area pushes
 * positions in through setProgress, which updates the slider with its signals blocked, while the
 * reader's own slider moves reach value() queued and turn the page through the handler. Both paths
 * end in showPage, which reads the current chapter title under the read service's page mutex.
 * showProgress places the bar from the reading-area configuration each time it is shown.
 */
#include "qtreader/src/page/ui/ReaderProgressUIService.h"

#include <QLabel>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/Catalog.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/TextPagePair.h"

namespace {

// The bar's fixed height, also used by showProgress to put the bar flush against the page's bottom
// edge.
constexpr int kBarHeight = 50;

} // namespace

ReaderProgressUIService::ReaderProgressUIService(AbstractReadPaintService* readService, ReaderHandler* handler)
    : QObject(nullptr)
    , m_handler(handler)
    , m_readService(readService)
{ }

void ReaderProgressUIService::initProgressUI(QWidget* parent)
{
    m_bar = new QWidget(parent);
    m_bar->setObjectName(QStringLiteral("readerProgressBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(kBarHeight);
    auto* layout = new QVBoxLayout(m_bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_label = new QLabel(m_bar);
    m_label->setContentsMargins(10, 5, 0, 0);
    QFont font = m_label->font();
    font.setFamily(m_handler->fontName());
    font.setWeight(75);
    font.setPointSize(13);
    m_label->setFont(font);

    m_slider = new QSlider(Qt::Horizontal, m_bar);
    // A placeholder range until the first setProgress replaces the maximum with the page count.
    m_slider->setRange(0, 100);
    m_slider->setValue(0);
    m_slider->setFixedHeight(30);
    connect(m_slider, &QSlider::valueChanged, this, &ReaderProgressUIService::value, Qt::QueuedConnection);

    layout->addWidget(m_label, 0, Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(m_slider);
    m_bar->hide();
}

void ReaderProgressUIService::setProgress(int page, int pageCount)
{
    // Stored even before the interface exists, so a label drawn later still has the right total.
    m_pageCount = pageCount;
    if (m_slider == nullptr) {
        return;
    }
    {
        // Showing where the reader is must not turn the page: only the reader's own moves of the slider do. (A
        // page recorded while a re-parse was under way would otherwise pull the book back to it.)
        const QSignalBlocker blocker(m_slider);
        m_slider->setMaximum(pageCount);
        // The range runs from 0 to pageCount: page 12 of 300 puts the handle 12/300 of the way
        // along the track.
        m_slider->setValue(page);
    }
    showPage(page);
}

void ReaderProgressUIService::value(int page)
{
    // Reached for every value the slider takes, so each step of a drag turns the page and
    // refreshes the label.
    m_handler->entryPageByPageIndex(page);
    showPage(page);
}

void ReaderProgressUIService::showPage(int page)
{
    if (m_label == nullptr) {
        return;
    }
    QString title;
    if (m_readService != nullptr) {
        // The shown pages and the parse results change under the facade's mutex on the pool threads (a page
        // prepared, a block laid out); they are read under it, as painting reads them.
        QMutexLocker lock(m_readService->getPageMutex());
        ParseFinishData* results = m_readService->getParseFinishData();
        // The chapter is looked up by the start number of the first shown page. With no parse
        // results or no matching entry the title stays empty: a chapter named Intro gives "Intro
        // 12/300", no entry gives "  12/300".
        const Catalog* entry = results != nullptr
            ? results->getCatalogByNumber(m_readService->getTextPagePair()->getStartNumber())
            : nullptr;
        if (entry != nullptr) {
            title = QString::fromStdString(entry->getTitle());
        }
    }
    m_label->setText(title + QStringLiteral("  ") + QString::number(page) + QStringLiteral("/")
                     + QString::number(m_pageCount));
}

void ReaderProgressUIService::showProgress()
{
    if (m_bar == nullptr) {
        return;
    }
    ConfigCoreService* config = m_handler->configCoreService();
    if (config == nullptr) {
        return;
    }
    const ReadAreaConfig area = config->getReadAreaConfig();
    // Page mode 2 spans both pages of a spread: with a screen width of 600 the bar is 1204 pixels
    // wide, against 602 for a single page.
    const int width = m_handler->pageMode() == 2 ? 2 * area.screenWidth + 4 : area.screenWidth + 2;
    // Starts one pixel left of the area; y is the screen height minus the bar's 50 pixels, so the
    // bar covers the page's bottom band.
    m_bar->setGeometry(-1, area.screenHeight - m_bar->height(), width, m_bar->height());
    m_bar->show();
    // Raised so that page widgets laid out later do not cover the bar.
    m_bar->raise();
}

void ReaderProgressUIService::hideProgress()
{
    if (m_bar != nullptr) {
        m_bar->hide();
    }
}

void ReaderProgressUIService::updateStyle(PageStyle* style)
{
    if (style == nullptr || m_bar == nullptr) {
        return;
    }
    QString background = style->toolbarBackgroundColor;
    ConfigCoreService* config = m_handler->configCoreService();
    // A user-chosen background overrides the theme's toolbar colour for the bar.
    if (config != nullptr && !config->getCustomBackground().isEmpty()) {
        background = config->getCustomBackground();
    }
    // In the theme's text colour: the palette's default is unreadable on the dark theme's bar.
    m_label->setStyleSheet(
        QStringLiteral("QLabel { background: transparent; border:0px; color: %1; }").arg(style->textColor));
    m_slider->setStyleSheet(
        QStringLiteral("QSlider { border:0px; } QSlider::add-page:Horizontal { background-color: rgb(200, 200, 200); "
                       "height:4px; } QSlider::sub-page:Horizontal { background-color: %1; height:4px; } "
                       "QSlider::groove:Horizontal { background:transparent; height:6px; } "
                       "QSlider::handle:Horizontal { background-color: %1; height: 30px; width:8px; margin: -8 0px; }")
            .arg(style->selectedColor));
    m_bar->setStyleSheet(QStringLiteral("QWidget { background: %1; border:0px; border-radius:0px; padding:0px; "
                                        "padding-top:2px; margin:0px; border-top:0px solid %2; }")
                             .arg(background, style->separatorColor));
}
