/*
 * Runs full-text searches of the open book and lists their hits in a right-column panel with a
 * query input, recent-query chips and a status line. Each query cancels and joins the previous
 * search, then starts a Search of two threads: a relay running a SeachHandler and a walker running
 * a SeachService, sharing one hit queue and tagged with a fresh id. Hits and the end of a search
 * come back to the interface thread queued with that id, so anything from a cancelled or
 * superseded search is dropped. Accepted hits become result rows and highlighted stresses.
 */
#include "qtreader/src/page/ui/SeachTextUIService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/ButtonIconText2.h"
#include "qtreader/common/src/ui/FlowLayout.h"
#include "qtreader/common/src/ui/LabelWidget.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/Widget.h"
#include "qtreader/src/page/widget/AppConfigProxy.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/SeachHandler.h"
#include "qtreader/src/service/text/SeachService.h"
#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

// Chips are built once; addHistory keeps the new query plus at most five older entries, and
// loadHistoryChips shows only the first six stored entries.
constexpr int kChipCount = 6;
// Height of each result row and of the click layer laid over it.
constexpr int kRowHeight = 80;
// Dynamic-property names: the chip's index on its text button, and the hit's number on each row's
// click layer, which clickRow and gotoTargetFromSeachResult read back.
const char* const kChipNumber = "chipNumber";
const char* const kRowNumber = "rowNumber";

} // namespace

// One running search: its id and the two threads with the worker each runs. joinSearches stops the
// workers and waits for both threads before the vector drops these owners, so no thread is
// destroyed while it runs.
struct SearchTextUIService::Search
{
    qlonglong id = 0;
    std::unique_ptr<QThread> relayThread;
    std::unique_ptr<QThread> walkThread;
    std::unique_ptr<SeachHandler> handler;
    std::unique_ptr<SeachService> service;
};

SearchTextUIService::SearchTextUIService(ReaderHandler* reader, CatalogService* catalogService,
                                         PopupCloseService* popupCloser, AbstractReadPaintService* readService,
                                         QWidget* rightColumn, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_catalogService(catalogService)
    , m_popupCloser(popupCloser)
    , m_readService(readService)
    , m_rightColumn(rightColumn)
{
    Q_UNUSED(m_catalogService)
    Q_UNUSED(m_popupCloser)
}

SearchTextUIService::~SearchTextUIService()
{
    // Every live search is marked cancelled before the join, so hits they already posted are
    // recognised as stale when the pending calls are delivered below.
    for (const std::unique_ptr<Search>& search : m_searches) {
        m_cancelled.insert(search->id, true);
    }
    joinSearches();
    // What the relays sent before they ended is still on its way: every such hit now belongs to a cancelled
    // search and is freed on arrival.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The workers have ended, so nothing refills the shared queue once it is cleared.
    if (m_hitQueue != nullptr) {
        m_hitQueue->clear();
    }
    // The panel is made without a parent; the QPointer is null if it already went with the column,
    // so it is not deleted twice.
    delete m_panel.data();
}

// ---- Building.

QWidget* SearchTextUIService::initSearchUI()
{
    // The panel is built once; later calls return the same widget.
    if (m_panel != nullptr) {
        return m_panel;
    }
    // The width is taken from the right column only here; every fixed width below derives from it.
    m_width = m_rightColumn != nullptr ? m_rightColumn->width() : 300;
    const QString family = fontFamily();

    m_panel = new QWidget();
    m_panel->setObjectName(QStringLiteral("searchPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // The input, with the loading animation at its leading edge and the stop button at its trailing edge.
    m_topArea = new QWidget(m_panel);
    m_topArea->setObjectName(QStringLiteral("searchTop"));
    m_topArea->setAttribute(Qt::WA_StyledBackground);
    m_topArea->setFixedWidth(m_width);
    auto* topLayout = new QHBoxLayout(m_topArea);
    topLayout->setContentsMargins(15, 10, 15, 5);
    topLayout->setSpacing(0);
    m_input = new LineEdit(m_topArea);
    // The input is 30 pixels narrower than the panel for the 15-pixel margins, never under 40: a
    // 300-pixel column gives 270, a 50-pixel one 40.
    m_input->setFixedSize(std::max(m_width - 30, 40), 20);
    QFont inputFont(family);
    inputFont.setPointSize(10);
    m_input->setFont(inputFont);
    m_input->setPlaceholderText(tr("Search"));
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_input->setFocusPolicy(Qt::ClickFocus);
    connect(m_input, &QLineEdit::textChanged, this, &SearchTextUIService::seachInputEditTextChanged);
    connect(m_input, &QLineEdit::returnPressed, this, &SearchTextUIService::runSeach);
    topLayout->addWidget(m_input, 0, Qt::AlignHCenter);
    // A layout set on the line edit itself lays the animation and the stop button over the text
    // field rather than beside it.
    auto* inputLayout = new QHBoxLayout(m_input);
    inputLayout->setContentsMargins(4, 0, 4, 0);
    inputLayout->setSpacing(0);
    m_movieLabel = new QLabel(m_input);
    m_movieLabel->setFixedSize(16, 16);
    m_movie = new QMovie(m_movieLabel);
    m_movie->setScaledSize(QSize(16, 16));
    m_movieLabel->setMovie(m_movie);
    m_movieLabel->hide();
    inputLayout->addWidget(m_movieLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inputLayout->addStretch();
    auto* stopHolder = new QWidget(m_input);
    stopHolder->setAttribute(Qt::WA_TranslucentBackground);
    stopHolder->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    auto* stopLayout = new QHBoxLayout(stopHolder);
    stopLayout->setContentsMargins(0, 0, 0, 0);
    m_stopButton
        = new SvgWidget(QVariant(0), QStringLiteral(":/newreader/newreader/seach_close_2.svg"), QString(), stopHolder);
    m_stopButton->setFixedSize(12, 12);
    m_stopButton->setCursor(Qt::PointingHandCursor);
    m_stopButton->hide();
    stopLayout->addWidget(m_stopButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_stopButton, qOverload<>(&SvgWidget::clicked), this, &SearchTextUIService::stopSeach);
    inputLayout->addWidget(stopHolder, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_topArea, 0, 0);

    // The recent queries.
    m_historyArea = new QWidget(m_panel);
    m_historyArea->setObjectName(QStringLiteral("searchHistory"));
    m_historyArea->setAttribute(Qt::WA_StyledBackground);
    m_historyArea->setFixedWidth(m_width);
    auto* flow = new FlowLayout(0, 5, 5);
    flow->setContentsMargins(15, 0, 15, 0);
    m_historyArea->setLayout(flow);
    QFont chipFont;
    chipFont.setPointSize(10);
    chipFont.setWeight(QFont::Normal);
    // Each chip's text button reruns its query and its icon deletes that entry; loadHistoryChips
    // decides which chips show and with what text.
    for (int i = 0; i < kChipCount; ++i) {
        auto* chip = new ButtonIconText2(3, 0, 0, m_historyArea);
        chip->setObjectName(QStringLiteral("searchChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->layout()->setContentsMargins(5, 0, 2, 0);
        chip->textButton->setFont(chipFont);
        chip->textButton->setFixedHeight(16);
        chip->textButton->setCursor(Qt::PointingHandCursor);
        chip->textButton->setProperty(kChipNumber, i);
        connect(chip->textButton, &QPushButton::clicked, this, &SearchTextUIService::runSeachFromHistory);
        chip->icon->setFixedSize(10, 10);
        chip->icon->setCursor(Qt::PointingHandCursor);
        // The icon's click carries the data loadHistoryChips put on it, the entry's text, which
        // deleteOneSeachHistory removes.
        connect(chip->icon, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), this,
                &SearchTextUIService::deleteOneSeachHistory);
        flow->addWidget(chip);
        m_chips.push_back(chip);
    }
    grid->addWidget(m_historyArea, 1, 0);

    // The status line.
    m_statusRow = new QWidget(m_panel);
    m_statusRow->setObjectName(QStringLiteral("searchStatus"));
    m_statusRow->setAttribute(Qt::WA_StyledBackground);
    m_statusRow->setFixedSize(m_width, 20);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(5, 0, 5, 1);
    m_statusLabel = new QLabel(m_statusRow);
    QFont statusFont(family);
    statusFont.setPixelSize(10);
    m_statusLabel->setFont(statusFont);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLayout->addWidget(m_statusLabel);
    statusLayout->addStretch();
    grid->addWidget(m_statusRow, 2, 0);

    // Built, themed and connected, but placed in no layout: hiding the results is the navigation bar's work.
    m_hideButton = new SvgWidget(m_panel);
    m_hideButton->setFixedSize(18, 18);
    m_hideButton->hide();
    connect(m_hideButton, qOverload<>(&SvgWidget::clicked), this, &SearchTextUIService::hideSearchResultPanel);

    m_scrollArea = new QScrollArea(m_panel);
    m_scrollArea->setObjectName(QStringLiteral("searchScroll"));
    m_scrollArea->setFixedWidth(m_width);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setMouseTracking(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the build-time policy; enterContent and leaveContent change it while the pointer moves
    // over the results.
    m_scrollArea->setVerticalScrollBarPolicy(scrollBarIsShow() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    grid->addWidget(m_scrollArea, 3, 0);

    // Order matters: themed first, then the chips filled from the stored history, then any results
    // widget removed so the panel starts empty.
    updateStyle();
    loadHistoryChips();
    deleteSearchResultPanel();
    return m_panel;
}

QString SearchTextUIService::fontFamily() const
{
    // These helpers tolerate a missing handler or configuration and fall back to fixed defaults.
    AppConfigProxy* config = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    return config != nullptr ? config->fontFamily() : QFont().family();
}

bool SearchTextUIService::scrollBarIsShow() const
{
    AppConfigProxy* config = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    return config != nullptr && config->scrollBarIsShow();
}

int SearchTextUIService::scrollBarWidth() const
{
    AppConfigProxy* config = m_reader != nullptr ? m_reader->appConfig() : nullptr;
    return config != nullptr ? config->scrollBarWidth() : 6;
}

QString SearchTextUIService::panelColor() const
{
    ConfigCoreService* config = m_reader != nullptr ? m_reader->configCoreService() : nullptr;
    // A user-chosen background wins over the theme's panel colour, and every part of the panel
    // uses this one value so they match.
    if (config != nullptr && !config->getCustomBackground().isEmpty()) {
        return config->getCustomBackground();
    }
    PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr;
    return style != nullptr ? style->panelBackgroundColor : QStringLiteral("#FFFFFF");
}

QString SearchTextUIService::scrollBarStyle() const
{
    PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr;
    const QString handle = style != nullptr ? style->selectedColor : QStringLiteral("#666666");
    // The bar's width comes from the configuration (6 pixels by default) and its handle takes the
    // theme's selected colour.
    return QStringLiteral("QScrollBar:vertical { background:transparent; width:%1px; margin:0px; border:none; }"
                          "QScrollBar::groove:vertical { background:transparent; }"
                          "QScrollBar::handle:vertical { background:%2; border-radius:0px; min-height:20px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical "
                          "{ background:transparent; height:0px; border:none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:transparent; }")
        .arg(scrollBarWidth())
        .arg(handle);
}

// ---- Theme.

void SearchTextUIService::updateStyle()
{
    PageStyle* style = m_reader != nullptr ? m_reader->pageStyle() : nullptr;
    // Nothing is styled before initSearchUI has built the panel, or without a theme.
    if (m_panel == nullptr || style == nullptr) {
        return;
    }
    const QString panel = panelColor();
    const QString key = style->key;
    m_panel->setStyleSheet(
        QStringLiteral("QWidget#searchPanel { border:0px solid %1; border-radius:5px; }").arg(style->selectedColor));
    m_topArea->setStyleSheet(
        QStringLiteral("QWidget#searchTop { background:%1; border-top-left-radius:3px; border-top-right-radius:3px; }")
            .arg(panel));
    m_movieLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; }"));
    m_historyArea->setStyleSheet(QStringLiteral("QWidget#searchHistory { background:%1; border-bottom:0px solid %2; "
                                                "border-top-left-radius:3px; border-top-right-radius:3px; }")
                                     .arg(panel, style->scrollBarHandleColor));
    m_statusRow->setStyleSheet(QStringLiteral("QWidget#searchStatus { background:%1; border-bottom:1px solid %2; }")
                                   .arg(panel, style->scrollBarHandleColor));
    m_statusLabel->setStyleSheet(
        QStringLiteral("QLabel { background:%1; color:%2; }").arg(panel, style->menuTextColor));
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea#searchScroll { background:%1; border:none; "
                                               "border-bottom-left-radius:3px; border-bottom-right-radius:3px; }")
                                    .arg(panel)
                                + scrollBarStyle());

    ConfigCoreService* config = m_reader->configCoreService();
    const QString custom = config != nullptr ? config->getCustomBackground() : QString();
    // The chips follow the custom background when one is set, else the theme's chip colour.
    const QString chipBackground = custom.isEmpty() ? style->color23 : custom;
    for (ButtonIconText2* chip : m_chips) {
        chip->setStyleSheet(QStringLiteral("ButtonIconText2#searchChip { border-radius:8px; background:%1; "
                                           "border:1px solid %3; } QPushButton { color:%2; background:transparent; "
                                           "border:none; } QSvgWidget { background:transparent; border:none; }")
                                .arg(chipBackground, style->labelTextColor, style->separatorColor));
        // The close icon's file name ends in the theme key, so each theme has its own icon.
        chip->icon->setSvgFiles(QStringLiteral(":/newreader/newreader/seach_close_%1.svg").arg(key), QString());
    }

    // Existing result rows go with their widget on a theme change rather than being restyled.
    deleteSearchResultPanel();

    m_hideButton->setSvgFiles(QStringLiteral(":/newreader/newreader/seach_panel_hide_%1.svg").arg(key),
                              QStringLiteral(":/newreader/newreader/seach_panel_hide_hover.svg"));
    m_hideButton->setStyleSheet(QStringLiteral("QWidget { background:transparent; border-radius:3px; } "
                                               "QWidget:hover { background:%1; }")
                                    .arg(style->selectedColor));

    // The animation restarts only if it was running, so swapping in the theme's file does not make
    // an idle panel look busy.
    const bool running = m_movie->state() == QMovie::Running;
    m_movie->stop();
    m_movie->setFileName(QStringLiteral(":/newreader/newreader/seaching_%1.gif").arg(key));
    m_movie->setScaledSize(QSize(16, 16));
    if (running) {
        m_movie->start();
    }
    m_input->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:hover { border-radius:10px; border:1px solid %1; "
                                          "color:%2; background:%3; }")
                               .arg(style->selectedColor, style->color24, style->color22));
}

// ---- History.

void SearchTextUIService::loadHistoryChips()
{
    if (m_panel == nullptr) {
        return;
    }
    ConfigCoreService* config = m_reader != nullptr ? m_reader->configCoreService() : nullptr;
    // With no configuration an empty string is split, giving a single empty part, so every chip
    // stays hidden.
    const QStringList parts = (config != nullptr ? config->getSeachHistory() : QString()).split(QLatin1Char('|'));
    for (int i = 0; i < static_cast<int>(m_chips.size()); ++i) {
        ButtonIconText2* chip = m_chips[static_cast<size_t>(i)];
        // Each chip is reset first, so chips past the stored entries, or for empty parts, stay
        // empty, hidden and disabled.
        chip->setText(QString());
        chip->textButton->setEnabled(false);
        chip->hide();
        // Example: a stored "war|peace|" splits into war, peace and an empty part, so two chips
        // show.
        if (i < parts.size() && !parts[i].isEmpty()) {
            chip->icon->setData(parts[i]);
            chip->setText(parts[i]);
            chip->textButton->setToolTip(parts[i]);
            chip->textButton->setEnabled(true);
            chip->show();
        }
    }
}

void SearchTextUIService::addHistory(const QString& query)
{
    ConfigCoreService* config = m_reader != nullptr ? m_reader->configCoreService() : nullptr;
    if (config == nullptr) {
        return;
    }
    const QStringList parts = config->getSeachHistory().split(QLatin1Char('|'));
    // Example: stored "b|a|c|" and query "a" give "a|b|c|": the query goes first, its older copy
    // and empty parts are skipped, and only the first five stored parts are looked at.
    QString history = query + QLatin1Char('|');
    for (int i = 0; i < 5 && i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == query) {
            continue;
        }
        history += parts[i] + QLatin1Char('|');
    }
    config->setSeachHistory(history);
}

void SearchTextUIService::deleteOneSeachHistory(QVariant data, SvgWidget* icon)
{
    Q_UNUSED(icon)
    ConfigCoreService* config = m_reader != nullptr ? m_reader->configCoreService() : nullptr;
    if (config == nullptr) {
        return;
    }
    const QString text = data.toString();
    QStringList parts = config->getSeachHistory().split(QLatin1Char('|'));
    // removeOne drops only the first equal entry; the rest are rebuilt skipping empties, each
    // followed by a separator.
    parts.removeOne(text);
    QString history;
    for (const QString& part : parts) {
        if (!part.isEmpty()) {
            history += part + QLatin1Char('|');
        }
    }
    config->setSeachHistory(history);
    loadHistoryChips();
}

// ---- Running.

void SearchTextUIService::runSeach()
{
    if (m_input != nullptr) {
        runQuery(m_input->text());
    }
}

void SearchTextUIService::runSeachFromHistory()
{
    // The sender is the chip's text button, whose text is the stored query.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button == nullptr || m_input == nullptr) {
        return;
    }
    m_input->setText(button->text());
    runQuery(button->text());
}

void SearchTextUIService::runQuery(const QString& text)
{
    const QString query = text.trimmed();
    // An empty or all-blank query, or the same query as the last one run, starts nothing;
    // stopRunning clears m_currentQuery so the same text can be searched again.
    if (query.isEmpty() || query == m_currentQuery || m_panel == nullptr) {
        return;
    }
    m_currentQuery = query;
    m_movie->start();
    m_movieLabel->show();
    m_statusLabel->clear();
    m_stopButton->show();

    // The previous search is cancelled and its threads joined before the queue is touched: from here on none of
    // its workers can reach the queue or the panel's results.
    cancelSearches();

    addHistory(query);
    loadHistoryChips();

    clearSearchResult();
    makeResultsWidget();

    // One queue is kept and cleared between searches, or made on the first one; the handler and
    // the service share it.
    if (m_hitQueue != nullptr) {
        m_hitQueue->clear();
    } else {
        m_hitQueue = std::make_shared<SearchHitQueue>();
    }

    m_state = Searching;
    // Unique even for two searches within one millisecond: a shared id would drop the new search's hits.
    m_searchId = std::max(QDateTime::currentMSecsSinceEpoch(), m_searchId + 1);

    auto search = std::make_unique<Search>();
    // Both workers carry this id. Example: with the clock at 1000 and the previous id also 1000,
    // this search gets 1001.
    search->id = m_searchId;
    search->handler = std::make_unique<SeachHandler>(m_searchId, m_hitQueue);
    search->relayThread = std::make_unique<QThread>();
    // Moved to the relay thread so its run slot executes there once the thread starts.
    search->handler->moveToThread(search->relayThread.get());
    connect(search->relayThread.get(), &QThread::started, search->handler.get(), &SeachHandler::run);
    // Each thread ends as soon as its worker returns.
    connect(search->relayThread.get(), &QThread::started, search->relayThread.get(), &QThread::quit,
            Qt::DirectConnection);
    // Queued back to the interface thread; searchFound and searchFinish check the id each call
    // carries.
    connect(search->handler.get(), &SeachHandler::found, this, &SearchTextUIService::searchFound, Qt::QueuedConnection);
    connect(search->handler.get(), &SeachHandler::finish, this, &SearchTextUIService::searchFinish,
            Qt::QueuedConnection);
    search->relayThread->start(QThread::InheritPriority);

    PageStyle* style = m_reader->pageStyle();
    const QString emphasis = style != nullptr ? style->searchMatchColor : QStringLiteral("#FF8800");
    // The walker wraps each match in these markers, so the rows, shown as rich text, mark matches
    // bold in the theme's match colour.
    const QString openMarker = QStringLiteral("<span style=\"font-weight:bold; color: %1; \" >  ").arg(emphasis);
    const QString closeMarker = QStringLiteral("</b>  </span>");
    search->service = std::make_unique<SeachService>(openMarker, closeMarker, m_readService.data(),
                                                     search->handler.get(), m_hitQueue);
    search->service->setKeyword(query);
    search->walkThread = std::make_unique<QThread>();
    search->service->moveToThread(search->walkThread.get());
    connect(search->walkThread.get(), &QThread::started, search->service.get(), &SeachService::run);
    connect(search->walkThread.get(), &QThread::started, search->walkThread.get(), &QThread::quit,
            Qt::DirectConnection);
    search->walkThread->start(QThread::InheritPriority);
    // Kept so that cancelSearches can stop and join it later.
    m_searches.push_back(std::move(search));
}

void SearchTextUIService::cancelSearches()
{
    // Only the current id is marked: earlier searches were marked when they were replaced. With
    // nothing running nothing is marked.
    if (!m_searches.empty()) {
        m_cancelled.insert(m_searchId, true);
    }
    joinSearches();
}

void SearchTextUIService::joinSearches()
{
    for (const std::unique_ptr<Search>& search : m_searches) {
        // Every worker is asked to stop before any thread is waited on, so the waits below are not
        // held up by a worker never told to stop.
        search->handler->stop();
        search->service->stop();
    }
    for (const std::unique_ptr<Search>& search : m_searches) {
        search->walkThread->quit();
        search->walkThread->wait();
        search->relayThread->quit();
        search->relayThread->wait();
    }
    // The workers have returned and are no longer emitting; what they sent waits in this thread's queue and only
    // carries their (cancelled) id.
    m_searches.clear();
}

// Counts threads not yet finished, zero to two per search; after joinSearches it is 0 because the
// vector is empty.
int SearchTextUIService::liveThreadCount() const
{
    int count = 0;
    for (const std::unique_ptr<Search>& search : m_searches) {
        count += search->relayThread->isFinished() ? 0 : 1;
        count += search->walkThread->isFinished() ? 0 : 1;
    }
    return count;
}

void SearchTextUIService::makeResultsWidget()
{
    // Any old results widget goes first, so at most one exists at a time.
    deleteSearchResultPanel();
    if (m_panel == nullptr) {
        return;
    }
    m_resultsWidget = new Widget();
    m_resultsWidget->setObjectName(QStringLiteral("searchResults"));
    // Entering and leaving the results show and hide the scroll bar through applyScrollBarPolicy.
    connect(m_resultsWidget.data(), &Widget::enter, this, &SearchTextUIService::enterContent);
    connect(m_resultsWidget.data(), &Widget::leave, this, &SearchTextUIService::leaveContent);
    m_resultsLayout = new QVBoxLayout(m_resultsWidget);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(0);
    m_resultsWidget->setStyleSheet(
        QStringLiteral("QWidget#searchResults { border:none; background:%1; border-radius:5px; }").arg(panelColor()));
    // The scroll area takes ownership of the new widget.
    m_scrollArea->setWidget(m_resultsWidget);
    PageStyle* style = m_reader->pageStyle();
    m_scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea#searchScroll { background:%1; border:none; border-bottom-left-radius:3px; "
                       "border-bottom-right-radius:3px; }")
            .arg(panelColor())
        + scrollBarStyle());
    Q_UNUSED(style)
}

void SearchTextUIService::deleteSearchResultPanel()
{
    if (m_resultsWidget == nullptr) {
        return;
    }
    // While the scroll area still holds the widget, takeWidget detaches it before deletion;
    // otherwise it is deleted directly.
    if (m_panel != nullptr && m_scrollArea->widget() == m_resultsWidget) {
        delete m_scrollArea->takeWidget();
    } else {
        delete m_resultsWidget.data();
    }
    // The layout went with its widget; clearing the pointer makes addResultRow add nothing until a
    // new results widget is made.
    m_resultsLayout = nullptr;
}

QWidget* SearchTextUIService::resultsWidget() const
{
    return m_resultsWidget.data();
}

// ---- Hits.

void SearchTextUIService::searchFound(qlonglong searchId, Stress* hit, int index)
{
    if (hit == nullptr) {
        return;
    }
    if (m_cancelled.value(searchId, false) || searchId != m_searchId || m_readService == nullptr) {
        // Nobody else will ever take this hit.
        delete hit;
        return;
    }
    // The hit comes without a thread (the walk's may have ended): the interface thread takes it.
    hit->moveToThread(thread());
    // The label shown is one-based: hit index 0 becomes "1".
    hit->content = QString::number(index + 1).toStdString();
    // Kept through a QPointer, so an entry turns null once its hit is deleted and
    // gotoTargetFromSeachResult skips it.
    m_results.append(QPointer<Stress>(hit));
    addResultRow(hit, index);

    StressServiceImpl* store = m_readService->getStressService();
    if (store == nullptr) {
        delete hit;
        return;
    }
    store->addSearchResultStress(hit);
    // The page is redrawn only when the hit lies on the pages shown, both pages of a spread in
    // page mode 2.
    if (store->isStressInPage(hit, m_reader->currentPages(), m_reader->pageMode() == 2)) {
        m_reader->updateReader();
    }
}

void SearchTextUIService::addResultRow(Stress* hit, int n)
{
    if (m_resultsWidget == nullptr || m_resultsLayout == nullptr) {
        return;
    }
    PageStyle* style = m_reader->pageStyle();
    const QString emphasis = style != nullptr ? style->searchMatchColor : QStringLiteral("#FF8800");
    const QString text = style != nullptr ? style->menuTextColor : QStringLiteral("#333333");

    auto* label = new LabelWidget(n, m_resultsWidget);
    label->setObjectName(QStringLiteral("searchRow"));
    connect(label, &LabelWidget::enter, this, &SearchTextUIService::searchItemEnter);
    connect(label, &LabelWidget::leave, this, &SearchTextUIService::searchItemLeave);
    QFont font(fontFamily());
    font.setPointSize(10);
    label->setFont(font);
    label->setContentsMargins(10, 5, 10, 5);
    label->setFixedHeight(kRowHeight);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Example: for n = 0 the row reads "1. " in the match colour, a run of spaces, then the hit's
    // surrounding text with its marked match.
    label->setText(QStringLiteral("<span style=\"color:%1;\">%2. </span>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;%3")
                       .arg(emphasis, QString::number(n + 1), QString::fromStdString(hit->commentcontent)));
    label->setStyleSheet(
        QStringLiteral("QLabel { background:%1; border:none; border-bottom:0px; color:%2; }").arg(panelColor(), text));

    // A transparent button over the whole label makes the row clickable and carries its number;
    // the label's own enter and leave drive the hover style.
    auto* layer = new Button(QString(), QFont(), label);
    layer->setFixedHeight(kRowHeight);
    layer->setCursor(Qt::PointingHandCursor);
    layer->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; }"));
    layer->setProperty(kRowNumber, n);
    connect(layer, &QPushButton::clicked, this, &SearchTextUIService::gotoTargetFromSeachResult);
    auto* layerLayout = new QVBoxLayout(label);
    layerLayout->setContentsMargins(0, 0, 0, 0);
    layerLayout->addWidget(layer);

    m_resultsLayout->addWidget(label, 0, Qt::AlignTop);
}

QStringList SearchTextUIService::rowTexts() const
{
    QStringList texts;
    if (m_resultsWidget == nullptr) {
        return texts;
    }
    // Only direct children, one per result row, so nested labels are not counted.
    for (LabelWidget* row : m_resultsWidget->findChildren<LabelWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        texts << row->text();
    }
    return texts;
}

bool SearchTextUIService::clickRow(int n)
{
    if (m_resultsWidget == nullptr) {
        return false;
    }
    // Finds the click layer with that number and clicks it as a user would; false when no row has
    // it.
    for (Button* layer : m_resultsWidget->findChildren<Button*>()) {
        if (layer->property(kRowNumber).toInt() == n) {
            layer->click();
            return true;
        }
    }
    return false;
}

void SearchTextUIService::gotoTargetFromSeachResult()
{
    QObject* layer = sender();
    if (layer == nullptr) {
        return;
    }
    const int n = layer->property(kRowNumber).toInt();
    // A number outside the kept hits, or one whose hit was deleted, does nothing.
    if (n < 0 || n >= m_results.size() || m_results[n] == nullptr) {
        return;
    }
    // Jumps to the hit's start number, then repaints the reading area.
    m_reader->entryPageByNumber(m_results[n]->getStartNumber());
    m_reader->repaintReader();
}

void SearchTextUIService::searchFinish(qlonglong searchId, int count)
{
    // The end of a search that was replaced arrives after its successor started: it ends nothing any more.
    if (searchId != m_searchId) {
        return;
    }
    // The state ends as Finished even for a cancelled search, but the status line and animation
    // are then left as they are.
    m_state = Finished;
    if (m_cancelled.value(searchId, false) || m_panel == nullptr) {
        return;
    }
    m_statusLabel->setText(tr("Seach Finish") + QStringLiteral("  ") + tr("found") + QStringLiteral("  ")
                           + QString::number(count) + QStringLiteral("  ") + tr("item"));
    m_stopButton->hide();
    m_movie->stop();
    m_movieLabel->hide();
    if (m_resultsWidget != nullptr && m_resultsLayout != nullptr) {
        // A stretch after the last row keeps the rows packed at the top of the scroll area.
        m_resultsLayout->addStretch();
    }
}

// ---- Stop and hide.

void SearchTextUIService::stopRunning()
{
    // Clearing the query lets runQuery accept the same text again.
    m_currentQuery.clear();
    // The panel's widgets may already be gone with the right column when the tab closes; the search still stops.
    if (m_panel != nullptr) {
        m_input->clear();
        m_movie->stop();
        m_movieLabel->hide();
        m_stopButton->hide();
    }
    // Returns only when both threads of the search have ended (the reading area relies on it before it closes).
    cancelSearches();
}

void SearchTextUIService::stopSeach()
{
    // Checked before stopping, because stopRunning empties the list of searches.
    const bool hadSearch = !m_searches.empty();
    stopRunning();
    if (hadSearch && m_panel != nullptr) {
        m_statusLabel->setText(tr("Seach finish."));
    }
}

void SearchTextUIService::hideSearchResultPanel()
{
    stopRunning();
    if (m_panel != nullptr) {
        m_statusLabel->clear();
    }
    m_reader->focusReader();
    if (m_rightColumn != nullptr) {
        m_rightColumn->hide();
    }
    clearSearchResult();
    deleteSearchResultPanel();
    // A negative saved position means there is nowhere to return to, so no question is asked.
    if (m_beforeSearchPosition >= 0) {
        QMessageBox box(QMessageBox::Information, tr("Reminder"), tr("Is back before searching position"),
                        QMessageBox::Yes | QMessageBox::No);
        if (runMessageBox(&box) == QMessageBox::Yes) {
            m_reader->entryPageByNumber(m_beforeSearchPosition);
        }
    }
}

void SearchTextUIService::showSearchResultPanel() { }

int SearchTextUIService::runMessageBox(QMessageBox* box)
{
    // A test hook can replace the modal exec(); without one the box blocks in its own event loop.
    return m_runMessageBox ? m_runMessageBox(box) : box->exec();
}

void SearchTextUIService::clearSearchResult()
{
    m_results.clear();
    if (m_reader != nullptr) {
        // The handler's own search results are cleared along with the panel's list.
        m_reader->clearSeachResult();
    }
}

// ---- Input, hover and scroll bar.

void SearchTextUIService::seachInputEditTextChanged(const QString& text)
{
    if (m_panel != nullptr) {
        // The stop button shows only while the input holds text.
        m_stopButton->setVisible(!text.isEmpty());
    }
}

void SearchTextUIService::searchItemEnter(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(event)
    PageStyle* style = m_reader->pageStyle();
    if (widget == nullptr || style == nullptr) {
        return;
    }
    // Hover: the row takes the theme's hover colour and a separator line under it.
    widget->setStyleSheet(QStringLiteral("QLabel { background:%1; border:none; border-bottom:1px solid %2; color:%3; }")
                              .arg(style->itemHoverColor, style->separatorColor, style->textColor));
}

void SearchTextUIService::searchItemLeave(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(event)
    PageStyle* style = m_reader->pageStyle();
    if (widget == nullptr || style == nullptr) {
        return;
    }
    // Leaving restores the panel colour, so the row matches the rest of the panel again.
    widget->setStyleSheet(QStringLiteral("QLabel { background:%1; border:none; border-bottom:0px; color:%2; }")
                              .arg(panelColor(), style->textColor));
}

void SearchTextUIService::applyScrollBarPolicy(bool inside)
{
    if (m_panel == nullptr) {
        return;
    }
    const bool always = scrollBarIsShow();
    // A configured always-on bar wins; otherwise the bar shows as needed while the pointer is over
    // the results and is hidden when it leaves.
    m_scrollArea->setVerticalScrollBarPolicy(always ? Qt::ScrollBarAlwaysOn
                                                    : (inside ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SearchTextUIService::enterContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    applyScrollBarPolicy(true);
}

void SearchTextUIService::leaveContent(QString name, qlonglong id, QWidget* widget, QEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    applyScrollBarPolicy(false);
}
