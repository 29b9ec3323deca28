#ifndef READCORE_PLATFORM_SERVER_SERVERDATABASE_H
#define READCORE_PLATFORM_SERVER_SERVERDATABASE_H

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

// One value bound to, or read from, an SQL statement: NULL, a 64-bit integer, a real or a UTF-8 text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// The stand-in server's state in one SQLite database (a file, or ":memory:").
// Thread-safe: every public method takes m_mutex, so the server's worker threads may share one object.
// Statements are always prepared and their values bound; no outside text is ever spliced into SQL.
class ServerDatabase
{
public:
    ServerDatabase() = default;
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // Opens (creating when missing) the database at `path` and creates the server's own tables.
    // Returns false and fills *error when the file cannot be opened or the tables cannot be created.
    // REQUIRES: not open yet.
    [[nodiscard]] bool open(const std::string& path, std::string* error = nullptr);

    // Runs one statement with `values` bound to its "?" placeholders in order. When `rows` is given, every
    // result row is appended to it, one SqlValue per column. Returns false and fills *error on any SQLite
    // failure (the statement's changes are then whatever SQLite kept; use a transaction for more).
    // An INSERT that needs its new row id says "RETURNING id" and reads it from `rows`.
    [[nodiscard]] bool run(const std::string& sql, const std::vector<SqlValue>& values = {},
                           std::vector<SqlRow>* rows = nullptr, std::string* error = nullptr);

private:
    std::mutex m_mutex;
    sqlite3* m_db = nullptr; // Guarded by m_mutex.
};

// The text of a value: the text itself, an integer or real in decimal, "" for NULL.
std::string sqlText(const SqlValue& value);

#endif // READCORE_PLATFORM_SERVER_SERVERDATABASE_H
