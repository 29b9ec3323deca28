/*
 * Runs the shelf page's file area: a title bar with the search line, information label, logo and
 * batch and window buttons, over a list view whose model holds book ids and whose delegate paints
 * the items with icons built by FileIconMaker. Which books show follows the controller's selected
 * category, its recent list or the guest list; makeBookIconShelf refills FileShelfItemMap under
 * libraryMutex and hands the items to the loader, whose results set the model's ids and start the
 * icons. Adding, uploading, cover uploading, renaming, deleting and downloading each start a task
 * on the controller's pool or the page's upload pool, and its answers update the item's transfer
 * state and progress in both the item and the model. The reader window is created here, replaced
 * when it closes, and asked to close the tabs of books leaving the library before their items are
 * freed. Try-locks guard the shelf build and book opening, so a call re-entered from a nested
 * event loop is skipped instead of waiting.
 */
#include "VidivuVO/ui/FileShelfUIService.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookDeleteLocalService.h"
#include "VidivuVO/service/BookDeleteService.h"
#include "VidivuVO/service/BookDownLoadService.h"
#include "VidivuVO/service/BookEditService.h"
#include "VidivuVO/service/BookGuestBookService.h"
#include "VidivuVO/service/BookGuestSyncService.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CopyUserDataService.h"
#include "VidivuVO/service/CoverUpLoadService.h"
#include "VidivuVO/service/FileAddService.h"
#include "VidivuVO/service/FileUIService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/SingleFileUpLoadService.h"
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFileDelegate.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesListView.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesLoader.h"
#include "VidivuVO/ui/FileShelfView/FileShelfFilesModel.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "VidivuVO/ui/ShelfReaderWindow.h"
#include "qtreader/common/src/http/HttpFileDownLoad.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/PixmapService.h"
#include "qtreader/common/src/ui/SeachUIService.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"

namespace {

// Point size of the search line, the information label and the delegate's item text; the batch
// labels keep the family's default size.
const int kFontPointSize = 11;
// Length of the information label's fade from full opacity to none, started by
// hideInformationAnimation when the information timer runs out.
const int kInformationFadeMs = 800;
// The logo button sits left of the title bar's layout, whose left margin leaves room for it.
const int kLogoSize = 44;
// The logo button is placed by setGeometry at this x and y 0 inside the title bar, not by the
// layout, so the layout's left margin must leave room for it.
const int kLogoX = 8;
// The caption starts this far right of the left pane: the logo is never caption.
const int kCaptionAfterLeftPanel = 57;
// In batch mode the caption also keeps clear of the two batch buttons.
const int kBatchToolsExtraWidth = 72;

// Duration of the search line's widening and narrowing animation; while it runs, animateSearchLine
// ignores further focus changes.
const int kSearchAnimationMs = 200;
// The line's width while it has the focus; searchLineGeometry adds the difference from
// kSearchLineWidth on the left side, so the right edge stays put.
const int kSearchLineWideWidth = 200;
// Resource folder of the shelf's pictures: the empty-shelf picture and the batch buttons' delete
// and close icons are named under it.
const QString kShelfPictures = QStringLiteral(":/newbookshelf/newbookshelf/");
// The add dialog offers these, each a pattern of its own.
const char* const kAddFilePatterns[]
    = {"*.txt", "*.pdf",  "*.mobi", "*.azw3", "*.epub", "*.ttf", "*.otf",  "*.ttc", "*.woff", "*.woff2",
       "*.jpg", "*.jpeg", "*.png",  "*.bmp",  "*.gif",  "*.doc", "*.docx", "*.rtf", "*.xlsx", "*.xls",
       "*.ppt", "*.pptx", "*.html", "*.zip",  "*.rar",  "*.7z",  "*.tar",  "*.xz",  "*.mind", "*.mindz"};

// noquote() prints the text as it is, without the quotes and escapes qDebug adds to a QString.
void log(const QString& text)
{
    qDebug().noquote() << text;
}

// Asked anew on each call, so a login or logout between two calls changes the answer; every shelf,
// add, upload and search path branches on it.
bool isGuest()
{
    return currentUser()->userId == User::NoneLoginUserId;
}

// Unlocks on scope exit what tryLock() took; a mutex found taken means a nested event loop re-entered the page.
class TryLocker
{
public:
    // tryLock() never waits: when the mutex is already held, m_mutex stays null and the destructor
    // unlocks nothing, so a locker never releases a lock another caller took.
    explicit TryLocker(QMutex* mutex)
        : m_mutex(mutex->tryLock() ? mutex : nullptr)
    { }
    ~TryLocker()
    {
        if (m_mutex != nullptr) {
            m_mutex->unlock();
        }
    }
    // Copying is deleted: two copies of one locker would each unlock the mutex once.
    TryLocker(const TryLocker&) = delete;
    TryLocker& operator=(const TryLocker&) = delete;
    bool isLocked() const { return m_mutex != nullptr; }

private:
    QMutex* const m_mutex;
};

// A program or a desktop launcher: started by the desktop instead of being shown, so never handed to it.
bool isProgramOrLauncher(const QString& path)
{
    // The suffix test ignores case, so "Start.DESKTOP" is refused like "start.desktop", even when
    // the file cannot be read.
    if (QFileInfo(path).suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QFile file(path);
    // A file that cannot be opened is not refused here; the desktop's own opening then decides
    // what happens with it.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Only the first four bytes are read: a script starting with "#!" or an ELF header is refused.
    // The literal is split so the hex escape "\x7F" does not swallow the letter E; a file shorter
    // than four bytes can still match "#!".
    const QByteArray head = file.read(4);
    return head.startsWith("#!")
        || head.startsWith("\x7F"
                           "ELF");
}

// White text on a transparent background for both batch labels; updateBatchButtonIcons and
// batchDeleteButtonEnter set it again after each icon change.
const char* const kBatchLabelStyle = "QLabel { background:transparent; color:#FFF; }";
// The hover rule repeats the normal background and radius, so a batch button does not change its
// look under the mouse.
const char* const kBatchButtonStyle = "QPushButton { background: #85C153; border-radius:5px; }QPushButton::hover { "
                                      "background: #85C153; border-radius:5px; }";

// A batch button of `size`: the label centred between two stretches of its own layout. Hidden until batch mode.
Button* createBatchButton(const QSize& size, const QString& objectName, QWidget* parent, QLabel** label)
{
    // The button's own text stays empty: the label inside carries the text, so its font and style
    // sheet can be set on their own by applyFontFamily and updateBatchButtonIcons.
    auto* button = new Button(QString(), QFont(), parent);
    button->setObjectName(objectName);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromLatin1(kBatchButtonStyle));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *label = new QLabel(button);
    (*label)->setObjectName(objectName + QStringLiteral("Label"));
    (*label)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretches on both sides keep the label centred, whatever the button's fixed width (120
    // for delete, 80 for cancel).
    layout->addStretch();
    layout->addWidget(*label);
    layout->addStretch();
    // Shown and hidden by setBatchMode; outside batch mode both buttons take no room in the title
    // bar's layout.
    button->hide();
    return button;
}

} // namespace

// Builds the list view, model, delegate, loader and icon maker and wires them; the widgets
// themselves appear only after createFileArea. The list view and the delegate get `parent`, not
// the service, as their parent.
FileShelfUIService::FileShelfUIService(AppConfigService* appConfig, UserConfigService* userConfig,
                                       MainWindowHandler* controller, QWidget* parent)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_controller(controller)
    , m_parent(parent)
    , m_seachUIService(new SeachUIService(this))
    , m_informationTimer(new QTimer(this))
{
    // Registered so queued signals that carry a QList<FileEntity*> can be delivered between the
    // pool's threads and the interface thread.
    qRegisterMetaType<QList<FileEntity*>>("QList<FileEntity*>");
    m_informationTimer->setObjectName(QStringLiteral("informationTimer"));
    // The timer only starts the fade: hideInformationAnimation stops it again, so each
    // startInformationTimer call gives one fade.
    connect(m_informationTimer, &QTimer::timeout, this, &FileShelfUIService::hideInformationAnimation);

    // The icon maker works on the controller's thread pool, the same pool the page's add, delete
    // and download tasks use.
    m_iconMaker = new FileIconMaker(m_controller->threadPool(), this);
    m_listView = new FileShelfFilesListView(parent);
    // Hidden until createFileArea puts it into the file area's layout and shows it.
    m_listView->hide();
    m_model = new FileShelfFilesModel(this);
    m_delegate = new FileShelfFileDelegate(parent);
    m_loader = new FileShelfFilesLoader(this);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setModel(m_model);
    // Maker and view start in the same batch mode, the member's initial value; setBatchMode later
    // changes both together.
    m_iconMaker->setBatchMode(m_batchMode);
    m_listView->setBatchMode(m_batchMode);
    // Painted rows without an icon get one; rows far down a large shelf are built only when they show.
    m_delegate->setIconListener([maker = QPointer<FileIconMaker>(m_iconMaker)](qint64 bookId, bool) {
        if (maker != nullptr) {
            maker->requestIcon(bookId);
        }
    });

    // A book a synchronisation takes out of the library leaves the shelf before it is freed.
    connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, this,
            &FileShelfUIService::releaseShelfItems);
    // The list view's requests (refresh an icon, enter batch mode, open, add, upload, upload a
    // cover) go to this page's slots.
    connect(m_listView, &FileShelfFilesListView::refresh, this, &FileShelfUIService::refresh);
    connect(m_listView, &FileShelfFilesListView::batch, this, &FileShelfUIService::batch);
    connect(m_listView, &FileShelfFilesListView::open, this, &FileShelfUIService::runReader);
    connect(m_listView, &FileShelfFilesListView::addBook, this, &FileShelfUIService::checkAddBook);
    connect(m_listView, &FileShelfFilesListView::upLoad, this, &FileShelfUIService::upLoad);
    connect(m_listView, &FileShelfFilesListView::uploadCover, this, &FileShelfUIService::uploadCover);
    // Deleting, copying, renaming, moving and downloading items.
    connectFileOperations();
    // A direct connection: the model takes the loader's book ids and the icons start in the thread
    // that emits, without a trip through the event loop.
    connect(
        m_loader, &FileShelfFilesLoader::handleResults, this,
        [this](const QList<long long>& bookIds) {
            m_model->setBookIds(bookIds);
            makeFileIcons(bookIds);
        },
        Qt::DirectConnection);
    // Each finished icon marks its book's row in the model, so the view repaints that item.
    connect(m_iconMaker, &FileIconMaker::iconReady, this, &FileShelfUIService::iconReady);
}

// The model, loader and icon maker are children of the service and go with it; the delegate's
// parent is the outer widget, so it is deleted here by hand.
FileShelfUIService::~FileShelfUIService()
{
    // The view may outlive the page (it belongs to the file area): it must not ask a deleted model or delegate.
    if (m_listView != nullptr) {
        // Detached first, so the view never paints with a model or delegate that is about to be
        // deleted.
        m_listView->setModel(nullptr);
        m_listView->setItemDelegate(nullptr);
    }
    delete m_delegate;
    // The global map of shown items must not keep pointers to items this page no longer shows.
    FileShelfItemMap.clear();
}

QWidget* FileShelfUIService::createFileArea(QWidget* parent)
{
    // Row 0 holds the title bar; row 1 holds both the list and the empty-shelf picture on top of
    // each other, and showListOrEmpty shows exactly one of them.
    m_fileArea = new QWidget(parent);
    m_fileArea->setObjectName(QStringLiteral("fileArea"));
    auto* layout = new QGridLayout(m_fileArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleBar(m_fileArea), 0, 0, Qt::AlignTop);

    auto* listLayout = new QVBoxLayout;
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_listView);
    m_listView->show();
    layout->addLayout(listLayout, 1, 0);

    auto* emptyLayout = new QVBoxLayout;
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    m_emptyShelfLabel = new QLabel(m_fileArea);
    m_emptyShelfLabel->setObjectName(QStringLiteral("emptyShelfLabel"));
    // The picture comes from the shelf resources; pressing it adds books (see eventFilter).
    const QPixmap picture(kShelfPictures + QStringLiteral("none_book.png"));
    m_emptyShelfLabel->setPixmap(picture);
    m_emptyShelfLabel->setStyleSheet(QStringLiteral("QLabel { margin-top:50px; }"));
    m_emptyShelfLabel->hide();
    m_emptyShelfLabel->setCursor(Qt::PointingHandCursor);
    // The service filters the label's events: a left-button release on it opens the add dialog.
    m_emptyShelfLabel->installEventFilter(this);
    emptyLayout->addWidget(m_emptyShelfLabel, 0, Qt::AlignTop | Qt::AlignHCenter);
    emptyLayout->addStretch();
    layout->addLayout(emptyLayout, 1, 0);
    // Row 1 takes all spare height; the title bar keeps its fixed height at the top.
    layout->setRowStretch(1, 1);

    // Fonts go on only after the title bar's widgets exist: applyFontFamily uses the search line,
    // label and batch labels, and returns at once while m_fileArea is null.
    applyFontFamily();
    // Fills the list at once for the current user and category.
    showUserFileShelf();
    return m_fileArea;
}

QWidget* FileShelfUIService::createTitleBar(QWidget* parent)
{
    // Everything applyFontFamily, updateStyleSheet and retranslateUi touch is created here, so
    // they must run after this method.
    m_titleBar = new QWidget(parent);
    m_titleBar->setObjectName(QStringLiteral("shelfTitleBar"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setStyleSheet(QStringLiteral("background:#999999;"));
    auto* layout = new QHBoxLayout(m_titleBar);
    // The left margin keeps the layout's widgets clear of the logo button, which is placed by
    // hand.
    layout->setContentsMargins(kTitleLeftToolWidth, 8, 10, 0);
    layout->setSpacing(10);

    // Outside the layout: layoutSearchLine() places it.
    QWidget* searchBox
        = m_seachUIService->createSeachLineEdit(QSize(kSearchLineWidth, kSearchLineHeight), tr("Search"),
                                                &FileShelfUIService::runSeach, &FileShelfUIService::cancelFileSeach);
    // The same widget seen as a LineEdit, for alignment, placeholder, text and focus calls.
    m_searchLine = qobject_cast<LineEdit*>(searchBox);
    searchBox->setParent(m_titleBar);
    searchBox->setObjectName(QStringLiteral("shelfSearchLine"));
    // Not fixed: the line widens while it has the focus.
    searchBox->resize(kSearchLineWidth, kSearchLineHeight);
    // Click focus only: tabbing through the window does not focus the line, so it does not widen
    // by itself.
    searchBox->setFocusPolicy(Qt::ClickFocus);
    m_searchLine->setAlignment(Qt::AlignCenter);

    m_informationLabel = new QLabel(m_titleBar);
    m_informationLabel->setObjectName(QStringLiteral("shelfInformation"));
    m_informationLabel->setFixedHeight(30);
    m_informationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_informationLabel->setContentsMargins(10, 4, 0, 0);

    // Placed by geometry at (kLogoX, 0), outside the layout, 44 by 44 pixels; pressing it opens
    // the reader website.
    m_logoButton = new QPushButton(m_titleBar);
    m_logoButton->setObjectName(QStringLiteral("shelfLogoButton"));
    m_logoButton->setGeometry(kLogoX, 0, kLogoSize, kLogoSize);
    m_logoButton->setToolTip(tr("ClickEnterPortal"));
    m_logoButton->setCursor(Qt::PointingHandCursor);
    auto* logo = new QLabel(m_logoButton);
    logo->setObjectName(QStringLiteral("shelfLogo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    // Scaled to 44 by 44 ignoring the aspect ratio, so the picture fills the whole button.
    logo->setPixmap(QPixmap(QStringLiteral(":/newbookshelf/newbookshelf/logo.png"))
                        .scaled(kLogoSize, kLogoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    connect(m_logoButton, &QPushButton::clicked, this, &FileShelfUIService::showReaderWeb);
    // The caption region begins kCaptionAfterLeftPanel pixels right of the left panel: with a
    // 200-pixel panel, setTitleBarLeftMargin gets 257.
    setTitleBarLeftMargin(m_controller->leftPanelWidth() + kCaptionAfterLeftPanel);

    // createBatchButton returns the button and hands its label back through the out-parameter; one
    // local serves both buttons in turn.
    QLabel* label = nullptr;
    m_batchDeleteButton = createBatchButton(QSize(120, 22), QStringLiteral("batchDeleteButton"), m_titleBar, &label);
    m_batchDeleteLabel = label;
    m_batchDeleteLabel->setText(tr("BatchDeletion"));
    m_batchCancelButton = createBatchButton(QSize(80, 22), QStringLiteral("batchCancelButton"), m_titleBar, &label);
    m_batchCancelLabel = label;
    m_batchCancelLabel->setText(tr("Finish"));
    // The two SVG icons belong to the service through unique_ptr and are given no parent here.
    m_batchDeleteIcon = std::make_unique<SvgWidget>();
    m_batchDeleteIcon->setFixedSize(20, 20);
    m_batchDeleteIcon->setStyleSheet(QStringLiteral("QWidget {background:transparent;}"));
    m_batchCancelIcon = std::make_unique<SvgWidget>();
    m_batchCancelIcon->setFixedSize(16, 16);
    m_batchCancelIcon->setStyleSheet(QStringLiteral("QWidget {background:transparent;}"));
    // Entering the delete button swaps both of its icon files to the hover picture; leaving
    // restores the theme's icons.
    connect(m_batchDeleteButton, &Button::enter, this, &FileShelfUIService::batchDeleteButtonEnter);
    connect(m_batchDeleteButton, &Button::leave, this, &FileShelfUIService::batchDeleteButtonLeave);
    connect(m_batchDeleteButton, &QPushButton::clicked, this, &FileShelfUIService::batchDelete);
    connect(m_batchCancelButton, &QPushButton::clicked, this, &FileShelfUIService::batchCancelButton);

    // Emit-only: minimising goes to the tray through the controller, maximising through maxWindows().
    m_windowButtons = new WindowsWindowManger(22, 20, m_parent, true);
    connect(m_windowButtons, &WindowsWindowManger::min, this, &FileShelfUIService::minimize);
    connect(m_windowButtons, &WindowsWindowManger::max, this, &FileShelfUIService::maxWindows);

    layout->addWidget(m_batchDeleteButton);
    layout->addWidget(m_batchCancelButton);
    layout->addWidget(m_informationLabel, 0, Qt::AlignVCenter);
    layout->addStretch();
    // The window buttons sit at the right after the stretch, aligned to the top edge.
    layout->addWidget(m_windowButtons->createButtonBar(), 0, Qt::AlignRight | Qt::AlignTop);
    return m_titleBar;
}

int FileShelfUIService::fileAreaWidth() const
{
    // Zero until createFileArea has run; the search line's place and the right tools' width are
    // then computed from zero.
    if (m_fileArea == nullptr) {
        return 0;
    }
    // The controller fixes the width before the splitter has laid the pane out again.
    return m_fileArea->maximumWidth() < QWIDGETSIZE_MAX ? m_fileArea->maximumWidth() : m_fileArea->width();
}

QWidget* FileShelfUIService::fileArea() const
{
    return m_fileArea;
}

QWidget* FileShelfUIService::titleBar() const
{
    return m_titleBar;
}

QWidget* FileShelfUIService::searchLine() const
{
    return m_searchLine;
}

QLabel* FileShelfUIService::informationLabel() const
{
    return m_informationLabel;
}

WindowsWindowManger* FileShelfUIService::windowButtons() const
{
    return m_windowButtons;
}

// State 1 is the wide line, any other state the narrow one. With a narrow width of 150 the wide
// line is 50 wider, and its x moves 50 to the left, so both end at the same right edge.
QRect FileShelfUIService::searchLineGeometry(int state) const
{
    // Widened, the line grows to the left: its right edge stays where the narrow line's is.
    const int widening = state == 1 ? kSearchLineWideWidth - kSearchLineWidth : 0;
    return QRect(fileAreaWidth() - kSearchLineRightOffset - widening, kSearchLineTop, kSearchLineWidth + widening,
                 kSearchLineHeight);
}

// Called after the file area's width changes, so the line stays at its distance from the right
// edge.
void FileShelfUIService::layoutSearchLine()
{
    if (m_searchLine == nullptr) {
        return;
    }
    // The place of the line's state, never a step from where it happens to be: a resize while the line is wide (or
    // widening) keeps it wide at the new place, and a later narrowing ends at the narrow place.
    const QRect target = searchLineGeometry(m_searchState);
    // A running widening or narrowing is steered to the new end place rather than cut off, so it
    // still finishes at the right spot.
    if (m_searchAnimation != nullptr && m_searchAnimation->state() == QAbstractAnimation::Running) {
        m_searchAnimation->setEndValue(target);
        return;
    }
    m_searchLine->setGeometry(target);
}

int FileShelfUIService::titleLeftToolWidth() const
{
    // In batch mode the left tools cover both batch buttons plus kBatchToolsExtraWidth: with the
    // 120 and 80 buttons of createTitleBar that gives 272; otherwise kTitleLeftToolWidth.
    if (m_batchMode && m_batchDeleteButton != nullptr && m_batchCancelButton != nullptr) {
        return m_batchDeleteButton->width() + m_batchCancelButton->width() + kBatchToolsExtraWidth;
    }
    return kTitleLeftToolWidth;
}

int FileShelfUIService::titleRightToolWidth() const
{
    if (m_searchLine == nullptr) {
        return 0;
    }
    // Twice the line's width plus the distance from its left edge to the area's right edge: a
    // 150-wide line at x 820 in a 1000-wide area gives 300 + 180 = 480.
    return 2 * m_searchLine->width() + fileAreaWidth() - m_searchLine->x();
}

// Ignored before the title bar exists.
void FileShelfUIService::setInformationText(const QString& text)
{
    if (m_informationLabel == nullptr) {
        return;
    }
    // Deletes the fade of an earlier message, so the new one shows at full opacity.
    m_informationLabel->setGraphicsEffect(nullptr);
    m_informationLabel->setText(text);
}

// Restarting a running timer replaces the pending fade, so the newest message always gets its full
// time before fading.
void FileShelfUIService::startInformationTimer(int milliseconds)
{
    m_informationTimer->start(milliseconds);
}

// Fades the label's current text out; the text itself stays until setInformationText replaces it.
void FileShelfUIService::hideInformationAnimation()
{
    m_informationTimer->stop();
    if (m_informationLabel == nullptr) {
        return;
    }
    // Setting a new effect deletes any earlier one on the label, and with it an earlier fade.
    auto* effect = new QGraphicsOpacityEffect(m_informationLabel);
    m_informationLabel->setGraphicsEffect(effect);
    // A child of the effect: a new message deletes the effect and with it a fade still running.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setObjectName(QStringLiteral("informationFade"));
    fade->setDuration(kInformationFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->start();
}

void FileShelfUIService::clearSearchFocus()
{
    if (m_searchLine != nullptr) {
        m_searchLine->clearFocus();
    }
}

// The current style's key, which names the theme's icons; empty while the controller has no
// current style.
QString FileShelfUIService::styleName() const
{
    PageStyle* style = m_controller->currentPageStyle();
    return style != nullptr ? style->key : QString();
}

// Does nothing before createFileArea. Rebuilds the shelf, then gives the theme to the delegate,
// title bar, area, search line, label, scroll bar, batch icons, the list's menu and background and
// the window buttons, and last emits switchTheme, which the reader window follows.
void FileShelfUIService::updateStyleSheet(PageStyle* style)
{
    if (style == nullptr || m_fileArea == nullptr) {
        return;
    }
    showUserFileShelf();
    m_delegate->setTheme(style);
    // The shelf background on every widget inside the title bar, with no border and square
    // corners.
    m_titleBar->setStyleSheet(
        QStringLiteral(" QWidget { background:%1;  border:0px;  border-radius:0px;  border-top-right-radius:")
            .arg(style->shelfBackgroundColor())
        + QStringLiteral("0") + QStringLiteral("px;}"));
    m_fileArea->setStyleSheet(QStringLiteral(" QWidget { background:%1; border:0px; border-radius:0px; "
                                             "border-top-right-radius:5px; border-bottom-right-radius: ")
                                  .arg(style->shelfBackgroundColor())
                              + QStringLiteral("0") + QStringLiteral("px; }"));
    // The search box colour comes from the style; the text colour is always white.
    m_searchLine->setStyleSheet(QStringLiteral(" QLineEdit { background:%1; color:%2;  border-radius:10px; }")
                                    .arg(style->searchBoxColor(), QStringLiteral("#FFF")));
    m_informationLabel->setStyleSheet(QStringLiteral("QLabel { color:%1;}").arg(style->menuTextColor));
    updateScrollBarStyle();
    updateBatchButtonIcons();
    m_listView->setMenuStyle(style);
    // The list takes the shelf's background like the file area around it.
    m_listView->setStyleSheet(QStringLiteral(" FileShelfFilesListView { background:%1;  border:0px;  "
                                             "border-radius:0px; border-bottom-right-radius: 5px; }")
                                  .arg(style->shelfBackgroundColor()));
    m_windowButtons->updateButtonIcons(style->key);
    emit switchTheme(style);
}

// Only the maximise button's icon changes, named after the current style's key.
void FileShelfUIService::updateMaxButtonIcon()
{
    if (m_windowButtons != nullptr) {
        m_windowButtons->updateMaxButtonIcon(styleName());
    }
}

// Fonts for the title bar's texts and the icon maker; the icons' own text is drawn with the family
// the maker gets here.
void FileShelfUIService::applyFontFamily()
{
    if (m_fileArea == nullptr) {
        return;
    }
    const QString family = m_appConfig->fontFamily();
    m_iconMaker->setFontFamily(family);
    QFont font(family);
    font.setPointSize(kFontPointSize);
    m_searchLine->setFont(font);
    m_informationLabel->setFont(font);
    // The batch labels take the family at its default point size, not kFontPointSize.
    const QFont labelFont(family);
    m_batchDeleteLabel->setFont(labelFont);
    m_batchCancelLabel->setFont(labelFont);
    m_listView->setMenuFontFamily(family);
}

// Ignored before createFileArea; otherwise new fonts, then a rebuild so the icons are drawn again
// in the new family.
void FileShelfUIService::updateFontFamily()
{
    if (m_fileArea == nullptr) {
        return;
    }
    applyFontFamily();
    // The icons' labels are drawn in the family too.
    showUserFileShelf();
}

// Re-sets the texts created in createTitleBar in the current language; ignored before the title
// bar exists.
void FileShelfUIService::retranslateUi()
{
    if (m_fileArea == nullptr) {
        return;
    }
    m_searchLine->setPlaceholderText(tr("Search"));
    m_batchDeleteLabel->setText(tr("BatchDeletion"));
    m_batchCancelLabel->setText(tr("Cancel"));
}

// The window is not minimised here: the controller hides it.
void FileShelfUIService::minimize()
{
    m_controller->hideMainWindow();
}

void FileShelfUIService::maxWindows()
{
    if (m_windowButtons != nullptr) {
        m_windowButtons->maxOrRestoreWindow();
    }
}

// Clears the line and the result message and shows the selected category's shelf again.
void FileShelfUIService::cancelFileSeach()
{
    if (m_searchLine != nullptr) {
        m_searchLine->clear();
    }
    setInformationText(QString());
    showUserFileShelf();
}

// The text is trimmed: an empty or blank-only search leaves the shelf as it is.
void FileShelfUIService::runSeach()
{
    if (m_searchLine == nullptr) {
        return;
    }
    const QString text = m_searchLine->text().trimmed();
    if (!text.isEmpty()) {
        seachFiles(text);
    }
}

// A failure to open the site is only logged; the user sees nothing.
void FileShelfUIService::showReaderWeb()
{
    const QUrl site(WebServiceConfig::webSiteUrl());
    if (!DesktopUrlOpener::openUrl(site)) {
        qDebug().noquote() << "FileShelfUIService::showReaderWeb cannot open " + site.toString();
    }
}

FileShelfFilesListView* FileShelfUIService::listView() const
{
    return m_listView;
}

QLabel* FileShelfUIService::emptyShelfLabel() const
{
    return m_emptyShelfLabel;
}

QPushButton* FileShelfUIService::batchDeleteButtonWidget() const
{
    return m_batchDeleteButton;
}

QPushButton* FileShelfUIService::batchCancelButtonWidget() const
{
    return m_batchCancelButton;
}

ShelfReaderWindow* FileShelfUIService::readerWindow() const
{
    return m_readerWindow;
}

FileShelfFileDelegate* FileShelfUIService::delegate() const
{
    return m_delegate;
}

// A visible bar is always shown; otherwise it shows only when the list overflows. A horizontal bar
// is never shown.
void FileShelfUIService::setScrollBarVisible(bool visible)
{
    m_listView->setVerticalScrollBarPolicy(visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Nothing changes while the controller has no current style.
void FileShelfUIService::updateScrollBarStyle()
{
    PageStyle* style = m_controller->currentPageStyle();
    if (style == nullptr) {
        return;
    }
    // The handle's radius is half the configured width, so its ends are round: width 10 gives
    // radius 5, width 9 gives 4 after integer division.
    const int width = m_appConfig->scrollBarWidth();
    m_listView->verticalScrollBar()->setStyleSheet(
        QStringLiteral(" QScrollBar:vertical {  background:transparent;  width: %1px; } QScrollBar::handle:vertical {"
                       "  background:%2; border-radius: ")
            .arg(QString::number(width), style->scrollBarHandleColor)
        + QString::number(width / 2)
        + QStringLiteral("px; } QScrollBar::add-line:vertical { background-color:transparent; } "
                         "QScrollBar::sub-line:vertical { background-color:transparent; } "
                         "QScrollBar::add-page:vertical { background-color:transparent; } "
                         "QScrollBar::sub-page:vertical { background-color:transparent;}"));
}

// The icons follow the style key: a key K gives "delete_K.svg" normally and "delete_hover.svg"
// under the mouse, and "close_K.svg" in both states.
void FileShelfUIService::updateBatchButtonIcons()
{
    const QString name = styleName();
    m_batchDeleteIcon->setSvgFiles(kShelfPictures + QStringLiteral("delete_") + name + QStringLiteral(".svg"),
                                   kShelfPictures + QStringLiteral("delete_hover.svg"));
    m_batchCancelIcon->setSvgFiles(kShelfPictures + QStringLiteral("close_") + name + QStringLiteral(".svg"),
                                   kShelfPictures + QStringLiteral("close_") + name + QStringLiteral(".svg"));
    m_batchDeleteLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
    m_batchCancelLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
}

// While the mouse is over the delete button both icon states show the hover picture.
void FileShelfUIService::batchDeleteButtonEnter(QEvent* event)
{
    Q_UNUSED(event)
    m_batchDeleteIcon->setSvgFiles(kShelfPictures + QStringLiteral("delete_hover.svg"),
                                   kShelfPictures + QStringLiteral("delete_hover.svg"));
    m_batchDeleteLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
    m_batchCancelLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
}

void FileShelfUIService::batchDeleteButtonLeave(QEvent* event)
{
    Q_UNUSED(event)
    updateBatchButtonIcons();
}

void FileShelfUIService::batchChangeCategoryButtonEnter(QEvent* event)
{
    Q_UNUSED(event)
}

void FileShelfUIService::batchChangeCategoryButtonLeave(QEvent* event)
{
    Q_UNUSED(event)
}

void FileShelfUIService::batchCancelButtonEnter(QEvent* event)
{
    Q_UNUSED(event)
}

void FileShelfUIService::batchCancelButtonLeave(QEvent* event)
{
    Q_UNUSED(event)
}

// Maker and view learn the mode before the shelf is rebuilt, so the rebuilt items are drawn in the
// new mode; then the batch buttons show or hide, and the controller is told the window is active.
void FileShelfUIService::setBatchMode(bool batchMode)
{
    m_batchMode = batchMode;
    m_iconMaker->setBatchMode(batchMode);
    m_listView->setBatchMode(batchMode);
    showUserFileShelf();
    m_batchDeleteButton->setVisible(batchMode);
    m_batchCancelButton->setVisible(batchMode);
    m_controller->windowActivated();
}

// The list view's request to enter batch mode.
void FileShelfUIService::batch()
{
    setBatchMode(true);
}

// The cancel button ends batch mode.
void FileShelfUIService::batchCancelButton()
{
    setBatchMode(false);
}

// What is shown.

void FileShelfUIService::showListOrEmpty(bool hasItems)
{
    // Ignored before createFileArea, when neither widget is in a layout.
    if (m_fileArea == nullptr) {
        return;
    }
    m_listView->setVisible(hasItems);
    m_emptyShelfLabel->setVisible(!hasItems);
}

// Guests always see their own list. For a user, a negative selection (no category, or the recent
// entry) goes through the controller: recent reading when its list has books, else the default
// category; e.g. the recent entry with an empty recent list shows the default category.
void FileShelfUIService::showUserFileShelf()
{
    if (isGuest()) {
        showGuestFileShelf();
        return;
    }
    const int selected = m_controller->selectedCategoryId();
    if (selected < 0) {
        // No category (or the recent-reading entry): the recent list, or the default category when it is empty.
        QList<FileEntity*>* recent = m_controller->recentReadList();
        if (recent == nullptr || recent->isEmpty()) {
            m_controller->showDefaultCategory();
        } else {
            m_controller->showRecentReading();
        }
        return;
    }
    makeUserBookShelf(selected);
}

// Loads the guest's books, copies the list under libraryMutex and shows the copy, or the picture
// when it is empty.
void FileShelfUIService::showGuestFileShelf()
{
    loadGuestBooks();
    QList<FileEntity*> books;
    {
        QMutexLocker lock(&libraryMutex);
        books = guestBookList;
    }
    // A guest without books sees the empty-shelf picture, like a user with an empty category.
    showListOrEmpty(!books.isEmpty());
    makeBookIconShelf(books);
}

// A category without a list in FileEBookCategoryGroupMap shows the empty picture and leaves the
// model's earlier ids alone, hidden behind it.
void FileShelfUIService::makeUserBookShelf(int categoryId)
{
    QList<FileEntity*> books;
    {
        QMutexLocker lock(&libraryMutex);
        QList<FileEntity*>* list = FileEBookCategoryGroupMap.value(categoryId, nullptr);
        if (list == nullptr) {
            log(QStringLiteral("categoryId FileEBookCategoryGroupMap is empty"));
            if (m_fileArea != nullptr) {
                m_emptyShelfLabel->show();
                m_listView->hide();
            }
            return;
        }
        // Copying lets the lock end here, before makeBookIconShelf takes libraryMutex again.
        books = *list;
    }
    showListOrEmpty(!books.isEmpty());
    makeBookIconShelf(books);
}

// Without a recent list the copy stays empty and the picture shows.
void FileShelfUIService::showUserRecentBookShelf()
{
    QList<FileEntity*> books;
    if (QList<FileEntity*>* recent = m_controller->recentReadList()) {
        QMutexLocker lock(&libraryMutex);
        books = *recent;
    }
    showListOrEmpty(!books.isEmpty());
    makeBookIconShelf(books);
}

// -1 means no default category is known; nothing changes then. Otherwise the tree selects it and
// the shelf shows its books.
void FileShelfUIService::showDefaultCategoryBooks()
{
    const int categoryId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
    if (categoryId == -1) {
        return;
    }
    m_controller->selectCategory(categoryId);
    makeUserBookShelf(categoryId);
}

// The items must belong to the library; they are entered into FileShelfItemMap by book id and
// handed to the loader.
void FileShelfUIService::makeBookIconShelf(const QList<FileEntity*>& items)
{
    // A call re-entered from a nested event loop while a build runs is skipped: the shelf keeps
    // what the running build shows.
    const TryLocker shelfLock(&m_shelfMutex);
    if (!shelfLock.isLocked()) {
        log(QStringLiteral("FileShelfUIService::makeBookIconShelf already running, skipped"));
        return;
    }
    log(QStringLiteral("FileShelfUIService::makeBookIconShelf count : ") + QString::number(items.size()));
    PageStyle* style = m_controller->currentPageStyle();
    if (style != nullptr) {
        QFont font(m_appConfig->fontFamily());
        font.setPointSize(kFontPointSize);
        // Item text takes the style's menu text colour and the configured family at
        // kFontPointSize.
        m_delegate->setTextStyle(QColor(style->menuTextColor), font);
    }
    // The loader marks the items' transfer states: they are the library's.
    QMutexLocker lock(&libraryMutex);
    // The map is emptied and refilled, so it holds only the items of this build; deleteFile finds
    // items through it by book id.
    FileShelfItemMap.clear();
    FileShelfItemMap.reserve(items.size());
    for (FileEntity* item : items) {
        FileShelfItemMap.insert(item->bookId, item);
    }
    m_loader->load(items);
}

// The theme goes to the maker before it starts, so the new icons are drawn in the current theme.
void FileShelfUIService::makeFileIcons(const QList<long long>& bookIds)
{
    m_iconMaker->setTheme(m_controller->currentPageStyle());
    m_iconMaker->startReady(bookIds);
}

// Only the item's icon is rebuilt; a null item is ignored.
void FileShelfUIService::refresh(FileEntity* item)
{
    if (item != nullptr) {
        m_iconMaker->refreshIcon(item->bookId);
    }
}

// Called when a synchronisation takes books out of the library. takeShelfItems returns the ids it
// removed from the shelf; only the model rows with those ids go: shown ids [5, 9, 12] with 9
// leaving give rows [1].
void FileShelfUIService::releaseShelfItems(const QList<FileEntity*>& books)
{
    // An open book's tab closes, saving what it holds, while its item still lives.
    if (m_readerWindow != nullptr) {
        // Tabs close first, while the items are still alive, so what they hold can be saved.
        m_readerWindow->closeBooks(books);
    }
    const QList<qint64> taken = takeShelfItems(books);
    // None of the leaving books were on the shelf: the model stays as it is.
    if (taken.isEmpty()) {
        return;
    }
    const QSet<qint64> leaving(taken.begin(), taken.end());
    QList<int> rows;
    const QList<qint64>& shown = m_model->bookIds();
    for (int row = 0; row < shown.size(); ++row) {
        if (leaving.contains(shown.at(row))) {
            rows.append(row);
        }
    }
    // One reset: the view also closes a name editor open on one of them.
    m_model->removeRowList(rows);
}

// Passes an empty value under kIconRole for the book's row, marking that row changed so the view
// paints it again.
void FileShelfUIService::iconReady(qlonglong bookId)
{
    m_model->setDataByBookId(bookId, QVariant(), FileShelfFilesModel::kIconRole);
}

// Re-attaches the model and delegate that clearShelf took off the view, empties the item map and
// the icons, and builds a new reader window.
void FileShelfUIService::resetShelfViews()
{
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(m_delegate);
    FileShelfItemMap.clear();
    m_iconMaker->clear();
    initReaderWindow();
}

// Order matters: the view lets go of the model, the map and icons are emptied and the model holds
// no ids before clearUserBooks frees the items.
void FileShelfUIService::clearShelf()
{
    m_listView->setModel(nullptr);
    FileShelfItemMap.clear();
    // The icons go before their items.
    m_iconMaker->clear();
    m_model->setBookIds({});
    // The reader window's tabs of the books close as they leave (releaseShelfItems), before they are freed.
    clearUserBooks();
}

// The viewport repaints at once, so the change shows without waiting for another event.
void FileShelfUIService::setPaintEnabled(bool enabled)
{
    m_delegate->setPaintEnabled(enabled);
    m_listView->viewport()->update();
}

// Search.

void FileShelfUIService::animateSearchLine(int state)
{
    // Skipped when the line is already in that state or an animation still runs: a focus change
    // during the 200 ms animation is dropped. The animation's mutex and idle flag are reset by
    // animationFinished.
    const QMutexLocker lock(&m_searchAnimationMutex);
    if (m_searchLine == nullptr || m_searchState == state || !m_searchAnimationIdle) {
        return;
    }
    m_searchAnimationIdle = false;
    m_searchState = state;
    const QRect from = m_searchLine->geometry();
    // A child of the line, and deleted when it stops; m_searchAnimation is kept so
    // layoutSearchLine can steer a running one.
    auto* animation = new QPropertyAnimation(m_searchLine, "geometry", m_searchLine);
    animation->setObjectName(QStringLiteral("searchLineAnimation"));
    animation->setDuration(kSearchAnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(searchLineGeometry(state));
    m_searchAnimation = animation;
    connect(animation, &QPropertyAnimation::finished, this, &FileShelfUIService::animationFinished);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Gaining the focus widens the line (state 1).
void FileShelfUIService::fileSeachLineEditFocusIn(QFocusEvent* event)
{
    Q_UNUSED(event)
    animateSearchLine(1);
}

// Losing the focus narrows it again (state 2).
void FileShelfUIService::fileSeachLineEditFocusOut(QFocusEvent* event)
{
    Q_UNUSED(event)
    animateSearchLine(2);
}

void FileShelfUIService::animationFinished()
{
    const QMutexLocker lock(&m_searchAnimationMutex);
    m_searchAnimationIdle = true;
}

// Guests search their own list; users search the library. No result keeps the shelf as it is and
// shows a red message; n results show "Found  n  item" and only the found books.
void FileShelfUIService::seachFiles(const QString& text)
{
    QList<FileEntity*> found;
    if (isGuest()) {
        // The guest's books are not in the user library.
        found = searchBooks(text, guestBookList);
    } else {
        found = searchUserBooks(text);
    }
    if (m_titleBar != nullptr) {
        m_titleBar->show();
    }
    if (found.isEmpty()) {
        setInformationText(QStringLiteral("<font color='red'>  ") + tr("We didn't find the result you wanted")
                           + QStringLiteral(". </font"));
        return;
    }
    setInformationText(tr("Found") + QStringLiteral("  ") + QString::number(found.size()) + QStringLiteral("  ")
                       + tr("item"));
    showListOrEmpty(true);
    makeBookIconShelf(found);
}

// Recent reading and positions.

void FileShelfUIService::saveRecentRead(FileEntity* item)
{
    // Guests keep no recent list. Otherwise the controller records the book, the recent shelf is
    // rebuilt when it is the one shown, and the recent entry's count changes.
    if (item == nullptr || isGuest()) {
        return;
    }
    m_controller->saveRecentRead(item);
    if (m_controller->selectedCategoryId() == kRecentReadingCategoryId) {
        showUserRecentBookShelf();
    }
    m_controller->updateRecentReadingCount();
}

// Passed on to the controller unchanged.
void FileShelfUIService::saveBookReaderPosition(qlonglong bookId, qlonglong position)
{
    m_controller->saveReadPosition(bookId, position);
}

// The new name is set on the item and then sent on through updateFileName.
void FileShelfUIService::updateBookName(const QString& name, FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    item->bookName = name;
    log(QStringLiteral("FileShelfUIService::updateBookName ") + name);
    updateFileName(item);
}

// The reader window.

void FileShelfUIService::initReaderWindow()
{
    // The new window is made before the old one is let go. The old window is disconnected in both
    // directions, so its late signals no longer reach the page, and deleted later, not inside a
    // signal it may be sending.
    ShelfReaderWindow* previous = m_readerWindow;
    m_readerWindow = ShelfReaderWindow::create(m_controller, m_appConfig, m_controller->currentPageStyle());
    if (previous != nullptr) {
        // Closed, or replaced before it was ever used: either way no longer this page's window.
        previous->disconnect(this);
        disconnect(this, nullptr, previous, nullptr);
        previous->deleteLater();
    }
    // Without a new window, runReader and newMind log and open nothing.
    if (m_readerWindow == nullptr) {
        log(QStringLiteral("FileShelfUIService::initReaderWindow no reader window"));
        return;
    }
    // The page owns the window: it goes with the service.
    m_readerWindow->setParent(this);
    connect(m_readerWindow, &ShelfReaderWindow::close, this, &FileShelfUIService::closeReaderWindow);
    connect(m_readerWindow, &ShelfReaderWindow::bookShelf, this, &FileShelfUIService::showMainWindow);
    connect(m_readerWindow, &ShelfReaderWindow::updateRecentReader, this, &FileShelfUIService::saveRecentRead);
    connect(m_readerWindow, &ShelfReaderWindow::updateBookName, this, &FileShelfUIService::updateBookName);
    // Theme changes of the shelf reach the reader window through switchTheme, emitted last in
    // updateStyleSheet.
    connect(this, &FileShelfUIService::switchTheme, m_readerWindow.data(),
            &ShelfReaderWindow::followMainBookShelfTheme);
    m_readerWindow->initTabWidget();
}

// A closed reader window is replaced at once by a fresh one, and the shelf window comes to the
// front.
void FileShelfUIService::closeReaderWindow()
{
    log(QStringLiteral("FileShelfUIService::closeReaderWindow()"));
    initReaderWindow();
    m_controller->activateMainWindow();
}

void FileShelfUIService::showMainWindow()
{
    m_controller->showMainWindow();
}

// Opens a book in the reader window, or hands other files to the desktop.
void FileShelfUIService::runReader(FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    const int type = item->fileType;
    // Types 4 to 7 open in the reader window (4 is the type newMind gives a new map); any other
    // type, e.g. 3 or 8, opens through the desktop when its stored file exists.
    if (type < 4 || type > 7) {
        const QString path = userFilePath(item->bookPath);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            openWithDesktop(item, path);
        } else {
            m_controller->showHintMessage(tr("File not found!!!"));
        }
        return;
    }
    // A second open while one is still running, e.g. from a nested event loop, is logged and
    // dropped.
    const TryLocker readerLock(&m_readerMutex);
    if (!readerLock.isLocked()) {
        log(QStringLiteral("FileShelfUIService::runReader already opening a book"));
        return;
    }
    // isDownLoad 0 means no local copy: the book is not opened.
    if (item->isDownLoad == 0) {
        m_controller->showHintMessage(tr("Book not upload ."));
        return;
    }
    const QString path = userFilePath(item->bookPath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        log(QStringLiteral("file not exist : ") + QString::number(item->bookId));
        // When the cloud has the book, the item and its row are marked not downloaded, so the
        // shelf offers a download; the shelf is rebuilt only when isUpLoad is exactly 1.
        if (item->isUpLoad != 0) {
            // The copy is gone but the cloud still has the book: it can be downloaded again.
            item->isDownLoad = 0;
            BookDatabase database;
            database.updateBookByUserId(item, currentUser()->userId);
        }
        m_controller->showHintMessage(tr("file not exist"));
        if (item->isUpLoad == 1) {
            showUserFileShelf();
        }
        return;
    }
    if (m_readerWindow == nullptr) {
        log(QStringLiteral("FileShelfUIService::runReader no reader window for ") + item->bookName);
        return;
    }
    // The reader shows before the book opens in it, and the shelf window hides last.
    m_readerWindow->showReaderWindow();
    m_readerWindow->openBook(item);
    m_controller->hideMainWindow();
}

void FileShelfUIService::openWithDesktop(FileEntity* item, const QString& path)
{
    // Programs and launchers are never started: the user gets a hint instead.
    if (isProgramOrLauncher(path)) {
        log(QStringLiteral("FileShelfUIService::runReader refused to start a program or launcher : ") + path);
        m_controller->showHintMessage(tr("This file is a program or a launcher; the shelf does not start it."));
        return;
    }
    // A local-file address keeps "#", "?", "%" and blanks of the path as part of the file name.
    const QUrl url = QUrl::fromLocalFile(path);
    if (!DesktopUrlOpener::openUrl(url)) {
        log(QStringLiteral("FileShelfUIService::runReader cannot open ") + item->bookName + QStringLiteral(" : ")
            + path);
    }
}

// Opens a new, empty map in the reader window. Its file is "userId_ms.mindz" and its book id is
// the same millisecond count, so two maps made within one millisecond get the same id and name.
void FileShelfUIService::newMind()
{
    const QString userId = currentUser()->userId;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString name = userId + QStringLiteral("_") + QString::number(now) + QStringLiteral(".mindz");
    // Guests keep -1; users take the selected category, else the default one.
    int categoryId = -1;
    if (!isGuest()) {
        categoryId = m_controller->selectedCategoryId();
        if (categoryId < 0) {
            categoryId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
        }
        // The service files every map of an account under one of its categories: without one known yet (before
        // the first category sync) the saved map could never join the library.
        if (categoryId < 0) {
            m_controller->showHintMessage(tr("please, choose category"));
            return;
        }
    }
    // Checked before the item is made, so no item is left without an owner.
    if (m_readerWindow == nullptr) {
        log(QStringLiteral("FileShelfUIService::newMind no reader window"));
        return;
    }
    // Not in the library until the map is saved: until then the reader window's.
    auto* item = new FileEntity;
    // The reader window owns the item: if the map is never saved, the item goes with the window.
    item->setParent(m_readerWindow);
    item->userId = userId;
    item->bookId = now;
    item->categoryId = categoryId;
    item->bookName = tr("Main Mind");
    // bookFilePath turns the file name into the book folder's relative path, which userFilePath
    // later resolves.
    item->bookPath = bookFilePath(name);
    item->fileType = 4;
    item->isUpLoad = 0;
    item->isDownLoad = 1;
    item->idState = 0;
    item->transferState = 0;
    item->coverStatus = -1;
    item->uploadStage = FileEntity::UploadNone;
    m_readerWindow->showReaderWindow();
    m_readerWindow->openBook(item);
    m_controller->hideMainWindow();
}

// Adding files.

void FileShelfUIService::runMessageBox(const QString& title, const QString& text)
{
    // With a runner installed, the runner gets the box instead of exec(), so no modal loop runs.
    QMessageBox box;
    box.setObjectName(QStringLiteral("shelfMessageBox"));
    box.setWindowTitle(title);
    box.setText(text);
    if (m_runMessageBox) {
        m_runMessageBox(&box);
    } else {
        box.exec();
    }
}

// Starts in the last folder used, or the home folder; any number of existing files may be chosen.
// The folder of the first chosen file is remembered for the next time.
void FileShelfUIService::showFileDialog()
{
    QString start = m_appConfig->lastSelectFilePath();
    if (start.isEmpty()) {
        start = QDir::homePath();
    }
    QFileDialog dialog(nullptr, tr("Add books and files"), start);
    dialog.setObjectName(QStringLiteral("addFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList patterns;
    for (const char* pattern : kAddFilePatterns) {
        patterns << QString::fromLatin1(pattern);
    }
    // One filter: "Books and files (*.txt *.pdf ...)" listing every pattern of kAddFilePatterns.
    dialog.setNameFilter(tr("Books and files") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                         + QStringLiteral(")"));
    QStringList files;
    // A file-dialog runner, when installed, replaces exec() and returns the chosen paths itself.
    if (m_runFileDialog) {
        files = m_runFileDialog(&dialog);
    } else if (dialog.exec() == QDialog::Accepted) {
        files = dialog.selectedFiles();
    }
    // Cancelled or nothing chosen: nothing is remembered or added.
    if (files.isEmpty()) {
        return;
    }
    m_appConfig->setLastSelectFilePath(QFileInfo(files.first()).absolutePath());
    addFilesCommon(files);
}

// checkExistFile filters the paths against the default category and writes a message when it
// refuses some; any message stops the whole add, including the files it let through.
void FileShelfUIService::addFilesCommon(const QStringList& paths)
{
    QString message;
    const int categoryId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
    const QStringList added = checkExistFile(paths, categoryId, message);
    if (!message.isEmpty()) {
        runMessageBox(tr("Reminder"), message + QStringLiteral(" \n "));
        return;
    }
    addBooks(added);
}

// Refused while books are being moved to a new storage folder.
void FileShelfUIService::addBooks(const QStringList& paths)
{
    if (paths.isEmpty() || refuseWhileMoving()) {
        return;
    }
    // A user not logged in may not pass kGuestBookLimit: with 3 books counted and 2 new, 3 - 1 + 2
    // = 4 is compared with the limit.
    if (!m_controller->isLogin() && countGuestBooks() - 1 + paths.size() > kGuestBookLimit) {
        m_controller->showHintMessage(tr("No more books can be added until you register / log in"));
        return;
    }
    // Guest books are added at once through the holder, then the guest shelf is rebuilt and the
    // holder's message, if any, is shown.
    if (isGuest()) {
        BookGuestBookService holder;
        addGuestBooks(&holder, paths);
        showGuestFileShelf();
        if (!holder.message.isEmpty()) {
            m_controller->showHintMessage(holder.message);
        }
        return;
    }
    // The selected category, else the default one; both negative means there is nowhere to file
    // the books.
    int categoryId = m_controller->selectedCategoryId();
    if (categoryId < 0) {
        categoryId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
    }
    if (categoryId < 0) {
        m_controller->showHintMessage(tr("please, choose category"));
        return;
    }
    log(QStringLiteral("FileShelfUIService::addBooks for category ") + QString::number(categoryId));
    addFile(paths, categoryId);
    // The loading animation stays until addBookFinish or addBookFail hides it.
    m_controller->showLoading();
}

// Builds the items for the paths, owned by the current user, and starts the add task with them.
void FileShelfUIService::addFile(const QStringList& paths, int categoryId)
{
    QList<FileEntity*> items;
    makeFileEntityList(paths, &items, currentUser()->userId);
    startFileAdd(items, categoryId);
}

void FileShelfUIService::startFileAdd(const QList<FileEntity*>& items, int categoryId)
{
    User* user = currentUser();
    auto* task = new FileAddService(user->userId, user->userToken, categoryId, items, false);
    // Not auto-deleted: the task object must stay alive after its run, since its queued signals
    // still name it as sender.
    task->setAutoDelete(false);
    // qOverload picks the addBookFinish signal with this argument list out of its overloads.
    connect(task, qOverload<QList<FileEntity*>, QObject*, QString, qlonglong>(&FileAddService::addBookFinish), this,
            &FileShelfUIService::addBookFinish);
    connect(task, &FileAddService::addBookFail, this, &FileShelfUIService::addBookFail);
    m_controller->threadPool()->start(task);
}

// Hides the loading animation, shows any message, starts cover uploads for the new books of type
// 5, updates the category count and shows the books.
void FileShelfUIService::addBookFinish(QList<FileEntity*> items, QObject* context, QString message,
                                       qlonglong serverTime)
{
    Q_UNUSED(context)
    // The server time stays out of "bookLastTimes": only the book sync moves that mark, or the changes other
    // devices made before this add would never be fetched.
    Q_UNUSED(serverTime)
    m_controller->hideLoading();
    if (!message.isEmpty()) {
        m_controller->showHintMessage(message);
    }
    if (items.isEmpty()) {
        return;
    }
    QList<FileEntity*> epubs;
    int categoryId = 0;
    {
        QMutexLocker lock(&libraryMutex);
        // The first item's category is taken as the whole add's category for the count update.
        categoryId = items.first()->categoryId;
        for (FileEntity* item : items) {
            if (item->fileType == 5) {
                epubs << item;
            }
        }
    }
    // Covers go to the page's own upload pool, apart from the controller's pool.
    if (!epubs.isEmpty()) {
        // Nobody waits for these covers: the task frees itself when the last one has reported.
        auto* covers = new CoverUpLoadService(epubs, currentUser()->userToken, &m_uploadPool);
        covers->setAutoDelete(false);
        m_uploadPool.start(covers);
    }
    m_controller->updateCategoryCount(categoryId);
    // With the recent entry selected, the shelf changes to the default category, where the new
    // books can be seen; otherwise the current shelf is rebuilt.
    if (m_controller->selectedCategoryId() == kRecentReadingCategoryId) {
        const int defaultId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
        if (defaultId != -1) {
            showDefaultCategoryBooks();
        }
    } else {
        showUserFileShelf();
    }
}

// Hides the loading animation and shows the task's message.
void FileShelfUIService::addBookFail(QObject* context, QString message)
{
    Q_UNUSED(context)
    m_controller->hideLoading();
    m_controller->showHintMessage(message);
}

// After login, registers the guest's own books in the account's default category.
// m_guestAddRunning keeps a second run from starting until the task answers, in either of its two
// lambdas.
void FileShelfUIService::syncGuestBooks()
{
    const int defaultId = m_userConfig != nullptr ? m_userConfig->defaultCategoryId() : -1;
    if (m_guestAddRunning || defaultId == -1) {
        return;
    }
    QList<FileEntity*> guests;
    {
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* item : guestBookList) {
            // The guest's own books only: preset books (-1000 and below) are not the guest's to register.
            if (item->bookId > BookGuestSyncService::kPresetIdBase) {
                guests << item;
            }
        }
    }
    QList<FileEntity*> collected;
    for (FileEntity* item : guests) {
        QString path;
        {
            QMutexLocker lock(&libraryMutex);
            path = userFilePath(item->bookPath);
        }
        // A book without its stored copy (no digest) cannot be registered.
        const QString md5 = path.isEmpty() ? QString() : fileMd5(path);
        // A book whose digest the account already holds is skipped, so it is not added twice.
        QMutexLocker lock(&libraryMutex);
        if (md5.isEmpty() || userBookMd5Map.contains(md5)) {
            continue;
        }
        // The guest item itself takes the digest and the default category before it is sent.
        item->md5FileName = md5;
        item->categoryId = defaultId;
        collected << item;
    }
    if (collected.isEmpty()) {
        return;
    }
    User* user = currentUser();
    auto* task = new FileAddService(user->userId, user->userToken, defaultId, collected, true);
    task->setAutoDelete(false);
    connect(task, qOverload<QList<FileEntity*>, QObject*, QString, qlonglong>(&FileAddService::addBookFinish), this,
            [this](const QList<FileEntity*>& items, QObject* context, const QString& message, qlonglong) {
                m_guestAddRunning = false;
                addGuestBookFinish(items, context, message);
            });
    connect(task, &FileAddService::addBookFail, this, [this](QObject* context, const QString& message) {
        m_guestAddRunning = false;
        addBookFail(context, message);
    });
    m_guestAddRunning = true;
    m_controller->threadPool()->start(task);
}

void FileShelfUIService::addGuestBookFinish(QList<FileEntity*> items, QObject* context, QString message)
{
    Q_UNUSED(context)
    if (!message.isEmpty()) {
        runMessageBox(tr("Message"), message);
    }
    if (items.isEmpty()) {
        return;
    }
    // The shelf is rebuilt through the controller, which decides what it shows.
    m_controller->showUserFileShelf();
    // The category tree counts the books that joined the account (all in the default category).
    QSet<int> categories;
    QList<FileEntity*> guests;
    {
        QMutexLocker lock(&libraryMutex);
        for (const FileEntity* item : items) {
            categories.insert(item->categoryId);
        }
        guests = guestBookList;
    }
    // Each category that took one of the books gets its count updated once.
    for (int categoryId : qAsConst(categories)) {
        m_controller->updateCategoryCount(categoryId);
    }
    // Every guest book, registered or skipped, leaves the guest rows and the library, and the
    // guest lists are emptied; the items are freed once every view has let go of them.
    BookDatabase database;
    for (FileEntity* item : guests) {
        // The stored copies stay: the user's new books name the same files.
        database.deleteBookByBookId(item, User::NoneLoginUserId);
        takeBookOutOfLibrary(item);
    }
    {
        QMutexLocker lock(&libraryMutex);
        guestBookList.clear();
        guestBookIdMap.clear();
    }
    releaseBooks(guests);
}

// Uploading.

void FileShelfUIService::setTransferState(FileEntity* item, int state)
{
    qint64 bookId = 0;
    {
        QMutexLocker lock(&libraryMutex);
        item->transferState = state;
        bookId = item->bookId;
    }
    m_model->setDataByBookId(bookId, state, FileShelfFilesModel::kTransferStateRole);
}

// Progress is kept in the item's uploadStage field, which holds both stage numbers (uploadStage)
// and percentages (transferPercent).
void FileShelfUIService::setProgress(FileEntity* item, int progress)
{
    qint64 bookId = 0;
    {
        QMutexLocker lock(&libraryMutex);
        item->uploadStage = progress;
        bookId = item->bookId;
    }
    m_model->setDataByBookId(bookId, progress, FileShelfFilesModel::kProgressRole);
}

// Guests are asked to log in; a missing stored file gives a hint. While the user's storage figures
// are both 0 the upload silently does not start.
void FileShelfUIService::upLoad(FileEntity* const item)
{
    if (item == nullptr) {
        return;
    }
    if (isGuest()) {
        m_controller->showHintMessage(tr("Only after registration / login can books be uploaded to the cloud to "
                                         "achieve multi terminal synchronization ."));
        m_controller->showLoginDialog();
        return;
    }
    QString path;
    {
        QMutexLocker lock(&libraryMutex);
        path = userFilePath(item->bookPath);
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_controller->showHintMessage(tr("file not exist"));
        return;
    }
    const User* user = currentUser();
    if (user->usedSize == 0 && user->totalSize == 0) {
        log(QStringLiteral("FileShelfUIService::upLoad no storage figures yet"));
        return;
    }
    startUpload(item);
}

// Starts the upload chain of one item with its storage check.
void FileShelfUIService::startUpload(FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    {
        // The check and the setting of state 2 happen under m_transferMutex together, so two
        // clicks cannot both pass the test.
        QMutexLocker transfer(&m_transferMutex);
        // Waiting (2) counts as running: a second click during the checks would start a second chain.
        if (item->transferState == 3 || item->transferState == 2) {
            log(QStringLiteral("FileShelfUIService::startUpload already uploading ") + QString::number(item->bookId));
            return;
        }
        setTransferState(item, 2);
    }
    // The service's success and both kinds of failure end with its deletion: in uploadFileSuccess,
    // or upLoadFail when failed is true, or by itself otherwise.
    auto* upload = new SingleFileUpLoadService(item, currentUser(), &m_uploadPool);
    connect(upload, &SingleFileUpLoadService::success, this, &FileShelfUIService::uploadFileSuccess);
    connect(upload, &SingleFileUpLoadService::progress, this, &FileShelfUIService::upLoadProgress);
    connect(upload, &SingleFileUpLoadService::fail, this, &FileShelfUIService::upLoadFail);
    connect(upload, &SingleFileUpLoadService::uploadStage, this, &FileShelfUIService::uploadStage);
    upload->checkFileStorageSapce();
}

// Each report sets state 3 and the percent, e.g. 30 of 120 bytes gives 25.
void FileShelfUIService::upLoadProgress(qlonglong done, qlonglong total, FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    setTransferState(item, 3);
    setProgress(item, transferPercent(done, total));
}

// Only the three early stages are shown, each as its own enumerator value in the progress field;
// other stages change nothing.
void FileShelfUIService::uploadStage(FileEntity::UploadStage stage, FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    switch (stage) {
    case FileEntity::UploadStorageCheck:
    case FileEntity::UploadExistenceCheck:
    case FileEntity::UploadTransferStarted:
        setProgress(item, static_cast<int>(stage));
        break;
    default:
        break;
    }
}

// The sending service is deleted later; the item goes back to state 0, the shelf is rebuilt and
// its progress set to 100.
void FileShelfUIService::uploadFileSuccess(FileEntity* item)
{
    if (auto* upload = qobject_cast<SingleFileUpLoadService*>(sender())) {
        upload->deleteLater();
    }
    if (item == nullptr) {
        return;
    }
    setTransferState(item, 0);
    showUserFileShelf();
    setProgress(item, 100);
}

// Progress goes to 100 in both cases. A real failure (failed true) deletes the service, sets state
// 4 and shows its message; otherwise storage was short and the item goes back to state 1.
void FileShelfUIService::upLoadFail(FileEntity* item, bool failed, QString message)
{
    if (item != nullptr) {
        setProgress(item, 100);
    }
    if (failed) {
        if (auto* upload = qobject_cast<SingleFileUpLoadService*>(sender())) {
            upload->deleteLater();
        }
        if (item != nullptr) {
            setTransferState(item, 4);
        }
        m_controller->showHintMessage(message);
        return;
    }
    // Too little space: the service frees itself. The item is local only again, so that it can be uploaded once
    // there is room.
    if (item != nullptr) {
        setTransferState(item, 1);
    }
    m_controller->showHintMessage(tr("There is not enough storage space, please upgrade members or invite friends to "
                                     "sign up for space ."));
}

// Refused for books without a server id (guest books) and for types other than 5. Progress values
// 1, 2, 3 and 5 mark the steps: start, cover read, row written, upload started.
void FileShelfUIService::uploadCover(FileEntity* const item)
{
    if (item == nullptr) {
        return;
    }
    if (item->bookId <= 0) {
        m_controller->showHintMessage(tr("Log in and register before operation."));
        return;
    }
    if (item->fileType != 5) {
        m_controller->showHintMessage(tr("E-Book no cover."));
        return;
    }
    setTransferState(item, 6);
    setProgress(item, 1);
    QString unread;
    QString path;
    {
        QMutexLocker lock(&libraryMutex);
        path = userFilePath(item->bookPath);
    }
    // Reads the book's cover data into the item; the unread text is not used here.
    FileAddService::handleEpub(item, path, unread);
    setProgress(item, 2);
    {
        // The row copy is made under libraryMutex and the database is written from the copy, so
        // the lock is not held during the write.
        const std::unique_ptr<FileEntity> row = [item] {
            QMutexLocker lock(&libraryMutex);
            return bookRowCopy(*item);
        }();
        BookDatabase database;
        database.updateBookByUserId(row.get(), currentUser()->userId);
    }
    setProgress(item, 3);
    // Answers arrive by book id, not by pointer, and go to the three slots below.
    auto* covers = new CoverUpLoadService({item}, currentUser()->userToken, &m_uploadPool);
    covers->setAutoDelete(false);
    connect(covers, &CoverUpLoadService::success, this, &FileShelfUIService::uploadCoverSuccess);
    connect(covers, &CoverUpLoadService::progress, this, &FileShelfUIService::uploadCoverProgress);
    connect(covers, &CoverUpLoadService::fail, this, &FileShelfUIService::uploadCoverFail);
    m_uploadPool.start(covers);
    setProgress(item, 5);
}

// The item is found by id in userBookIdMap: a book that has left the library meanwhile is not
// touched.
void FileShelfUIService::uploadCoverProgress(qlonglong done, qlonglong total, qlonglong bookId)
{
    FileEntity* item = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        item = userBookIdMap.value(bookId, nullptr);
    }
    if (item == nullptr) {
        return;
    }
    setTransferState(item, 3);
    setProgress(item, transferPercent(done, total));
}

// Found by id; the item's state goes back to 0 at 100 percent and the shelf is rebuilt.
void FileShelfUIService::uploadCoverSuccess(qlonglong bookId)
{
    FileEntity* item = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        item = userBookIdMap.value(bookId, nullptr);
    }
    if (item == nullptr) {
        return;
    }
    // The cover is done; the item's own transfer state is no longer "uploading".
    setTransferState(item, 0);
    setProgress(item, 100);
    showUserFileShelf();
}

// The item's state goes back to 0, not to a failed state; the message goes to the controller's
// hint in any case.
void FileShelfUIService::uploadCoverFail(qlonglong bookId, QString message)
{
    FileEntity* item = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        item = userBookIdMap.value(bookId, nullptr);
    }
    if (item != nullptr) {
        setTransferState(item, 0);
        setProgress(item, 100);
    }
    m_controller->showHintMessage(tr("Upload fail: ") + message);
}

// Only a left-button release on the empty-shelf picture is taken; every other event goes on to
// QObject's filter.
bool FileShelfUIService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_emptyShelfLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        checkAddBook();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// A guest at the limit is refused before the dialog opens: with kGuestBookLimit books counted, the
// hint shows instead.
void FileShelfUIService::checkAddBook()
{
    if (isGuest() && countGuestBooks() >= kGuestBookLimit) {
        m_controller->showHintMessage(tr("Sign up / Login to add more books."));
        return;
    }
    showFileDialog();
}

// File operations.

namespace {

// Transfer states of a download: 6 while it starts, 8 while it runs, 7 when it failed.
const int kDownloadRunning = 8;
const int kDownloadStarting = 6;
const int kDownloadFailed = 7;
// Percent values: 100 when a transfer ends, 5 as the least progress shown.
const int kTransferDone = 100;
const int kMinimumPercent = 5;
// How long the delete message and the select reminder stay before they fade.
const int kDeleteMessageMs = 8000;
const int kSelectReminderMs = 3000;
// Copy names are cut to this many characters.
const int kCopyNameLength = 100;

} // namespace

// The list's delete, copy, category, remove, download and rename requests go to the slots below.
void FileShelfUIService::connectFileOperations()
{
    connect(m_listView, &FileShelfFilesListView::deleteFile, this, &FileShelfUIService::deleteFile);
    connect(m_listView, &FileShelfFilesListView::copy, this, &FileShelfUIService::copyFile);
    connect(m_listView, &FileShelfFilesListView::modifyCategory, this, &FileShelfUIService::modifyBookCategory);
    connect(m_listView, &FileShelfFilesListView::multiPlatformDeletion, this, &FileShelfUIService::deleteBook);
    connect(m_listView, &FileShelfFilesListView::delFile, this, &FileShelfUIService::deleteLocalBook);
    connect(m_listView, &FileShelfFilesListView::downLoad, this, &FileShelfUIService::downLoad);
    connect(m_delegate, &FileShelfFileDelegate::titleEditFinished, this, &FileShelfUIService::titleEditFinished);
}

// Every task of the file operations runs on the controller's pool and is not auto-deleted: its
// signals reach the page with a live sender, and each answer slot that frees the task does so with
// deleteLater.
void FileShelfUIService::startTask(QRunnable* task)
{
    task->setAutoDelete(false);
    m_controller->threadPool()->start(task);
}

// Closing the box without a button leaves clickedButton() null, which counts as no; only Yes
// confirms. A runner need not return anything, only press a button.
bool FileShelfUIService::confirmDelete()
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("deleteConfirmBox"));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(tr("Delete file"));
    box.setText(tr("Do you really delete it ?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setFixedSize(box.sizeHint());
    if (m_runMessageBox) {
        m_runMessageBox(&box);
    } else {
        box.exec();
    }
    return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Yes);
}

// State and progress together; the state part is set under libraryMutex, the progress through
// setProgress.
void FileShelfUIService::setTransfer(FileEntity* item, int transferState, int progress)
{
    {
        QMutexLocker lock(&libraryMutex);
        item->transferState = transferState;
    }
    m_model->setDataByBookId(item->bookId, transferState, FileShelfFilesModel::kTransferStateRole);
    setProgress(item, progress);
}

// total 0 or less gives 5. Otherwise the share is clamped to 5..100: 50 of 200 gives 25, 0 of 200
// gives 5, 300 of 200 gives 100.
int FileShelfUIService::transferPercent(qint64 done, qint64 total)
{
    if (total <= 0) {
        return kMinimumPercent;
    }
    const float share = static_cast<float>(done) / static_cast<float>(total) * 100.0F;
    return qBound(kMinimumPercent, static_cast<int>(share), 100);
}

// Renaming.

void FileShelfUIService::titleEditFinished(FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    // The focus going back to the list closes the editor, which writes its text into the item's name.
    m_listView->setFocus();
    const QModelIndex index = m_listView->currentIndex();
    if (QWidget* editor = m_listView->indexWidget(index)) {
        emit m_delegate->commitData(editor);
        emit m_delegate->closeEditor(editor);
    }
    // Line breaks typed into the editor are removed before the name is stored and sent.
    item->bookName.remove(QLatin1Char('\n'));
    updateFileName(item);
}

// Server books are renamed by a task; a book without a server id only has its row changed.
void FileShelfUIService::updateFileName(FileEntity* item)
{
    if (item == nullptr) {
        return;
    }
    if (item->bookId <= 0) {
        // The server does not know a guest's book: only its row takes the name.
        BookDatabase().updateBookByUserId(item, currentUser()->userId);
        return;
    }
    // The task's answers only show a hint; the item already carries the new name.
    auto* task = new BookEditService(currentUser()->userToken, item->bookName, item);
    connect(task, &BookEditService::finish, this, &FileShelfUIService::updateFileFinish);
    connect(task, &BookEditService::fail, this, &FileShelfUIService::updateFileFail);
    startTask(task);
}

// The shelf is rebuilt before the rename is sent.
void FileShelfUIService::showAndUpdateFileName(FileEntity* item)
{
    showUserFileShelf();
    updateFileName(item);
}

void FileShelfUIService::updateFileFinish()
{
    m_controller->showHintMessage(tr("BookName modify finish"));
}

void FileShelfUIService::updateFileFail(const QString& message)
{
    m_controller->hideLoading();
    m_controller->showHintMessage(message);
}

// Copying.

QString FileShelfUIService::copyFileName(const QString& bookName)
{
    QString name;
    for (const QChar c : bookName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format) {
            continue;
        }
        name += c;
    }
    // One replace pass is not enough: "..." becomes "..", which needs a second pass.
    while (name.contains(QLatin1String(".."))) {
        name.replace(QLatin1String(".."), QLatin1String("."));
    }
    name = name.trimmed().left(kCopyNameLength);
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    return name.isEmpty() ? QStringLiteral("book") : name;
}

// Puts a copy named after the title, in the book folder, on the clipboard as a file address; an
// existing file of that name is reused. Without a usable copy, the stored file itself goes on the
// clipboard.
void FileShelfUIService::copyFile(FileEntity* const item)
{
    if (item == nullptr) {
        return;
    }
    const QString stored = userFilePath(item->bookPath);
    QString chosen = stored;
    if (!stored.isEmpty() && QFile::exists(stored)) {
        // Titles come from books and from the server: the copy's name may not leave the book folder.
        const QString name = copyFileName(item->bookName) + QLatin1Char('.') + QFileInfo(stored).suffix();
        const QString copy = userFilePath(bookFilePath(name));
        // The copy is accepted only when it lands in the stored file's own folder.
        const bool inFolder = !copy.isEmpty() && QFileInfo(copy).absolutePath() == QFileInfo(stored).absolutePath();
        if (inFolder && (QFile::exists(copy) || QFile::copy(stored, copy))) {
            chosen = copy;
        } else {
            log(QStringLiteral("copy faile......"));
        }
    }
    // The clipboard takes the mime data; the message box then confirms the copy.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(chosen)});
    QApplication::clipboard()->setMimeData(data);
    runMessageBox(tr("Copy"), tr("The file has been copied and can be pasted anywhere."));
}

// Category changes are made by dragging the book onto a category; this only says so.
void FileShelfUIService::modifyBookCategory()
{
    m_controller->showHintMessage(tr("Drag e-book to category"));
}

// Deleting.

void FileShelfUIService::deleteFile(qlonglong bookId)
{
    FileEntity* item = nullptr;
    {
        QMutexLocker lock(&libraryMutex);
        item = FileShelfItemMap.value(bookId, nullptr);
    }
    if (item != nullptr) {
        deleteBook(item);
    }
}

// Asks first; then books without a server id are refused, since the server does not know them.
void FileShelfUIService::deleteBook(FileEntity* const item)
{
    if (item == nullptr || !confirmDelete()) {
        return;
    }
    if (item->bookId <= 0) {
        m_controller->showHintMessage(tr("Log in and register before operation."));
        return;
    }
    // The one-item list is handed to the task; deleteBookFinish or deleteBookFail frees it.
    auto* task = new BookDeleteService(currentUser(), new QList<FileEntity*> {item});
    connect(task, &BookDeleteService::deleteBookFinish, this, &FileShelfUIService::deleteBookFinish);
    connect(task, &BookDeleteService::deleteBookFail, this, &FileShelfUIService::deleteBookFail);
    startTask(task);
    m_controller->showLoading();
}

// Removes the local copy of a book; refusing the question shows the shelf again.
void FileShelfUIService::deleteLocalBook(FileEntity* const item)
{
    if (item == nullptr) {
        return;
    }
    if (!confirmDelete()) {
        // The icon's menu took the icon off the shelf before asking: the shelf shows it again.
        showUserFileShelf();
        return;
    }
    if (item->bookId > 0) {
        auto* task = new BookDeleteLocalService(currentUser(), item, m_controller->threadPool());
        connect(task, &BookDeleteLocalService::deleteLocalBookFinish, this, &FileShelfUIService::deleteLocalBookFinish);
        connect(task, &BookDeleteLocalService::deleteLocalBookFail, this, &FileShelfUIService::deleteLocalBookFail);
        startTask(task);
        m_controller->showLoading();
        return;
    }
    // A guest's item: the library deletes it once the shelf and the reader window have let go of it.
    ::deleteLocalBook(item);
    showGuestFileShelf();
}

// Collects the selected items of the current list (the recent list for a negative id) under
// libraryMutex and deletes them from every device.
void FileShelfUIService::batchDelete()
{
    auto* items = new QList<FileEntity*>;
    {
        QMutexLocker lock(&libraryMutex);
        const int categoryId = m_controller->selectedCategoryId();
        const QList<FileEntity*>* list
            = categoryId < 0 ? m_controller->recentReadList() : FileEBookCategoryGroupMap.value(categoryId, nullptr);
        if (list != nullptr) {
            for (FileEntity* item : *list) {
                if (item->selected) {
                    items->append(item);
                }
            }
        }
    }
    // Nothing selected: the list is freed here and a reminder shows for three seconds.
    if (items->isEmpty()) {
        delete items;
        setInformationText(tr("Please, Selecting will delete file"));
        startInformationTimer(kSelectReminderMs);
        return;
    }
    auto* task = new BookDeleteService(currentUser(), items);
    connect(task, &BookDeleteService::deleteBookFinish, this, &FileShelfUIService::deleteBookFinish);
    connect(task, &BookDeleteService::deleteBookFail, this, &FileShelfUIService::deleteBookFail);
    startTask(task);
}

// Takes ownership of the list, not of the items: each item leaves the recent list, the first
// item's category gets its count, and the shelf is rebuilt before the items are released.
void FileShelfUIService::deleteBookFinish(QList<FileEntity*>* items)
{
    m_controller->hideLoading();
    const std::unique_ptr<QList<FileEntity*>> owned(items);
    for (FileEntity* item : *items) {
        m_controller->removeRecentRead(item);
    }
    if (!items->isEmpty()) {
        m_controller->updateCategoryCount(items->first()->categoryId);
    }
    m_controller->updateRecentReadingCount();
    showUserFileShelf();
    setInformationText(tr("delete success"));
    startInformationTimer(kDeleteMessageMs);
    // They have left the library; freed once every view has let go of them.
    releaseBooks(*items);
}

// The items stay in the library; only the list is freed, and the reason shows for eight seconds.
void FileShelfUIService::deleteBookFail(QList<FileEntity*>* items, const QString& message)
{
    delete items;
    // The loading animation of a single delete must not stay.
    m_controller->hideLoading();
    setInformationText(tr("delete fail") + QStringLiteral(" : ") + message);
    startInformationTimer(kDeleteMessageMs);
}

// A book still in userBookList keeps its place in the library, with only its local copy gone; any
// other book is counted out and released.
void FileShelfUIService::deleteLocalBookFinish(FileEntity* item)
{
    if (QObject* task = sender()) {
        task->deleteLater();
    }
    m_controller->hideLoading();
    m_controller->removeRecentRead(item);
    bool inLibrary = false;
    {
        QMutexLocker lock(&libraryMutex);
        inLibrary = userBookList.contains(item);
    }
    showUserFileShelf();
    if (!inLibrary) {
        // A book that was never uploaded is gone altogether.
        m_controller->updateCategoryCount(item->categoryId);
        m_controller->updateRecentReadingCount();
        releaseBooks({item});
    }
}

// Deletes the sending task when it is a BookDeleteLocalService, then shows its message.
void FileShelfUIService::deleteLocalBookFail(FileEntity* item, const QString& message)
{
    Q_UNUSED(item)
    if (qobject_cast<BookDeleteLocalService*>(sender()) != nullptr) {
        sender()->deleteLater();
    }
    m_controller->hideLoading();
    m_controller->showHintMessage(message);
}

// Downloading.

bool FileShelfUIService::refuseWhileMoving()
{
    if (!CopyUserDataService::isMoveRunning()) {
        return false;
    }
    m_controller->showHintMessage(
        tr("The books are being moved to the new storage folder; please add or download books when it has finished."));
    return true;
}

// Starts one download per item on the controller's pool, marking it state 6 at 5 percent first.
void FileShelfUIService::downLoad(FileEntity* const item)
{
    if (item == nullptr || refuseWhileMoving()) {
        return;
    }
    {
        // The check and the mark happen together under m_transferMutex, so a double-click starts
        // at most one download.
        const QMutexLocker lock(&m_transferMutex);
        // A second click (a double-click) while the first download starts or runs adds nothing: two downloads
        // into one file would fail each other.
        if (item->transferState == kDownloadStarting || item->transferState == kDownloadRunning) {
            return;
        }
        setTransfer(item, kDownloadStarting, kMinimumPercent);
    }
    auto* task = new BookDownLoadService(item);
    connect(task, &BookDownLoadService::downLoadProgress, this, &FileShelfUIService::downLoadProgress);
    connect(task, &BookDownLoadService::downLoadSuccess, this, &FileShelfUIService::downLoadSuccess);
    connect(task, &BookDownLoadService::downLoadFail, this, &FileShelfUIService::downLoadFail);
    startTask(task);
}

// A null item is gone; when the sender is a download task, the item is gone also when it is not
// that task's book.
bool FileShelfUIService::isDownloadedBookGone(FileEntity* item) const
{
    // A report sent before its book left the library carries a pointer that may be freed by now.
    const auto* task = qobject_cast<const BookDownLoadService*>(sender());
    return item == nullptr || (task != nullptr && task->book() != item);
}

// Each report marks the item state 8 with its percent, e.g. 45 of 90 gives 50.
void FileShelfUIService::downLoadProgress(qlonglong done, qlonglong total, FileEntity* item)
{
    if (isDownloadedBookGone(item)) {
        return;
    }
    setTransfer(item, kDownloadRunning, transferPercent(done, total));
}

// The task is deleted later in both branches; a living item goes back to state 0 at 100 and the
// shelf is rebuilt.
void FileShelfUIService::downLoadSuccess(FileEntity* item)
{
    if (isDownloadedBookGone(item)) {
        if (QObject* task = sender()) {
            task->deleteLater();
        }
        return;
    }
    setTransfer(item, 0, kTransferDone);
    showUserFileShelf();
    if (QObject* task = sender()) {
        task->deleteLater();
    }
}

// The partial file is removed first, even when the item is gone, since its path comes with the
// signal and needs no item.
void FileShelfUIService::downLoadFail(FileEntity* item, const QString& reason, const QString& relativePath)
{
    // Only the unfinished part is removed: the file itself may be an older local copy (a mind map is always
    // fetched again), and a failed download leaves it as it was.
    const QString target = relativePath.isEmpty() ? QString() : userFilePath(relativePath);
    if (!target.isEmpty() && QFile::exists(HttpFileDownLoad::partialPathOf(target))) {
        QFile::remove(HttpFileDownLoad::partialPathOf(target));
    }
    if (isDownloadedBookGone(item)) {
        if (QObject* task = sender()) {
            task->deleteLater();
        }
        return;
    }
    // The item shows state 7 at 100 percent, and the hint names the book and the reason.
    setTransfer(item, kDownloadFailed, kTransferDone);
    m_controller->showHintMessage(item->bookName + QStringLiteral("  ") + tr("Download failed")
                                  + QStringLiteral(" ,\n ") + tr("Reason") + QStringLiteral(" : ") + reason);
    if (QObject* task = sender()) {
        task->deleteLater();
    }
}
