/*
 * Points the reader's table classes at the SQLite driver and at the shared reader database path,
 * which is looked up again on each call.
 */
#include "qtreader/src/service/bookservice/AbstractReaderDatabase.h"

AbstractReaderDatabase::AbstractReaderDatabase(QObject* parent)
    : DataBase(parent)
{ }

AbstractReaderDatabase::~AbstractReaderDatabase() = default;

QString AbstractReaderDatabase::getDriverName()
{
    return QStringLiteral("QSQLITE");
}

QString AbstractReaderDatabase::getDataBasePath()
{
    return readerDataBasePath();
}
