/*
 * Runs the listen bar: a row of icons and buttons over the reading area that controls a speech
 * service reading the book aloud. The constructor fills the speed texts before buildWidget reads
 * them and makes the speech service before updateStyle asks it for its pause state. While
 * speaking, the service reports each piece; currentPlayPosition marks it on the page through one
 * play-mark overlay, turns the page when the pages were following the voice, and stores the
 * piece's end as the book's play position. Every access to the read service goes through the
 * optional reader lock, which the speech service is handed too.
 */
#include "qtreader/src/page/ui/NaviListenBookControlWidgetService.h"

#include <utility>

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QWidget>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/src/page/PageResources.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderHandler.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextStress.h"

namespace {

// The stressType of the one mark that highlights the piece being spoken.
constexpr int32_t kPlayMarkType = 13;
// Base size of the bar; fitWidth never makes it narrower than this.
constexpr int kBarWidth = 260;
constexpr int kBarHeight = 24;
constexpr int kIconSize = 18;
constexpr int kCloseSize = 15;
constexpr int kButtonPointSize = 9;

// The play icon is shown while paused and the pause icon while speaking.
const char* const kPlayIcon = ":/newreader/newreader/listen_play_hover.svg";
const char* const kPauseIcon = ":/newreader/newreader/listen_pause_hover.svg";
const char* const kForwardIcon = ":/newreader/newreader/listen_forward.svg";
const char* const kBackwardIcon = ":/newreader/newreader/listen_backward.svg";
const char* const kCurrentPositionIcon = ":/mind/mind/center.svg";
const char* const kCloseIcon = ":/newreader/newreader/delete_hover.svg";

// The speed menu's entries, fastest first, with the integer each carries.
const std::pair<int, const char*> kSpeeds[] = {
    {20, "2.0X"}, {18, "1.8X"}, {16, "1.6X"}, {14, "1.4X"}, {12, "1.2X"}, {10, "1.0X"},
};

// The locker of a lock that may be absent.
class OptionalLocker
{
public:
    // A null mutex makes the locker do nothing, so code runs unlocked when no reader lock was
    // given.
    explicit OptionalLocker(QMutex* mutex)
        : m_mutex(mutex)
    {
        if (m_mutex != nullptr) {
            m_mutex->lock();
        }
    }
    ~OptionalLocker()
    {
        if (m_mutex != nullptr) {
            m_mutex->unlock();
        }
    }
    OptionalLocker(const OptionalLocker&) = delete;
    OptionalLocker& operator=(const OptionalLocker&) = delete;

private:
    QMutex* const m_mutex;
};

} // namespace

NaviListenBookControlWidgetService::NaviListenBookControlWidgetService(AbstractReadService* readService,
                                                                       ConfigCoreService* config, ReaderHandler* reader,
                                                                       QWidget* parent, int64_t bookId,
                                                                       QMutex* readerLock, const QString& fontFamily,
                                                                       SpeechEngineFactory factory)
    : readService(readService)
    , config(config)
    , reader(reader)
    , m_readerLock(readerLock)
    , m_bookId(bookId)
{
    initPageResources();
    for (const auto& entry : kSpeeds) {
        speedTexts.insert(entry.first, QString::fromLatin1(entry.second));
    }

    // One record and one overlay serve every piece: markPiece rewrites the record's start and end
    // numbers and hands the same overlay to the stress service again.
    playMark = new Stress();
    playMark->stressType = kPlayMarkType;
    markOverlay = std::make_unique<TextStress>(playMark);

    speech = std::make_unique<TextToSpeechWindowsContinuationService>(readService, std::move(factory), readerLock);
    // Queued, so the slot runs in this object's thread even when the signal is emitted from the
    // speaking thread.
    connect(speech.get(), &TextToSpeechWindowsContinuationService::currentPlayPosition, this,
            QOverload<Position*, Position*>::of(&NaviListenBookControlWidgetService::currentPlayPosition),
            Qt::QueuedConnection);
    connect(speech.get(), &TextToSpeechWindowsContinuationService::finisPlay, this,
            &NaviListenBookControlWidgetService::finisPlay);
    connect(speech.get(), &TextToSpeechWindowsContinuationService::nextPage, this,
            &NaviListenBookControlWidgetService::nextPage);

    m_bar = new QWidget(parent);
    buildWidget(fontFamily);
    updateStyle(reader != nullptr ? reader->pageStyle() : nullptr);

    // Reading begins with the paragraph of the stored play position, or of the shown page when none is stored.
    const qint64 stored = config != nullptr ? config->getPlayPosition(bookId) : -1;
    // A stored value of -1 or less means none. Example: a stored 1234 sets the start's current
    // number to 1234; otherwise the left page of the shown spread is used.
    if (stored <= -1) {
        m_startPosition = shownPageStart();
    } else {
        m_startPosition.setCurrentNumber(stored);
    }
    // The service is given the address of m_startPosition, so play and playFromCurrentPageBegin
    // change the start by assigning to the member and passing it again.
    speech->setPlayStartPosition(&m_startPosition);
}

NaviListenBookControlWidgetService::~NaviListenBookControlWidgetService()
{
    // The service first: its speaking thread must be gone before the mark and the widget.
    speech.reset();
    markOverlay.reset();
    // m_bar is a QPointer: if the parent widget already deleted the bar, data() is null and the
    // delete does nothing.
    delete m_bar.data();
}

void NaviListenBookControlWidgetService::buildWidget(const QString& fontFamily)
{
    m_bar->setObjectName(QStringLiteral("listenBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground, true);
    m_bar->setGeometry(0, 0, kBarWidth, kBarHeight);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setSpacing(4);
    layout->setContentsMargins(3, 0, 3, 0);

    auto makeIcon = [this](const char* name, int size) {
        auto* icon = new SvgWidget(m_bar);
        icon->setObjectName(QString::fromLatin1(name));
        icon->setFixedSize(size, size);
        return icon;
    };
    QFont buttonFont(fontFamily);
    buttonFont.setPointSize(kButtonPointSize);
    auto makeButton = [this, &buttonFont](const char* name, const QString& text) {
        auto* button = new QPushButton(text, m_bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(buttonFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };

    backwardIcon = makeIcon("listenBackward", kIconSize);
    playIcon = makeIcon("listenPlay", kIconSize);
    playCurrentPage = makeButton("listenPlayCurrentPage", tr("PlayCurrentPage"));
    forwardIcon = makeIcon("listenForward", kIconSize);
    currentPositionIcon = makeIcon("listenCurrentPosition", kIconSize);
    speedButton = makeButton("listenSpeed", QString());
    closeIcon = makeIcon("listenClose", kCloseSize);
    currentPositionIcon->setCursor(Qt::PointingHandCursor);
    closeIcon->setCursor(Qt::PointingHandCursor);
    // Added in this order, which is their left-to-right order in the bar; the trailing stretch
    // keeps them packed at the left.
    for (QWidget* child : std::initializer_list<QWidget*> {backwardIcon, playIcon, playCurrentPage, forwardIcon,
                                                           currentPositionIcon, speedButton, closeIcon}) {
        layout->addWidget(child);
    }
    layout->addStretch();

    const std::pair<QWidget*, QString> tips[] = {
        {backwardIcon, tr("Fast backward")},
        {playIcon, tr("Continue play")},
        {playCurrentPage, tr("fromPlayCurrentPage")},
        {forwardIcon, tr("Fast forward")},
        {currentPositionIcon, tr("Go back current play position")},
        {speedButton, tr("Switch play rate")},
    };
    for (const auto& tip : tips) {
        tip.first->setToolTip(tip.second);
        tip.first->setToolTipDuration(0);
    }

    // Each action carries its integer in its data, which speed() reads back; the menu is a child
    // of the speed button, which opens it.
    speedMenu = new QMenu(speedButton);
    speedMenu->setObjectName(QStringLiteral("listenSpeedMenu"));
    for (const auto& entry : kSpeeds) {
        QAction* action = speedMenu->addAction(QString::fromLatin1(entry.second));
        action->setData(entry.first);
        connect(action, &QAction::triggered, this, &NaviListenBookControlWidgetService::speed);
    }
    speedButton->setMenu(speedMenu);
    // A stored speed outside the table leaves the button without text. Example: 10, also the value
    // without a config, shows the translated Speed followed by 1.0X.
    const int stored = config != nullptr ? config->getListenSpeed() : 10;
    speedButton->setText(speedTexts.contains(stored) ? tr("Speed") + QStringLiteral(" ") + speedTexts.value(stored)
                                                     : QString());

    // SvgWidget::clicked is overloaded; QOverload picks the one without arguments.
    connect(backwardIcon, QOverload<>::of(&SvgWidget::clicked), this, &NaviListenBookControlWidgetService::backward);
    connect(playIcon, QOverload<>::of(&SvgWidget::clicked), this, &NaviListenBookControlWidgetService::play);
    connect(forwardIcon, QOverload<>::of(&SvgWidget::clicked), this, &NaviListenBookControlWidgetService::forward);
    connect(playCurrentPage, &QPushButton::clicked, this,
            &NaviListenBookControlWidgetService::playFromCurrentPageBegin);
    // Goes to the overload without arguments, which turns to the piece being spoken.
    connect(currentPositionIcon, QOverload<>::of(&SvgWidget::clicked), this,
            QOverload<>::of(&NaviListenBookControlWidgetService::currentPlayPosition));
    connect(closeIcon, QOverload<>::of(&SvgWidget::clicked), this, &NaviListenBookControlWidgetService::hide);
}

void NaviListenBookControlWidgetService::show()
{
    if (m_bar != nullptr) {
        m_bar->show();
        m_bar->raise();
    }
}

bool NaviListenBookControlWidgetService::isHidden() const
{
    // A bar already deleted with its parent counts as hidden, so toggle then calls show, which
    // does nothing.
    return m_bar == nullptr || m_bar->isHidden();
}

void NaviListenBookControlWidgetService::toggle()
{
    if (isHidden()) {
        show();
    } else {
        hide();
    }
}

void NaviListenBookControlWidgetService::resetGeometry()
{
    if (m_bar != nullptr) {
        // Back to the base size at the corner, then widened again if the texts need it.
        m_bar->setGeometry(0, 0, kBarWidth, kBarHeight);
        fitWidth();
    }
}

void NaviListenBookControlWidgetService::fitWidth()
{
    // Wider than 260 px only when the two button texts (translated, in the user's font) need it: a clipped
    // "Speed" or page button would hide what it does.
    if (m_bar != nullptr) {
        // Example: a size hint 300 wide gives 300 x 24; one 200 wide gives 260 x 24.
        m_bar->resize(qMax(kBarWidth, m_bar->sizeHint().width()), kBarHeight);
    }
}

void NaviListenBookControlWidgetService::updateStyle(PageStyle* style)
{
    if (m_bar == nullptr) {
        return;
    }
    // Without a style the background colour in the sheets is left empty.
    const QString accent = style != nullptr ? style->selectedColor : QString();
    m_bar->setStyleSheet(QStringLiteral("QWidget { background:%1; border:none;border-radius:0px; "
                                        "border-top-right-radius:12px; border-bottom-right-radius:12px;}")
                             .arg(accent));
    // The play icon follows the service's current pause state.
    const QString playFile = QString::fromLatin1(speech->isPaused() ? kPlayIcon : kPauseIcon);
    playIcon->setSvgFiles(playFile, playFile);
    forwardIcon->setSvgFiles(QString::fromLatin1(kForwardIcon), QString());
    backwardIcon->setSvgFiles(QString::fromLatin1(kBackwardIcon), QString());
    currentPositionIcon->setSvgFiles(QString::fromLatin1(kCurrentPositionIcon), QString());
    currentPositionIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent; }"));
    closeIcon->setSvgFiles(QString::fromLatin1(kCloseIcon), QString());
    playCurrentPage->setStyleSheet(QStringLiteral(
        "QPushButton { background-color:rgba(30, 30, 30, 0.5); padding:3px; border-radius:5px; color:#FFF; }"));
    speedButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; padding:3px; border-radius:5px; "
                                              "color:#FFF; }                   QPushButton::menu-indicator { "
                                              "image:none; }"));
    speedMenu->setStyleSheet(QStringLiteral(" QMenu { background-color:%1; border-radius:5px; } QMenu::item { "
                                            "background-color: transparent; color:#FFF; padding:8px; } "
                                            "QMenu::item:selected { background-color:rgba(30, 30, 30, 0.5); "
                                            "color:#FFF; }")
                                 .arg(accent));
    fitWidth();
}

void NaviListenBookControlWidgetService::play()
{
    // Without a ready voice a message is shown and nothing else changes.
    if (!speech->isVoiceReady()) {
        if (reader != nullptr) {
            reader->showMessage(tr("Reading aloud is not available: the speech engine could not start (no speech "
                                   "service or no sound output device)."));
        }
        return;
    }
    if (m_arrivedAtEnd) {
        // Reading aloud ran off an end of the book: it starts again at the shown page.
        m_arrivedAtEnd = false;
        m_startPosition = shownPageStart();
        speech->setPlayStartPosition(&m_startPosition);
    }
    // pause() is called on every click and the icon is then read back from isPaused(), so the icon
    // shows whatever state the call leaves.
    speech->pause();
    const QString file = QString::fromLatin1(speech->isPaused() ? kPlayIcon : kPauseIcon);
    playIcon->setSvgFiles(file, file);
}

void NaviListenBookControlWidgetService::playFromCurrentPageBegin()
{
    // The end flag is cleared here, so play below does not reset the start a second time.
    m_arrivedAtEnd = false;
    m_startPosition = shownPageStart();
    speech->setPlayStartPosition(&m_startPosition);
    play();
}

void NaviListenBookControlWidgetService::backward()
{
    static_cast<void>(speech->previousSpeakText());
}

void NaviListenBookControlWidgetService::forward()
{
    static_cast<void>(speech->nextSpeakText());
}

void NaviListenBookControlWidgetService::hide()
{
    if (m_bar != nullptr) {
        m_bar->hide();
    }
}

void NaviListenBookControlWidgetService::exit()
{
    // Stops the speech service; hide only hides the bar and leaves speaking as it is.
    speech->stop();
}

void NaviListenBookControlWidgetService::currentPlayPosition()
{
    // Uses the service's current piece and always turns to its page, unlike the overload that
    // receives the signal.
    const Position* start = speech->getPlayStartPosition();
    const Position* end = speech->getPlayEndPosition();
    if (start == nullptr || end == nullptr) {
        return;
    }
    markPiece(*start, *end, true);
}

void NaviListenBookControlWidgetService::currentPlayPosition(Position* start, Position* end)
{
    if (start == nullptr || end == nullptr) {
        return;
    }
    bool shown = false;
    int64_t spreadStart = -1;
    {
        // The lock is released at the closing brace, before markPiece and shownPageStart take it
        // again, since QMutex is not recursive.
        OptionalLocker locker(m_readerLock);
        const PageIndexRecord* record = readService->getPageIndexRecord();
        TextPagePair* pair = readService->getTextPagePair();
        // With no page index record the page mode is taken as 1.
        shown = speech->isPositionInRange(start, pair, record != nullptr ? record->pageMode : 1);
        spreadStart = pair != nullptr ? pair->leftPage.startPosition.getCurrentNumber() : -1;
    }
    if (shown) {
        markPiece(*start, *end, false);
        // Remembering the shown spread's start marks the pages as following the voice, which lets
        // later pieces turn pages.
        m_followedStart = spreadStart;
    } else if (!speech->isPaused() && m_followedStart >= 0 && spreadStart == m_followedStart) {
        // The pages were following the voice, but the new piece is not on the shown spread (the pieces before it
        // ran over more pages than one turn shows, or a page without text came between): its page is shown.
        markPiece(*start, *end, true);
        // Example: the pages followed the voice to a spread starting at 500 and the new piece lies
        // past it while the shown spread still starts at 500, so the page turns and the new spread
        // start is followed; had the reader turned elsewhere, the starts would differ and the page
        // would stay.
        m_followedStart = shownPageStart().getCurrentNumber();
    }
    if (config != nullptr) {
        // Saved as each reported piece's end, shown or not, and read back when a bar is next made
        // for this book.
        config->setPlayPosition(m_bookId, end->getCurrentNumber());
    }
}

void NaviListenBookControlWidgetService::markPiece(const Position& start, const Position& end, bool jump)
{
    {
        // Turning, moving the mark and adding the overlay happen under one lock; the repaint waits
        // until it is released.
        OptionalLocker locker(m_readerLock);
        if (jump) {
            // Turns to the page holding the piece's start.
            static_cast<void>(readService->entryPageByNumber(start.getCurrentNumber()));
        }
        playMark->setStartNumber(start.getCurrentNumber());
        playMark->setEndNumber(end.getCurrentNumber());
        StressServiceImpl* store = readService->getStressService();
        if (store != nullptr) {
            static_cast<void>(store->addTextStressToPage(markOverlay.get()));
        }
    }
    if (reader != nullptr) {
        reader->repaintReader();
    }
}

void NaviListenBookControlWidgetService::nextPage()
{
    // What a click in the right margin does: the next page or spread, prepared and repainted.
    OptionalLocker locker(m_readerLock);
    const TextPagePair* before = readService->getTextPagePair();
    // Whether the pages follow the voice is judged before the turn, from the spread then shown;
    // the lock is held for the whole turn.
    const bool following = before != nullptr && m_followedStart >= 0
        && before->leftPage.startPosition.getCurrentNumber() == m_followedStart;
    readService->nextPageAndPrepare();
    // The turn was the voice's: the pages still follow it.
    const TextPagePair* after = readService->getTextPagePair();
    if (following && after != nullptr) {
        // When the reader had turned away, m_followedStart keeps its old value, so
        // currentPlayPosition will not turn pages back for the voice.
        m_followedStart = after->leftPage.startPosition.getCurrentNumber();
    }
}

void NaviListenBookControlWidgetService::speed()
{
    // Only a speed-menu action's trigger has an action as sender.
    const auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    const int value = action->data().toInt();
    // Example: 16 gives (16 - 10) / 10.0 = 0.6; a value not in the table leaves the rate
    // unchanged.
    if (speedTexts.contains(value)) {
        // 10 .. 20 → 0.0 .. 1.0 in steps of 0.2.
        speech->setRate((value - 10) / 10.0);
    }
    speedButton->setText(tr("Speed") + QStringLiteral(" ") + speedTexts.value(value));
    fitWidth();
}

void NaviListenBookControlWidgetService::finisPlay(bool finished, bool head)
{
    static_cast<void>(finished);
    // Reading aloud rests (it is not stopped for good): play starts it again at the shown page.
    if (!speech->isPaused()) {
        // Called only while speaking, so an already paused service gets no second pause call.
        speech->pause();
    }
    // play reads this flag and restarts from the shown page.
    m_arrivedAtEnd = true;
    const QString playFile = QString::fromLatin1(kPlayIcon);
    playIcon->setSvgFiles(playFile, playFile);
    if (reader != nullptr) {
        reader->showMessage(head ? tr("Arrived book head") : tr("Arrived book tail"));
    }
}

Position NaviListenBookControlWidgetService::shownPageStart()
{
    // Takes the lock itself, so callers must not hold it; without a page pair the default Position
    // is returned.
    OptionalLocker locker(m_readerLock);
    TextPagePair* pair = readService->getTextPagePair();
    Position start;
    if (pair != nullptr) {
        start.setPosition(pair->leftPage.startPosition);
    }
    return start;
}
