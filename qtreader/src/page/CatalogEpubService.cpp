/*
 * Forwards each contents lookup to the parse results held by the borrowed read service. Every
 * lookup goes through parseResults() first, so until setParseResultsReady(true) has been called,
 * or when no read service was given, each one returns null or no page without touching the
 * service.
 */
#include "qtreader/src/page/CatalogEpubService.h"

#include "engine/formats/client/ParseFinishData.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"

CatalogEpubService::CatalogEpubService(AbstractReadPaintService* readService, QObject* parent)
    : QObject(parent)
    , m_readService(readService)
{ }

CatalogEpubService::~CatalogEpubService() = default;

ParseFinishData* CatalogEpubService::parseResults() const
{
    // The ready flag is tested first, so the read service is not asked for results before the
    // reading area has reported them.
    return m_ready && m_readService != nullptr ? m_readService->getParseFinishData() : nullptr;
}

const Catalog* CatalogEpubService::catalogList()
{
    ParseFinishData* results = parseResults();
    return results != nullptr ? results->getCatalogRoot() : nullptr;
}

const Catalog* CatalogEpubService::catalogByIndex(int index)
{
    ParseFinishData* results = parseResults();
    return results != nullptr ? results->getCatalogById(index) : nullptr;
}

const Catalog* CatalogEpubService::catalogByPosition(qint64 position)
{
    ParseFinishData* results = parseResults();
    return results != nullptr ? results->getCatalogByNumber(position) : nullptr;
}

std::optional<PageAddress> CatalogEpubService::pageIndexByHtmlName(const std::string& htmlName)
{
    ParseFinishData* results = parseResults();
    if (results == nullptr) {
        return std::nullopt;
    }
    return results->getPageIndexByAddress(htmlName);
}

void CatalogEpubService::emitEntryCatalog(const Catalog* entry)
{
    emit entryCatalog(entry);
}
