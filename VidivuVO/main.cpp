// Start-up of the application. For now it installs the engine's platform objects and shows an empty window
// until the main window exists.
#include <QApplication>
#include <QWidget>

#include "engine/qt/PlatformSingletons.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initPlatformSingletons();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumivel"));
    window.show();
    return app.exec();
}
