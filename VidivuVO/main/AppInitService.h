#ifndef READCORE_VIDIVUVO_MAIN_APPINITSERVICE_H
#define READCORE_VIDIVUVO_MAIN_APPINITSERVICE_H

#include <QObject>
#include <QRunnable>

#include "VidivuVO/service/AppVersion.h"

class AppConfigService;

// The start-up task: loads the application settings (creating the data folders), rotates the log files and writes
// the messages into the new one, points
// the reader's tables at the one database file and creates the tables `config`, `user`, `book` and `Category`
// when they are missing.
//
// The main window calls run() directly, on the interface thread, before the main interface controller exists;
// no pool is involved although the class is a QRunnable.
// Thread-safety: interface thread only.
// Ownership: the settings object is borrowed and must outlive the task.
class AppInitService : public QObject, public QRunnable
{
    Q_OBJECT
public:
    // The version code of this build, handed to the settings load.
    static constexpr int kVersionCode = AppVersion::kCode;

    explicit AppInitService(AppConfigService* appConfig, QObject* parent = nullptr);
    Q_DISABLE_COPY(AppInitService)

    // In this order: the settings load, the log rotation and the log file, the tables; then initFinish().
    void run() override;

    // Rotates the log files of AppConfigService::logFilePath(): file 3 is deleted, file 2 becomes file 3 and the
    // plain file becomes file 2 (there is no file 1). A step whose file is missing is skipped; a rename that
    // fails is logged and leaves that file where it was.
    static void rotateLogFiles();

    // From now on every Qt message (qDebug, qWarning, ...) of any thread is also appended, one stamped line each,
    // to AppConfigService::logFilePath(0), opened at the first message; it still reaches the handler installed
    // before. A second call reopens that path (after a rotation). Without a writable file the messages only go to the
    // earlier handler.
    static void writeMessagesToLogFile();
    // Ends writeMessagesToLogFile(): closes the file and puts the earlier handler back.
    static void stopWritingLogFile();

signals:
    void initFinish();

private:
    AppConfigService* const m_appConfig;
};

#endif // READCORE_VIDIVUVO_MAIN_APPINITSERVICE_H
