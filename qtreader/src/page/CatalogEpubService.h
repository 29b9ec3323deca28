#ifndef READCORE_QTREADER_SRC_PAGE_CATALOGEPUBSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_CATALOGEPUBSERVICE_H

#include <QObject>

#include "qtreader/src/page/CatalogService.h"

class AbstractReadPaintService;
class ParseFinishData;

// The contents of an open EPUB or TXT book, looked up in the reading core's parse results: the contents tree, an
// entry by its catalogue index or by a position inside its text, and the page where an entry's content file
// starts. Every lookup gives null (no page) until the reading area reports that the parse has produced results,
// which it does once the first page of the book is laid out.
//
// Thread-safety: interface thread only; the parse results guard their own lookups against the running pagination.
// Ownership: the read service is borrowed and must outlive the service; entries belong to the book's contents.
class CatalogEpubService : public QObject, public CatalogService
{
    Q_OBJECT
public:
    explicit CatalogEpubService(AbstractReadPaintService* readService, QObject* parent = nullptr);
    ~CatalogEpubService() override;
    Q_DISABLE_COPY(CatalogEpubService)

    const Catalog* catalogList() override;
    const Catalog* catalogByIndex(int index) override;
    const Catalog* catalogByPosition(qint64 position) override;
    std::optional<PageAddress> pageIndexByHtmlName(const std::string& htmlName) override;
    // Emits entryCatalog.
    void emitEntryCatalog(const Catalog* entry) override;

    // Called by the reading area when the first laid-out page of the book is ready; from then on the lookups
    // answer. It stays so across later re-layouts.
    void setParseResultsReady(bool ready) { m_ready = ready; }
    bool isParseResultsReady() const { return m_ready; }

signals:
    void entryCatalog(const Catalog* entry);

private:
    // The reading core's parse results once they are ready; null before.
    ParseFinishData* parseResults() const;

    AbstractReadPaintService* const m_readService; // borrowed
    bool m_ready = false;
};

#endif // READCORE_QTREADER_SRC_PAGE_CATALOGEPUBSERVICE_H
