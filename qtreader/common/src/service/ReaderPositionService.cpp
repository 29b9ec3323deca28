/*
 * Stores each logged-in user's reading position per book in one group of an INI file. Every read
 * and write first derives the key from the current user under the mutex, and it skips the file
 * when no key results.
 */
#include "qtreader/common/src/service/ReaderPositionService.h"

#include <QMutexLocker>
#include <QSettings>

#include "qtreader/common/src/service/SettingService.h"

// m_settings is declared before m_setting, so it is built first and the SettingService borrows a
// valid pointer.
ReaderPositionService::ReaderPositionService(const QString& iniFilePath, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
    , m_setting(std::make_unique<SettingService>(m_settings.get()))
{
    m_setting->setGroup(QStringLiteral("Position"));
}

ReaderPositionService::~ReaderPositionService() = default;

void ReaderPositionService::setUser(User* user)
{
    QMutexLocker lock(&m_mutex);
    m_user = user;
}

QString ReaderPositionService::positionKey(qint64 bookId) const
{
    if (m_user.isNull() || m_user->userId == User::NoneLoginUserId) {
        return QString();
    }
    // Example: userId "42" and book 7 give the key "42_7".
    return m_user->userId + QLatin1Char('_') + QString::number(bookId);
}

qint64 ReaderPositionService::readPosition(qint64 bookId)
{
    QMutexLocker lock(&m_mutex);
    const QString key = positionKey(bookId);
    if (key.isEmpty()) {
        return 0;
    }
    return m_setting->value(key, 0).toLongLong();
}

void ReaderPositionService::savePosition(qint64 position, qint64 bookId)
{
    QMutexLocker lock(&m_mutex);
    const QString key = positionKey(bookId);
    if (key.isEmpty()) {
        return;
    }
    m_setting->setValue(key, position);
}
