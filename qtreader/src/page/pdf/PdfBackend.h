#ifndef READCORE_QTREADER_SRC_PAGE_PDF_PDFBACKEND_H
#define READCORE_QTREADER_SRC_PAGE_PDF_PDFBACKEND_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "qtreader/src/page/pdf/PDFPage.h"

// One entry of a document outline, in a list that walks the outline depth first in document order.
struct PdfOutlineEntry
{
    // Nesting depth: 0 for a top-level entry; an entry's children follow it with depth + 1.
    int depth = 0;
    // UTF-8; empty when the entry has none.
    std::string title;
    std::string uri;
    // 0-based page index; -1 when the entry has no destination inside the document.
    int page = -1;
};

// The size of a page in points (1/72 inch), with the page's own rotation applied.
struct PdfPageBounds
{
    float width = 0;
    float height = 0;
    // False when the library reported a damaged part while loading the page (it may then stand in an empty page).
    bool complete = true;
};

// The PDF library as PDFService uses it: one document at a time, opened from a file.
//
// Every failure is written to the debug stream where it happens, with the library's own message; callers only
// decide what a failure means for the document. Page indices are 0-based.
// Thread-safety: none; one backend is used from one thread at a time.
class PdfBackend
{
public:
    enum class OpenResult { Opened, NoLibrary, NotReadable, NeedsPassword };

    virtual ~PdfBackend() = default;

    // Opens the file at `utf8Path` (closing a document opened before). Anything but Opened leaves no document.
    virtual OpenResult open(const std::string& utf8Path) = 0;
    // Releases the document (and whatever else the library holds for it); nothing happens without one.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The number of pages into *count; false when they cannot be counted. REQUIRES: isOpen().
    virtual bool pageCount(int* count) = 0;
    // The outline into *entries (emptied first); an empty list when the document has none. False when it cannot
    // be read. REQUIRES: isOpen().
    virtual bool outline(std::vector<PdfOutlineEntry>* entries) = 0;
    // The bounds of a page into *bounds; false when the page cannot be loaded. REQUIRES: isOpen().
    virtual bool pageBounds(int pageIndex, PdfPageBounds* bounds) = 0;
    // The page drawn at `dpi` dots per inch (72 draws one pixel per point), so that the image is
    // floor(w * dpi / 72 + 0.5) by floor(h * dpi / 72 + 0.5) pixels for bounds w x h; null when it cannot be drawn.
    // REQUIRES: isOpen().
    virtual std::unique_ptr<PDFPage> render(int pageIndex, int dpi) = 0;
    // The part x, y, width x height (pixels, the page image's top left at 0, 0) of the image render(pageIndex,
    // dpi) would give; parts beyond the page are white. Null when the page cannot be drawn. A backend may keep
    // the last pages it drew prepared, so that the parts of one page draw quickly. REQUIRES: isOpen().
    virtual std::unique_ptr<PDFPage> renderRegion(int pageIndex, int dpi, int x, int y, int width, int height) = 0;
};

// The backend over MuPDF. `storeLimit`: the bytes of decoded fonts and images the library may keep while the
// document is open; 0 for no limit.
std::unique_ptr<PdfBackend> createMuPdfBackend(std::size_t storeLimit = 0);

#endif // READCORE_QTREADER_SRC_PAGE_PDF_PDFBACKEND_H
