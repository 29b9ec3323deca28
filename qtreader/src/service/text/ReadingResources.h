#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READINGRESOURCES_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READINGRESOURCES_H

// Registers the icons the page painting draws (":/reader/reader/..." and the note icons
// ":/newreader/newreader/pen_reader_area_<key>.svg"), which live in a static library and must therefore be
// initialised explicitly. The painting services call it themselves; calling it again does nothing.
//
// Thread-safety: call on the interface thread.
void initReadingResources();

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READINGRESOURCES_H
