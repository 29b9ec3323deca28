#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_SCRIPTEDPAGESTARTS_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_SCRIPTEDPAGESTARTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/client/ParseFinishData.h"

// Parse results whose page starts a test chooses: page (0, i) starts at starts[i]; every other operation is
// answered by the wrapped results of a really paginated book.
//
//     ScriptedPageStarts pages(service.getParseFinishData(), {Position(0, 0, 0), Position(0, 2, 0)});
//     service.attachBook(&pages, service.getParagraphBuilder());
class ScriptedPageStarts : public ParseFinishData
{
public:
    // `inner` is borrowed and must outlive this object.
    ScriptedPageStarts(ParseFinishData* inner, std::vector<Position> starts);

    // Page (0, i) with i within the starts: starts[i]; any other page leaves *position unchanged.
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
    ParseFinishData* const m_inner; // borrowed
    const std::vector<Position> m_starts;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_SCRIPTEDPAGESTARTS_H
