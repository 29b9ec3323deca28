#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEINDEXRECORD_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEINDEXRECORD_H

#include <cstdint>

#include <QString>

#include "engine/foundation/text/PageAddress.h"

// Which of the engine's pages the reading service shows: the page mode (1 one page, 2 a two-page spread) and
// the page addresses {block, page within the block} of the page shown first (left), second (right in two-page
// mode) and of the page that follows the spread; {-1, -1} means none. A plain value kept by the reading
// service; used under the reading core's lock.
struct PageIndexRecord
{
    void setPageMode(int32_t mode) { pageMode = mode; }
    void setFirstPage(const PageAddress& page) { firstPage = page; }
    void setSecondPage(const PageAddress& page) { secondPage = page; }
    void setThirdPage(const PageAddress& page) { thirdPage = page; }

    int32_t pageMode = 2;
    PageAddress firstPage;
    PageAddress secondPage;
    PageAddress thirdPage;
};

// The page mode as the reader configuration stores it: "2" for 2, "1" for any other mode.
QString pageModeText(int32_t mode);

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PAGEINDEXRECORD_H
