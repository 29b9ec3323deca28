/*
 * Offers the contents of a PDF through one root entry that it creates and owns; the lookups by
 * index, position or content file always give null or no page.
 */
#include "qtreader/src/page/CatalogPDFService.h"

#include "engine/foundation/text/Catalog.h"

CatalogPDFService::CatalogPDFService(PDFService* pdfService, QObject* parent)
    : QObject(parent)
    , m_pdfService(pdfService)
    , m_root(std::make_unique<Catalog>())
{
    m_root->setId(0);
}

CatalogPDFService::~CatalogPDFService() = default;

const Catalog* CatalogPDFService::catalogList()
{
    // Never null: the root exists from construction on, even before the outline is read into it.
    return m_root.get();
}

const Catalog* CatalogPDFService::catalogByIndex(int index)
{
    Q_UNUSED(index)
    return nullptr;
}

const Catalog* CatalogPDFService::catalogByPosition(qint64 position)
{
    Q_UNUSED(position)
    return nullptr;
}

std::optional<PageAddress> CatalogPDFService::pageIndexByHtmlName(const std::string& htmlName)
{
    Q_UNUSED(htmlName)
    return std::nullopt;
}

void CatalogPDFService::emitEntryCatalog(const Catalog* entry)
{
    Q_UNUSED(entry)
}
