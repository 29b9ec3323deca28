#ifndef READCORE_QTREADER_SRC_PAGE_UI_STRESSUISERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_STRESSUISERVICE_H

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextStress.h"

class CatalogService;
class ConfigCoreService;
class ReaderHandler;
class StressService;
struct ReaderAccountInfo;
class StressBatchSaveService;

// The marks of one open EPUB or TXT book between the user's actions and their three homes: the book's highlight
// store in memory (what the pages paint), the local highlight table, and the note service of a logged-in user.
//
// Loading: loadLocalStress fills the store from the table at opening; loadUserStress, once the contents are
// loaded, fetches what changed on the note service since the book's watermark (less a day of overlap), merges it,
// records the new watermark, files the marks that name no contents entry under the entry of their place
// (fileMarksUnderTheirChapters), has the reading area rebuild its mark panels, then pushes the book's rows not pushed
// yet (what the merge kept, a session killed before an answer); a failed fetch rebuilds the panels from the local
// marks alone.
//
// Pushing: saveStress, updateStress and deleteStress stamp the change (times: its moment; upload 0), write its row
// at once, whatever push runs or waits, and push one mark; the push task records the outcome in the table (upload 1
// with the service's id, or upload 0 so that the reading area's saveData sends it later) and then calls the
// receiver's result slot with the mark, the outcome and the error text; when the service answers with a deletion of
// the mark that it kept (later than the change pushed), the mark then leaves memory, the pages and panels. An edit of
// such a mark afterwards (a dialog still open on it) is the later change: updateStress brings it back. The pushes
// of one mark never overlap: a change made while a push of the same mark runs is pushed once that push is answered (the
// newest waiting change replaces an older waiting one), so the service and the table end with the newest change and one
// row and one mark, also when a create is followed by an edit before the first answer. uploadStressList stamps and
// writes each mark of the list before it pushes them together. Across the process, a push of a list and a push of one
// mark never overlap on a mark either (see pushListWhenFree). A result slot is given in SLOT() form; its mark parameter
// may be declared `Stress*` or `QPointer<Stress>`. The call is dropped when the receiver has gone (the tab closed
// before the answer).
//
// Ownership: a mark taken out of memory (removeStressFromMemory) becomes a child of this service, so that a push
// or a panel still holding it sees a live record until the book closes. The store, the handler, the configuration
// and the account record are borrowed and outlive the service.
// Thread-safety: interface thread only; changes of the store hold its page mutex.
class StressUIService : public QObject
{
    Q_OBJECT
public:
    StressUIService(const QString& bookId, ReaderAccountInfo* account, StressService* store, ConfigCoreService* config,
                    ReaderHandler* handler, CatalogService* catalog, QObject* parent = nullptr);
    ~StressUIService() override;
    Q_DISABLE_COPY(StressUIService)

    // Fills the store with the user's marks of the book from the local table.
    void loadLocalStress();
    // Fetches the marks that changed on the note service (see the class).
    void loadUserStress();
    // Files the book's highlights and translation marks that found no contents entry when they were made, loaded or
    // fetched (the contents were still being read) under the entry their start lies in (see
    // StressService::fileMarksUnderTheirEntries), in memory only: the mark is neither stamped nor written nor pushed
    // for it. Returns whether any mark moved, so that the lists are made again. Does nothing until the contents are
    // made and their entries' pages are laid out.
    bool fileMarksUnderTheirChapters();

    QPointer<TextStress> addStressToMemory(const QPointer<Stress>& stress);
    // The mark taken out of memory at `startNumber` (now this service's child); null when none was there. A
    // bookmark and another mark may share a start: `bookMark` chooses which.
    QPointer<Stress> removeStressFromMemory(int64_t startNumber, bool bookMark = false);
    bool isExistStress(const QPointer<Stress>& stress);

    void saveStress(const QPointer<Stress>& stress, const char* member, QObject* receiver);
    void updateStress(const QPointer<Stress>& stress, const char* member, QObject* receiver);
    // Marks the mark at `startNumber` (the bookmark there when `bookMark`) deleted and pushes that as an update;
    // nothing when there is none.
    void deleteStress(int64_t startNumber, const char* member, QObject* receiver, bool bookMark = false);

    void deleteLocalStress(int64_t startNumber);
    void saveLocalStress(const QPointer<Stress>& stress);
    void updateLocalStress(const QPointer<Stress>& stress);
    void updateLocalStressList(const QList<QPointer<Stress>>& list);
    // Pushes a list of marks; nothing for a null or empty list. `member` takes
    // (QList<QPointer<Stress> >*, bool, QString). The list goes out once no push of its marks runs (see
    // pushListWhenFree).
    void uploadStressList(QList<QPointer<Stress>>* list, const char* member, QObject* receiver);
    // Pushes `list` (non-empty; marks of `bookId` of the account's user) in one StressBatchSaveService once no push
    // of any of its marks runs in this process, a single push or a list, and holds back later pushes of those marks
    // until it is answered: the note service ends with the newest change of each mark. `prepare` gets the service
    // before it is started, to connect to its finish. The wait outlives the tab that asked (a closing book's push).
    // Interface thread only.
    static void pushListWhenFree(const QString& bookId, const ReaderAccountInfo& account, QList<QPointer<Stress>>* list,
                                 const std::function<void(StressBatchSaveService*)>& prepare);
    // Pushes the rows of `bookId` and the account's user not pushed yet (upload 0), if any, through
    // pushListWhenFree; the records go with the push's answer, whoever is left to hear it. Interface thread only.
    static void pushRowsNotPushed(const QString& bookId, const ReaderAccountInfo& account);

public slots:
    void manualUploadStress();
    void uploadStressSuccess();
    void uploadStressFail(QString message);
    void stressLoadCloudFinish(qlonglong lastUpdateTimes);
    void stressLoadCloudFail(QString message);
    void stressSuccess();
    void stressFail(QString message);

private:
    // A change made here: the mark's times becomes the moment of the change (later than its previous times) and
    // its upload 0, so that a fetch never undoes it with an older state.
    static void stampChange(Stress* stress);
    // Mode 0 pushes a new mark, 1 a changed (or deleted) one.
    void pushStress(const QPointer<Stress>& stress, int mode, const char* member, QObject* receiver);

    // A result slot (SLOT() form) and its receiver.
    struct ResultSlot
    {
        QByteArray member;
        QPointer<QObject> receiver;
    };
    // The pushes of one mark: at most one runs; the newest change waiting behind it replaces an older waiting one
    // (whose result slots then hear the newer push's result).
    struct MarkPushes
    {
        bool running = false;
        bool waiting = false;
        QPointer<Stress> mark; // the waiting change
        int mode = 0;
        QList<ResultSlot> results;
    };
    // Starts the push of `stress` now; its result goes to `results`, then the next change of the mark is pushed.
    void startPush(const QPointer<Stress>& stress, int mode, const QList<ResultSlot>& results);
    // Sends the push now (its marks `keys` entered in the process's gate); leaves the gate once answered.
    void launchPush(const QPointer<Stress>& stress, int mode, const QList<ResultSlot>& results,
                    const QStringList& keys);
    void pushAnswered(const QPair<int64_t, bool>& mark);
    // A push answered with a deletion of the mark that the service kept (another device's, later than the change
    // pushed): the mark leaves the store, so the pages and panels no longer show it, as after a new opening.
    void dropAnsweredDeletion(const QPointer<Stress>& mark);
    bool isGuest() const;
    // Pushes the book's rows not pushed yet (upload 0): changes the merge of a successful fetch has kept, among them
    // those of a session killed before the note service answered.
    void pushNotPushed();

    const QString m_tag;
    const QString m_bookId;
    ReaderAccountInfo* const m_account; // borrowed
    const QPointer<StressService> m_store;
    const QPointer<ConfigCoreService> m_config;
    ReaderHandler* const m_handler; // borrowed
    CatalogService* const m_catalog; // borrowed
    // Keyed by the mark's start number and whether it is a bookmark (its identity within the book and user: a
    // bookmark and a note may start at the same word); an entry lives while a push of the mark runs.
    QHash<QPair<int64_t, bool>, MarkPushes> m_pushes;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_STRESSUISERVICE_H
