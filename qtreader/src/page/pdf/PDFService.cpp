/*
 * Wraps one PdfBackend for the interface thread. open() turns the backend's open result into a
 * message sent through documentFailed. countPages() records the page count and sizes the bounds
 * cache; page calls then check the open state and isPageIndex before reaching the backend. Page
 * bounds are measured once and cached, and the first complete bounds become the size for pages
 * that cannot be loaded. Failed pages gather in an ordered set, so pagesFailed fires only for a
 * new page and the message can join adjacent numbers into runs. zoomIn and zoomOut move the
 * resolution along the shared table.
 */
#include "qtreader/src/page/pdf/PDFService.h"

#include <cmath>
#include <utility>

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include "engine/foundation/text/Catalog.h"

namespace {

// The pixels that `points` cover at `dpi`, rounded half up as the renderer rounds them (in float, as it does).
int pixelsOf(float points, int dpi)
{
    // Example: a 612-point width is 816 pixels at 96 dpi and 153 at 18 dpi.
    return static_cast<int>(std::floor(points * static_cast<float>(dpi) / 72.0f + 0.5f));
}

void logEntries(const Catalog& root)
{
    // An explicit stack: children are pushed in reverse, so they pop in document order and the log
    // runs depth first. The root itself is not logged.
    std::vector<const Catalog*> pending {&root};
    while (!pending.empty()) {
        const Catalog* entry = pending.back();
        pending.pop_back();
        if (entry != &root) {
            qDebug() << "outline title :" << QString::fromStdString(entry->getTitle())
                     << "page :" << entry->getBlockIndex();
        }
        if (const auto* children = entry->getChildren()) {
            for (auto it = children->rbegin(); it != children->rend(); ++it) {
                pending.push_back(it->get());
            }
        }
    }
}

} // namespace

const std::array<int, 23>& PDFService::resolutions()
{
    static const std::array<int, 23> table = {18,  24,  36,  54,  72,  96,  120, 144, 180,  216,  288, 360,
                                              432, 504, 576, 648, 720, 792, 864, 936, 1008, 1080, 1152};
    return table;
}

PDFService::PDFService(const QString& filePath, QObject* parent)
    : PDFService(filePath, createMuPdfBackend(), parent)
{ }

PDFService::PDFService(const QString& filePath, std::unique_ptr<PdfBackend> backend, QObject* parent)
    : QObject(parent)
    , filePath(filePath)
    , m_backend(std::move(backend))
{ }

PDFService::~PDFService()
{
    m_backend->close();
}

bool PDFService::isOpen() const
{
    return m_backend->isOpen();
}

void PDFService::open()
{
    // A second call while the document is open does nothing.
    if (m_backend->isOpen()) {
        return;
    }
    // Every OpenResult has a case; on any result but Opened the backend keeps no document, so
    // later calls find it closed.
    switch (m_backend->open(filePath.toUtf8().toStdString())) {
    case PdfBackend::OpenResult::Opened:
        break;
    case PdfBackend::OpenResult::NoLibrary:
        fail(tr("\"%1\" cannot be opened: the PDF library could not start.").arg(fileName()));
        break;
    case PdfBackend::OpenResult::NotReadable:
        fail(tr("\"%1\" cannot be opened: it is not a PDF file, or it is damaged beyond repair.").arg(fileName()));
        break;
    case PdfBackend::OpenResult::NeedsPassword:
        fail(tr("\"%1\" cannot be opened: it is protected by a password.").arg(fileName()));
        break;
    }
}

int PDFService::countPages()
{
    if (!m_backend->isOpen()) {
        return 0;
    }
    int count = 0;
    // A failed count or a count of zero closes the document, after which every page call returns
    // empty.
    if (!m_backend->pageCount(&count) || count <= 0) {
        // A file cut short may still open (the library repairs what it can) yet keep no page at all.
        m_backend->close();
        fail(tr("\"%1\" cannot be opened: none of its pages can be read.").arg(fileName()));
        return 0;
    }
    m_pageCount = count;
    // Set only on success; a width of -1 marks each page as not measured yet.
    m_bounds.assign(static_cast<std::size_t>(count), PdfPageBounds {-1.0f, -1.0f});
    return count;
}

void PDFService::loadOutline(Catalog* root)
{
    if (root == nullptr || !m_backend->isOpen()) {
        return;
    }
    std::vector<PdfOutlineEntry> entries;
    // An outline that cannot be read is treated like a missing one.
    if (!m_backend->outline(&entries) || entries.empty()) {
        return;
    }
    // parents[d] is the entry that takes the children of depth d.
    std::vector<Catalog*> parents {root};
    int nextId = 1;
    for (PdfOutlineEntry& entry : entries) {
        const std::size_t depth = static_cast<std::size_t>(entry.depth);
        // An entry may go at most one level deeper than the one before. Example, depths 0, 1, 1,
        // 0, 2: parents goes [root] to [root,A], then [root,A,B], then back to [root,A] and
        // [root,A,C], then [root] and [root,D]. The entry of depth 2 needs index 2 of a list of
        // two and is skipped.
        if (entry.depth < 0 || depth >= parents.size()) {
            continue; // a backend never skips a level; ignore such an entry rather than guess its parent
        }
        parents.resize(depth + 1);
        Catalog* parent = parents.back();
        auto catalog = std::make_unique<Catalog>();
        // Ids count only accepted entries, so a skipped entry leaves no gap; the order number is
        // the id minus one.
        catalog->setId(nextId);
        catalog->setParentId(parent->getId());
        catalog->setOrderNumber(nextId - 1);
        catalog->setLevel(entry.depth);
        catalog->setTitle(std::move(entry.title));
        catalog->setHref(std::move(entry.uri));
        catalog->setBlockIndex(entry.page);
        ++nextId;
        qDebug() << "outline->page : " << entry.page;
        // The pointer that addChild returns becomes the parent for entries one level deeper.
        parents.push_back(parent->addChild(std::move(catalog)));
    }
    logEntries(*root);
}

std::unique_ptr<PDFPage> PDFService::loadPDFPage(int pageIndex)
{
    if (!m_backend->isOpen() || !isPageIndex(pageIndex)) {
        return nullptr;
    }
    // Rendered anew on every call, at the current dpi.
    std::unique_ptr<PDFPage> page = m_backend->render(pageIndex, dpi);
    // The other pages may well be sound: the document stays open, and the page is listed as not drawn.
    if (!page || !page->complete) {
        markFailed(pageIndex);
    }
    return page;
}

QSize PDFService::pageSize(int pageIndex)
{
    PdfPageBounds bounds;
    if (!m_backend->isOpen() || !isPageIndex(pageIndex)) {
        return QSize();
    }
    // Goes to the backend only when the bounds are not cached yet.
    if (!boundsOf(pageIndex, &bounds)) {
        // A page that cannot be loaded keeps a place of the size of a page that can, so that it shows as missing.
        markFailed(pageIndex);
        // The first complete bounds measured, or 612 x 792 points before any; at 96 dpi that is
        // 816 x 1056 pixels.
        bounds = m_fallbackBounds;
    }
    return QSize(pixelsOf(bounds.width, dpi), pixelsOf(bounds.height, dpi));
}

void PDFService::markPageFailed(int pageIndex)
{
    // Indexes outside the document are ignored without a signal.
    if (isPageIndex(pageIndex)) {
        markFailed(pageIndex);
    }
}

void PDFService::markFailed(int pageIndex)
{
    // set::insert reports whether the page is new, so pagesFailed fires once per page.
    if (m_failedPages.insert(pageIndex).second) {
        emit pagesFailed();
    }
}

QString PDFService::failedPagesMessage() const
{
    if (m_failedPages.empty()) {
        return QString();
    }
    // Page numbers as the reader counts them, runs of pages joined: "3, 7-9".
    QStringList runs;
    // Walks the ascending set and extends a run while each page follows the last. Example: {2, 6,
    // 7, 8} gives runs "3" and "7-9".
    auto it = m_failedPages.begin();
    while (it != m_failedPages.end()) {
        const int first = *it;
        int last = first;
        for (++it; it != m_failedPages.end() && *it == last + 1; ++it) {
            last = *it;
        }
        runs << (first == last ? QString::number(first + 1)
                               : QStringLiteral("%1-%2").arg(QString::number(first + 1), QString::number(last + 1)));
    }
    return tr("Some pages of \"%1\" could not be drawn, because the file is damaged: %2. The other pages can be read.")
        .arg(fileName(), runs.join(QStringLiteral(", ")));
}

void PDFService::zoomIn()
{
    const auto& t = resolutions();
    // Finds the step that holds dpi and moves to its upper end: 96 goes to 120, and a value
    // between steps such as 100 also goes to 120. At 1152 nothing matches and dpi stays at the
    // top.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] <= dpi && dpi < t[i + 1]) {
            dpi = t[i + 1];
            return;
        }
    }
    dpi = t.back();
}

void PDFService::zoomOut()
{
    const auto& t = resolutions();
    // Mirrors zoomIn: 96 goes to 72, 100 to 96, and at 18 nothing matches, so dpi stays at the
    // bottom.
    for (std::size_t i = 1; i < t.size(); ++i) {
        if (t[i - 1] < dpi && dpi <= t[i]) {
            dpi = t[i - 1];
            return;
        }
    }
    dpi = t.front();
}

void PDFService::fail(const QString& message)
{
    emit documentFailed(message);
}

QString PDFService::fileName() const
{
    return QFileInfo(filePath).fileName();
}

bool PDFService::boundsOf(int pageIndex, PdfPageBounds* bounds)
{
    // Before countPages the cache is empty, so every call goes to the backend and nothing is
    // stored.
    const bool cached = pageIndex < static_cast<int>(m_bounds.size());
    if (cached && m_bounds[static_cast<std::size_t>(pageIndex)].width >= 0) {
        *bounds = m_bounds[static_cast<std::size_t>(pageIndex)];
        return true;
    }
    if (!m_backend->pageBounds(pageIndex, bounds)) {
        return false;
    }
    // Damaged bounds are still returned and cached, but the page is listed as failed.
    if (!bounds->complete) {
        markFailed(pageIndex);
    }
    if (cached) {
        m_bounds[static_cast<std::size_t>(pageIndex)] = *bounds;
    }
    // Only undamaged bounds may become the size of pages that cannot be loaded.
    if (!m_hasFallback && bounds->complete) {
        m_fallbackBounds = *bounds;
        m_hasFallback = true;
    }
    return true;
}

bool PDFService::isPageIndex(int pageIndex) const
{
    // Until countPages succeeds (m_pageCount is -1), any index from 0 upward is accepted.
    return pageIndex >= 0 && (m_pageCount < 0 || pageIndex < m_pageCount);
}
