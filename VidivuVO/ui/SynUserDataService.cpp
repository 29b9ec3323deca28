/*
 * Each syn*Data() method builds one background task from the controller's current user and the two
 * configs, and gives it the current run check. It then connects the task's result signals to the
 * caller's callbacks with m_receiver as context, so they run on the receiver's thread, and starts
 * the task on the controller's pool. The read-position task is the exception: its map is taken
 * over on the emitting thread and reaches the callback as a fresh copy in a queued call. The guest
 * user gets no user-information task at all.
 */
#include "VidivuVO/ui/SynUserDataService.h"

#include <memory>

#include <QDebug>
#include <QMetaObject>
#include <QThreadPool>

#include "VidivuVO/service/BookReadPositionLoadService.h"
#include "VidivuVO/service/BookRecentReadService.h"
#include "VidivuVO/service/BookSyncService.h"
#include "VidivuVO/service/CategorySyncService.h"
#include "VidivuVO/service/UserInfoService.h"
#include "VidivuVO/ui/MainWindowHandler.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/common/src/service/UserConfigService.h"

namespace {

// With auto-deletion off, QThreadPool does not delete the task when run() returns, so the object
// stays alive for the signals it emits and the connections that depend on it.
template<typename Task>
void startOn(QThreadPool* pool, Task* task)
{
    task->setAutoDelete(false);
    pool->start(task);
}

} // namespace

SynUserDataService::SynUserDataService(AppConfigService* appConfig, UserConfigService* userConfig,
                                       MainWindowHandler* handler, QObject* receiver)
    : m_receiver(receiver)
    , m_appConfig(appConfig)
    , m_userConfig(userConfig)
    , m_handler(handler)
{
    // Registers the map pointer type under this spelling so that it can travel through queued
    // connections.
    qRegisterMetaType<QMap<long long, long long>*>("QMap<long long,long long>*");
}

void SynUserDataService::synCategoryData(Finished finished, Failed failed)
{
    qDebug() << "LumivelMainUIService::synCategoryData ";
    auto* task = new CategorySyncService(m_userConfig, m_handler->currentUser());
    // The run check lets a task started for an older run or another user stay silent when its
    // reply comes.
    task->setRunCheck(m_isCurrentRun);
    connect(task, &CategorySyncService::syncCategoryFinish, m_receiver, std::move(finished));
    connect(task, &CategorySyncService::syncCategoryFail, m_receiver, std::move(failed));
    startOn(m_handler->threadPool(), task);
}

void SynUserDataService::synFileData(Finished finished, Failed failed)
{
    User* user = m_handler->currentUser();
    auto* task = new BookSyncService(m_userConfig, m_appConfig, user->userId, user->userToken);
    task->setRunCheck(m_isCurrentRun);
    connect(task, &BookSyncService::syncBookFinish, m_receiver, std::move(finished));
    connect(task, &BookSyncService::syncBookFail, m_receiver, std::move(failed));
    startOn(m_handler->threadPool(), task);
}

void SynUserDataService::synReadPositionData(std::function<void(QMap<long long, long long>*)> finished, Failed failed)
{
    auto* task = new BookReadPositionLoadService(m_userConfig->readPositionLastTime(),
                                                 m_handler->currentUser()->userToken, m_userConfig);
    task->setRunCheck(m_isCurrentRun);
    // The map is taken over where it is emitted and handed on in a queued call: a receiver that is gone before the
    // call runs frees it with the call. (The receiver waits for the replies in flight before it goes.)
    QObject* receiver = m_receiver;
    // The direct connection runs the lambda on the pool thread at the moment of emission. The map
    // is therefore owned at once, even if the receiver is already gone.
    connect(
        task, &BookReadPositionLoadService::success, task,
        [receiver, finished = std::move(finished)](QMap<long long, long long>* positions) {
            // The shared_ptr frees the emitted map when the last copy of the queued lambda goes.
            // That happens after `finished` has run, or when the call is dropped because the
            // receiver was destroyed.
            const std::shared_ptr<QMap<long long, long long>> owned(positions);
            // `finished` gets its own heap copy, and freeing that copy is up to it. Example: a map
            // of 3 positions is copied once, and the emitted original is freed by the shared_ptr.
            QMetaObject::invokeMethod(
                receiver, [finished, owned] { finished(new QMap<long long, long long>(*owned)); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // The failure takes the plain path: it is queued straight to the receiver with no ownership to
    // hand over.
    connect(task, &BookReadPositionLoadService::fail, m_receiver, std::move(failed));
    startOn(m_handler->threadPool(), task);
}

void SynUserDataService::synRecentReadData(Finished finished, Failed failed)
{
    auto* task
        = new BookRecentReadService(m_handler->recentReadList(), m_handler->currentUser()->userToken, m_userConfig);
    task->setRunCheck(m_isCurrentRun);
    connect(task, &BookRecentReadService::success, m_receiver, std::move(finished));
    connect(task, &BookRecentReadService::fail, m_receiver, std::move(failed));
    startOn(m_handler->threadPool(), task);
}

void SynUserDataService::synUserInfoData(std::function<void(const QString&)> finished, QObject* receiver)
{
    User* user = m_handler->currentUser();
    // A guest has no token to ask with, so no task is made and `finished` is not called.
    if (user->userId == User::NoneLoginUserId) {
        qDebug() << " Don't synUserInfo, user->userId == User::NoneLoginUserId ";
        return;
    }
    auto* task = new UserInfoService(&user->userToken);
    task->setRunCheck(m_isCurrentRun);
    // Without a receiver of its own, the callback runs in the service receiver's context. Only the
    // finish signal is connected, so a failure is silent.
    connect(task, &UserInfoService::userInfoFinish, receiver != nullptr ? receiver : m_receiver, std::move(finished));
    startOn(m_handler->threadPool(), task);
}
