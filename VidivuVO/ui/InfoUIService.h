#ifndef READCORE_VIDIVUVO_UI_INFOUISERVICE_H
#define READCORE_VIDIVUVO_UI_INFOUISERVICE_H

#include <functional>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class AppConfigService;
class MainWindowHandler;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;
class SvgWidget;
class User;
class UserTypeFaceService;
struct PageStyle;

// The object behind the shelf window's settings, help, user-information and invitation dialogs. The left panel
// creates one for each dialog it opens and calls the dialog's build operation, which builds the dialog, runs it
// modally and returns when it has closed (the dialog and its widgets are deleted by then).
//
// - Settings: the interface font (the typeface list, the built-in default first), the scroll bars' width and
//   visibility, the storage location and its move to another folder (a logged-in user only; see
//   CopyUserDataService: it runs on the controller's pool while the dialog shows its steps), the size of the book
//   data cache and its clearing.
// - Help: the version (on Windows and Mac), the update log and portal pages, the support group.
// - User information: head picture, nick name, member level and expiry, cloud-storage bar, switching the user,
//   editing the account, the membership pages, the daily sign-in and the invitation.
// - Invitation: a poster with the QR code of the user's registration link, copied to the clipboard.
//
// Every dialog is frameless and draggable by its top band, one shadowed rounded panel in the colours of the
// controller's current shelf theme, with texts in the FontFamily setting's family. Web pages open through
// DesktopUrlOpener, below the web site's address (WebServiceConfig::webSiteUrl).
//
// Thread-safety: interface thread only; the cache count, the storage move, the sign-in and the user refresh report
// back queued, and what arrives after the dialog has gone changes nothing on screen.
// Ownership: the user, the settings holder and the controller are borrowed and outlive this object; the typeface
// service is owned; the widget pointers point into the dialog being run and are null once it has gone.
class InfoUIService : public QObject
{
    Q_OBJECT
public:
    // How a built dialog is run: exec() by default. Tests install a runner that drives the open dialog.
    using DialogRunner = std::function<void(QDialog* dialog)>;
    // The folder chooser of "Choose Path" (parent, title, start folder) -> the chosen folder, empty when cancelled.
    using DirectoryChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

    // The QQ group of the technical support.
    static constexpr const char* kSupportGroupNumber = "583061724";

    InfoUIService(User* user, AppConfigService* config, MainWindowHandler* controller, QObject* parent = nullptr);
    ~InfoUIService() override;
    Q_DISABLE_COPY(InfoUIService)

    // Build operations; each returns when its dialog has closed.
    void showSettingDialog();
    void showHelpDialog();
    void showUserInfoDialog();

    // The book data cache: the storage location + "/" + "/reader/bookdata/".
    QString cachePath() const;
    // Counts the cache's bytes on the controller's pool; finishDirSize() follows.
    void startCacheSize();
    // The storage move's status label gets a line feed and `message` after its text.
    void appendCopyMessage(const QString& message);
    // The settings dialog's texts take `family`, each keeping its size and weight.
    void applySettingFont(const QString& family);
    // Fills the user-information dialog's storage bar from the user's used and total bytes.
    void updateStorageBar();

    // Shared with the left panel's user area: the nick name in `nameLabel`, the member level's text, colour and
    // badge in `levelLabel` and `levelIcon` (level 1 "Free", 2 "Standard", 3 "Gold", 4 "Diamond"; any other level
    // "Free" with the free badge, the label's colour unchanged). Null widgets are skipped.
    static void showMemberLevel(QLabel* levelLabel, SvgWidget* levelIcon, QLabel* nameLabel, User* user);
    // The user's downloaded head picture (<cover folder>/<user id>.icon) scaled to `size` in `headLabel` inside
    // the shown `headButton`, the default head hidden; without that file the default head
    // (":/head/newbookshelf/head/b_1.svg") is shown and the button hidden.
    static void showUserHeadIcon(SvgWidget* headIcon, QPushButton* headButton, QLabel* headLabel, User* user,
                                 const QSize& size);
    // A byte count as the settings dialog shows it: below 1024 "n B", then whole "K", "M" and "G".
    static QString cacheSizeText(quint64 bytes);

    // Seams for tests: how dialogs run and which folder "Choose Path" gets.
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setDirectoryChooser(DirectoryChooser chooser) { m_chooseDirectory = std::move(chooser); }
    // The dialog being run; null when none is.
    QDialog* dialog() const { return m_dialog; }

public slots:
    void switchUser();
    void editUser();
    void initFontCombBox();
    void systemCurrentIndexChanged(int index);
    void scrollBarWidthValueChanged(int width);
    void showUpGradeLogPage();
    void showPortalPage();
    void showReaderWeb();
    void showHowUpGradeMember();
    void stateChanged(int state);
    // Starts the move of the storage to the folder in the path field, unless the folder is refused or a book is
    // still downloading (a hint says why).
    void runCopy();
    void initFileCopy(int count);
    void progressFileCopy(int copied);
    void copyResult(bool removed);
    void showSelectedPathDialog();
    void openBindMobile();
    void reportGift();
    void reportUserSuccess(int result, int space, const QString& message);
    void reportUserFail(const QString& message);
    void userInfoFinish(const QString& invitationLink);
    void invitUser();
    void clearCache();
    void finishDirSize(quint64 size);

private slots:
    // One step of the storage move has ended.
    void copyStepFinished(int step, bool ok);

private:
    PageStyle* style() const;
    QString fontFamily() const;
    // The frameless, translucent dialog on the main window with its drag band and the shadowed panel; `panel`
    // receives the panel.
    QDialog* createDialog(QWidget** panel, int bandHeight);
    // The header row: the title centred and the close icon at its right.
    QWidget* createHeader(QDialog* dialog, QWidget* parent, const QString& title, const QFont& font, int height);
    QLabel* createLabel(const QString& text, int pointSize, bool bold, QWidget* parent) const;
    QPushButton* createAccentButton(const QString& text, const QSize& size, int pointSize, QWidget* parent) const;
    void runDialog(QDialog* dialog);
    void applyFont(const QList<QWidget*>& widgets, const QString& family);
    void openWebPage(const QString& page);
    bool isGuest() const;

    User* const m_user;
    AppConfigService* const m_config;
    MainWindowHandler* const m_controller;
    UserTypeFaceService* const m_typeFaceService;

    QPointer<QDialog> m_dialog;
    // Settings.
    QPointer<QLabel> m_settingTitle;
    QPointer<QLabel> m_fontLabel;
    QPointer<QComboBox> m_fontBox;
    QPointer<QLabel> m_scrollLabel;
    QPointer<QSpinBox> m_scrollWidth;
    QPointer<QCheckBox> m_scrollShow;
    QPointer<QLabel> m_scrollShowLabel;
    QPointer<QLabel> m_currentPathTitle;
    QPointer<QLabel> m_currentPath;
    QPointer<QLabel> m_changePathTitle;
    QPointer<QLineEdit> m_pathEdit;
    QPointer<QPushButton> m_choosePath;
    QPointer<QPushButton> m_runCopy;
    QPointer<QLabel> m_copyStatus;
    QPointer<QProgressBar> m_copyProgress;
    QPointer<QLabel> m_cacheTitle;
    QPointer<QLabel> m_cacheSize;
    QPointer<QPushButton> m_clearCache;
    // Help.
    QList<QPointer<QWidget>> m_helpTexts;
    // User information.
    QPointer<QProgressBar> m_storageBar;
    QList<QPointer<QWidget>> m_userInfoTexts;

    DialogRunner m_runDialog;
    DirectoryChooser m_chooseDirectory;
};

#endif // READCORE_VIDIVUVO_UI_INFOUISERVICE_H
