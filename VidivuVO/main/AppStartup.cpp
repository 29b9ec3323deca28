#include "VidivuVO/main/AppStartup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDebug>
#include <QStyleFactory>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "VidivuVO/MainWindow.h"
#include "VidivuVO/main/ReaderWindowShelfAdapter.h"
#include "VidivuVO/main/ThemeTables.h"
#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/LumivelMainUIService.h"
#include "VidivuVO/ui/WeiXinLoginService.h"
#include "engine/foundation/base/ProcessHeap.h"
#include "engine/qt/PlatformSingletons.h"
#include "platform/upload/DefaultUploadLibrary.h"
#include "qtreader/src/page/ReaderWindow.h"
#include "qtreader/common/src/service/Language.h"
#include "qtreader/common/src/ui/CrashUIService.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/common/src/ui/WebEngineView.h"
#include "qtreader/common/src/ui/WinMsgFilter.h"

namespace {

QtMessageHandler s_handlerBeforeDisplay = nullptr;

// Active while the application object connects to the window system. The toolkit reports a display it cannot
// open with a fatal message and then aborts; aborting would run the crash handler, whose notice process could
// not open a display either. The message is written and the process ends with its own exit code instead.
void exitWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        s_handlerBeforeDisplay(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\nLumivel cannot start: no display could be opened.\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(AppStartup::kNoDisplayExitCode);
}

// Installs exitWithoutDisplay() until opened() (or the end of its scope).
class DisplayOpening
{
public:
    DisplayOpening() { s_handlerBeforeDisplay = qInstallMessageHandler(exitWithoutDisplay); }
    ~DisplayOpening() { opened(); }
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    void opened()
    {
        if (s_handlerBeforeDisplay != nullptr) {
            qInstallMessageHandler(s_handlerBeforeDisplay);
            s_handlerBeforeDisplay = nullptr;
        }
    }
};

} // namespace

int AppStartup::main(int argc, char** argv)
{
    // Before any other thread allocates: every thread then shares the main thread's heap.
    static_cast<void>(ProcessHeap::shareOneArena()); // without it the program runs as well, on more memory
    static_cast<void>(CrashUIService::installCrashHandler(argc, argv)); // without one the program still runs
    if (CrashUIService::isCrashNoticeMode(argc, argv)) {
        DisplayOpening opening;
        QApplication notice(argc, argv);
        opening.opened();
        InterfaceFont::install();
        return CrashUIService::runCrashNotice();
    }
    prepareProcess();
    DisplayOpening opening;
    QApplication application(argc, argv);
    opening.opened();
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
    // One sans face for all interface text; the resources above hold the fallback face.
    InterfaceFont::install();

    Language::initLanguageMap();
    QCoreApplication::processEvents();

    initPlatformSingletons();
    initThemeTables();
    // The shelf opens books in reader windows; installed before the main window builds its shelf.
    ReaderWindowShelfAdapter::install();

    const int initResult = upload->globalInit(UploadLibrary::kUploadInitAll);
    if (initResult != kUploadOk) {
        qDebug() << "AppStartup::run upload library not initialised, code" << initResult;
    }

    int exitCode = 0;
    {
        auto window = std::make_unique<MainWindow>(application);
        LumivelMainUIService* controller = window->controller();
        installWeiXinLogin(controller->userMainUIService(), controller);
        window->show();
        if (beforeLoop) {
            beforeLoop(window.get());
        }
        // The reader window tells the loops of its dialogs, run over this one, from this one.
        const int outerLoopLevel = ReaderWindow::outerLoopLevel();
        ReaderWindow::setOuterLoopLevel(QThread::currentThread()->loopLevel() + 1);
        exitCode = QApplication::exec();
        ReaderWindow::setOuterLoopLevel(outerLoopLevel);
        upload->globalCleanup();
    }
    return exitCode;
}
