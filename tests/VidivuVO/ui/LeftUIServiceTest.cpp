/*
 * Drives LeftUIService's left panel inside a 160 x 760 window and checks its texts, visibility and
 * side effects. SetUp swaps every outward effect for a recorder: RecordingHandler counts syncs,
 * hints, restyles, language switches and file dialogs, and the hooks record dialog names, menu
 * positions, the clock and opened URLs instead of showing anything. The panel starts as a guest in
 * English, and logIn() turns the shared current user into a member. TearDown undoes the user and
 * URL-opener changes so the next test starts as a guest.
 */
#include "VidivuVO/ui/LeftUIService.h"

#include <memory>
#include <ostream>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/CategoryUserUIService.h"
#include "VidivuVO/ui/InfoUIService.h"
#include "qtreader/common/src/http/WebServiceConfig.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "qtreader/common/src/ui/DesktopUrlOpener.h"
#include "qtreader/common/src/ui/IconTextButton.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/VidivuVO/ui/RecordingHandler.h"

// Texts in test failures as text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// LibraryTestHome supplies m_config and currentUser(), which the tests change.
class LeftUIServiceTest : public LibraryTestHome
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AppResourceService::initResources());
        Language::initLanguageMap();
        // The newest translator wins: the panel starts in English, whatever the machine's language.
        Language::installLanguage(Language::English);
    }

    void SetUp() override
    {
        LibraryTestHome::SetUp();
        // The user settings are read from the path AppConfigService gives.
        m_userConfig = std::make_unique<UserConfigService>(AppConfigService::userConfigFilePath());
        m_panel = std::make_unique<LeftUIService>(m_config.get(), m_userConfig.get(), &m_handler);
        // Each InfoUIService the panel creates records its dialog's objectName instead of running
        // it, so tests tell dialogs apart by name without blocking.
        m_panel->setInfoHook([this](InfoUIService* info) {
            info->setDialogRunner([this](QDialog* dialog) { m_dialogs << dialog->objectName(); });
        });
        // A language switch reaches the handler, which calls back into the panel so every label is
        // set again.
        m_handler.onRetranslate = [this] { m_panel->retranslateUi(); };
        m_window.resize(160, 760);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_panel->buildPanel(&m_window));
        // Style and guest state are applied before the window shows, so visibility checks start
        // from a guest.
        m_panel->applyPageStyle(m_handler.currentPageStyle());
        m_panel->showGuestState();
        m_window.show();
    }

    void TearDown() override
    {
        // The opener in TheNewMenuActs captures a local list by reference, so it must not outlive
        // that test.
        DesktopUrlOpener::setOpenerForTest(nullptr);
        User* user = currentUser();
        // logIn() changes the user that currentUser() returns; it goes back to a guest with member
        // level 0.
        user->userId = User::NoneLoginUserId;
        user->memberId = 0;
        // The panel holds a pointer to the user settings, so it goes first.
        m_panel.reset();
        m_userConfig.reset();
        LibraryTestHome::TearDown();
    }

    template<typename T>
    T* child(const char* name) const
    {
        // Widgets are found by objectName; a missing name fails the test and still returns null.
        auto* found = m_window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    IconTextButton* tool(const char* name) const { return child<IconTextButton>(name); }
    QString text(const char* name) const { return tool(name)->label->text(); }

    void logIn(int memberId = 1)
    {
        currentUser()->userId = QStringLiteral("7");
        currentUser()->nickName = QStringLiteral("Seven");
        currentUser()->memberId = memberId;
        // The handler reports the logged-in state separately from the user fields.
        m_handler.loggedIn = true;
    }

    // The panel's texts in one line, the New menu's included.
    QStringList texts() const
    {
        QStringList all {child<QPushButton>("loginButton")->text(), child<QPushButton>("registerButton")->text()};
        for (const char* name : {"syncButton", "shareButton", "dayButton", "nightButton", "settingButton",
                                 "feedBackButton", "helpButton"}) {
            all << text(name);
        }
        all << child<QLabel>("newLabel")->text();
        // The New menu's actions in their menu order.
        for (QAction* action : m_panel->newMenuActions()) {
            all << action->text();
        }
        return all;
    }

    RecordingHandler m_handler;
    std::unique_ptr<UserConfigService> m_userConfig;
    std::unique_ptr<LeftUIService> m_panel;
    QWidget m_window;
    QStringList m_dialogs;
};

TEST_F(LeftUIServiceTest, OnlyTheButtonToTheOtherThemeShows)
{
    for (const char* theme : {"day", "night"}) {
        SCOPED_TRACE(theme);
        m_config->setCurrentThemeName(QString::fromLatin1(theme));
        m_panel->showGuestState();
        // In the night theme only the day button shows, and the other way round.
        const bool night = QLatin1String(theme) == QLatin1String("night");
        EXPECT_EQ(tool("dayButton")->isVisible(), night);
        EXPECT_EQ(tool("nightButton")->isVisible(), !night);
    }
    QTest::mouseClick(tool("dayButton"), Qt::LeftButton);
    EXPECT_EQ(m_config->currentThemeName(), "day");
    EXPECT_TRUE(tool("nightButton")->isVisible());
    EXPECT_FALSE(tool("dayButton")->isVisible());
    // One click restyles once and swaps which button shows.
    EXPECT_EQ(m_handler.restyles, 1);
}

TEST_F(LeftUIServiceTest, TheLanguageMenuListsSimplifiedChineseThenEnglishAndSwitchingRetranslatesEverything)
{
    QMenu* menu = m_panel->languageMenu();
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    // The data values 2 and 1 are what the handler records later, in trigger order.
    EXPECT_EQ(actions[0]->data().toInt(), 2);
    EXPECT_EQ(actions[1]->data().toInt(), 1);
    const QStringList english = texts();
    EXPECT_EQ(english,
              QStringList({"Login", "Register", "Sync", "Share", "Day", "Night", "Setting", "FeedBack", "Help", "New",
                           "Add File", "New Mind", "New Category", "Web Book"}));

    QPoint shownAt;
    // The runner takes the popup's place and keeps only the position it would open at.
    m_panel->setMenuRunner([&shownAt](QMenu*, const QPoint& position) { shownAt = position; });
    QTest::mouseClick(tool("languageButton"), Qt::LeftButton);
    const QPoint anchor = tool("languageButton")->mapToGlobal(QPoint(0, 0));
    // The menu opens 105 px right of and 160 px above the button's top-left corner: with the
    // button at (10, 700) it shows at (115, 540).
    EXPECT_EQ(shownAt, QPoint(anchor.x() + 100 + 5, anchor.y() - 150 - 10));

    // The first action is Simplified Chinese; every text, the New menu's included, follows.
    actions[0]->trigger();
    EXPECT_EQ(texts(),
              QStringList({"登录", "注册", "同步", "分享", "白天模式", "夜晚模式", "设置", "意见反馈", "帮助", "新建",
                           "导入本地书或文件", "新建导图", "新建分类", "网上找书"}));
    EXPECT_EQ(text("languageButton"), "简体中文");
    EXPECT_EQ(menu->actions()[0]->text(), "简体中文");
    EXPECT_EQ(menu->actions()[1]->text(), "English");

    menu->actions()[1]->trigger();
    EXPECT_EQ(texts(), english);
    EXPECT_EQ(text("languageButton"), "English");
    EXPECT_EQ(menu->actions()[0]->text(), "简体中文") << "the order and the names stay";
    EXPECT_EQ(menu->actions()[1]->text(), "English");
    // One language switch each, recorded in order, and each switch retranslates.
    EXPECT_EQ(m_handler.languages, (QList<int> {2, 1}));
    EXPECT_EQ(m_handler.retranslations, 2);
}

TEST_F(LeftUIServiceTest, MemberLevelsShowTheirTextAndBadgeAndUnknownLevelsAreFree)
{
    struct Case
    {
        int level;
        const char* text;
        const char* badge;
    };
    // Levels 0, 1 and 5 all show Free; level 5 shows that an unknown level falls back to Free.
    const Case cases[] = {
        {0, "Free", "member_free_icon.svg"},       {1, "Free", "member_free_icon.svg"},
        {2, "Standard", "member_common_icon.svg"}, {3, "Gold", "member_gold_icon.svg"},
        {4, "Diamond", "member_diamond.svg"},      {5, "Free", "member_free_icon.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        logIn(c.level);
        m_panel->showLoginState();
        EXPECT_FALSE(m_panel->loginArea()->isVisible());
        EXPECT_TRUE(m_panel->userArea()->isVisible());
        EXPECT_EQ(child<QLabel>("memberLabel")->text(), QString::fromLatin1(c.text));
        // Only the file name is fixed; the folder before it is not checked.
        EXPECT_TRUE(child<SvgWidget>("memberBadge")->getNormalFile().endsWith(QString::fromLatin1(c.badge)));
        EXPECT_EQ(child<QLabel>("nickLabel")->text(), "Seven");
    }
}

// "New Category" adds a top-level row with its name editor open, ready for typing; the guest is asked to log in.
TEST_F(LeftUIServiceTest, NewCategoryOpensANamedRowForAUserAndAsksTheGuestToLogIn)
{
    const QList<QAction*> actions = m_panel->newMenuActions();
    // In order: Add File, New Mind, New Category, Web Book, so index 2 is New Category.
    ASSERT_EQ(actions.size(), 4);
    auto* tree = child<QTreeWidget>("categoryTree");
    auto* editor = child<QLineEdit>("categoryEditor");
    const int rows = tree->topLevelItemCount();
    actions[2]->trigger();
    EXPECT_EQ(m_handler.hints.size(), 1) << "the guest is asked to log in";
    // The guest gets a hint and no row.
    EXPECT_EQ(tree->topLevelItemCount(), rows);
    EXPECT_FALSE(editor->isVisible());

    logIn();
    m_handler.hints.clear();
    actions[2]->trigger();
    EXPECT_TRUE(m_handler.hints.isEmpty());
    ASSERT_EQ(tree->topLevelItemCount(), rows + 1);
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->type(), CategoryUserUIService::kNewCategoryId);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->text().isEmpty());
    // The editor is placed exactly over the new row's rectangle.
    EXPECT_EQ(editor->geometry(), tree->visualItemRect(added)) << "the editor lies on the new row";
}

TEST_F(LeftUIServiceTest, TheNewMenuActs)
{
    QList<QUrl> opened;
    // URLs are collected instead of opened, and every request reports success.
    DesktopUrlOpener::setOpenerForTest([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    const QList<QAction*> actions = m_panel->newMenuActions();
    ASSERT_EQ(actions.size(), 4);
    actions[2]->trigger(); // the guest is asked to log in
    EXPECT_EQ(m_handler.hints.size(), 1);
    // The refused New Category runs neither the file dialog nor New Mind.
    EXPECT_EQ(m_handler.fileDialogs + m_handler.newMinds, 0);
    actions[0]->trigger();
    actions[1]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(m_handler.fileDialogs, 1);
    EXPECT_EQ(m_handler.newMinds, 1);
    // Web Book opens the book store address once.
    EXPECT_EQ(opened, QList<QUrl> {QUrl(WebServiceConfig::bookStoreUrl())});
    // Only New Category asks the guest to log in.
    EXPECT_EQ(m_handler.hints.size(), 1);
}

TEST_F(LeftUIServiceTest, SyncAndShareRefuseTheGuest)
{
    for (const char* name : {"syncButton", "shareButton"}) {
        SCOPED_TRACE(name);
        m_handler.hints.clear();
        QTest::mouseClick(tool(name), Qt::LeftButton);
        // Each refusal gives exactly one hint, and neither sync nor loading starts.
        EXPECT_EQ(m_handler.hints, QStringList {"Login first, please"});
    }
    EXPECT_EQ(m_handler.syncRuns, 0);
    EXPECT_EQ(m_handler.loadings, 0);
    EXPECT_TRUE(m_dialogs.isEmpty());

    logIn();
    QTest::mouseClick(tool("shareButton"), Qt::LeftButton);
    // A logged-in user gets the invite dialog.
    EXPECT_EQ(m_dialogs, QStringList {"inviteDialog"});
}

TEST_F(LeftUIServiceTest, TwoManualRunsLieAtLeastFifteenSecondsApart)
{
    logIn();
    struct Case
    {
        qint64 gap;
        int runs;
    };
    // A fixed time in milliseconds; only the gap between the two presses matters.
    const qint64 start = 1765000000000;
    // The boundary is inclusive: 14999 ms is refused and exactly 15000 ms runs again.
    for (const Case& c : {Case {14999, 1}, Case {15000, 2}}) {
        SCOPED_TRACE(c.gap);
        // A fresh panel per case keeps the last-run time of one case from reaching the next; it is
        // never built into the window.
        LeftUIService panel(m_config.get(), m_userConfig.get(), &m_handler);
        qint64 now = start;
        panel.setClock([&now] { return now; });
        m_handler.syncRuns = 0;
        m_handler.loadings = 0;
        m_handler.hints.clear();
        panel.manualSynData(); // the first press always runs
        now += c.gap;
        panel.manualSynData();
        EXPECT_EQ(m_handler.syncRuns, c.runs);
        EXPECT_EQ(m_handler.loadings, c.runs);
        // A refused press adds the hint and runs neither sync nor loading.
        EXPECT_EQ(m_handler.hints.isEmpty(), c.runs == 2);
        if (c.runs == 1) {
            EXPECT_EQ(m_handler.hints, QStringList {"Less than 15 seconds for two synchronizations"});
        }
    }
}

TEST_F(LeftUIServiceTest, AToolsIconDoesWhatItsTextDoes)
{
    logIn();
    struct Case
    {
        const char* button;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"feedBackButton", [this] { return m_handler.feedBacks; }},
        {"settingButton", [this] { return static_cast<int>(m_dialogs.count("settingDialog")); }},
        {"helpButton", [this] { return static_cast<int>(m_dialogs.count("helpDialog")); }},
        {"syncButton", [this] { return m_handler.syncRuns; }},
    };
    qint64 now = 1765000000000;
    // Each reading is 20 s after the one before, so every sync press clears the 15-second gap.
    m_panel->setClock([&now] {
        now += 20000;
        return now;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        IconTextButton* button = tool(c.button);
        // The label and the icon must each trigger the same action, so the count rises by one for
        // each click.
        QTest::mouseClick(button->label, Qt::LeftButton);
        EXPECT_EQ(c.count(), 1) << "the text";
        QTest::mouseClick(button->icon, Qt::LeftButton);
        EXPECT_EQ(c.count(), 2) << "the icon";
    }
}

} // namespace
