/*
 * Caches one user's settings from an INI file and writes each change back through a
 * SettingService. load() picks the user's group and refreshes all six cached values. Getters only
 * read the cache under the mutex, and each setter updates the cache and writes its one key while
 * holding that same mutex. Accesses before load use the SettingService's initial empty group.
 */
#include "qtreader/common/src/service/UserConfigService.h"

#include <QMutexLocker>
#include <QSettings>

#include "qtreader/common/src/service/SettingService.h"

namespace {

// These are the stored INI key names. If one is renamed, values saved under the old name are no
// longer found and load() falls back to the default.
const char* const kBookLastTimes = "bookLastTimes";
const char* const kCategoryLastTimes = "categoryLastTimes";
const char* const kRecentRead = "recentRead";
const char* const kUserExitStatus = "userExitStatus";
const char* const kDefaultCategoryId = "DefaultCategoryId";
const char* const kReadPositionLastTime = "readPositionLastTime";

} // namespace

// m_settings is declared before m_setting, so it is built first and destroyed last around the
// SettingService that borrows it.
UserConfigService::UserConfigService(const QString& iniFilePath, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
    , m_setting(std::make_unique<SettingService>(m_settings.get()))
{ }

// Defined here because the header only forward-declares QSettings and SettingService, and
// unique_ptr needs the complete types to delete them.
UserConfigService::~UserConfigService() = default;

void UserConfigService::load(const QString& userId)
{
    // The lock is held through the group switch and all six reads, so no getter or setter sees
    // values of two different users mixed.
    QMutexLocker lock(&m_mutex);
    m_setting->setGroup(userId);
    // Time stamps are stored as decimal text, so the default is text too and toLongLong parses
    // either. Example: "12345" gives 12345, and text that is not a number gives 0.
    m_bookLastTimes = m_setting->value(kBookLastTimes, QStringLiteral("0")).toLongLong();
    m_categoryLastTimes = m_setting->value(kCategoryLastTimes, QStringLiteral("0")).toLongLong();
    m_recentRead = m_setting->value(kRecentRead, QString()).toString();
    m_userExitStatus = m_setting->value(kUserExitStatus, false).toBool();
    m_defaultCategoryId = m_setting->value(kDefaultCategoryId, -1).toInt();
    m_readPositionLastTime = m_setting->value(kReadPositionLastTime, QStringLiteral("0")).toLongLong();
}

bool UserConfigService::userExitStatus() const
{
    QMutexLocker lock(&m_mutex);
    return m_userExitStatus;
}

qint64 UserConfigService::bookLastTimes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bookLastTimes;
}

qint64 UserConfigService::categoryLastTimes() const
{
    QMutexLocker lock(&m_mutex);
    return m_categoryLastTimes;
}

int UserConfigService::defaultCategoryId() const
{
    QMutexLocker lock(&m_mutex);
    return m_defaultCategoryId;
}

QString UserConfigService::recentRead() const
{
    QMutexLocker lock(&m_mutex);
    return m_recentRead;
}

qint64 UserConfigService::readPositionLastTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_readPositionLastTime;
}

void UserConfigService::setBookLastTimes(qint64 times)
{
    // The cache and the file are updated under one lock, so concurrent setters leave both holding
    // the same last value.
    QMutexLocker lock(&m_mutex);
    m_bookLastTimes = times;
    m_setting->setValue(kBookLastTimes, QString::number(times));
}

void UserConfigService::setCategoryLastTimes(qint64 times)
{
    QMutexLocker lock(&m_mutex);
    m_categoryLastTimes = times;
    m_setting->setValue(kCategoryLastTimes, QString::number(times));
}

void UserConfigService::setReadPositionLastTime(qint64 times)
{
    QMutexLocker lock(&m_mutex);
    m_readPositionLastTime = times;
    m_setting->setValue(kReadPositionLastTime, QString::number(times));
}

void UserConfigService::setRecentRead(const QString& recentRead)
{
    QMutexLocker lock(&m_mutex);
    m_recentRead = recentRead;
    m_setting->setValue(kRecentRead, recentRead);
}

void UserConfigService::setUserExitStatus(bool status)
{
    QMutexLocker lock(&m_mutex);
    m_userExitStatus = status;
    m_setting->setValue(kUserExitStatus, status);
}

void UserConfigService::setDefaultCategoryId(int categoryId)
{
    QMutexLocker lock(&m_mutex);
    m_defaultCategoryId = categoryId;
    m_setting->setValue(kDefaultCategoryId, categoryId);
}
