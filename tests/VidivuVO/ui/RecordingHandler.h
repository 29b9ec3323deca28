#ifndef READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
#define READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H

#include <QList>
#include <QMap>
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
    RecordingHandler() { themes.initPageStyles(); }

    void showHintMessage(const QString& text) override { hints << text; }
    User* currentUser() const override { return ::currentUser(); }
    void clearUserData() override { ++clears; }
    void initUserData() override { ++restores; }
    void setShelfPaintEnabled(bool enabled) override { paintEnabled = enabled; }
    void showLoginDialog() override { }
    void synUserHeadFinish() override { ++headUpdates; }
    QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
    void showLoading() override { ++loadings; }
    void hideLoading() override { --loadings; }
    PageStyle* currentPageStyle() const override { return themes.pageStyleMap().value(theme); }
    QThreadPool* threadPool() override { return &pool; }
    int leftPanelWidth() const override { return 160; }
    void hideMainWindow() override { ++hides; }
    bool isLogin() const override { return loggedIn; }
    int selectedCategoryId() const override { return selectedCategory; }
    void selectCategory(int categoryId) override { selectedCategories << categoryId; }
    void showDefaultCategory() override { ++defaultCategoryShowings; }
    void showRecentReading() override { ++recentShowings; }
    QList<FileEntity*>* recentReadList() override { return &recent; }
    void saveRecentRead(FileEntity* book) override { savedRecent << book; }
    void updateRecentReadingCount() override { ++recentCountUpdates; }
    void activateMainWindow() override { ++activations; }
    void showMainWindow() override { ++showings; }
    void windowActivated() override { ++captionUpdates; }
    qint64 readPosition(qint64 bookId) const override { return serverPositions.value(bookId, 0); }
    void saveReadPosition(qint64 bookId, qint64 position) override { savedPositions.insert(bookId, position); }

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
    int recentShowings = 0;
    QList<FileEntity*> recent;
    QList<FileEntity*> savedRecent;
    int recentCountUpdates = 0;
    int activations = 0;
    int showings = 0;
    int captionUpdates = 0;
    QMap<qint64, qint64> serverPositions;
    QMap<qint64, qint64> savedPositions;
    bool paintEnabled = true;
    QString theme = QStringLiteral("day");
    BookShelfThemeService themes;
    QWidget window;
    QThreadPool pool;
};

#endif // READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
