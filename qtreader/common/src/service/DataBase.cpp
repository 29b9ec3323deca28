/*
 * Provides the shared connection base for the table classes. open() asks the subclass for its
 * driver and path, records both under m_mutex, and adds a connection under the given name.
 * uniqueConnectionName() gives every call its own name, so concurrent operations never replace
 * each other's connection. The logging helpers write query errors and caught exceptions to debug
 * output. A separate process-wide reader database path is kept under its own mutex.
 */
#include "qtreader/common/src/service/DataBase.h"

#include <atomic>

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QThread>

namespace {

struct ReaderPath
{
    QMutex mutex;
    QString path; // Guarded by mutex.
};

ReaderPath& readerPath()
{
    static ReaderPath instance;
    return instance;
}

} // namespace

DataBase::DataBase(QObject* parent)
    : QObject(parent)
{ }

DataBase::~DataBase() = default;

QSqlDatabase DataBase::open(const QString& connectionName)
{
    // The virtual getters run outside the lock; only the recorded copies are guarded.
    const QString path = getDataBasePath();
    const QString driver = getDriverName();
    {
        QMutexLocker lock(&m_mutex);
        m_dataBasePath = path;
        m_driverName = driver;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, connectionName);
    database.setDatabaseName(path);
    // A failed open still returns the handle, closed, so the caller sees isOpen() false.
    if (!database.open()) {
        database.close();
    }
    return database;
}

QString DataBase::uniqueConnectionName(const QString& operation)
{
    // addDatabase() with a name in use replaces that connection, so two threads running the same operation
    // must never share a name.
    static std::atomic<quint64> counter {0};
    // Relaxed ordering is enough because only uniqueness matters. Together with the thread id,
    // names such as "Op_<thread>_7" never repeat within the process.
    const quint64 serial = counter.fetch_add(1, std::memory_order_relaxed);
    return operation + QLatin1Char('_') + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()))
        + QLatin1Char('_') + QString::number(serial);
}

void DataBase::logQueryError(const QSqlQuery& query)
{
    qDebug().noquote() << query.lastError().text() + QStringLiteral("    ");
}

void DataBase::logCaughtException(const QString& catchText, const char* what)
{
    // A null or empty message is logged as "Unknown exception".
    const bool hasText = what != nullptr && what[0] != '\0';
    qDebug().noquote() << catchText + (hasText ? QString::fromLocal8Bit(what) : QStringLiteral("Unknown exception"));
}

QString DataBase::readerDataBasePath()
{
    ReaderPath& reader = readerPath();
    QMutexLocker lock(&reader.mutex);
    return reader.path;
}

void DataBase::setReaderDataBasePath(const QString& path)
{
    ReaderPath& reader = readerPath();
    QMutexLocker lock(&reader.mutex);
    reader.path = path;
}
