#include "VidivuVO/main/AppInitService.h"

#include <cstdio>
#include <mutex>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/CategoryDatabase.h"
#include "VidivuVO/service/UserDatabase.h"
#include "engine/qt/QTLogService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/ConfigDBService.h"
#include "qtreader/common/src/service/DataBase.h"

namespace {

// The open log file and the handler installed before; never destroyed, so that a message sent while the process
// ends finds them still there.
struct LogFileState
{
    std::mutex lock;
    QByteArray path;
    std::FILE* file = nullptr; // opened at the first message
    QtMessageHandler before = nullptr;
    bool installed = false;
};

LogFileState& logFileState()
{
    static auto* state = new LogFileState;
    return *state;
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "debug";
}

void writeToLogFile(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogFileState& state = logFileState();
    QtMessageHandler before = nullptr;
    // A message raised while this thread writes one goes only to the earlier handler, never into a second lock.
    static thread_local bool writing = false;
    if (!writing) {
        writing = true;
        std::lock_guard<std::mutex> guard(state.lock);
        before = state.before;
        if (state.file == nullptr && !state.path.isEmpty()) {
            state.file = std::fopen(state.path.constData(), "a");
            if (state.file == nullptr) {
                state.path.clear(); // not writable: not tried again for every message
            }
        }
        if (state.file != nullptr) {
            const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                + levelName(type) + ' ' + message.toUtf8() + '\n';
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), state.file);
            std::fflush(state.file);
        }
        writing = false;
    } else {
        before = state.before; // this thread holds the lock already
    }
    if (before != nullptr) {
        before(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

} // namespace

AppInitService::AppInitService(AppConfigService* appConfig, QObject* parent)
    : QObject(parent)
    , m_appConfig(appConfig)
{ }

void AppInitService::run()
{
    {
        QTLogService logService;
    }

    // The book table rewrites stored book paths when the storage location is chosen on the first start.
    BookDatabase books;
    m_appConfig->loadSettings(kVersionCode, &books);

    rotateLogFiles();
    writeMessagesToLogFile();

    // The highlight table is created when the first book opens; it lives in the same file as the others.
    DataBase::setReaderDataBasePath(AppConfigService::databasePath());

    ConfigDBService(AppConfigService::databasePath()).createTable();
    UserDatabase().createTable();
    BookDatabase().createTable();
    CategoryDatabase().createTable();

    emit initFinish();
}

void AppInitService::rotateLogFiles()
{
    const QString plain = AppConfigService::logFilePath(0);
    const QString second = AppConfigService::logFilePath(2);
    const QString third = AppConfigService::logFilePath(3);
    if (QFileInfo::exists(third) && !QFile::remove(third)) {
        qDebug().noquote() << "AppInitService::rotateLogFiles cannot remove " + third;
    }
    if (QFileInfo::exists(second) && !QFile::rename(second, third)) {
        qDebug().noquote() << "AppInitService::rotateLogFiles cannot rename " + second;
    }
    if (QFileInfo::exists(plain) && !QFile::rename(plain, second)) {
        qDebug().noquote() << "AppInitService::rotateLogFiles cannot rename " + plain;
    }
}

void AppInitService::writeMessagesToLogFile()
{
    const QByteArray path = QFile::encodeName(AppConfigService::logFilePath(0));
    LogFileState& state = logFileState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.file != nullptr) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    state.path = path;
    if (!state.installed) {
        state.before = qInstallMessageHandler(writeToLogFile);
        state.installed = true;
    }
}

void AppInitService::stopWritingLogFile()
{
    LogFileState& state = logFileState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.installed) {
        qInstallMessageHandler(state.before);
        state.installed = false;
        state.before = nullptr;
    }
    if (state.file != nullptr) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    state.path.clear();
}
