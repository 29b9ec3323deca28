#ifndef READCORE_VIDIVUVO_UI_LEFTUISERVICE_H
#define READCORE_VIDIVUVO_UI_LEFTUISERVICE_H

#include <functional>
#include <memory>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppConfigService;
class CategoryUserUIService;
class IconTextButton;
class InfoUIService;
class MainWindowHandler;
class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QWidget;
class SvgWidget;
class UserConfigService;
struct PageStyle;

// The 160-pixel column on the left of the shelf window: the account area (Login and Register for a guest; head,
// member badge and level, nick name for a logged-in user), the "Sync" and "Share" row, the "New" button with its
// menu (add files, new mind map, the category hint, the online book store), the category tree (which it creates
// and places), and at the bottom the tools: the day/night switch (only the button to the other theme shows),
// "Setting", "FeedBack", the language button with its menu and "Help". It answers its clicks itself or hands them
// to the controller; Setting, Help, the user area and Share open the settings issue's dialogs (InfoUIService).
//
// "Sync" refuses the guest ("Login first, please") and a second press within 15 seconds ("Less than 15 seconds
// for two synchronizations"); an accepted press starts a run through the controller and shows the loading
// animation.
// Thread-safety: interface thread only.
// Ownership: the configurations and the controller are borrowed and outlive the panel; the category tree service
// and the language menu are owned; the widgets belong to the root widget that buildPanel() returns.
class LeftUIService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 160;
    // Two manual runs must lie at least this far apart.
    static constexpr qint64 kManualSyncIntervalMs = 15000;

    // How the language menu is run at a screen position (exec() by default), the clock of the manual run, and
    // what happens to a dialog object before its dialog is shown (nothing by default): seams for tests.
    using MenuRunner = std::function<void(QMenu* menu, const QPoint& position)>;
    using Clock = std::function<qint64()>;
    using InfoHook = std::function<void(InfoUIService* info)>;

    LeftUIService(AppConfigService* appConfig, UserConfigService* userConfig, MainWindowHandler* handler);
    ~LeftUIService() override;
    Q_DISABLE_COPY(LeftUIService)

    // Builds the panel inside `parent` (the controller's splitter) and returns its root widget. Call once.
    QWidget* buildPanel(QWidget* parent);

    // The account area of a logged-in user (the tree selects the recent-reading entry when that list has books,
    // else the default category, and the shelf shows it), or of the guest; both apply language, theme buttons and
    // fonts.
    void showLoginState();
    void showGuestState();
    // Head image, nick name and member badge of the current user.
    void refreshUser();
    // Re-reads every text of the panel and its menus.
    void retranslateUi();
    void applyPageStyle(PageStyle* style);
    // The FontFamily setting's family on the panel's texts, the New menu and the category tree.
    void setFontFamily();
    // The language button shows the code's name and flag; nothing for an unknown code.
    void showLanguage(int code);

    // The category tree (forwarders of the controller).
    CategoryUserUIService* categoryUserUIService() const { return m_categoryUI.get(); }
    // The tree's entries go and the in-memory categories are freed.
    void clearCategories();
    // The tree is built again from the in-memory categories.
    void rebuildCategoryTree();

    void setMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setInfoHook(InfoHook hook) { m_infoHook = std::move(hook); }

    // The panel's parts, for the controller and tests.
    QWidget* rootWidget() const;
    QWidget* loginArea() const;
    QWidget* userArea() const;
    QMenu* newMenu() const;
    QMenu* languageMenu() const { return m_languageMenu.get(); }
    QList<QAction*> newMenuActions() const { return m_newActions; }
    // The language names by code (1 English, 2 Simplified Chinese, 3 Traditional Chinese, 4 Japanese).
    QMap<int, QString> languageNames() const { return m_languageNames; }

public slots:
    void showNewMenu();
    void newMenuAction();
    void openWeb();
    void showLanguageMenu();
    void mousePress(QString name, qlonglong id, QWidget* widget, QMouseEvent* event);
    void showInfo();
    void showSetting();
    void showLoginDialog();
    void showRegisterDialog();
    void showFeedBackDialog();
    void showHelpDialog();
    void hover(QAction* action);
    void switchLanguage();
    void switchDayMode();
    void switchNightModeUI();
    void manualSynData();
    void showInvtUser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLoginArea(QWidget* parent);
    QWidget* buildUserArea(QWidget* parent);
    QWidget* buildSyncRow(QWidget* parent);
    QWidget* buildNewRow(QWidget* parent);
    QWidget* buildToolArea(QWidget* parent);
    void buildMenus();
    IconTextButton* toolButton(const QString& objectName, int spacing, const QSize& size, const QSize& iconSize,
                               void (LeftUIService::*slot)());
    void fillLanguageNames();
    void showThemeButtons();
    bool isGuest() const;
    std::unique_ptr<InfoUIService> makeInfo();
    PageStyle* style() const;

    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    MainWindowHandler* const m_handler;
    const std::unique_ptr<CategoryUserUIService> m_categoryUI;
    qint64 m_lastManualSync = 0;
    QStringList m_newMenuTexts;
    QList<QAction*> m_newActions; // children of this panel
    QStringList m_flagIcons;
    QMap<int, QString> m_flagByCode;
    QMap<int, QString> m_languageNames;
    std::unique_ptr<QMenu> m_languageMenu;
    MenuRunner m_runMenu;
    Clock m_clock;
    InfoHook m_infoHook;

    // Widgets of the panel (children of the root widget).
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_loginArea;
    QPointer<SvgWidget> m_unloginHead;
    QPointer<QPushButton> m_loginButton;
    QPointer<QWidget> m_loginSeparator;
    QPointer<QPushButton> m_registerButton;
    QPointer<QWidget> m_userArea;
    QPointer<SvgWidget> m_headIcon;
    QPointer<QPushButton> m_headButton;
    QPointer<QLabel> m_headLabel;
    QPointer<SvgWidget> m_memberBadge;
    QPointer<QLabel> m_memberLabel;
    QPointer<QLabel> m_nickLabel;
    QPointer<QWidget> m_syncRow;
    QPointer<IconTextButton> m_syncButton;
    QPointer<QWidget> m_syncSeparator;
    QPointer<IconTextButton> m_shareButton;
    QPointer<QWidget> m_newRow;
    QPointer<QPushButton> m_newButton;
    QPointer<SvgWidget> m_newIcon;
    QPointer<QLabel> m_newLabel;
    QPointer<QMenu> m_newMenu;
    QPointer<QWidget> m_categoryWidget;
    QPointer<QWidget> m_toolArea;
    QPointer<IconTextButton> m_dayButton;
    QPointer<IconTextButton> m_nightButton;
    QPointer<IconTextButton> m_settingButton;
    QPointer<IconTextButton> m_feedBackButton;
    QPointer<IconTextButton> m_languageButton;
    QPointer<IconTextButton> m_helpButton;
};

#endif // READCORE_VIDIVUVO_UI_LEFTUISERVICE_H
