/*
 * Builds and runs the settings, help, user-information and invitation dialogs as modal windows,
 * and carries out what their controls ask for. Every dialog starts from the same frameless,
 * shadowed panel made by createDialog, usually with a title row. Small widget factories fill it,
 * taking the font family from the configuration and the colours from the current page style.
 * runDialog then blocks until the dialog closes and deletes it. Slots write changed settings to
 * the configuration and pass them to the main window through the controller. Longer jobs (cache
 * size, moving the storage folder, the typeface list, the sign-in report) answer through signals
 * connected to slots here, which update the dialog widgets kept in members.
 */
#include "VidivuVO/ui/InfoUIService.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include "VidivuVO/service/AppVersion.h"
#include "VidivuVO/service/BookDownLoadService.h"
#include "VidivuVO/service/CalcDirSizeThread.h"
#include "VidivuVO/service/CopyUserDataService.h"
#include "VidivuVO/service/ReportUserService.h"
#include "VidivuVO/service/TypeFace.h"
#include "VidivuVO/service/UserTypeFaceService.h"
#include "VidivuVO/ui/InvitePoster.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileCommonService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/PixmapService.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

// Q_INIT_RESOURCE must be used at global scope: the dialogs' pictures live in a static library.
static void initInfoResources()
{
    Q_INIT_RESOURCE(lumivel_ui);
}

namespace {

// Every picture icon() names is looked up under this resource folder; theme-dependent files add
// the page style's key and ".svg" to a base name.
const char* const kIconFolder = ":/newbookshelf/newbookshelf/";
const char* const kDefaultHead = ":/head/newbookshelf/head/b_1.svg";
const char* const kPosterBackground = ":/reader/reader/invt.png";
const char* const kShadowColor = "#414141";
// Blur radius and colour passed to addShadow around each dialog's panel; the panel sits inside the
// dialog's margins so the shadow has room to show.
const int kShadowBlur = 20;
const int kRowSpacing = 8;
const int kLabelWidth = 100;
const int kSettingRowHeight = 50;
// The help and user-information dialogs are fixed at this size, with the panel placed by hand: 5
// px from the left, top and right edges and 10 px from the bottom (350 - 345, 450 - 440).
const QSize kInfoDialogSize(350, 450);
const QRect kInfoPanelGeometry(5, 5, 340, 435);
const int kInfoRowWidth = 310;
// updateStorageBar switches the bar to the warning look when less than this many megabytes of
// cloud space remain.
const int kLowSpaceMegabytes = 100;
// A support column: the picture with room for its caption.
const int kSupportColumnWidth = 135;

// Filled with six arguments: %1 the corner radius, %2 the entries' text colour, %3 and %4 the
// selected entry's background and text, %5 and %6 the hovered entry's background and text.
const char* const kComboStyle
    = "QComboBox { background:#FFFBF0; border:1px solid #A9A9A8; border-radius:%1px; color:#454545; padding:3px; }"
      "            QComboBox::drop-down { width:15px; border:none;}"
      "            QComboBox::down-arrow { image:url(:/newbookshelf/newbookshelf/green_arrow_down.svg); height:10px;"
      " width:10px;}"
      "            QComboBox QAbstractItemView {  border-radius:0px; min-height:500px; }"
      "            QListView::item { padding-left:10px; color:%2; border-radius:0px; }"
      "            QListView::item:selected { background:%3; color:%4;  }"
      "            QListView::item:hover{ background:%5; color:%6;  }";
// %1 is the scroll bar width in pixels and %2 the handle colour; the bar's ends and tracks stay
// transparent.
const char* const kComboScrollStyle = " QScrollBar:vertical {  background:transparent;  width: %1px; }"
                                      "            QScrollBar::handle:vertical {  background:%2; border-radius:0px; }"
                                      "            QScrollBar::add-line:vertical { background-color:transparent; }"
                                      "            QScrollBar::sub-line:vertical { background-color:transparent; }"
                                      "            QScrollBar::add-page:vertical { background-color:transparent; }"
                                      "            QScrollBar::sub-page:vertical { background-color:transparent;}";
// %1 is the corner radius, as in the path field's style below.
const char* const kSpinStyle = "QSpinBox { background:#FFFBF0; border:1px solid #A8A8A8; border-radius:%1px; }"
                               "            QSpinBox::up-button      { "
                               "image:url(:/newbookshelf/newbookshelf/green_arrow_up.svg);    padding:1px; }"
                               "             QSpinBox::down-button    { "
                               "image:url(:/newbookshelf/newbookshelf/green_arrow_down.svg);  padding:1px; } ";
const char* const kPathEditStyle
    = " QLineEdit { background:#FFFBF0; color:#454545; border:1px solid #A8A8A8; border-radius:%1px; }";
// %1 is the frame's corner radius, %2 its border colour and %3 the filled part's radius;
// kStorageBarStyle takes the same three values in a different order.
const char* const kCopyProgressStyle
    = "QProgressBar { background:#FAFAFA; border-radius:%1px; border: 1px solid %2; padding:1px; color:#313131;"
      " text-align:center; }"
      "            QProgressBar::chunk { background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,stop:0 "
      "#2F8F60,stop:1"
      " #7BBE41); border-radius:%3px; }";
// Placeholders here run %1 frame radius, %2 chunk radius, %3 border colour, so updateStorageBar
// passes the two radii first and the accent colour last.
const char* const kStorageBarStyle
    = "QProgressBar { background:#FAFAFA; border-radius:%1px; border: 1px solid %3;"
      "                     padding:1px; color:#313131; text-align:center; }"
      "                     QProgressBar::chunk { background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,stop:0"
      " #2F8F60,stop:1 #7BBE41);"
      "                                            border-radius:%2px; }";
// Used instead of kStorageBarStyle once free space falls below kLowSpaceMegabytes; it takes no
// arguments and paints the filled part red.
const char* const kLowStorageStyle
    = "QProgressBar{ border: none; color:black; text-align:center; background:rgb(a0, a0, a0);}"
      "QProgressBar::chunk { border: none; background: rgb(255, 00, 00);}";
// %1 background, %2 corner radius, %3 text colour; createAccentButton fills them with the style's
// accent colour, 0 and the accent text colour.
const char* const kAccentButtonStyle = "QPushButton { background:%1; border-radius:%2px; color: %3; }";
const char* const kGuestButtonStyle = "QPushButton { background:#E1E1E1; }";

// Full resource path of a picture; for example, icon("sign.svg") gives
// ":/newbookshelf/newbookshelf/sign.svg".
QString icon(const char* name)
{
    return QString::fromLatin1(kIconFolder) + QString::fromLatin1(name);
}

// `size`, widened when the button's text in its font needs more room (translations are longer than the texts the
// sizes were made for).
QSize fittedSize(const QPushButton* button, const QSize& size)
{
    // The height is kept. For example, a 90 x 20 size with a text 100 px wide gives 112 x 20 (text
    // plus 12), while a text 60 px wide keeps 90 x 20.
    return QSize(qMax(size.width(), button->fontMetrics().horizontalAdvance(button->text()) + 12), size.height());
}

} // namespace

// The typeface service is owned through its parent and shares the controller's thread pool. The
// two callables hold the two blocking calls the dialogs need, running a dialog and asking for a
// folder. runDialog and showSelectedPathDialog go through them, so replacing the callables changes
// how dialogs run without touching the builders.
InfoUIService::InfoUIService(User* user, AppConfigService* config, MainWindowHandler* controller, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_config(config)
    , m_controller(controller)
    , m_typeFaceService(new UserTypeFaceService(user->userId, controller->threadPool(), this))
    , m_runDialog([](QDialog* dialog) { dialog->exec(); })
    , m_chooseDirectory([](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    })
{
    // Both resource sets are registered before any dialog is built, since every picture below is
    // loaded by its resource path.
    initInfoResources();
    initCommonUiResources();
    // The font box in the settings dialog is filled only when the typeface service reports it has
    // finished, not when the dialog is built.
    connect(m_typeFaceService, &UserTypeFaceService::finish, this, &InfoUIService::initFontCombBox);
}

InfoUIService::~InfoUIService() = default;

// ---- Helpers ----------------------------------------------------------------------------------------------------

PageStyle* InfoUIService::style() const
{
    // Asked for anew on each call, so a dialog is built in the page style current when it opens; a
    // dialog that is already open keeps its colours.
    return m_controller->currentPageStyle();
}

QString InfoUIService::fontFamily() const
{
    return m_config->fontFamily();
}

bool InfoUIService::isGuest() const
{
    return m_user->userId == User::NoneLoginUserId;
}

// Returns a dialog owned by the main window and, through `panel`, the rounded panel inside it; the
// caller must place the panel (by a layout or a fixed geometry) and fill it. The dialog is
// frameless with a translucent background, so what shows is the panel and its shadow. `bandHeight`
// is handed to the window service along with the dialog, and each caller passes the height of its
// title row.
QDialog* InfoUIService::createDialog(QWidget** panel, int bandHeight)
{
    const PageStyle& theme = *style();
    auto* dialog = new QDialog(m_controller->mainWindow());
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);
    new WindowCommonService(dialog, bandHeight, 3, true, false, dialog->size(), dialog);

    auto* inner = new QWidget(dialog);
    inner->setObjectName(QStringLiteral("infoPanel"));
    inner->setAttribute(Qt::WA_StyledBackground, true);
    inner->setStyleSheet(QStringLiteral("QWidget { background: ") + theme.popupBackgroundColor
                         + QStringLiteral("; border-radius:8px; }"));
    addShadow(kShadowBlur, QColor(QString::fromLatin1(kShadowColor)), inner);
    *panel = inner;
    return dialog;
}

// The title label is named "dialogTitle" so callers can find it again with findChild, to restyle
// it or add it to a font list. The close icon accepts `dialog`, which ends its exec() in
// runDialog; its picture file is chosen by the style's key.
QWidget* InfoUIService::createHeader(QDialog* dialog, QWidget* parent, const QString& title, const QFont& font,
                                     int height)
{
    const PageStyle& theme = *style();
    auto* header = new QWidget(parent);
    header->setFixedHeight(height);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    auto* label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: ") + theme.menuTextColor + QStringLiteral("; } "));
    const QString closeFile = icon("close_") + theme.key + QStringLiteral(".svg");
    auto* close = new SvgWidget(QVariant(), closeFile, closeFile, header);
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setFixedSize(15, 15);
    connect(close, qOverload<>(&SvgWidget::clicked), dialog, &QDialog::accept);
    // As wide as the close icon, so that the title stays in the middle.
    layout->addSpacing(15);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

// The label takes the configured family and the current style's text colour. The colour is set by
// style sheet, so a later style sheet on the label replaces it, as the user-information dialog
// does.
QLabel* InfoUIService::createLabel(const QString& text, int pointSize, bool bold, QWidget* parent) const
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setFamily(fontFamily());
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: ") + style()->menuTextColor + QStringLiteral("; } "));
    return label;
}

// Square-cornered button in the accent colours, sized by fittedSize so that a long text widens it
// but never narrows it below `size`.
QPushButton* InfoUIService::createAccentButton(const QString& text, const QSize& size, int pointSize,
                                               QWidget* parent) const
{
    const PageStyle& theme = *style();
    auto* button = new QPushButton(text, parent);
    QFont font = button->font();
    font.setFamily(fontFamily());
    font.setPointSize(pointSize);
    button->setFont(font);
    button->setFixedSize(fittedSize(button, size));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QString::fromLatin1(kAccentButtonStyle).arg(theme.selectedColor, QStringLiteral("0"), theme.selectedTextColor));
    return button;
}

// Blocks in m_runDialog until the dialog closes. While it runs, m_dialog lets slots reach the open
// dialog to close it or to parent a folder chooser. Afterwards m_dialog is null again and the
// dialog is deleted along with every widget in it.
void InfoUIService::runDialog(QDialog* dialog)
{
    m_dialog = dialog;
    m_runDialog(dialog);
    m_dialog = nullptr;
    delete dialog;
}

// Changes only the family; each widget keeps its size and weight. Null entries, such as a cleared
// QPointer or a findChild that found nothing, are skipped.
void InfoUIService::applyFont(const QList<QWidget*>& widgets, const QString& family)
{
    for (QWidget* widget : widgets) {
        if (widget == nullptr) {
            continue;
        }
        QFont font = widget->font();
        font.setFamily(family);
        widget->setFont(font);
    }
}

void InfoUIService::openWebPage(const QString& page)
{
    // `page` is appended to the site address as it stands, so it must begin with "/", as every
    // caller's does.
    DesktopUrlOpener::openUrl(QUrl(WebServiceConfig::webSiteUrl() + page));
}

// ---- Settings dialog -----------------------------------------------------------------------------------------

QString InfoUIService::cachePath() const
{
    // The book data folder under the current storage location. Both parts are read on each call,
    // so the path follows a storage move.
    return AppConfigService::storageLocation() + QStringLiteral("/") + AppConfigService::bookDataPath();
}

// Counts the folder on the controller's pool. Each call starts a new count, and each result that
// arrives overwrites the label, so the count that finishes last is shown.
void InfoUIService::startCacheSize()
{
    auto* count = new CalcDirSizeThread(cachePath());
    connect(count, &CalcDirSizeThread::finishDirSize, this, &InfoUIService::finishDirSize);
    m_controller->threadPool()->start(count);
}

// Whole units only, cut down by integer division: 1023 gives "1023 B", 1536 gives "1 K" and
// 5,000,000 gives "4 M" (4.77 rounded down).
QString InfoUIService::cacheSizeText(quint64 bytes)
{
    const quint64 kilo = quint64(1) << 10;
    const quint64 mega = quint64(1) << 20;
    const quint64 giga = quint64(1) << 30;
    if (bytes < kilo) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < mega) {
        return QString::number(bytes / kilo) + QStringLiteral(" K");
    }
    if (bytes < giga) {
        return QString::number(bytes / mega) + QStringLiteral(" M");
    }
    return QString::number(bytes / giga) + QStringLiteral(" G");
}

void InfoUIService::finishDirSize(quint64 size)
{
    if (m_cacheSize) {
        m_cacheSize->setText(cacheSizeText(size));
    }
}

// The folder is cleared before the hint and the recount, so the label then shows the size left
// after clearing.
void InfoUIService::clearCache()
{
    const QString path = cachePath();
    qDebug().noquote() << "clearCache path : " + path;
    FileCommonService::clearDir(path);
    m_controller->showHintMessage(tr("ClearFinish"));
    startCacheSize();
}

void InfoUIService::appendCopyMessage(const QString& message)
{
    if (m_copyStatus) {
        // One line per step without a blank first line, so that the last one ("Copy success") is not cut off.
        const QString before = m_copyStatus->text();
        m_copyStatus->setText(before.isEmpty() ? message : before + QStringLiteral("\n") + message);
    }
}

// Only these widgets follow a font change; the font box, the width box and the cache row keep the
// family they were built with.
void InfoUIService::applySettingFont(const QString& family)
{
    applyFont({m_settingTitle, m_fontLabel, m_scrollLabel, m_scrollShowLabel, m_currentPathTitle, m_changePathTitle,
               m_currentPath, m_pathEdit, m_copyStatus, m_choosePath, m_runCopy},
              family);
}

// Builds the settings dialog from top to bottom (font, scroll bars, storage location and its move,
// cache) and blocks until it closes. Each control writes its setting as soon as it changes; there
// is no OK or Cancel. Work started here reports back later: the typeface list fills the font box,
// and the cache count fills the size label.
void InfoUIService::showSettingDialog()
{
    const PageStyle& theme = *style();
    QWidget* panel = nullptr;
    // A band height of 40, the same as the title row below.
    QDialog* dialog = createDialog(&panel, 40);
    dialog->setObjectName(QStringLiteral("settingDialog"));
    dialog->setMinimumSize(350, 480);
    auto* outer = new QGridLayout(dialog);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(15, 5, 15, 5);
    layout->setSpacing(10);

    QFont titleFont;
    titleFont.setFamily(fontFamily());
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    QWidget* header = createHeader(dialog, panel, tr("SETTING"), titleFont, 40);
    // Kept so applySettingFont can refont the title.
    m_settingTitle = header->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    layout->addWidget(header);

    // Each call adds a row to the panel, so rows appear in the order they are built; a height of 0
    // leaves the row's height to its contents.
    const auto newRow = [&](int height) {
        auto* row = new QWidget(panel);
        if (height > 0) {
            row->setFixedHeight(height);
        }
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(kRowSpacing);
        layout->addWidget(row);
        return rowLayout;
    };
    // Every row label is 100 px wide and wraps, so a long translation takes more lines instead of
    // pushing its field to the right, and the fields of all rows start at the same x.
    const auto rowLabel = [&](const QString& text, QWidget* parent) {
        QLabel* label = createLabel(text + QStringLiteral(":"), 11, false, parent);
        label->setFixedWidth(kLabelWidth);
        label->setWordWrap(true);
        return label;
    };

    // The entry fields show their texts at 10 pt.
    QFont editFont;
    editFont.setFamily(fontFamily());
    editFont.setPointSize(10);

    // Interface font.
    QHBoxLayout* fontRow = newRow(kSettingRowHeight);
    m_fontLabel = rowLabel(tr("Font settings"), panel);
    m_fontBox = new QComboBox(panel);
    m_fontBox->setObjectName(QStringLiteral("fontBox"));
    m_fontBox->setFixedWidth(240);
    m_fontBox->setStyleSheet(QString::fromLatin1(kComboStyle)
                                 .arg(QStringLiteral("0"), theme.menuTextColor, theme.selectedColor,
                                      theme.selectedTextColor, theme.selectedColor, theme.selectedTextColor));
    // A separate QListView, so the style sheet's QListView item rules apply to the entries and its
    // scroll bar can follow the configured width.
    auto* fontList = new QListView(m_fontBox);
    fontList->setStyleSheet(QStringLiteral("QListView { min-height:500px;  }"));
    fontList->verticalScrollBar()->setStyleSheet(
        QString::fromLatin1(kComboScrollStyle).arg(QString::number(m_config->scrollBarWidth()), theme.selectedColor));
    m_fontBox->setView(fontList);
    m_fontBox->setFont(editFont);
    fontRow->addWidget(m_fontLabel);
    fontRow->addWidget(m_fontBox);
    fontRow->addStretch();

    // Scroll bars.
    QHBoxLayout* scrollRow = newRow(kSettingRowHeight);
    m_scrollLabel = rowLabel(tr("Scrollbar width"), panel);
    m_scrollWidth = new QSpinBox(panel);
    m_scrollWidth->setObjectName(QStringLiteral("scrollBarWidth"));
    m_scrollWidth->setFixedWidth(50);
    m_scrollWidth->setSuffix(QStringLiteral("px"));
    m_scrollWidth->setRange(0, 99);
    // Set before the valueChanged connection below, so filling in the stored value neither writes
    // it back nor restyles the scroll bars.
    m_scrollWidth->setValue(m_config->scrollBarWidth());
    m_scrollWidth->setStyleSheet(QString::fromLatin1(kSpinStyle).arg(QStringLiteral("0")));
    m_scrollWidth->setFont(editFont);
    connect(m_scrollWidth, qOverload<int>(&QSpinBox::valueChanged), this, &InfoUIService::scrollBarWidthValueChanged);
    m_scrollShow = new QCheckBox(panel);
    m_scrollShow->setObjectName(QStringLiteral("scrollBarShow"));
    // Likewise set before its stateChanged connection.
    m_scrollShow->setChecked(m_config->scrollBarIsShow());
    m_scrollShow->setCursor(Qt::PointingHandCursor);
    // The box in the accent colour, visible on the day and the night background alike.
    m_scrollShow->setStyleSheet(QStringLiteral("QCheckBox::indicator { width:12px; height:12px; background:#FFFBF0;"
                                               " border:1px solid %1; } QCheckBox::indicator:checked {"
                                               " background:%1; }")
                                    .arg(theme.selectedColor));
    connect(m_scrollShow, &QCheckBox::stateChanged, this, &InfoUIService::stateChanged);
    m_scrollShowLabel = createLabel(tr("ScrollbarIsShow"), 11, false, panel);
    scrollRow->addWidget(m_scrollLabel);
    scrollRow->addWidget(m_scrollWidth);
    scrollRow->addSpacing(10);
    scrollRow->addWidget(m_scrollShow);
    scrollRow->addWidget(m_scrollShowLabel);
    scrollRow->addStretch();

    // The storage location.
    QHBoxLayout* currentRow = newRow(kSettingRowHeight);
    m_currentPathTitle = rowLabel(tr("CurrentStorageLocation"), panel);
    // Shows the storage location as it is when the dialog is built; copyStepFinished updates it
    // after a move.
    m_currentPath = createLabel(AppConfigService::storageLocation(), 11, false, panel);
    m_currentPath->setObjectName(QStringLiteral("currentPath"));
    m_currentPath->setWordWrap(true);
    currentRow->addWidget(m_currentPathTitle);
    currentRow->addWidget(m_currentPath, 1);

    QHBoxLayout* changeRow = newRow(0);
    m_changePathTitle = rowLabel(tr("Change storage location"), panel);
    m_pathEdit = new QLineEdit(panel);
    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathEdit->setFixedHeight(24);
    m_pathEdit->setFont(editFont);
    m_pathEdit->setStyleSheet(QString::fromLatin1(kPathEditStyle).arg(QStringLiteral("0")));
    changeRow->addWidget(m_changePathTitle);
    changeRow->addWidget(m_pathEdit, 1);

    QHBoxLayout* buttonRow = newRow(0);
    m_choosePath = createAccentButton(tr("Choose Path"), QSize(90, 20), 10, panel);
    m_choosePath->setObjectName(QStringLiteral("choosePath"));
    connect(m_choosePath, &QPushButton::clicked, this, &InfoUIService::showSelectedPathDialog);
    m_runCopy = createAccentButton(tr("Run"), QSize(90, 20), 10, panel);
    m_runCopy->setObjectName(QStringLiteral("runCopy"));
    connect(m_runCopy, &QPushButton::clicked, this, &InfoUIService::runCopy);
    buttonRow->addStretch();
    buttonRow->addWidget(m_choosePath);
    buttonRow->addWidget(m_runCopy);

    auto* copyArea = new QWidget(panel);
    copyArea->setFixedWidth(350);
    auto* copyLayout = new QVBoxLayout(copyArea);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->setSpacing(5);
    // The status and the progress bar stay hidden until runCopy accepts a target;
    // appendCopyMessage then fills the status line by line.
    m_copyStatus = createLabel(QString(), 11, false, copyArea);
    m_copyStatus->setObjectName(QStringLiteral("copyStatus"));
    m_copyStatus->setFixedSize(350, 100);
    m_copyStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_copyStatus->setWordWrap(true);
    m_copyStatus->hide();
    m_copyProgress = new QProgressBar(copyArea);
    m_copyProgress->setObjectName(QStringLiteral("copyProgress"));
    m_copyProgress->setFixedSize(350, 14);
    m_copyProgress->setStyleSheet(
        QString::fromLatin1(kCopyProgressStyle).arg(QStringLiteral("0"), theme.selectedColor, QStringLiteral("0")));
    m_copyProgress->hide();
    copyLayout->addWidget(m_copyStatus);
    copyLayout->addWidget(m_copyProgress);
    layout->addWidget(copyArea);

    // Only a logged-in user can move the storage location.
    if (isGuest()) {
        // Greyed out as well as disabled, so the locked controls do not look usable.
        for (QWidget* widget : std::initializer_list<QWidget*> {m_choosePath, m_runCopy, m_pathEdit}) {
            widget->setStyleSheet(QString::fromLatin1(kGuestButtonStyle));
        }
        m_choosePath->setEnabled(false);
        m_runCopy->setEnabled(false);
        m_pathEdit->setReadOnly(true);
    }

    // Pushes the cache row to the bottom of the panel.
    layout->addStretch();

    // The book data cache.
    QHBoxLayout* cacheRow = newRow(kSettingRowHeight);
    m_cacheTitle = createLabel(tr("ClearCache") + QStringLiteral(":"), 11, false, panel);
    // Empty until the first count started below arrives in finishDirSize.
    m_cacheSize = createLabel(QString(), 11, false, panel);
    m_cacheSize->setObjectName(QStringLiteral("cacheSize"));
    m_cacheSize->setFixedWidth(50);
    m_cacheSize->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_clearCache = createAccentButton(tr("Clear"), QSize(80, 20), 10, panel);
    m_clearCache->setObjectName(QStringLiteral("clearCache"));
    connect(m_clearCache, &QPushButton::clicked, this, &InfoUIService::clearCache);
    cacheRow->addWidget(m_cacheTitle);
    cacheRow->addWidget(m_cacheSize);
    cacheRow->addStretch();
    cacheRow->addWidget(m_clearCache);

    // The typeface load and the cache count start before runDialog blocks, so their results can
    // reach the dialog's widgets while it is open.
    m_typeFaceService->loadTypeFaces();
    startCacheSize();
    applySettingFont(fontFamily());
    runDialog(dialog);
}

// Returns early when there is no font box. Entry 0 is the default font and entry i + 1 is typeface
// i, so the stored family picks the entry. For example, with faces A and B and B's family stored,
// entry 2 is chosen. With no match, entry 0 stays selected; when two faces share the family, the
// later one wins.
void InfoUIService::initFontCombBox()
{
    if (!m_fontBox) {
        return;
    }
    // Rebuilt whenever the typeface list is: no change of the setting while the entries are replaced.
    disconnect(m_fontBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &InfoUIService::systemCurrentIndexChanged);
    m_fontBox->clear();
    m_fontBox->addItem(tr("WenQuanYi Micro Hei") + QStringLiteral("   ") + tr("DefaultFont"));
    const QString family = m_config->fontFamily();
    int current = 0;
    const QList<TypeFace*>& faces = typeFaceList();
    for (int i = 0; i < faces.size(); ++i) {
        m_fontBox->addItem(faces[i]->name);
        if (faces[i]->family == family) {
            current = i + 1;
        }
    }
    m_fontBox->setCurrentIndex(current);
    connect(m_fontBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &InfoUIService::systemCurrentIndexChanged);
}

// Maps an entry back to a family using the layout initFontCombBox made: entry 0 is the default
// family and entry i is typeface i - 1. Index -1 (an emptied box) and an index past the list are
// ignored. A chosen family is stored, applied to the main window and shown in the dialog's own
// labels at once.
void InfoUIService::systemCurrentIndexChanged(int index)
{
    if (index < 0) {
        return;
    }
    QString family;
    if (index == 0) {
        family = AppConfigService::defaultFamily();
    } else {
        const QList<TypeFace*>& faces = typeFaceList();
        if (index > faces.size()) {
            return;
        }
        family = faces[index - 1]->family;
    }
    m_config->setFontFamily(family);
    m_controller->setFontFamily(family);
    applySettingFont(family);
}

// Stored before the main window is asked to restyle its scroll bars.
void InfoUIService::scrollBarWidthValueChanged(int width)
{
    m_config->setScrollBarWidth(width);
    m_controller->updateScrollBarStyle();
}

// Qt::PartiallyChecked counts as hidden; only Qt::Checked shows the scroll bars.
void InfoUIService::stateChanged(int state)
{
    const bool show = state == Qt::Checked;
    m_config->setScrollBarIsShow(show);
    m_controller->setScrollBarVisible(show);
}

// The hint is shown before the chooser opens. The chooser is parented to the open dialog and
// starts in the home folder; a cancelled choice returns an empty string, which clears the path
// field.
void InfoUIService::showSelectedPathDialog()
{
    m_controller->showHintMessage(tr("Only support English path, please know !!"));
    const QString folder = m_chooseDirectory(m_dialog, tr("Open Directory"),
                                             QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (m_pathEdit) {
        m_pathEdit->setText(folder);
    }
}

// Each refusal returns with a hint before anything is touched. The checks run in this order: no
// path field, a download still pending, then the target checked against the current storage
// location. The path is trimmed, so surrounding spaces never reach the check or the move.
void InfoUIService::runCopy()
{
    if (!m_pathEdit) {
        return;
    }
    const QString path = m_pathEdit->text().trimmed();
    // A download that ends after the old folders were copied would store its book where nobody looks any more.
    if (BookDownLoadService::isAnyDownloadPending()) {
        m_controller->showHintMessage(
            tr("Books are being downloaded; please move the storage folder when the downloads have finished."));
        return;
    }
    // Each refusal shows its own reason; only Refusal::None goes on to the move.
    switch (CopyUserDataService::checkTarget(AppConfigService::storageLocation(), path)) {
    case CopyUserDataService::Refusal::Missing:
        m_controller->showHintMessage(tr("path does not exist!"));
        return;
    case CopyUserDataService::Refusal::Delimiter:
        m_controller->showHintMessage(tr("The path must not contain a question mark, please choose another folder !!"));
        return;
    case CopyUserDataService::Refusal::InsideCurrent:
        m_controller->showHintMessage(tr("Please choose a folder outside the current storage location !!"));
        return;
    case CopyUserDataService::Refusal::None:
        break;
    }
    m_copyStatus->show();
    m_copyProgress->show();
    // One move at a time.
    m_runCopy->setEnabled(false);
    m_choosePath->setEnabled(false);

    // The move runs on the controller's pool with the chosen path. Its signals drive the bar and
    // the status lines below, and copyStepFinished turns the buttons back on.
    auto* move = new CopyUserDataService(m_config, path);
    connect(move, &CopyUserDataService::init, this, &InfoUIService::initFileCopy);
    connect(move, &CopyUserDataService::progress, this, &InfoUIService::progressFileCopy);
    connect(move, &CopyUserDataService::result, this, &InfoUIService::copyResult);
    connect(move, &CopyUserDataService::stepFinished, this, &InfoUIService::copyStepFinished);
    move->start(m_controller->threadPool());
}

// Appends one status line per finished step. The buttons come back when any step fails or when the
// last step reports, so a failed move can be started again with the same or another folder.
void InfoUIService::copyStepFinished(int step, bool ok)
{
    switch (step) {
    case CopyUserDataService::CopyDataStep:
        appendCopyMessage(ok ? tr("Copy data file success !!") : tr("Copy data file fail..."));
        break;
    case CopyUserDataService::CopyBooksStep:
        appendCopyMessage(ok ? tr("Copy EBook file success !!") : tr("Copy EBook file fail..."));
        break;
    case CopyUserDataService::CopyCoversStep:
        appendCopyMessage(ok ? tr("Copy cover success !!") : tr("Copy other file fail..."));
        break;
    case CopyUserDataService::FinishMoveStep:
        // The location has been switched unless the switch itself failed; the label shows where it is now.
        if (m_currentPath) {
            m_currentPath->setText(AppConfigService::storageLocation());
        }
        appendCopyMessage(ok ? tr("Delete file success") : tr("Delete file fail"));
        break;
    default:
        break;
    }
    if (!ok || step == CopyUserDataService::FinishMoveStep) {
        if (m_runCopy) {
            m_runCopy->setEnabled(true);
            m_choosePath->setEnabled(true);
        }
    }
}

// The value is reset before the range, so a bar left full by an earlier move starts empty; `count`
// becomes the maximum.
void InfoUIService::initFileCopy(int count)
{
    if (m_copyProgress) {
        m_copyProgress->setValue(0);
        m_copyProgress->setRange(0, count);
    }
}

void InfoUIService::progressFileCopy(int copied)
{
    if (m_copyProgress) {
        m_copyProgress->setValue(copied);
    }
}

// Only a true result is handled here: it fills the bar and adds the success line. A false result
// adds nothing and leaves the bar where it stopped.
void InfoUIService::copyResult(bool removed)
{
    if (!removed) {
        return;
    }
    if (m_copyProgress) {
        m_copyProgress->setValue(m_copyProgress->maximum());
    }
    appendCopyMessage(tr("Copy success !!"));
}

void InfoUIService::openBindMobile()
{
    m_controller->showRegisterDialog();
}

// ---- Help dialog -------------------------------------------------------------------------------------------------

void InfoUIService::showHelpDialog()
{
    const PageStyle& theme = *style();
    QWidget* panel = nullptr;
    QDialog* dialog = createDialog(&panel, 30);
    dialog->setObjectName(QStringLiteral("helpDialog"));
    dialog->setFixedSize(kInfoDialogSize);
    panel->setGeometry(kInfoPanelGeometry);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(15, 5, 15, 5);
    layout->setSpacing(10);
    m_helpTexts.clear();

    QFont titleFont;
    titleFont.setFamily(fontFamily());
    titleFont.setPointSize(12);
    QWidget* header = createHeader(dialog, panel, tr("HELP"), titleFont, 30);
    m_helpTexts << header->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    layout->addWidget(header);

    // Adds a vertical block to the panel; blocks stack in the order they are made.
    const auto block = [&](int spacing) {
        auto* blockLayout = new QVBoxLayout;
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(spacing);
        layout->addLayout(blockLayout);
        return blockLayout;
    };
    // Flat, left-aligned, borderless buttons in the accent colour, so they read as links.
    const auto linkButton = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text, panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(true);
        QFont font = button->font();
        font.setFamily(fontFamily());
        font.setPointSize(10);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: ") + theme.selectedColor
                              + QStringLiteral(";  text-align:left; border:none; }"));
        m_helpTexts << button;
        return button;
    };
    const auto heading = [&](const QString& text) {
        QLabel* label = createLabel(text, 11, true, panel);
        m_helpTexts << label;
        return label;
    };

    QVBoxLayout* versionBlock = block(5);
    versionBlock->addWidget(heading(tr("Version")));
    QString versionText;
    const QString system = AppConfigService::systemType();
    // For example, "WINDOWS" puts "Windows " before the version text and "MAC" puts "Mac ". Any
    // other system gets "Linux " when the kernel reports linux, and the bare version text
    // otherwise.
    if (system == QLatin1String("WINDOWS")) {
        versionText = QStringLiteral("Windows ") + QString::fromLatin1(AppVersion::kText);
    } else if (system == QLatin1String("MAC")) {
        versionText = QStringLiteral("Mac ") + QString::fromLatin1(AppVersion::kText);
    } else {
        versionText = (QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux ") : QString())
            + QString::fromLatin1(AppVersion::kText);
    }
    QLabel* version = createLabel(versionText, 10, false, panel);
    version->setObjectName(QStringLiteral("versionText"));
    m_helpTexts << version;
    versionBlock->addWidget(version);

    QVBoxLayout* logBlock = block(5);
    logBlock->addWidget(heading(tr("Log")));
    QPushButton* log = linkButton(tr("View update log"), "updateLogButton");
    connect(log, &QPushButton::clicked, this, &InfoUIService::showUpGradeLogPage);
    logBlock->addWidget(log, 0, Qt::AlignLeft);

    QVBoxLayout* portalBlock = block(5);
    portalBlock->addWidget(heading(tr("Portal")));
    QPushButton* portal = linkButton(tr("Enter Portal"), "portalButton");
    connect(portal, &QPushButton::clicked, this, &InfoUIService::showPortalPage);
    portalBlock->addWidget(portal, 0, Qt::AlignLeft);

    QVBoxLayout* supportBlock = block(10);
    QLabel* support = heading(tr("Technical support"));
    support->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    supportBlock->addWidget(support);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(40);
    // Each column is a caption above a 120 x 120 picture. The caption's fixed width makes a long
    // text wrap instead of widening the column, and the stretch keeps both columns' contents at
    // the top.
    const auto column = [&](const QString& text, const char* picture) {
        auto* columnLayout = new QVBoxLayout;
        columnLayout->setSpacing(10);
        QLabel* label = createLabel(text, 10, false, panel);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFixedWidth(kSupportColumnWidth);
        m_helpTexts << label;
        auto* image = new QLabel(panel);
        image->setFixedSize(120, 120);
        image->setPixmap(PixmapService::loadScaledPixmap(icon(picture), QSize(120, 120)));
        columnLayout->addWidget(label);
        columnLayout->addWidget(image, 0, Qt::AlignHCenter);
        columnLayout->addStretch();
        return columnLayout;
    };
    // Stretches on both sides centre the two columns.
    columns->addStretch();
    columns->addLayout(
        column(tr("QQ Group") + QStringLiteral(":") + QString::fromLatin1(kSupportGroupNumber), "qq_qcode.jpg"));
    columns->addLayout(column(tr("Wechat customer service"), "wx_qcode.jpg"));
    columns->addStretch();
    supportBlock->addLayout(columns);

    layout->addStretch();
    QList<QWidget*> texts;
    // Copies the guarded pointers into plain ones; a widget already deleted comes through as null,
    // and applyFont skips it.
    for (const QPointer<QWidget>& widget : m_helpTexts) {
        texts << widget;
    }
    applyFont(texts, fontFamily());
    runDialog(dialog);
}

void InfoUIService::showUpGradeLogPage()
{
    // Every system other than "WINDOWS" opens the Mac log page, Linux included.
    openWebPage(AppConfigService::systemType() == QLatin1String("WINDOWS") ? QStringLiteral("/log.html?type=win")
                                                                           : QStringLiteral("/log.html?type=mac"));
}

void InfoUIService::showPortalPage()
{
    openWebPage(QStringLiteral("/"));
}

// ---- User information dialog ---------------------------------------------------------------------------------

void InfoUIService::showMemberLevel(QLabel* levelLabel, SvgWidget* levelIcon, QLabel* nameLabel, User* user)
{
    if (nameLabel != nullptr) {
        nameLabel->setText(user->nickName);
    }
    QString text = tr("Free");
    QString style;
    QString badge = icon("member_free_icon.svg");
    switch (user->memberId) {
    case 1:
        style = QStringLiteral("QLabel { color:#36cc3d;  }");
        break;
    case 2:
        text = tr("Standard");
        style = QStringLiteral("QLabel  { color:#1492c9;  }");
        badge = icon("member_common_icon.svg");
        break;
    case 3:
        text = tr("Gold");
        style = QStringLiteral("QLabel { color:#e51354;  }");
        badge = icon("member_gold_icon.svg");
        break;
    case 4:
        text = tr("Diamond");
        style = QStringLiteral("QLabel { color:#f4c620;  }");
        badge = icon("member_diamond.svg");
        break;
    default:
        // An unknown level counts as free; the label keeps the colour it had.
        break;
    }
    if (levelLabel != nullptr) {
        levelLabel->setText(text);
        if (!style.isEmpty()) {
            levelLabel->setStyleSheet(style);
        }
    }
    if (levelIcon != nullptr) {
        levelIcon->setSvgFiles(badge, badge);
    }
}

// The head file is the user id plus ".icon" in the picture folder. When it exists and gives a
// non-null picture, the picture goes into the label inside `headButton` and the SVG head is
// hidden. Otherwise the default SVG head is shown and the button is hidden. Any of the widgets may
// be null.
void InfoUIService::showUserHeadIcon(SvgWidget* headIcon, QPushButton* headButton, QLabel* headLabel, User* user,
                                     const QSize& size)
{
    const QString path = AppConfigService::bookImageFolder() + user->userId + QStringLiteral(".icon");
    const QPixmap head = QFile::exists(path) ? PixmapService::loadScaledPixmap(path, size) : QPixmap();
    if (!head.isNull()) {
        if (headLabel != nullptr) {
            headLabel->setPixmap(head);
        }
        if (headButton != nullptr) {
            headButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border-radius:5px; }"));
            headButton->show();
        }
        if (headIcon != nullptr) {
            headIcon->hide();
        }
        return;
    }
    if (headIcon != nullptr) {
        headIcon->setSvgFiles(QString::fromLatin1(kDefaultHead), QString::fromLatin1(kDefaultHead));
        headIcon->show();
    }
    if (headButton != nullptr) {
        headButton->hide();
    }
}

// Sizes are cut to whole megabytes by shifting. A total of 1024 MB or more is shown in gigabytes
// with two decimals, so 512 of 2048 MB reads "0.50/2.00G". A smaller total is shown in megabytes,
// such as "450/500M", which also gets the warning look since only 50 MB are free. A total of 0
// gives the range 0 to 1 and value 0, and used space above the total fills the bar without passing
// its end.
void InfoUIService::updateStorageBar()
{
    if (!m_storageBar) {
        return;
    }
    const qint64 usedMegabytes = m_user->usedSize >> 20;
    const qint64 totalMegabytes = m_user->totalSize >> 20;
    if (totalMegabytes >= 1024) {
        m_storageBar->setFormat(tr("%1/%2G")
                                    .arg(static_cast<double>(usedMegabytes) / 1024.0, 0, 'f', 2)
                                    .arg(static_cast<double>(totalMegabytes) / 1024.0, 0, 'f', 2));
    } else {
        m_storageBar->setFormat(tr("%1/%2M").arg(usedMegabytes).arg(totalMegabytes));
    }
    // A range of 0 to 0 would show a busy bar.
    m_storageBar->setRange(0, static_cast<int>(qMax<qint64>(totalMegabytes, 1)));
    m_storageBar->setValue(static_cast<int>(qMin(usedMegabytes, qMax<qint64>(totalMegabytes, 1))));
    if (totalMegabytes - usedMegabytes < kLowSpaceMegabytes) {
        m_storageBar->setStyleSheet(QString::fromLatin1(kLowStorageStyle));
    } else {
        m_storageBar->setStyleSheet(QString::fromLatin1(kStorageBarStyle)
                                        .arg(QStringLiteral("0"), QStringLiteral("0"), style()->selectedColor));
    }
}

// Builds the fixed-size user-information dialog: head and name with the edit and switch controls,
// member level and expiry, the cloud storage bar, then sign-in and invitation. Text widgets go
// into m_userInfoTexts for one font pass at the end. m_storageBar is kept so a sign-in made from
// this dialog can refresh it through userInfoFinish.
void InfoUIService::showUserInfoDialog()
{
    const PageStyle& theme = *style();
    QWidget* panel = nullptr;
    QDialog* dialog = createDialog(&panel, 30);
    dialog->setObjectName(QStringLiteral("userInfoDialog"));
    dialog->setFixedSize(kInfoDialogSize);
    panel->setGeometry(kInfoPanelGeometry);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(15, 5, 15, 5);
    layout->setSpacing(10);
    m_userInfoTexts.clear();
    const QString textStyle = QStringLiteral("QLabel { color:%1; }").arg(theme.menuTextColor);

    QFont titleFont;
    titleFont.setFamily(fontFamily());
    titleFont.setPointSize(11);
    QWidget* header = createHeader(dialog, panel, tr("ReaderInfo"), titleFont, 30);
    header->setFixedWidth(kInfoRowWidth);
    header->findChild<QLabel*>(QStringLiteral("dialogTitle"))->setStyleSheet(textStyle);
    layout->addWidget(header);

    const auto newRow = [&](int spacing) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(spacing);
        layout->addLayout(row);
        return row;
    };
    // An invalid size, as QSize() gives, leaves the button unsized so it takes its text's natural
    // width; a valid size goes through fittedSize.
    const auto textButton
        = [&](const QString& text, const QSize& size, int pointSize, const QString& buttonStyle, const char* name) {
              auto* button = new QPushButton(text, panel);
              button->setObjectName(QString::fromLatin1(name));
              QFont font = button->font();
              font.setFamily(fontFamily());
              font.setPointSize(pointSize);
              button->setFont(font);
              if (size.isValid()) {
                  button->setFixedSize(fittedSize(button, size));
              }
              button->setCursor(Qt::PointingHandCursor);
              button->setStyleSheet(buttonStyle);
              m_userInfoTexts << button;
              return button;
          };

    // Head, nick name, edit and switch.
    QHBoxLayout* userRow = newRow(kRowSpacing);
    auto* headIcon = new SvgWidget(panel);
    headIcon->setObjectName(QStringLiteral("headIcon"));
    headIcon->setFixedSize(50, 50);
    // Hidden until showUserHeadIcon finds a head picture; then it takes the SVG head's place in
    // the row.
    auto* headButton = new QPushButton(panel);
    headButton->setObjectName(QStringLiteral("headButton"));
    headButton->setFixedSize(50, 50);
    headButton->hide();
    auto* headGrid = new QGridLayout(headButton);
    headGrid->setContentsMargins(0, 0, 0, 0);
    auto* headLabel = new QLabel(headButton);
    headLabel->setObjectName(QStringLiteral("headLabel"));
    headLabel->setAlignment(Qt::AlignCenter);
    headGrid->addWidget(headLabel);
    QLabel* name = createLabel(QString(), 11, true, panel);
    name->setObjectName(QStringLiteral("nickName"));
    name->setStyleSheet(textStyle);
    m_userInfoTexts << name;
    const QString editFile = icon("modify_nick_icon_") + theme.key + QStringLiteral(".svg");
    auto* edit = new SvgWidget(QVariant(), editFile, editFile, panel);
    edit->setObjectName(QStringLiteral("editUser"));
    edit->setFixedSize(14, 14);
    connect(edit, qOverload<>(&SvgWidget::clicked), this, &InfoUIService::editUser);
    QPushButton* switchButton = textButton(
        tr("Switch User"), QSize(70, 20), 10,
        QStringLiteral("QPushButton { background:transparent; color:%1;}").arg(theme.menuTextColor), "switchUser");
    connect(switchButton, &QPushButton::clicked, this, &InfoUIService::switchUser);
    userRow->addWidget(headIcon);
    userRow->addWidget(headButton);
    userRow->addWidget(name);
    userRow->addWidget(edit);
    userRow->addStretch();
    userRow->addWidget(switchButton);

    // Member level, expiry and the way to membership.
    auto* memberBlock = new QVBoxLayout;
    memberBlock->setSpacing(10);
    layout->addLayout(memberBlock);
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(kRowSpacing);
    auto* levelIcon = new SvgWidget(panel);
    levelIcon->setObjectName(QStringLiteral("levelIcon"));
    levelIcon->setFixedSize(30, 30);
    QLabel* level = createLabel(QString(), 12, false, panel);
    level->setObjectName(QStringLiteral("memberLevel"));
    level->setStyleSheet(textStyle);
    m_userInfoTexts << level;
    QPushButton* member = textButton(tr("Member"), QSize(70, 20), 11,
                                     QStringLiteral("QPushButton { background:%1; color:%2; border-radius:%3px;}")
                                         .arg(theme.selectedColor, theme.selectedTextColor, QStringLiteral("0")),
                                     "memberButton");
    connect(member, &QPushButton::clicked, this, &InfoUIService::showReaderWeb);
    // The membership button is hidden only for level 4, the level shown as Diamond.
    member->setVisible(m_user->memberId != 4);
    levelRow->addWidget(levelIcon);
    levelRow->addWidget(level);
    levelRow->addStretch();
    levelRow->addWidget(member);
    memberBlock->addLayout(levelRow);

    QString expiry;
    // Levels below 2 read as free and unlimited. Higher levels show the expiry date when there is
    // one, and an empty label otherwise.
    if (m_user->memberId < 2) {
        expiry = tr("free unlimit");
    } else if (!m_user->expireTime.isEmpty()) {
        expiry = m_user->expireTime + QStringLiteral(" ") + tr("Expire");
    }
    QLabel* expiryLabel = createLabel(expiry, 11, false, panel);
    expiryLabel->setObjectName(QStringLiteral("expiry"));
    expiryLabel->setStyleSheet(textStyle);
    m_userInfoTexts << expiryLabel;
    memberBlock->addWidget(expiryLabel);

    QPushButton* how = textButton(tr("How to get member free of charge ?"), QSize(), 11,
                                  QStringLiteral("color:#DF941F; text-align:left; border:none;"), "howToGetMember");
    how->setFlat(true);
    connect(how, &QPushButton::clicked, this, &InfoUIService::showHowUpGradeMember);
    memberBlock->addWidget(how, 0, Qt::AlignLeft);

    // Cloud storage.
    auto* storageRow = new QWidget(panel);
    storageRow->setFixedHeight(50);
    auto* storageLayout = new QHBoxLayout(storageRow);
    storageLayout->setContentsMargins(0, 0, 0, 0);
    storageLayout->setSpacing(10);
    QLabel* storageLabel = createLabel(tr("Cloud storage space:"), 11, false, storageRow);
    m_userInfoTexts << storageLabel;
    m_storageBar = new QProgressBar(storageRow);
    m_storageBar->setObjectName(QStringLiteral("storageBar"));
    m_storageBar->setFixedHeight(16);
    m_storageBar->setOrientation(Qt::Horizontal);
    m_storageBar->setTextVisible(true);
    m_storageBar->setMinimum(0);
    QFont barFont = m_storageBar->font();
    barFont.setFamily(fontFamily());
    barFont.setPointSize(8);
    m_storageBar->setFont(barFont);
    storageLayout->addWidget(storageLabel);
    storageLayout->addWidget(m_storageBar, 1);
    layout->addWidget(storageRow);
    // Needs m_storageBar to exist already; userInfoFinish calls it again after a sign-in.
    updateStorageBar();

    auto* line = new QWidget(panel);
    line->setFixedSize(kInfoRowWidth, 1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("QWidget { background: ") + theme.selectedColor + QStringLiteral("; }"));
    layout->addWidget(line);

    // Sign-in and invitation.
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(8, 15, 8, 8);
    bottomRow->setSpacing(10);
    const QString bottomStyle = QStringLiteral("QPushButton { background:%1; color:%2; border-radius:%3px;  }")
                                    .arg(theme.selectedColor, theme.selectedTextColor, QStringLiteral("0"));
    // The picture and the button of a column call the same slot, so either one can be clicked.
    const auto bottomColumn = [&](const char* picture, const QString& text, const char* name, const char* iconName,
                                  void (InfoUIService::*slot)()) {
        auto* column = new QVBoxLayout;
        column->setSpacing(5);
        auto* image = new SvgWidget(QVariant(), icon(picture), icon(picture), panel);
        image->setObjectName(QString::fromLatin1(iconName));
        image->setFixedSize(34, 34);
        connect(image, qOverload<>(&SvgWidget::clicked), this, slot);
        QPushButton* button = textButton(text, QSize(70, 20), 11, bottomStyle, name);
        connect(button, &QPushButton::clicked, this, slot);
        column->addWidget(image, 0, Qt::AlignHCenter);
        column->addWidget(button, 0, Qt::AlignHCenter);
        bottomRow->addLayout(column);
    };
    bottomColumn("sign.svg", tr("Sign"), "signButton", "signIcon", &InfoUIService::reportGift);
    bottomColumn("invt.svg", tr("Invite Friends"), "inviteButton", "inviteIcon", &InfoUIService::invitUser);
    bottomRow->addStretch();
    layout->addLayout(bottomRow);
    layout->addStretch();

    // A 46 x 46 picture inside the 50 x 50 button. Both calls run only after every widget they
    // fill has been made.
    showUserHeadIcon(headIcon, headButton, headLabel, m_user, QSize(46, 46));
    showMemberLevel(level, levelIcon, name, m_user);

    QList<QWidget*> texts;
    for (const QPointer<QWidget>& widget : m_userInfoTexts) {
        texts << widget;
    }
    applyFont(texts, fontFamily());
    runDialog(dialog);
}

// Shelf painting is turned off first. Then the open dialog is accepted, and runDialog deletes it
// once exec returns. Then the controller logs out.
void InfoUIService::switchUser()
{
    m_controller->setShelfPaintEnabled(false);
    if (m_dialog) {
        m_dialog->accept();
    }
    m_controller->logout();
}

// The user-information dialog is closed before the registration dialog opens.
void InfoUIService::editUser()
{
    if (m_dialog) {
        m_dialog->accept();
    }
    m_controller->showRegisterDialog();
}

void InfoUIService::showReaderWeb()
{
    // The user's info token goes into the page's query string as ut.
    openWebPage(QStringLiteral("/cloud_storage.html?ut=") + m_user->infoToken);
}

void InfoUIService::showHowUpGradeMember()
{
    openWebPage(QStringLiteral("/cloud_storage.html#member_interests"));
}

// A guest gets a hint and the login dialog instead of a report. Otherwise the report object is
// made with the user's token and answers through success or fail.
void InfoUIService::reportGift()
{
    if (isGuest()) {
        m_controller->showHintMessage(tr("Please, Login first !"));
        m_controller->showLoginDialog();
        return;
    }
    auto* report = new ReportUserService(m_user->userToken);
    connect(report, &ReportUserService::success, this, &InfoUIService::reportUserSuccess);
    connect(report, &ReportUserService::fail, this, &InfoUIService::reportUserFail);
    report->dailyClick();
}

// Result 1 means space was granted: the hint names the megabytes, and the user data is
// synchronised so userInfoFinish can redraw the storage bar with the new total. Any other result
// shows only the reportFinish text. `message` is not used.
void InfoUIService::reportUserSuccess(int result, int space, const QString& message)
{
    Q_UNUSED(message)
    QString text;
    if (result == 1) {
        text = tr("reportSuccess") + QStringLiteral(" : ") + tr("you get") + QString::number(space)
            + QStringLiteral("M") + tr("clound space");
        m_controller->synUserInfo(this, [this](const QString& link) { userInfoFinish(link); });
    } else {
        text = tr("reportFinish");
    }
    m_controller->showHintMessage(text);
}

void InfoUIService::reportUserFail(const QString& message)
{
    m_controller->showHintMessage(message);
}

// Called back after a sign-in reward; it redraws the storage bar from the updated user sizes and
// ignores the link.
void InfoUIService::userInfoFinish(const QString& invitationLink)
{
    Q_UNUSED(invitationLink)
    updateStorageBar();
}

// ---- Invitation dialog ---------------------------------------------------------------------------------------

void InfoUIService::invitUser()
{
    if (isGuest()) {
        m_controller->showHintMessage(
            tr("Please, Login first to Invite friends to sign up for more cloud storage space !! "));
        m_controller->showLoginDialog();
        return;
    }
    const PageStyle& theme = *style();
    QWidget* panel = nullptr;
    QDialog* dialog = createDialog(&panel, 30);
    dialog->setObjectName(QStringLiteral("inviteDialog"));
    auto* outer = new QGridLayout(dialog);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);

    // This dialog has no title row, so it gets its own close icon, picked by the style's key like
    // the header's.
    const QString closeFile
        = QStringLiteral(":/newbookshelf/newbookshelf/windows_close_") + theme.key + QStringLiteral(".svg");
    auto* close = new SvgWidget(QVariant(), closeFile, closeFile, panel);
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setFixedSize(20, 20);
    close->setStyleSheet(QStringLiteral("QWidget { background:transparent;  } "));
    connect(close, qOverload<>(&SvgWidget::clicked), dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    auto* text
        = new QLabel(tr("Invite 3 friends to register for 150m cloud space \n 6 friends to register for "
                        "standard membership rights")
                         + QStringLiteral("\n\n") + tr("The picture has been copied and sent to friends for reading "),
                     panel);
    text->setObjectName(QStringLiteral("inviteText"));
    text->setFixedHeight(90);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:") + theme.menuTextColor
                        + QStringLiteral("; } "));
    QFont textFont;
    textFont.setFamily(fontFamily());
    textFont.setPointSize(9);
    text->setFont(textFont);
    layout->addWidget(text);

    QFont titleFont;
    titleFont.setFamily(fontFamily());
    titleFont.setPixelSize(45);
    QFont lineFont;
    lineFont.setFamily(fontFamily());
    lineFont.setPixelSize(35);
    const InvitePoster poster(QString::fromLatin1(kPosterBackground), m_controller->qrCodeImagePath(), m_user);
    // The poster comes back as a heap image. The unique_ptr frees it when this method returns,
    // after the clipboard image and the scaled preview have been made from it.
    const std::unique_ptr<QImage> image(poster.makeInvitePoster(
        titleFont, lineFont, tr("Reading with lumivel, invite you to join"),
        tr("Scan QR code to register and give you free ") + m_user->defaultInvitationSize + tr(" Cloud space")));
    QApplication::clipboard()->setImage(*image);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("posterPicture"));
    picture->setAlignment(Qt::AlignCenter);
    // Shown at a third of each side; for example, a 900 x 1200 poster is shown at 300 x 400.
    picture->setPixmap(
        PixmapService::scaledPixmap(QPixmap::fromImage(*image), QSize(image->width() / 3, image->height() / 3)));
    layout->addWidget(picture);

    runDialog(dialog);
}
