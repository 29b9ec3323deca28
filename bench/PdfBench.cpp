// Times the PDF reading area's drawing, page by page as it used to be and tile by tile as the render thread does
// it, and prints one JSON object per resolution:
//   open_ms            open, count, outline and every page's size (what the area does before its first paint)
//   whole_page_ms      one whole page drawn at the resolution (what every paint of a row used to cost on the
//                      interface thread), best of the rounds
//   whole_page_bytes   that page's image
//   view_tiles_ms      the tiles of one view drawn (on the render thread; the interface thread does not wait)
//   view_paint_ms      one paint of the view from kept tiles (what the interface thread does per paint)
//   scroll_step_ms     one paint after a 75-pixel scroll step from kept tiles
//   scroll_new_tiles_ms the tiles a step brings into view for the first time, drawn on the render thread
//   kept_bytes         the tiles of one view
// and at the end the process's peak resident size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>

#include "engine/foundation/text/Catalog.h"
#include "qtreader/src/page/pdf/PDFPageRenderer.h"
#include "qtreader/src/page/pdf/PDFService.h"
#include "qtreader/src/page/pdf/PdfBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct Tile
{
    int column;
    int row;
};

// The tiles of the page that a view of `width` x `height` at `top` (pixels from the page's top) shows.
std::vector<Tile> tilesInView(const QSize& page, int top, int width, int height)
{
    std::vector<Tile> tiles;
    const int size = PDFPageRenderer::kTileSize;
    const int left = std::max(0, (page.width() - width) / 2);
    const int right = std::min(page.width(), left + width) - 1;
    const int bottom = std::min(page.height(), top + height) - 1;
    for (int row = top / size; row <= bottom / size; ++row) {
        for (int column = left / size; column <= right / size; ++column) {
            tiles.push_back({column, row});
        }
    }
    return tiles;
}

QImage drawTile(PdfBackend& backend, int page, int dpi, const QSize& pageSize, const Tile& tile)
{
    const int size = PDFPageRenderer::kTileSize;
    const int x = tile.column * size;
    const int y = tile.row * size;
    const std::unique_ptr<PDFPage> part = backend.renderRegion(page, dpi, x, y, std::min(size, pageSize.width() - x),
                                                              std::min(size, pageSize.height() - y));
    if (!part) {
        return QImage();
    }
    return QImage(part->samples.data(), part->width, part->height, part->stride, QImage::Format_RGB888).copy();
}

// One paint of the view from kept tiles, as the page delegate does it.
void paintView(QImage* view, const std::vector<Tile>& tiles, const QHash<QPair<int, int>, QImage>& kept, int top)
{
    QPainter painter(view);
    painter.fillRect(view->rect(), Qt::white);
    const int size = PDFPageRenderer::kTileSize;
    for (const Tile& tile : tiles) {
        const auto it = kept.constFind(qMakePair(tile.column, tile.row));
        if (it != kept.constEnd()) {
            painter.drawImage(QPoint(tile.column * size, tile.row * size - top), *it);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int width = 1000;
    int height = 750;
    int rounds = 3;
    int page = 1;
    std::vector<int> resolutions = {144, 288, 576};
    bool tilesOnly = false; // leaves out the whole pages, so that the peak resident size is the tiles' own
    QString file;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--width") && i + 1 < args.size()) {
            width = args.at(++i).toInt();
        } else if (a == QLatin1String("--height") && i + 1 < args.size()) {
            height = args.at(++i).toInt();
        } else if (a == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = std::max(1, args.at(++i).toInt());
        } else if (a == QLatin1String("--page") && i + 1 < args.size()) {
            page = args.at(++i).toInt();
        } else if (a == QLatin1String("--tiles-only")) {
            tilesOnly = true;
        } else if (a == QLatin1String("--dpi") && i + 1 < args.size()) {
            resolutions = {args.at(++i).toInt()};
        } else {
            file = a;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: pdf_bench [--width W] [--height H] [--rounds N] [--page P] [--dpi D] "
                             "[--tiles-only] FILE.pdf\n");
        return 2;
    }

    const Clock::time_point openStart = Clock::now();
    PDFService service(file);
    service.open();
    const int pages = service.countPages();
    Catalog root;
    service.loadOutline(&root);
    for (int p = 0; p < pages; ++p) {
        static_cast<void>(service.pageSize(p));
    }
    const double openMs = msSince(openStart);
    if (pages <= page) {
        std::fprintf(stderr, "pdf_bench: %s has %d pages\n", qPrintable(file), pages);
        return 1;
    }

    const int step = 75;
    std::unique_ptr<PdfBackend> backend = createMuPdfBackend(64u * 1024u * 1024u);
    if (backend->open(file.toUtf8().toStdString()) != PdfBackend::OpenResult::Opened) {
        std::fprintf(stderr, "pdf_bench: cannot open %s\n", qPrintable(file));
        return 1;
    }
    for (const int dpi : resolutions) {
        while (service.getDpi() < dpi && service.getDpi() < PDFService::resolutions().back()) {
            service.zoomIn();
        }
        while (service.getDpi() > dpi && service.getDpi() > PDFService::resolutions().front()) {
            service.zoomOut();
        }
        const QSize pageSize = service.pageSize(page);

        double wholeMs = 1e30;
        std::size_t wholeBytes = 0;
        for (int round = 0; round < rounds && !tilesOnly; ++round) {
            const Clock::time_point start = Clock::now();
            const std::unique_ptr<PDFPage> whole = service.loadPDFPage(page);
            wholeMs = std::min(wholeMs, msSince(start));
            wholeBytes = whole ? whole->samples.size() : 0;
        }

        // A view about the page's top third, as a reader sees a zoomed page, its bottom edge just above a row of
        // tiles, so that the scroll step below brings new tiles into view.
        const int size = PDFPageRenderer::kTileSize;
        const int boundary = (pageSize.height() / 3 + height + size - 1) / size * size;
        const int top = std::max(0, std::min(pageSize.height() - height - step, boundary - height - 10));
        const std::vector<Tile> tiles = tilesInView(pageSize, top, width, height);
        QHash<QPair<int, int>, QImage> kept;
        double tilesMs = 1e30;
        for (int round = 0; round < rounds; ++round) {
            kept.clear();
            const Clock::time_point start = Clock::now();
            for (const Tile& tile : tiles) {
                kept.insert(qMakePair(tile.column, tile.row), drawTile(*backend, page, dpi, pageSize, tile));
            }
            tilesMs = std::min(tilesMs, msSince(start));
        }
        std::size_t keptBytes = 0;
        for (const QImage& image : qAsConst(kept)) {
            keptBytes += static_cast<std::size_t>(image.sizeInBytes());
        }

        QImage view(width, height, QImage::Format_RGB32);
        double paintMs = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            paintView(&view, tiles, kept, top);
            paintMs = std::min(paintMs, msSince(start));
        }

        // One step down: the tiles already kept are painted at once; those coming into view are drawn on the
        // render thread.
        const std::vector<Tile> stepped = tilesInView(pageSize, top + step, width, height);
        double newTilesMs = 0;
        {
            const Clock::time_point start = Clock::now();
            for (const Tile& tile : stepped) {
                const auto key = qMakePair(tile.column, tile.row);
                if (!kept.contains(key)) {
                    kept.insert(key, drawTile(*backend, page, dpi, pageSize, tile));
                }
            }
            newTilesMs = msSince(start);
        }
        double stepMs = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            paintView(&view, stepped, kept, top + step);
            stepMs = std::min(stepMs, msSince(start));
        }

        std::printf("{\"file\": \"%s\", \"page\": %d, \"dpi\": %d, \"page_px\": [%d, %d], \"view_px\": [%d, %d], "
                    "\"open_ms\": %.1f, \"whole_page_ms\": %.1f, \"whole_page_bytes\": %zu, \"view_tiles\": %zu, "
                    "\"view_tiles_ms\": %.1f, \"view_paint_ms\": %.2f, \"scroll_step_px\": %d, "
                    "\"scroll_step_ms\": %.2f, \"scroll_new_tiles_ms\": %.1f, \"kept_bytes\": %zu}\n",
                    qPrintable(file), page, dpi, pageSize.width(), pageSize.height(), width, height, openMs, wholeMs,
                    wholeBytes, tiles.size(), tilesMs, paintMs, step, stepMs, newTilesMs, keptBytes);
    }
    std::printf("{\"peak_resident_kib\": %ld}\n", peakResidentKib());
    return 0;
}
