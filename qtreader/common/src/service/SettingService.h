#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_SETTINGSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_SETTINGSERVICE_H

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// One group of an INI file: every settings class of the program reads and writes its keys through one of these.
//
// Each access opens the group, reads or writes one key and closes the group again, so the group never stays
// open between calls. A write is handed to the file at once (the INI layer writes it to a temporary name and
// renames it).
//
// Thread-safety: value() and setValue() may be called from any thread; they are serialised by an internal
// mutex. The QSettings must be reached only through this one SettingService while it is in use.
// Ownership: the QSettings is borrowed and must outlive this object.
class SettingService : public QObject
{
    Q_OBJECT
public:
    explicit SettingService(QSettings* settings, QObject* parent = nullptr);

    // The group used by the following accesses; empty means the file's general section.
    void setGroup(const QString& group);
    QString group() const;

    // The value of `key` in the current group, or `defaultValue` when the key is missing.
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;

    // Writes `key` = `value` into the current group and hands the file to the INI layer at once.
    void setValue(const QString& key, const QVariant& value);

private:
    QSettings* const m_settings;
    mutable QMutex m_mutex;
    QString m_group; // Guarded by m_mutex.
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_SETTINGSERVICE_H
