#ifndef READCORE_QTREADER_SRC_PAGE_PAGERESOURCES_H
#define READCORE_QTREADER_SRC_PAGE_PAGERESOURCES_H

// Registers the reader's icons (":/newreader/newreader/..."), the TXT chapter template and configuration, which live in a static library and must therefore
// be initialised explicitly. The classes that name them call it themselves; calling it again does nothing.
//
// Thread-safety: call on the interface thread.
void initPageResources();

#endif // READCORE_QTREADER_SRC_PAGE_PAGERESOURCES_H
