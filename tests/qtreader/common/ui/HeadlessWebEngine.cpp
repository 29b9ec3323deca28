#include "tests/qtreader/common/ui/HeadlessWebEngine.h"

#include <QByteArray>
#include <QtGlobal>

// Leaks inside the web engine and the system libraries it loads, which the tests do not own. Defined in the same
// object as prepareHeadlessWebEngine(), so that every program that calls it links these too.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5WebEngineCore.so\n"
           "leak:libQt5WebEngineWidgets.so\n"
           "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libqoffscreen.so\n";
}

void prepareHeadlessWebEngine()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QT_QUICK_BACKEND", "software");
}
