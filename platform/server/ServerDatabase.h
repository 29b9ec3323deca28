#ifndef READCORE_PLATFORM_SERVER_SERVERDATABASE_H
#define READCORE_PLATFORM_SERVER_SERVERDATABASE_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/server/FairMutex.h"

struct sqlite3;

// One value bound to, or read from, an SQL statement: NULL, a 64-bit integer, a real or a UTF-8 text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// The stand-in server's state in one SQLite database (a file, or ":memory:").
// Thread-safe: every public method takes m_mutex, so the server's worker threads may share one object; a
// transaction holds it from its BEGIN to its COMMIT, so no other thread's statement runs in between. Threads get
// the mutex in the order they asked for it: a long write in a series of short transactions lets every statement or
// transaction that was waiting run before its next transaction.
// Statements are always prepared and their values bound; no outside text is ever spliced into SQL.
//
// Change stamps: what a user's devices synchronise (books, categories, reading positions, recent reading) carries
// the time of its last change, and a sync asks for the rows stamped after the newest stamp the device has seen.
// A stamp is therefore taken inside the transaction that writes it, from a sequence per user that only grows
// (the clock in milliseconds, but always above the user's previous stamp): once a sync has seen a stamp, every
// change not yet written gets a larger one.
class ServerDatabase
{
public:
    ServerDatabase() = default;
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // Opens (creating when missing) the database at `path` and creates the server's own tables. A database file is
    // made readable and writable by its owner only (0600).
    // Returns false and fills *error when the file cannot be opened or the tables cannot be created.
    // REQUIRES: not open yet.
    [[nodiscard]] bool open(const std::string& path, std::string* error = nullptr);

    // Runs one statement with `values` bound to its "?" placeholders in order. When `rows` is given, every
    // result row is appended to it, one SqlValue per column. Returns false and fills *error on any SQLite
    // failure (the statement's changes are then whatever SQLite kept; use a transaction for more).
    // An INSERT that needs its new row id says "RETURNING id" and reads it from `rows`.
    [[nodiscard]] bool run(const std::string& sql, const std::vector<SqlValue>& values = {},
                           std::vector<SqlRow>* rows = nullptr, std::string* error = nullptr);

    // Runs `work` (which calls run() on this object) in one transaction: committed when it returns true, rolled
    // back when it returns false or a statement of the transaction itself fails. Returns whether it committed.
    // Inside another transaction of the same thread it simply runs as part of that one.
    [[nodiscard]] bool transaction(const std::function<bool()>& work, std::string* error = nullptr);

    // Runs `write` in one transaction with the next change stamp of `userId`: max(`now`, the user's last
    // stamp + 1), where `now` is the clock in milliseconds since the epoch. The stamp counts as used only when
    // `write` returns true and the transaction commits; *stamp receives it then.
    [[nodiscard]] bool stampedTransaction(const std::string& userId, std::int64_t now,
                                          const std::function<bool(std::int64_t stamp)>& write,
                                          std::int64_t* stamp = nullptr, std::string* error = nullptr);

private:
    bool runLocked(const std::string& sql, const std::vector<SqlValue>& values, std::vector<SqlRow>* rows,
                   std::string* error);

    FairMutex m_mutex;
    sqlite3* m_db = nullptr; // Guarded by m_mutex.
    int m_transactionDepth = 0; // Guarded by m_mutex.
};

// The text of a value: the text itself, an integer or real in decimal, "" for NULL.
std::string sqlText(const SqlValue& value);

#endif // READCORE_PLATFORM_SERVER_SERVERDATABASE_H
