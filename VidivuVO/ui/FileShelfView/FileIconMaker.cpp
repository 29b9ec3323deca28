/*
 * Builds shelf icons off the interface thread and stores each one in its item. A showing
 * (startReady) cancels the previous one and starts one Worker over the rows that need an icon, up
 * to the capacity. Later rows arrive through requestIcon: a zero-interval single-shot timer
 * gathers them into one flush, and that flush starts another worker. Results come back through
 * queued signals and are taken only from the worker serial recorded in m_pending. They then enter
 * m_kept with a rising use number, and evict() trims those entries, least recently used first. The
 * cancel flag is shared with the running workers and replaced for each showing; m_tally lets the
 * destructor wait for live workers.
 */
#include "VidivuVO/ui/FileShelfView/FileIconMaker.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <QPixmap>
#include <QThreadPool>
#include <QTimer>

#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "VidivuVO/ui/FileShelfView/Worker.h"
#include "qtreader/common/src/service/FileEntity.h"

FileIconMaker::FileIconMaker(QThreadPool* pool, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
    , m_requestTimer(new QTimer(this))
    , m_tally(std::make_shared<Worker::Tally>())
{
    // Registers the quint64 name for the worker serial that the queued readyOK connection carries
    // across threads.
    qRegisterMetaType<quint64>("quint64");
    m_requestTimer->setSingleShot(true);
    // Zero interval fires once control returns to the event loop, so every requestIcon from one
    // paint pass lands in a single flush.
    m_requestTimer->setInterval(0);
    connect(m_requestTimer, &QTimer::timeout, this, &FileIconMaker::flushRequests);
}

FileIconMaker::~FileIconMaker()
{
    // Running workers stop before their next icon; what they still send is dropped with this object. A
    // cancelled worker ends at once, so waiting for the last one is short; the bound keeps a pool full of other
    // long tasks from holding the window.
    m_cancelled->store(true);
    std::unique_lock<std::mutex> lock(m_tally->mutex);
    m_tally->gone.wait_for(lock, std::chrono::seconds(2), [this] { return m_tally->alive == 0; });
}

void FileIconMaker::setFontFamily(const QString& family)
{
    if (family != m_fontFamily) {
        m_fontFamily = family;
        // Resetting makes parts() rebuild them with the new family the next time a worker starts.
        m_parts.reset();
    }
}

void FileIconMaker::setIconCapacity(int capacity)
{
    // Never below 1; lowering the capacity trims kept icons at once.
    m_capacity = std::max(1, capacity);
    evict();
}

const std::shared_ptr<const ShelfIconParts>& FileIconMaker::parts()
{
    if (!m_parts) {
        m_parts = ShelfIconParts::make(m_fontFamily);
    }
    return m_parts;
}

void FileIconMaker::cancelWork()
{
    // The old flag is set for the workers that hold it, and a fresh one serves the next workers,
    // so cancelling one showing never stops the next. Cleared pending entries make late results
    // fail the lookup in resultReady.
    m_cancelled->store(true);
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_pending.clear();
    m_requested.clear();
}

bool FileIconMaker::needsIcon(qint64 bookId, ShelfIconRecipe* recipe)
{
    FileEntity* item = shelfItem(bookId);
    if (item == nullptr || m_pending.contains(bookId)) {
        return false;
    }
    *recipe = ShelfIconRecipe::of(*item, m_batchMode);
    auto kept = m_kept.find(bookId);
    // A kept icon counts only for the same item object, still loaded, with an unchanged recipe;
    // touching use marks it as the most recently used.
    if (kept != m_kept.end() && kept->item == item && item->coverLoaded && kept->recipe == *recipe) {
        kept->use = ++m_useCounter;
        return false;
    }
    return true;
}

void FileIconMaker::startReady(const QList<long long>& bookIds)
{
    cancelWork();
    QList<ShelfIconRecipe> recipes;
    // The rows at the top come first: they are the ones a fresh showing puts on screen.
    for (qint64 bookId : bookIds) {
        // Counts only rows that need an icon: with capacity 600, building stops at the 600th such
        // row and later rows wait for requestIcon.
        if (recipes.size() >= m_capacity) {
            break;
        }
        ShelfIconRecipe recipe;
        if (needsIcon(bookId, &recipe)) {
            recipes.append(recipe);
        }
    }
    startWorker(recipes);
}

void FileIconMaker::requestIcon(qint64 bookId)
{
    auto kept = m_kept.find(bookId);
    if (kept != m_kept.end()) {
        kept->use = ++m_useCounter;
        FileEntity* item = kept->item;
        // A kept entry whose item is gone or whose pixmap was dropped falls through to a new
        // request.
        if (item != nullptr && item->coverLoaded) {
            return;
        }
    }
    if (m_pending.contains(bookId)) {
        return;
    }
    m_requested.append(bookId);
    m_requestTimer->start();
}

void FileIconMaker::flushRequests()
{
    QList<ShelfIconRecipe> recipes;
    const QList<qint64> requested = m_requested;
    m_requested.clear();
    for (qint64 bookId : requested) {
        ShelfIconRecipe recipe;
        if (needsIcon(bookId, &recipe)) {
            recipes.append(recipe);
        }
    }
    startWorker(recipes);
}

void FileIconMaker::refreshIcon(qint64 bookId)
{
    FileEntity* item = shelfItem(bookId);
    if (item == nullptr) {
        return;
    }
    m_kept.remove(bookId);
    // startWorker overwrites the pending entry with a new serial, so a result for this id from an
    // older worker is ignored.
    startWorker({ShelfIconRecipe::of(*item, m_batchMode)});
}

void FileIconMaker::startWorker(const QList<ShelfIconRecipe>& recipes)
{
    if (recipes.isEmpty()) {
        return;
    }
    // Example: worker 5 builds A and B, then a refresh of A starts worker 6; A now waits for 6, so
    // worker 5's A is dropped while its B is taken.
    const quint64 serial = ++m_workerSerial;
    for (const ShelfIconRecipe& recipe : recipes) {
        m_pending.insert(recipe.bookId, Pending {recipe, serial});
    }
    auto* worker = new Worker(recipes, parts(), m_cancelled, serial, m_tally);
    // Queued, so the slots run on the interface thread, where items and hashes are touched.
    connect(worker, &Worker::readyOK, this, &FileIconMaker::resultReady, Qt::QueuedConnection);
    connect(worker, &Worker::finish, this, &FileIconMaker::workerFinished, Qt::QueuedConnection);
    // Counted before start, so isBuilding is true at once.
    ++m_runningWorkers;
    m_pool->start(worker);
}

void FileIconMaker::workerFinished()
{
    // Every started worker counts until its finish arrives, including the workers of a cancelled
    // showing.
    if (--m_runningWorkers == 0) {
        emit buildingFinished();
    }
}

void FileIconMaker::resultReady(qlonglong bookId, const QImage& icon, quint64 worker)
{
    auto pending = m_pending.find(bookId);
    if (pending == m_pending.end() || pending->worker != worker) {
        return; // an older showing's icon, or one a refresh has replaced
    }
    const ShelfIconRecipe recipe = pending->recipe;
    m_pending.erase(pending);
    FileEntity* item = shelfItem(bookId);
    if (item == nullptr) {
        return;
    }
    item->coverPixmap = QPixmap::fromImage(icon);
    // coverLoaded tells needsIcon and requestIcon that the picture is present.
    item->coverLoaded = true;
    Kept& kept = m_kept[bookId];
    kept.item = item;
    kept.recipe = recipe;
    kept.use = ++m_useCounter;
    // The new entry holds the highest use number, so this trim never drops it.
    evict();
    emit iconReady(bookId);
}

void FileIconMaker::evict()
{
    if (m_kept.size() <= m_capacity) {
        return;
    }
    // Down to three quarters at once, so that a long scroll does not sort on every icon.
    const int keep = std::max(1, m_capacity * 3 / 4);
    std::vector<std::pair<quint64, qint64>> uses;
    uses.reserve(m_kept.size());
    for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
        uses.emplace_back(it->use, it.key());
    }
    const auto cut = uses.begin() + (uses.size() - keep);
    // Pairs compare by use first, and use numbers are unique, so the least-used entries end up
    // before cut.
    std::nth_element(uses.begin(), cut, uses.end());
    for (auto it = uses.begin(); it != cut; ++it) {
        auto kept = m_kept.find(it->second);
        // The item may have been freed; its entry is erased all the same.
        FileEntity* item = kept->item;
        if (item != nullptr) {
            item->coverPixmap = QPixmap();
            item->coverLoaded = false;
        }
        m_kept.erase(kept);
    }
}

void FileIconMaker::clear()
{
    cancelWork();
    for (const Kept& kept : m_kept) {
        FileEntity* item = kept.item;
        if (item != nullptr) {
            item->coverPixmap = QPixmap();
            item->coverLoaded = false;
        }
    }
    m_kept.clear();
}
