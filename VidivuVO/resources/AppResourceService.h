#ifndef READCORE_VIDIVUVO_RESOURCES_APPRESOURCESERVICE_H
#define READCORE_VIDIVUVO_RESOURCES_APPRESOURCESERVICE_H

#include <QString>

// Makes the application's resources available: the compiled-in interface translations
// (":/language/language/...") and the binary font resource file "lumivel-fonts.rcc" (":/font/font/..."),
// looked for beside the program first and then in the build tree.
//
// Thread-safety: call on the interface thread before the settings load; later calls change nothing.
class AppResourceService
{
public:
    // Registers both; false when the font resource file was not found or could not be registered (the fonts
    // are then missing and the default font family stays empty).
    static bool initResources();

    // The font resource file that initResources() registered; empty when none.
    static QString fontResourceFile();
};

#endif // READCORE_VIDIVUVO_RESOURCES_APPRESOURCESERVICE_H
