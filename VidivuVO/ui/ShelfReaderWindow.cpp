/*
 * Keeps one process-wide reader-window factory in a function-local static. setFactory() replaces
 * it and create() calls it, returning null while no factory is installed.
 */
#include "VidivuVO/ui/ShelfReaderWindow.h"

namespace {

ShelfReaderWindow::Factory& installedFactory()
{
    static ShelfReaderWindow::Factory factory;
    return factory;
}

} // namespace

void ShelfReaderWindow::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

ShelfReaderWindow* ShelfReaderWindow::create(MainWindowHandler* controller, AppConfigService* appConfig,
                                             PageStyle* style)
{
    const Factory& factory = installedFactory();
    return factory ? factory(controller, appConfig, style) : nullptr;
}
