#include "VidivuVO/main/AppStartup.h"

#include <memory>
#include <unistd.h>

#include <QApplication>
#include <QDebug>
#include <QStyleFactory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "VidivuVO/MainWindow.h"
#include "VidivuVO/main/ThemeTables.h"
#include "VidivuVO/resources/AppResourceService.h"
#include "engine/qt/PlatformSingletons.h"
#include "platform/upload/DefaultUploadLibrary.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/ui/CrashUIService.h"
#include "qtreader/common/src/ui/WinMsgFilter.h"

namespace {

// The web engine refuses to start as root while its sandbox is on, and ends the process. Disabling the sandbox
// is left to the user (QTWEBENGINE_DISABLE_SANDBOX or "--no-sandbox" in QTWEBENGINE_CHROMIUM_FLAGS); the
// program never does it on its own.
bool webEngineCanStart()
{
    if (geteuid() != 0) {
        return true;
    }
    return !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--no-sandbox"));
}

} // namespace

int AppStartup::main(int argc, char** argv)
{
    CrashUIService::installCrashHandler();
    if (CrashUIService::isCrashNoticeMode(argc, argv)) {
        QApplication notice(argc, argv);
        return CrashUIService::runCrashNotice();
    }
    prepareProcess();
    QApplication application(argc, argv);
    DefaultUploadLibrary upload;
    return run(&application, &upload);
}

void AppStartup::prepareProcess()
{
    qputenv("QT_MAC_WANTS_LAYER", "1");
#ifdef Q_OS_WIN
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
#endif
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The web engine needs OpenGL contexts shared with the widgets, set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

int AppStartup::run(QApplication* application, UploadLibrary* upload,
                    const std::function<void(MainWindow*)>& beforeLoop)
{
    // Before the settings load, which registers the interface font from these resources.
    AppResourceService::initResources();

    WinMsgFilter filter;
    filter.installOn(application);

    if (webEngineCanStart()) {
        QWebEngineSettings* webSettings = QWebEngineSettings::defaultSettings();
        webSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        webSettings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        webSettings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, true);
        QWebEngineProfile::defaultProfile()->setUseForGlobalCertificateVerification();
    } else {
        qDebug() << "AppStartup::run running as root with the web engine's sandbox on: web pages are unavailable";
    }

    const QStringList styles = QStyleFactory::keys();
    if (!styles.isEmpty()) {
        QApplication::setStyle(QStyleFactory::create(styles.first()));
    }

    Language::initLanguageMap();
    QCoreApplication::processEvents();

    initPlatformSingletons();
    initThemeTables();

    const int initResult = upload->globalInit(UploadLibrary::kUploadInitAll);
    if (initResult != kUploadOk) {
        qDebug() << "AppStartup::run upload library not initialised, code" << initResult;
    }

    int exitCode = 0;
    {
        auto window = std::make_unique<MainWindow>(application);
        window->show();
        if (beforeLoop) {
            beforeLoop(window.get());
        }
        exitCode = QApplication::exec();
        upload->globalCleanup();
    }
    return exitCode;
}
