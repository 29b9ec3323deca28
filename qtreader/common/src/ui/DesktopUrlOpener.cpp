/*
 * Routes URL opening through a replaceable function held in one function-local static.
 */
#include "qtreader/common/src/ui/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace {

DesktopUrlOpener::Opener& currentOpener()
{
    static DesktopUrlOpener::Opener opener;
    return opener;
}

} // namespace

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    const Opener& opener = currentOpener();
    // An empty std::function tests false, so QDesktopServices handles the URL.
    if (opener) {
        return opener(url);
    }
    return QDesktopServices::openUrl(url);
}

void DesktopUrlOpener::setOpenerForTest(Opener opener)
{
    currentOpener() = std::move(opener);
}
