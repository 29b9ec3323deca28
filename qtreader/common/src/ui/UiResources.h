#ifndef READCORE_QTREADER_COMMON_SRC_UI_UIRESOURCES_H
#define READCORE_QTREADER_COMMON_SRC_UI_UIRESOURCES_H

// Registers the icons and pictures of the shared widgets (":/newbookshelf/newbookshelf/...",
// ":/apppic/apppic/..."), which live in a static library and must therefore be initialised explicitly. The
// widgets that name these resources call it themselves; calling it again does nothing.
//
// Thread-safety: call on the interface thread.
void initCommonUiResources();

#endif // READCORE_QTREADER_COMMON_SRC_UI_UIRESOURCES_H
