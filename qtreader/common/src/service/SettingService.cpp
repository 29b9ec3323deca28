/*
 * Wraps a borrowed QSettings so that each read or write of a key happens inside the current group.
 * The group is entered and left under one mutex for each access.
 */
#include "qtreader/common/src/service/SettingService.h"

#include <QMutexLocker>
#include <QSettings>

SettingService::SettingService(QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{ }

void SettingService::setGroup(const QString& group)
{
    QMutexLocker lock(&m_mutex);
    m_group = group;
}

QString SettingService::group() const
{
    QMutexLocker lock(&m_mutex);
    return m_group;
}

QVariant SettingService::value(const QString& key, const QVariant& defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    // The group is entered and left inside the lock, so no other call ever finds the QSettings
    // still inside a group.
    m_settings->beginGroup(m_group);
    QVariant result = m_settings->value(key, defaultValue);
    m_settings->endGroup();
    return result;
}

void SettingService::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->beginGroup(m_group);
    m_settings->setValue(key, value);
    m_settings->endGroup();
    // Written at once so that a crash right after a setter does not lose the value.
    m_settings->sync();
}
