#include "qtreader/src/page/ui/StressUIService.h"

#include <algorithm>
#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QStringList>

#include "qtreader/common/src/service/User.h"
#include "qtreader/src/service/bookservice/NoteClock.h"
#include "qtreader/src/service/bookservice/StressBatchSaveService.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/bookservice/StressLoadService.h"
#include "qtreader/src/service/bookservice/StressRealTimeSaveService.h"
#include "qtreader/src/service/bookservice/StressService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderAccountInfo.h"
#include "qtreader/src/service/text/ReaderHandler.h"

namespace {

constexpr qint64 kOneDay = 86400000;

// Holds the store's page mutex when it has one (page preparation may read the store meanwhile).
class StoreLock
{
public:
    explicit StoreLock(StressService* store)
        : m_mutex(store != nullptr ? store->pageMutex() : nullptr)
    {
        if (m_mutex != nullptr) {
            m_mutex->lock();
        }
    }
    ~StoreLock()
    {
        if (m_mutex != nullptr) {
            m_mutex->unlock();
        }
    }
    Q_DISABLE_COPY(StoreLock)

private:
    QMutex* const m_mutex;
};

// The records of one push of the rows not pushed yet (its children) and the list that names them.
class PushedRows : public QObject
{
public:
    explicit PushedRows(QObject* parent)
        : QObject(parent)
    { }
    QList<QPointer<Stress>> list;
};

// The pushes of marks running in this process, by mark ("user|book|start" -> how many). A push waits here until
// no push of any of its marks runs, so the note service takes the changes of a mark in the order they were made,
// whether one mark or a list goes out, and also after the tab that made them has closed. Interface thread only.
struct PushGate
{
    struct Waiting
    {
        QStringList keys;
        std::function<void()> start; // enters nothing itself; must have leaveGate(keys) called once it is answered
    };
    QHash<QString, int> running;
    QList<Waiting> waiting; // in the order they came
};

PushGate& pushGate()
{
    static PushGate gate;
    return gate;
}

QString markKey(const QString& userId, const QString& bookId, int64_t startNumber)
{
    return userId + QLatin1Char('|') + bookId + QLatin1Char('|') + QString::number(startNumber);
}

bool isFree(const QStringList& keys)
{
    const PushGate& gate = pushGate();
    return std::none_of(keys.cbegin(), keys.cend(), [&gate](const QString& key) { return gate.running.contains(key); });
}

void enterGate(const QStringList& keys)
{
    for (const QString& key : keys) {
        ++pushGate().running[key];
    }
}

// The push of `keys` was answered: the waiting pushes whose marks are all free start, oldest first.
void leaveGate(const QStringList& keys)
{
    PushGate& gate = pushGate();
    for (const QString& key : keys) {
        const auto found = gate.running.find(key);
        if (found != gate.running.end() && --found.value() <= 0) {
            gate.running.erase(found);
        }
    }
    for (int i = 0; i < gate.waiting.size();) {
        if (!isFree(gate.waiting.at(i).keys)) {
            ++i;
            continue;
        }
        const PushGate::Waiting next = gate.waiting.takeAt(i);
        enterGate(next.keys);
        next.start();
    }
}

// Has leaveGate(keys) called once the interface thread is back in its event loop.
void leaveGateLater(const QStringList& keys)
{
    QMetaObject::invokeMethod(
        qApp, [keys] { leaveGate(keys); }, Qt::QueuedConnection);
}

// Runs `start` now when no push of `keys` runs or waits, else once the pushes before it are answered.
void runWhenFree(const QStringList& keys, std::function<void()> start)
{
    PushGate& gate = pushGate();
    const bool behindWaiting
        = std::any_of(gate.waiting.cbegin(), gate.waiting.cend(), [&keys](const PushGate::Waiting& w) {
              return std::any_of(keys.cbegin(), keys.cend(), [&w](const QString& key) { return w.keys.contains(key); });
          });
    if (!behindWaiting && isFree(keys)) {
        enterGate(keys);
        start();
        return;
    }
    gate.waiting.append(PushGate::Waiting {keys, std::move(start)});
}

// Calls the result slot `member` (SLOT() form) of `receiver` with a mark, handing the mark as the slot declares it.
void invokeMarkSlot(QObject* receiver, const QByteArray& member, const QPointer<Stress>& mark, bool ok,
                    const QString& message)
{
    const QByteArray signature = QMetaObject::normalizedSignature(member.constData() + 1);
    const int index = receiver->metaObject()->indexOfMethod(signature.constData());
    if (index < 0) {
        qWarning().noquote() << "StressUIService no result slot " << signature;
        return;
    }
    const QMetaMethod method = receiver->metaObject()->method(index);
    if (method.parameterCount() != 3) {
        qWarning().noquote() << "StressUIService result slot takes three arguments: " << signature;
        return;
    }
    if (method.parameterTypes().first() == QByteArray("Stress*")) {
        method.invoke(receiver, Qt::DirectConnection, Q_ARG(Stress*, mark.data()), Q_ARG(bool, ok),
                      Q_ARG(QString, message));
    } else {
        method.invoke(receiver, Qt::DirectConnection, Q_ARG(QPointer<Stress>, mark), Q_ARG(bool, ok),
                      Q_ARG(QString, message));
    }
}

void showUploadBox(const QString& text)
{
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(StressUIService::tr("Upload note、bookmark"));
    box->setText(text);
    box->addButton(StressUIService::tr("submit"), QMessageBox::RejectRole);
    // Modal without blocking the caller: the answer needs nothing from it.
    box->show();
}

} // namespace

StressUIService::StressUIService(const QString& bookId, ReaderAccountInfo* account, StressService* store,
                                 ConfigCoreService* config, ReaderHandler* handler, CatalogService* catalog,
                                 QObject* parent)
    : QObject(parent)
    , m_tag(QStringLiteral("StressUIService "))
    , m_bookId(bookId)
    , m_account(account)
    , m_store(store)
    , m_config(config)
    , m_handler(handler)
    , m_catalog(catalog)
{
    qRegisterMetaType<QPointer<Stress>>("QPointer<Stress>");
    qRegisterMetaType<QList<QPointer<Stress>>*>("QList<QPointer<Stress> >*");
}

StressUIService::~StressUIService() = default;

bool StressUIService::isGuest() const
{
    return m_account == nullptr || m_account->userId == User::NoneLoginUserId;
}

void StressUIService::loadLocalStress()
{
    if (m_store.isNull() || m_account == nullptr) {
        return;
    }
    qDebug().noquote() << m_tag << "StressUIService::loadLocalStress"
                       << "loadLocalStress start";
    {
        StoreLock lock(m_store);
        m_store->loadStress(m_bookId, m_account->userId);
    }
    qDebug().noquote() << m_tag << "StressUIService::loadLocalStress"
                       << "loadLocalStress stop";
}

void StressUIService::loadUserStress()
{
    if (m_account == nullptr) {
        return;
    }
    qDebug().noquote() << m_tag << "StressUIService::loadUserStress"
                       << " load cloud stress start";
    qint64 since = m_config.isNull() ? 0 : m_config->getStressLastUpdateTimes(m_bookId);
    if (since > 0) {
        // Every fetch overlaps the previous one by a day, so a mark saved elsewhere near the last fetch is not
        // missed.
        since -= kOneDay;
    }
    auto* service = new StressLoadService(m_bookId, since, *m_account, m_store);
    connect(service, &StressLoadService::success, this, &StressUIService::stressLoadCloudFinish, Qt::QueuedConnection);
    connect(service, &StressLoadService::fail, this, &StressUIService::stressLoadCloudFail, Qt::QueuedConnection);
    service->load();
    qDebug().noquote() << m_tag << "StressUIService::loadUserStress"
                       << " load cloud stress load finish";
}

bool StressUIService::fileMarksUnderTheirChapters()
{
    if (m_store.isNull()) {
        return false;
    }
    // Only the lists change: the chapter follows from the mark's place at every opening, on every device. Writing
    // it as an edit would stamp the mark anew, and that stamp would win over an edit another device made before it
    // and pushes later.
    StoreLock lock(m_store);
    return m_store->fileMarksUnderTheirEntries();
}

void StressUIService::stressLoadCloudFinish(qlonglong lastUpdateTimes)
{
    qDebug().noquote() << m_tag << "StressUIService::stressLoadCloudFinish"
                       << " lastUpdateTimes : " << lastUpdateTimes;
    // An empty answer (-1) or one without a dated mark (0) leaves the watermark where it was.
    if (!m_config.isNull() && lastUpdateTimes > 0) {
        m_config->setStressLastUpdateTimes(m_bookId, lastUpdateTimes);
    }
    // A mark another device made before it knew the mark's chapter comes without one.
    fileMarksUnderTheirChapters();
    m_handler->repaintReader();
    m_handler->makeNoteLists();
    m_handler->makeBookMarkList();
    qDebug().noquote() << m_tag << "StressUIService::stressLoadCloudFinish"
                       << " makeNote  makeBookMarkList finish";
    pushNotPushed();
}

void StressUIService::pushNotPushed()
{
    if (isGuest()) {
        return;
    }
    pushRowsNotPushed(m_bookId, *m_account);
}

void StressUIService::pushRowsNotPushed(const QString& bookId, const ReaderAccountInfo& account)
{
    QList<Stress*> rows;
    StressDBService().loadStressesNoneUpload(bookId, account.userId, &rows);
    if (rows.isEmpty()) {
        return;
    }
    // The records and the list go with the push's answer, whoever is left to hear it, or with the application
    // object when the process ends first (a push still waiting for its answer, or for an earlier push of its marks).
    auto* rowsOfPush = new PushedRows(qApp);
    for (Stress* row : rows) {
        row->setParent(rowsOfPush);
        rowsOfPush->list.append(QPointer<Stress>(row));
    }
    pushListWhenFree(bookId, account, &rowsOfPush->list, [rowsOfPush](StressBatchSaveService* service) {
        QObject::connect(
            service, &StressBatchSaveService::finish, qApp,
            [rowsOfPush](QList<QPointer<Stress>>*, bool, QString) { delete rowsOfPush; }, Qt::QueuedConnection);
    });
}

void StressUIService::stressLoadCloudFail(QString message)
{
    qDebug().noquote() << m_tag << "StressUIService::stressLoadCloudFail"
                       << " message : " << message;
    m_handler->makeNoteLists();
    m_handler->makeBookMarkList();
    qDebug().noquote() << m_tag << "StressUIService::stressLoadCloudFail"
                       << " makeNote  makeBookMarkList finish";
}

QPointer<TextStress> StressUIService::addStressToMemory(const QPointer<Stress>& stress)
{
    if (m_store.isNull() || stress.isNull()) {
        return nullptr;
    }
    StoreLock lock(m_store);
    return m_store->addTextStress(stress);
}

QPointer<Stress> StressUIService::removeStressFromMemory(int64_t startNumber, bool bookMark)
{
    if (m_store.isNull()) {
        return nullptr;
    }
    StoreLock lock(m_store);
    const QPointer<TextStress> overlay
        = bookMark ? m_store->findBookMark(startNumber) : m_store->findTextStress(startNumber);
    if (overlay.isNull() || overlay->stress.isNull()) {
        return nullptr;
    }
    const QPointer<Stress> stress = overlay->stress;
    m_store->deleteStressFromMemory(stress);
    if (!stress.isNull()) {
        // No longer the overlay's: kept alive for the push and the panels that still name it.
        stress->setParent(this);
    }
    return stress;
}

bool StressUIService::isExistStress(const QPointer<Stress>& stress)
{
    if (m_store.isNull() || stress.isNull()) {
        return false;
    }
    return !m_store->findStressOfKind(stress->getStartNumber(), *stress).isNull();
}

void StressUIService::saveStress(const QPointer<Stress>& stress, const char* member, QObject* receiver)
{
    pushStress(stress, 0, member, receiver);
}

void StressUIService::updateStress(const QPointer<Stress>& stress, const char* member, QObject* receiver)
{
    if (!stress.isNull() && stress->deleted == 1 && !m_store.isNull()) {
        // A mark the note service answered deleted (another device's deletion) while a dialog or panel here still
        // had it open: this edit is the later change, so the mark lives again, on the page and in the service
        // (unless another mark has taken its place since).
        bool added = false;
        {
            StoreLock lock(m_store);
            if (m_store->findStressOfKind(stress->getStartNumber(), *stress).isNull()) {
                stress->deleted = 0;
                m_store->addTextStress(stress);
                added = true;
            }
        }
        if (added) {
            m_handler->repaintReader();
            m_handler->makeNoteLists();
            m_handler->makeBookMarkList();
        }
    }
    pushStress(stress, 1, member, receiver);
}

void StressUIService::deleteStress(int64_t startNumber, const char* member, QObject* receiver, bool bookMark)
{
    if (m_store.isNull()) {
        return;
    }
    const QPointer<TextStress> overlay
        = bookMark ? m_store->findBookMark(startNumber) : m_store->findTextStress(startNumber);
    if (overlay.isNull() || overlay->stress.isNull()) {
        return;
    }
    overlay->stress->deleted = 1;
    pushStress(overlay->stress, 1, member, receiver);
}

void StressUIService::stampChange(Stress* stress)
{
    // In the note service's time, and strictly later than the mark's previous stamp, so two changes in one
    // millisecond stay apart and a change is later than every state of the mark seen here.
    stress->times = NoteClock::stampAfter(stress->times);
    stress->upload = 0;
}

void StressUIService::pushStress(const QPointer<Stress>& stress, int mode, const char* member, QObject* receiver)
{
    if (stress.isNull() || m_account == nullptr) {
        return;
    }
    stampChange(stress.data());
    // On disk (upload 0) before anything else: the push may have to wait for another push of the mark, a list's
    // that takes many seconds say, and a tab closed or a process killed meanwhile must find the change in the table.
    StressDBService().saveOrUpdateStress(*stress);
    QList<ResultSlot> results;
    if (member != nullptr && receiver != nullptr) {
        results.append(ResultSlot {QByteArray(member), QPointer<QObject>(receiver)});
    }
    MarkPushes& pushes = m_pushes[qMakePair(stress->getStartNumber(), stress->isBookMark())];
    if (!pushes.running) {
        startPush(stress, mode, results);
        return;
    }
    // Waits for the running push of the same mark.
    if (pushes.waiting) {
        results = pushes.results + results;
    }
    pushes.waiting = true;
    pushes.mark = stress;
    pushes.mode = mode;
    pushes.results = results;
}

void StressUIService::startPush(const QPointer<Stress>& stress, int mode, const QList<ResultSlot>& results)
{
    const QPair<int64_t, bool> key(stress->getStartNumber(), stress->isBookMark());
    m_pushes[key].running = true;
    const QStringList keys {markKey(m_account->userId, m_bookId, key.first)};
    // A list push of the mark (a closing book's, say) may still run: this push waits for it.
    runWhenFree(keys, [self = QPointer<StressUIService>(this), stress, mode, results, keys, key] {
        if (self.isNull() || stress.isNull()) {
            // The tab or the mark has gone: the change is on disk with upload 0 for the next push of the book.
            leaveGateLater(keys);
            if (!self.isNull()) {
                QMetaObject::invokeMethod(
                    self.data(), [self, key] { self->pushAnswered(key); }, Qt::QueuedConnection);
            }
            return;
        }
        self->launchPush(stress, mode, results, keys);
    });
}

void StressUIService::launchPush(const QPointer<Stress>& stress, int mode, const QList<ResultSlot>& results,
                                 const QStringList& keys)
{
    const QPair<int64_t, bool> key(stress->getStartNumber(), stress->isBookMark());
    auto* service = new StressRealTimeSaveService(stress.data(), mode == 1, m_config, m_bookId, *m_account);
    for (const ResultSlot& slot : results) {
        QObject* receiver = slot.receiver.data();
        if (receiver == nullptr) {
            continue;
        }
        // The receiver is the context: an answer after it has gone (the tab closed) is dropped.
        connect(
            service, &StressRealTimeSaveService::finish, receiver,
            [receiver, member = slot.member](QPointer<Stress> mark, bool ok, QString message) {
                invokeMarkSlot(receiver, member, mark, ok, message);
            },
            Qt::QueuedConnection);
    }
    // After the result slots: the pushes waiting for this one start once it has been reported, whoever is left.
    connect(
        service, &StressRealTimeSaveService::finish, qApp, [keys] { leaveGate(keys); }, Qt::QueuedConnection);
    connect(
        service, &StressRealTimeSaveService::finish, this,
        [this, key](QPointer<Stress> mark, bool ok) {
            if (ok) {
                dropAnsweredDeletion(mark);
            }
            pushAnswered(key);
        },
        Qt::QueuedConnection);
    service->save();
}

void StressUIService::dropAnsweredDeletion(const QPointer<Stress>& mark)
{
    if (mark.isNull() || mark->deleted != 1 || m_store.isNull()) {
        return;
    }
    {
        StoreLock lock(m_store);
        // A deletion made here took the mark out of memory already; one the service answered (another device's,
        // later than the change pushed) finds it still shown.
        if (m_store->findStressOfKind(mark->getStartNumber(), *mark) != mark) {
            return;
        }
        m_store->deleteStressFromMemory(mark);
        if (!mark.isNull()) {
            mark->setParent(this); // no longer the overlay's; panels may still name it
        }
    }
    m_handler->repaintReader();
    m_handler->makeNoteLists();
    m_handler->makeBookMarkList();
}

void StressUIService::pushAnswered(const QPair<int64_t, bool>& mark)
{
    const auto found = m_pushes.find(mark);
    if (found == m_pushes.end()) {
        return;
    }
    const MarkPushes next = found.value();
    m_pushes.erase(found);
    if (next.waiting && !next.mark.isNull()) {
        startPush(next.mark, next.mode, next.results);
    }
}

void StressUIService::deleteLocalStress(int64_t startNumber)
{
    if (m_store.isNull()) {
        return;
    }
    const QPointer<TextStress> overlay = m_store->findTextStress(startNumber);
    if (!overlay.isNull() && !overlay->stress.isNull()) {
        m_store->deleteStress(overlay->stress);
    }
}

void StressUIService::saveLocalStress(const QPointer<Stress>& stress)
{
    if (!m_store.isNull()) {
        m_store->saveStress(stress);
    }
}

void StressUIService::updateLocalStress(const QPointer<Stress>& stress)
{
    if (!m_store.isNull()) {
        m_store->updateStress(stress);
    }
}

void StressUIService::updateLocalStressList(const QList<QPointer<Stress>>& list)
{
    if (!m_store.isNull()) {
        m_store->updateStressList(list);
    }
}

void StressUIService::uploadStressList(QList<QPointer<Stress>>* list, const char* member, QObject* receiver)
{
    if (list == nullptr || list->isEmpty() || m_account == nullptr) {
        return;
    }
    // Each mark of the list is a change made here: stamped, and on disk (upload 0) before the request leaves.
    StressDBService table;
    for (const QPointer<Stress>& stress : *list) {
        if (!stress.isNull()) {
            stampChange(stress.data());
            table.saveOrUpdateStress(*stress);
        }
    }
    QPointer<QObject> target(receiver);
    const QByteArray slot(member != nullptr ? member : "");
    // May run after this service has gone (the list waits for another push): nothing of it is used.
    pushListWhenFree(m_bookId, *m_account, list, [tag = m_tag, target, slot](StressBatchSaveService* service) {
        if (slot.isEmpty() || target.isNull()) {
            return;
        }
        QObject* const receiver = target.data();
        const QByteArray signature = QMetaObject::normalizedSignature(slot.constData() + 1);
        const int index = receiver->metaObject()->indexOfMethod(signature.constData());
        if (index < 0) {
            qWarning().noquote() << tag << "no result slot " << signature;
            return;
        }
        const QMetaMethod method = receiver->metaObject()->method(index);
        QObject::connect(
            service, &StressBatchSaveService::finish, receiver,
            [receiver, method](QList<QPointer<Stress>>* done, bool ok, QString message) {
                method.invoke(receiver, Qt::DirectConnection, Q_ARG(QList<QPointer<Stress>>*, done), Q_ARG(bool, ok),
                              Q_ARG(QString, message));
            },
            Qt::QueuedConnection);
    });
}

void StressUIService::pushListWhenFree(const QString& bookId, const ReaderAccountInfo& account,
                                       QList<QPointer<Stress>>* list,
                                       const std::function<void(StressBatchSaveService*)>& prepare)
{
    QStringList keys;
    for (const QPointer<Stress>& stress : *list) {
        if (!stress.isNull()) {
            keys.append(markKey(account.userId, bookId, stress->getStartNumber()));
        }
    }
    keys.removeDuplicates();
    runWhenFree(keys, [bookId, account, list, prepare, keys] {
        auto* service = new StressBatchSaveService(bookId, list, account);
        prepare(service);
        QObject::connect(
            service, &StressBatchSaveService::finish, qApp, [keys] { leaveGate(keys); }, Qt::QueuedConnection);
        service->save();
    });
}

void StressUIService::manualUploadStress() { }

void StressUIService::uploadStressSuccess()
{
    showUploadBox(tr("upload success"));
}

void StressUIService::uploadStressFail(QString message)
{
    showUploadBox(tr("upload fail") + QStringLiteral(": ") + message);
}

void StressUIService::stressSuccess() { }

void StressUIService::stressFail(QString message)
{
    qDebug().noquote() << m_tag << "stressFail : " << message;
}
