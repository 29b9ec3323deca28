#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_QTBOOKPARSEFINISHDATA_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_QTBOOKPARSEFINISHDATA_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/client/ParseFinishData.h"

class BookParserFinishedData;
struct BookInfo;

// The reading core's access to the parse results of one open book: forwards every operation unchanged to the
// engine's results reader over the book record, so its answers grow as pagination fills the book's tables.
// Page addresses are {block, page within the block}; position numbers block * 10^11 + paragraph * 10^5 + element.
//
// Thread-safety: takes no lock of its own; the engine's book model guards each lookup. The reading core calls
// it under its own lock or on the interface thread. Contents entries handed out belong to the book model.
// Ownership: the reading service owns one per open book.
class QTBookParseFinishData : public ParseFinishData
{
public:
    // Creates the results reader over `book` (copied; the record need not outlive this object).
    explicit QTBookParseFinishData(const BookInfo& book);
    ~QTBookParseFinishData() override;

    void getPageStartPosition(const PageAddress& page, Position* position) override;
    bool nextPageAddress(PageAddress* page) override;
    bool previousPageAddress(PageAddress* page) override;
    int32_t getGlobalPageIndex(const PageAddress& page) override;
    int32_t getTotalPageCount() override;
    void getPageAddressByPageIndex(int32_t globalPage, PageAddress* page) override;
    void getPageAddressByNumber(int64_t number, PageAddress* page) override;
    std::optional<PageAddress> getPageIndexByAddress(const std::string& address) override;
    std::optional<Position> getHyperlinkPosition(int32_t block, int32_t linkId) override;
    int32_t getHtmlFileCount() override;
    int32_t getParagraphCount(int32_t block) override;
    int64_t getParagraphAddress(int32_t block, int32_t paragraph) override;
    std::optional<PageAddress> getHyperlinkPageIndex(int32_t block, int32_t linkId) override;
    std::string getHyperlinkAddress(int32_t block, int32_t linkId) override;
    std::string getImagePath(int32_t block, int32_t imageId) override;
    void scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth,
                        int32_t* outHeight) override;
    std::optional<ImageSize> getThumbnailSize(int32_t block, int32_t imageId) override;
    std::shared_ptr<const TextStyle> getPageStyle(int32_t block) override;
    const Catalog* getCatalogRoot() override;
    const Catalog* getCatalogById(int32_t id) override;
    std::vector<const Catalog*> getNoRepetitionCatalogList() override;
    int64_t getForwardPagePosition(int32_t index) override;
    std::vector<int64_t> getForwardPageList() override;
    const Catalog* getCatalogByPageIndex(const PageAddress& page) override;
    const Catalog* getCatalogByNumber(int64_t number) override;
    int32_t getTocPageBlockIndex() override;
    std::string getRegisteredFontFamily(const std::string& family) override;
    BlockFileState getBlockFileState(int32_t block) override;
    bool isBlockLaidOut(int32_t block) override;
    std::optional<int32_t> getRowCutRoom(int32_t block, int32_t paragraph) override;

private:
    const std::unique_ptr<BookParserFinishedData> m_results;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_QTBOOKPARSEFINISHDATA_H
