/*
 * Wraps a borrowed ParseFinishData so a test can choose where pages start without re-paginating
 * the book. Only the start position of pages in block 0 and the total page count come from the
 * test's list; every other query, including moving to the next or previous page address and
 * mapping global indexes, is forwarded unchanged to the wrapped results. Navigation therefore
 * follows the real book's layout, while the reported start positions and page count follow the
 * test's list. The wrapped object is never owned or deleted here.
 */
#include "tests/qtreader/service/text/ScriptedPageStarts.h"

#include <utility>

ScriptedPageStarts::ScriptedPageStarts(ParseFinishData* inner, std::vector<Position> starts)
    : m_inner(inner)
    , m_starts(std::move(starts))
{ }

void ScriptedPageStarts::getPageStartPosition(const PageAddress& page, Position* position)
{
    // Only block 0 is scripted, and pageIndex must lie in [0, size). With starts {Position(0,0,0),
    // Position(0,2,0)}, page (0,1) yields Position(0,2,0), while page (0,2), page (1,0) or a
    // negative index leave *position as the caller set it.
    if (page.blockIndex == 0 && page.pageIndex >= 0 && page.pageIndex < static_cast<int32_t>(m_starts.size())) {
        position->setPosition(m_starts[static_cast<std::size_t>(page.pageIndex)]);
    }
}

bool ScriptedPageStarts::nextPageAddress(PageAddress* page)
{
    // Forwarded, so the next address comes from the wrapped book's pagination and can lie beyond
    // the scripted starts.
    return m_inner->nextPageAddress(page);
}

bool ScriptedPageStarts::previousPageAddress(PageAddress* page)
{
    return m_inner->previousPageAddress(page);
}

int32_t ScriptedPageStarts::getGlobalPageIndex(const PageAddress& page)
{
    return m_inner->getGlobalPageIndex(page);
}

int32_t ScriptedPageStarts::getTotalPageCount()
{
    // The count is the number of scripted starts, not the wrapped book's page count; for the
    // two-start example above it is 2.
    return static_cast<int32_t>(m_starts.size());
}

void ScriptedPageStarts::getPageAddressByPageIndex(int32_t globalPage, PageAddress* page)
{
    m_inner->getPageAddressByPageIndex(globalPage, page);
}

void ScriptedPageStarts::getPageAddressByNumber(int64_t number, PageAddress* page)
{
    m_inner->getPageAddressByNumber(number, page);
}

std::optional<PageAddress> ScriptedPageStarts::getPageIndexByAddress(const std::string& address)
{
    return m_inner->getPageIndexByAddress(address);
}

std::optional<Position> ScriptedPageStarts::getHyperlinkPosition(int32_t block, int32_t linkId)
{
    return m_inner->getHyperlinkPosition(block, linkId);
}

int32_t ScriptedPageStarts::getHtmlFileCount()
{
    return m_inner->getHtmlFileCount();
}

int32_t ScriptedPageStarts::getParagraphCount(int32_t block)
{
    return m_inner->getParagraphCount(block);
}

int64_t ScriptedPageStarts::getParagraphAddress(int32_t block, int32_t paragraph)
{
    return m_inner->getParagraphAddress(block, paragraph);
}

std::optional<PageAddress> ScriptedPageStarts::getHyperlinkPageIndex(int32_t block, int32_t linkId)
{
    return m_inner->getHyperlinkPageIndex(block, linkId);
}

std::string ScriptedPageStarts::getHyperlinkAddress(int32_t block, int32_t linkId)
{
    return m_inner->getHyperlinkAddress(block, linkId);
}

std::string ScriptedPageStarts::getImagePath(int32_t block, int32_t imageId)
{
    return m_inner->getImagePath(block, imageId);
}

void ScriptedPageStarts::scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                                        int32_t* outWidth, int32_t* outHeight)
{
    m_inner->scaleImageSize(width, height, maxWidth, maxHeight, outWidth, outHeight);
}

std::optional<ImageSize> ScriptedPageStarts::getThumbnailSize(int32_t block, int32_t imageId)
{
    return m_inner->getThumbnailSize(block, imageId);
}

std::shared_ptr<const TextStyle> ScriptedPageStarts::getPageStyle(int32_t block)
{
    return m_inner->getPageStyle(block);
}

const Catalog* ScriptedPageStarts::getCatalogRoot()
{
    return m_inner->getCatalogRoot();
}

const Catalog* ScriptedPageStarts::getCatalogById(int32_t id)
{
    return m_inner->getCatalogById(id);
}

std::vector<const Catalog*> ScriptedPageStarts::getNoRepetitionCatalogList()
{
    return m_inner->getNoRepetitionCatalogList();
}

int64_t ScriptedPageStarts::getForwardPagePosition(int32_t index)
{
    return m_inner->getForwardPagePosition(index);
}

std::vector<int64_t> ScriptedPageStarts::getForwardPageList()
{
    return m_inner->getForwardPageList();
}

const Catalog* ScriptedPageStarts::getCatalogByPageIndex(const PageAddress& page)
{
    return m_inner->getCatalogByPageIndex(page);
}

const Catalog* ScriptedPageStarts::getCatalogByNumber(int64_t number)
{
    return m_inner->getCatalogByNumber(number);
}

int32_t ScriptedPageStarts::getTocPageBlockIndex()
{
    return m_inner->getTocPageBlockIndex();
}

std::string ScriptedPageStarts::getRegisteredFontFamily(const std::string& family)
{
    return m_inner->getRegisteredFontFamily(family);
}

BlockFileState ScriptedPageStarts::getBlockFileState(int32_t block)
{
    return m_inner->getBlockFileState(block);
}

bool ScriptedPageStarts::isBlockLaidOut(int32_t block)
{
    return m_inner->isBlockLaidOut(block);
}

std::optional<int32_t> ScriptedPageStarts::getRowCutRoom(int32_t block, int32_t paragraph)
{
    return m_inner->getRowCutRoom(block, paragraph);
}
