#include "VidivuVO/ui/FileShelfUIService.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/Button.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/SeachUIService.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"

namespace {

const int kFontPointSize = 11;
const int kInformationFadeMs = 800;
// The logo button sits left of the title bar's layout, whose left margin leaves room for it.
const int kLogoSize = 44;
const int kLogoX = 8;
// The caption starts this far right of the left pane: the logo is never caption.
const int kCaptionAfterLeftPanel = 57;
// In batch mode the caption also keeps clear of the two batch buttons.
const int kBatchToolsExtraWidth = 72;

const char* const kBatchLabelStyle = "QLabel { background:transparent; color:#FFF; }";
const char* const kBatchButtonStyle = "QPushButton { background: #85C153; border-radius:5px; }QPushButton::hover { "
                                      "background: #85C153; border-radius:5px; }";

// A batch button of `size`: the label centred between two stretches of its own layout. Hidden until batch mode.
Button* createBatchButton(const QSize& size, const QString& objectName, QWidget* parent, QLabel** label)
{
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
    layout->addStretch();
    layout->addWidget(*label);
    layout->addStretch();
    button->hide();
    return button;
}

} // namespace

FileShelfUIService::FileShelfUIService(AppConfigService* appConfig, UserConfigService* userConfig,
                                       MainWindowHandler* controller, QWidget* parent)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_controller(controller)
    , m_parent(parent)
    , m_seachUIService(new SeachUIService(this))
    , m_informationTimer(new QTimer(this))
{
    connect(m_informationTimer, &QTimer::timeout, this, &FileShelfUIService::hideInformationAnimation);
}

FileShelfUIService::~FileShelfUIService() = default;

QWidget* FileShelfUIService::createFileArea(QWidget* parent)
{
    m_fileArea = new QWidget(parent);
    m_fileArea->setObjectName(QStringLiteral("fileArea"));
    auto* layout = new QGridLayout(m_fileArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleBar(m_fileArea), 0, 0, Qt::AlignTop);
    // TODO(shelf): the icon grid and the empty-shelf picture fill row 1 once the shelf's list view exists.
    layout->setRowStretch(1, 1);
    updateFontFamily();
    return m_fileArea;
}

QWidget* FileShelfUIService::createTitleBar(QWidget* parent)
{
    m_titleBar = new QWidget(parent);
    m_titleBar->setObjectName(QStringLiteral("shelfTitleBar"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setStyleSheet(QStringLiteral("background:#999999;"));
    auto* layout = new QHBoxLayout(m_titleBar);
    layout->setContentsMargins(kTitleLeftToolWidth, 8, 10, 0);
    layout->setSpacing(10);

    // Outside the layout: layoutSearchLine() places it.
    QWidget* searchBox
        = m_seachUIService->createSeachLineEdit(QSize(kSearchLineWidth, kSearchLineHeight), tr("Search"),
                                                &FileShelfUIService::runSeach, &FileShelfUIService::cancelFileSeach);
    m_searchLine = qobject_cast<LineEdit*>(searchBox);
    searchBox->setParent(m_titleBar);
    searchBox->setObjectName(QStringLiteral("shelfSearchLine"));
    searchBox->setFixedSize(kSearchLineWidth, kSearchLineHeight);
    searchBox->setFocusPolicy(Qt::ClickFocus);
    m_searchLine->setAlignment(Qt::AlignCenter);

    m_informationLabel = new QLabel(m_titleBar);
    m_informationLabel->setObjectName(QStringLiteral("shelfInformation"));
    m_informationLabel->setFixedHeight(30);
    m_informationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_informationLabel->setContentsMargins(10, 4, 0, 0);

    m_logoButton = new QPushButton(m_titleBar);
    m_logoButton->setObjectName(QStringLiteral("shelfLogoButton"));
    m_logoButton->setGeometry(kLogoX, 0, kLogoSize, kLogoSize);
    m_logoButton->setToolTip(tr("ClickEnterPortal"));
    m_logoButton->setCursor(Qt::PointingHandCursor);
    auto* logo = new QLabel(m_logoButton);
    logo->setObjectName(QStringLiteral("shelfLogo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    logo->setPixmap(QPixmap(QStringLiteral(":/newbookshelf/newbookshelf/logo.png"))
                        .scaled(kLogoSize, kLogoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    connect(m_logoButton, &QPushButton::clicked, this, &FileShelfUIService::showReaderWeb);
    setTitleBarLeftMargin(m_controller->leftPanelWidth() + kCaptionAfterLeftPanel);

    // TODO(shelf): the batch buttons start and end batch mode once the shelf's items can be selected.
    QLabel* label = nullptr;
    m_batchDeleteButton = createBatchButton(QSize(120, 22), QStringLiteral("batchDeleteButton"), m_titleBar, &label);
    m_batchDeleteLabel = label;
    m_batchDeleteLabel->setText(tr("BatchDeletion"));
    m_batchCancelButton = createBatchButton(QSize(80, 22), QStringLiteral("batchCancelButton"), m_titleBar, &label);
    m_batchCancelLabel = label;
    m_batchCancelLabel->setText(tr("Finish"));

    // Emit-only: minimising goes to the tray through the controller, maximising through maxWindows().
    m_windowButtons = new WindowsWindowManger(22, 20, m_parent, true);
    connect(m_windowButtons, &WindowsWindowManger::min, this, &FileShelfUIService::minimize);
    connect(m_windowButtons, &WindowsWindowManger::max, this, &FileShelfUIService::maxWindows);

    layout->addWidget(m_batchDeleteButton);
    layout->addWidget(m_batchCancelButton);
    layout->addWidget(m_informationLabel, 0, Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_windowButtons->createButtonBar(), 0, Qt::AlignRight | Qt::AlignTop);
    return m_titleBar;
}

int FileShelfUIService::fileAreaWidth() const
{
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

void FileShelfUIService::layoutSearchLine()
{
    if (m_searchLine != nullptr) {
        m_searchLine->setGeometry(fileAreaWidth() - kSearchLineRightOffset, kSearchLineTop, kSearchLineWidth,
                                  kSearchLineHeight);
    }
}

int FileShelfUIService::titleLeftToolWidth() const
{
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
    return 2 * m_searchLine->width() + fileAreaWidth() - m_searchLine->x();
}

void FileShelfUIService::setInformationText(const QString& text)
{
    if (m_informationLabel == nullptr) {
        return;
    }
    // Deletes the fade of an earlier message, so the new one shows at full opacity.
    m_informationLabel->setGraphicsEffect(nullptr);
    m_informationLabel->setText(text);
}

void FileShelfUIService::startInformationTimer(int milliseconds)
{
    m_informationTimer->start(milliseconds);
}

void FileShelfUIService::hideInformationAnimation()
{
    m_informationTimer->stop();
    if (m_informationLabel == nullptr) {
        return;
    }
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

QString FileShelfUIService::styleName() const
{
    PageStyle* style = m_controller->currentPageStyle();
    return style != nullptr ? style->key : QString();
}

void FileShelfUIService::updateStyleSheet(PageStyle* style)
{
    if (style == nullptr || m_fileArea == nullptr) {
        return;
    }
    m_titleBar->setStyleSheet(
        QStringLiteral(" QWidget { background:%1;  border:0px;  border-radius:0px;  border-top-right-radius:")
            .arg(style->shelfBackgroundColor())
        + QStringLiteral("0") + QStringLiteral("px;}"));
    m_fileArea->setStyleSheet(QStringLiteral(" QWidget { background:%1; border:0px; border-radius:0px; "
                                             "border-top-right-radius:5px; border-bottom-right-radius: ")
                                  .arg(style->shelfBackgroundColor())
                              + QStringLiteral("0") + QStringLiteral("px; }"));
    m_searchLine->setStyleSheet(QStringLiteral(" QLineEdit { background:%1; color:%2;  border-radius:10px; }")
                                    .arg(style->searchBoxColor(), QStringLiteral("#FFF")));
    m_informationLabel->setStyleSheet(QStringLiteral("QLabel { color:%1;}").arg(style->menuTextColor));
    m_batchDeleteLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
    m_batchCancelLabel->setStyleSheet(QString::fromLatin1(kBatchLabelStyle));
    m_windowButtons->updateButtonIcons(style->key);
}

void FileShelfUIService::updateMaxButtonIcon()
{
    if (m_windowButtons != nullptr) {
        m_windowButtons->updateMaxButtonIcon(styleName());
    }
}

void FileShelfUIService::updateFontFamily()
{
    if (m_fileArea == nullptr) {
        return;
    }
    QFont font(m_appConfig->fontFamily());
    font.setPointSize(kFontPointSize);
    m_searchLine->setFont(font);
    m_informationLabel->setFont(font);
    const QFont labelFont(m_appConfig->fontFamily());
    m_batchDeleteLabel->setFont(labelFont);
    m_batchCancelLabel->setFont(labelFont);
}

void FileShelfUIService::retranslateUi()
{
    if (m_fileArea == nullptr) {
        return;
    }
    m_searchLine->setPlaceholderText(tr("Search"));
    m_batchDeleteLabel->setText(tr("BatchDeletion"));
    m_batchCancelLabel->setText(tr("Cancel"));
}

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

void FileShelfUIService::cancelFileSeach()
{
    // TODO(shelf): shows the selected category again once the shelf shows books.
}

void FileShelfUIService::runSeach()
{
    // TODO(shelf): searches the shelf's books once the shelf shows them.
}

void FileShelfUIService::showReaderWeb()
{
    const QUrl site(WebServiceConfig::webSiteUrl());
    if (!DesktopUrlOpener::openUrl(site)) {
        qDebug().noquote() << "FileShelfUIService::showReaderWeb cannot open " + site.toString();
    }
}
