#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_READERPOSITIONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_READERPOSITIONSERVICE_H

#include <memory>

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "qtreader/common/src/service/User.h"

class QSettings;
class SettingService;

// The last reading position of every book of every logged-in user, in "ReaderPosition.ini": group "Position",
// key user id + "_" + book id, value a 64-bit text position number.
//
// The guest (and no user at all) never has positions: reading gives 0 and saving does nothing.
// Thread-safety: every operation may be called from any thread (internal mutex).
// Ownership: owns its QSettings and SettingService; the user is borrowed through a guarded pointer, so a
// deleted user reads as none.
class ReaderPositionService : public QObject
{
    Q_OBJECT
public:
    ReaderPositionService(const QString& iniFilePath, QObject* parent = nullptr);
    ~ReaderPositionService() override;

    // The user whose positions are read and written from now on.
    void setUser(User* user);

    // The stored position of the book for the current user; 0 without a user, for the guest or when none is stored.
    qint64 readPosition(qint64 bookId);

    // Stores the position at once; nothing without a user or for the guest.
    void savePosition(qint64 position, qint64 bookId);

private:
    // The key for the current user, or empty when positions are not kept for it. REQUIRES: m_mutex held.
    QString positionKey(qint64 bookId) const;

    const std::unique_ptr<QSettings> m_settings;
    const std::unique_ptr<SettingService> m_setting;
    mutable QMutex m_mutex;
    QPointer<User> m_user; // Guarded by m_mutex.
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_READERPOSITIONSERVICE_H
