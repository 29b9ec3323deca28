#ifndef READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGERENDERER_H
#define READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGERENDERER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include "qtreader/src/page/pdf/PdfBackend.h"

// One square part of a page image at one resolution: the tile at column `column`, row `row` of the grid of
// PDFPageRenderer::kTileSize pixels laid over the page image at `dpi`.
struct PDFTileKey
{
    int page = 0;
    int dpi = 0;
    int column = 0;
    int row = 0;

    bool operator==(const PDFTileKey& other) const
    {
        return page == other.page && dpi == other.dpi && column == other.column && row == other.row;
    }
};
uint qHash(const PDFTileKey& key, uint seed = 0);
Q_DECLARE_METATYPE(PDFTileKey)

// Draws the pages of one PDF document on a thread of its own, a tile at a time, and keeps the tiles drawn within
// a memory budget, so that painting the page list never waits for the library and only the parts in view are
// drawn at any resolution.
//
// Painting asks for each tile it needs with tile(): a tile that is kept is returned; one that is not is noted.
// After the paint, requestNoted() replaces what the thread still had to draw with the tiles noted (those nearest
// the top left first; a tile the thread already has in hand is not drawn again), so a scroll or a zoom never
// leaves a queue of tiles no longer in view. Each tile drawn is
// kept (the least recently used go beyond the budget) and announced with tileReady, so that the list repaints;
// a page that cannot be drawn, or is drawn with parts missing, is announced with pageFailed (once per page).
//
// The thread opens the document with a backend of its own (the library's state is not shared between threads).
// Thread-safety: every public member is for the interface thread, where the renderer lives. The thread touches
// only the request queue (under m_mutex), the file path and the backend factory; the destructor stops and joins
// it before any of them goes.
class PDFPageRenderer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTileSize = 512;
    using BackendFactory = std::function<std::unique_ptr<PdfBackend>()>;

    // `budgetBytes`: the most the kept tiles may take.
    PDFPageRenderer(const QString& filePath, BackendFactory makeBackend, std::size_t budgetBytes,
                    QObject* parent = nullptr);
    ~PDFPageRenderer() override;
    Q_DISABLE_COPY(PDFPageRenderer)

    // The kept image of `key`, or null (the tile is then noted for requestNoted, unless its page could not be
    // drawn at all). The pointer is valid until control returns to the event loop.
    const QImage* tile(const PDFTileKey& key);
    // Hands the tiles noted since the last call to the thread, in place of what it had still to draw.
    void requestNoted();
    // Whether no tile of `page` could be drawn.
    bool isUndrawable(int page) const { return m_undrawablePages.contains(page); }
    // True while nothing is noted, queued or being drawn.
    bool isIdle() const;
    // The tiles waiting for the thread, not counting the one in hand. Unlike the other members, any thread may
    // ask, until the destructor has returned (the destructor empties the queue before it waits for the thread).
    std::size_t queuedTiles() const;
    // The bytes the kept tiles take.
    std::size_t keptBytes() const { return static_cast<std::size_t>(m_tiles.totalCost()) * 1024; }
    int keptTiles() const { return m_tiles.count(); }

signals:
    void tileReady(const PDFTileKey& key);
    void pageFailed(int page);

private slots:
    // On the interface thread: a tile the thread drew (a null image when it could not).
    void keep(const PDFTileKey& key, const QImage& image, bool complete);

signals:
    // From the thread to keep().
    void drawn(const PDFTileKey& key, const QImage& image, bool complete);

private:
    void run();

    const QString m_filePath;
    const BackendFactory m_makeBackend;

    // Interface thread only.
    QCache<PDFTileKey, QImage> m_tiles; // cost in KiB
    QVector<PDFTileKey> m_noted;
    QSet<PDFTileKey> m_notedSet;
    QSet<int> m_failedPages;
    QSet<int> m_undrawablePages; // pages of which no tile could be drawn

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<PDFTileKey> m_queue; // guarded by m_mutex
    bool m_drawing = false; // guarded by m_mutex
    int m_undelivered = 0; // tiles drawn whose keep() has not run yet; guarded by m_mutex
    QSet<PDFTileKey> m_inHand; // tiles taken from the queue whose keep() has not run yet; guarded by m_mutex
    bool m_stop = false; // guarded by m_mutex
    std::thread m_thread; // last: started when everything above exists
};

#endif // READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGERENDERER_H
