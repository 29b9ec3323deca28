#ifndef READCORE_MIND_SRC_PAGE_MINDRESOURCES_H
#define READCORE_MIND_SRC_PAGE_MINDRESOURCES_H

// Registers the mind-map editor's icons (":/mind/mind/..."), which live in a static library and must therefore
// be initialised explicitly. The scene calls it itself; calling it again does nothing.
//
// Thread-safety: call on the interface thread.
void initMindResources();

#endif // READCORE_MIND_SRC_PAGE_MINDRESOURCES_H
