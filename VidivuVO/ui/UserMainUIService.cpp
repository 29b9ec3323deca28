/*
 * Builds and runs the account dialogs (login, registration or profile edit, and feedback) and
 * handles the user state around them: logout, user initialisation, the recently read list and the
 * reading positions. Each dialog is built anew from createDialogFrame() and the factory helpers,
 * which style it from the controller's current PageStyle, then run through m_runDialog and deleted
 * later. The member pointers to its fields are read by the submit handlers, which check each for
 * null. A submit handler shows a hint and stops at the first field that fails its check. Otherwise
 * it creates a request service, connects its finish and fail signals to the slots here, and shows
 * the controller's loading indicator until one of those slots hides it.
 */
#include "VidivuVO/ui/UserMainUIService.h"

#include <memory>

#include <QColor>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include "VidivuVO/service/BookReadPositionSaveService.h"
#include "VidivuVO/service/BookReleaseNotifier.h"
#include "VidivuVO/service/CheckCodeResultService.h"
#include "VidivuVO/service/CheckCodeService.h"
#include "VidivuVO/service/FeedBack.h"
#include "VidivuVO/service/FeedBackService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/LoginOutService.h"
#include "VidivuVO/service/LoginService.h"
#include "VidivuVO/service/RegisterService.h"
#include "VidivuVO/service/ServerMessage.h"
#include "VidivuVO/service/UserEditService.h"
#include "VidivuVO/service/UserInitService.h"
#include "VidivuVO/service/UserService.h"
#include "VidivuVO/service/UserUtilService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/MobileAreaNumberService.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/ButtonLoadCheckCodeService.h"
#include "qtreader/common/src/ui/FramelessWindow.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

// Q_INIT_RESOURCE must be used at global scope: the dialogs' icons live in a static library.
static void initAccountDialogResources()
{
    Q_INIT_RESOURCE(lumivel_ui);
}

namespace {

// A themed icon is this folder, the icon's name, the style key and ".svg". Example: "close_" with
// the key "day" gives ":/newbookshelf/newbookshelf/close_day.svg".
const char* const kIconFolder = ":/newbookshelf/newbookshelf/";
const char* const kLogo = ":/newbookshelf/newbookshelf/logo.png";
const char* const kWeChatIcon = ":/newbookshelf/newbookshelf/wchat.svg";
const char* const kLineStyle = "QWidget { background:#CFCFCF;  }";
const char* const kCodeButtonStyle = "QPushButton {  background: #85C153; border-radius:12px; color:#FFF; }"
                                     "QPushButton:disabled { background: #B5D99A; }";
// The width of the separators and of the code field in both dialogs.
const int kRowWidth = 310;
const int kRowHeight = 40;
// The length of the countdown handed to ButtonLoadCheckCodeService::start() after a code request
// has been sent.
const int kCountdownSeconds = 120;
// The prompt row of the area list and the row that stands for a heading or separator.
const int kPromptRow = 0;
// Both area boxes start on this row, and selectAreaRow() moves any separator row to it.
const int kMainlandRow = 4;
// The code that marks rows standing for no area. Such rows show their name without a "-code"
// suffix, and the check-code loaders replace this code with kMainlandCode.
const char* const kNoAreaCode = "-1";
const char* const kMainlandCode = "0086";
// Counted in QString units, on the text before its line breaks are removed.
const int kFeedbackMinimumLength = 6;

QString themedIcon(const char* name, const PageStyle& style)
{
    return QString::fromLatin1(kIconFolder) + QString::fromLatin1(name) + style.key + QStringLiteral(".svg");
}

} // namespace

UserMainUIService::UserMainUIService(AppConfigService* appConfig, UserConfigService* userConfig,
                                     MainWindowHandler* controller)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_controller(controller)
    , m_runDialog([](QDialog* dialog) { dialog->exec(); })
{
    initAccountDialogResources();
    // Run now so that the hint texts exist before the first dialog is built.
    retranslateUi();
    // A book that a synchronisation deletes leaves the recent list before it is freed.
    connect(BookReleaseNotifier::instance(), &BookReleaseNotifier::booksLeaving, this,
            &UserMainUIService::forgetReleasedBooks);
}

UserMainUIService::~UserMainUIService() = default;

void UserMainUIService::retranslateUi()
{
    m_nickEmptyText = tr("Nick is empty !");
    m_mobileEmptyText = tr("Mobile number is empty !");
    m_codeEmptyText = tr("Verification Code is empty !");
}

User* UserMainUIService::currentUser() const
{
    return m_controller->currentUser();
}

PageStyle* UserMainUIService::style() const
{
    return m_controller->currentPageStyle();
}

QFont UserMainUIService::textFont() const
{
    QFont font;
    font.setFamily(m_appConfig->fontFamily());
    // The base font of every dialog; callers that want other sizes change them on their copy.
    font.setPointSize(11);
    return font;
}

void UserMainUIService::runDialog(QDialog* dialog)
{
    m_runDialog(dialog);
    // Built anew each time: the closed dialog goes, and the member widgets that pointed into it become null.
    dialog->deleteLater();
}

void UserMainUIService::makeAreaLists()
{
    // The two lists are filled on first use only and kept for later boxes.
    if (m_areaNames.isEmpty()) {
        MobileAreaNumberService::makeAreaCodeList(m_areaNames, m_areaCodes);
    }
}

// ---- Common parts of the three dialogs ---------------------------------------------------------------------------

QDialog* UserMainUIService::createDialogFrame(const QSize& size, const QRect& panelGeometry, int bandHeight,
                                              int shadowBlur, bool withLogo, QVBoxLayout** layout)
{
    const PageStyle& theme = *style();
    auto* dialog = new QDialog(m_controller->mainWindow());
    dialog->setFixedSize(size);
    // Frameless and translucent, so only the rounded panel and its shadow show. The space between
    // the dialog's edge and panelGeometry leaves room for the shadow.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground, true);
    new WindowCommonService(dialog, bandHeight, 3, true, false, size, dialog);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("accountPanel"));
    panel->setGeometry(panelGeometry);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the panel's background and rounded corners off its child
    // widgets. Labels get a transparent background and the theme's menu text colour.
    panel->setStyleSheet(QStringLiteral("QWidget#accountPanel { background: ") + theme.popupBackgroundColor
                         + QStringLiteral("; border-radius:8px; } QLabel { background: transparent; color: ")
                         + theme.menuTextColor + QStringLiteral("; }"));
    addShadow(shadowBlur, QColor(QStringLiteral("#414141")), panel);
    *layout = new QVBoxLayout(panel);

    // The close icon in the panel's top right corner.
    auto* close = new SvgWidget(QVariant(), themedIcon("close_", theme), themedIcon("close_", theme), panel);
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setFixedSize(15, 15);
    // 25 px in from the panel's right edge. For the 340 px panels this is x = 315, and with its 15
    // px width the icon ends 10 px from the edge.
    close->move(panelGeometry.width() - 25, 10);
    close->setToolTip(tr("cancel"));
    // Closing with the icon counts as accept, just like the cancel buttons.
    connect(close, qOverload<>(&SvgWidget::clicked), dialog, &QDialog::accept);

    if (withLogo) {
        auto* logo = new QLabel(dialog);
        logo->setObjectName(QStringLiteral("logo"));
        // The logo is a child of the dialog, not of the panel. At x 150 to 200 it is centred on a
        // 350 px dialog, and because the panel starts at y 25, half of it sticks out above the
        // panel.
        logo->setGeometry(150, 0, 50, 50);
        logo->setPixmap(
            QPixmap(QString::fromLatin1(kLogo)).scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Raised above the panel sibling, so that the panel does not cover its lower half.
        logo->raise();
    }
    return dialog;
}

QWidget* UserMainUIService::separatorLine(QWidget* parent) const
{
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setFixedSize(kRowWidth, 1);
    line->setStyleSheet(QString::fromLatin1(kLineStyle));
    return line;
}

LineEdit* UserMainUIService::createInput(QWidget* parent, const QString& placeholder,
                                         const QString& styleTemplate) const
{
    const PageStyle& theme = *style();
    auto* edit = new LineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setFont(textFont());
    edit->setFixedHeight(kRowHeight);
    edit->setClearButtonEnabled(true);
    // The template takes the background as %1, the text colour as %2 and a radius of 0 as %3.
    edit->setStyleSheet(styleTemplate.arg(theme.color22, theme.menuTextColor, QStringLiteral("0")));
    return edit;
}

QPushButton* UserMainUIService::createAccentButton(const QString& text, QWidget* parent) const
{
    const PageStyle& theme = *style();
    auto* button = new QPushButton(text, parent);
    button->setFont(textFont());
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(36);
    button->setStyleSheet(QStringLiteral("QPushButton {  background: %1; border-radius:5px; color:%2; }")
                              .arg(theme.selectedColor, theme.selectedTextColor));
    return button;
}

QPushButton* UserMainUIService::createOutlinedButton(const QString& text, QWidget* parent) const
{
    const PageStyle& theme = *style();
    auto* button = new QPushButton(text, parent);
    button->setFont(textFont());
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(100, 36);
    button->setStyleSheet(
        QStringLiteral("QPushButton {  background:transparent; border:1px solid %1;  border-radius:5px; color:%2; }")
            .arg(theme.selectedColor, theme.menuTextColor));
    return button;
}

QPushButton* UserMainUIService::createLinkButton(const QString& text, QWidget* parent) const
{
    const PageStyle& theme = *style();
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(textFont());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; color:%1; }"
                                         "QPushButton:hover { color:%2; }")
                              .arg(theme.menuTextColor, theme.selectedColor));
    return button;
}

QComboBox* UserMainUIService::createAreaCodeBox(QWidget* parent)
{
    makeAreaLists();
    const PageStyle& theme = *style();
    auto* box = new QComboBox(parent);
    auto* list = new QListView(box);
    box->setView(list);
    QFont font = textFont();
    font.setWeight(QFont::Normal);
    // Setting the pixel size replaces the 11-point size that textFont() set.
    font.setPixelSize(11);
    box->setFont(font);
    box->setCursor(Qt::PointingHandCursor);
    for (int row = 0; row < m_areaNames.size(); ++row) {
        // value() gives an empty code for a row that has a name but no code.
        const QString code = m_areaCodes.value(row);
        box->addItem(code == QLatin1String(kNoAreaCode) ? m_areaNames[row]
                                                        : m_areaNames[row] + QLatin1Char('-') + code);
    }
    // The box starts on the prompt row. Its callers then move it to kMainlandRow after connecting,
    // so that change goes through selectAreaRow().
    box->setCurrentIndex(kPromptRow);
    box->setMaxVisibleItems(30);
    box->setStyleSheet(
        QStringLiteral("QComboBox { background:%1; border:0px; border-radius:%2px; color:%3; padding:3px; }")
            .arg(theme.color22, QStringLiteral("0"), theme.menuTextColor)
        + QStringLiteral("QComboBox::drop-down { border:0px; width:20px; }"
                         "QComboBox::down-arrow { image:url(%1); width:10px; height:10px; }")
              .arg(themedIcon("combo_down_", theme))
        + QStringLiteral("QComboBox QAbstractItemView { background:%1; color:%2; border:1px solid %3; outline:0px; "
                         "selection-background-color:%4; selection-color:%5; }")
              .arg(theme.popupBackgroundColor, theme.menuTextColor, theme.color41, theme.selectedColor,
                   theme.selectedTextColor));
    // The handle's radius is half the configured bar width, which rounds its ends. Example: a
    // width of 8 gives 8 px and a radius of 4.
    list->setStyleSheet(QStringLiteral("QScrollBar:vertical { width:%1px; background:transparent; margin:0px; }"
                                       "QScrollBar::handle:vertical { background:%2; border-radius:%3px; "
                                       "min-height:20px; }"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height:0px; }"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { "
                                       "background:transparent; }")
                            .arg(QString::number(m_appConfig->scrollBarWidth()), theme.scrollBarHandleColor,
                                 QString::number(m_appConfig->scrollBarWidth() / 2)));
    // With a QStyledItemDelegate the popup rows are painted through the style sheet's item view
    // rules. Only the WINDOWS system type gets it.
    if (AppConfigService::systemType() == QLatin1String("WINDOWS")) {
        box->setItemDelegate(new QStyledItemDelegate(box));
    }
    return box;
}

void UserMainUIService::selectAreaRow(QComboBox* box, int index)
{
    // A null box means its dialog has gone. On the prompt row the tooltip is left as it is.
    if (box == nullptr || index == kPromptRow) {
        return;
    }
    if (m_areaCodes.value(index) == QLatin1String(kNoAreaCode)) {
        // A separator or heading is no area: the mainland row stands in (its own change comes back here).
        box->setCurrentIndex(kMainlandRow);
    }
    box->setToolTip(box->currentText());
}

QString UserMainUIService::areaCodeOf(QComboBox* box) const
{
    // Empty when the box's dialog has gone. The check-code loaders treat that like kNoAreaCode.
    return box == nullptr ? QString() : m_areaCodes.value(box->currentIndex());
}

void UserMainUIService::selectedLoginMobileAreaNumber(int index)
{
    selectAreaRow(m_loginAreaBox, index);
}

void UserMainUIService::selectedRegisterMobileAreaNumber(int index)
{
    selectAreaRow(m_registerAreaBox, index);
}

// ---- Login dialog ------------------------------------------------------------------------------------------------

void UserMainUIService::showLoginDialog()
{
    // %3 is the border radius, filled with 0 by createInput().
    const QString inputStyle
        = QStringLiteral("QLineEdit { background:%1;  border:none; color: %2; border-radius:%3px;}");
    QVBoxLayout* layout = nullptr;
    // The login frame is a 350×425 dialog with a 340×390 panel at (5, 25) and the logo on top.
    QDialog* dialog = createDialogFrame(QSize(350, 425), QRect(5, 25, 340, 390), 90, 10, true, &layout);
    dialog->setObjectName(QStringLiteral("loginDialog"));
    // Kept so that loginFinish() and the switches can close the dialog.
    m_loginDialog = dialog;
    QWidget* panel = layout->parentWidget();
    // The rows are 310 wide: the panel's 340 less 15 on each side.
    // Below the logo, which reaches 25 px into the panel.
    layout->setContentsMargins(15, 30, 15, 20);
    layout->setSpacing(18);

    auto* title = new QLabel(QStringLiteral("WELCOME"), panel);
    QFont titleFont = textFont();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // Phone: area box and number.
    auto* phoneGroup = new QWidget(panel);
    auto* phoneGroupLayout = new QVBoxLayout(phoneGroup);
    phoneGroupLayout->setContentsMargins(0, 0, 0, 0);
    phoneGroupLayout->setSpacing(0);
    auto* phoneRow = new QWidget(phoneGroup);
    auto* phoneLayout = new QHBoxLayout(phoneRow);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->setSpacing(0);
    m_loginAreaBox = createAreaCodeBox(phoneRow);
    m_loginAreaBox->setObjectName(QStringLiteral("loginAreaBox"));
    m_loginAreaBox->setFixedSize(130, kRowHeight);
    // Connected before the next line, so moving to the mainland row already runs selectAreaRow().
    connect(m_loginAreaBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UserMainUIService::selectedLoginMobileAreaNumber);
    m_loginAreaBox->setCurrentIndex(kMainlandRow);
    m_loginAreaBox->setToolTip(m_loginAreaBox->itemText(kMainlandRow));
    m_phone = createInput(phoneRow, tr("input mobile number"), inputStyle);
    m_phone->setObjectName(QStringLiteral("phoneEdit"));
    // Prefilled with the current user's name.
    m_phone->setText(currentUser()->userName);
    phoneLayout->addWidget(m_loginAreaBox);
    phoneLayout->addWidget(m_phone);
    phoneGroupLayout->addWidget(phoneRow);
    phoneGroupLayout->addWidget(separatorLine(phoneGroup));
    layout->addWidget(phoneGroup);

    // Verification code, with its button inside the field.
    m_checkCodeRow = new QWidget(panel);
    m_checkCodeRow->setObjectName(QStringLiteral("checkCodeRow"));
    auto* codeLayout = new QVBoxLayout(m_checkCodeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(0);
    // m_phone, m_checkCode, m_checkCodeButton and m_password are shared with the registration
    // dialog, and whichever dialog was built last owns them.
    m_checkCode = createInput(m_checkCodeRow, tr("input check code"), inputStyle);
    m_checkCode->setObjectName(QStringLiteral("checkCodeEdit"));
    m_checkCode->setFixedSize(kRowWidth, kRowHeight);
    // The clear button would sit under the code button that lies inside the field.
    m_checkCode->setClearButtonEnabled(false);
    // The 105 px right margin keeps typed text clear of the 100 px button. The button sits at x =
    // 310 - 102 = 208 and y = (40 - 24) / 2 = 8 inside the field.
    m_checkCode->setTextMargins(0, 0, 105, 0);
    m_checkCodeButton = new QPushButton(tr("loadCheckCode"), m_checkCode);
    m_checkCodeButton->setObjectName(QStringLiteral("checkCodeButton"));
    m_checkCodeButton->setFont(textFont());
    m_checkCodeButton->setCursor(Qt::PointingHandCursor);
    m_checkCodeButton->setStyleSheet(QString::fromLatin1(kCodeButtonStyle));
    m_checkCodeButton->setGeometry(kRowWidth - 102, (kRowHeight - 24) / 2, 100, 24);
    connect(m_checkCodeButton, &QPushButton::clicked, this, &UserMainUIService::loadLoginCheckCode);
    codeLayout->addWidget(m_checkCode);
    codeLayout->addWidget(separatorLine(m_checkCodeRow));
    layout->addWidget(m_checkCodeRow);

    // Password.
    m_passwordRow = new QWidget(panel);
    m_passwordRow->setObjectName(QStringLiteral("passwordRow"));
    auto* passwordLayout = new QVBoxLayout(m_passwordRow);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(0);
    m_password = createInput(m_passwordRow, tr("input password"), inputStyle);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(m_password);
    passwordLayout->addWidget(separatorLine(m_passwordRow));
    layout->addWidget(m_passwordRow);

    // The mode switch and "forget password" (which has no action yet).
    auto* linkRow = new QHBoxLayout();
    linkRow->setContentsMargins(0, 0, 0, 0);
    // The text depends on the login mode and is set by updateLoginModeUI().
    m_modeSwitch = createLinkButton(QString(), panel);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    connect(m_modeSwitch, &QPushButton::clicked, this, &UserMainUIService::switchLogin);
    QPushButton* forget = createLinkButton(tr("forget password"), panel);
    forget->setObjectName(QStringLiteral("forgetPasswordButton"));
    linkRow->addWidget(m_modeSwitch);
    linkRow->addStretch();
    linkRow->addWidget(forget);
    layout->addLayout(linkRow);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    QPushButton* cancel = createOutlinedButton(tr("cancel"), panel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::accept);
    m_loginButton = createAccentButton(tr("login"), panel);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, &UserMainUIService::execLogin);
    buttonRow->addWidget(cancel);
    // The stretch of 1 gives the login button the width left over after the 100 px cancel button.
    buttonRow->addWidget(m_loginButton, 1);
    layout->addLayout(buttonRow);

    // Other ways in: WeChat at the left, registration at the right.
    auto* otherRow = new QHBoxLayout();
    otherRow->setContentsMargins(0, 0, 0, 0);
    otherRow->setSpacing(10);
    auto* otherLabel = new QLabel(tr("OtherLogin"), panel);
    otherLabel->setFont(textFont());
    auto* weChat = new QWidget(panel);
    auto* weChatLayout = new QVBoxLayout(weChat);
    weChatLayout->setContentsMargins(0, 0, 0, 0);
    weChatLayout->setSpacing(2);
    auto* weChatIcon
        = new SvgWidget(QVariant(), QString::fromLatin1(kWeChatIcon), QString::fromLatin1(kWeChatIcon), weChat);
    weChatIcon->setObjectName(QStringLiteral("weChatIcon"));
    weChatIcon->setFixedSize(40, 40);
    connect(weChatIcon, qOverload<>(&SvgWidget::clicked), this, &UserMainUIService::showWeiXinLgin);
    auto* weChatCaption = new QLabel(QStringLiteral("微信"), weChat);
    QFont captionFont = textFont();
    captionFont.setPointSize(9);
    weChatCaption->setFont(captionFont);
    weChatCaption->setAlignment(Qt::AlignCenter);
    weChatLayout->addWidget(weChatIcon, 0, Qt::AlignHCenter);
    weChatLayout->addWidget(weChatCaption);
    QPushButton* registerButton = createLinkButton(tr("register"), panel);
    registerButton->setObjectName(QStringLiteral("registerLink"));
    connect(registerButton, &QPushButton::clicked, this, &UserMainUIService::switchRegisterUI);
    otherRow->addWidget(otherLabel);
    otherRow->addWidget(weChat);
    otherRow->addStretch();
    otherRow->addWidget(registerButton, 0, Qt::AlignBottom);
    layout->addStretch();
    layout->addLayout(otherRow);

    // Run before the dialog shows, so that its rows match the stored login mode.
    updateLoginModeUI();
    runDialog(dialog);
}

void UserMainUIService::updateLoginModeUI()
{
    // Mode 1 means password login; any other value shows the check-code row. Example: a stored 2
    // shows the code row and labels the switch "passwordLogin".
    const bool passwordMode = m_appConfig->loginMode() == 1;
    // Each widget may already be null once its dialog has been deleted.
    if (m_checkCodeRow) {
        m_checkCodeRow->setVisible(!passwordMode);
    }
    if (m_passwordRow) {
        m_passwordRow->setVisible(passwordMode);
    }
    if (m_modeSwitch) {
        m_modeSwitch->setText(passwordMode ? tr("codeLogin") : tr("passwordLogin"));
    }
}

void UserMainUIService::switchLogin()
{
    // The mode is flipped and stored in the application settings: 1 becomes 2, and any other value
    // becomes 1.
    m_appConfig->setLoginMode(m_appConfig->loginMode() == 1 ? 2 : 1);
    updateLoginModeUI();
}

void UserMainUIService::execLogin()
{
    // A field is read as empty when its dialog has gone. Leading and trailing spaces are dropped.
    const QString phone = m_phone ? m_phone->text().trimmed() : QString();
    const QString code = m_checkCode ? m_checkCode->text().trimmed() : QString();
    const QString password = m_password ? m_password->text().trimmed() : QString();
    const int mode = m_appConfig->loginMode();
    if (phone.isEmpty()) {
        m_controller->showHintMessage(tr("username is empty !"));
        return;
    }
    // Only mode 2 requires a code and only mode 1 a password. A mode that is neither 1 nor 2
    // checks neither of them.
    if (mode == 2 && code.isEmpty()) {
        m_controller->showHintMessage(tr("checkCode is empty !"));
        return;
    }
    if (mode == 1 && password.isEmpty()) {
        m_controller->showHintMessage(tr("password is empty !"));
        return;
    }
    User typed;
    typed.userName = phone;
    typed.pwd = password;
    auto* service = new LoginService(m_appConfig, m_userConfig);
    // The loading indicator shown below stays up until loginFinish() or loginFail() hides it.
    connect(service, &LoginService::loginFinish, this, &UserMainUIService::loginFinish);
    connect(service, &LoginService::loginFail, this, &UserMainUIService::loginFail);
    service->login(&typed, code, mode);
    m_controller->showLoading();
}

void UserMainUIService::loginFinish()
{
    // Shelf painting is turned off before the dialog closes and before the controller's
    // initUserData() runs.
    m_controller->setShelfPaintEnabled(false);
    if (m_loginDialog) {
        m_loginDialog->accept();
    }
    m_controller->hideLoading();
    m_controller->initUserData();
}

void UserMainUIService::loginFail(const QString& message)
{
    m_controller->hideLoading();
    // The server's message is shown through ServerMessage::translated().
    m_controller->showHintMessage(ServerMessage::translated(message));
}

// ---- Registration and edit dialog --------------------------------------------------------------------------------

void UserMainUIService::showRegisterDialog()
{
    const PageStyle& theme = *style();
    // The guest case picks registration, and the logged-in case picks editing. This choice sets
    // the title, the run button's text, whether passwords are required and which service
    // execRegister() uses.
    const bool guest = currentUser()->userId == User::NoneLoginUserId;
    const QString inputStyle
        = QStringLiteral("QLineEdit { background-color:%1; color: %2; border:none; border-radius:%3;}");
    QVBoxLayout* layout = nullptr;
    // The frame is 350×580 with a 340×535 panel, tall enough for five field rows.
    QDialog* dialog = createDialogFrame(QSize(350, 580), QRect(5, 25, 340, 535), 90, 10, true, &layout);
    dialog->setObjectName(QStringLiteral("registerDialog"));
    m_registerDialog = dialog;
    QWidget* panel = layout->parentWidget();
    layout->setContentsMargins(15, 30, 15, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(guest ? QStringLiteral("REGISTER") : QStringLiteral("EDIT"), panel);
    title->setObjectName(QStringLiteral("registerTitle"));
    QFont titleFont = textFont();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    m_registerAreaBox = createAreaCodeBox(panel);
    m_registerAreaBox->setObjectName(QStringLiteral("registerAreaBox"));
    m_registerAreaBox->setFixedSize(130, 30);
    connect(m_registerAreaBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UserMainUIService::selectedRegisterMobileAreaNumber);
    m_registerAreaBox->setCurrentIndex(kMainlandRow);
    m_registerAreaBox->setToolTip(m_registerAreaBox->itemText(kMainlandRow));
    layout->addWidget(m_registerAreaBox);

    // One row per field: the themed icon, the line edit, the line under it.
    const auto addFieldRow = [&](const char* icon, const QString& placeholder, const QString& objectName) {
        auto* group = new QWidget(panel);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(0);
        auto* row = new QWidget(group);
        row->setFixedSize(kRowWidth, kRowHeight);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* iconWidget = new SvgWidget(QVariant(), themedIcon(icon, theme), themedIcon(icon, theme), row);
        iconWidget->setFixedSize(18, 18);
        iconWidget->setCursor(Qt::ArrowCursor);
        LineEdit* edit = createInput(row, placeholder, inputStyle);
        edit->setObjectName(objectName);
        rowLayout->addWidget(iconWidget);
        rowLayout->addWidget(edit);
        groupLayout->addWidget(row);
        groupLayout->addWidget(separatorLine(group));
        layout->addWidget(group);
        return edit;
    };
    m_phone = addFieldRow("register_login_number_", tr("input mobile number"), QStringLiteral("phoneEdit"));
    m_checkCode = addFieldRow("register_check_code_", tr("input check code"), QStringLiteral("checkCodeEdit"));
    m_checkCode->setClearButtonEnabled(false);
    m_checkCode->setTextMargins(0, 0, 105, 0);
    m_checkCodeButton = new QPushButton(tr("loadCheck"), m_checkCode);
    m_checkCodeButton->setObjectName(QStringLiteral("checkCodeButton"));
    m_checkCodeButton->setFont(textFont());
    m_checkCodeButton->setCursor(Qt::PointingHandCursor);
    m_checkCodeButton->setStyleSheet(QString::fromLatin1(kCodeButtonStyle));
    m_checkCodeButton->setFixedSize(100, 24);
    connect(m_checkCodeButton, &QPushButton::clicked, this, &UserMainUIService::loadRegisterCheckCode);
    // Kept at the field's right end whatever width the row gives the field.
    auto* codeButtonLayout = new QHBoxLayout(m_checkCode);
    codeButtonLayout->setContentsMargins(0, 0, 2, 0);
    codeButtonLayout->addStretch();
    codeButtonLayout->addWidget(m_checkCodeButton);
    m_nick = addFieldRow("register_user_nick_", tr("input nickname"), QStringLiteral("nickEdit"));
    m_password = addFieldRow("register_password_", tr("input password"), QStringLiteral("passwordEdit"));
    m_repeatedPassword
        = addFieldRow("register_repassword_", tr("input rePassword"), QStringLiteral("repeatedPasswordEdit"));
    // Both echo as passwords: for a logged-in user they come filled in.
    m_password->setEchoMode(QLineEdit::Password);
    m_repeatedPassword->setEchoMode(QLineEdit::Password);

    layout->addStretch();
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 8, 0, 0);
    buttonRow->setSpacing(10);
    QPushButton* cancel = createOutlinedButton(tr("cancel"), panel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::accept);
    m_runButton = createAccentButton(guest ? tr("runRegister") : tr("runModify"), panel);
    m_runButton->setObjectName(QStringLiteral("runButton"));
    connect(m_runButton, &QPushButton::clicked, this, &UserMainUIService::execRegister);
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(m_runButton, 1);
    layout->addLayout(buttonRow);

    auto* loginRow = new QHBoxLayout();
    loginRow->setContentsMargins(0, 0, 0, 0);
    loginRow->setSpacing(4);
    auto* exitLabel = new QLabel(tr("exitUser"), panel);
    exitLabel->setObjectName(QStringLiteral("exitUserLabel"));
    exitLabel->setFont(textFont());
    QPushButton* loginLink = createLinkButton(tr("please,login") + QStringLiteral(">"), panel);
    loginLink->setObjectName(QStringLiteral("loginLink"));
    connect(loginLink, &QPushButton::clicked, this, &UserMainUIService::switchLoginUI);
    loginRow->addStretch();
    loginRow->addWidget(exitLabel);
    loginRow->addWidget(loginLink);
    loginRow->addStretch();
    layout->addLayout(loginRow);

    // A logged-in user sees the fields filled from the current user and no login link.
    if (!guest) {
        User* user = currentUser();
        m_phone->setText(user->userName);
        m_nick->setText(user->nickName);
        m_password->setText(user->pwd);
        m_repeatedPassword->setText(user->pwd);
        exitLabel->hide();
        loginLink->hide();
    }
    runDialog(dialog);
}

void UserMainUIService::execRegister()
{
    // A fixed channel value passed to registerUser().
    m_channel = QStringLiteral("123");
    User* user = currentUser();
    const bool guest = user->userId == User::NoneLoginUserId;
    const QString nick = m_nick ? m_nick->text().trimmed() : QString();
    if (nick.isEmpty()) {
        m_controller->showHintMessage(m_nickEmptyText);
        return;
    }
    const QString phone = m_phone ? m_phone->text().trimmed() : QString();
    if (phone.isEmpty()) {
        m_controller->showHintMessage(m_mobileEmptyText);
        return;
    }
    const QString areaCode = areaCodeOf(m_registerAreaBox);
    // A non-empty result means the number is rejected for that area code, and the text is shown as
    // it is.
    const QString phoneMessage = UserUtilService().checkMobileNumber(areaCode, phone);
    if (!phoneMessage.isEmpty()) {
        m_controller->showHintMessage(phoneMessage);
        return;
    }
    const QString code = m_checkCode ? m_checkCode->text().trimmed() : QString();
    if (code.isEmpty()) {
        m_controller->showHintMessage(m_codeEmptyText);
        return;
    }
    const QString password = m_password ? m_password->text().trimmed() : QString();
    const QString repeated = m_repeatedPassword ? m_repeatedPassword->text().trimmed() : QString();
    // Passwords are required only from a guest. A logged-in user may leave both empty, and two
    // empty fields pass as equal.
    if (guest && password.isEmpty()) {
        m_controller->showHintMessage(tr("password is empty !"));
        return;
    }
    if (guest && repeated.isEmpty()) {
        m_controller->showHintMessage(tr("rePassword is empty !"));
        return;
    }
    if (password != repeated) {
        m_controller->showHintMessage(tr("The two passwords differ !"));
        return;
    }

    // What was typed goes with the request; the current user takes it once the server has accepted it.
    User typed;
    typed.userId = user->userId;
    typed.nickName = nick;
    typed.userName = phone;
    typed.pwd = password;
    if (guest) {
        auto* service = new RegisterService(m_appConfig, m_userConfig);
        connect(service, &RegisterService::registerFinish, this, &UserMainUIService::registerFinish);
        connect(service, &RegisterService::registerFail, this, &UserMainUIService::registerFail);
        service->registerUser(&typed, code, areaCode, m_channel);
    } else {
        // The edit request gets the user's token, the code, the repeated password and the typed
        // values.
        auto* service = new UserEditService(user->userToken, code, repeated, &typed);
        connect(service, &UserEditService::success, this, &UserMainUIService::editFinish);
        connect(service, &UserEditService::fail, this, &UserMainUIService::editFail);
        service->editUser();
    }
    m_controller->showLoading();
}

void UserMainUIService::registerFinish()
{
    // The same ending as a login: painting off, the dialog closed, loading hidden, and the user
    // data initialised again.
    m_controller->setShelfPaintEnabled(false);
    if (m_registerDialog) {
        m_registerDialog->accept();
    }
    m_controller->hideLoading();
    m_controller->initUserData();
}

void UserMainUIService::registerFail(const QString& message)
{
    m_controller->hideLoading();
    m_controller->showHintMessage(ServerMessage::translated(message));
}

void UserMainUIService::editFinish(User* user)
{
    // The returned user is not used here; the controller's synUserHeadFinish() handles what
    // follows the edit.
    Q_UNUSED(user)
    if (m_registerDialog) {
        m_registerDialog->accept();
    }
    m_controller->hideLoading();
    m_controller->synUserHeadFinish();
}

void UserMainUIService::editFail(const QString& message)
{
    m_controller->hideLoading();
    m_controller->showHintMessage(ServerMessage::translated(message));
}

// ---- Switching dialogs -------------------------------------------------------------------------------------------

void UserMainUIService::switchRegisterUI()
{
    // accept() only asks the login dialog's exec() to end. With the default runner, the new
    // dialog's exec() starts nested inside it, so the login dialog's runDialog() returns, and the
    // dialog is deleted, only after the new dialog closes.
    if (m_loginDialog) {
        m_loginDialog->accept();
    }
    showRegisterDialog();
}

void UserMainUIService::switchLoginUI()
{
    if (m_registerDialog) {
        m_registerDialog->accept();
    }
    showLoginDialog();
}

void UserMainUIService::showWeiXinLgin()
{
    if (m_loginDialog) {
        m_loginDialog->accept();
    }
    // The WeChat page opener is empty until it is installed, and then only the log line below is
    // written.
    if (m_openWeChat) {
        m_openWeChat();
    } else {
        // The page needs the web engine, which only the application's start-up installs (installWeiXinLogin).
        qDebug() << "UserMainUIService::showWeiXinLgin: the WeChat login page is not available";
    }
}

// ---- Verification codes ------------------------------------------------------------------------------------------

void UserMainUIService::loadLoginCheckCode()
{
    // An empty or no-area code falls back to the mainland code. Example: a box already gone gives
    // "" and the request goes out with "0086".
    QString areaCode = areaCodeOf(m_loginAreaBox);
    if (areaCode.isEmpty() || areaCode == QLatin1String(kNoAreaCode)) {
        areaCode = QString::fromLatin1(kMainlandCode);
    }
    const QString phone = m_phone ? m_phone->text() : QString();
    if (phone.isEmpty()) {
        m_controller->showHintMessage(tr("Mobile number is empty !"));
        return;
    }
    // The countdown starts only when the request was sent, so a rejected number leaves the button
    // as it is.
    if (requestCheckCode(areaCode, phone)) {
        startCountdown(m_checkCodeButton, &m_loginCountdown);
    }
}

void UserMainUIService::loadRegisterCheckCode()
{
    QString areaCode = areaCodeOf(m_registerAreaBox);
    if (areaCode.isEmpty() || areaCode == QLatin1String(kNoAreaCode)) {
        areaCode = QString::fromLatin1(kMainlandCode);
    }
    const QString phone = m_phone ? m_phone->text() : QString();
    if (phone.isEmpty()) {
        m_controller->showHintMessage(tr("Mobile number is empty !"));
        return;
    }
    if (requestCheckCode(areaCode, phone)) {
        startCountdown(m_checkCodeButton, &m_registerCountdown);
    }
}

// `countdown` is the slot for the login or the registration dialog. It points to the running
// service until that service is destroyed, because it is a QPointer.
void UserMainUIService::startCountdown(QPushButton* button, QPointer<ButtonLoadCheckCodeService>* countdown)
{
    if (button == nullptr) {
        return;
    }
    auto* service = new ButtonLoadCheckCodeService(button);
    // Goes with its button (and so with the dialog).
    service->setParent(button);
    // A positive m_countdownTick replaces the service's tick interval; 0 keeps the service's own.
    if (m_countdownTick > 0) {
        service->setTickIntervalForTest(m_countdownTick);
    }
    *countdown = service;
    service->start(kCountdownSeconds);
}

bool UserMainUIService::requestCheckCode(const QString& areaCode, const QString& phone)
{
    // The number is checked locally before any request. A rejection is shown through
    // showMessage(), and false keeps the countdown from starting.
    const QString message = UserUtilService().checkMobileNumber(areaCode, phone);
    if (!message.isEmpty()) {
        showMessage(message);
        return false;
    }
    // Failures from both objects reach showMessage(). A successful send has no handler here.
    auto* result = new CheckCodeResultService;
    auto* service = new CheckCodeService(result, areaCode, phone);
    connect(result, &CheckCodeResultService::checkCodeFail, this, &UserMainUIService::showMessage);
    connect(service, &CheckCodeService::checkCodeFail, this, &UserMainUIService::showMessage);
    service->requestCheckCode();
    return true;
}

void UserMainUIService::showMessage(const QString& message)
{
    m_controller->showHintMessage(ServerMessage::translated(message));
}

// ---- Feedback dialog ---------------------------------------------------------------------------------------------

void UserMainUIService::showFeedBackDialog()
{
    const PageStyle& theme = *style();
    QVBoxLayout* layout = nullptr;
    // The feedback frame is a 450×500 dialog with a 430×480 panel at (10, 10), a stronger shadow
    // and no logo.
    QDialog* dialog = createDialogFrame(QSize(450, 500), QRect(10, 10, 430, 480), 500, 20, false, &layout);
    dialog->setObjectName(QStringLiteral("feedBackDialog"));
    m_feedBackDialog = dialog;
    QWidget* panel = layout->parentWidget();
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto* contentLabel = new QLabel(tr("FeedBack content"), panel);
    contentLabel->setFont(textFont());
    layout->addWidget(contentLabel);
    m_feedBackText = new QTextEdit(panel);
    m_feedBackText->setObjectName(QStringLiteral("feedBackText"));
    m_feedBackText->setFixedSize(390, 260);
    m_feedBackText->setFont(textFont());
    m_feedBackText->setPlaceholderText(tr("Please input your feedback, more than 6 words are required"));
    m_feedBackText->setStyleSheet(
        QStringLiteral("QTextEdit {  background:%1; color: %2; border:1px solid %3; border-radius:%4px; }")
            .arg(theme.color22, theme.menuTextColor, theme.color41, QStringLiteral("0")));
    layout->addWidget(m_feedBackText);

    auto* contactLabel = new QLabel(tr("Contact"), panel);
    contactLabel->setFont(textFont());
    layout->addWidget(contactLabel);
    m_contact = new LineEdit(panel);
    m_contact->setObjectName(QStringLiteral("contactEdit"));
    m_contact->setFixedHeight(30);
    m_contact->setFont(textFont());
    m_contact->setPlaceholderText(tr("Please input your contact information: QQ/Email/MobileNumber"));
    m_contact->setStyleSheet(QStringLiteral("QLineEdit { background:%1;  border:none; border-bottom:1px solid %2; "
                                            "color: %3; border-radius:%4px; padding-Left:5px; }")
                                 .arg(theme.color22, theme.color41, theme.menuTextColor, QStringLiteral("0")));
    // A logged-in user gets the user name as the contact information; a guest starts with an empty
    // field.
    if (currentUser()->userId != User::NoneLoginUserId) {
        m_contact->setText(currentUser()->userName);
    }
    layout->addWidget(m_contact);
    layout->addStretch();

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(10);
    QPushButton* cancel = createOutlinedButton(tr("cancel"), panel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* submit = new QPushButton(tr("submit"), panel);
    submit->setObjectName(QStringLiteral("submitButton"));
    submit->setFont(textFont());
    submit->setCursor(Qt::PointingHandCursor);
    submit->setFixedSize(100, 36);
    submit->setStyleSheet(QStringLiteral("QPushButton { background:%1; border-radius:%2px; color:%3; }")
                              .arg(theme.selectedColor, QStringLiteral("5"), theme.selectedTextColor));
    connect(submit, &QPushButton::clicked, this, &UserMainUIService::execFeedBack);
    buttonRow->addStretch();
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(submit);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    m_feedBackText->setFocus();
    runDialog(dialog);
    // The fields are forgotten with their dialog.
    m_feedBackText = nullptr;
    m_contact = nullptr;
}

void UserMainUIService::execFeedBack()
{
    const QString text = m_feedBackText ? m_feedBackText->toPlainText() : QString();
    const QString contact = m_contact ? m_contact->text() : QString();
    // The checks go in this order: content, contact, then length. The text is not trimmed, so
    // spaces count. Example: "hello" has 5 units and is refused.
    if (text.isEmpty()) {
        m_controller->showHintMessage(tr("Feedback content cannot be empty"));
        return;
    }
    if (contact.isEmpty()) {
        m_controller->showHintMessage(tr("Contact information cannot be empty"));
        return;
    }
    if (text.size() < kFeedbackMinimumLength) {
        m_controller->showHintMessage(tr("Content cannot be less than 6 characters"));
        return;
    }
    FeedBack feedBack;
    // Line breaks are removed only after the length check. Example: "ab\ncd\nef" has 8 units,
    // passes, and is sent as "abcdef".
    feedBack.problemDesc = QString(text).remove(QLatin1Char('\n'));
    feedBack.phone = QString(contact).remove(QLatin1Char('\n'));
    auto* service = new FeedBackService;
    connect(service, &FeedBackService::feedBackFinish, this, &UserMainUIService::feedBackFinish);
    connect(service, &FeedBackService::feedBackFail, this, &UserMainUIService::feedBackFail);
    service->feedBack(&feedBack, currentUser());
    m_controller->showLoading();
}

void UserMainUIService::feedBackFinish()
{
    m_controller->hideLoading();
    // Loading is hidden before the dialog closes and before the thank-you hint shows.
    if (m_feedBackDialog) {
        m_feedBackDialog->accept();
    }
    m_controller->showHintMessage(tr("We have received your feedback, thank you!!"));
}

void UserMainUIService::feedBackFail(const QString& message)
{
    m_controller->hideLoading();
    m_controller->showHintMessage(tr("Your feedback submission failed because:") + ServerMessage::translated(message));
}

// ---- User state --------------------------------------------------------------------------------------------------

void UserMainUIService::logout()
{
    User* user = currentUser();
    // The exit status is stored before the logout request goes out.
    m_userConfig->setUserExitStatus(true);
    (new LoginOutService)->logout(user);
    // The request has taken the token: the row need not keep it.
    {
        UserService users;
        // The row is loaded separately from the current user and freed by the unique_ptr. When no
        // row is found, nothing is updated.
        const std::unique_ptr<User> row(users.loadUserById(user->userId));
        if (row) {
            row->userToken = QStringLiteral("");
            users.updateUser(row.get());
        }
    }
    // This order matters: shelf painting stops, the controller drops its data, the current user is
    // reset, and the guest's configuration is loaded. Only then does initUserData() run, so it
    // sees the guest.
    m_controller->setShelfPaintEnabled(false);
    m_controller->clearUserData();
    UserService().resetCurrentUser();
    m_userConfig->load(User::NoneLoginUserId);
    m_controller->initUserData();
}

void UserMainUIService::initUserData(QObject* receiver, std::function<void()> finished)
{
    auto* task = new UserInitService(m_userConfig);
    // `finished` runs in the receiver's context. The task keeps QRunnable's default auto-deletion,
    // so the pool deletes it after run() returns.
    connect(task, &UserInitService::initUserFinish, receiver, std::move(finished));
    m_controller->threadPool()->start(task);
}

void UserMainUIService::clearUserState()
{
    m_serverPositions.clear();
    // The recent list is cleared under libraryMutex, the same lock that forgetReleasedBooks()
    // takes.
    QMutexLocker lock(&libraryMutex);
    m_recentList.clear();
}

void UserMainUIService::loadRecentReadBooks()
{
    m_recentList.clear();
    // The stored list is ids separated by ';', with empty parts skipped. Example: "12;;7;x" yields
    // 12 and 7, in that order, each kept only if userBookIdMap knows it. "x" fails toLongLong()
    // and is skipped.
    const QStringList ids = m_userConfig->recentRead().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QMutexLocker lock(&libraryMutex);
    for (const QString& id : ids) {
        bool ok = false;
        const qint64 bookId = id.toLongLong(&ok);
        if (ok && userBookIdMap.contains(bookId)) {
            m_recentList.append(userBookIdMap.value(bookId));
        }
    }
}

qint64 UserMainUIService::readPosition(qint64 bookId) const
{
    // 0 for a book with no known position.
    return m_serverPositions.value(bookId, 0);
}

void UserMainUIService::storeReadPositions(const QMap<long long, long long>& positions)
{
    // New positions are merged into the map: keys already there are overwritten and the others
    // kept. Example: {1:10} merged with {1:20, 2:5} gives {1:20, 2:5}.
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        m_serverPositions.insert(it.key(), it.value());
    }
}

void UserMainUIService::saveReadPosition(qint64 bookId, qint64 position)
{
    // A guest's position is not stored at all, not even locally.
    if (currentUser()->userId == User::NoneLoginUserId) {
        return;
    }
    // The local map is updated first, so readPosition() returns the new value before the save task
    // has run.
    m_serverPositions.insert(bookId, position);
    auto* task = new BookReadPositionSaveService(position, bookId, currentUser()->userToken);
    // Auto-deletion is off, as for the synchronisation tasks, so the pool leaves the task alive
    // after run().
    task->setAutoDelete(false);
    m_controller->threadPool()->start(task);
}

void UserMainUIService::forgetReleasedBooks(const QList<FileEntity*>& books)
{
    QMutexLocker lock(&libraryMutex);
    for (FileEntity* book : books) {
        // removeAll() also removes any duplicate entries of the same book.
        m_recentList.removeAll(book);
    }
}
