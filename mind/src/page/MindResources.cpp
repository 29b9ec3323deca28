#include "mind/src/page/MindResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used at global scope, outside any namespace.
static void registerMindResources()
{
    Q_INIT_RESOURCE(mind);
}

void initMindResources()
{
    static bool done = false;
    if (!done) {
        registerMindResources();
        done = true;
    }
}
