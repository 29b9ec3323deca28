#ifndef READCORE_QTREADER_SRC_PAGE_PDF_PDFSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_PDF_PDFSERVICE_H

#include <array>
#include <memory>
#include <set>
#include <vector>

#include <QObject>
#include <QSize>
#include <QString>

#include "qtreader/src/page/pdf/PDFPage.h"
#include "qtreader/src/page/pdf/PdfBackend.h"

class Catalog;

// One PDF document of the PDF reading area: opens it, counts its pages, turns its outline into contents entries,
// renders a page into an RGB image at the current resolution and tells the size that image will have, and
// steps the resolution through a fixed table of 23 values (18 to 1152 dots per inch, 96 at the start).
//
// Call open, countPages and loadOutline once each, in that order; afterwards pageSize, loadPDFPage, zoomIn and
// zoomOut in any order. A document that cannot be opened or counted is closed for good: from then on countPages
// gives 0, loadOutline adds nothing, loadPDFPage gives null and pageSize an empty size, and nothing reopens it.
// Each such failure is logged where it happens and announced once through documentFailed.
//
// A damaged page (one that cannot be loaded, or is drawn with parts missing) leaves the document open: the page
// is listed among the failed pages (pagesFailed tells when the list grows), a page that cannot be loaded takes
// the size of the first page that can, and the other pages read as before.
//
// Page images are not cached: every loadPDFPage renders again. Page bounds are cached, so pageSize loads a page
// only the first time it is asked for it.
// Thread-safety: none; interface thread only (the library runs without locks).
class PDFService : public QObject
{
    Q_OBJECT
public:
    // The resolutions in dots per inch, ascending; 72 draws one pixel per point.
    static const std::array<int, 23>& resolutions();
    static constexpr int kStartDpi = 96;

    // Stores the path (absolute); opens nothing. The first form uses MuPDF.
    explicit PDFService(const QString& filePath, QObject* parent = nullptr);
    PDFService(const QString& filePath, std::unique_ptr<PdfBackend> backend, QObject* parent = nullptr);
    ~PDFService() override;
    Q_DISABLE_COPY(PDFService)

    // Opens the document. No result: a failure is logged, announced and leaves the service closed.
    void open();
    // The number of pages; 0 without a document. A document whose pages cannot be counted, or that has none, is
    // closed.
    int countPages();
    // Appends the outline below `root` (depth first in document order): title and URI as UTF-8, the page index
    // (0-based, -1 for an entry that leads outside the document) as block index, and ids 1, 2, ... in that
    // order. Adds nothing without a document or an outline.
    void loadOutline(Catalog* root);
    // The page rendered at the current resolution; null without a document, for an index outside the document,
    // or when rendering fails (the page is then a failed page, as it is when drawn incomplete).
    std::unique_ptr<PDFPage> loadPDFPage(int pageIndex);
    // The size in pixels of the image that loadPDFPage would give now; empty without a document or outside it.
    // A page that cannot be loaded becomes a failed page and measures as the first page that can (as a US Letter
    // page while none can).
    QSize pageSize(int pageIndex);
    // Lists a page that was drawn elsewhere (by a render thread) and failed.
    void markPageFailed(int pageIndex);
    // The failed pages, from 0, ascending.
    const std::set<int>& failedPages() const { return m_failedPages; }
    // For the reader: the file and the failed pages, counted from 1, runs joined ("3, 7-9"); empty without any.
    QString failedPagesMessage() const;
    // One step up or down the resolution table; the ends stay where they are.
    void zoomIn();
    void zoomOut();

    int getDpi() const { return dpi; }
    bool isOpen() const;
    const QString& getFilePath() const { return filePath; }

signals:
    // The document could not be opened or was closed after a failure; `message` names the file and the reason,
    // ready to show to the reader.
    void documentFailed(const QString& message);
    // A page was added to the failed pages.
    void pagesFailed();

private:
    void fail(const QString& message);
    void markFailed(int pageIndex);
    QString fileName() const;
    // Cached bounds of a page; false when the page cannot be loaded.
    bool boundsOf(int pageIndex, PdfPageBounds* bounds);
    bool isPageIndex(int pageIndex) const;

    const QString filePath;
    const std::unique_ptr<PdfBackend> m_backend;
    int dpi = kStartDpi;
    // -1 until counted.
    int m_pageCount = -1;
    // Indexed by page; width < 0 marks a page not measured yet.
    std::vector<PdfPageBounds> m_bounds;
    std::set<int> m_failedPages;
    // The bounds of the first page loaded: the size a page that cannot be loaded takes (US Letter before any).
    PdfPageBounds m_fallbackBounds {612.0f, 792.0f};
    bool m_hasFallback = false;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDF_PDFSERVICE_H
