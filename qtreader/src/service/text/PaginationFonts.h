#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PAGINATIONFONTS_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PAGINATIONFONTS_H

#include <QString>

// The reading font loaded, ahead of any book, on the threads that paginate (PaginationThread::forward and
// backward): the toolkit keeps a font's faces and engines per thread, and loading them costs as much as laying out
// a short book. The reader calls prepare() once it knows its font and text size, and again when either changes;
// the loading runs on those threads, never on the calling one (TextWidthCache::loadFaces), before the next parse
// that comes after it.
//
// Thread-safety: both operations may be called from any thread. Needs a QGuiApplication.
class PaginationFonts
{
public:
    PaginationFonts() = delete;

    // Loads `family` (empty: the application font's family) of `textSize` pixels and its Latin partner on the
    // pagination threads; returns at once. A size below 1 loads nothing. A call made before the threads came to an
    // earlier one's loading replaces it (only the latest font asked for is loaded).
    static void prepare(const QString& family, int textSize);
    // Has the fonts loaded on the pagination threads, by prepare() or by a parse, released when the application
    // object goes, before its platform (the threads start again without them). prepare() calls it, and so does
    // every measuring service of a parse.
    static void releaseWithApplication();
    // Waits until what the latest call of prepare() before this one asked for is loaded.
    static void waitUntilPrepared();
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PAGINATIONFONTS_H
