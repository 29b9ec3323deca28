#include "qtreader/src/page/PageResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used at global scope, outside any namespace.
static void registerPageResources()
{
    Q_INIT_RESOURCE(page_ui);
    Q_INIT_RESOURCE(translate_ui);
    Q_INIT_RESOURCE(reader_window);
    Q_INIT_RESOURCE(bookmark_ui);
    Q_INIT_RESOURCE(selection_ui);
    Q_INIT_RESOURCE(note_list);
}

void initPageResources()
{
    static bool done = false;
    if (!done) {
        registerPageResources();
        done = true;
    }
}
