#ifndef READCORE_VIDIVUVO_UI_USERMAINUISERVICE_H
#define READCORE_VIDIVUVO_UI_USERMAINUISERVICE_H

#include <functional>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include "qtreader/common/src/service/FileEntity.h"

class AppConfigService;
class ButtonLoadCheckCodeService;
class LineEdit;
class MainWindowHandler;
class QLabel;
class QVBoxLayout;
class QWidget;
class User;
class UserConfigService;
struct PageStyle;

// The account side of the bookshelf window: the three modal account dialogs (login by password or verification
// code; registration, which is the edit dialog of a logged-in account; feedback), their checks, the account
// requests they start and the hints that report them; the account side of logging out; the restore of the last
// user; and two pieces of per-user state for the controller, the reading positions known to the server and the
// recent-reading list.
//
// Each dialog is built anew when it opens, frameless and draggable by its top band, in the colours of the
// controller's current shelf theme, and runs modally; the member widgets point into the dialog built last and
// are null once it has gone. Typed texts are trimmed where the checks say so; what was typed for a registration or
// an edit reaches the current user only when the server has accepted it.
//
// Thread-safety: interface thread only; the account tasks report back through queued signals.
// Ownership: the configurations and the controller are borrowed and outlive this object; the dialogs are children
// of the controller's main window and are deleted after they close; the countdowns are children of their button.
class UserMainUIService : public QObject
{
    Q_OBJECT
public:
    // How a built dialog is run: exec() by default. Tests install a runner that drives the open dialog.
    using DialogRunner = std::function<void(QDialog* dialog)>;

    UserMainUIService(AppConfigService* appConfig, UserConfigService* userConfig, MainWindowHandler* controller);
    ~UserMainUIService() override;
    Q_DISABLE_COPY(UserMainUIService)

    // Build and run the dialog; each returns when its dialog has closed.
    void showLoginDialog();
    void showRegisterDialog();
    void showFeedBackDialog();

    // The account side of logging out: userExitStatus true (in the leaving user's group), the logout request with
    // the user's token (not awaited; the token is then blanked in the user's row), the shelf stops painting, the
    // controller forgets the user's data, the current user becomes the guest, the configuration loads the guest's
    // group and the controller restores the user (the guest, since the exit status is set).
    void logout();
    // Starts the restore of the last user (UserInitService) on the controller's pool; `finished` runs on the
    // interface thread, in the context of `receiver`, when it has ended.
    void initUserData(QObject* receiver, std::function<void()> finished);
    // Forgets the server positions and the recent list (the books stay the library's).
    void clearUserState();
    // The recent list from the configuration's recentRead ("id;id;..."): the books of the in-memory library in
    // that order; unknown ids and empty parts are skipped.
    void loadRecentReadBooks();
    // The server's position of the book; 0 when it has none.
    qint64 readPosition(qint64 bookId) const;
    // For a logged-in user: records the position as the server's and sends it (BookReadPositionSaveService on the
    // controller's pool, not awaited); nothing for the guest.
    void saveReadPosition(qint64 bookId, qint64 position);
    // The positions a synchronisation brought (book id -> position) replace those of the same books.
    void storeReadPositions(const QMap<long long, long long>& positions);
    // Reads the translated message texts again.
    void retranslateUi();

    // The recent list; read and change it under libraryMutex (the recent-reading tasks change it on their
    // threads). Books that the library releases leave it.
    QList<FileEntity*>* recentList() { return &m_recentList; }
    UserConfigService* userConfig() const { return m_userConfig; }
    User* currentUser() const;

    // Sends a verification-code request for the phone after the phone rule; false (and a hint) when the phone
    // fails it.
    bool requestCheckCode(const QString& areaCode, const QString& phone);
    // Shows the rows of the login mode (1 password, else code) and names the other mode on the switch.
    void updateLoginModeUI();

    // Seams: how dialogs are run, what opens the WeChat login page, and the countdown's tick.
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setWeChatOpener(std::function<void()> opener) { m_openWeChat = std::move(opener); }
    void setCountdownTickForTest(int milliseconds) { m_countdownTick = milliseconds; }

    // The dialogs built last (null once closed and deleted).
    QDialog* loginDialog() const { return m_loginDialog; }
    QDialog* registerDialog() const { return m_registerDialog; }
    QDialog* feedBackDialog() const { return m_feedBackDialog; }

public slots:
    void execFeedBack();
    void feedBackFinish();
    void feedBackFail(const QString& message);
    void selectedLoginMobileAreaNumber(int index);
    void selectedRegisterMobileAreaNumber(int index);
    void loadRegisterCheckCode();
    void loadLoginCheckCode();
    void execRegister();
    void registerFail(const QString& message);
    void registerFinish();
    void editFinish(User* user);
    void editFail(const QString& message);
    void execLogin();
    void loginFinish();
    void loginFail(const QString& message);
    void switchLogin();
    void switchLoginUI();
    void switchRegisterUI();
    void showWeiXinLgin();
    void showMessage(const QString& message);

private:
    void forgetReleasedBooks(const QList<FileEntity*>& books);
    PageStyle* style() const;
    QFont textFont() const;
    // The frameless, translucent dialog with its draggable band, the shadowed panel at (5, 25), the logo above it
    // (when `withLogo`) and the close icon at the panel's top right. `layout` receives the panel's layout.
    QDialog* createDialogFrame(const QSize& size, const QRect& panelGeometry, int bandHeight, int shadowBlur,
                               bool withLogo, QVBoxLayout** layout);
    QComboBox* createAreaCodeBox(QWidget* parent);
    QWidget* separatorLine(QWidget* parent) const;
    LineEdit* createInput(QWidget* parent, const QString& placeholder, const QString& styleTemplate) const;
    QPushButton* createAccentButton(const QString& text, QWidget* parent) const;
    QPushButton* createOutlinedButton(const QString& text, QWidget* parent) const;
    QPushButton* createLinkButton(const QString& text, QWidget* parent) const;
    void selectAreaRow(QComboBox* box, int index);
    QString areaCodeOf(QComboBox* box) const;
    void startCountdown(QPushButton* button, QPointer<ButtonLoadCheckCodeService>* countdown);
    void runDialog(QDialog* dialog);
    void makeAreaLists();

    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    MainWindowHandler* const m_controller;
    QMap<qint64, qint64> m_serverPositions;
    QList<FileEntity*> m_recentList;
    QString m_channel;

    QPointer<QDialog> m_registerDialog;
    QPointer<QDialog> m_loginDialog;
    QPointer<QDialog> m_feedBackDialog;
    QPointer<QTextEdit> m_feedBackText;
    QPointer<LineEdit> m_contact;
    QPointer<QComboBox> m_registerAreaBox;
    QPointer<LineEdit> m_phone;
    QPointer<QWidget> m_checkCodeRow;
    QPointer<LineEdit> m_checkCode;
    QPointer<QPushButton> m_checkCodeButton;
    QPointer<LineEdit> m_nick;
    QPointer<QWidget> m_passwordRow;
    QPointer<LineEdit> m_password;
    QPointer<LineEdit> m_repeatedPassword;
    QPointer<QPushButton> m_loginButton;
    QPointer<QPushButton> m_runButton;
    QPointer<QPushButton> m_modeSwitch;
    QPointer<QComboBox> m_loginAreaBox;
    QString m_nickEmptyText;
    QString m_mobileEmptyText;
    QString m_codeEmptyText;
    QPointer<ButtonLoadCheckCodeService> m_registerCountdown;
    QPointer<ButtonLoadCheckCodeService> m_loginCountdown;
    QStringList m_areaNames;
    QStringList m_areaCodes;

    DialogRunner m_runDialog;
    std::function<void()> m_openWeChat;
    int m_countdownTick = 0;
};

#endif // READCORE_VIDIVUVO_UI_USERMAINUISERVICE_H
