#ifndef READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
#define READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include "VidivuVO/ui/MainWindowHandler.h"
#include "VidivuVO/ui/BookShelfThemeService.h"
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

    QStringList hints;
    int clears = 0;
    int restores = 0;
    int headUpdates = 0;
    int loadings = 0;
    int hides = 0;
    bool paintEnabled = true;
    QString theme = QStringLiteral("day");
    BookShelfThemeService themes;
    QWidget window;
    QThreadPool pool;
};

#endif // READCORE_TESTS_VIDIVUVO_UI_RECORDINGHANDLER_H
