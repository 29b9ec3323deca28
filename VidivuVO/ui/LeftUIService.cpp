/*
 * Builds and drives the left panel of the library window. It holds an account area (login and
 * register buttons for a guest, or the head, level and nick name of a signed-in user), a sync and
 * share row, a New button with a four-item popup menu, the category tree supplied by
 * CategoryUserUIService, and a tool column for theme, settings, feedback, language and help.
 * buildPanel must run first: it creates every widget and keeps it in a member, and most text,
 * theme and font methods return early while the root is still null. Clicks are forwarded to
 * MainWindowHandler or to an InfoUIService that is created for each click. Manual sync is
 * throttled by the time of the last accepted sync.
 */
#include "VidivuVO/ui/LeftUIService.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "VidivuVO/service/Library.h"
#include "VidivuVO/ui/CategoryUserUIService.h"
#include "VidivuVO/ui/InfoUIService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/IconTextButton.h"
#include "qtreader/common/src/ui/PopupMenu.h"
#include "qtreader/common/src/ui/SvgWidget.h"

// Q_INIT_RESOURCE must be used at global scope: the panel's icons live in a static library.
static void initLeftPanelResources()
{
    // Both resource sets must be registered before any picture path below is loaded, which is why
    // the constructor calls this in its body.
    Q_INIT_RESOURCE(lumivel_left_panel);
    Q_INIT_RESOURCE(lumivel_ui);
}

namespace {

// Every panel picture is this prefix plus a file name; see picture().
const QString kPictures = QStringLiteral(":/newbookshelf/newbookshelf/");
const QString kChinaFlag = QStringLiteral(":/newbookshelf/newbookshelf/country_china.svg");
const QString kAmericaFlag = QStringLiteral(":/newbookshelf/newbookshelf/country_american.svg");
const QString kJapanFlag = QStringLiteral(":/newbookshelf/newbookshelf/country_japan.svg");
const QString kMemberFont = QStringLiteral(":/newbookshelf/newbookshelf/member.ttf");
// Ordinary panel text is 11 pt; the New label is built at 13 pt.
const int kTextPoints = 11;
const int kNewTextPoints = 13;
const QString kTransparent = QStringLiteral("QWidget { background:transparent; border:none; }");

QString picture(const QString& name)
{
    return kPictures + name;
}

QWidget* separator(QWidget* parent, const QString& objectName)
{
    auto* line = new QWidget(parent);
    line->setObjectName(objectName);
    // The separator is 1 x 12 px and shows only through the background colour that applyPageStyle
    // gives it.
    line->setFixedSize(1, 12);
    return line;
}

QPushButton* textButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    // The height is fixed and the text size starts at 11 pt; setFontFamily later sets the
    // configured family at the same size.
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPointSize(kTextPoints);
    button->setFont(font);
    return button;
}

} // namespace

LeftUIService::LeftUIService(AppConfigService* appConfig, UserConfigService* userConfig, MainWindowHandler* handler)
    : m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_handler(handler)
    , m_categoryUI(std::make_unique<CategoryUserUIService>(handler, appConfig, userConfig))
    , m_flagIcons({kChinaFlag, kAmericaFlag, kChinaFlag, kJapanFlag})
    , m_flagByCode({{Language::English, kAmericaFlag},
                    {Language::SimplifiedChinese, kChinaFlag},
                    {Language::TraditionalChinese, kChinaFlag},
                    {Language::Japanese, kJapanFlag}})
{
    initLeftPanelResources();
    // The names are filled here so that showLanguage has text before any retranslation. tr()
    // results depend on the installed translator, so retranslateUi fills them again.
    fillLanguageNames();
}

LeftUIService::~LeftUIService() = default;

void LeftUIService::fillLanguageNames()
{
    // The map is keyed by Language code; a missing code gives an empty name through value().
    m_languageNames = {{Language::English, tr("English")},
                       {Language::SimplifiedChinese, tr("SimpleChinese")},
                       {Language::TraditionalChinese, tr("TraditionalChinese")},
                       {Language::Japanese, tr("Japanese")}};
}

QWidget* LeftUIService::buildPanel(QWidget* parent)
{
    // m_root is the marker the other methods test to know that the panel exists.
    m_root = new QWidget(parent);
    m_root->setObjectName(QStringLiteral("leftPanel"));
    m_root->setMouseTracking(true);
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 10, 1, 0);
    layout->setSpacing(10);
    layout->addWidget(buildLoginArea(m_root));
    layout->addWidget(buildUserArea(m_root));
    layout->addWidget(buildSyncRow(m_root));
    layout->addWidget(buildNewRow(m_root));
    m_categoryWidget = m_categoryUI->createCategoryWidget(m_root);
    // The category tree gets stretch factor 1, so it takes all spare height, and the tool area
    // stays pinned to the bottom.
    layout->addWidget(m_categoryWidget, 1);
    layout->addWidget(buildToolArea(m_root), 0, Qt::AlignBottom);
    // buildMenus needs m_newButton and the tool buttons, so it runs after every area is built.
    // retranslateUi runs last so that every widget it touches already exists.
    buildMenus();
    retranslateUi();
    return m_root;
}

QWidget* LeftUIService::buildLoginArea(QWidget* parent)
{
    m_loginArea = new QWidget(parent);
    m_loginArea->setObjectName(QStringLiteral("loginArea"));
    m_loginArea->setFixedHeight(35);
    auto* layout = new QHBoxLayout(m_loginArea);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(3);
    // Both picture states use the same file, so the head does not change on hover or press.
    m_unloginHead = new SvgWidget(QVariant(), picture(QStringLiteral("unlogin_head_icon.svg")),
                                  picture(QStringLiteral("unlogin_head_icon.svg")), m_loginArea);
    m_unloginHead->setObjectName(QStringLiteral("unloginHead"));
    m_unloginHead->setFixedSize(35, 35);
    m_unloginHead->setStyleSheet(kTransparent);
    m_unloginHead->setCursor(Qt::PointingHandCursor);
    m_loginButton = textButton(QStringLiteral("loginButton"), m_loginArea);
    m_loginSeparator = separator(m_loginArea, QStringLiteral("loginSeparator"));
    m_registerButton = textButton(QStringLiteral("registerButton"), m_loginArea);
    layout->addStretch();
    layout->addWidget(m_unloginHead);
    layout->addWidget(m_loginButton);
    layout->addWidget(m_loginSeparator, 0, Qt::AlignVCenter);
    layout->addWidget(m_registerButton);
    layout->addStretch();
    // SvgWidget::clicked is overloaded, so the signal without arguments is chosen explicitly. The
    // head picture and the Login text both open the login dialog.
    connect(m_unloginHead, qOverload<>(&SvgWidget::clicked), this, &LeftUIService::showLoginDialog);
    connect(m_loginButton, &QPushButton::clicked, this, &LeftUIService::showLoginDialog);
    connect(m_registerButton, &QPushButton::clicked, this, &LeftUIService::showRegisterDialog);
    return m_loginArea;
}

QWidget* LeftUIService::buildUserArea(QWidget* parent)
{
    m_userArea = new QWidget(parent);
    m_userArea->setObjectName(QStringLiteral("userArea"));
    m_userArea->setFixedHeight(60);
    auto* layout = new QVBoxLayout(m_userArea);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(5);

    auto* row = new QWidget(m_userArea);
    row->setFixedHeight(40);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // Both the picture and the button are passed to InfoUIService::showUserHeadIcon in
    // refreshUser; the button starts hidden.
    m_headIcon = new SvgWidget(QVariant(), QString(), QString(), row);
    m_headIcon->setObjectName(QStringLiteral("headIcon"));
    m_headIcon->setFixedSize(40, 40);
    m_headIcon->setCursor(Qt::PointingHandCursor);
    m_headButton = new QPushButton(row);
    m_headButton->setObjectName(QStringLiteral("headButton"));
    m_headButton->setFixedSize(40, 40);
    auto* headLayout = new QGridLayout(m_headButton);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(0);
    m_headLabel = new QLabel(m_headButton);
    headLayout->addWidget(m_headLabel);
    m_headButton->hide();
    m_memberBadge = new SvgWidget(QVariant(), QString(), QString(), row);
    m_memberBadge->setObjectName(QStringLiteral("memberBadge"));
    m_memberBadge->setFixedSize(24, 24);
    m_memberBadge->setCursor(Qt::PointingHandCursor);
    m_memberLabel = new QLabel(row);
    m_memberLabel->setObjectName(QStringLiteral("memberLabel"));
    m_memberLabel->setAlignment(Qt::AlignVCenter);
    // A level the server does not name keeps the label's colour: it starts in the free level's.
    m_memberLabel->setStyleSheet(QStringLiteral("QLabel { color:#36cc3d;  }"));
    m_memberLabel->setCursor(Qt::PointingHandCursor);
    QFont memberFont = m_memberLabel->font();
    // When the bundled font is missing, or adds no family, the label keeps its default family but
    // still gets the 11 pt size.
    if (QFile::exists(kMemberFont)) {
        // addApplicationFont returns -1 on failure, and the family list for that id is empty, so
        // the first family is only read when one exists.
        const int id = QFontDatabase::addApplicationFont(kMemberFont);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            memberFont.setFamily(families.first());
        }
    } else {
        qDebug() << "member.ttf is not exist !!";
    }
    memberFont.setPointSize(kTextPoints);
    m_memberLabel->setFont(memberFont);
    rowLayout->addWidget(m_headIcon);
    rowLayout->addWidget(m_headButton);
    rowLayout->addWidget(m_memberBadge, 0, Qt::AlignBottom);
    rowLayout->addWidget(m_memberLabel, 0, Qt::AlignBottom);
    rowLayout->addStretch();
    m_nickLabel = new QLabel(m_userArea);
    m_nickLabel->setObjectName(QStringLiteral("nickLabel"));
    m_nickLabel->setFixedHeight(15);
    m_nickLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nickLabel->setCursor(Qt::PointingHandCursor);
    QFont nickFont = m_nickLabel->font();
    nickFont.setPointSize(kTextPoints);
    m_nickLabel->setFont(nickFont);
    layout->addWidget(row);
    layout->addWidget(m_nickLabel);
    layout->addStretch();
    connect(m_headIcon, qOverload<>(&SvgWidget::clicked), this, &LeftUIService::showInfo);
    connect(m_headButton, &QPushButton::clicked, this, &LeftUIService::showInfo);
    connect(m_memberBadge, qOverload<>(&SvgWidget::clicked), this, &LeftUIService::showInfo);
    // QLabel has no clicked signal, so presses on the level and nick labels are caught in
    // eventFilter, which opens the user info dialog.
    m_memberLabel->installEventFilter(this);
    m_nickLabel->installEventFilter(this);
    // The user area stays hidden until showLoginState swaps it with the login area.
    m_userArea->hide();
    return m_userArea;
}

IconTextButton* LeftUIService::toolButton(const QString& objectName, int spacing, const QSize& size,
                                          const QSize& iconSize, void (LeftUIService::*slot)())
{
    // Buttons start as children of m_root; each build method then reparents them into its own row
    // or column.
    auto* button = new IconTextButton(spacing, 0, 1, m_root);
    button->setObjectName(objectName);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    button->icon->setFixedSize(iconSize);
    button->icon->setObjectName(objectName + QStringLiteral("Icon"));
    button->label->setObjectName(objectName + QStringLiteral("Label"));
    button->label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = button->label->font();
    font.setPointSize(kTextPoints);
    button->label->setFont(font);
    // Both the button and its icon call the same slot, so a click anywhere on the button has one
    // effect.
    connect(button, &QPushButton::clicked, this, slot);
    // The icon takes its own clicks: it does what the text does.
    connect(button->icon, qOverload<>(&SvgWidget::clicked), this, slot);
    return button;
}

QWidget* LeftUIService::buildSyncRow(QWidget* parent)
{
    m_syncRow = new QWidget(parent);
    m_syncRow->setObjectName(QStringLiteral("syncRow"));
    m_syncRow->setFixedHeight(20);
    auto* layout = new QHBoxLayout(m_syncRow);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(3);
    m_syncButton
        = toolButton(QStringLiteral("syncButton"), 0, QSize(55, 20), QSize(20, 20), &LeftUIService::manualSynData);
    // The button is moved from m_root into the row so that the row's layout and style sheet apply
    // to it.
    m_syncButton->setParent(m_syncRow);
    m_syncSeparator = separator(m_syncRow, QStringLiteral("syncSeparator"));
    m_shareButton
        = toolButton(QStringLiteral("shareButton"), 0, QSize(60, 20), QSize(20, 20), &LeftUIService::showInvtUser);
    m_shareButton->setParent(m_syncRow);
    layout->addStretch();
    layout->addWidget(m_syncButton);
    layout->addWidget(m_syncSeparator, 0, Qt::AlignVCenter);
    layout->addWidget(m_shareButton);
    layout->addStretch();
    return m_syncRow;
}

QWidget* LeftUIService::buildNewRow(QWidget* parent)
{
    m_newRow = new QWidget(parent);
    m_newRow->setObjectName(QStringLiteral("newRow"));
    m_newRow->setFixedHeight(39);
    // The row is transparent, so the New button's rounded background set in applyPageStyle stands
    // out on the panel colour.
    m_newRow->setStyleSheet(QStringLiteral("QWidget { background:transparent; border:none;}"));
    auto* layout = new QHBoxLayout(m_newRow);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->setSpacing(0);
    m_newButton = new QPushButton(m_newRow);
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_newButton->setFixedSize(120, 24);
    m_newButton->setCursor(Qt::PointingHandCursor);
    auto* buttonLayout = new QHBoxLayout(m_newButton);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    // The icon starts without a picture; applyPageStyle gives it new_icon.svg.
    m_newIcon = new SvgWidget(QVariant(), QString(), QString(), m_newButton);
    m_newIcon->setFixedSize(16, 16);
    m_newIcon->setStyleSheet(QStringLiteral("QWidget { background:transparent; border:none;}"));
    // The icon lets clicks through to the button, which opens the menu.
    m_newIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_newLabel = new QLabel(m_newButton);
    m_newLabel->setObjectName(QStringLiteral("newLabel"));
    QFont font = m_newLabel->font();
    font.setPointSize(kNewTextPoints);
    m_newLabel->setFont(font);
    m_newLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_newLabel->setStyleSheet(QStringLiteral("QLabel { background:transparent; border:none;}"));
    buttonLayout->addStretch();
    buttonLayout->addWidget(m_newIcon);
    buttonLayout->addWidget(m_newLabel);
    buttonLayout->addStretch();
    // The button keeps its fixed 120 x 24 size and sits centred in the row.
    layout->addWidget(m_newButton, 0, Qt::AlignCenter);
    return m_newRow;
}

QWidget* LeftUIService::buildToolArea(QWidget* parent)
{
    m_toolArea = new QWidget(parent);
    m_toolArea->setObjectName(QStringLiteral("toolArea"));
    m_toolArea->setFixedHeight(135);
    auto* layout = new QVBoxLayout(m_toolArea);
    layout->setContentsMargins(10, 5, 10, 0);
    layout->setSpacing(5);
    const QSize size(100, 20);
    const QSize iconSize(22, 22);
    m_dayButton = toolButton(QStringLiteral("dayButton"), 8, size, iconSize, &LeftUIService::switchDayMode);
    m_nightButton = toolButton(QStringLiteral("nightButton"), 8, size, iconSize, &LeftUIService::switchNightModeUI);
    m_settingButton = toolButton(QStringLiteral("settingButton"), 8, size, iconSize, &LeftUIService::showSetting);
    m_feedBackButton
        = toolButton(QStringLiteral("feedBackButton"), 8, size, iconSize, &LeftUIService::showFeedBackDialog);
    m_languageButton
        = toolButton(QStringLiteral("languageButton"), 8, size, iconSize, &LeftUIService::showLanguageMenu);
    m_helpButton = toolButton(QStringLiteral("helpButton"), 8, size, iconSize, &LeftUIService::showHelpDialog);
    // All six buttons go into the tool column in this order, top to bottom.
    for (IconTextButton* button : {m_dayButton.data(), m_nightButton.data(), m_settingButton.data(),
                                   m_feedBackButton.data(), m_languageButton.data(), m_helpButton.data()}) {
        button->setParent(m_toolArea);
        layout->addWidget(button);
    }
    layout->addStretch();
    // showThemeButtons later decides which of the day and night buttons is visible.
    m_nightButton->hide();
    return m_toolArea;
}

void LeftUIService::buildMenus()
{
    auto* menu = new PopupMenu(m_newButton, m_root);
    menu->setObjectName(QStringLiteral("newMenu"));
    menu->setFixedWidth(150);
    menu->installEventFilter(this);
    connect(menu, &QMenu::hovered, this, &LeftUIService::hover);
    // Each action's data is its index. newMenuAction switches on that index, and retranslateUi
    // uses it to look up the text in m_newMenuTexts, whose four entries match these four actions.
    for (int index = 0; index < 4; ++index) {
        auto* action = new QAction(this);
        action->setData(index);
        action->setObjectName(QStringLiteral("newMenuAction%1").arg(index));
        connect(action, &QAction::triggered, this, &LeftUIService::newMenuAction);
        menu->addAction(action);
        m_newActions << action;
    }
    m_newMenu = menu;
    // With a menu attached, a press on the New button opens the menu itself.
    m_newButton->setMenu(menu);

    // The language menu has no Qt parent and is freed by the unique_ptr. It offers only Simplified
    // Chinese and English, although the name and flag maps also hold Traditional Chinese and
    // Japanese.
    m_languageMenu = std::make_unique<QMenu>();
    m_languageMenu->setObjectName(QStringLiteral("languageMenu"));
    m_languageMenu->setFixedSize(240, 150);
    for (int code : {static_cast<int>(Language::SimplifiedChinese), static_cast<int>(Language::English)}) {
        // Each action carries its language code; its text is filled later by retranslateUi from
        // m_languageNames.
        auto* action = new QAction(QIcon(m_flagByCode.value(code)), QString(), m_languageMenu.get());
        action->setData(code);
        connect(action, &QAction::triggered, this, &LeftUIService::switchLanguage);
        m_languageMenu->addAction(action);
    }
    // This runs after the New actions exist, so they receive the configured font family too.
    setFontFamily();
}

QWidget* LeftUIService::rootWidget() const
{
    return m_root;
}

QWidget* LeftUIService::loginArea() const
{
    return m_loginArea;
}

QWidget* LeftUIService::userArea() const
{
    return m_userArea;
}

QMenu* LeftUIService::newMenu() const
{
    return m_newMenu;
}

PageStyle* LeftUIService::style() const
{
    return m_handler->currentPageStyle();
}

bool LeftUIService::isGuest() const
{
    // The handler's current user must not be null here. A guest is recognised by the reserved id,
    // not by a null pointer.
    return m_handler->currentUser()->userId == User::NoneLoginUserId;
}

// Texts, theme and fonts.

void LeftUIService::retranslateUi()
{
    // The names are refreshed first, so the language actions below take the newly installed
    // translation.
    fillLanguageNames();
    // The menu texts are stored even before the panel is built; the early return below only skips
    // the widgets.
    m_newMenuTexts = QStringList {tr("Add File"), tr("New Mind"), tr("New Category"), tr("Web Book")};
    if (m_root == nullptr) {
        return;
    }
    m_loginButton->setText(tr("Login"));
    m_registerButton->setText(tr("Register"));
    m_syncButton->label->setText(tr("Sync"));
    m_shareButton->label->setText(tr("Share"));
    m_newLabel->setText(tr("New"));
    m_dayButton->label->setText(tr("Day"));
    m_nightButton->label->setText(tr("Night"));
    m_settingButton->label->setText(tr("Setting"));
    m_feedBackButton->label->setText(tr("FeedBack"));
    m_helpButton->label->setText(tr("Help"));
    for (int i = 0; i < m_newActions.size(); ++i) {
        // value() yields an empty string for an index beyond the list, so a spare action would get
        // no text instead of failing.
        m_newActions.at(i)->setText(m_newMenuTexts.value(i));
    }
    if (m_languageMenu != nullptr) {
        for (QAction* action : m_languageMenu->actions()) {
            action->setText(m_languageNames.value(action->data().toInt()));
        }
    }
    // Only a logged-in user has a category tree and a level label worth translating.
    if (m_handler->isLogin()) {
        m_categoryUI->retranslateCategoryTree();
        // The level text only; its colour and badge stay as the last refresh set them.
        const int level = m_handler->currentUser()->memberId;
        // Example: memberId 3 gives Gold, while 1, 0 or any other value not listed gives Free.
        m_memberLabel->setText(level == 2       ? tr("Standard")
                                   : level == 3 ? tr("Gold")
                                   : level == 4 ? tr("Diamond")
                                                : tr("Free"));
    }
}

void LeftUIService::applyPageStyle(PageStyle* theme)
{
    // A null theme or an unbuilt panel leaves every widget unchanged.
    if (theme == nullptr || m_root == nullptr) {
        return;
    }
    const QString& text = theme->menuTextColor;
    const QString& key = theme->key;
    // The id selector keeps the border-right on the panel itself and out of its child widgets.
    m_root->setStyleSheet(QStringLiteral(" QWidget#leftPanel { background:%1; border:none; border-radius:0px; "
                                         "border-right:1px solid %2; }")
                              .arg(theme->leftPanelColor(), theme->leftPanelBorderColor()));
    // Pictures that change with the theme carry its key in the file name, so a key k gives
    // sync_k.svg. The new, day and night pictures are the same in every theme.
    m_syncButton->icon->setSvgFiles(picture(QStringLiteral("sync_") + key + QStringLiteral(".svg")), QString());
    m_shareButton->icon->setSvgFiles(picture(QStringLiteral("shared_") + key + QStringLiteral(".svg")), QString());
    m_newIcon->setSvgFiles(picture(QStringLiteral("new_icon.svg")), QString());
    m_dayButton->icon->setSvgFiles(picture(QStringLiteral("switch_day.svg")), QString());
    m_nightButton->icon->setSvgFiles(picture(QStringLiteral("switch_night.svg")), QString());
    m_settingButton->icon->setSvgFiles(picture(QStringLiteral("setting_") + key + QStringLiteral(".svg")), QString());
    m_feedBackButton->icon->setSvgFiles(picture(QStringLiteral("feedbak_") + key + QStringLiteral(".svg")), QString());
    m_helpButton->icon->setSvgFiles(picture(QStringLiteral("user_help_icon_") + key + QStringLiteral(".svg")),
                                    QString());

    const QString textButtonStyle = QStringLiteral("QPushButton { background:transparent; border:none; color: %1 }");
    m_loginButton->setStyleSheet(textButtonStyle.arg(text));
    m_registerButton->setStyleSheet(textButtonStyle.arg(text));
    m_loginSeparator->setStyleSheet(QStringLiteral("QWidget { background: ") + text
                                    + QStringLiteral(";   border:none;}"));
    m_syncSeparator->setStyleSheet(QStringLiteral("QWidget {background: ") + text
                                   + QStringLiteral(";  border:none; }"));
    m_newLabel->setStyleSheet(
        QStringLiteral("QLabel { background:transparent; color:%1; }").arg(theme->selectedTextColor));
    m_newButton->setStyleSheet(QStringLiteral("QPushButton { background:%1; border-radius:12px;  border:0px; }      "
                                              "      QPushButton::menu-indicator { image:none; }             "
                                              "QPushButton::menu { left:100px; }             ")
                                   .arg(theme->selectedColor));
    const QString area = QStringLiteral(" QWidget { background:") + theme->leftPanelColor()
        + QStringLiteral("; border:none;border-radius:0px; } ");
    m_loginArea->setStyleSheet(area);
    m_userArea->setStyleSheet(area);
    m_syncRow->setStyleSheet(area);
    // The category widget comes from another service, so it is checked before styling.
    if (m_categoryWidget != nullptr) {
        m_categoryWidget->setStyleSheet(area);
    }
    m_toolArea->setStyleSheet(QStringLiteral(" QWidget { background:%1; border:none;border-radius:0px; } ")
                                  .arg(theme->leftPanelBlockColor()));
    const QString labelStyle = QStringLiteral("QLabel { color:") + text + QStringLiteral("; border:none; }");
    m_nickLabel->setStyleSheet(labelStyle);
    for (IconTextButton* button :
         {m_syncButton.data(), m_shareButton.data(), m_dayButton.data(), m_nightButton.data(), m_settingButton.data(),
          m_feedBackButton.data(), m_languageButton.data(), m_helpButton.data()}) {
        button->label->setStyleSheet(labelStyle);
        // A rule without a selector applies only to this button, removing its frame.
        button->setStyleSheet(QStringLiteral("border:none;"));
    }
    for (IconTextButton* button :
         {m_dayButton.data(), m_nightButton.data(), m_settingButton.data(), m_feedBackButton.data()}) {
        button->icon->setStyleSheet(kTransparent);
    }
    // The language icon keeps rounded corners, unlike the other transparent icons.
    m_languageButton->icon->setStyleSheet(QStringLiteral("background:transparent; border:none; border-radius:5px; "));
    m_unloginHead->setStyleSheet(kTransparent);
    // The category tree styles itself from the same theme.
    m_categoryUI->updateStyleSheet(theme);
    m_newMenu->setStyleSheet(
        QStringLiteral(" QMenu { background-color: %1; border-radius:5px; } QMenu::item { "
                       "background-color: transparent; color:%2; padding:8px; } "
                       "QMenu::item:selected { background-color: %3; color:%4; }")
            .arg(theme->popupBackgroundColor, text, theme->selectedColor, theme->selectedTextColor));
    // This is called last, so a theme change also fixes which of the day and night buttons shows.
    showThemeButtons();
}

void LeftUIService::showThemeButtons()
{
    if (m_root == nullptr) {
        return;
    }
    // The visible button switches to the other theme.
    const bool night = m_appConfig->currentThemeName() == QLatin1String("night");
    // Example: with the night theme the day button shows; any other theme name, including an empty
    // one, shows the night button.
    m_dayButton->setVisible(night);
    m_nightButton->setVisible(!night);
}

void LeftUIService::setFontFamily()
{
    if (m_root == nullptr) {
        return;
    }
    // The day button's label font is the template, then 11 pt and the configured family are forced
    // onto it. Because the same font is applied to the New label, that label drops the 13 pt it
    // was built with.
    QFont font = m_dayButton->label->font();
    font.setPointSize(kTextPoints);
    font.setFamily(m_appConfig->fontFamily());
    for (IconTextButton* button :
         {m_syncButton.data(), m_shareButton.data(), m_dayButton.data(), m_nightButton.data(), m_settingButton.data(),
          m_feedBackButton.data(), m_languageButton.data(), m_helpButton.data()}) {
        button->label->setFont(font);
    }
    m_loginButton->setFont(font);
    m_registerButton->setFont(font);
    m_newLabel->setFont(font);
    m_nickLabel->setFont(font);
    // Actions get their own copy of the font, changing only its family and size.
    for (QAction* action : m_newActions) {
        QFont actionFont = action->font();
        actionFont.setFamily(m_appConfig->fontFamily());
        actionFont.setPointSize(kTextPoints);
        action->setFont(actionFont);
    }
    m_categoryUI->setCategoryFontFamily(m_appConfig->fontFamily());
}

void LeftUIService::showLanguage(int code)
{
    // Only the language button is checked, so calling this before buildPanel does nothing.
    if (m_languageButton == nullptr) {
        return;
    }
    m_languageButton->label->setText(m_languageNames.value(code));
    // An unknown code gives an empty name and an empty picture path.
    m_languageButton->icon->setSvgFiles(m_flagByCode.value(code), QString());
}

// Account area.

void LeftUIService::showLoginState()
{
    if (m_root == nullptr) {
        return;
    }
    m_loginArea->hide();
    m_userArea->show();
    showLanguage(m_appConfig->currentLanguage());
    QList<FileEntity*>* recent = m_handler->recentReadList();
    bool hasRecent = false;
    if (recent != nullptr) {
        // The recent list is shared with library code, so it is read under libraryMutex. Only its
        // emptiness is taken, and the lock is released before the handler is called.
        QMutexLocker lock(&libraryMutex);
        hasRecent = !recent->isEmpty();
    }
    // A user with recent reading lands on that list; otherwise the default category is selected
    // and shown.
    if (hasRecent) {
        m_categoryUI->selectRecentReading();
        m_handler->showRecentReading();
    } else {
        m_categoryUI->selectDefaultCategory();
        m_handler->showDefaultCategory();
    }
    showThemeButtons();
    setFontFamily();
    // refreshUser runs last, so the head, level and nick name belong to the user who just logged
    // in.
    refreshUser();
}

void LeftUIService::showGuestState()
{
    if (m_root == nullptr) {
        return;
    }
    m_loginArea->show();
    m_userArea->hide();
    showLanguage(m_appConfig->currentLanguage());
    showThemeButtons();
    setFontFamily();
}

void LeftUIService::refreshUser()
{
    if (m_root == nullptr) {
        return;
    }
    User* user = m_handler->currentUser();
    InfoUIService::showMemberLevel(m_memberLabel, m_memberBadge, m_nickLabel, user);
    InfoUIService::showUserHeadIcon(m_headIcon, m_headButton, m_headLabel, user, QSize(30, 30));
    // This style sheet is applied after showUserHeadIcon.
    m_headButton->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border-radius:5px; }"));
}

void LeftUIService::clearCategories()
{
    m_categoryUI->clearCategoryTree();
    // Clears the tree built by the category service and then the user categories.
    clearUserCategories();
}

void LeftUIService::rebuildCategoryTree()
{
    // The user stays on the entry chosen before, as long as it still exists.
    const int current = m_categoryUI->currentCategoryId();
    m_categoryUI->clearCategoryTree();
    m_categoryUI->loadCategoryTree();
    // Nothing is reselected when the previous id is kNewCategoryId.
    if (current != CategoryUserUIService::kNewCategoryId) {
        m_categoryUI->selectCategory(current);
    }
}

// Clicks.

bool LeftUIService::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on the two labels are handled. The event still goes to the base filter, which
    // does not consume it.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_memberLabel || watched == m_nickLabel)) {
        // mousePress ignores all of its arguments and only opens the info dialog.
        mousePress(QString(), 0, qobject_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

void LeftUIService::showNewMenu() { }

void LeftUIService::hover(QAction* action)
{
    Q_UNUSED(action)
}

void LeftUIService::newMenuAction()
{
    // sender() is null when this is called directly instead of from a signal, and then nothing
    // happens.
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    // The indexes follow the order of buildMenus: 0 adds a file, 1 a mind, 2 a category and 3
    // opens the web book store. Any other value does nothing.
    switch (action->data().toInt()) {
    case 0:
        m_handler->showFileDialog();
        break;
    case 1:
        m_handler->newMind();
        break;
    case 2:
        // A new top-level row in the category tree with its name editor open (a guest is asked to log in).
        m_categoryUI->categoryTopAddUI();
        break;
    case 3:
        openWeb();
        break;
    default:
        break;
    }
}

void LeftUIService::openWeb()
{
    const QUrl store(WebServiceConfig::bookStoreUrl());
    // A failure to open the URL is only logged; the user sees no message.
    if (!DesktopUrlOpener::openUrl(store)) {
        qDebug().noquote() << "LeftUIService::openWeb cannot open " + store.toString();
    }
}

void LeftUIService::showLanguageMenu()
{
    PageStyle* theme = style();
    if (theme == nullptr || m_languageButton == nullptr) {
        return;
    }
    // The style sheet is rebuilt on every opening, so the menu follows the current theme.
    m_languageMenu->setStyleSheet(
        QStringLiteral("QMenu        { background-color:%1;  border:none; border-radius:5px; }            "
                       "QMenu::item  { color:%2; height:30px; padding-left:5px; border:0px; }            "
                       "QMenu::icon  { position:absolute; left:5px; }            QMenu::item:selected { color:%3; "
                       "background-color:%4; }            QMenu::item:hover { color:%5; background-color:%6; }")
            .arg(theme->popupBackgroundColor, theme->menuTextColor, theme->menuSelectedTextColor(),
                 theme->selectedColor, theme->menuSelectedTextColor(), theme->selectedColor));
    const QPoint anchor = m_languageButton->mapToGlobal(QPoint(0, 0));
    // Example: a button at global (10, 600), 100 px wide, with the menu 150 px high, puts the menu
    // at (115, 440), to the right of the button and above it.
    const QPoint position(anchor.x() + m_languageButton->width() + 5, anchor.y() - m_languageMenu->height() - 10);
    // When a runner is set, it receives the menu and the position instead of the blocking exec().
    if (m_runMenu) {
        m_runMenu(m_languageMenu.get(), position);
    } else {
        m_languageMenu->exec(position);
    }
}

void LeftUIService::switchLanguage()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    const int code = action->data().toInt();
    qDebug() << "switchLanguage index : " << code;
    qDebug() << "switchLanguage selectLanguage : " << code;
    // The translator is installed before the handler retranslates the window, so tr() returns the
    // new language. showLanguage runs last, after that retranslation pass.
    Language::installLanguage(code);
    m_handler->retranslateUi();
    m_handler->setCurrentLanguage(code);
    showLanguage(code);
}

void LeftUIService::switchDayMode()
{
    m_dayButton->hide();
    m_nightButton->show();
    m_appConfig->setCurrentThemeName(QStringLiteral("day"));
    // The theme name is saved before the handler restyles the window from it.
    m_handler->updateStyleSheet();
}

void LeftUIService::switchNightModeUI()
{
    m_dayButton->show();
    m_nightButton->hide();
    m_appConfig->setCurrentThemeName(QStringLiteral("night"));
    m_handler->updateStyleSheet();
}

std::unique_ptr<InfoUIService> LeftUIService::makeInfo()
{
    // The optional hook can adjust each new InfoUIService before use.
    auto info = std::make_unique<InfoUIService>(m_handler->currentUser(), m_appConfig, m_handler);
    if (m_infoHook) {
        m_infoHook(info.get());
    }
    return info;
}

void LeftUIService::mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event)
{
    Q_UNUSED(name)
    Q_UNUSED(id)
    Q_UNUSED(widget)
    Q_UNUSED(event)
    showInfo();
}

void LeftUIService::showInfo()
{
    // The InfoUIService is a temporary and is destroyed when this call returns.
    makeInfo()->showUserInfoDialog();
}

void LeftUIService::showSetting()
{
    makeInfo()->showSettingDialog();
}

void LeftUIService::showHelpDialog()
{
    makeInfo()->showHelpDialog();
}

void LeftUIService::showLoginDialog()
{
    m_handler->showLoginDialog();
}

void LeftUIService::showRegisterDialog()
{
    m_handler->showRegisterDialog();
}

void LeftUIService::showFeedBackDialog()
{
    m_handler->showFeedBackDialog();
}

void LeftUIService::showInvtUser()
{
    // Sharing needs a logged-in user; a guest only gets a hint.
    if (isGuest()) {
        m_handler->showHintMessage(tr("Login first, please"));
        return;
    }
    makeInfo()->invitUser();
}

void LeftUIService::manualSynData()
{
    if (isGuest()) {
        m_handler->showHintMessage(tr("Login first, please"));
        return;
    }
    // An injected clock, when set, replaces the system time.
    const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    // With ">" and "- 1", a press at least kManualSyncIntervalMs after the last accepted sync is
    // allowed. Example: a press exactly one interval later passes, and one millisecond sooner is
    // refused.
    if (now - m_lastManualSync > kManualSyncIntervalMs - 1) {
        // Only an accepted sync moves the timestamp, so refused presses do not extend the wait.
        m_lastManualSync = now;
        m_handler->synReadPosition();
        m_handler->showLoading();
    } else {
        m_handler->showHintMessage(tr("Less than 15 seconds for two synchronizations"));
    }
}
