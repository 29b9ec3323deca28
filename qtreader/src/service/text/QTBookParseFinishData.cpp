/*
 * Wraps a BookParserFinishedData built from the book's BookInfo and forwards each query to it
 * unchanged: page addresses and indexes, hyperlinks, images, catalog entries, styles, font
 * families and block layout state. The results object is made once in the constructor and lives as
 * long as the wrapper. Answers reflect whatever the results object holds at the moment of the
 * call. No method checks its arguments or adds behaviour of its own, so out-of-range blocks, pages
 * or ids get whatever the results object returns for them.
 */
#include "qtreader/src/service/text/QTBookParseFinishData.h"

#include "engine/formats/pagination/BookParserFinishedData.h"
#include "engine/foundation/text/BookInfo.h"

// No method in this file replaces m_results, so every forwarding call below dereferences it
// without a check.
QTBookParseFinishData::QTBookParseFinishData(const BookInfo& book)
    : m_results(std::make_unique<BookParserFinishedData>(book))
{ }

// Defined here, where the include above fully declares BookParserFinishedData, so destroying the
// owned results object sees its complete type.
QTBookParseFinishData::~QTBookParseFinishData() = default;

// Nothing is returned; the caller reads the outcome only from `position`.
void QTBookParseFinishData::getPageStartPosition(const PageAddress& page, Position* position)
{
    m_results->getPageStartPosition(page, position);
}

// The results object updates `page` in place and its bool answer passes through unchanged.
bool QTBookParseFinishData::nextPageAddress(PageAddress* page)
{
    return m_results->nextPageAddress(page);
}

bool QTBookParseFinishData::previousPageAddress(PageAddress* page)
{
    return m_results->previousPageAddress(page);
}

int32_t QTBookParseFinishData::getGlobalPageIndex(const PageAddress& page)
{
    return m_results->getGlobalPageIndex(page);
}

int32_t QTBookParseFinishData::getTotalPageCount()
{
    return m_results->getTotalPageCount();
}

void QTBookParseFinishData::getPageAddressByPageIndex(int32_t globalPage, PageAddress* page)
{
    m_results->getPageAddressByPageIndex(globalPage, page);
}

void QTBookParseFinishData::getPageAddressByNumber(int64_t number, PageAddress* page)
{
    m_results->getPageAddressByNumber(number, page);
}

// Looks a page up by a string address; an empty optional from the results object comes back as is.
std::optional<PageAddress> QTBookParseFinishData::getPageIndexByAddress(const std::string& address)
{
    return m_results->getPageIndexByAddress(address);
}

std::optional<Position> QTBookParseFinishData::getHyperlinkPosition(int32_t block, int32_t linkId)
{
    return m_results->getHyperlinkPosition(block, linkId);
}

int32_t QTBookParseFinishData::getHtmlFileCount()
{
    return m_results->getHtmlFileCount();
}

int32_t QTBookParseFinishData::getParagraphCount(int32_t block)
{
    return m_results->getParagraphCount(block);
}

int64_t QTBookParseFinishData::getParagraphAddress(int32_t block, int32_t paragraph)
{
    return m_results->getParagraphAddress(block, paragraph);
}

std::optional<PageAddress> QTBookParseFinishData::getHyperlinkPageIndex(int32_t block, int32_t linkId)
{
    return m_results->getHyperlinkPageIndex(block, linkId);
}

std::string QTBookParseFinishData::getHyperlinkAddress(int32_t block, int32_t linkId)
{
    return m_results->getHyperlinkAddress(block, linkId);
}

std::string QTBookParseFinishData::getImagePath(int32_t block, int32_t imageId)
{
    return m_results->getImagePath(block, imageId);
}

// The scaled size comes back only through the two output pointers, which are passed on untouched.
void QTBookParseFinishData::scaleImageSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                                           int32_t* outWidth, int32_t* outHeight)
{
    m_results->scaleImageSize(width, height, maxWidth, maxHeight, outWidth, outHeight);
}

std::optional<ImageSize> QTBookParseFinishData::getThumbnailSize(int32_t block, int32_t imageId)
{
    return m_results->getThumbnailSize(block, imageId);
}

// The style is shared, so the returned pointer keeps it alive for as long as the caller holds it.
std::shared_ptr<const TextStyle> QTBookParseFinishData::getPageStyle(int32_t block)
{
    return m_results->getPageStyle(block);
}

// Returned as the raw pointer the results object gives; this wrapper neither copies nor frees it.
const Catalog* QTBookParseFinishData::getCatalogRoot()
{
    return m_results->getCatalogRoot();
}

const Catalog* QTBookParseFinishData::getCatalogById(int32_t id)
{
    return m_results->getCatalogById(id);
}

// Returned by value, so the caller gets its own vector of pointers.
std::vector<const Catalog*> QTBookParseFinishData::getNoRepetitionCatalogList()
{
    return m_results->getNoRepetitionCatalogList();
}

int64_t QTBookParseFinishData::getForwardPagePosition(int32_t index)
{
    return m_results->getForwardPagePosition(index);
}

std::vector<int64_t> QTBookParseFinishData::getForwardPageList()
{
    return m_results->getForwardPageList();
}

const Catalog* QTBookParseFinishData::getCatalogByPageIndex(const PageAddress& page)
{
    return m_results->getCatalogByPageIndex(page);
}

const Catalog* QTBookParseFinishData::getCatalogByNumber(int64_t number)
{
    return m_results->getCatalogByNumber(number);
}

int32_t QTBookParseFinishData::getTocPageBlockIndex()
{
    return m_results->getTocPageBlockIndex();
}

// The family name is passed through; any mapping to a registered name happens in the results
// object.
std::string QTBookParseFinishData::getRegisteredFontFamily(const std::string& family)
{
    return m_results->getRegisteredFontFamily(family);
}

BlockFileState QTBookParseFinishData::getBlockFileState(int32_t block)
{
    return m_results->getBlockFileState(block);
}

bool QTBookParseFinishData::isBlockLaidOut(int32_t block)
{
    return m_results->isBlockLaidOut(block);
}

// An empty optional from the results object passes through as is.
std::optional<int32_t> QTBookParseFinishData::getRowCutRoom(int32_t block, int32_t paragraph)
{
    return m_results->getRowCutRoom(block, paragraph);
}
