#include "qtreader/common/src/ui/UiResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used at global scope, outside any namespace.
static void registerCommonUiResources()
{
    Q_INIT_RESOURCE(common_ui);
}

void initCommonUiResources()
{
    static bool done = false;
    if (!done) {
        registerCommonUiResources();
        done = true;
    }
}
