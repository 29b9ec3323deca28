/*
 * Drives AppStartup::run end to end in a test home: run receives the application, a recording
 * upload library and a callback that gets the main window before the event loop starts. The
 * callback queues a zero-delay timer that records state, grabs the window and closes it, which
 * ends the loop so run returns. Every event is tagged by describe() with whether a main window
 * exists and is shown, so one list of strings proves the order of upload init, window, loop and
 * clean-up. After run, the test checks the process-wide services and the screenshot.
 */
#include "VidivuVO/main/AppStartup.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWebEngineSettings>
#include <gtest/gtest.h>

#include "VidivuVO/MainWindow.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"
#include "platform/upload/RecordingUploadLibrary.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "tests/VidivuVO/AppTestHome.h"
#include "tests/qtreader/common/ui/HeadlessWebEngine.h"

namespace {

// Scans every top-level widget and returns the first MainWindow, or null when none exists;
// callbacks use it because they are not handed the window.
MainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

// What was true when something happened during start-up.
QString describe(const QString& what)
{
    MainWindow* window = findMainWindow();
    if (window == nullptr) {
        return what + QStringLiteral(": no window");
    }
    return what + (window->isVisible() ? QStringLiteral(": window shown") : QStringLiteral(": window hidden"));
}

class AppStartupTest : public AppTestHome
{
};

TEST_F(AppStartupTest, RunsTheWindowBetweenUploadInitAndCleanupAndShowsIt)
{
    RecordingUploadLibrary upload;
    QStringList events;
    // Runs for each upload library call; any kind other than GlobalInit is labelled clean-up.
    upload.setObserver([&events](const UploadLibraryCall& call) {
        events << describe(call.kind == UploadLibraryCall::Kind::GlobalInit ? QStringLiteral("upload init")
                                                                            : QStringLiteral("upload cleanup"));
    });
    QImage shot;
    QSize minimumSize;
    const int exitCode = AppStartup::run(qApp, &upload, [&](MainWindow* window) {
        events << describe(QStringLiteral("before loop"));
        // The window is the timer's context, so the lambda runs only once the loop of run is
        // going; closing the window ends that loop.
        QTimer::singleShot(0, window, [&, window]() {
            events << describe(QStringLiteral("loop"));
            shot = window->grab().toImage();
            minimumSize = window->minimumSize();
            window->close();
        });
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(events,
              (QStringList {"upload init: no window", "before loop: window shown", "loop: window shown",
                            "upload cleanup: window hidden"}));
    const std::vector<UploadLibraryCall> calls = upload.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The first recorded call is the init and must carry flags -1.
    EXPECT_EQ(calls[0].flags, -1);
    EXPECT_EQ(findMainWindow(), nullptr) << "the window is destroyed after the clean-up";

    // The process-wide services the start-up installs.
    EXPECT_NE(FSManager::getInstance(), nullptr);
    EXPECT_NE(LogInstanceProducer::getInstance(), nullptr);
    ThemeService themes;
    // The start-up registers exactly four page styles, keyed "1" to "4".
    EXPECT_EQ(themes.pageStyleMap()->keys(), (QStringList {"1", "2", "3", "4"}));
    QWebEngineSettings* web = QWebEngineSettings::defaultSettings();
    EXPECT_TRUE(web->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_TRUE(web->testAttribute(QWebEngineSettings::PluginsEnabled));
    EXPECT_TRUE(web->testAttribute(QWebEngineSettings::DnsPrefetchEnabled));

    // The screenshot: the whole window at its saved size (at least the minimum of 500 x 400), the shelf page in
    // the day theme's shelf background.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(minimumSize, QSize(500, 400));
    EXPECT_EQ(shot.size(), QSize(1200, 768));
    // Samples the centre pixel, which lies in the shelf page, and requires plain white.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(QStringLiteral("#ffffff")));
    const QString artefact = QStringLiteral(LUMIVEL_TEST_ARTIFACT_DIR "/main-window.png");
    EXPECT_TRUE(shot.save(artefact)) << artefact.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    // Both run before the QApplication exists, so what they set up is in place when the
    // application and the tests' windows are built.
    prepareHeadlessWebEngine();
    AppStartup::prepareProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
