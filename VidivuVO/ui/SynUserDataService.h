#ifndef READCORE_VIDIVUVO_UI_SYNUSERDATASERVICE_H
#define READCORE_VIDIVUVO_UI_SYNUSERDATASERVICE_H

#include <functional>

#include <QMap>
#include <QObject>
#include <QString>

class AppConfigService;
class MainWindowHandler;
class UserConfigService;

// Starts the background tasks of one synchronisation step each on the controller's pool: the categories, the
// books, the reading positions, the recently read list and the user information. It only creates, connects and
// starts them (auto-deletion off); the controller's callbacks, run on the interface thread in the receiver's
// context, decide what follows.
//
// Every task started after setRunCheck() carries that check: once it answers false (a newer run, another user),
// the task's reply changes nothing and reports nothing.
// Thread-safety: interface thread only. Ownership: everything given is borrowed and outlives the service (the
// controller owns it); the tasks are deleted by their requests.
class SynUserDataService : public QObject
{
    Q_OBJECT
public:
    using Finished = std::function<void()>;
    using Failed = std::function<void(int code, const QString& message)>;

    SynUserDataService(AppConfigService* appConfig, UserConfigService* userConfig, MainWindowHandler* handler,
                       QObject* receiver);
    Q_DISABLE_COPY(SynUserDataService)

    void setRunCheck(std::function<bool()> isCurrent) { m_isCurrentRun = std::move(isCurrent); }

    // CategorySyncService for the current user.
    void synCategoryData(Finished finished, Failed failed);
    // BookSyncService for the current user.
    void synFileData(Finished finished, Failed failed);
    // BookReadPositionLoadService since the user's readPositionLastTime; `finished` owns the map it gets.
    void synReadPositionData(std::function<void(QMap<long long, long long>* positions)> finished, Failed failed);
    // BookRecentReadService on the handler's recently read list.
    void synRecentReadData(Finished finished, Failed failed);
    // UserInfoService for a logged-in user (its failure is not heard); nothing for the guest. `finished` runs in
    // the context of `receiver` (the service's receiver when null).
    void synUserInfoData(std::function<void(const QString& invitationLink)> finished, QObject* receiver = nullptr);

private:
    QObject* const m_receiver;
    AppConfigService* const m_appConfig;
    UserConfigService* const m_userConfig;
    MainWindowHandler* const m_handler;
    std::function<bool()> m_isCurrentRun;
};

#endif // READCORE_VIDIVUVO_UI_SYNUSERDATASERVICE_H
