#include "qtreader/src/service/text/ReadingResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used at global scope, outside any namespace.
static void registerReadingResources()
{
    Q_INIT_RESOURCE(reading_ui);
}

void initReadingResources()
{
    static bool done = false;
    if (!done) {
        registerReadingResources();
        done = true;
    }
}
