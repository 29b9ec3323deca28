#ifndef READCORE_QTREADER_COMMON_SRC_UI_DESKTOPURLOPENER_H
#define READCORE_QTREADER_COMMON_SRC_UI_DESKTOPURLOPENER_H

#include <functional>

#include <QUrl>

// Opens addresses with the desktop's default handler (the system browser for web addresses). Every opening of
// a URL through the desktop goes through here, so that tests can record the call instead.
//
// Thread-safety: interface thread only.
class DesktopUrlOpener
{
public:
    using Opener = std::function<bool(const QUrl&)>;

    // Hands the address to the current opener (QDesktopServices::openUrl unless replaced); its result.
    static bool openUrl(const QUrl& url);
    // Replaces the opener; an empty function restores the desktop's.
    static void setOpenerForTest(Opener opener);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_DESKTOPURLOPENER_H
