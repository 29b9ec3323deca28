#ifndef READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_STOREREADSERVICE_H
#define READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_STOREREADSERVICE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>

#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/TextElement.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"

class TextPage;

// The reader configuration file of a StoreReadService, made before the service's base, which reads it.
struct StoreReadServiceSettings
{
    explicit StoreReadServiceSettings(const std::string& folder);
    QSettings settings;
};

// The reading service a highlight store works with in the tests: a real spread, page-index record and reader
// configuration (in "ReaderConfig.ini" of `folder`), the user "7", and pages laid by hand, one line at a time.
// Word elements are one per character; positions are those of block 3 (see numberAt).
class StoreReadService : private StoreReadServiceSettings, public FixedWidthReadService
{
public:
    explicit StoreReadService(const std::string& folder);
    ~StoreReadService() override;

    ReaderAccountInfo* getReaderAccountInfo() override { return &m_account; }

    // Clears the spread and sets the page mode (1 or 2).
    void clearSpread(int32_t pageMode);
    // Sets where `page` starts and ends (position numbers; the end is where the next page starts).
    static void setRange(TextPage* page, int64_t start, int64_t end);
    // Appends a line of one word area per character of `text` (ASCII), from element `firstElement` of
    // `paragraph` on.
    void addTextLine(TextPage* page, int32_t paragraph, int32_t firstElement, const std::string& text);
    // Appends a line holding one image of member `entryName` at element `element` of `paragraph`.
    void addImageLine(TextPage* page, int32_t paragraph, int32_t element, const std::string& entryName);
    // Appends a line without areas.
    void addEmptyLine(TextPage* page);

private:
    ReaderAccountInfo m_account;
    std::vector<std::unique_ptr<TextElement>> m_elements; // the laid elements, kept while their areas live
};

#endif // READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_STOREREADSERVICE_H
