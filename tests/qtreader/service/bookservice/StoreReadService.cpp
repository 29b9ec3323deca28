/*
 * Lays out test pages by hand for the highlight-store tests. A text line gets one TextWordElement
 * per character, each with an ElementArea in block 3 that is 10 wide, placed left to right. An
 * image line gets a single area. Every area is registered with the spread, and the elements are
 * kept in m_elements so they outlive the areas that point at them. The destructor clears the
 * spread before the members are destroyed.
 */
#include "tests/qtreader/service/bookservice/StoreReadService.h"

#include "qtreader/src/service/text/ElementArea.h"
#include "qtreader/src/service/text/TextImageElement.h"
#include "qtreader/src/service/text/TextLine.h"
#include "qtreader/src/service/text/TextPage.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

constexpr int32_t kBlock = 3;
// The same width goes to FixedWidthReadService and into each word area's horizontal extent.
constexpr int32_t kCharWidth = 10;

} // namespace

StoreReadServiceSettings::StoreReadServiceSettings(const std::string& folder)
    : settings(QString::fromStdString(folder + "/ReaderConfig.ini"), QSettings::IniFormat)
{ }

// StoreReadServiceSettings is the first base, so its QSettings is built before
// FixedWidthReadService receives a pointer to it.
StoreReadService::StoreReadService(const std::string& folder)
    : StoreReadServiceSettings(folder)
    , FixedWidthReadService(&settings, kCharWidth)
    , m_account(QStringLiteral("7"), QStringLiteral("415906"), QStringLiteral("0123456789abcdef0123456789abcdef"))
{ }

StoreReadService::~StoreReadService()
{
    // Clearing runs in the destructor body, while m_elements, which the spread's areas point into,
    // is still alive.
    getTextPagePair()->clear();
}

void StoreReadService::clearSpread(int32_t pageMode)
{
    getTextPagePair()->clear();
    getPageIndexRecord()->setPageMode(pageMode);
}

void StoreReadService::setRange(TextPage* page, int64_t start, int64_t end)
{
    page->startPosition.setCurrentNumber(start);
    page->endPosition.setCurrentNumber(end);
}

void StoreReadService::addTextLine(TextPage* page, int32_t paragraph, int32_t firstElement, const std::string& text)
{
    auto line = std::make_unique<TextLine>();
    int32_t left = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto word = std::make_unique<TextWordElement>();
        word->text = std::string(1, text[i]);
        auto* area = new ElementArea();
        // Character i goes to element firstElement + i, from x = left to left + 10 and y = 0 to
        // 20. For example, "abc" from element 2 gives elements 2, 3 and 4 at x 0–10, 10–20 and
        // 20–30.
        area->init(kBlock, paragraph, firstElement + static_cast<int32_t>(i), word.get(), left, left + kCharWidth, 0,
                   20);
        left += kCharWidth;
        line->textElementAreaList.emplace_back(area);
        getTextPagePair()->registerArea(area);
        m_elements.push_back(std::move(word));
    }
    page->appendLine(std::move(line));
}

void StoreReadService::addImageLine(TextPage* page, int32_t paragraph, int32_t element, const std::string& entryName)
{
    // An image element of "book.epub" with the given member name, given a single 100 by 100 area.
    auto image = std::make_unique<TextImageElement>("book.epub", entryName, nullptr, nullptr);
    auto line = std::make_unique<TextLine>();
    auto* area = new ElementArea();
    area->init(kBlock, paragraph, element, image.get(), 0, 100, 0, 100);
    line->textElementAreaList.emplace_back(area);
    getTextPagePair()->registerArea(area);
    m_elements.push_back(std::move(image));
    page->appendLine(std::move(line));
}

void StoreReadService::addEmptyLine(TextPage* page)
{
    // A line with no areas, which locateFirstLine passes over.
    page->appendLine(std::make_unique<TextLine>());
}
