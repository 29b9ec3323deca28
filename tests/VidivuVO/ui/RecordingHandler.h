/*
 * A MainWindowHandler double for shelf tests. Each override either bumps a counter, appends its
 * argument to a list, or returns a public field the test set beforehand, so a test arranges state
 * through the fields and checks them after the code under test runs. The handler owns the window,
 * thread pool and theme service it hands out, so they live exactly as long as it does. synUserInfo
 * only stores its callback, leaving the test to decide when and with what the answer comes.
 */
#ifndef READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
#define READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H

#include <functional>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include "VidivuVO/ui/BookShelfThemeService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/service/User.h"

// The controller's side as the shelf's dialogs and pages see it: records what they ask for, never blocks.
class RecordingHandler : public MainWindowHandler
{
public:
    // Runs before any test reads currentPageStyle, which looks theme up in themes.pageStyleMap().
    RecordingHandler() { themes.initPageStyles(); }

    void showHintMessage(const QString& text) override { hints << text; }
    // The :: is required: unqualified, the name would resolve to this member and recurse forever.
    User* currentUser() const override { return ::currentUser(); }
    void clearUserData() override { ++clears; }
    void initUserData() override { ++restores; }
    void setShelfPaintEnabled(bool enabled) override { paintEnabled = enabled; }
    void showLoginDialog() override { ++logins; }
    void synUserHeadFinish() override { ++headUpdates; }
    // The method is const but hands out a mutable widget, hence the const_cast on the owned
    // member.
    QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
    // Show and hide move the same counter, so zero after a test means every show had its hide; a
    // negative value means more hides than shows.
    void showLoading() override { ++loadings; }
    void hideLoading() override { --loadings; }
    // QMap::value gives a null PageStyle* when theme names no entry.
    PageStyle* currentPageStyle() const override { return themes.pageStyleMap().value(theme); }
    QThreadPool* threadPool() override { return &pool; }
    int leftPanelWidth() const override { return 160; }
    void hideMainWindow() override { ++hides; }
    bool isLogin() const override { return loggedIn; }
    int selectedCategoryId() const override { return selectedCategory; }
    void selectCategory(int categoryId) override { selectedCategories << categoryId; }
    void showDefaultCategory() override { ++defaultCategoryShowings; }
    void saveRecentRead(FileEntity* book) override { savedRecent << book; }
    // removeOne drops only the first matching pointer; saveRecentRead never adds to recent, so the
    // two lists are set up and checked separately.
    void removeRecentRead(FileEntity* book) override { recent.removeOne(book); }
    void updateCategoryCount(int categoryId) override { countedCategories << categoryId; }
    void synReadPosition() override { ++syncRuns; }
    void showFeedBackDialog() override { ++feedBacks; }
    void retranslateUi() override
    {
        // The counter rises before the hook runs, so onRetranslate already sees the new count.
        ++retranslations;
        if (onRetranslate) {
            onRetranslate();
        }
    }
    void setCurrentLanguage(int code) override { languages << code; }
    void updateStyleSheet() override { ++restyles; }
    void showFileDialog() override { ++fileDialogs; }
    void newMind() override { ++newMinds; }
    void updateRecentReadingCount() override { ++recentCountUpdates; }
    void activateMainWindow() override { ++activations; }
    void showMainWindow() override { ++showings; }
    void windowActivated() override { ++captionUpdates; }
    // Books missing from serverPositions read as position 0.
    qint64 readPosition(qint64 bookId) const override { return serverPositions.value(bookId, 0); }
    // insert overwrites, so only the last saved position of each book remains.
    void saveReadPosition(qint64 bookId, qint64 position) override { savedPositions.insert(bookId, position); }
    void setFontFamily(const QString& family) override { fontFamilies << family; }
    void setScrollBarVisible(bool visible) override { scrollBarsVisible << visible; }
    void updateScrollBarStyle() override { ++scrollBarRestyles; }
    void showRegisterDialog() override { ++registers; }
    void logout() override { ++logouts; }
    // Keeps the request; a test answers it through userInfoFinished.
    void synUserInfo(QObject* receiver, std::function<void(const QString&)> finished) override
    {
        userInfoReceiver = receiver;
        userInfoFinished = std::move(finished);
        ++userInfoRequests;
    }
    QString qrCodeImagePath() const override { return qrCode; }
    bool isBatchMode() const override { return batchMode; }
    // The recent-reading entry is recorded as its tree id, -100.
    void showCategoryBooks(int categoryId) override { shown << categoryId; }
    void showRecentReading() override { shown << -100; }
    QList<FileEntity*>* recentReadList() override { return &recent; }

    QStringList hints;
    int clears = 0;
    int restores = 0;
    int headUpdates = 0;
    int loadings = 0;
    int hides = 0;
    bool loggedIn = false;
    int selectedCategory = -2;
    QList<int> selectedCategories;
    int defaultCategoryShowings = 0;
    QList<FileEntity*> savedRecent;
    QList<int> countedCategories;
    int syncRuns = 0;
    int feedBacks = 0;
    int retranslations = 0;
    // Empty by default, in which case retranslateUi only counts.
    std::function<void()> onRetranslate;
    QList<int> languages;
    int restyles = 0;
    int fileDialogs = 0;
    int newMinds = 0;
    int recentCountUpdates = 0;
    int activations = 0;
    int showings = 0;
    int captionUpdates = 0;
    QMap<qint64, qint64> serverPositions;
    QMap<qint64, qint64> savedPositions;
    int logins = 0;
    int registers = 0;
    int logouts = 0;
    bool paintEnabled = true;
    QStringList fontFamilies;
    QList<bool> scrollBarsVisible;
    int scrollBarRestyles = 0;
    int userInfoRequests = 0;
    // Stored as given, not owned; a test must not call through it after the receiver is gone.
    QObject* userInfoReceiver = nullptr;
    std::function<void(const QString&)> userInfoFinished;
    QString qrCode;
    bool batchMode = false;
    QList<int> shown;
    QList<FileEntity*> recent;
    // Key into the theme service's page styles; a test changes it to pick another style.
    QString theme = QStringLiteral("day");
    BookShelfThemeService themes;
    QWidget window;
    // Declared last, the pool is destroyed first, and QThreadPool's destructor waits for its
    // queued work while window and themes still exist.
    QThreadPool pool;
};

#endif // READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
