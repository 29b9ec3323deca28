#ifndef READCORE_QTREADER_SRC_PAGE_CATALOGPDFSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_CATALOGPDFSERVICE_H

#include <memory>

#include <QObject>

#include "qtreader/src/page/CatalogService.h"

class Catalog;
class PDFService;

// The contents of a PDF book: one root entry, empty until the document outline is read into it. Only the root
// is offered; a PDF has no catalogue index, positions or content files to look entries up by.
//
// Thread-safety: interface thread only.
// Ownership: owns the root and with it every entry below; the document service is borrowed and must outlive it.
class CatalogPDFService : public QObject, public CatalogService
{
    Q_OBJECT
public:
    explicit CatalogPDFService(PDFService* pdfService, QObject* parent = nullptr);
    ~CatalogPDFService() override;
    Q_DISABLE_COPY(CatalogPDFService)

    const Catalog* catalogList() override;
    // Null: a PDF entry has no catalogue index of its own to be found by.
    const Catalog* catalogByIndex(int index) override;
    const Catalog* catalogByPosition(qint64 position) override;
    std::optional<PageAddress> pageIndexByHtmlName(const std::string& htmlName) override;
    // Does nothing.
    void emitEntryCatalog(const Catalog* entry) override;

    // The root to fill (id 0); lives as long as this service.
    Catalog* rootCatalog() { return m_root.get(); }
    PDFService* pdfService() const { return m_pdfService; }

private:
    PDFService* const m_pdfService;
    const std::unique_ptr<Catalog> m_root;
};

#endif // READCORE_QTREADER_SRC_PAGE_CATALOGPDFSERVICE_H
