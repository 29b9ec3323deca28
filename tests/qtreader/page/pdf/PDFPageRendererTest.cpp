#include "qtreader/src/page/pdf/PDFPageRenderer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/qtreader/page/pdf/TestPdfFiles.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kTile = PDFPageRenderer::kTileSize;

// What the render thread asked of the library, shared by the test and the backend it made.
struct DrawLog
{
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::vector<QRect> regions; // page, then the region's rectangle
    int wholePages = 0;
    // While set, the first region waits until released.
    bool holdFirst = false;
    bool firstStarted = false;
    bool released = false;
    std::condition_variable changed;

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// The real MuPDF backend, with each drawing logged (and the first one held when asked).
class LoggingBackend : public PdfBackend
{
public:
    explicit LoggingBackend(DrawLog* log)
        : m_real(createMuPdfBackend())
        , m_log(log)
    { }

    OpenResult open(const std::string& utf8Path) override { return m_real->open(utf8Path); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    bool pageCount(int* count) override { return m_real->pageCount(count); }
    bool outline(std::vector<PdfOutlineEntry>* entries) override { return m_real->outline(entries); }
    bool pageBounds(int pageIndex, PdfPageBounds* bounds) override { return m_real->pageBounds(pageIndex, bounds); }
    std::unique_ptr<PDFPage> render(int pageIndex, int dpi) override
    {
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            ++m_log->wholePages;
        }
        return m_real->render(pageIndex, dpi);
    }
    std::unique_ptr<PDFPage> renderRegion(int pageIndex, int dpi, int x, int y, int width, int height) override
    {
        {
            std::unique_lock<std::mutex> lock(m_log->mutex);
            m_log->threads.push_back(std::this_thread::get_id());
            m_log->regions.emplace_back(x, y, width, height);
            if (m_log->holdFirst && !m_log->firstStarted) {
                m_log->firstStarted = true;
                m_log->changed.notify_all();
                m_log->changed.wait(lock, [this]() { return m_log->released; });
            }
        }
        return m_real->renderRegion(pageIndex, dpi, x, y, width, height);
    }

private:
    const std::unique_ptr<PdfBackend> m_real;
    DrawLog* const m_log;
};

class PDFPageRendererTest : public ::testing::Test
{
protected:
    std::unique_ptr<PDFPageRenderer> makeRenderer(std::size_t budget = 64u * 1024u * 1024u)
    {
        const QString path = QString::fromStdString(m_folder.writeFile("letter.pdf", testpdf::letterPdf(false)));
        return std::make_unique<PDFPageRenderer>(
            path, [this]() { return std::make_unique<LoggingBackend>(&m_log); }, budget);
    }

    // Asks for `keys` as one paint would and waits until the thread is done with them.
    static void paintAndWait(PDFPageRenderer* renderer, const std::vector<PDFTileKey>& keys)
    {
        for (const PDFTileKey& key : keys) {
            static_cast<void>(renderer->tile(key));
        }
        renderer->requestNoted();
        ASSERT_TRUE(QTest::qWaitFor([renderer]() { return renderer->isIdle(); }, 10000));
    }

    TempFolder m_folder;
    DrawLog m_log;
};

// At a high resolution only the tiles asked for are drawn, each a part of the page no larger than a tile, on the
// renderer's own thread; a tile holds exactly that part of the page.
TEST_F(PDFPageRendererTest, OnlyTheTilesAskedForAreDrawnOnTheRenderThread)
{
    auto renderer = makeRenderer();
    QSignalSpy ready(renderer.get(), &PDFPageRenderer::tileReady);
    // At 576 dots per inch a Letter page is 4896 x 6336 pixels: 10 x 13 tiles. The rectangle of page 1 covers
    // x 576..2176 and y 4896..5696; tile (1, 9) lies inside it, tile (9, 12) in the white bottom right corner.
    const PDFTileKey inRectangle {1, 576, 1, 9};
    const PDFTileKey corner {1, 576, 9, 12};
    EXPECT_EQ(renderer->tile(inRectangle), nullptr);
    EXPECT_EQ(renderer->tile(corner), nullptr);
    renderer->requestNoted();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return renderer->isIdle(); }, 10000));

    EXPECT_EQ(ready.count(), 2);
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        EXPECT_EQ(m_log.wholePages, 0);
        ASSERT_EQ(m_log.regions.size(), 2u);
        EXPECT_EQ(m_log.regions[0], QRect(kTile, 9 * kTile, kTile, kTile));
        // The last column and row are cut at the page's edges.
        EXPECT_EQ(m_log.regions[1], QRect(9 * kTile, 12 * kTile, 4896 - 9 * kTile, 6336 - 12 * kTile));
        for (const std::thread::id& thread : m_log.threads) {
            EXPECT_NE(thread, std::this_thread::get_id());
        }
    }
    const QImage* green = renderer->tile(inRectangle);
    const QImage* white = renderer->tile(corner);
    ASSERT_NE(green, nullptr);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(green->size(), QSize(kTile, kTile));
    EXPECT_EQ(green->pixelColor(100, 400), QColor(0, 128, 0));
    EXPECT_EQ(white->size(), QSize(4896 - 9 * kTile, 6336 - 12 * kTile));
    EXPECT_EQ(white->pixelColor(10, 10), QColor(Qt::white));
    // Kept: asking again draws nothing.
    renderer->requestNoted();
    EXPECT_TRUE(renderer->isIdle());
}

// The kept tiles stay within the budget, the least recently used going first.
TEST_F(PDFPageRendererTest, KeptTilesStayWithinTheBudget)
{
    const std::size_t tileBytes = static_cast<std::size_t>(kTile) * kTile * 3;
    auto renderer = makeRenderer(3 * tileBytes + tileBytes / 2);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        paintAndWait(renderer.get(), {PDFTileKey {0, 576, 0, row}});
        EXPECT_LE(renderer->keptBytes(), 3 * tileBytes + tileBytes / 2);
    }
    EXPECT_EQ(renderer->keptTiles(), 3);
    EXPECT_NE(renderer->tile(PDFTileKey {0, 576, 0, 5}), nullptr);
    EXPECT_EQ(renderer->tile(PDFTileKey {0, 576, 0, 0}), nullptr);
}

// A new paint's tiles replace what was still waiting: after a scroll the thread draws what is in view now, not
// what was.
TEST_F(PDFPageRendererTest, ANewPaintReplacesTheTilesStillWaiting)
{
    m_log.holdFirst = true;
    auto renderer = makeRenderer();
    for (int row = 0; row < 4; ++row) {
        static_cast<void>(renderer->tile(PDFTileKey {0, 576, 0, row}));
    }
    renderer->requestNoted();
    {
        std::unique_lock<std::mutex> lock(m_log.mutex);
        ASSERT_TRUE(m_log.changed.wait_for(lock, std::chrono::seconds(10), [this]() { return m_log.firstStarted; }));
    }
    static_cast<void>(renderer->tile(PDFTileKey {2, 576, 3, 3}));
    renderer->requestNoted();
    m_log.release();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return renderer->isIdle(); }, 10000));
    std::lock_guard<std::mutex> lock(m_log.mutex);
    ASSERT_EQ(m_log.regions.size(), 2u);
    EXPECT_EQ(m_log.regions[0].topLeft(), QPoint(0, 0));
    EXPECT_EQ(m_log.regions[1].topLeft(), QPoint(3 * kTile, 3 * kTile));
}

// A paint while a tile is being drawn asks for it again (it is not kept yet): it is still drawn once.
TEST_F(PDFPageRendererTest, ATileBeingDrawnIsNotDrawnAgain)
{
    m_log.holdFirst = true;
    auto renderer = makeRenderer();
    const PDFTileKey first {0, 576, 0, 0};
    const PDFTileKey second {0, 576, 1, 0};
    static_cast<void>(renderer->tile(first));
    static_cast<void>(renderer->tile(second));
    renderer->requestNoted();
    {
        std::unique_lock<std::mutex> lock(m_log.mutex);
        ASSERT_TRUE(m_log.changed.wait_for(lock, std::chrono::seconds(10), [this]() { return m_log.firstStarted; }));
    }
    EXPECT_EQ(renderer->tile(first), nullptr);
    EXPECT_EQ(renderer->tile(second), nullptr);
    renderer->requestNoted();
    m_log.release();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return renderer->isIdle(); }, 10000));
    EXPECT_NE(renderer->tile(first), nullptr);
    EXPECT_NE(renderer->tile(second), nullptr);
    std::lock_guard<std::mutex> lock(m_log.mutex);
    EXPECT_EQ(m_log.regions.size(), 2u);
}

// The renderer can go while its thread is drawing: it waits for the tile in hand, and nothing is delivered to it
// afterwards; the tile still queued is not drawn.
TEST_F(PDFPageRendererTest, GoesAwayWhileATileIsBeingDrawn)
{
    m_log.holdFirst = true;
    auto renderer = makeRenderer();
    static_cast<void>(renderer->tile(PDFTileKey {0, 1152, 5, 5}));
    static_cast<void>(renderer->tile(PDFTileKey {0, 1152, 5, 6}));
    renderer->requestNoted();
    {
        std::unique_lock<std::mutex> lock(m_log.mutex);
        ASSERT_TRUE(m_log.changed.wait_for(lock, std::chrono::seconds(10), [this]() { return m_log.firstStarted; }));
    }
    ASSERT_EQ(renderer->queuedTiles(), 1u);
    // The tile in hand is let go only once the destructor has emptied the queue: let go earlier (a releaser that
    // merely slept a while, on a busy core), the thread would rightly draw the queued tile too.
    const PDFPageRenderer* going = renderer.get();
    std::thread releaser([this, going]() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (going->queuedTiles() != 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_log.release();
    });
    renderer.reset();
    releaser.join();
    QCoreApplication::processEvents();
    std::lock_guard<std::mutex> lock(m_log.mutex);
    EXPECT_EQ(m_log.regions.size(), 1u);
}

// A page drawn with parts missing, or a file the thread cannot open, is announced once per page and not drawn
// again; a tile beyond the page's edge is no failure.
TEST_F(PDFPageRendererTest, APageThatCannotBeDrawnIsAnnouncedOnce)
{
    {
        SCOPED_TRACE("not a PDF");
        const QString notes = QString::fromStdString(m_folder.writeFile("notes.pdf", "Shopping list: bread.\n"));
        PDFPageRenderer renderer(notes, []() { return createMuPdfBackend(); }, 16u * 1024u * 1024u);
        QSignalSpy failed(&renderer, &PDFPageRenderer::pageFailed);
        paintAndWait(&renderer, {PDFTileKey {0, 96, 0, 0}, PDFTileKey {0, 96, 1, 0}});
        paintAndWait(&renderer, {PDFTileKey {0, 96, 0, 0}});
        EXPECT_EQ(failed.count(), 1);
        EXPECT_TRUE(renderer.isUndrawable(0));
    }
    {
        SCOPED_TRACE("beyond the edge");
        PDFPageRenderer renderer(QString::fromStdString(m_folder.writeFile("l.pdf", testpdf::letterPdf(false))),
                                 []() { return createMuPdfBackend(); }, 16u * 1024u * 1024u);
        QSignalSpy failed(&renderer, &PDFPageRenderer::pageFailed);
        paintAndWait(&renderer, {PDFTileKey {0, 96, 5, 5}});
        EXPECT_EQ(failed.count(), 0);
        EXPECT_FALSE(renderer.isUndrawable(0));
    }
    const QString path = QString::fromStdString(m_folder.writeFile("cut.pdf", [] {
        const std::string whole = testpdf::manyPagesPdf(10);
        return whole.substr(0, whole.find("\n13 0 obj") + 1); // pages 6 to 10 are gone
    }()));
    PDFPageRenderer renderer(path, []() { return createMuPdfBackend(); }, 16u * 1024u * 1024u);
    QSignalSpy failed(&renderer, &PDFPageRenderer::pageFailed);
    for (int round = 0; round < 3; ++round) {
        paintAndWait(&renderer, {PDFTileKey {2, 96, 0, 0}, PDFTileKey {8, 96, 0, 0}, PDFTileKey {8, 96, 1, 1}});
    }
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toInt(), 8);
    EXPECT_NE(renderer.tile(PDFTileKey {2, 96, 0, 0}), nullptr);
}

} // namespace
