#include "platform/server/NoteEndpoints.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"

namespace {

const char* const kFetchPath = "/reader/bookmark/fetch_new.shtml";
const char* const kPushPath = "/reader/bookmark/pushMark_new.shtml";

const int kCodeSuccess = 200;
const int kCodeBadField = 400;
const int kCodeBadCredentials = 401;
const int kCodeNotPost = 405;
const int kCodeBadToken = LumivelServer::kStatusBadToken;
const int kCodeDatabase = 500;

// The columns of a mark row, in the order markJson() reads them, and the tables they come from: the change time of
// a mark is its row in noteChange, or (for a mark stored before change times were kept) its updateTime.
const char* const kMarkColumns = "noteMark.id, type, dataType, userId, bookId, extension, content, color, background, "
                                 "startNumber, endNumber, deleted, updateTime, ext1, ext2, ext3, "
                                 "coalesce(noteChange.changeTime, updateTime)";
const char* const kMarkTables = " FROM noteMark LEFT JOIN noteChange ON noteChange.markId = noteMark.id";

using Form = std::map<std::string, std::string>;

// A push stores this many marks per transaction at most.
const int kMarksPerTransaction = 100;

// Puts back the marks of unfinished pushes (those of push `?`, or all with "1 = 1" for the condition): a mark the
// push changed gets its earlier state with `stamp`-based update times, a mark it made goes. Then the push is
// forgotten. The same statements run at every start for the pushes a stopped server left.
const char* const kUndoChanged
    = "UPDATE noteMark SET type = u.type, dataType = u.dataType, extension = u.extension, content = u.content, "
      "color = u.color, background = u.background, startNumber = u.startNumber, endNumber = u.endNumber, "
      "deleted = u.deleted, ext1 = u.ext1, ext2 = u.ext2, ext3 = u.ext3, updateTime = max(noteMark.updateTime + 1, "
      "(SELECT last + 1 FROM changeStamp WHERE changeStamp.userId = noteMark.userId)) FROM notePushUndo AS u "
      "WHERE u.markId = noteMark.id AND u.existed = 1 AND u.pushId IN (SELECT id FROM notePush WHERE %s)";
const char* const kUndoChangeTimes = "INSERT OR REPLACE INTO noteChange (markId, changeTime) SELECT markId, changeTime "
                                     "FROM notePushUndo WHERE existed = 1 AND pushId IN (SELECT id FROM notePush WHERE "
                                     "%s)";
const char* const kUndoMade = "DELETE FROM noteMark WHERE id IN (SELECT markId FROM notePushUndo WHERE existed = 0 AND "
                              "pushId IN (SELECT id FROM notePush WHERE %s))";
const char* const kUndoMadeTimes = "DELETE FROM noteChange WHERE markId IN (SELECT markId FROM notePushUndo WHERE "
                                   "existed = 0 AND pushId IN (SELECT id FROM notePush WHERE %s))";
// The users' counters go past the update times given back.
const char* const kUndoStamps = "INSERT INTO changeStamp (userId, last) SELECT userId, max(updateTime) FROM noteMark "
                                "WHERE id IN (SELECT markId FROM notePushUndo WHERE pushId IN (SELECT id FROM notePush "
                                "WHERE %s)) GROUP BY userId ON CONFLICT(userId) DO UPDATE SET last = "
                                "MAX(changeStamp.last, excluded.last)";
const char* const kUndoForget = "DELETE FROM notePushUndo WHERE pushId IN (SELECT id FROM notePush WHERE %s)";
const char* const kUndoForgetPush = "DELETE FROM notePush WHERE %s";

std::string undoStatement(const char* pattern, const char* condition)
{
    std::string statement(pattern);
    statement.replace(statement.find("%s"), 2, condition);
    return statement;
}

std::vector<std::string> undoStatements(const char* condition)
{
    std::vector<std::string> statements;
    for (const char* pattern :
         {kUndoChanged, kUndoChangeTimes, kUndoMadeTimes, kUndoMade, kUndoStamps, kUndoForget, kUndoForgetPush}) {
        statements.push_back(undoStatement(pattern, condition));
    }
    return statements;
}

// The user's next change stamp, from the counter per user in the server's database that books and categories use
// too: max(`now`, the user's last stamp + 1). Taken inside the transaction that writes it, so a fetch that has seen
// a stamp never misses a change written later, also across a restart of the server.
bool nextStamp(ServerDatabase& database, const std::string& userId, std::int64_t now, std::int64_t* stamp)
{
    std::vector<SqlRow> rows;
    if (!database.run("INSERT INTO changeStamp (userId, last) VALUES (?, ?) ON CONFLICT(userId) DO UPDATE SET "
                      "last = MAX(excluded.last, changeStamp.last + 1) RETURNING last",
                      {userId, now}, &rows)
        || rows.empty() || rows.front().empty() || !std::holds_alternative<std::int64_t>(rows.front().front())) {
        return false;
    }
    *stamp = std::get<std::int64_t>(rows.front().front());
    return true;
}

PlainReply envelope(int code, const QString& message, const QJsonArray* data = nullptr)
{
    QJsonObject body {{QStringLiteral("code"), code}, {QStringLiteral("errMsg"), message}};
    if (data != nullptr) {
        body.insert(QStringLiteral("data"), *data);
    }
    PlainReply reply;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

// A success reply with the server's clock at its making ("serverTime", ms): devices stamp their changes of marks in
// the server's time, from the offset between their clocks and this.
PlainReply withServerTime(LumivelServer& server, PlainReply reply)
{
    QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    body.insert(QStringLiteral("serverTime"), static_cast<qint64>(server.nowMilliseconds()));
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

// A form body "key=value&..." with percent-encoded values ("+" is a blank).
Form parseForm(const std::string& body)
{
    Form form;
    const QByteArray bytes = QByteArray::fromStdString(body);
    for (const QByteArray& pair : bytes.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const int equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        form[QByteArray::fromPercentEncoding(key).toStdString()] = QByteArray::fromPercentEncoding(value).toStdString();
    }
    return form;
}

std::string field(const Form& form, const char* key)
{
    const auto found = form.find(key);
    return found == form.end() ? std::string() : found->second;
}

std::optional<std::int64_t> decimal(const std::string& text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = QString::fromStdString(text).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::int64_t integerOf(const SqlValue& value)
{
    return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : 0;
}

QJsonObject markJson(const SqlRow& row)
{
    const auto text = [&row](std::size_t i) { return QString::fromStdString(sqlText(row[i])); };
    return QJsonObject {
        {QStringLiteral("id"), static_cast<qint64>(integerOf(row[0]))},
        {QStringLiteral("type"), static_cast<qint64>(integerOf(row[1]))},
        {QStringLiteral("dataType"), static_cast<qint64>(integerOf(row[2]))},
        {QStringLiteral("userID"), text(3)},
        {QStringLiteral("bookID"), text(4)},
        {QStringLiteral("extension"), text(5)},
        {QStringLiteral("content"), text(6)},
        {QStringLiteral("color"), text(7)},
        {QStringLiteral("background"), text(8)},
        {QStringLiteral("startNumber"), static_cast<qint64>(integerOf(row[9]))},
        {QStringLiteral("endNumber"), static_cast<qint64>(integerOf(row[10]))},
        {QStringLiteral("deleted"), static_cast<qint64>(integerOf(row[11]))},
        {QStringLiteral("updateTime"), static_cast<qint64>(integerOf(row[12]))},
        {QStringLiteral("ext1"), text(13)},
        {QStringLiteral("ext2"), text(14)},
        {QStringLiteral("ext3"), text(15)},
        {QStringLiteral("changeTime"), static_cast<qint64>(integerOf(row[16]))},
    };
}

// Checks the fields every request needs; on failure fills *reply. The application credentials are the same in
// every client, so the session token must name the user whose marks the request reads or writes.
bool checkCommonFields(LumivelServer& server, const Form& form, PlainReply* reply)
{
    const ServerConfig& config = server.config();
    if (field(form, "appID") != config.noteAppId || field(form, "appKey") != config.noteAppKey) {
        *reply = envelope(kCodeBadCredentials, QStringLiteral("appID or appKey is wrong"));
        return false;
    }
    const std::string userId = field(form, "userId");
    if (userId.empty() || field(form, "bookId").empty()) {
        *reply = envelope(kCodeBadField, QStringLiteral("userId and bookId are required"));
        return false;
    }
    if (server.userIdForToken(field(form, "token")) != userId) {
        *reply = envelope(kCodeBadToken, QStringLiteral("token missing, unknown or not the user's"));
        return false;
    }
    return true;
}

PlainReply fetch(LumivelServer& server, const PlainRequest& request)
{
    const Form form = parseForm(request.body);
    PlainReply refused;
    if (!checkCommonFields(server, form, &refused)) {
        return refused;
    }
    const std::optional<std::int64_t> since = decimal(field(form, "lastUpdateTimes"));
    if (!since) {
        return envelope(kCodeBadField, QStringLiteral("lastUpdateTimes is not a number"));
    }
    std::vector<SqlRow> rows;
    if (!server.database().run(std::string("SELECT ") + kMarkColumns + kMarkTables
                                   + " WHERE userId = ? AND bookId = ? AND updateTime > ?"
                                     " ORDER BY updateTime ASC",
                               {field(form, "userId"), field(form, "bookId"), *since}, &rows)) {
        return envelope(kCodeDatabase, QStringLiteral("the marks could not be read"));
    }
    QJsonArray data;
    for (const SqlRow& row : rows) {
        data.append(markJson(row));
    }
    return withServerTime(server, envelope(kCodeSuccess, QString(), &data));
}

std::string textOf(const QJsonObject& mark, const char* key)
{
    const QJsonValue value = mark.value(QLatin1String(key));
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'f', 0).toStdString();
    }
    return value.toString().toStdString();
}

// A whole number of a mark: a JSON number or a decimal text that is whole and within 64 bits; nothing otherwise
// (1e300 must not be stored wrapped).
std::optional<std::int64_t> wholeNumber(const QJsonValue& value)
{
    if (value.isString()) {
        return decimal(value.toString().toStdString());
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // -2^63 and 2^63 are exact doubles: every whole double in [-2^63, 2^63) is a 64-bit integer.
    const double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

// The numbers of a mark that push() stores; each, when present, must be a whole number within 64 bits.
const char* const kMarkNumbers[] = {"id", "startNumber", "endNumber", "type", "dataType", "deleted", "changeTime"};

bool numbersFit(const QJsonObject& mark)
{
    for (const char* key : kMarkNumbers) {
        const QJsonValue value = mark.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull() && !wholeNumber(value)) {
            return false;
        }
    }
    return true;
}

std::int64_t numberOf(const QJsonObject& mark, const char* key)
{
    return wholeNumber(mark.value(QLatin1String(key))).value_or(0);
}

// The lock that puts one user's pushes one after the other (their marks may meet, and each undoes only its own).
std::shared_ptr<std::mutex> pushLockOf(const std::string& userId)
{
    static std::mutex guard;
    static std::map<std::string, std::weak_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<std::mutex> found = locks[userId].lock();
    if (found == nullptr) {
        found = std::make_shared<std::mutex>();
        locks[userId] = found;
    }
    for (auto it = locks.begin(); it != locks.end();) {
        it = it->second.expired() ? locks.erase(it) : std::next(it);
    }
    return found;
}

std::optional<std::int64_t> firstInteger(const std::vector<SqlRow>& rows)
{
    if (rows.empty() || rows.front().empty() || !std::holds_alternative<std::int64_t>(rows.front().front())) {
        return std::nullopt;
    }
    return std::get<std::int64_t>(rows.front().front());
}

// Stores one pushed mark of the user and returns its row as the server holds it afterwards; false when the database
// failed. Runs inside the push's transaction.
//
// The mark pushed is the user's mark with the pushed "id" in the book named, of the pushed kind, when the pushed
// start is free for it; else the mark of its key (user, book, start, kind); else a new mark. The later change wins:
// the push carries the time of its change ("changeTime", in the server's time; a peer that sends none, or a time
// past the push's arrival, changes at the moment the push is stored), and a held mark whose change time is later stays
// as it is (a deletion included). On a tie the push wins, so a push repeated after a lost answer stores the same. A
// mark written gets the user's next change stamp as its updateTime (what fetches ask after) and keeps the pushed change
// time.
bool storeMark(LumivelServer& server, std::int64_t pushId, const std::string& userId, const std::string& bookId,
               const QJsonObject& mark, SqlRow* stored)
{
    ServerDatabase& database = server.database();
    const std::int64_t startNumber = numberOf(mark, "startNumber");
    const std::int64_t type = numberOf(mark, "type");
    const std::int64_t bookMark = type == 1 ? 1 : 0;
    std::optional<std::int64_t> target;
    std::vector<SqlRow> rows;
    const std::int64_t id = numberOf(mark, "id");
    if (id > 0) {
        // The mark named by the id moves to the pushed start only while no other mark of its book and kind holds
        // that start: otherwise the push is the change of the mark at that start, not a clash of keys.
        if (!database.run("SELECT id FROM noteMark WHERE id = ? AND userId = ? AND bookId = ? AND (type = 1) = ? "
                          "AND NOT EXISTS (SELECT 1 FROM noteMark AS other WHERE other.userId = noteMark.userId "
                          "AND other.bookId = noteMark.bookId AND other.startNumber = ? AND (other.type = 1) = ? "
                          "AND other.id <> noteMark.id)",
                          {id, userId, bookId, bookMark, startNumber, bookMark}, &rows)) {
            return false;
        }
        target = firstInteger(rows);
    }
    if (!target) {
        rows.clear();
        if (!database.run("SELECT id FROM noteMark WHERE userId = ? AND bookId = ? AND startNumber = ? "
                          "AND (type = 1) = ?",
                          {userId, bookId, startNumber, bookMark}, &rows)) {
            return false;
        }
        target = firstInteger(rows);
    }
    const auto read = [&database, stored](std::int64_t markId) {
        std::vector<SqlRow> found;
        if (!database.run(std::string("SELECT ") + kMarkColumns + kMarkTables + " WHERE noteMark.id = ?", {markId},
                          &found)
            || found.empty()) {
            return false;
        }
        *stored = found.front();
        return true;
    };

    std::int64_t stamp = 0;
    if (!nextStamp(database, userId, server.nowMilliseconds(), &stamp)) {
        return false;
    }
    // A change is no later than its arrival: a change time past it (a clock far ahead, a hostile peer) counts as the
    // arrival, so no mark is held against every later change until some far time.
    const std::int64_t changeTime
        = std::min(wholeNumber(mark.value(QLatin1String("changeTime"))).value_or(stamp), stamp);
    if (target) {
        rows.clear();
        if (!database.run(std::string("SELECT coalesce(noteChange.changeTime, updateTime)") + kMarkTables
                              + " WHERE noteMark.id = ?",
                          {*target}, &rows)) {
            return false;
        }
        if (firstInteger(rows).value_or(0) > changeTime) {
            return read(*target); // a later change is held: it stays, and the answer tells the device
        }
    }
    const std::vector<SqlValue> values = {
        type,
        numberOf(mark, "dataType"),
        textOf(mark, "extension"),
        textOf(mark, "content"),
        textOf(mark, "color"),
        textOf(mark, "background"),
        startNumber,
        numberOf(mark, "endNumber"),
        numberOf(mark, "deleted"),
        stamp,
        textOf(mark, "ext1"),
        textOf(mark, "ext2"),
        textOf(mark, "ext3"),
    };
    rows.clear();
    if (target) {
        // The mark's state before this push, kept once per push: a push that fails later puts it back.
        if (!database.run(std::string("INSERT OR IGNORE INTO notePushUndo (pushId, markId, existed, type, dataType, "
                                      "extension, content, color, background, startNumber, endNumber, deleted, "
                                      "changeTime, ext1, ext2, ext3) SELECT ?, noteMark.id, 1, type, dataType, "
                                      "extension, content, color, background, startNumber, endNumber, deleted, "
                                      "coalesce(noteChange.changeTime, updateTime), ext1, ext2, ext3")
                              + kMarkTables + " WHERE noteMark.id = ?",
                          {pushId, *target})) {
            return false;
        }
        std::vector<SqlValue> update = values;
        update.push_back(*target);
        if (!database.run("UPDATE noteMark SET type = ?, dataType = ?, extension = ?, content = ?, color = ?, "
                          "background = ?, startNumber = ?, endNumber = ?, deleted = ?, updateTime = ?, ext1 = ?, "
                          "ext2 = ?, ext3 = ? WHERE id = ?",
                          update)) {
            return false;
        }
    } else {
        std::vector<SqlValue> insert = {userId, bookId};
        insert.insert(insert.end(), values.begin(), values.end());
        if (!database.run("INSERT INTO noteMark (userId, bookId, type, dataType, extension, content, color, "
                          "background, startNumber, endNumber, deleted, updateTime, ext1, ext2, ext3) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                          insert, &rows)) {
            return false;
        }
        target = firstInteger(rows);
        if (!target
            || !database.run("INSERT OR IGNORE INTO notePushUndo (pushId, markId, existed) VALUES (?, ?, 0)",
                             {pushId, *target})) {
            return false;
        }
    }
    if (!database.run("INSERT INTO noteChange (markId, changeTime) VALUES (?, ?) ON CONFLICT(markId) DO UPDATE SET "
                      "changeTime = excluded.changeTime",
                      {*target, changeTime})) {
        return false;
    }
    return read(*target);
}

// Undoes the push `pushId` of `userId` in one transaction (see kUndoChanged); false when the database failed.
bool undoPush(ServerDatabase& database, const std::string& userId, std::int64_t pushId, std::int64_t now)
{
    return database.transaction([&] {
        std::int64_t stamp = 0;
        if (!nextStamp(database, userId, now, &stamp)) {
            return false;
        }
        for (const std::string& statement : undoStatements("id = ?")) {
            const std::size_t placeholders
                = static_cast<std::size_t>(std::count(statement.begin(), statement.end(), '?'));
            if (!database.run(statement, std::vector<SqlValue>(placeholders, pushId))) {
                return false;
            }
        }
        return true;
    });
}

PlainReply push(LumivelServer& server, const PlainRequest& request)
{
    const Form form = parseForm(request.body);
    PlainReply refused;
    if (!checkCommonFields(server, form, &refused)) {
        return refused;
    }
    QJsonParseError error;
    const QJsonDocument marks = QJsonDocument::fromJson(QByteArray::fromStdString(field(form, "marks")), &error);
    if (error.error != QJsonParseError::NoError || !marks.isArray()) {
        return envelope(kCodeBadField, QStringLiteral("marks is not a JSON array"));
    }
    for (const QJsonValue& mark : marks.array()) {
        if (!mark.isObject() || !mark.toObject().value(QStringLiteral("startNumber")).isDouble()) {
            return envelope(kCodeBadField, QStringLiteral("a mark is not an object with a startNumber"));
        }
        if (!numbersFit(mark.toObject())) {
            return envelope(kCodeBadField, QStringLiteral("a number of a mark is not a whole number within 64 bits"));
        }
    }
    // The marks are stored all or none, in transactions of a bounded number of marks, so that other accounts'
    // requests are served in between. A push record (the rollback marker) and the state each mark had before are
    // kept until the last transaction: a push that fails puts every mark back, and so does the next start of the
    // server after a push it did not finish. One user's pushes are stored one after the other.
    const std::string userId = field(form, "userId");
    const std::string bookId = field(form, "bookId");
    const std::shared_ptr<std::mutex> userLock = pushLockOf(userId);
    std::lock_guard<std::mutex> pushing(*userLock);
    ServerDatabase& database = server.database();
    std::vector<SqlRow> rows;
    if (!database.run("INSERT INTO notePush (userId) VALUES (?) RETURNING id", {userId}, &rows)
        || !firstInteger(rows)) {
        return envelope(kCodeDatabase, QStringLiteral("the marks could not be stored"));
    }
    const std::int64_t pushId = *firstInteger(rows);
    const QJsonArray list = marks.array();
    QJsonArray data;
    bool stored = true;
    for (int first = 0; stored && first < list.size(); first += kMarksPerTransaction) {
        if (first > 0) {
            // The requests waiting for the database go first (its lock serves in turn); a moment without it lets a
            // request just served ask for its next statement before this push's next transaction, too.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stored = database.transaction([&] {
            for (int i = first; i < std::min(first + kMarksPerTransaction, list.size()); ++i) {
                SqlRow row;
                if (!storeMark(server, pushId, userId, bookId, list.at(i).toObject(), &row)) {
                    return false;
                }
                data.append(markJson(row));
            }
            return true;
        });
    }
    // The push counts as stored once its record is gone; what it kept to undo goes afterwards.
    if (stored && database.run("DELETE FROM notePush WHERE id = ?", {pushId})) {
        static_cast<void>(database.run("DELETE FROM notePushUndo WHERE pushId = ?", {pushId}));
        return withServerTime(server, envelope(kCodeSuccess, QString(), &data));
    }
    if (!undoPush(database, userId, pushId, server.nowMilliseconds())) {
        qWarning().noquote() << "lumivel-server: a failed note push could not be undone yet; the next start does it";
    }
    return envelope(kCodeDatabase, QStringLiteral("the marks could not be stored"));
}

} // namespace

void addNoteEndpoints(LumivelServer& server, std::size_t maxPushBody)
{
    server.addTables(
        {"CREATE TABLE IF NOT EXISTS noteMark ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " userId TEXT NOT NULL,"
         " bookId TEXT NOT NULL,"
         " type INTEGER NOT NULL DEFAULT 0,"
         " dataType INTEGER NOT NULL DEFAULT 1,"
         " extension TEXT NOT NULL DEFAULT '',"
         " content TEXT NOT NULL DEFAULT '',"
         " color TEXT NOT NULL DEFAULT '',"
         " background TEXT NOT NULL DEFAULT '',"
         " startNumber INTEGER NOT NULL,"
         " endNumber INTEGER NOT NULL DEFAULT 0,"
         " deleted INTEGER NOT NULL DEFAULT 0,"
         " updateTime INTEGER NOT NULL,"
         " ext1 TEXT NOT NULL DEFAULT '',"
         " ext2 TEXT NOT NULL DEFAULT '',"
         " ext3 TEXT NOT NULL DEFAULT '')",
         "CREATE INDEX IF NOT EXISTS noteMarkOfBook ON noteMark (userId, bookId, updateTime)",
         // A mark is one row per user, book, start and kind (a page bookmark, type 1, or another
         // mark): a bookmark and a note may start at the same word. Files of earlier versions may hold
         // several rows of a key: the latest change of each stays.
         "DELETE FROM noteMark WHERE EXISTS (SELECT 1 FROM noteMark AS newer"
         " WHERE newer.userId = noteMark.userId AND newer.bookId = noteMark.bookId"
         " AND newer.startNumber = noteMark.startNumber AND (newer.type = 1) = (noteMark.type = 1)"
         " AND (newer.updateTime > noteMark.updateTime"
         " OR (newer.updateTime = noteMark.updateTime AND newer.id > noteMark.id)))",
         // The key of earlier versions (without the kind) would refuse the second mark of a start.
         "DROP INDEX IF EXISTS noteMarkKey",
         "CREATE UNIQUE INDEX IF NOT EXISTS noteMarkKindKey ON noteMark (userId, bookId, startNumber,"
         " (type = 1))",
         // The time of each mark's change, as the device that made it stamped it (server time).
         "CREATE TABLE IF NOT EXISTS noteChange (markId INTEGER PRIMARY KEY, changeTime INTEGER NOT NULL)",
         // A file of an earlier version stamped marks with one clock for everyone: each user's stamps go
         // on from the user's newest mark, so no fetch misses a later change.
         "INSERT INTO changeStamp (userId, last) SELECT userId, max(updateTime) FROM noteMark WHERE true"
         " GROUP BY userId ON CONFLICT(userId) DO UPDATE SET last = MAX(changeStamp.last, excluded.last)",
         // The pushes being stored (the rollback markers), and the state before of each mark they touched.
         "CREATE TABLE IF NOT EXISTS notePush (id INTEGER PRIMARY KEY AUTOINCREMENT, userId TEXT NOT NULL)",
         "CREATE TABLE IF NOT EXISTS notePushUndo (pushId INTEGER NOT NULL, markId INTEGER NOT NULL,"
         " existed INTEGER NOT NULL, type INTEGER, dataType INTEGER, extension TEXT, content TEXT, color TEXT,"
         " background TEXT, startNumber INTEGER, endNumber INTEGER, deleted INTEGER, changeTime INTEGER, ext1 TEXT,"
         " ext2 TEXT, ext3 TEXT, PRIMARY KEY (pushId, markId))"});
    // A push the server did not finish (it stopped or failed meanwhile) is undone at the next start.
    server.addTables(undoStatements("1 = 1"));
    LumivelServer* const host = &server;
    const auto postOnly = [](auto handler) {
        return [handler](const PlainRequest& request) {
            return request.method == "POST" ? handler(request) : envelope(kCodeNotPost, QStringLiteral("POST only"));
        };
    };
    server.addPlainEndpoint(kFetchPath,
                            postOnly([host](const PlainRequest& request) { return fetch(*host, request); }));
    server.addLargeFormEndpoint(kPushPath, maxPushBody,
                                postOnly([host](const PlainRequest& request) { return push(*host, request); }));
}
