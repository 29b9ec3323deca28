/*
 * Drives the account dialogs of UserMainUIService (login, register or edit, and feedback), along
 * with logout and the recent-read list, against the server and user store that AccountTestHome
 * prepares. Each dialog test goes through withDialog, which installs a runner that shows the
 * dialog, lets the test type and click through QTest, and then waits for the clear-button fades to
 * finish. The RecordingHandler handed to the service counts what the service reports back: hints,
 * loading animations, user restores and clears, header updates and the paint flag. Server traffic
 * is checked by the request count per path and by the last body or header sent there. The
 * recent-list tests fill the shared library lists under libraryMutex before the service reads
 * them.
 */
#include "VidivuVO/ui/UserMainUIService.h"

#include <functional>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/UserService.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/LineEdit.h"
#include "tests/VidivuVO/service/AccountTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

namespace {

// Fixture holding one UserMainUIService per test, built on AccountTestHome's configs and reporting
// to m_handler, so every expectation on hints or loadings reads what this service did.
class UserMainUIServiceTest : public AccountTestHome
{
protected:
    // The interface font and the translations come from the resources.
    static void SetUpTestSuite() { ASSERT_TRUE(AppResourceService::initResources()); }

    // The base SetUp comes first because the service is constructed from m_config and
    // m_userConfig, which it creates.
    void SetUp() override
    {
        AccountTestHome::SetUp();
        m_dialogs = std::make_unique<UserMainUIService>(m_config.get(), m_userConfig.get(), &m_handler);
        // A tick of 1 lets the code-button countdown run out quickly; the code-request test raises
        // it so the button stays disabled while it looks.
        m_dialogs->setCountdownTickForTest(1);
    }

    void TearDown() override
    {
        // The service goes first so that the deletes its dialogs post are already queued when the
        // loop below flushes them.
        m_dialogs.reset();
        // The closed dialogs, and then the fade animations of their clear buttons, go through deferred deletes.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The base teardown runs last, after nothing of the service is left to touch its configs.
        AccountTestHome::TearDown();
    }

    // Opens a dialog with `act` running while it is open (in place of the modal run).
    void withDialog(void (UserMainUIService::*show)(), const std::function<void(QDialog*)>& act)
    {
        // Set inside the runner, so the check below fails if the show method returned without ever
        // reaching the dialog run.
        bool ran = false;
        m_dialogs->setDialogRunner([&](QDialog* dialog) {
            ran = true;
            dialog->show();
            act(dialog);
            // Runs after `act`, so the fades it waits for are the ones started by the text the
            // test typed.
            settleClearButtons(dialog);
        });
        (m_dialogs.get()->*show)();
        EXPECT_TRUE(ran);
    }

    // Lets the fade of every line edit's clear button reach its end (shown with text, hidden without), so that no
    // animation outlives the dialog.
    static void settleClearButtons(QDialog* dialog)
    {
        // Polls until every line edit that has its clear button enabled has each opacity-carrying
        // tool button at its target; an edit holding "pw" needs opacity 1.0, so a button still at
        // 0.4 keeps the wait going.
        EXPECT_TRUE(waitFor([dialog] {
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                const qreal target = edit->text().isEmpty() ? 0.0 : 1.0;
                for (QToolButton* button : edit->findChildren<QToolButton*>()) {
                    const QVariant opacity = button->property("opacity");
                    // Tool buttons without an "opacity" property, and edits whose clear button is
                    // off, are not waited for.
                    if (opacity.isValid() && edit->isClearButtonEnabled() && opacity.toReal() != target) {
                        return false;
                    }
                }
            }
            return true;
        }));
    }

    // Looks a widget up by object name; a miss is recorded as a failure that carries the name, and
    // the result is still returned.
    template<typename T>
    static T* child(QDialog* dialog, const char* name)
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Clearing first makes each call replace the text rather than append to it, which the table
    // tests rely on when they reuse field names; keyClicks sends key events one character at a
    // time.
    static void type(QDialog* dialog, const char* name, const QString& text)
    {
        LineEdit* edit = child<LineEdit>(dialog, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void click(QDialog* dialog, const char* name)
    {
        // A real left-button click, so the button's clicked signal fires as it would for a user.
        QTest::mouseClick(child<QPushButton>(dialog, name), Qt::LeftButton);
    }

    // True once the loading count is back to zero or a hint has been recorded, so a failing
    // request ends the wait as quickly as a finished one.
    bool requestsDone()
    {
        return waitFor([&] { return m_handler.loadings == 0 || !m_handler.hints.isEmpty(); });
    }

    // Turns the current user into a logged-in one whose token is a session the server created,
    // then saves it and loads the user config group under the new user id.
    void logIn(const char* userId, const char* phone)
    {
        User* user = currentUser();
        user->userId = QString::fromLatin1(userId);
        user->userName = QString::fromLatin1(phone);
        user->nickName = QStringLiteral("Old Nick");
        user->pwd = QStringLiteral("old-pw");
        user->userToken = QString::fromStdString(m_server->createSession(userId));
        user->times = 1000;
        ASSERT_TRUE(UserService().saveUser(user));
        m_userConfig->load(user->userId);
    }

    RecordingHandler m_handler;
    std::unique_ptr<UserMainUIService> m_dialogs;
};

// Table-driven: mode 1 shows the password row and mode 2 the check-code row, and each case either
// stops with a single hint or reaches the server.
TEST_F(UserMainUIServiceTest, LoginChecksItsFieldsThenSendsTheTrimmedPhoneAndPassword)
{
    const struct
    {
        const char* name;
        int mode;
        const char* phone;
        const char* code;
        const char* password;
        const char* hint; // null: sent
    } kCases[] = {
        {"no phone", 1, "  ", "", "pw", "username is empty !"},
        {"password mode without password", 1, "13800000000", "123456", " ", "password is empty !"},
        {"code mode without code", 2, "13800000000", "", "pw", "checkCode is empty !"},
        {"code mode, no password needed", 2, "13800000000", "123456", "", nullptr},
        {"password mode", 1, " 13800000000 ", "", "pw", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_handler.hints.clear();
        m_config->setLoginMode(c.mode);
        // Taken before the dialog opens so that the rejected cases can prove the count did not
        // move.
        const int sent = m_server->requestCount("/api/user/v1/login");
        withDialog(&UserMainUIService::showLoginDialog, [&](QDialog* dialog) {
            EXPECT_EQ(child<QWidget>(dialog, "passwordRow")->isVisible(), c.mode == 1);
            EXPECT_EQ(child<QWidget>(dialog, "checkCodeRow")->isVisible(), c.mode == 2);
            // The password is masked in both modes, whichever row is visible.
            EXPECT_EQ(child<LineEdit>(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
            type(dialog, "phoneEdit", QString::fromLatin1(c.phone));
            type(dialog, "checkCodeEdit", QString::fromLatin1(c.code));
            type(dialog, "passwordEdit", QString::fromLatin1(c.password));
            click(dialog, "loginButton");
            if (c.hint != nullptr) {
                // Exactly one hint is recorded, and the loading animation never started.
                EXPECT_EQ(m_handler.hints, QStringList {QString::fromLatin1(c.hint)});
                EXPECT_EQ(m_handler.loadings, 0);
            } else {
                EXPECT_EQ(m_handler.loadings, 1) << "the loading animation runs while the request does";
                // Waits for the reply so that the hint it produces is recorded before the dialog
                // closes.
                ASSERT_TRUE(requestsDone());
            }
        });
        if (c.hint == nullptr) {
            // The login request wraps its fields in a "param" object; the phone arrives trimmed,
            // loginType is the mode as text, and pwd is the password as typed (empty in the
            // code-mode case).
            const QJsonObject param = lastBody("/api/user/v1/login").value(QStringLiteral("param")).toObject();
            EXPECT_EQ(param.value(QStringLiteral("phone")).toString(), QStringLiteral("13800000000"));
            EXPECT_EQ(param.value(QStringLiteral("loginType")).toString(), QString::number(c.mode));
            EXPECT_EQ(param.value(QStringLiteral("pwd")).toString(), QString::fromLatin1(c.password));
            // The stand-in knows no such account: its message is the hint.
            const QString refusal = c.mode == 2 ? QStringLiteral("no account for this phone number, please register")
                                                : QStringLiteral("wrong phone number or password");
            // Exactly one hint, the server's message, and its wording depends on the mode.
            EXPECT_EQ(m_handler.hints, QStringList {refusal});
            EXPECT_EQ(m_handler.loadings, 0) << "hidden again after the failure";
        } else {
            EXPECT_EQ(m_server->requestCount("/api/user/v1/login"), sent) << "nothing sent";
        }
    }
}

// The server's refusal message is run through the installed translator before it becomes a hint.
TEST_F(UserMainUIServiceTest, TheServersRefusalIsShownInTheInterfacesLanguage)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(":/language/language/lang_Chinses.qm")));
    QCoreApplication::installTranslator(&chinese);
    m_config->setLoginMode(1);
    withDialog(&UserMainUIService::showLoginDialog, [&](QDialog* dialog) {
        type(dialog, "phoneEdit", QStringLiteral("13800000000"));
        type(dialog, "passwordEdit", QStringLiteral("pw"));
        click(dialog, "loginButton");
        ASSERT_TRUE(requestsDone());
    });
    // Removed before the check, so later tests run untranslated; the hint was already recorded
    // while the translator was active.
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(m_handler.hints, QStringList {QStringLiteral("手机号或密码错误")});
}

TEST_F(UserMainUIServiceTest, ASuccessfulLoginClosesTheDialogAndRestoresTheUser)
{
    addSecret(QStringLiteral("login-secret-token"));
    // This canned reply, not the server's own account lookup, decides the outcome for this login.
    answer("/api/user/v1/login",
           R"({"statusCode":900,"data":{"uid":42,"phone":"13800000000",)"
           R"("token":"login-secret-token","nickName":"N","invitationCode":"I"}})");
    m_config->setLoginMode(1);
    withDialog(&UserMainUIService::showLoginDialog, [&](QDialog* dialog) {
        type(dialog, "phoneEdit", QStringLiteral("13800000000"));
        type(dialog, "passwordEdit", QStringLiteral("pw"));
        click(dialog, "loginButton");
        // The restore count reaching 1 marks the end of the login, and by then the dialog has been
        // accepted and hidden.
        ASSERT_TRUE(waitFor([&] { return m_handler.restores == 1; }));
        EXPECT_FALSE(dialog->isVisible()) << "accepted";
    });
    EXPECT_EQ(currentUser()->userId, QStringLiteral("42"));
    // After the login the paint flag is off, the loading animation is gone, and no hint was shown.
    EXPECT_FALSE(m_handler.paintEnabled);
    EXPECT_EQ(m_handler.loadings, 0);
    EXPECT_TRUE(m_handler.hints.isEmpty());
}

// The area box has 11 rows and opens on row 4; its tooltip always repeats the selected row's text.
TEST_F(UserMainUIServiceTest, AreaBoxesStandInTheMainlandForHeadingsAndTheModeSwitchIsKept)
{
    m_config->setLoginMode(1);
    withDialog(&UserMainUIService::showLoginDialog, [&](QDialog* dialog) {
        QComboBox* box = child<QComboBox>(dialog, "loginAreaBox");
        EXPECT_EQ(box->count(), 11);
        EXPECT_EQ(box->currentIndex(), 4);
        EXPECT_EQ(box->toolTip(), box->itemText(4));
        EXPECT_EQ(box->itemText(6), QStringLiteral("中国-香港-00852"));
        EXPECT_EQ(box->itemText(2), QStringLiteral("东亚(EastAsia)"));
        const struct
        {
            int chosen;
            int current;
        } kRows[] = {{6, 6}, {2, 4}, {1, 4}, {0, 0}};
        for (const auto& row : kRows) {
            SCOPED_TRACE(row.chosen);
            box->setCurrentIndex(row.chosen);
            EXPECT_EQ(box->currentIndex(), row.current);
            if (row.chosen != 0) {
                EXPECT_EQ(box->toolTip(), box->itemText(row.current));
            }
        }
        // Switches the login mode from 1 to 2, and the new mode is written to the settings as well
        // as kept in memory.
        click(dialog, "modeSwitch");
    });
    EXPECT_EQ(m_config->loginMode(), 2);
    // A fresh AppConfigService reads the settings back, which shows the mode was stored rather
    // than only kept in m_config.
    AppConfigService reread;
    reread.loadSettings(74);
    EXPECT_EQ(reread.loginMode(), 2) << "kept across restarts";
}

TEST_F(UserMainUIServiceTest, CodeRequestsFollowThePhoneRuleAndTheButtonCountsDownEvenWhenTheMessageFails)
{
    m_config->setLoginMode(2);
    // Every request to the SMS endpoint gets this error reply, so the third hint is the message
    // "gateway down".
    m_server->setFault("/api/sms/v1/sendrigstersms",
                       ServerFault::raw("application/json", R"({"statusCode":950,"msg":"gateway down"})"));
    withDialog(&UserMainUIService::showLoginDialog, [&](QDialog* dialog) {
        // With the prompt row chosen, the request still carries "0086", which the check after the
        // dialog reads from the body.
        child<QComboBox>(dialog, "loginAreaBox")->setCurrentIndex(0); // the prompt row: "0086" stands in
        QPushButton* button = child<QPushButton>(dialog, "checkCodeButton");

        type(dialog, "phoneEdit", QString());
        click(dialog, "checkCodeButton");
        type(dialog, "phoneEdit", QStringLiteral("12345678"));
        click(dialog, "checkCodeButton");
        // An empty phone and an eight-digit phone each give one hint, the button stays enabled,
        // and no temporary token is requested.
        EXPECT_EQ(
            m_handler.hints,
            (QStringList {QStringLiteral("Mobile number is empty !"), QStringLiteral("国内手机号格式不正确 !!")}));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(m_server->requestCount("/api/token/v1/temp"), 0);

        // With a tick this long the countdown cannot move on during the test, so its first value
        // stays on the button.
        m_dialogs->setCountdownTickForTest(1000000); // stays disabled while the test looks
        type(dialog, "phoneEdit", QStringLiteral("13800000000"));
        click(dialog, "checkCodeButton");
        // The button is disabled right away when a valid phone is clicked, before the reply
        // arrives.
        EXPECT_FALSE(button->isEnabled());
        ASSERT_TRUE(waitFor([&] { return m_handler.hints.size() == 3; }));
        EXPECT_EQ(m_handler.hints.last(), QStringLiteral("gateway down"));
        EXPECT_FALSE(button->isEnabled()) << "still counting down";
        // The countdown starts at 120 and keeps running after the failed request.
        EXPECT_EQ(button->text(), QStringLiteral("120"));
    });
    EXPECT_EQ(lastBody("/api/sms/v1/sendrigstersms")
                  .value(QStringLiteral("param"))
                  .toObject()
                  .value(QStringLiteral("countryCode")),
              QJsonValue(QStringLiteral("0086")));
}

// A guest registers with the code the server sent to the phone's outbox; the nick " New Reader "
// is stored trimmed as "New Reader", and the request carries the channel "123".
TEST_F(UserMainUIServiceTest, TheCodeFromTheOutboxRegistersTheGuest)
{
    addSecret(QStringLiteral("reg-pw-5581"));
    withDialog(&UserMainUIService::showRegisterDialog, [&](QDialog* dialog) {
        // For a guest the dialog is titled REGISTER and shows the exit-user label.
        EXPECT_EQ(child<QLabel>(dialog, "registerTitle")->text(), QStringLiteral("REGISTER"));
        EXPECT_TRUE(child<QLabel>(dialog, "exitUserLabel")->isVisible());
        type(dialog, "nickEdit", QStringLiteral(" New Reader "));
        type(dialog, "phoneEdit", QStringLiteral("13800000000"));
        click(dialog, "checkCodeButton");
        // The code appears only after the request has reached the server, hence the wait.
        ASSERT_TRUE(waitFor([&] { return !outboxCode("13800000000").isEmpty(); }));
        type(dialog, "checkCodeEdit", outboxCode("13800000000"));
        type(dialog, "passwordEdit", QStringLiteral("reg-pw-5581"));
        type(dialog, "repeatedPasswordEdit", QStringLiteral("reg-pw-5581"));
        click(dialog, "runButton");
        // Waiting for either a restore or a hint ends a failed registration quickly, and the hint
        // check after the dialog then prints what went wrong.
        ASSERT_TRUE(waitFor([&] { return m_handler.restores == 1 || !m_handler.hints.isEmpty(); }));
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_TRUE(m_handler.hints.isEmpty()) << m_handler.hints.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(currentUser()->userId, User::NoneLoginUserId);
    EXPECT_EQ(currentUser()->nickName, QStringLiteral("New Reader"));
    EXPECT_EQ(
        lastBody("/api/user/v1/register").value(QStringLiteral("param")).toObject().value(QStringLiteral("channel")),
        QJsonValue(QStringLiteral("123")));
    EXPECT_FALSE(m_handler.paintEnabled);
    // Registered only now, because the token exists only once the registration has succeeded.
    addSecret(currentUser()->userToken);
}

// The order of checks is nick, phone, phone rule, code, password, repeated password, then
// equality; the third case has no code and no passwords, yet the hint is about the ten-digit
// phone, so the phone rule is checked before those fields.
TEST_F(UserMainUIServiceTest, RegistrationChecksStopBeforeAnythingIsSent)
{
    const struct
    {
        const char* name;
        const char* nick;
        const char* phone;
        const char* code;
        const char* password;
        const char* repeated;
        const char* hint;
    } kCases[] = {
        {"no nick", " ", "13800000000", "1", "a", "a", "Nick is empty !"},
        {"no phone", "N", "", "1", "a", "a", "Mobile number is empty !"},
        {"phone against the rule, passwords not looked at", "N", "2380000000", "", "", "", "国内手机号格式不正确 !!"},
        {"no code", "N", "13800000000", "", "a", "a", "Verification Code is empty !"},
        {"no password", "N", "13800000000", "1", "", "a", "password is empty !"},
        {"no repeated password", "N", "13800000000", "1", "a", "", "rePassword is empty !"},
        {"passwords differ", "N", "13800000000", "1", "a", "b", "The two passwords differ !"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_handler.hints.clear();
        withDialog(&UserMainUIService::showRegisterDialog, [&](QDialog* dialog) {
            type(dialog, "nickEdit", QString::fromLatin1(c.nick));
            type(dialog, "phoneEdit", QString::fromLatin1(c.phone));
            type(dialog, "checkCodeEdit", QString::fromLatin1(c.code));
            type(dialog, "passwordEdit", QString::fromLatin1(c.password));
            type(dialog, "repeatedPasswordEdit", QString::fromLatin1(c.repeated));
            click(dialog, "runButton");
        });
        // fromUtf8, because one of the hints is not ASCII.
        EXPECT_EQ(m_handler.hints, QStringList {QString::fromUtf8(c.hint)});
        EXPECT_EQ(m_server->requestCount("/api/user/v1/register"), 0);
        // Without a successful registration the current user keeps its empty nick.
        EXPECT_TRUE(currentUser()->nickName.isEmpty()) << "the typed nick reaches nobody";
    }
}

// A logged-in user gets the form titled EDIT, without the exit label, with the nick filled in and
// the stored password masked in both password fields.
TEST_F(UserMainUIServiceTest, TheEditFormComesFilledAndTheCurrentUserChangesOnlyWhenTheServerAccepts)
{
    logIn("42", "13800000000");
    addSecret(currentUser()->userToken);
    addSecret(QStringLiteral("old-pw"));
    const struct
    {
        const char* name;
        std::string reply;
        const char* nick;
        int headUpdates;
    } kCases[] = {
        {"refused", R"({"statusCode":912,"msg":"wrong or expired verification code"})", "Old Nick", 0},
        {"accepted", R"({"statusCode":900,"data":true})", "Changed", 1},
    };
    // m_handler is not reset between cases, so headUpdates counts across them: 0 after the
    // refusal, and 1 after the acceptance adds its single update.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_handler.hints.clear();
        answer("/api/user/v1/bind", c.reply);
        withDialog(&UserMainUIService::showRegisterDialog, [&](QDialog* dialog) {
            EXPECT_EQ(child<QLabel>(dialog, "registerTitle")->text(), QStringLiteral("EDIT"));
            EXPECT_FALSE(child<QLabel>(dialog, "exitUserLabel")->isVisible());
            EXPECT_EQ(child<LineEdit>(dialog, "nickEdit")->text(), currentUser()->nickName);
            for (const char* field : {"passwordEdit", "repeatedPasswordEdit"}) {
                EXPECT_EQ(child<LineEdit>(dialog, field)->text(), QStringLiteral("old-pw"));
                EXPECT_EQ(child<LineEdit>(dialog, field)->echoMode(), QLineEdit::Password) << field;
            }
            type(dialog, "nickEdit", QStringLiteral("Changed"));
            type(dialog, "checkCodeEdit", QStringLiteral("123456"));
            click(dialog, "runButton");
            // The nick is still the old one after the click, since it changes only when the reply
            // is handled.
            EXPECT_EQ(currentUser()->nickName, QStringLiteral("Old Nick")) << "not before the reply";
            ASSERT_TRUE(requestsDone());
            ASSERT_TRUE(waitFor([&] { return m_handler.headUpdates == c.headUpdates && m_handler.loadings == 0; }));
        });
        EXPECT_EQ(currentUser()->nickName, QString::fromLatin1(c.nick));
        // The stored user row follows the same rule as the in-memory user.
        EXPECT_EQ(userRows(QStringLiteral("nickName")), QStringList {QString::fromLatin1(c.nick)});
    }
    // The bind request authenticates with the user's token in a header.
    EXPECT_EQ(lastHeader("/api/user/v1/bind", "token"), currentUser()->userToken.toStdString());
}

// The cases show the order of the feedback checks: content, then contact, then length; five
// characters are refused, "abc\ndef" goes out as "abcdef", and each case waits for a hint, the
// thank-you included.
TEST_F(UserMainUIServiceTest, FeedbackNeedsSixCharactersAndLosesItsLineFeeds)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* contact;
        const char* hint;
        const char* sent; // null: nothing sent
    } kCases[] = {
        {"empty", "", "me@example.org", "Feedback content cannot be empty", nullptr},
        {"no contact", "abcdef", "", "Contact information cannot be empty", nullptr},
        {"five characters", "abcde", "me@example.org", "Content cannot be less than 6 characters", nullptr},
        {"six with a line feed", "abc\ndef", "me@example.org", "We have received your feedback, thank you!!", "abcdef"},
        {"exactly six", "abcdef", "me@example.org", "We have received your feedback, thank you!!", "abcdef"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_handler.hints.clear();
        const int before = m_server->requestCount("/api/feedback/v1/add");
        withDialog(&UserMainUIService::showFeedBackDialog, [&](QDialog* dialog) {
            // A guest's contact field starts empty.
            EXPECT_TRUE(child<LineEdit>(dialog, "contactEdit")->text().isEmpty()) << "the guest's is not filled";
            // The feedback body is a QTextEdit, not a LineEdit, so it is filled directly instead
            // of through type().
            child<QTextEdit>(dialog, "feedBackText")->setPlainText(QString::fromLatin1(c.text));
            type(dialog, "contactEdit", QString::fromLatin1(c.contact));
            click(dialog, "submitButton");
            ASSERT_TRUE(waitFor([&] { return !m_handler.hints.isEmpty(); }));
        });
        EXPECT_EQ(m_handler.hints, QStringList {QString::fromLatin1(c.hint)});
        // Each case adds one feedback request if it is accepted and none if a check refused it.
        EXPECT_EQ(m_server->requestCount("/api/feedback/v1/add") - before, c.sent != nullptr ? 1 : 0);
        if (c.sent != nullptr) {
            EXPECT_EQ(lastBody("/api/feedback/v1/add")
                          .value(QStringLiteral("param"))
                          .toObject()
                          .value(QStringLiteral("problemDesc")),
                      QJsonValue(QString::fromLatin1(c.sent)));
        }
    }
}

// Logout sends the token as a header, blanks the token in the stored row, and leaves the guest as
// the current user after one clear and one restore.
TEST_F(UserMainUIServiceTest, LogoutSendsTheTokenBlanksItsRowAndLeavesTheGuest)
{
    logIn("42", "13800000000");
    const QString token = currentUser()->userToken;
    addSecret(token);
    // Set to false first, so the true read back below can only have come from logout.
    m_userConfig->setUserExitStatus(false);

    m_dialogs->logout();
    ASSERT_TRUE(waitFor([&] { return m_server->requestCount("/api/user/logout") == 1; }));
    EXPECT_EQ(lastHeader("/api/user/logout", "token"), token.toStdString());
    EXPECT_EQ(userRows(QStringLiteral("userToken")), QStringList {QString()}) << "no token at rest";
    EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
    EXPECT_EQ(m_handler.clears, 1);
    EXPECT_EQ(m_handler.restores, 1);
    EXPECT_FALSE(m_handler.paintEnabled);
    // Reread from the file under the group of user 42, who has left by now.
    UserConfigService reread(AppConfigService::userConfigFilePath());
    reread.load(QStringLiteral("42"));
    EXPECT_TRUE(reread.userExitStatus()) << "saved in the group of the user who left";
    // The session is ended by work on the global thread pool, so the check waits for that work to
    // finish.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_TRUE(m_server->userIdForToken(token.toStdString()).empty()) << "the session ended";
}

// The library lists are shared, so they are filled under libraryMutex before the service reads
// them.
TEST_F(UserMainUIServiceTest, TheRecentListFollowsTheStoredOrderAndSkipsUnknownBooks)
{
    {
        QMutexLocker lock(&libraryMutex);
        for (qint64 id : {3, 5}) {
            auto* book = new FileEntity;
            book->bookId = id;
            userBookList.append(book);
            userBookIdMap.insert(id, book);
        }
    }
    // "5;;x;9;3;" yields [5, 3]: empty items and "x" are skipped, and 9 is skipped because no book
    // has that id.
    m_userConfig->setRecentRead(QStringLiteral("5;;x;9;3;"));
    m_dialogs->loadRecentReadBooks();
    QList<qint64> ids;
    for (FileEntity* book : *m_dialogs->recentList()) {
        ids << book->bookId;
    }
    EXPECT_EQ(ids, (QList<qint64> {5, 3}));
    // Clearing the user state empties the recent list as well.
    m_dialogs->clearUserState();
    EXPECT_TRUE(m_dialogs->recentList()->isEmpty());
}

// Both books are known to the library, and each is listed in the recent list.
TEST_F(UserMainUIServiceTest, ABookTheLibraryReleasesLeavesTheRecentListBeforeItIsFreed)
{
    auto* gone = new FileEntity;
    gone->bookId = 3;
    auto* kept = new FileEntity;
    kept->bookId = 5;
    {
        QMutexLocker lock(&libraryMutex);
        for (FileEntity* book : {gone, kept}) {
            userBookList.append(book);
            userBookIdMap.insert(book->bookId, book);
        }
    }
    m_userConfig->setRecentRead(QStringLiteral("3;5"));
    m_dialogs->loadRecentReadBooks();
    ASSERT_EQ(m_dialogs->recentList()->size(), 2);
    // What a synchronisation does with a book the server deleted.
    takeBookOutOfLibrary(gone);
    releaseBooks({gone});
    QCoreApplication::sendPostedEvents();
    // Held while reading because the recent list points at library books.
    QMutexLocker lock(&libraryMutex);
    ASSERT_EQ(m_dialogs->recentList()->size(), 1);
    EXPECT_EQ(m_dialogs->recentList()->front()->bookId, 5);
}

// Renders the three dialogs in both shelf themes (into LUMIVEL_RENDER_DIR when it is set, to look at them) and
// checks that each panel shows its theme's dialog background.
TEST_F(UserMainUIServiceTest, TheDialogsRenderInTheDayAndNightThemes)
{
    // As a user of the English interface sees them (removed again at the end).
    QTranslator english;
    // Loaded from the resources registered in SetUpTestSuite; retranslateUi then makes the service
    // pick up the English texts.
    ASSERT_TRUE(english.load(QStringLiteral(":/language/language/lang_English.qm")));
    QCoreApplication::installTranslator(&english);
    m_dialogs->retranslateUi();
    // The images go to the test home unless LUMIVEL_RENDER_DIR names another folder.
    const QString folder = qEnvironmentVariableIsSet("LUMIVEL_RENDER_DIR") ? qEnvironmentVariable("LUMIVEL_RENDER_DIR")
                                                                           : QString::fromStdString(m_home.path());
    const struct
    {
        const char* name;
        void (UserMainUIService::*show)();
    } kDialogs[] = {
        {"login", &UserMainUIService::showLoginDialog},
        {"register", &UserMainUIService::showRegisterDialog},
        {"feedback", &UserMainUIService::showFeedBackDialog},
    };
    for (const char* theme : {"day", "night"}) {
        m_handler.theme = QString::fromLatin1(theme);
        // Read after the theme changes, so each pass compares with its own theme's dialog
        // background.
        const QColor background(m_handler.currentPageStyle()->popupBackgroundColor);
        for (const auto& d : kDialogs) {
            SCOPED_TRACE(std::string(d.name) + " " + theme);
            withDialog(d.show, [&](QDialog* dialog) {
                QApplication::processEvents();
                QWidget* panel = child<QWidget>(dialog, "accountPanel");
                const QImage image = panel->grab().toImage();
                // A pixel in the middle column, six pixels above the panel's bottom edge, must
                // have the theme's dialog background.
                EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 6).rgb(), background.rgb());
                dialog->grab().save(folder + QStringLiteral("/account-") + QString::fromLatin1(d.name)
                                    + QLatin1Char('-') + QString::fromLatin1(theme) + QStringLiteral(".png"));
                // The cancel button carries the English text, which shows that the translator
                // reached the dialogs.
                EXPECT_EQ(child<QPushButton>(dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
            });
        }
    }
    // Removed so that later tests see the untranslated texts.
    QCoreApplication::removeTranslator(&english);
}

} // namespace
