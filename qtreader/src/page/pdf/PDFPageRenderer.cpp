/*
 * Draws tiles of one PDF on a worker thread and hands them to the interface thread. tile() looks
 * in the cache and notes each miss. requestNoted() swaps the worker's queue for the noted keys
 * under m_mutex and wakes it. run() takes one key at a time, marks it in hand, renders the region
 * with a backend of its own and emits drawn, which a queued connection turns into keep() on the
 * interface thread. keep() releases the key, caches the image at a cost in KiB and announces it.
 * m_undelivered bridges the gap between emit and keep(), so isIdle stays false until every drawn
 * tile has landed.
 */
#include "qtreader/src/page/pdf/PDFPageRenderer.h"

#include <cmath>
#include <utility>

#include <QByteArray>
#include <QDebug>

namespace {

// The pixels that `points` cover at `dpi`, rounded as the library rounds the page image.
int pixelsOf(float points, int dpi)
{
    // Example: 595 points at 96 dpi give 595 * 96 / 72 = 793.33, and 793.33 + 0.5 floors to 793
    // pixels.
    return static_cast<int>(std::floor(points * static_cast<float>(dpi) / 72.0f + 0.5f));
}

int registerTileKey()
{
    // A queued signal can carry PDFTileKey only once the type is registered.
    return qRegisterMetaType<PDFTileKey>("PDFTileKey");
}

} // namespace

uint qHash(const PDFTileKey& key, uint seed)
{
    // Every field that operator== compares goes into the hash, so equal keys hash alike; mixed
    // values that collide are still told apart by operator==.
    return ::qHash(key.page, seed) ^ ::qHash(key.dpi * 7919 + key.column * 131 + key.row, seed + 1);
}

PDFPageRenderer::PDFPageRenderer(const QString& filePath, BackendFactory makeBackend, std::size_t budgetBytes,
                                 QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_makeBackend(std::move(makeBackend))
{
    // A function-local static, so registration runs once per process however many renderers are
    // built.
    static const int registered = registerTileKey();
    Q_UNUSED(registered)
    m_tiles.setMaxCost(static_cast<int>(qMax<std::size_t>(1, budgetBytes / 1024)));
    // Queued: the thread's results are kept on the interface thread.
    connect(this, &PDFPageRenderer::drawn, this, &PDFPageRenderer::keep, Qt::QueuedConnection);
    // Started last, so the cache, the connection and every guarded field exist before run() can
    // touch them.
    m_thread = std::thread([this]() { run(); });
}

// The stop flag is set and the queue dropped under the lock, so run() leaves at its next wait
// after at most the tile in hand; join() then waits for that tile.
PDFPageRenderer::~PDFPageRenderer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

const QImage* PDFPageRenderer::tile(const PDFTileKey& key)
{
    if (const QImage* kept = m_tiles.object(key)) {
        return kept;
    }
    // m_notedSet drops a key asked for twice in one paint, while m_noted keeps the order of first
    // request.
    if (!m_notedSet.contains(key) && !m_undrawablePages.contains(key.page)) {
        m_notedSet.insert(key);
        m_noted.append(key);
    }
    return nullptr;
}

void PDFPageRenderer::requestNoted()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A tile the thread has in hand, or has drawn and not yet handed over, is not drawn twice.
        m_queue.clear();
        for (const PDFTileKey& key : m_noted) {
            if (!m_inHand.contains(key)) {
                m_queue.push_back(key);
            }
        }
    }
    // Cleared outside the lock, because the noted members are touched only on the interface
    // thread.
    m_noted.clear();
    m_notedSet.clear();
    m_wake.notify_one();
}

bool PDFPageRenderer::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_noted.isEmpty() && m_queue.empty() && !m_drawing && m_undelivered == 0;
}

std::size_t PDFPageRenderer::queuedTiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void PDFPageRenderer::keep(const PDFTileKey& key, const QImage& image, bool complete)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Balances the increment that run() makes before it emits drawn.
        --m_undelivered;
        m_inHand.remove(key);
    }
    if (!image.isNull()) {
        // QImage rows are padded to four bytes. A full RGB888 tile costs 512 * 1536 bytes = 768
        // KiB. A 10 x 10 tile (320 bytes) rounds down to 0 and is kept at 1 KiB.
        const int kib = qMax(1, static_cast<int>(image.sizeInBytes() / 1024));
        // QCache owns the copy and may evict the least recently used tiles to make room; a tile
        // costing more than the whole budget is not kept.
        m_tiles.insert(key, new QImage(image), kib);
    }
    // A null image with complete true is a tile past the page's edge. One tile that could not be
    // drawn marks its whole page, and no tile of that page is noted again.
    if (image.isNull() && !complete) {
        m_undrawablePages.insert(key.page);
    }
    if (!complete && !m_failedPages.contains(key.page)) {
        m_failedPages.insert(key.page);
        emit pageFailed(key.page);
    }
    // Edge tiles and failed tiles bring no repaint.
    if (!image.isNull()) {
        emit tileReady(key);
    }
}

void PDFPageRenderer::run()
{
    // The backend is made lazily, on this thread only. openFailed latches, so a document that
    // fails to open is tried once; every later tile comes back null and incomplete.
    std::unique_ptr<PdfBackend> backend;
    bool openFailed = false;
    while (true) {
        PDFTileKey key;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Cleared under the same lock as the wait, so isIdle sees the thread idle only while
            // it really waits.
            m_drawing = false;
            m_wake.wait(lock, [this]() { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                break;
            }
            key = m_queue.front();
            m_queue.pop_front();
            m_drawing = true;
            // Marked in hand under the lock, so a requestNoted during drawing does not queue this
            // key again.
            m_inHand.insert(key);
        }
        if (!backend && !openFailed) {
            backend = m_makeBackend();
            openFailed = backend->open(m_filePath.toUtf8().toStdString()) != PdfBackend::OpenResult::Opened;
        }
        QImage image;
        bool complete = false;
        PdfPageBounds bounds;
        if (!openFailed && backend->pageBounds(key.page, &bounds)) {
            // Example: a 612 x 792 page at 144 dpi is 1224 x 1584 pixels. Tile column 2, row 3
            // starts at 1024, 1536 and is cut to 200 x 48. Column 3 starts at 1536, past the
            // width, and draws nothing.
            const int width = pixelsOf(bounds.width, key.dpi);
            const int height = pixelsOf(bounds.height, key.dpi);
            const int x = key.column * kTileSize;
            const int y = key.row * kTileSize;
            // A tile beyond the page's edge has nothing to draw and is no failure.
            complete = true;
            if (x < width && y < height) {
                const std::unique_ptr<PDFPage> part = backend->renderRegion(
                    key.page, key.dpi, x, y, qMin(kTileSize, width - x), qMin(kTileSize, height - y));
                if (part) {
                    // A deep copy: the samples go with the part.
                    image = QImage(part->samples.data(), part->width, part->height, part->stride,
                                   QImage::Format_RGB888)
                                .copy();
                    // The tile counts as complete only when both the region and the page's bounds
                    // loaded without damage.
                    complete = part->complete && bounds.complete;
                } else {
                    complete = false;
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the emit and before m_drawing drops, so isIdle never sees an instant
            // where the tile is neither drawing nor undelivered.
            ++m_undelivered;
        }
        emit drawn(key, image, complete);
    }
    // The backend goes on this thread, where it was used.
    backend.reset();
}
