#ifndef READCORE_VIDIVUVO_SERVICE_COPYUSERDATASERVICE_H
#define READCORE_VIDIVUVO_SERVICE_COPYUSERDATASERVICE_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class AppConfigService;
class QThreadPool;

// Moves the shelf's book files ("/reader/bp/") and covers and head pictures ("/reader/btp/") from the current
// storage location to a new folder, then makes that folder the storage location and removes the old "/reader" tree
// (with the book parse data and sounds, which are made again when needed) and the old "/xhtml.temp".
//
// No book is ever lost: every entry below the two folders is copied, whatever its name (also names without a dot
// and hidden ones, and files in sub-folders); each file is written under a temporary name, renamed into place and
// then read back and compared with its source by size and MD5 digest; a symbolic link is copied as the same link.
// The location is switched only when every entry arrived and was verified, and only then is anything removed. Any
// failure before that switches nothing and removes nothing; the copies already made stay in the new folder.
// Entries that are neither files, folders nor links (sockets, pipes, devices) are skipped and logged.
//
// A target is refused when it is not an existing folder, when its path holds "?" (the archive delimiter of stored
// book paths), or when it is the current location or lies inside it (compared as canonical paths, and by device
// and inode, which also sees a bind mount), or when it or its "/reader" is the current "/reader" or lies in it (a
// link back): copying a folder into itself and then removing the old tree would destroy the copies. The same holds
// for every entry: an entry whose target is the source itself, or a target folder in the old tree, stops the move,
// and the old tree is removed only while every copy is there, is another entry than its source and lies outside it.
//
// The four steps may be called one after the other on the caller's thread (they then emit directly), or start()
// runs them on a pool thread: the signals then reach receivers on the interface thread queued, and the switch of
// the location runs on the interface thread between the copies and the removal.
//
// Thread-safety: the steps use the settings holder's thread-safe getters; finishMove() and switchLocation() write
// the settings and belong to the interface thread. Ownership: the settings holder is borrowed and must outlive the
// move; after start() the object deletes itself when the move has ended.
class CopyUserDataService : public QObject
{
    Q_OBJECT
public:
    // Why a target folder is refused.
    enum class Refusal {
        None,
        Missing, // empty, or no folder at that path
        Delimiter, // the path holds "?"
        InsideCurrent, // the current storage location or a folder inside it, under any path
    };

    // The steps, in the order they run (the values stepFinished() reports).
    enum Step { CopyDataStep = 0, CopyBooksStep = 1, CopyCoversStep = 2, FinishMoveStep = 3 };

    CopyUserDataService(AppConfigService* config, const QString& newPath);
    ~CopyUserDataService() override;
    Q_DISABLE_COPY(CopyUserDataService)

    // Whether a move started with start() runs in this process (until the service has deleted itself). Books are
    // neither added nor downloaded meanwhile: they could land in the old tree after it was copied.
    static bool isMoveRunning();

    // Whether `target` may become the storage location instead of `current`.
    static Refusal checkTarget(const QString& current, const QString& target);

    // Checks the target against the current storage location, remembers that location as the source of the move
    // and emits init(1). False when the target is refused.
    bool copyData();
    // Copy and verify every entry below "/reader/bp/" and "/reader/btp/" of the source: init(count), then
    // progress(copied so far) after each entry. False at the first entry that cannot be copied or verified, and
    // when copyData() has not succeeded.
    bool copyBooks();
    bool copyCovers();
    // switchLocation(), then removeOldFiles(); emits result() with whether the removal succeeded and returns it.
    // False without switching or removing anything unless both copies succeeded.
    bool finishMove();

    // Makes the new path the storage location when both copies succeeded; false (nothing changed) otherwise.
    bool switchLocation();
    // Removes the source's "/reader" tree and its "/xhtml.temp" (whose removal is not checked); only after
    // switchLocation() succeeded. Entries that arrived in the two folders after they were copied are copied and
    // verified first; the tree stays when one of them cannot be. True when the tree is gone.
    bool removeOldFiles();

    // Runs the steps in order on `pool`, each only when the one before succeeded, and reports each through
    // stepFinished(); the object is deleted (on its own thread) once the last step has reported.
    void start(QThreadPool* pool);

    QString newPath() const { return m_newPath; }

signals:
    // How many entries the next copy step will copy.
    void init(int count);
    // Entries copied so far in that step.
    void progress(int copied);
    // Whether the old files were removed (emitted by finishMove before it returns).
    void result(bool removed);
    // A step has ended, successfully or not; no later step runs after a failure.
    void stepFinished(int step, bool ok);

private:
    // Copies the entries below `subFolder`; with `lateOnly` only those not copied yet, without init and progress.
    bool copyFolder(const QString& subFolder, bool lateOnly = false);
    void finishOnInterfaceThread(QThreadPool* pool);

    AppConfigService* const m_config;
    const QString m_newPath;
    // Set by copyData(): the storage location the files come from.
    QString m_source;
    bool m_dataChecked = false;
    bool m_booksCopied = false;
    bool m_coversCopied = false;
    bool m_switched = false;
    bool m_started = false;
    // Every entry copied and verified: (source, copy).
    QList<QPair<QString, QString>> m_copies;
};

#endif // READCORE_VIDIVUVO_SERVICE_COPYUSERDATASERVICE_H
