#ifndef READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERHANDLER_H
#define READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERHANDLER_H

#include <QtGlobal>

class Catalog;

// What a book's note maps ask of the reading area they were made over: turn to the place a node stands for. The
// reading area implements it (with its reading core's page jump and its contents jump).
//
// Thread-safety: interface thread only.
// Ownership: the reading area outlives the maps it shows; entries are borrowed for the call.
class MindReaderHandler
{
public:
    virtual ~MindReaderHandler() = default;

    // Closes the reader's pop-ups and shows the page holding `number` (block * 10^11 + paragraph * 10^5 +
    // element), repainting when there is one.
    virtual void entryPageByNumber(qint64 number) = 0;
    // Shows the page where the contents entry starts.
    virtual void entryPageByCatalog(const Catalog* entry) = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_SERVICE_MINDREADERHANDLER_H
