/*
 * Keeps the server's state in one SQLite connection guarded by a FairMutex, with statements,
 * transactions and per-user change stamps on top of it. open prepares the file with owner-only
 * permissions, opens the connection and switches it to write-ahead logging. It then creates every
 * table, adds the columns an older database lacks and runs the statements that depend on them. run
 * takes the mutex and hands off to runLocked, which prepares, binds, steps and collects rows.
 * transaction holds the mutex from BEGIN IMMEDIATE to COMMIT or ROLLBACK, and stampedTransaction
 * draws the user's next stamp inside one; bindValue, columnValue and sqlText convert between
 * SqlValue and SQLite's types.
 */
#include "platform/server/ServerDatabase.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <variant>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The server's own tables. The account tables belong to the account endpoints (AccountEndpoints.cpp); they live
// here so that every table exists once the database is open.
const char* const kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS session ("
    " token TEXT PRIMARY KEY NOT NULL,"
    " userId TEXT NOT NULL,"
    " created INTEGER NOT NULL,"
    " lastUsed INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS account ("
    " uid INTEGER PRIMARY KEY AUTOINCREMENT,"
    " phone TEXT NOT NULL UNIQUE,"
    " countryCode TEXT NOT NULL DEFAULT '',"
    " nickName TEXT NOT NULL DEFAULT '',"
    " pwdSalt TEXT NOT NULL DEFAULT '',"
    " pwdHash TEXT NOT NULL DEFAULT '',"
    " invitationCode TEXT NOT NULL DEFAULT '',"
    " channel TEXT NOT NULL DEFAULT '',"
    " headImgUrl TEXT NOT NULL DEFAULT '',"
    " memberId INTEGER NOT NULL DEFAULT 0,"
    " expireTime TEXT NOT NULL DEFAULT '',"
    " totalSize INTEGER NOT NULL DEFAULT 0,"
    " usedSize INTEGER NOT NULL DEFAULT 0,"
    " created INTEGER NOT NULL,"
    " pwdIterations INTEGER NOT NULL DEFAULT 10000)",
    "CREATE TABLE IF NOT EXISTS category ("
    " categoryId INTEGER PRIMARY KEY AUTOINCREMENT,"
    " userId TEXT NOT NULL,"
    " parentId INTEGER NOT NULL DEFAULT -1,"
    " categoryName TEXT NOT NULL,"
    " createDate INTEGER NOT NULL,"
    " isDel INTEGER NOT NULL DEFAULT 0,"
    " updated INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tempToken ("
    " token TEXT PRIMARY KEY NOT NULL,"
    " expires INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS smsCode ("
    " phone TEXT PRIMARY KEY NOT NULL,"
    " code TEXT NOT NULL,"
    " expires INTEGER NOT NULL,"
    " failures INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS feedback ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " phone TEXT NOT NULL,"
    " problemDesc TEXT NOT NULL,"
    " uid TEXT,"
    " userName TEXT,"
    " created INTEGER NOT NULL,"
    " address TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS signIn ("
    " uid INTEGER NOT NULL,"
    " day TEXT NOT NULL,"
    " PRIMARY KEY (uid, day))",
    "CREATE TABLE IF NOT EXISTS weChatPage ("
    " ticket TEXT PRIMARY KEY NOT NULL,"
    " redirectUri TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " expires INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS changeStamp ("
    " userId TEXT PRIMARY KEY NOT NULL,"
    " last INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS usedSignature ("
    " sign TEXT PRIMARY KEY NOT NULL,"
    " expires INTEGER NOT NULL)",
    // Rows that requests anyone may send add are swept (and counted) through an index, so that a flood of them
    // never makes each later request scan them all while it holds the database.
    "CREATE INDEX IF NOT EXISTS usedSignatureByExpiry ON usedSignature (expires)",
    "CREATE TABLE IF NOT EXISTS loginFailure ("
    " key TEXT NOT NULL,"
    " at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS loginFailureOfKey ON loginFailure (key, at)",
    "CREATE INDEX IF NOT EXISTS loginFailureByAge ON loginFailure (at)",
    "CREATE TABLE IF NOT EXISTS codeFailure ("
    " phone TEXT NOT NULL,"
    " at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS codeFailureOfPhone ON codeFailure (phone, at)",
    "CREATE INDEX IF NOT EXISTS codeFailureByAge ON codeFailure (at)",
    "CREATE TABLE IF NOT EXISTS weChatCode ("
    " code TEXT PRIMARY KEY NOT NULL,"
    " expires INTEGER NOT NULL)",
};

// Lets every caller pass a null error pointer when it does not want the text.
void setError(std::string* error, const std::string& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

// index is 1-based, as SQLite's placeholders are, which is why runLocked passes i + 1.
bool bindValue(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    if (std::holds_alternative<std::int64_t>(value)) {
        return sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value)) == SQLITE_OK;
    }
    if (std::holds_alternative<double>(value)) {
        return sqlite3_bind_double(statement, index, std::get<double>(value)) == SQLITE_OK;
    }
    if (std::holds_alternative<std::string>(value)) {
        const std::string& text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the bytes when binding, so the string need not
        // outlive this call; the explicit size keeps embedded zero bytes.
        return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
            == SQLITE_OK;
    }
    // Only std::monostate reaches this point, and it binds SQL NULL.
    return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

SqlValue columnValue(sqlite3_stmt* statement, int column)
{
    // Dispatches on the storage class of this row's value, which may differ from row to row in the
    // same column.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return std::monostate();
    default: {
        // Text and blob values both land here; column_text is called before column_bytes, so the
        // byte count is that of the text just produced.
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        // A null text pointer becomes an empty string.
        return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
    }
    }
}

// Columns added after the first release: a database made before them gets them with their defaults.
const struct
{
    const char* table;
    const char* column;
    const char* definition;
} kAddedColumns[] = {
    {"session", "lastUsed", "ALTER TABLE session ADD COLUMN lastUsed INTEGER NOT NULL DEFAULT 0"},
    {"account", "pwdIterations", "ALTER TABLE account ADD COLUMN pwdIterations INTEGER NOT NULL DEFAULT 10000"},
    {"feedback", "address", "ALTER TABLE feedback ADD COLUMN address TEXT NOT NULL DEFAULT ''"},
};

// Run once the added columns are there: their indexes, then the change stamps of a database an older
// server left (categories stamped by its clock, no stamp per user) go on from each user's newest category change.
const char* const kAfterAddedColumns[] = {
    "CREATE INDEX IF NOT EXISTS feedbackOfAddress ON feedback (address, created)",
    "INSERT INTO changeStamp (userId, last) SELECT userId, max(updated) FROM category WHERE true GROUP BY userId "
    "ON CONFLICT(userId) DO UPDATE SET last = MAX(changeStamp.last, excluded.last)",
};

} // namespace

ServerDatabase::~ServerDatabase()
{
    // m_db is set only once sqlite3_open_v2 succeeded, so an object whose open failed has nothing
    // to close.
    if (m_db != nullptr) {
        sqlite3_close(m_db);
    }
}

bool ServerDatabase::open(const std::string& path, std::string* error)
{
    // Only a real file goes through the permission step; ":memory:" and an empty path have no
    // named file to create here.
    if (path != ":memory:" && !path.empty()) {
        // The file holds sessions and live verification codes: readable by its owner only, also when it exists
        // from before. SQLite gives its journals the same permissions.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // O_CREAT's mode applies only to a new file, so fchmod also narrows a file made earlier
        // with wider permissions.
        if (fd < 0 || ::fchmod(fd, 0600) != 0) {
            setError(error, "cannot open database " + path + ": " + std::strerror(errno));
            // The descriptor serves only to set permissions and is closed on every path; SQLite
            // opens the file itself below.
            if (fd >= 0) {
                ::close(fd);
            }
            return false;
        }
        ::close(fd);
    }
    {
        // m_db is guarded by m_mutex, so it is assigned under the lock like every other access.
        std::lock_guard<FairMutex> lock(m_mutex);
        sqlite3* db = nullptr;
        // SQLITE_OPEN_FULLMUTEX makes SQLite serialise calls on the connection as well.
        const int rc = sqlite3_open_v2(path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            setError(error, "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
            // sqlite3_open_v2 may return a handle even on failure; it is closed here, and closing
            // a null handle does nothing.
            sqlite3_close(db);
            return false;
        }
        m_db = db;
        // Waits up to 5000 ms for a lock that another connection to the same file holds, instead
        // of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
    }
    // A commit appends to the write-ahead log and syncs it once, instead of writing, syncing and removing a rollback
    // journal: writers hold the database a fraction as long. Every commit is still synced before it is acknowledged
    // (synchronous FULL). A database in memory keeps its own journal.
    if (!run("PRAGMA journal_mode = WAL", {}, nullptr, error)
        || !run("PRAGMA synchronous = FULL", {}, nullptr, error)) {
        return false;
    }
    // IF NOT EXISTS leaves an existing table as it is, old columns included; the next loop adds
    // the missing ones.
    for (const char* statement : kCreateTables) {
        if (!run(statement, {}, nullptr, error)) {
            return false;
        }
    }
    // Example: a database from before session.lastUsed gets no row from the probe, so its ALTER
    // runs and existing sessions read lastUsed 0, while a current database gets one row and
    // nothing runs.
    for (const auto& added : kAddedColumns) {
        std::vector<SqlRow> columns;
        if (!run(std::string("SELECT 1 FROM pragma_table_info('") + added.table + "') WHERE name = ?",
                 {std::string(added.column)}, &columns, error)
            || (columns.empty() && !run(added.definition, {}, nullptr, error))) {
            return false;
        }
    }
    // Runs after the added columns because the feedbackOfAddress index needs the address column.
    // The INSERT lifts each user's stamp to at least their newest category update: with categories
    // updated at most 5000, a stamp of 4000 becomes 5000 and a stamp of 6000 stays.
    for (const char* statement : kAfterAddedColumns) {
        if (!run(statement, {}, nullptr, error)) {
            return false;
        }
    }
    return true;
}

bool ServerDatabase::run(const std::string& sql, const std::vector<SqlValue>& values, std::vector<SqlRow>* rows,
                         std::string* error)
{
    // The mutex is held for the whole prepare, step and finalize, so statements from other threads
    // never interleave with this one.
    std::lock_guard<FairMutex> lock(m_mutex);
    return runLocked(sql, values, rows, error);
}

bool ServerDatabase::transaction(const std::function<bool()>& work, std::string* error)
{
    std::lock_guard<FairMutex> lock(m_mutex);
    // Already inside a transaction: work joins it without its own BEGIN, and its result is passed
    // back to the outer work; only the outermost call commits or rolls back.
    if (m_transactionDepth > 0) {
        ++m_transactionDepth;
        const bool ok = work();
        --m_transactionDepth;
        return ok;
    }
    // IMMEDIATE takes SQLite's write lock at once, so a transaction that reads before it writes
    // cannot fail later while upgrading its lock.
    if (!runLocked("BEGIN IMMEDIATE", {}, nullptr, error)) {
        return false;
    }
    ++m_transactionDepth;
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        --m_transactionDepth;
        static_cast<void>(runLocked("ROLLBACK", {}, nullptr, nullptr));
        throw;
    }
    --m_transactionDepth;
    // A failed COMMIT has already filled *error through runLocked; the rollback below then ends
    // the transaction.
    if (ok && runLocked("COMMIT", {}, nullptr, error)) {
        return true;
    }
    if (!ok) {
        setError(error, "the transaction was rolled back");
    }
    // Rollback errors go to a null pointer, so the message of the first failure is the one kept.
    static_cast<void>(runLocked("ROLLBACK", {}, nullptr, nullptr));
    return false;
}

bool ServerDatabase::stampedTransaction(const std::string& userId, std::int64_t now,
                                        const std::function<bool(std::int64_t stamp)>& write, std::int64_t* stamp,
                                        std::string* error)
{
    std::int64_t taken = 0;
    // Runs inside transaction, so taking the stamp and the write it serves commit or vanish
    // together.
    const bool ok = transaction(
        [&] {
            std::vector<SqlRow> rows;
            // Calls runLocked rather than run because transaction already holds m_mutex around
            // this lambda. With a last stamp of 1000, now 900 gives 1001 and now 2000 gives 2000;
            // a user without a row gets now, and RETURNING hands back the stored value.
            if (!runLocked("INSERT INTO changeStamp (userId, last) VALUES (?, ?) ON CONFLICT(userId) DO UPDATE SET "
                           "last = MAX(excluded.last, changeStamp.last + 1) RETURNING last",
                           {userId, now}, &rows, error)
                || rows.empty() || rows.front().empty()
                || !std::holds_alternative<std::int64_t>(rows.front().front())) {
                // An empty or non-integer result returns false, which rolls the transaction back.
                return false;
            }
            taken = std::get<std::int64_t>(rows.front().front());
            return write(taken);
        },
        error);
    // *stamp is set only after a commit, so a caller never sees a stamp that was rolled back.
    if (ok && stamp != nullptr) {
        *stamp = taken;
    }
    return ok;
}

bool ServerDatabase::runLocked(const std::string& sql, const std::vector<SqlValue>& values, std::vector<SqlRow>* rows,
                               std::string* error)
{
    // Fails when open was never called or did not succeed.
    if (m_db == nullptr) {
        setError(error, "database not open");
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in sql is compiled and the tail is discarded, so each call runs
    // exactly one statement.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        setError(error, std::string("prepare failed: ") + sqlite3_errmsg(m_db));
        return false;
    }
    bool ok = true;
    // Stops at the first failed bind; more values than placeholders fail, while placeholders left
    // without a value stay NULL.
    for (std::size_t i = 0; i < values.size() && ok; ++i) {
        ok = bindValue(statement, static_cast<int>(i) + 1, values[i]);
    }
    if (!ok) {
        setError(error, std::string("bind failed: ") + sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        return false;
    }
    int rc = SQLITE_ROW;
    // Steps to the end even when rows is null, so the statement always runs to completion; rows
    // gathered before a failing step stay appended.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (rows != nullptr) {
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            for (int column = 0; column < columns; ++column) {
                row.push_back(columnValue(statement, column));
            }
            rows->push_back(std::move(row));
        }
    }
    // SQLITE_DONE is the only success; a busy database after the timeout or a constraint violation
    // both end here.
    if (rc != SQLITE_DONE) {
        setError(error, std::string("step failed: ") + sqlite3_errmsg(m_db));
        ok = false;
    }
    sqlite3_finalize(statement);
    return ok;
}

std::string sqlText(const SqlValue& value)
{
    if (std::holds_alternative<std::string>(value)) {
        return std::get<std::string>(value);
    }
    if (std::holds_alternative<std::int64_t>(value)) {
        return std::to_string(std::get<std::int64_t>(value));
    }
    // A real goes through std::to_string with six decimals, so 1.5 becomes "1.500000".
    if (std::holds_alternative<double>(value)) {
        return std::to_string(std::get<double>(value));
    }
    // NULL gives the same text as an empty TEXT value.
    return std::string();
}
