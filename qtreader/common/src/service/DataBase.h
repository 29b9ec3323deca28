#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_DATABASE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_DATABASE_H

#include <exception>
#include <type_traits>
#include <utility>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The base of every SQLite table class: opening a named connection to the one database file and turning the
// rows of an executed query into entity objects.
//
// Every operation of a table class opens its own connection, runs its statements and removes the connection
// again (runOperation); nothing stays open between operations. Connection names are unique per call, so the
// same operation may run on several threads at once.
// Thread-safety: operations may run on any thread at once, each on its own connection; the path and driver
// of the last open are kept under an internal mutex.
// Ownership: queryToObject() returns a new object owned by the caller.
class DataBase : public QObject
{
    Q_OBJECT
public:
    explicit DataBase(QObject* parent = nullptr);
    ~DataBase() override;

    // The SQL driver name ("QSQLITE").
    virtual QString getDriverName() = 0;
    // The database file.
    virtual QString getDataBasePath() = 0;
    // Creates the class's table when it does not exist (and performs its schema upgrades).
    virtual void createTable() = 0;
    // A new entity built from the query's current row, owned by the caller; null when the class has none.
    virtual QObject* queryToObject(QSqlQuery& query) = 0;

    // Adds a connection named `connectionName` with the class's driver and database file and opens it. When the
    // open fails the handle is returned closed and nothing is logged (the caller's statements then fail).
    QSqlDatabase open(const QString& connectionName);

    // Executes the prepared and bound query; on success appends one queryToObject() per row, in row order, to
    // `list` and returns true. On failure writes the query's error text and four blanks to the debug stream,
    // leaves `list` unchanged and returns false. Rows whose object is not a T are skipped.
    template<class T>
    bool queryList(QSqlQuery& query, QList<T*>* list)
    {
        if (!query.exec()) {
            logQueryError(query);
            return false;
        }
        while (query.next()) {
            QObject* object = queryToObject(query);
            T* entity = dynamic_cast<T*>(object);
            if (entity == nullptr) {
                delete object;
                continue;
            }
            list->append(entity);
        }
        return true;
    }

    // Runs `body` (a list operation's transaction) and returns its result. An exception of any kind that
    // leaves it is caught: `catchText` followed by the exception's text ("Unknown exception" for one that is no
    // standard exception or has no text) goes to the debug stream, and the result is false.
    template<class Body>
    static bool catchAnyException(const QString& catchText, Body body)
    {
        try {
            return body();
        } catch (const std::exception& error) {
            logCaughtException(catchText, error.what());
        } catch (...) {
            logCaughtException(catchText, nullptr);
        }
        return false;
    }

    // Writes `catchText` followed by `what`, or by "Unknown exception" when `what` is null or empty.
    static void logCaughtException(const QString& catchText, const char* what);

    // The database file of the reader's tables (the highlight table): empty until start-up sets it to the one
    // database file (AppConfigService::databasePath()), so that every table lives in the same file. Any thread.
    static QString readerDataBasePath();
    static void setReaderDataBasePath(const QString& path);

protected:
    // A connection name unique to this call: the operation's name, the calling thread and a process-wide count.
    static QString uniqueConnectionName(const QString& operation);

    // Runs `work(database)` on a new connection named after `operation` and removes the connection afterwards;
    // returns what `work` returns. `work` must not keep the handle or any query beyond its own return.
    template<class Work>
    auto runOperation(const QString& operation, Work work) -> decltype(work(std::declval<QSqlDatabase&>()))
    {
        using Result = decltype(work(std::declval<QSqlDatabase&>()));
        const QString name = uniqueConnectionName(operation);
        if constexpr (std::is_void_v<Result>) {
            {
                QSqlDatabase database = open(name);
                work(database);
                database.close();
            }
            QSqlDatabase::removeDatabase(name);
        } else {
            Result result {};
            {
                QSqlDatabase database = open(name);
                result = work(database);
                database.close();
            }
            QSqlDatabase::removeDatabase(name);
            return result;
        }
    }

    // Writes the query's last error text followed by four blanks to the debug stream.
    static void logQueryError(const QSqlQuery& query);

private:
    QMutex m_mutex;
    QString m_dataBasePath; // Guarded by m_mutex.
    QString m_driverName; // Guarded by m_mutex.
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_DATABASE_H
