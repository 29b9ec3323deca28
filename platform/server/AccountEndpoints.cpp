#include "platform/server/AccountEndpoints.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <openssl/evp.h>
#include <sys/stat.h>

#include "platform/server/BookEndpoints.h"
#include "platform/server/LumivelServer.h"
#include "platform/server/WeChatEndpoints.h"

namespace {

const int kStatusBadParameter = 903;
const int kStatusPhoneTaken = 910;
const int kStatusBadLogin = 911;
const int kStatusBadCode = 912;
const int kStatusNoAccount = 913;
const int kStatusBadWeChatCode = 914;
const int kStatusStaleRequest = 915;
const int kStatusTooManyFailures = 916;
const int kStatusTooMuchFeedback = 917;

// A code that was guessed wrong this often is void.
const int kMaxCodeFailures = 5;
const int kPasswordKeyBytes = 32;
const std::int64_t kHour = 3600LL * 1000;

// Storage of a new account, and what a daily sign-in adds (bytes).
const std::int64_t kInitialStorage = 1073741824; // 1 GiB
const std::int64_t kSignInSpace = 10485760; // 10 MiB
const std::int64_t kDefaultInvitationSize = 52428800; // 50 MiB
const char* const kDefaultCategoryName = "defaultCategory";
// Every confirmation of the stand-in QR page comes from one WeChat user, whose account is keyed by this text in
// place of a phone number (no phone login can name it: phone numbers are digits).
const char* const kWeChatAccountKey = "wechat-stand-in-user";

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return bytes;
}

std::string randomDigits(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + QRandomGenerator::system()->bounded(10));
    }
    return digits;
}

std::string randomInvitationCode()
{
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0; i < 6; ++i) {
        code += kAlphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof(kAlphabet) - 1))];
    }
    return code;
}

// PBKDF2 with HMAC-SHA256 (RFC 8018); the key is exactly one hash long. Empty when it cannot be computed.
QByteArray passwordHash(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = password.toUtf8();
    QByteArray result(kPasswordKeyBytes, '\0');
    if (iterations < 1
        || PKCS5_PBKDF2_HMAC(key.constData(), key.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                             salt.size(), iterations, EVP_sha256(), result.size(),
                             reinterpret_cast<unsigned char*>(result.data()))
            != 1) {
        return QByteArray();
    }
    return result;
}

// Compares without an early exit, so the time taken tells nothing about how much was right.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

ApiReply failure(int code, const char* message)
{
    ApiReply reply;
    reply.statusCode = code;
    reply.msg = QString::fromLatin1(message);
    return reply;
}

ApiReply success(const QJsonValue& data)
{
    ApiReply reply;
    reply.data = data;
    return reply;
}

QString paramOf(const ApiRequest& request, const char* key)
{
    return request.param.value(QString::fromLatin1(key)).toString();
}

bool isPhoneNumber(const QString& phone)
{
    static const QRegularExpression kPhone(QStringLiteral("^[0-9]{5,20}$"));
    return kPhone.match(phone).hasMatch();
}

// A country calling code as the app sends it ("0086", "+86"), or none: digits after an optional "+", never
// anything that could break the outbox's lines or columns.
bool isCountryCode(const QString& countryCode)
{
    static const QRegularExpression kCountryCode(QStringLiteral("^\\+?[0-9]{1,6}$"));
    return countryCode.isEmpty() || kCountryCode.match(countryCode).hasMatch();
}

struct Account
{
    std::int64_t uid = 0;
    std::string phone;
    std::string nickName;
    QByteArray pwdSalt;
    QByteArray pwdHash;
    std::string invitationCode;
    std::string headImgUrl;
    std::int64_t memberId = 0;
    std::string expireTime;
    std::int64_t totalSize = 0;
    std::int64_t usedSize = 0;
    int pwdIterations = 0;
};

std::int64_t integerOf(const SqlValue& value)
{
    return std::holds_alternative<std::int64_t>(value) ? std::get<std::int64_t>(value) : 0;
}

const char* const kAccountColumns = "SELECT uid, phone, nickName, pwdSalt, pwdHash, invitationCode, headImgUrl, "
                                    "memberId, expireTime, totalSize, usedSize, pwdIterations FROM account ";

std::optional<Account> findAccount(ServerDatabase& database, const std::string& where, const SqlValue& key)
{
    std::vector<SqlRow> rows;
    if (!database.run(std::string(kAccountColumns) + where, {key}, &rows) || rows.empty()) {
        return std::nullopt;
    }
    const SqlRow& row = rows.front();
    Account account;
    account.uid = integerOf(row[0]);
    account.phone = sqlText(row[1]);
    account.nickName = sqlText(row[2]);
    account.pwdSalt = QByteArray::fromHex(QByteArray::fromStdString(sqlText(row[3])));
    account.pwdHash = QByteArray::fromHex(QByteArray::fromStdString(sqlText(row[4])));
    account.invitationCode = sqlText(row[5]);
    account.headImgUrl = sqlText(row[6]);
    account.memberId = integerOf(row[7]);
    account.expireTime = sqlText(row[8]);
    account.totalSize = integerOf(row[9]);
    account.usedSize = integerOf(row[10]);
    account.pwdIterations = static_cast<int>(integerOf(row[11]));
    return account;
}

std::optional<Account> accountByPhone(ServerDatabase& database, const QString& phone)
{
    return findAccount(database, "WHERE phone = ?", phone.toStdString());
}

std::optional<Account> accountByUid(ServerDatabase& database, const std::string& uid)
{
    bool ok = false;
    const qint64 id = QString::fromStdString(uid).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return findAccount(database, "WHERE uid = ?", static_cast<std::int64_t>(id));
}

bool passwordMatches(const Account& account, const QString& password)
{
    if (account.pwdHash.isEmpty() || password.isEmpty()) {
        return false;
    }
    const QByteArray hash = passwordHash(password, account.pwdSalt, account.pwdIterations);
    return !hash.isEmpty() && sameBytes(hash, account.pwdHash);
}

// Stores a new password hash with a fresh salt and `iterations`.
bool setPassword(ServerDatabase& database, std::int64_t uid, const QString& password, int iterations)
{
    const QByteArray salt = randomBytes(16);
    const QByteArray hash = passwordHash(password, salt, iterations);
    return !hash.isEmpty()
        && database.run(
            "UPDATE account SET pwdSalt = ?, pwdHash = ?, pwdIterations = ? WHERE uid = ?",
            {salt.toHex().toStdString(), hash.toHex().toStdString(), static_cast<std::int64_t>(iterations), uid});
}

// A login or registration must be fresh: its time stamp within the window around the server's clock, and its
// signature (which covers the time stamp) not seen before. Nothing when it is; else the refusal.
std::optional<ApiReply> staleOrReplayed(LumivelServer& server, const ApiRequest& request)
{
    const std::int64_t now = server.nowMilliseconds();
    const std::int64_t window = static_cast<std::int64_t>(server.config().requestWindowSeconds) * 1000;
    const QJsonValue value = request.commonData.value(QStringLiteral("timestamp"));
    bool isNumber = value.isDouble();
    const qint64 stamp = isNumber ? static_cast<qint64>(value.toDouble()) : value.toString().toLongLong(&isNumber);
    if (!isNumber || stamp < now - window || stamp > now + window) {
        return failure(kStatusStaleRequest, "the request's time is too far from the server's; check the clock");
    }
    const std::string sign = LumivelServer::signatureOf(server.config().signSalt, request.body);
    ServerDatabase& database = server.database();
    std::vector<SqlRow> inserted;
    static_cast<void>(database.run("DELETE FROM usedSignature WHERE expires <= ?", {now}));
    if (!database.run("INSERT OR IGNORE INTO usedSignature (sign, expires) VALUES (?, ?) RETURNING sign",
                      {sign, now + 2 * window}, &inserted)
        || inserted.empty()) {
        return failure(kStatusStaleRequest, "this request was sent before");
    }
    return std::nullopt;
}

// The failures of `key` after `since` (milliseconds since the epoch).
std::int64_t recentFailures(ServerDatabase& database, const std::string& key, std::int64_t since)
{
    std::vector<SqlRow> rows;
    if (!database.run("SELECT count(*) FROM loginFailure WHERE key = ? AND at > ?", {key, since}, &rows)
        || rows.empty()) {
        return 0;
    }
    return integerOf(rows.front().front());
}

// Checks `code` against the phone's live code. A right code is used up; a wrong one counts a failure, and the
// code is void after kMaxCodeFailures of them or once it has expired. After ServerConfig::codeFailuresPerHour wrong
// codes within an hour no code of the phone is accepted, whichever code they were sent for.
// REQUIRES: inside a transaction (see takeCode).
bool checkCodeInTransaction(LumivelServer& server, const QString& phone, const QString& code)
{
    ServerDatabase& database = server.database();
    std::vector<SqlRow> rows;
    std::vector<SqlRow> failed;
    const std::string key = phone.toStdString();
    const std::int64_t now = server.nowMilliseconds();
    if (code.isEmpty() || !database.run("SELECT code, expires, failures FROM smsCode WHERE phone = ?", {key}, &rows)
        || rows.empty()
        || !database.run("SELECT count(*) FROM codeFailure WHERE phone = ? AND at > ?", {key, now - kHour}, &failed)
        || failed.empty()) {
        return false;
    }
    if (integerOf(failed.front().front()) >= server.config().codeFailuresPerHour) {
        return false;
    }
    const QByteArray expected = QByteArray::fromStdString(sqlText(rows.front()[0]));
    const std::int64_t expires = integerOf(rows.front()[1]);
    const std::int64_t failures = integerOf(rows.front()[2]);
    if (expires <= now || failures >= kMaxCodeFailures) {
        static_cast<void>(database.run("DELETE FROM smsCode WHERE phone = ?", {key}));
        return false;
    }
    if (!sameBytes(code.toUtf8(), expected)) {
        static_cast<void>(database.run("UPDATE smsCode SET failures = failures + 1 WHERE phone = ?", {key}));
        static_cast<void>(database.run("DELETE FROM codeFailure WHERE at <= ?", {now - kHour}));
        static_cast<void>(database.run("INSERT INTO codeFailure (phone, at) VALUES (?, ?)", {key, now}));
        return false;
    }
    static_cast<void>(database.run("DELETE FROM smsCode WHERE phone = ?", {key}));
    return true;
}

// checkCodeInTransaction in one transaction: codes sent at once are each checked and counted before the next is
// looked at, so together they get no more tries than one after another, and a right code is taken once.
bool takeCode(LumivelServer& server, const QString& phone, const QString& code)
{
    bool taken = false;
    const bool committed = server.database().transaction([&] {
        taken = checkCodeInTransaction(server, phone, code);
        return true; // a wrong code's failure is kept as well
    });
    return committed && taken;
}

// A new account with the initial storage and its category "defaultCategory"; none when the key is taken or the
// row cannot be stored.
std::optional<Account> createAccount(LumivelServer& server, const QString& phone, const QString& countryCode,
                                     const QString& nickName, const QString& channel)
{
    ServerDatabase& database = server.database();
    std::string uid;
    // The account and its default category are stored together; the category carries the account's first
    // change stamp, so the first sync of a device sees it.
    const bool stored = database.transaction([&] {
        const std::int64_t now = server.nowMilliseconds();
        std::vector<SqlRow> rows;
        if (!database.run("INSERT INTO account (phone, countryCode, nickName, invitationCode, channel, totalSize, "
                          "usedSize, created) VALUES (?, ?, ?, ?, ?, ?, 0, ?) RETURNING uid",
                          {phone.toStdString(), countryCode.toStdString(), nickName.toStdString(),
                           randomInvitationCode(), channel.toStdString(), kInitialStorage, now},
                          &rows)
            || rows.empty()) {
            return false;
        }
        uid = sqlText(rows.front().front());
        return database.stampedTransaction(uid, now, [&](std::int64_t stamp) {
            return database.run("INSERT INTO category (userId, parentId, categoryName, createDate, isDel, updated) "
                                "VALUES (?, -1, ?, ?, 0, ?)",
                                {uid, std::string(kDefaultCategoryName), stamp, stamp});
        });
    });
    if (!stored) {
        return std::nullopt;
    }
    return accountByUid(database, uid);
}

QJsonObject loginData(const Account& account, const std::string& token)
{
    return QJsonObject {
        {QStringLiteral("uid"), static_cast<qint64>(account.uid)},
        {QStringLiteral("phone"), QString::fromStdString(account.phone)},
        {QStringLiteral("token"), QString::fromStdString(token)},
        {QStringLiteral("nickName"), QString::fromStdString(account.nickName)},
        {QStringLiteral("invitationCode"), QString::fromStdString(account.invitationCode)},
    };
}

// A new session for the account and the login reply; 911 when the session cannot be stored.
ApiReply loginReply(LumivelServer& server, const Account& account)
{
    const std::string token = server.createSession(std::to_string(account.uid));
    if (token.empty()) {
        return failure(kStatusBadLogin, "login failed");
    }
    return success(loginData(account, token));
}

QJsonObject storageOf(const Account& account)
{
    return QJsonObject {
        {QStringLiteral("totalSize"), static_cast<qint64>(account.totalSize)},
        {QStringLiteral("usedSize"), static_cast<qint64>(account.usedSize)},
        // As the book replies have it: never below 0.
        {QStringLiteral("freeSize"),
         static_cast<qint64>(std::max<std::int64_t>(0, account.totalSize - account.usedSize))},
    };
}

// The outbox is shared by every request thread: one writer at a time keeps its lines whole.
class Outbox
{
public:
    explicit Outbox(std::string path)
        : m_path(std::move(path))
    { }

    bool append(const QString& countryCode, const QString& phone, const std::string& code)
    {
        if (m_path.empty()) {
            qWarning().noquote() << "lumivel-server: no text-message outbox is set; a verification code was not sent";
            return false;
        }
        const std::string line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString() + "\t"
            + countryCode.toStdString() + "\t" + phone.toStdString() + "\t" + code + "\n";
        std::lock_guard<std::mutex> lock(m_mutex);
        // Created readable by its owner only: the file holds live codes.
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            qWarning().noquote() << "lumivel-server: cannot open the text-message outbox"
                                 << QString::fromStdString(m_path);
            return false;
        }
        static_cast<void>(::fchmod(fd, 0600));
        const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
        return written == static_cast<ssize_t>(line.size());
    }

private:
    const std::string m_path;
    std::mutex m_mutex;
};

} // namespace

std::string latestOutboxCode(const std::string& outboxPath, const std::string& phone)
{
    std::ifstream file(outboxPath);
    std::string line;
    std::string code;
    while (std::getline(file, line)) {
        const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
        if (fields.size() == 4 && fields[2].toStdString() == phone) {
            code = fields[3].toStdString();
        }
    }
    return code;
}

void addAccountEndpoints(LumivelServer& server)
{
    LumivelServer* const self = &server;
    const ServerConfig& config = server.config();
    const std::int64_t codeLifetime = static_cast<std::int64_t>(config.smsCodeLifetimeSeconds) * 1000;
    const std::int64_t tokenLifetime = static_cast<std::int64_t>(config.tempTokenLifetimeSeconds) * 1000;
    auto outbox = std::make_shared<Outbox>(config.smsOutboxPath);

    server.addApiEndpoint("/api/user/v1/login", false, [self](const ApiRequest& request) {
        const QString phone = paramOf(request, "phone");
        const QString loginType = paramOf(request, "loginType");
        if (!isPhoneNumber(phone)) {
            return failure(kStatusBadParameter, "phone number missing or malformed");
        }
        if (const std::optional<ApiReply> refused = staleOrReplayed(*self, request)) {
            return *refused;
        }
        ServerDatabase& database = self->database();
        const std::optional<Account> account = accountByPhone(database, phone);
        if (loginType == QLatin1String("1")) {
            const ServerConfig& config = self->config();
            const std::int64_t now = self->nowMilliseconds();
            const std::int64_t since = now - static_cast<std::int64_t>(config.loginFailureWindowSeconds) * 1000;
            const std::string accountKey = "phone:" + phone.toStdString();
            const std::string addressKey = "address:" + request.remoteAddress;
            // Throttled before the password is even looked at: while locked, the right password is refused too.
            // Each try counts as a failure from the moment it is let through (checked and counted in one
            // transaction), so tries sent at once cannot all pass while their hashes are computed; a right password
            // takes its failure back.
            bool locked = false;
            std::vector<SqlRow> counted;
            if (!database.transaction([&] {
                    locked = recentFailures(database, accountKey, since) >= config.loginFailuresPerAccount
                        || recentFailures(database, addressKey, since) >= config.loginFailuresPerAddress;
                    return locked
                        || (database.run("DELETE FROM loginFailure WHERE at <= ?", {since})
                            && database.run("INSERT INTO loginFailure (key, at) VALUES (?, ?), (?, ?) RETURNING "
                                            "rowid, key",
                                            {accountKey, now, addressKey, now}, &counted));
                })) {
                return failure(kStatusBadLogin, "login failed");
            }
            if (locked) {
                return failure(kStatusTooManyFailures, "too many failed logins, please try again later");
            }
            // The same answer for an unknown phone and a wrong password.
            if (!account || !passwordMatches(*account, paramOf(request, "pwd"))) {
                return failure(kStatusBadLogin, "wrong phone number or password");
            }
            static_cast<void>(database.run("DELETE FROM loginFailure WHERE key = ?", {accountKey}));
            for (const SqlRow& row : counted) {
                if (row.size() == 2 && sqlText(row[1]) == addressKey) {
                    static_cast<void>(database.run("DELETE FROM loginFailure WHERE rowid = ?", {row[0]}));
                }
            }
            // A hash of another cost (an older one) is made again with the current cost, now that the password
            // is at hand.
            if (account->pwdIterations != config.passwordIterations
                && !setPassword(database, account->uid, paramOf(request, "pwd"), config.passwordIterations)) {
                qWarning().noquote() << "lumivel-server: a password hash was not brought to the current cost";
            }
            return loginReply(*self, *account);
        }
        if (loginType == QLatin1String("2")) {
            if (!account) {
                return failure(kStatusNoAccount, "no account for this phone number, please register");
            }
            if (!takeCode(*self, phone, paramOf(request, "checkCode"))) {
                return failure(kStatusBadCode, "wrong or expired verification code");
            }
            return loginReply(*self, *account);
        }
        return failure(kStatusBadParameter, "unknown login type");
    });

    server.addApiEndpoint("/api/user/v1/register", false, [self](const ApiRequest& request) {
        const QString phone = paramOf(request, "phone");
        const QString nickName = paramOf(request, "nickName");
        if (!isPhoneNumber(phone) || nickName.trimmed().isEmpty() || !isCountryCode(paramOf(request, "countryCode"))) {
            return failure(kStatusBadParameter, "phone number, country code or nick name missing or malformed");
        }
        if (const std::optional<ApiReply> refused = staleOrReplayed(*self, request)) {
            return *refused;
        }
        ServerDatabase& database = self->database();
        if (accountByPhone(database, phone)) {
            return failure(kStatusPhoneTaken, "this phone number is registered already");
        }
        if (!takeCode(*self, phone, paramOf(request, "smsCode"))) {
            return failure(kStatusBadCode, "wrong or expired verification code");
        }
        // A second registration of the same phone at the same moment fails on the table's unique phone.
        const std::optional<Account> account
            = createAccount(*self, phone, paramOf(request, "countryCode"), nickName, paramOf(request, "channel"));
        if (!account) {
            return failure(kStatusPhoneTaken, "this phone number is registered already");
        }
        // The password chosen at registration is the account's from the start.
        const QString pwd = paramOf(request, "pwd");
        if (!pwd.isEmpty() && !setPassword(database, account->uid, pwd, self->config().passwordIterations)) {
            return failure(kStatusBadParameter, "the password was not stored");
        }
        return loginReply(*self, *account);
    });

    server.addApiEndpoint("/api/user/v1/bind", true, [self](const ApiRequest& request) {
        ServerDatabase& database = self->database();
        const std::optional<Account> account = accountByUid(database, request.userId);
        if (!account) {
            return failure(kStatusNoAccount, "no such account");
        }
        const QString phone = paramOf(request, "phone");
        const QString nickName = paramOf(request, "nickName");
        const QString pwd = paramOf(request, "pwd");
        if (!isPhoneNumber(phone) || nickName.trimmed().isEmpty()) {
            return failure(kStatusBadParameter, "phone number or nick name missing or malformed");
        }
        if (pwd != paramOf(request, "confirmPwd")) {
            return failure(kStatusBadParameter, "the two passwords differ");
        }
        const std::optional<Account> owner = accountByPhone(database, phone);
        if (owner && owner->uid != account->uid) {
            return failure(kStatusPhoneTaken, "this phone number belongs to another account");
        }
        if (!takeCode(*self, phone, paramOf(request, "smsCode"))) {
            return failure(kStatusBadCode, "wrong or expired verification code");
        }
        if (!database.run("UPDATE account SET phone = ?, nickName = ? WHERE uid = ?",
                          {phone.toStdString(), nickName.toStdString(), account->uid})) {
            return failure(kStatusPhoneTaken, "this phone number belongs to another account");
        }
        // An empty password keeps the one the account has. A new one ends every other session of the account.
        if (!pwd.isEmpty()
            && (!setPassword(database, account->uid, pwd, self->config().passwordIterations)
                || !self->removeSessionsOf(request.userId, request.token))) {
            return failure(kStatusBadParameter, "the password was not stored");
        }
        return success(true);
    });

    server.addApiEndpoint("/api/user/v1/info", true, [self](const ApiRequest& request) {
        const std::optional<Account> account = accountByUid(self->database(), request.userId);
        if (!account) {
            return failure(kStatusNoAccount, "no such account");
        }
        // The storage figures of the book replies: the shelf sees one set, whichever reply came last.
        Account figures = *account;
        // Without the book tables (a server of the account endpoints alone) the account row answers.
        static_cast<void>(userStorageFigures(*self, request.userId, &figures.totalSize, &figures.usedSize));
        // Storage is short when less than a tenth of it is free.
        const bool warn = figures.totalSize > 0 && (figures.totalSize - figures.usedSize) * 10 < figures.totalSize;
        return success(QJsonObject {
            {QStringLiteral("hasWarnStorage"), warn ? 1 : 0},
            {QStringLiteral("userStorageVo"), storageOf(figures)},
            {QStringLiteral("invitationCode"), QString::fromStdString(account->invitationCode)},
            {QStringLiteral("memberId"), static_cast<qint64>(account->memberId)},
            {QStringLiteral("expireTime"), QString::fromStdString(account->expireTime)},
            {QStringLiteral("userToken"), QString::fromStdString(request.token)},
            {QStringLiteral("headImgUrl"), QString::fromStdString(account->headImgUrl)},
            {QStringLiteral("inviteDesc"), QStringLiteral("Invite a friend: each of you gets 50M more storage")},
            {QStringLiteral("defaultInvitationSize"), static_cast<qint64>(kDefaultInvitationSize)},
            {QStringLiteral("giveInvitationSize"), 0},
        });
    });

    server.addApiEndpoint("/api/user/logout", true, [self](const ApiRequest& request) {
        self->removeSession(request.token);
        return success(true);
    });

    server.addApiEndpoint("/api/user/v1/dailyClick", true, [self](const ApiRequest& request) {
        ServerDatabase& database = self->database();
        std::optional<Account> account = accountByUid(database, request.userId);
        if (!account) {
            return failure(kStatusNoAccount, "no such account");
        }
        const std::string day = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString();
        std::vector<SqlRow> inserted;
        const bool first = database.run("INSERT OR IGNORE INTO signIn (uid, day) VALUES (?, ?) RETURNING uid",
                                        {account->uid, day}, &inserted)
            && !inserted.empty();
        if (first) {
            static_cast<void>(database.run("UPDATE account SET totalSize = totalSize + ? WHERE uid = ?",
                                           {kSignInSpace, account->uid}));
            account->totalSize += kSignInSpace;
        }
        QJsonObject data = storageOf(*account);
        data.insert(QStringLiteral("success"), first);
        data.insert(QStringLiteral("result"), first ? 1 : 0);
        // The reward is told in whole mebibytes: the app shows it as "<space>M".
        data.insert(QStringLiteral("space"), first ? static_cast<qint64>(kSignInSpace / 1048576) : 0);
        data.insert(QStringLiteral("msg"),
                    first ? QStringLiteral("signed in: 10M more storage") : QStringLiteral("already signed in today"));
        return success(data);
    });

    server.addApiEndpoint("/api/feedback/v1/add", false, [self](const ApiRequest& request) {
        const QString problem = paramOf(request, "problemDesc");
        const QString phone = paramOf(request, "phone");
        if (problem.isEmpty() || phone.isEmpty()) {
            return failure(kStatusBadParameter, "feedback or contact missing");
        }
        const auto optional = [&request](const char* key) -> SqlValue {
            const QJsonValue value = request.param.value(QString::fromLatin1(key));
            return value.isString() ? SqlValue(value.toString().toStdString()) : SqlValue();
        };
        // Anyone may send feedback, so each address may send only so much of it: counted and stored in one
        // transaction, so that feedback sent all at once gets no further than one after another.
        const std::int64_t now = self->nowMilliseconds();
        ServerDatabase& database = self->database();
        bool tooMuch = false;
        const bool stored = database.transaction([&] {
            std::vector<SqlRow> recent;
            if (!database.run("SELECT count(*) FROM feedback WHERE address = ? AND created > ?",
                              {request.remoteAddress, now - kHour}, &recent)
                || recent.empty()) {
                return false;
            }
            tooMuch = integerOf(recent.front().front()) >= self->config().feedbackPerAddressPerHour;
            return !tooMuch
                && database.run("INSERT INTO feedback (phone, problemDesc, uid, userName, created, address) VALUES "
                                "(?, ?, ?, ?, ?, ?)",
                                {phone.toStdString(), problem.toStdString(), optional("uid"), optional("userName"), now,
                                 request.remoteAddress});
        });
        if (tooMuch) {
            return failure(kStatusTooMuchFeedback, "too much feedback from here, please try again later");
        }
        if (!stored) {
            return failure(kStatusBadParameter, "the feedback was not stored");
        }
        return success(true);
    });

    server.addApiEndpoint("/api/user/v1/wxOpenWebSiteLogin", false, [self](const ApiRequest& request) {
        if (const std::optional<ApiReply> refused = staleOrReplayed(*self, request)) {
            return *refused;
        }
        ServerDatabase& database = self->database();
        if (!takeWeChatCode(database, paramOf(request, "code").toStdString())) {
            return failure(kStatusBadWeChatCode, "the WeChat login code is unknown, used or expired");
        }
        std::optional<Account> account = accountByPhone(database, QString::fromLatin1(kWeChatAccountKey));
        if (!account) {
            account = createAccount(*self, QString::fromLatin1(kWeChatAccountKey), QString(),
                                    QStringLiteral("WeChat user"), QStringLiteral("wechat"));
        }
        if (!account) {
            return failure(kStatusNoAccount, "the WeChat account was not stored");
        }
        return loginReply(*self, *account);
    });

    server.addApiEndpoint("/api/token/v1/temp", false, [self, tokenLifetime](const ApiRequest&) {
        const std::string token = randomBytes(16).toHex().toStdString();
        ServerDatabase& database = self->database();
        const std::int64_t now = self->nowMilliseconds();
        static_cast<void>(database.run("DELETE FROM tempToken WHERE expires <= ?", {now}));
        if (!database.run("INSERT INTO tempToken (token, expires) VALUES (?, ?)", {token, now + tokenLifetime})) {
            return failure(kStatusBadParameter, "no temporary token");
        }
        return success(QString::fromStdString(token));
    });

    server.addApiEndpoint("/api/sms/v1/sendrigstersms", false, [self, outbox, codeLifetime](const ApiRequest& request) {
        ServerDatabase& database = self->database();
        std::vector<SqlRow> rows;
        // Each temporary token sends one message.
        if (request.token.empty()
            || !database.run("DELETE FROM tempToken WHERE token = ? AND expires > ? "
                             "RETURNING token",
                             {request.token, self->nowMilliseconds()}, &rows)
            || rows.empty()) {
            return failure(LumivelServer::kStatusBadToken, "token missing or expired");
        }
        const QString phone = paramOf(request, "phone");
        if (!isPhoneNumber(phone) || !isCountryCode(paramOf(request, "countryCode"))) {
            return failure(kStatusBadParameter, "phone number or country code missing or malformed");
        }
        const std::string code = randomDigits(6);
        if (!database.run("INSERT OR REPLACE INTO smsCode (phone, code, expires, failures) "
                          "VALUES (?, ?, ?, 0)",
                          {phone.toStdString(), code, self->nowMilliseconds() + codeLifetime})
            || !outbox->append(paramOf(request, "countryCode"), phone, code)) {
            return failure(kStatusBadParameter, "the text message was not sent");
        }
        ApiReply reply;
        return reply;
    });
}
