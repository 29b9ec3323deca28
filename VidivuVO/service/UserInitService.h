#ifndef READCORE_VIDIVUVO_SERVICE_USERINITSERVICE_H
#define READCORE_VIDIVUVO_SERVICE_USERINITSERVICE_H

#include <QObject>
#include <QRunnable>
#include <QString>

class UserConfigService;

// Restores the last user at start-up and after every login, registration or logout: the most recent row of the
// `user` table becomes the current user (the table being empty, the current user stays as it is). When that
// user's userExitStatus is set, the current user's id becomes the guest's "-1" (its other fields stay) and
// nothing is loaded; otherwise that user's categories and books are loaded into the in-memory library.
//
// Runs on a pool (auto-deletion stays on). The table and the library are read there; the current user is written
// on the interface thread (applyOnInterfaceThread), before initUserFinish() reaches a queued slot there.
// Ownership: the user configuration is borrowed and must outlive the run (the controller's lives with the
// process).
class UserInitService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // Construct on the interface thread: the current user's id is read here (it is kept when the table is empty).
    explicit UserInitService(UserConfigService* userConfig);

    void run() override;

signals:
    void initUserFinish();

private:
    UserConfigService* const m_userConfig;
    const QString m_currentUserId;
};

#endif // READCORE_VIDIVUVO_SERVICE_USERINITSERVICE_H
