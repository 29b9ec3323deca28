// PdfBackend over MuPDF 1.21.
//
// MuPDF reports errors by longjmp out of fz_try. Nothing with a destructor is created inside an fz_try block, and
// every pointer assigned inside one and read after it is marked with fz_var, so a jump neither skips a destructor
// nor reads a stale register.
#include <algorithm>
#include <cstring>
#include <utility>

#include <QDebug>
#include <QString>
#include <mupdf/fitz.h>

#include "qtreader/src/page/pdf/PdfBackend.h"

namespace {

class MuPdfBackend : public PdfBackend
{
public:
    explicit MuPdfBackend(std::size_t storeLimit)
        : m_storeLimit(storeLimit == 0 ? static_cast<std::size_t>(FZ_STORE_UNLIMITED) : storeLimit)
    { }
    ~MuPdfBackend() override { close(); }
    MuPdfBackend(const MuPdfBackend&) = delete;
    MuPdfBackend& operator=(const MuPdfBackend&) = delete;

    OpenResult open(const std::string& utf8Path) override;
    void close() override;
    bool isOpen() const override { return m_document != nullptr; }
    bool pageCount(int* count) override;
    bool outline(std::vector<PdfOutlineEntry>* entries) override;
    bool pageBounds(int pageIndex, PdfPageBounds* bounds) override;
    std::unique_ptr<PDFPage> render(int pageIndex, int dpi) override;
    std::unique_ptr<PDFPage> renderRegion(int pageIndex, int dpi, int x, int y, int width, int height) override;

private:
    // A page's drawing commands, kept for the parts of the page drawn next.
    struct PreparedPage
    {
        int page = -1;
        fz_display_list* list = nullptr;
        fz_rect bounds = fz_empty_rect;
        bool complete = true;
    };
    static constexpr std::size_t kPreparedPages = 4;

    // The prepared page `pageIndex` (made now when it is not kept); null when the page cannot be loaded.
    const PreparedPage* prepare(int pageIndex);
    void dropPreparedPages();
    // The pixmap's samples as a page image.
    std::unique_ptr<PDFPage> copyPixmap(fz_pixmap* pixmap);

    // The 0-based page an outline entry leads to; -1 when it leads nowhere inside the document.
    int pageOfEntry(const fz_outline& entry);

    // The library's own warnings and errors are counted, not printed: a damaged file can give hundreds of
    // thousands while it is read. The first of each kind and the counts go to the debug stream when the document
    // closes.
    static void countWarning(void* user, const char* message);
    static void countError(void* user, const char* message);
    void logLibraryMessages();

    long m_warnings = 0;
    long m_errors = 0;
    std::string m_firstWarning;
    std::string m_firstError;

    // One context per document, without custom allocator or locks, with an unlimited resource store: fonts and
    // images the library decodes stay cached while the document is open.
    fz_context* m_context = nullptr;
    fz_document* m_document = nullptr;
    const std::size_t m_storeLimit;
    std::vector<PreparedPage> m_prepared; // most recently used last
};

PdfBackend::OpenResult MuPdfBackend::open(const std::string& utf8Path)
{
    close();
    m_context = fz_new_context(nullptr, nullptr, m_storeLimit);
    if (m_context == nullptr) {
        qDebug() << "cannot create mupdf context";
        return OpenResult::NoLibrary;
    }
    fz_set_error_callback(m_context, &MuPdfBackend::countError, this);
    fz_set_warning_callback(m_context, &MuPdfBackend::countWarning, this);

    bool registered = false;
    fz_var(registered);
    fz_try(m_context)
    {
        fz_register_document_handlers(m_context);
        registered = true;
    }
    fz_catch(m_context) { }
    if (!registered) {
        qDebug().noquote() << "cannot register document handlers:" << fz_caught_message(m_context);
        close();
        return OpenResult::NoLibrary;
    }

    fz_document* document = nullptr;
    fz_var(document);
    bool opened = false;
    fz_var(opened);
    fz_try(m_context)
    {
        document = fz_open_document(m_context, utf8Path.c_str());
        opened = true;
    }
    fz_catch(m_context) { }
    if (!opened) {
        qDebug().noquote() << "cannot open document:" << fz_caught_message(m_context);
        close();
        return OpenResult::NotReadable;
    }
    m_document = document;

    // A document that the empty password does not unlock cannot be read; the reader has no password prompt.
    int needsPassword = 1;
    fz_var(needsPassword);
    fz_try(m_context)
    {
        needsPassword = fz_needs_password(m_context, m_document);
    }
    fz_catch(m_context) { }
    if (needsPassword != 0) {
        qDebug() << "cannot open document: the document needs a password";
        close();
        return OpenResult::NeedsPassword;
    }
    return OpenResult::Opened;
}

void MuPdfBackend::countWarning(void* user, const char* message)
{
    auto* self = static_cast<MuPdfBackend*>(user);
    if (self->m_warnings++ == 0 && message != nullptr) {
        self->m_firstWarning = message;
    }
}

void MuPdfBackend::countError(void* user, const char* message)
{
    auto* self = static_cast<MuPdfBackend*>(user);
    if (self->m_errors++ == 0 && message != nullptr) {
        self->m_firstError = message;
    }
}

void MuPdfBackend::logLibraryMessages()
{
    if (m_warnings > 0 || m_errors > 0) {
        qDebug().noquote().nospace() << "mupdf reported " << m_warnings << " warnings and " << m_errors
                                     << " errors (first warning: \"" << QString::fromStdString(m_firstWarning)
                                     << "\", first error: \"" << QString::fromStdString(m_firstError) << "\")";
    }
    m_warnings = 0;
    m_errors = 0;
    m_firstWarning.clear();
    m_firstError.clear();
}

void MuPdfBackend::close()
{
    if (m_context != nullptr) {
        fz_flush_warnings(m_context);
    }
    logLibraryMessages();
    dropPreparedPages();
    if (m_document != nullptr) {
        fz_drop_document(m_context, m_document);
        m_document = nullptr;
    }
    if (m_context != nullptr) {
        fz_drop_context(m_context);
        m_context = nullptr;
    }
}

bool MuPdfBackend::pageCount(int* count)
{
    int pages = 0;
    fz_var(pages);
    bool counted = false;
    fz_var(counted);
    fz_try(m_context)
    {
        pages = fz_count_pages(m_context, m_document);
        counted = true;
    }
    fz_catch(m_context) { }
    if (!counted) {
        qDebug().noquote() << "cannot count number of pages:" << fz_caught_message(m_context);
        return false;
    }
    *count = pages;
    return true;
}

int MuPdfBackend::pageOfEntry(const fz_outline& entry)
{
    // The library gives an entry that leads outside the document (or nowhere) the location of the first page;
    // only its address tells such an entry apart.
    if (entry.uri == nullptr || entry.uri[0] == '\0' || fz_is_external_link(m_context, entry.uri)) {
        return -1;
    }
    if (entry.page.chapter < 0 || entry.page.page < 0) {
        return -1;
    }
    int page = -1;
    fz_var(page);
    fz_try(m_context)
    {
        page = fz_page_number_from_location(m_context, m_document, entry.page);
    }
    fz_catch(m_context)
    {
        page = -1;
    }
    return page < 0 ? -1 : page;
}

bool MuPdfBackend::outline(std::vector<PdfOutlineEntry>* entries)
{
    entries->clear();
    fz_outline* root = nullptr;
    fz_var(root);
    bool loaded = false;
    fz_var(loaded);
    fz_try(m_context)
    {
        root = fz_load_outline(m_context, m_document);
        loaded = true;
    }
    fz_catch(m_context) { }
    if (!loaded) {
        qDebug().noquote() << "cannot load outline:" << fz_caught_message(m_context);
        return false;
    }

    // Depth first in document order, without recursion: an outline may nest deeper than the stack allows.
    std::vector<std::pair<const fz_outline*, int>> pending;
    if (root != nullptr) {
        pending.emplace_back(root, 0);
    }
    while (!pending.empty()) {
        const fz_outline* node = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        PdfOutlineEntry entry;
        entry.depth = depth;
        entry.title = node->title != nullptr ? node->title : "";
        entry.uri = node->uri != nullptr ? node->uri : "";
        entry.page = pageOfEntry(*node);
        entries->push_back(std::move(entry));
        if (node->next != nullptr) {
            pending.emplace_back(node->next, depth);
        }
        if (node->down != nullptr) {
            pending.emplace_back(node->down, depth + 1);
        }
    }
    fz_drop_outline(m_context, root);
    return true;
}

bool MuPdfBackend::pageBounds(int pageIndex, PdfPageBounds* bounds)
{
    const long errorsBefore = m_errors;
    fz_page* page = nullptr;
    fz_var(page);
    fz_rect box = fz_empty_rect;
    fz_var(box);
    bool bounded = false;
    fz_var(bounded);
    fz_try(m_context)
    {
        page = fz_load_page(m_context, m_document, pageIndex);
        box = fz_bound_page(m_context, page);
        bounded = true;
    }
    fz_always(m_context)
    {
        fz_drop_page(m_context, page);
    }
    fz_catch(m_context) { }
    if (!bounded) {
        qDebug().noquote() << "cannot load page:" << fz_caught_message(m_context);
        return false;
    }
    bounds->width = box.x1 - box.x0;
    bounds->height = box.y1 - box.y0;
    fz_flush_warnings(m_context);
    bounds->complete = m_errors == errorsBefore;
    return true;
}

std::unique_ptr<PDFPage> MuPdfBackend::render(int pageIndex, int dpi)
{
    const long errorsBefore = m_errors;
    fz_page* page = nullptr;
    fz_var(page);
    fz_pixmap* pixmap = nullptr;
    fz_var(pixmap);
    fz_try(m_context)
    {
        page = fz_load_page(m_context, m_document, pageIndex);
        const fz_rect bounds = fz_bound_page(m_context, page);
        // Whole pixels: each axis is scaled to floor(size * dpi / 72 + 0.5) pixels, the top left at 0,0.
        const fz_matrix transform = fz_transform_page(bounds, static_cast<float>(dpi), 0);
        pixmap = fz_new_pixmap_from_page(m_context, page, transform, fz_device_rgb(m_context), 0);
    }
    fz_always(m_context)
    {
        fz_drop_page(m_context, page);
    }
    fz_catch(m_context) { }
    if (pixmap == nullptr) {
        qDebug().noquote() << "cannot render page:" << fz_caught_message(m_context);
        return nullptr;
    }

    std::unique_ptr<PDFPage> result = copyPixmap(pixmap);
    // The interpreter reports a damaged part of the page (a missing object, a broken stream) as an error and
    // draws the rest.
    fz_flush_warnings(m_context);
    result->complete = m_errors == errorsBefore;
    return result;
}

std::unique_ptr<PDFPage> MuPdfBackend::copyPixmap(fz_pixmap* pixmap)
{
    auto result = std::make_unique<PDFPage>();
    result->width = fz_pixmap_width(m_context, pixmap);
    result->height = fz_pixmap_height(m_context, pixmap);
    result->stride = fz_pixmap_stride(m_context, pixmap);
    const std::size_t size = static_cast<std::size_t>(result->stride) * static_cast<std::size_t>(result->height);
    result->samples.resize(size);
    if (size > 0) {
        std::memcpy(result->samples.data(), fz_pixmap_samples(m_context, pixmap), size);
    }
    fz_drop_pixmap(m_context, pixmap);
    return result;
}

void MuPdfBackend::dropPreparedPages()
{
    for (PreparedPage& prepared : m_prepared) {
        fz_drop_display_list(m_context, prepared.list);
    }
    m_prepared.clear();
}

const MuPdfBackend::PreparedPage* MuPdfBackend::prepare(int pageIndex)
{
    for (std::size_t i = 0; i < m_prepared.size(); ++i) {
        if (m_prepared[i].page == pageIndex) {
            std::rotate(m_prepared.begin() + static_cast<std::ptrdiff_t>(i),
                        m_prepared.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_prepared.end());
            return &m_prepared.back();
        }
    }
    const long errorsBefore = m_errors;
    fz_page* page = nullptr;
    fz_var(page);
    fz_display_list* list = nullptr;
    fz_var(list);
    fz_rect bounds = fz_empty_rect;
    fz_var(bounds);
    fz_try(m_context)
    {
        page = fz_load_page(m_context, m_document, pageIndex);
        bounds = fz_bound_page(m_context, page);
        list = fz_new_display_list_from_page(m_context, page);
    }
    fz_always(m_context)
    {
        fz_drop_page(m_context, page);
    }
    fz_catch(m_context) { }
    if (list == nullptr) {
        qDebug().noquote() << "cannot prepare page:" << fz_caught_message(m_context);
        return nullptr;
    }
    if (m_prepared.size() == kPreparedPages) {
        fz_drop_display_list(m_context, m_prepared.front().list);
        m_prepared.erase(m_prepared.begin());
    }
    fz_flush_warnings(m_context);
    m_prepared.push_back(PreparedPage {pageIndex, list, bounds, m_errors == errorsBefore});
    return &m_prepared.back();
}

std::unique_ptr<PDFPage> MuPdfBackend::renderRegion(int pageIndex, int dpi, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const PreparedPage* prepared = prepare(pageIndex);
    if (prepared == nullptr) {
        return nullptr;
    }
    const long errorsBefore = m_errors;
    fz_display_list* list = prepared->list;
    const fz_rect bounds = prepared->bounds;
    const bool preparedComplete = prepared->complete;
    fz_pixmap* pixmap = nullptr;
    fz_var(pixmap);
    fz_device* device = nullptr;
    fz_var(device);
    bool drawn = false;
    fz_var(drawn);
    fz_try(m_context)
    {
        // The same whole-pixel transform as render(): the part is cut from the same image.
        const fz_matrix transform = fz_transform_page(bounds, static_cast<float>(dpi), 0);
        const fz_irect box {x, y, x + width, y + height};
        pixmap = fz_new_pixmap_with_bbox(m_context, fz_device_rgb(m_context), box, nullptr, 0);
        fz_clear_pixmap_with_value(m_context, pixmap, 255);
        device = fz_new_draw_device(m_context, fz_identity, pixmap);
        fz_run_display_list(m_context, list, device, transform, fz_rect_from_irect(box), nullptr);
        fz_close_device(m_context, device);
        drawn = true;
    }
    fz_always(m_context)
    {
        fz_drop_device(m_context, device);
    }
    fz_catch(m_context) { }
    if (!drawn) {
        qDebug().noquote() << "cannot render page part:" << fz_caught_message(m_context);
        fz_drop_pixmap(m_context, pixmap);
        return nullptr;
    }
    std::unique_ptr<PDFPage> result = copyPixmap(pixmap);
    fz_flush_warnings(m_context);
    result->complete = preparedComplete && m_errors == errorsBefore;
    return result;
}

} // namespace

std::unique_ptr<PdfBackend> createMuPdfBackend(std::size_t storeLimit)
{
    return std::make_unique<MuPdfBackend>(storeLimit);
}
