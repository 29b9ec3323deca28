#ifndef READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILEICONMAKER_H
#define READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILEICONMAKER_H

#include <atomic>
#include <memory>

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "VidivuVO/ui/FileShelfView/FileShelfFileIcon.h"
#include "VidivuVO/ui/FileShelfView/Worker.h"

class FileEntity;
class QThreadPool;
class QTimer;
struct PageStyle;

// Builds the icons of the shown shelf items on the controller's pool and stores each finished one in its item.
//
// For each showing (startReady) the maker copies, on the interface thread, what every icon needs (ShelfIconRecipe)
// and starts one Worker over the rows in display order, which composes pictures only; the finished picture comes
// back here, where it becomes the item's coverPixmap (coverLoaded set) and iconReady is emitted. A newer showing
// cancels the older one's workers and drops their late results.
//
// Memory stays bounded: at most iconCapacity() items keep an icon; beyond it the icons built longest ago are
// dropped (their items show the default face again). A showing builds the first iconCapacity() rows at once;
// rows further down are built when the view paints them (requestIcon). An item whose icon is kept and whose recipe
// has not changed is not built again.
// Thread-safety: interface thread only; the workers report through queued signals.
// Ownership: the pool is borrowed and outlives the maker; running workers keep what they use alive.
class FileIconMaker : public QObject
{
    Q_OBJECT
public:
    // About 170 KB per icon: 600 icons are some 100 MB, a few dozen screens of a large window.
    static constexpr int kDefaultIconCapacity = 600;

    explicit FileIconMaker(QThreadPool* pool, QObject* parent = nullptr);
    ~FileIconMaker() override;
    Q_DISABLE_COPY(FileIconMaker)

    void setTheme(PageStyle* style) { m_theme = style; }
    PageStyle* theme() const { return m_theme; }
    void setBatchMode(bool batchMode) { m_batchMode = batchMode; }
    bool isBatchMode() const { return m_batchMode; }
    // The family of the suffix labels.
    void setFontFamily(const QString& family);
    void setIconCapacity(int capacity);
    int iconCapacity() const { return m_capacity; }

    // The view paints the item of `bookId`: an item without icon gets one soon (requests are gathered and built
    // together); an item with one keeps it longest.
    void requestIcon(qint64 bookId);
    // Builds the icon of one shown item again, whatever is kept.
    void refreshIcon(qint64 bookId);
    // Drops every kept icon and cancels all work: the items are about to be freed or replaced.
    void clear();
    // How many items keep an icon now.
    int keptIconCount() const { return m_kept.size(); }
    // True while a started worker has not reported its end.
    bool isBuilding() const { return m_runningWorkers > 0; }

public slots:
    // A new showing of the shelf with these rows (display order).
    void startReady(const QList<long long>& bookIds);
    // A worker's finished icon.
    void resultReady(qlonglong bookId, const QImage& icon, quint64 worker);

signals:
    void iconReady(qlonglong bookId);
    // Declared; never emitted.
    void isFinished();
    // Every worker started so far has ended.
    void buildingFinished();

private:
    struct Pending
    {
        ShelfIconRecipe recipe;
        // The worker that builds it: only its result is taken.
        quint64 worker = 0;
    };
    struct Kept
    {
        QPointer<FileEntity> item;
        ShelfIconRecipe recipe;
        quint64 use = 0;
    };

    // Queues a worker over `recipes` in the current showing; they become pending.
    void startWorker(const QList<ShelfIconRecipe>& recipes);
    // The recipe of a shown item that needs an icon built, or false when its kept icon still fits.
    bool needsIcon(qint64 bookId, ShelfIconRecipe* recipe);
    void cancelWork();
    void flushRequests();
    void workerFinished();
    // Drops the icons used longest ago until at most the capacity is kept.
    void evict();
    const std::shared_ptr<const ShelfIconParts>& parts();

    QThreadPool* const m_pool;
    PageStyle* m_theme = nullptr;
    bool m_batchMode = false;
    QString m_fontFamily;
    int m_capacity = kDefaultIconCapacity;
    std::shared_ptr<const ShelfIconParts> m_parts;
    // Numbers the workers; a result is taken only from the worker its item waits for.
    quint64 m_workerSerial = 0;
    // Set for every worker of the showing; replaced by a fresh flag for the next showing.
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    // Icons under way in this showing.
    QHash<qint64, Pending> m_pending;
    QHash<qint64, Kept> m_kept;
    quint64 m_useCounter = 0;
    QList<qint64> m_requested;
    QTimer* m_requestTimer = nullptr; // child
    int m_runningWorkers = 0;
    const std::shared_ptr<Worker::Tally> m_tally;
};

#endif // READCORE_VIDIVUVO_UI_FILESHELFVIEW_FILEICONMAKER_H
