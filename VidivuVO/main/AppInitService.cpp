#include "VidivuVO/main/AppInitService.h"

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
