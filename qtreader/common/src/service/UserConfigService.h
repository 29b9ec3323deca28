#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_USERCONFIGSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_USERCONFIGSERVICE_H

#include <memory>

#include <QMutex>
#include <QObject>
#include <QString>

class QSettings;
class SettingService;

// Per-user settings in "UserConfig.ini": one group per user id, holding the time stamps of the last
// synchronisations, the recently read books, the exit status and the default category.
//
// load() selects the user's group and fills a cache; getters read the cache, setters update it and write their
// key into the current group at once. Before load() reads and writes go to the file's general section.
// Thread-safety: every operation may be called from any thread; the cache is guarded by an internal mutex and
// the file accesses by the SettingService's.
// Ownership: owns its QSettings and SettingService; the program keeps one service for the whole process.
class UserConfigService : public QObject
{
    Q_OBJECT
public:
    explicit UserConfigService(const QString& iniFilePath, QObject* parent = nullptr);
    ~UserConfigService() override;

    // Makes `userId` the group of all later accesses and reads every key with its default: "bookLastTimes",
    // "categoryLastTimes" and "readPositionLastTime" as 64-bit numbers (0), "recentRead" as text (empty),
    // "userExitStatus" as bool (false), "DefaultCategoryId" as int (-1).
    void load(const QString& userId);

    bool userExitStatus() const;
    qint64 bookLastTimes() const;
    qint64 categoryLastTimes() const;
    int defaultCategoryId() const;
    QString recentRead() const;
    qint64 readPositionLastTime() const;

    // Time stamps are written as decimal text.
    void setBookLastTimes(qint64 times);
    void setCategoryLastTimes(qint64 times);
    void setReadPositionLastTime(qint64 times);
    void setRecentRead(const QString& recentRead);
    void setUserExitStatus(bool status);
    void setDefaultCategoryId(int categoryId);

private:
    const std::unique_ptr<QSettings> m_settings;
    const std::unique_ptr<SettingService> m_setting;
    mutable QMutex m_mutex;
    bool m_userExitStatus = false; // Guarded by m_mutex.
    qint64 m_bookLastTimes = 0; // Guarded by m_mutex.
    qint64 m_categoryLastTimes = 0; // Guarded by m_mutex.
    int m_defaultCategoryId = -1; // Guarded by m_mutex.
    QString m_recentRead; // Guarded by m_mutex.
    qint64 m_readPositionLastTime = 0; // Guarded by m_mutex.
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_USERCONFIGSERVICE_H
