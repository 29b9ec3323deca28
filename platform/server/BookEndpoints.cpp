/*
 * Serves the book API: it sets up its tables, then answers requests to add, move, rename, delete
 * and sync a user's books, to check and confirm uploads against a storage quota, and to save
 * reading positions and the latest read book. Each handler checks its parameters with strict
 * integer and text helpers and answers a malformed one with badParameter. Every write runs in a
 * stamped transaction, so the updateDate or lastSyncDate it sets carries the user's next change
 * stamp. The sync reads return rows stamped after the client's lastSyncDate, in stamp order. Book
 * rows are turned into JSON by bookJson in the kBookColumns layout, and storage figures come from
 * userStorageFigures.
 */
#include "platform/server/BookEndpoints.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"
#include "platform/server/StorageEndpoints.h"

namespace {

// Codes that failure() puts into statusCode, one for each kind of refusal these handlers make.
const int kStatusBadParameter = 903;
const int kStatusDatabase = 904;
const int kStatusNoBook = 920;
const int kStatusNotStored = 921;
const int kStatusNoCategory = 930;
const int kStatusNoSpace = 922;
// More books than this in one add-batch request are refused.
const int kMaxBooksPerBatch = 1000;

// The columns of a book row, in the order bookJson() reads them.
const char* const kBookColumns = "bookId, categoryId, bookName, author, source, fileType, bookPath, md5FileName, "
                                 "coverPath, coverIsUpload, isUpload, isDel, createDate, updateDate";

// Run in order by addTables. Books are never removed: isDel marks them deleted, so a sync can
// still report the deletion. The bookOfUser index matches the per-user lookups by updateDate that
// syncBooks makes. The changeStamp statements come last because they read the tables above. In
// SQLite, a SELECT that feeds an upsert needs a WHERE clause, even WHERE true, so that ON CONFLICT
// is not parsed as part of the SELECT.
const std::vector<std::string> kTables = {
    "CREATE TABLE IF NOT EXISTS book ("
    " bookId INTEGER PRIMARY KEY AUTOINCREMENT,"
    " userId TEXT NOT NULL,"
    " categoryId INTEGER NOT NULL,"
    " bookName TEXT NOT NULL,"
    " author TEXT NOT NULL DEFAULT '',"
    " source TEXT NOT NULL DEFAULT '',"
    " fileType INTEGER NOT NULL,"
    " bookPath TEXT NOT NULL,"
    " md5FileName TEXT NOT NULL,"
    " coverPath TEXT NOT NULL DEFAULT '',"
    " coverIsUpload INTEGER NOT NULL DEFAULT 0,"
    " isUpload INTEGER NOT NULL DEFAULT 0,"
    " fileSize INTEGER NOT NULL DEFAULT 0,"
    " isDel INTEGER NOT NULL DEFAULT 0,"
    " createDate INTEGER NOT NULL,"
    " updateDate INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS bookOfUser ON book (userId, updateDate)",
    "CREATE TABLE IF NOT EXISTS systemBook ("
    " bookId INTEGER PRIMARY KEY AUTOINCREMENT,"
    " bookName TEXT NOT NULL,"
    " author TEXT NOT NULL DEFAULT '',"
    " fileType INTEGER NOT NULL,"
    " bookPath TEXT NOT NULL,"
    " md5FileName TEXT NOT NULL,"
    " isUpload INTEGER NOT NULL DEFAULT 1,"
    " isDel INTEGER NOT NULL DEFAULT 0,"
    " updateDate INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS readPosition ("
    " userId TEXT NOT NULL,"
    " bookId INTEGER NOT NULL,"
    " pageIndex INTEGER NOT NULL,"
    " lastSyncDate INTEGER NOT NULL,"
    " PRIMARY KEY (userId, bookId))",
    "CREATE TABLE IF NOT EXISTS readRecord ("
    " userId TEXT NOT NULL,"
    " bookId INTEGER NOT NULL,"
    " readDate INTEGER NOT NULL,"
    " PRIMARY KEY (userId, bookId))",
    "CREATE TABLE IF NOT EXISTS storageQuota ("
    " userId TEXT PRIMARY KEY NOT NULL,"
    " totalSize INTEGER NOT NULL)",
    // A database of an older server carries changes stamped by its clock and no stamp per user: the stamps go on
    // from each user's newest change, whatever the clock says now (and a later start changes nothing).
    "INSERT INTO changeStamp (userId, last) SELECT userId, max(updateDate) FROM book WHERE true GROUP BY userId "
    "ON CONFLICT(userId) DO UPDATE SET last = MAX(changeStamp.last, excluded.last)",
    "INSERT INTO changeStamp (userId, last) SELECT userId, max(lastSyncDate) FROM readPosition WHERE true GROUP BY "
    "userId ON CONFLICT(userId) DO UPDATE SET last = MAX(changeStamp.last, excluded.last)",
    "INSERT INTO changeStamp (userId, last) SELECT userId, max(readDate) FROM readRecord WHERE true GROUP BY userId "
    "ON CONFLICT(userId) DO UPDATE SET last = MAX(changeStamp.last, excluded.last)",
};

// One user's storage in bytes, as filled in by storageFigures and sent by figuresJson.
struct StorageFigures
{
    std::int64_t totalSize = 0;
    std::int64_t usedSize = 0;
    // Never negative once storageFigures fills it: total 100 and used 130 give 0, not -30.
    std::int64_t freeSize = 0;
};

// Runs `write` in one transaction with the user's next change stamp (see ServerDatabase): a sync stores the
// latest stamp it saw and later asks for what changed after it, so a stamp must never be taken before the write
// that carries it holds the database.
bool stamped(LumivelServer& server, const std::string& userId, const std::function<bool(std::int64_t)>& write)
{
    return server.database().stampedTransaction(userId, server.nowMilliseconds(), write);
}

// A refusal reply: the status code plus a Latin-1 message, with data left at its default.
ApiReply failure(int code, const char* message)
{
    ApiReply reply;
    reply.statusCode = code;
    reply.msg = QString::fromLatin1(message);
    return reply;
}

// The message names the parameter, so the client can see which key was missing or had the wrong
// type.
ApiReply badParameter(const char* key)
{
    ApiReply reply = failure(kStatusBadParameter, "");
    reply.msg = QStringLiteral("parameter missing or malformed: ") + QLatin1String(key);
    return reply;
}

ApiReply databaseFailure()
{
    return failure(kStatusDatabase, "the server could not store or read the data");
}

// statusCode keeps ApiReply's default. An Undefined data is what handlers with nothing to return
// send.
ApiReply success(const QJsonValue& data = QJsonValue(QJsonValue::Undefined))
{
    ApiReply reply;
    reply.data = data;
    return reply;
}

// Integers pass as they are, and a double is cut toward zero (7.9 gives 7). Any other value, such
// as NULL or text, reads as 0.
std::int64_t integerOf(const SqlValue& value)
{
    if (std::holds_alternative<std::int64_t>(value)) {
        return std::get<std::int64_t>(value);
    }
    if (std::holds_alternative<double>(value)) {
        return static_cast<std::int64_t>(std::get<double>(value));
    }
    return 0;
}

// Text of a column as a QString, through sqlText.
QString textOf(const SqlValue& value)
{
    return QString::fromStdString(sqlText(value));
}

// A whole number written as decimal text (an optional "-" and digits), or a JSON number without a fraction.
std::optional<std::int64_t> integerValue(const QJsonValue& value)
{
    // Whole doubles below 9.0e15 in size are taken, since a double holds every integer up to 2^53
    // exactly: 3.0 gives 3, while 2.5 or 1e16 give nothing.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::floor(number) == number && std::fabs(number) < 9.0e15) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    // Booleans, null, arrays, objects and a missing key are all refused.
    if (!value.isString()) {
        return std::nullopt;
    }
    bool ok = false;
    const QString text = value.toString();
    const qlonglong number = text.toLongLong(&ok);
    // toLongLong would accept "+7" and surrounding spaces, which are refused here: "-7" gives -7,
    // but " 7", "+7" and "" give nothing.
    if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

// A missing key reads as an undefined value, which integerValue refuses.
std::optional<std::int64_t> integerParam(const ApiRequest& request, const char* key)
{
    return integerValue(request.param.value(QLatin1String(key)));
}

// Only a JSON string is taken. A number is refused even when it looks like text.
std::optional<QString> textParam(const ApiRequest& request, const char* key)
{
    const QJsonValue value = request.param.value(QLatin1String(key));
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// "3,9" -> {3, 9}; nothing for an empty list or any part that is not a whole number.
std::optional<std::vector<std::int64_t>> idList(const ApiRequest& request, const char* key)
{
    // An absent or empty parameter is refused, so a list that gets through always has at least one
    // id. Callers rely on this, because placeholders(0) would leave "IN ()".
    const std::optional<QString> text = textParam(request, key);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::int64_t> ids;
    // Each part must pass integerValue: "3,,9" or "3, 9" fail on the empty or spaced part.
    // Duplicates such as "3,3" are kept, which does no harm in an IN list.
    for (const QString& part : text->split(QLatin1Char(','))) {
        const std::optional<std::int64_t> id = integerValue(QJsonValue(part));
        if (!id) {
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
}

// "?, ?, ?" for `count` values.
std::string placeholders(std::size_t count)
{
    // placeholders(3) gives "?, ?, ?". The caller binds exactly that many values after the ones
    // that come before.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "?" : ", ?";
    }
    return text;
}

bool storageFigures(LumivelServer& server, const std::string& userId, StorageFigures* figures)
{
    // Fills totalSize and usedSize through userStorageFigures, then derives freeSize from them.
    if (!userStorageFigures(server, userId, &figures->totalSize, &figures->usedSize)) {
        return false;
    }
    // Clamped at zero, because the quota can be set below what is already used.
    figures->freeSize = std::max<std::int64_t>(0, figures->totalSize - figures->usedSize);
    return true;
}

QJsonObject figuresJson(const StorageFigures& figures)
{
    // The three sizes as JSON numbers, in the shape that confirm and deleteBooks reply with.
    return QJsonObject {{QStringLiteral("totalSize"), static_cast<qint64>(figures.totalSize)},
                        {QStringLiteral("freeSize"), static_cast<qint64>(figures.freeSize)},
                        {QStringLiteral("usedSize"), static_cast<qint64>(figures.usedSize)}};
}

// A book row of the columns kBookColumns.
QJsonObject bookJson(const LumivelServer& server, const SqlRow& row)
{
    // Column indexes follow kBookColumns: 8 is coverPath and 9 is coverIsUpload. systemBooks pads
    // its SELECT to the same fourteen columns so that this reader fits.
    const bool coverIsUpload = integerOf(row[9]) != 0;
    const std::string coverPath = sqlText(row[8]);
    QJsonObject book;
    book.insert(QStringLiteral("bookId"), static_cast<qint64>(integerOf(row[0])));
    book.insert(QStringLiteral("categoryId"), static_cast<qint64>(integerOf(row[1])));
    book.insert(QStringLiteral("bookName"), textOf(row[2]));
    book.insert(QStringLiteral("author"), textOf(row[3]));
    book.insert(QStringLiteral("source"), textOf(row[4]));
    book.insert(QStringLiteral("fileType"), static_cast<qint64>(integerOf(row[5])));
    book.insert(QStringLiteral("bookPath"), textOf(row[6]));
    book.insert(QStringLiteral("md5FileName"), textOf(row[7]));
    // An uploaded cover is stored as an object key and sent as its URL. A cover that was not
    // uploaded, or is empty, is sent as stored.
    book.insert(
        QStringLiteral("coverPath"),
        QString::fromStdString(coverIsUpload && !coverPath.empty() ? storedObjectUrl(server, coverPath) : coverPath));
    book.insert(QStringLiteral("coverIsUpload"), coverIsUpload);
    book.insert(QStringLiteral("isUpload"), static_cast<qint64>(integerOf(row[10])));
    // isDel goes out as a boolean, while isUpload stays a number.
    book.insert(QStringLiteral("isDel"), integerOf(row[11]) != 0);
    book.insert(QStringLiteral("createDate"), static_cast<qint64>(integerOf(row[12])));
    book.insert(QStringLiteral("updateDate"), static_cast<qint64>(integerOf(row[13])));
    return book;
}

// Keeps row order, so callers choose the order the client sees.
QJsonArray bookArray(const LumivelServer& server, const std::vector<SqlRow>& rows)
{
    QJsonArray books;
    for (const SqlRow& row : rows) {
        books.append(bookJson(server, row));
    }
    return books;
}

// True when the user has a book of that id that is not deleted; *error says why not.
bool userHasBook(LumivelServer& server, const std::string& userId, std::int64_t bookId, ApiReply* error)
{
    // A row of another user, or one marked deleted, counts as no book, exactly as a missing id
    // does.
    std::vector<SqlRow> rows;
    if (!server.database().run("SELECT 1 FROM book WHERE userId = ? AND bookId = ? AND isDel = 0", {userId, bookId},
                               &rows)) {
        *error = databaseFailure();
        return false;
    }
    // Both failure paths write *error before returning false, so the caller can return it as it
    // is.
    if (rows.empty()) {
        *error = failure(kStatusNoBook, "no such book");
        return false;
    }
    return true;
}

// True when some of `ids` are books of another user; false too when the database fails (*failed then set).
bool namesOthersBooks(LumivelServer& server, const std::string& userId, const std::vector<std::int64_t>& ids,
                      bool* failed)
{
    // userId is bound first and the ids after it, matching the order of the placeholders in the
    // statement.
    std::vector<SqlValue> values {userId};
    values.insert(values.end(), ids.begin(), ids.end());
    std::vector<SqlRow> rows;
    // LIMIT 1, because one foreign id is enough to refuse the whole request. Ids that belong to no
    // one match nothing and are not counted.
    if (!server.database().run("SELECT 1 FROM book WHERE userId != ? AND bookId IN (" + placeholders(ids.size())
                                   + ") LIMIT 1",
                               values, &rows)) {
        *failed = true;
        // The caller must start *failed as false and check it, since a false return alone cannot
        // tell a clean answer from an error.
        return false;
    }
    return !rows.empty();
}

// Stores a batch of new books and returns them as book rows, in the order of the list. Author and
// source are not read from the request, so they take their column defaults.
ApiReply addBooks(LumivelServer& server, const ApiRequest& request)
{
    const QJsonValue list = request.param.value(QStringLiteral("bookList"));
    // The size limit is checked before anything else, so an oversized list is refused without
    // reading any entry.
    if (!list.isArray() || list.toArray().size() > kMaxBooksPerBatch) {
        return badParameter("bookList");
    }
    const QJsonArray books = list.toArray();
    // An empty list answers with an empty array, without touching the database and without using a
    // stamp.
    if (books.isEmpty()) {
        return success(QJsonArray());
    }
    std::vector<SqlValue> values;
    std::vector<std::size_t> stampAt; // where each row's createDate and updateDate go
    std::set<std::int64_t> categories; // the categories the books go into
    std::string rows;
    for (const QJsonValue& entry : books) {
        // toObject on a non-object gives an empty object, so the reads below are harmless. The
        // entry is refused by the isObject test that follows.
        const QJsonObject book = entry.toObject();
        const std::optional<std::int64_t> categoryId = integerValue(book.value(QStringLiteral("categoryId")));
        const std::optional<std::int64_t> fileType = integerValue(book.value(QStringLiteral("fileType")));
        const QJsonValue name = book.value(QStringLiteral("bookName"));
        const QJsonValue path = book.value(QStringLiteral("bookPath"));
        const QJsonValue md5 = book.value(QStringLiteral("md5FileName"));
        const QJsonValue cover = book.value(QStringLiteral("coverPath"));
        // A missing coverPath is allowed: toString on the undefined value gives "", which is
        // stored as the empty cover.
        if (!entry.isObject() || !categoryId || !fileType || !name.isString() || !path.isString() || !md5.isString()
            || !(cover.isString() || cover.isUndefined())) {
            return badParameter("bookList");
        }
        // Nine values per row in column order. The last two are placeholders for createDate and
        // updateDate, because the stamp only exists inside the transaction.
        values.insert(values.end(),
                      {request.userId, *categoryId, name.toString().toStdString(), *fileType,
                       path.toString().toStdString(), md5.toString().toStdString(), cover.toString().toStdString(),
                       SqlValue(), SqlValue()});
        // The index of this row's createDate. The first row puts values at 0 to 8, so it records
        // 7, and updateDate follows at 8.
        stampAt.push_back(values.size() - 2);
        // A set, so the count check below compares against distinct ids: books in categories 2, 2
        // and 5 ask for two categories.
        categories.insert(*categoryId);
        rows += rows.empty() ? "(?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    }
    // One statement, so the batch is stored whole or not at all; and only into live categories of the user, checked
    // in the same transaction, so that a category is never deleted while a book goes into it.
    std::vector<SqlRow> added;
    bool noCategory = false;
    // noCategory lets the caller tell a missing category apart from a database failure, since both
    // return false from the callback.
    const bool stored = stamped(server, request.userId, [&](std::int64_t stamp) {
        std::vector<SqlValue> asked {request.userId};
        asked.insert(asked.end(), categories.begin(), categories.end());
        std::vector<SqlRow> live;
        if (!server.database().run("SELECT COUNT(*) FROM category WHERE userId = ? AND isDel = 0 AND categoryId IN ("
                                       + placeholders(categories.size()) + ")",
                                   asked, &live)
            || live.empty() || live.front().empty()) {
            return false;
        }
        // If any distinct id is missing, deleted or belongs to someone else, the count falls
        // short. For example, {2, 5} with only 2 live gives 1, not 2, and nothing is inserted.
        if (integerOf(live.front().front()) != static_cast<std::int64_t>(categories.size())) {
            noCategory = true;
            return false;
        }
        // Every row of the batch gets the same stamp, for both its create and update dates.
        for (const std::size_t at : stampAt) {
            values[at] = stamp;
            values[at + 1] = stamp;
        }
        // RETURNING gives back the new rows in kBookColumns layout, ids included, so the reply
        // needs no second query.
        return server.database().run("INSERT INTO book (userId, categoryId, bookName, fileType, bookPath, "
                                     "md5FileName, coverPath, createDate, updateDate) VALUES "
                                         + rows + " RETURNING " + kBookColumns,
                                     values, &added);
    });
    if (noCategory) {
        return failure(kStatusNoCategory, "no such category");
    }
    if (!stored) {
        return databaseFailure();
    }
    // Ids grow in list order; the rows of RETURNING come in no promised order.
    std::sort(added.begin(), added.end(),
              [](const SqlRow& a, const SqlRow& b) { return integerOf(a[0]) < integerOf(b[0]); });
    return success(bookArray(server, added));
}

ApiReply changeCategory(LumivelServer& server, const ApiRequest& request)
{
    // Both parameters are read before either is checked, and bookIds is reported first when both
    // are bad.
    const auto ids = idList(request, "bookIds");
    const auto categoryId = integerParam(request, "categoryId");
    if (!ids) {
        return badParameter("bookIds");
    }
    if (!categoryId) {
        return badParameter("categoryId");
    }
    // Books move only into a live category of their user (the category table belongs to the account and
    // category endpoints).
    bool noCategory = false;
    bool othersBooks = false;
    // The category check, the ownership check and the update run in one stamped transaction, so
    // none of them can change between the steps.
    const bool stored = stamped(server, request.userId, [&](std::int64_t stamp) {
        std::vector<SqlRow> target;
        if (!server.database().run("SELECT 1 FROM category WHERE userId = ? AND categoryId = ? AND isDel = 0",
                                   {request.userId, *categoryId}, &target)) {
            return false;
        }
        if (target.empty()) {
            noCategory = true;
            return false;
        }
        // Another user's books are not moved, and not answered as moved either: the request changes nothing.
        bool failed = false;
        // A database error here leaves othersBooks false, so the request ends as a database
        // failure and not as "no such book".
        if (namesOthersBooks(server, request.userId, *ids, &failed) || failed) {
            othersBooks = !failed;
            return false;
        }
        // Value order: categoryId, stamp and userId, then the ids for the IN list. Ids that are
        // deleted or unknown match no row and are quietly skipped, and the reply is still success.
        std::vector<SqlValue> values {*categoryId, stamp, request.userId};
        values.insert(values.end(), ids->begin(), ids->end());
        return server.database().run("UPDATE book SET categoryId = ?, updateDate = ? WHERE userId = ? AND isDel = 0 "
                                     "AND bookId IN ("
                                         + placeholders(ids->size()) + ")",
                                     values);
    });
    if (noCategory) {
        return failure(kStatusNoCategory, "no such category");
    }
    if (othersBooks) {
        return failure(kStatusNoBook, "no such book");
    }
    if (!stored) {
        return databaseFailure();
    }
    return success();
}

// Tells the client whether an object with this key is already stored, so the client can skip
// uploading it again.
ApiReply fileExists(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<QString> key = textParam(request, "data");
    if (!key || key->isEmpty()) {
        return badParameter("data");
    }
    StoredObject object;
    if (!findStoredObject(server.database(), key->toStdString(), &object)) {
        // When findStoredObject finds nothing, the reply is still a success, with only
        // hasExistFile set to false.
        return success(QJsonObject {{QStringLiteral("hasExistFile"), false}});
    }
    // The object's key, size and hash go back under the field names that the client reads.
    const QJsonObject fileVo {{QStringLiteral("sevenFileName"), QString::fromStdString(object.key)},
                              {QStringLiteral("sevenFileSize"), static_cast<qint64>(object.size)},
                              {QStringLiteral("sevenFileHash"), QString::fromStdString(object.hash)}};
    return success(QJsonObject {{QStringLiteral("hasExistFile"), true},
                                {QStringLiteral("url"), QString::fromStdString(storedObjectUrl(server, object.key))},
                                {QStringLiteral("fileVo"), fileVo}});
}

// Checks, without reserving anything, whether a file of data bytes would still fit in the user's
// quota.
ApiReply checkStorage(LumivelServer& server, const ApiRequest& request)
{
    const auto size = integerParam(request, "data");
    if (!size || *size < 0) {
        return badParameter("data");
    }
    StorageFigures figures;
    if (!storageFigures(server, request.userId, &figures)) {
        return databaseFailure();
    }
    // The check counts the new bytes against the whole quota: total 100 with 60 used fits 40 but
    // not 41.
    return success(QJsonObject {{QStringLiteral("ok"), figures.usedSize + *size <= figures.totalSize}});
}

// Marks a book as uploaded once its file is stored, and records the file's size against the quota.
// The reply carries the storage figures as they are after the change.
ApiReply confirm(LumivelServer& server, const ApiRequest& request)
{
    const auto bookId = integerParam(request, "bookId");
    const auto fileSize = integerParam(request, "fileSize");
    const std::optional<QString> key = textParam(request, "md5FileName");
    if (!bookId) {
        return badParameter("bookId");
    }
    if (!fileSize || *fileSize < 0) {
        return badParameter("fileSize");
    }
    if (!key || key->isEmpty()) {
        return badParameter("md5FileName");
    }
    ApiReply error;
    // Checked in this order: the book, then the stored object, then the size. Each refusal has its
    // own code.
    if (!userHasBook(server, request.userId, *bookId, &error)) {
        return error;
    }
    StoredObject object;
    if (!findStoredObject(server.database(), key->toStdString(), &object)) {
        return failure(kStatusNotStored, "the file is not stored");
    }
    // The size the client claims must match the size the stored object was saved with.
    if (object.size != *fileSize) {
        return badParameter("fileSize");
    }
    // Read first only for totalSize, which is bound into the conditional update below.
    StorageFigures figures;
    if (!storageFigures(server, request.userId, &figures)) {
        return databaseFailure();
    }
    // The book counts with its new size in place of what it counted before; the sum is taken in the statement
    // itself, so two confirms at once cannot both squeeze past the quota.
    bool noSpace = false;
    if (!stamped(server, request.userId, [&](std::int64_t stamp) {
            std::vector<SqlRow> updated;
            // The sum leaves this book out, so confirming again replaces its old size. With total
            // 100 and other uploaded books at 70, a fileSize of 30 passes and 31 updates no row.
            if (!server.database().run(
                    "UPDATE book SET isUpload = 1, fileSize = ?, updateDate = ? WHERE userId = ? AND bookId = ? AND "
                    "(SELECT COALESCE(SUM(fileSize), 0) FROM book WHERE userId = ? AND isUpload = 1 AND isDel = 0 "
                    "AND bookId != ?) + ? <= ? RETURNING bookId",
                    {*fileSize, stamp, request.userId, *bookId, request.userId, *bookId, *fileSize, figures.totalSize},
                    &updated)) {
                return false;
            }
            // No returned row means the quota test failed, since userHasBook has already found the
            // book.
            noSpace = updated.empty();
            return !noSpace;
        })) {
        return noSpace ? failure(kStatusNoSpace, "not enough storage space") : databaseFailure();
    }
    // Read again so that usedSize and freeSize include the size just confirmed.
    if (!storageFigures(server, request.userId, &figures)) {
        return databaseFailure();
    }
    QJsonObject data = figuresJson(figures);
    data.insert(QStringLiteral("isUpload"), 1);
    return success(data);
}

// Marks the listed books as deleted and replies with the storage figures after the change. Deleted
// books stop counting toward usedSize.
ApiReply deleteBooks(LumivelServer& server, const ApiRequest& request)
{
    const auto ids = idList(request, "data");
    if (!ids) {
        return badParameter("data");
    }
    StorageFigures figures;
    bool othersBooks = false;
    if (!stamped(server, request.userId,
                 [&](std::int64_t stamp) {
                     // Another user's books are not deleted, and not answered as deleted either.
                     bool failed = false;
                     if (namesOthersBooks(server, request.userId, *ids, &failed) || failed) {
                         othersBooks = !failed;
                         return false;
                     }
                     std::vector<SqlValue> values {stamp, request.userId};
                     values.insert(values.end(), ids->begin(), ids->end());
                     // Only live books of the user are touched. Ids that are unknown or already
                     // deleted match no row, and the request still succeeds.
                     return server.database().run("UPDATE book SET isDel = 1, updateDate = ? WHERE userId = ? AND "
                                                  "isDel = 0 AND bookId IN ("
                                                      + placeholders(ids->size()) + ")",
                                                  values);
                 })
        || !storageFigures(server, request.userId, &figures)) {
        // othersBooks is set only when the ownership check found foreign ids. Every other failure,
        // including the figures read after a delete, answers as a database failure.
        return othersBooks ? failure(kStatusNoBook, "no such book") : databaseFailure();
    }
    return success(figuresJson(figures));
}

// Renames one live book of the user and replies with the stored name and the stamp it now carries.
ApiReply editBook(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<QString> name = textParam(request, "bookName");
    const auto bookId = integerParam(request, "id");
    if (!name || name->isEmpty()) {
        return badParameter("bookName");
    }
    if (!bookId) {
        return badParameter("id");
    }
    std::vector<SqlRow> rows;
    if (!stamped(server, request.userId, [&](std::int64_t stamp) {
            // No RETURNING row means the book is missing, deleted or someone else's, which is
            // reported below as no such book.
            return server.database().run("UPDATE book SET bookName = ?, updateDate = ? WHERE userId = ? AND bookId = ? "
                                         "AND isDel = 0 RETURNING bookName, updateDate",
                                         {name->toStdString(), stamp, request.userId, *bookId}, &rows);
        })) {
        return databaseFailure();
    }
    if (rows.empty()) {
        return failure(kStatusNoBook, "no such book");
    }
    return success(QJsonObject {{QStringLiteral("bookName"), textOf(rows.front()[0])},
                                {QStringLiteral("updateDate"), static_cast<qint64>(integerOf(rows.front()[1]))}});
}

// Returns the reading positions changed after the client's lastSyncDate.
ApiReply pageIndexes(LumivelServer& server, const ApiRequest& request)
{
    const auto since = integerParam(request, "lastSyncDate");
    if (!since) {
        return badParameter("lastSyncDate");
    }
    std::vector<SqlRow> rows;
    // Sorted by stamp, with bookId breaking ties, so the client can keep the last lastSyncDate it
    // gets and pass it back next time.
    if (!server.database().run("SELECT bookId, pageIndex, lastSyncDate FROM readPosition WHERE userId = ? AND "
                               "lastSyncDate > ? ORDER BY lastSyncDate, bookId",
                               {request.userId, *since}, &rows)) {
        return databaseFailure();
    }
    QJsonArray positions;
    for (const SqlRow& row : rows) {
        positions.append(QJsonObject {{QStringLiteral("bookId"), static_cast<qint64>(integerOf(row[0]))},
                                      {QStringLiteral("pageIndex"), static_cast<qint64>(integerOf(row[1]))},
                                      {QStringLiteral("lastSyncDate"), static_cast<qint64>(integerOf(row[2]))}});
    }
    return success(positions);
}

// Stores one reading position per user and book. A later save replaces both the page and the
// stamp.
ApiReply savePageIndex(LumivelServer& server, const ApiRequest& request)
{
    const auto bookId = integerParam(request, "bookId");
    const auto pageIndex = integerParam(request, "pageIndex");
    if (!bookId) {
        return badParameter("bookId");
    }
    if (!pageIndex) {
        return badParameter("pageIndex");
    }
    if (!stamped(server, request.userId, [&](std::int64_t stamp) {
            // The upsert key is (userId, bookId), the table's primary key, so saving again never
            // adds a second row.
            return server.database().run("INSERT INTO readPosition (userId, bookId, pageIndex, lastSyncDate) VALUES "
                                         "(?, ?, ?, ?) ON CONFLICT(userId, bookId) DO UPDATE SET pageIndex = "
                                         "excluded.pageIndex, lastSyncDate = excluded.lastSyncDate",
                                         {request.userId, *bookId, *pageIndex, stamp});
        })) {
        return databaseFailure();
    }
    return success(true);
}

// Lists the ids of the books the user has read, newest first.
ApiReply readRecords(LumivelServer& server, const ApiRequest& request)
{
    std::vector<SqlRow> rows;
    // The join keeps only records whose book belongs to the same user and is not deleted, so
    // records of deleted books are left out.
    if (!server.database().run("SELECT r.bookId FROM readRecord r JOIN book b ON b.bookId = r.bookId AND "
                               "b.userId = r.userId WHERE r.userId = ? AND b.isDel = 0 ORDER BY r.readDate DESC, "
                               "r.bookId",
                               {request.userId}, &rows)) {
        return databaseFailure();
    }
    QJsonArray ids;
    for (const SqlRow& row : rows) {
        ids.append(static_cast<qint64>(integerOf(row[0])));
    }
    return success(ids);
}

ApiReply saveLatestRead(LumivelServer& server, const ApiRequest& request)
{
    const auto bookId = integerParam(request, "data");
    if (!bookId) {
        return badParameter("data");
    }
    // Starts as a database failure, so a failed run keeps that reply. userHasBook overwrites it
    // when the book is missing or its lookup fails.
    ApiReply error = databaseFailure();
    std::int64_t stamp = 0;
    // Called directly, not through stamped, because the reply must carry the stamp, which
    // stampedTransaction writes to stamp.
    const bool stored = server.database().stampedTransaction(
        request.userId, server.nowMilliseconds(),
        [&](std::int64_t now) {
            // The && chain stops at the first false, so no record is written for a missing book.
            // The book's updateDate is touched too, so that syncBooks reports it as changed.
            return userHasBook(server, request.userId, *bookId, &error)
                && server.database().run("INSERT INTO readRecord (userId, bookId, readDate) VALUES (?, ?, ?) ON "
                                         "CONFLICT(userId, bookId) DO UPDATE SET readDate = excluded.readDate",
                                         {request.userId, *bookId, now})
                && server.database().run("UPDATE book SET updateDate = ? WHERE userId = ? AND bookId = ?",
                                         {now, request.userId, *bookId});
        },
        &stamp);
    if (!stored) {
        return error;
    }
    return success(static_cast<qint64>(stamp));
}

// Returns every book row stamped after lastSyncDate, deleted rows included, so the client learns
// about deletions as well.
ApiReply syncBooks(LumivelServer& server, const ApiRequest& request)
{
    const auto since = integerParam(request, "lastSyncDate");
    if (!since) {
        return badParameter("lastSyncDate");
    }
    // syncType must be a whole number, but its value does not change the query.
    if (!integerParam(request, "syncType")) {
        return badParameter("syncType");
    }
    std::vector<SqlRow> rows;
    // Ordered by updateDate and then bookId, so the last row's updateDate can be passed as the
    // next lastSyncDate.
    if (!server.database().run(std::string("SELECT ") + kBookColumns
                                   + " FROM book WHERE userId = ? AND updateDate > ? ORDER BY updateDate, bookId",
                               {request.userId, *since}, &rows)) {
        return databaseFailure();
    }
    return success(bookArray(server, rows));
}

// Lists the preset books for everyone, with no user filter and no isDel filter.
ApiReply systemBooks(LumivelServer& server)
{
    std::vector<SqlRow> rows;
    // The constants fill the columns the book rows have and preset books lack. categoryId reads as
    // -1, source and coverPath as empty, coverIsUpload as 0, and updateDate stands in for
    // createDate as well.
    if (!server.database().run("SELECT bookId, -1, bookName, author, '', fileType, bookPath, md5FileName, '', 0, "
                               "isUpload, isDel, updateDate, updateDate FROM systemBook ORDER BY bookId",
                               {}, &rows)) {
        return databaseFailure();
    }
    return success(bookArray(server, rows));
}

// Sets a book's cover to an object that is already stored, and replies with the key and the new
// stamp.
ApiReply addCoverPath(LumivelServer& server, const ApiRequest& request)
{
    const std::optional<QString> key = textParam(request, "coverPath");
    const auto bookId = integerParam(request, "id");
    if (!key || key->isEmpty()) {
        return badParameter("coverPath");
    }
    if (!bookId) {
        return badParameter("id");
    }
    StoredObject object;
    // The object must exist before anything is written, so a book never points at a cover that is
    // not there.
    if (!findStoredObject(server.database(), key->toStdString(), &object)) {
        return failure(kStatusNotStored, "the file is not stored");
    }
    std::vector<SqlRow> rows;
    if (!stamped(server, request.userId, [&](std::int64_t stamp) {
            // coverIsUpload = 1 makes bookJson send this key as a URL from now on, though this
            // reply returns the plain key.
            return server.database().run("UPDATE book SET coverPath = ?, coverIsUpload = 1, updateDate = ? WHERE "
                                         "userId = ? AND bookId = ? AND isDel = 0 RETURNING updateDate",
                                         {key->toStdString(), stamp, request.userId, *bookId}, &rows);
        })) {
        return databaseFailure();
    }
    if (rows.empty()) {
        return failure(kStatusNoBook, "no such book");
    }
    return success(QJsonObject {{QStringLiteral("bookId"), static_cast<qint64>(*bookId)},
                                {QStringLiteral("coverPath"), *key},
                                {QStringLiteral("updateDate"), static_cast<qint64>(integerOf(rows.front()[0]))}});
}

} // namespace

// Gives a user's quota and used bytes. It is not in the anonymous namespace, so code outside this
// file can call it too.
bool userStorageFigures(LumivelServer& server, const std::string& userId, std::int64_t* totalSize,
                        std::int64_t* usedSize)
{
    std::vector<SqlRow> account;
    std::vector<SqlRow> quota;
    std::vector<SqlRow> used;
    // All three queries must succeed and the sum must return a cell, or the whole call fails and
    // leaves the outputs untouched.
    if (!server.database().run("SELECT totalSize FROM account WHERE uid = ?", {userId}, &account)
        || !server.database().run("SELECT totalSize FROM storageQuota WHERE userId = ?", {userId}, &quota)
        || !server.database().run("SELECT COALESCE(SUM(fileSize), 0) FROM book WHERE userId = ? AND isUpload = 1 "
                                  "AND isDel = 0",
                                  {userId}, &used)
        || used.empty() || used.front().empty()) {
        return false;
    }
    // The quota is taken from the first source that has a row: the account's totalSize, then the
    // user's storageQuota row, then the server-wide storageQuotaBytes. A non-numeric cell reads as
    // 0.
    if (!account.empty() && !account.front().empty()) {
        *totalSize = integerOf(account.front().front());
    } else if (!quota.empty() && !quota.front().empty()) {
        *totalSize = integerOf(quota.front().front());
    } else {
        *totalSize = server.config().storageQuotaBytes;
    }
    *usedSize = integerOf(used.front().front());
    return true;
}

// Registers the tables, then the routes. The handlers keep a pointer to server, so server must
// outlive them.
void addBookEndpoints(LumivelServer& server)
{
    server.addTables(kTables);
    LumivelServer* const s = &server;
    // Each route passes true to addApiEndpoint, unlike the preset-book route below, which passes
    // false and needs no token. The handler then gets the server along with the request.
    const auto add = [s](const char* path, ApiReply (*handler)(LumivelServer&, const ApiRequest&)) {
        s->addApiEndpoint(path, true, [s, handler](const ApiRequest& request) { return handler(*s, request); });
    };
    add("/api/book/v1/add/batch", addBooks);
    add("/api/book/v1/batchChangeCategory", changeCategory);
    add("/doc/sevenfile/v1/exists", fileExists);
    add("/api/book/v1/checkFileStorage", checkStorage);
    add("/api/book/v1/confirm", confirm);
    add("/api/book/v1/del/batch", deleteBooks);
    add("/api/book/v1/edit", editBook);
    add("/api/book/v1/getPageIndex", pageIndexes);
    add("/api/book/v1/savePageIndex", savePageIndex);
    add("/api/book/v1/getReadBookRecords", readRecords);
    add("/api/book/v1/saveLatestReadBook", saveLatestRead);
    add("/api/book/v1/sync", syncBooks);
    add("/api/book/v1/addCoverPath", addCoverPath);
    // Preset books are offered to guests: no token.
    server.addApiEndpoint("/api/user/v1/getSystemBooks", false, [s](const ApiRequest&) { return systemBooks(*s); });
}
