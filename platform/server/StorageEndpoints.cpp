#include "platform/server/StorageEndpoints.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerDatabase.h"

namespace {

const char* const kBlockPath = "/upload/block";
const char* const kChunkPath = "/upload/chunk";
const char* const kFilePath = "/upload/file";
const std::int64_t kMaxBlockSize = 16LL * 1024 * 1024;
const std::size_t kMaxKeyBytes = 255;

struct PendingBlock
{
    std::string accessKey;
    std::string uploader; // whose share holds its bytes (see uploaderOf)
    std::int64_t blockSize = 0;
    std::string bytes;
    std::int64_t lastActive = 0; // when it was started or last grew, on the server's clock
};

// The blocks received and not yet joined, shared by the three upload endpoints of one server.
struct PendingBlocks
{
    std::mutex mutex;
    std::map<std::string, PendingBlock> blocks; // by context; Guarded by mutex.
    std::int64_t reservedBytes = 0; // the bytes received of every pending block; Guarded by mutex.
    std::map<std::string, std::int64_t> reservedBy; // those bytes by uploader (none at 0); Guarded by mutex.
    // Held while an object is looked up and written, so that two uploads of one key never both write it.
    std::mutex storing;

    // True when `bytes` more of `uploader`'s fit both its share and the pool. REQUIRES: mutex held.
    bool fits(const std::string& uploader, std::int64_t bytes, std::int64_t share, std::int64_t pool,
              const char** refusal) const
    {
        const auto held = reservedBy.find(uploader);
        if ((held == reservedBy.end() ? 0 : held->second) + bytes > share) {
            *refusal = "too many pending blocks of this uploader";
            return false;
        }
        if (reservedBytes + bytes > pool) {
            *refusal = "too many pending blocks";
            return false;
        }
        return true;
    }

    // Counts `bytes` (negative: frees them) against `uploader`'s share and the pool. REQUIRES: mutex held.
    void reserve(const std::string& uploader, std::int64_t bytes)
    {
        reservedBytes += bytes;
        const auto held = reservedBy.emplace(uploader, 0).first;
        held->second += bytes;
        if (held->second <= 0) {
            reservedBy.erase(held);
        }
    }

    // Frees the blocks of uploads that were abandoned: those idle for longer than `idleMilliseconds` at `now`.
    // REQUIRES: mutex held.
    void dropIdle(std::int64_t now, std::int64_t idleMilliseconds)
    {
        for (auto it = blocks.begin(); it != blocks.end();) {
            if (now - it->second.lastActive > idleMilliseconds) {
                reserve(it->second.uploader, -static_cast<std::int64_t>(it->second.bytes.size()));
                it = blocks.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// Blocks not yet joined into an object are held in memory; beyond this many bytes the host refuses more.
std::int64_t poolBytes(const ServerConfig& config)
{
    return static_cast<std::int64_t>(config.uploadPoolKiB) * 1024;
}

// What one uploader's pending blocks may hold of the pool: its share, at most half the pool, so that one uploader
// never keeps another from uploading as much.
std::int64_t shareBytes(const ServerConfig& config)
{
    return std::min(static_cast<std::int64_t>(config.uploadShareKiB) * 1024, poolBytes(config) / 2);
}

std::int64_t idleLimit(const ServerConfig& config)
{
    return static_cast<std::int64_t>(config.uploadIdleSeconds) * 1000;
}

// How the host treats an upload to an existing key.
enum class KeyKind {
    Content, // "<MD5 of the content>.<suffix>": the content must match; an existing object stays
    Cover, // "<MD5 of a book>.<image suffix>": a book's cover, shared by its readers; an existing object stays
    Named, // any other name (a mind map's): a new upload replaces the object
};

bool isHexDigits(const std::string& text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// The kind of `key`, and for a key named by a digest that digest in lower case.
KeyKind kindOfKey(const std::string& key, std::string* digest)
{
    static const char* const kImageSuffixes[] = {"png", "jpg", "jpeg", "gif", "bmp", "webp", "svg", "tif", "tiff"};
    const std::size_t dot = key.find('.');
    const std::string stem = key.substr(0, dot);
    if (stem.size() != 32 || !isHexDigits(stem)) {
        return KeyKind::Named;
    }
    *digest = QByteArray::fromStdString(stem).toLower().toStdString();
    const std::string suffix = dot == std::string::npos
        ? std::string()
        : QByteArray::fromStdString(key.substr(dot + 1)).toLower().toStdString();
    for (const char* image : kImageSuffixes) {
        if (suffix == image) {
            return KeyKind::Cover;
        }
    }
    return KeyKind::Content;
}

// The folder below ServerConfig::filesRoot that holds the covers an account uploaded for a book whose cover another
// account stored first: "<folder>/<user>/<key>". Keys never hold a '/', so no upload names a file in it, and no
// download reaches it but through the guard.
const char* const kAccountCovers = ".covers";

// The account that a mind map's name "<user>_<time>.mindz" gives, empty for any other name.
std::string accountOfName(const std::string& key)
{
    const std::size_t underscore = key.find('_');
    if (underscore == 0 || underscore == std::string::npos || underscore > 18) {
        return std::string();
    }
    for (std::size_t i = 0; i < underscore; ++i) {
        if (key[i] < '0' || key[i] > '9') {
            return std::string();
        }
    }
    return key.substr(0, underscore);
}

// The account recorded as the owner of `key`, empty when none is.
std::string recordedOwner(ServerDatabase& database, const std::string& key)
{
    std::vector<SqlRow> rows;
    if (!database.run("SELECT userId FROM objectOwner WHERE objectKey = ?", {key}, &rows) || rows.empty()
        || rows.front().empty()) {
        return std::string();
    }
    return sqlText(rows.front().front());
}

// True when `userId` may read the object `key`: it uploaded it, owns it, its shelf names it (as a book's file or
// uploaded cover; mind maps are books too) or the key is one of its mind maps by name.
bool mayRead(ServerDatabase& database, const std::string& userId, const std::string& key)
{
    if (userId.empty()) {
        return false;
    }
    const std::string named = accountOfName(key);
    if (named == userId) {
        return true;
    }
    std::vector<SqlRow> rows;
    if (database.run("SELECT 1 FROM objectHolder WHERE objectKey = ? AND userId = ? "
                     "UNION ALL SELECT 1 FROM objectOwner WHERE objectKey = ? AND userId = ? LIMIT 1",
                     {key, userId, key, userId}, &rows)
        && !rows.empty()) {
        return true;
    }
    // A shelf may name any key: it opens a book's file or cover (named by the book's digest, which only a holder of
    // the book knows), and a named object only while no account owns it.
    std::string digest;
    if (kindOfKey(key, &digest) == KeyKind::Named && (!named.empty() || !recordedOwner(database, key).empty())) {
        return false;
    }
    return database.run("SELECT 1 FROM book WHERE userId = ? AND isDel = 0 AND (md5FileName = ? OR "
                        "(coverIsUpload = 1 AND coverPath = ?)) LIMIT 1",
                        {userId, key, key}, &rows)
        && !rows.empty();
}

QString accountCoverPath(const ServerConfig& config, const std::string& userId, const std::string& key)
{
    return QString::fromStdString(config.filesRoot + "/" + kAccountCovers + "/" + userId + "/" + key);
}

// The put policy of a verified upload token.
struct UploadPolicy
{
    std::string accessKey;
    std::string bucket;
    std::string key; // empty when the scope names the bucket only
};

std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

PlainReply jsonReply(int status, const QJsonObject& object)
{
    PlainReply reply;
    reply.httpStatus = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

PlainReply errorReply(int status, const char* reason)
{
    return jsonReply(status, QJsonObject {{QStringLiteral("error"), QString::fromLatin1(reason)}});
}

std::string headerValue(const PlainRequest& request, const std::string& lowerCaseName)
{
    const auto it = request.headers.find(lowerCaseName);
    return it == request.headers.end() ? std::string() : it->second;
}

// A whole decimal number of the text; false for anything else.
bool parseCount(const std::string& text, std::int64_t* value)
{
    if (text.empty() || text.size() > 18) {
        return false;
    }
    std::int64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

// Compares without an early exit, so the time taken tells nothing about how much of a signature was right.
bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool decodeBase64Url(const std::string& text, QByteArray* bytes)
{
    const auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return false;
    }
    *bytes = result.decoded;
    return true;
}

// Checks the request's upload token against the storage account; false for a missing, malformed, forged or
// expired token, and when the server has no storage account.
bool verifyToken(const ServerConfig& config, const PlainRequest& request, UploadPolicy* policy)
{
    if (config.storageAccessKey.empty() || config.storageSecretKey.empty()) {
        return false;
    }
    const std::string authorization = headerValue(request, "authorization");
    const std::string prefix = "UpToken ";
    if (authorization.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string token = authorization.substr(prefix.size());
    const std::size_t first = token.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : token.find(':', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    const std::string accessKey = token.substr(0, first);
    const std::string sign = token.substr(first + 1, second - first - 1);
    const std::string encodedPolicy = token.substr(second + 1);
    const QByteArray expected
        = QMessageAuthenticationCode::hash(QByteArray::fromStdString(encodedPolicy),
                                           QByteArray::fromStdString(config.storageSecretKey), QCryptographicHash::Sha1)
              .toBase64(QByteArray::Base64UrlEncoding);
    // Both compared in full, so a wrong access key takes as long as a wrong signature.
    const bool keyMatches = sameText(accessKey, config.storageAccessKey);
    const bool signMatches = sameText(sign, expected.toStdString());
    if (!keyMatches || !signMatches) {
        return false;
    }
    QByteArray policyText;
    if (!decodeBase64Url(encodedPolicy, &policyText)) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(policyText);
    const QJsonObject object = document.object();
    const QString scope = object.value(QStringLiteral("scope")).toString();
    const qint64 deadline = static_cast<qint64>(object.value(QStringLiteral("deadline")).toDouble());
    if (!document.isObject() || scope.isEmpty() || deadline * 1000 < nowMilliseconds()) {
        return false;
    }
    const int colon = scope.indexOf(QLatin1Char(':'));
    policy->accessKey = accessKey;
    policy->bucket = (colon < 0 ? scope : scope.left(colon)).toStdString();
    policy->key = colon < 0 ? std::string() : scope.mid(colon + 1).toStdString();
    return policy->bucket == config.storageBucket;
}

// A key that names one file directly below the storage folder: valid UTF-8, no separators, no hidden names.
bool isSafeKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxKeyBytes || key.front() == '.'
        || key.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return false;
    }
    return QString::fromUtf8(key.data(), static_cast<int>(key.size())).toUtf8().toStdString() == key;
}

std::string newContext()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), static_cast<int>(sizeof(words))).toHex().toStdString();
}

PlainReply blockProgress(const std::string& context, std::int64_t offset)
{
    return jsonReply(200,
                     QJsonObject {{QStringLiteral("ctx"), QString::fromStdString(context)},
                                  {QStringLiteral("offset"), static_cast<qint64>(offset)}});
}

// Whose share a block or chunk counts against: the account whose session token the request carries, else the peer
// address it comes from.
std::string uploaderOf(LumivelServer& server, const PlainRequest& request)
{
    const std::string userId = server.userIdForToken(headerValue(request, "token"));
    return userId.empty() ? "address " + request.remoteAddress : "account " + userId;
}

PlainReply startBlock(LumivelServer& server, PendingBlocks& pending, const PlainRequest& request)
{
    const ServerConfig& config = server.config();
    UploadPolicy policy;
    if (!verifyToken(config, request, &policy)) {
        return errorReply(401, "bad token");
    }
    std::int64_t blockSize = 0;
    if (!parseCount(headerValue(request, "block-size"), &blockSize) || blockSize <= 0) {
        return errorReply(400, "bad block size");
    }
    if (blockSize > kMaxBlockSize) {
        return errorReply(413, "block too large");
    }
    if (static_cast<std::int64_t>(request.body.size()) > blockSize) {
        return errorReply(400, "chunk beyond the block");
    }
    const std::string context = newContext();
    const std::string uploader = uploaderOf(server, request);
    const std::int64_t now = server.nowMilliseconds();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.dropIdle(now, idleLimit(config));
    // A block holds what has arrived of it, never what it says it will be.
    const std::int64_t arrived = static_cast<std::int64_t>(request.body.size());
    const char* refusal = nullptr;
    if (!pending.fits(uploader, arrived, shareBytes(config), poolBytes(config), &refusal)) {
        return errorReply(413, refusal);
    }
    pending.reserve(uploader, arrived);
    pending.blocks[context] = PendingBlock {policy.accessKey, uploader, blockSize, request.body, now};
    return blockProgress(context, static_cast<std::int64_t>(request.body.size()));
}

PlainReply continueBlock(LumivelServer& server, PendingBlocks& pending, const PlainRequest& request)
{
    const ServerConfig& config = server.config();
    UploadPolicy policy;
    if (!verifyToken(config, request, &policy)) {
        return errorReply(401, "bad token");
    }
    const std::string context = headerValue(request, "block-context");
    std::int64_t offset = 0;
    if (!parseCount(headerValue(request, "block-offset"), &offset)) {
        return errorReply(400, "bad block offset");
    }
    const std::string uploader = uploaderOf(server, request);
    const std::int64_t now = server.nowMilliseconds();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.dropIdle(now, idleLimit(config));
    const auto it = pending.blocks.find(context);
    // A block grows only by its own uploader's chunks, which count against the share that holds it.
    if (it == pending.blocks.end() || it->second.accessKey != policy.accessKey || it->second.uploader != uploader) {
        return errorReply(404, "unknown block");
    }
    PendingBlock& block = it->second;
    if (offset != static_cast<std::int64_t>(block.bytes.size())) {
        return errorReply(400, "wrong block offset");
    }
    if (offset + static_cast<std::int64_t>(request.body.size()) > block.blockSize) {
        return errorReply(400, "chunk beyond the block");
    }
    const char* refusal = nullptr;
    if (!pending.fits(uploader, static_cast<std::int64_t>(request.body.size()), shareBytes(config), poolBytes(config),
                      &refusal)) {
        return errorReply(413, refusal);
    }
    pending.reserve(uploader, static_cast<std::int64_t>(request.body.size()));
    block.bytes += request.body;
    block.lastActive = now;
    return blockProgress(context, static_cast<std::int64_t>(block.bytes.size()));
}

std::vector<std::string> splitContexts(const std::string& body)
{
    std::vector<std::string> contexts;
    if (body.empty()) {
        return contexts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = body.find(',', start);
        contexts.push_back(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return contexts;
        }
        start = comma + 1;
    }
}

PlainReply makeFile(LumivelServer& server, PendingBlocks& pending, const PlainRequest& request)
{
    const ServerConfig& config = server.config();
    UploadPolicy policy;
    if (!verifyToken(config, request, &policy)) {
        return errorReply(401, "bad token");
    }
    std::int64_t fileSize = 0;
    QByteArray keyBytes;
    if (!parseCount(headerValue(request, "file-size"), &fileSize)
        || !decodeBase64Url(headerValue(request, "object-key"), &keyBytes)) {
        return errorReply(400, "bad file size or key");
    }
    const std::string key = keyBytes.toStdString();
    if (!isSafeKey(key) || (!policy.key.empty() && policy.key != key)) {
        return errorReply(400, "bad key");
    }
    if (config.filesRoot.empty()) {
        return errorReply(503, "no storage folder");
    }

    // Take the blocks out first: the object is written without holding the lock.
    const std::vector<std::string> contexts = splitContexts(request.body);
    std::vector<PendingBlock> blocks;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.dropIdle(server.nowMilliseconds(), idleLimit(config));
        std::int64_t total = 0;
        std::set<std::string> named;
        for (const std::string& context : contexts) {
            // Each block is taken out once: a block named twice would be joined twice, from nothing the second time.
            if (!named.insert(context).second) {
                return errorReply(400, "a block named twice");
            }
            const auto it = pending.blocks.find(context);
            if (it == pending.blocks.end() || it->second.accessKey != policy.accessKey) {
                return errorReply(404, "unknown block");
            }
            if (static_cast<std::int64_t>(it->second.bytes.size()) != it->second.blockSize) {
                return errorReply(400, "incomplete block");
            }
            total += it->second.blockSize;
        }
        if (total != fileSize) {
            return errorReply(400, "the blocks do not add up to the file size");
        }
        for (const std::string& context : contexts) {
            auto node = pending.blocks.extract(context);
            pending.reserve(node.mapped().uploader, -static_cast<std::int64_t>(node.mapped().bytes.size()));
            blocks.push_back(std::move(node.mapped()));
        }
    }

    QCryptographicHash hash(QCryptographicHash::Sha1);
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const PendingBlock& block : blocks) {
        hash.addData(block.bytes.data(), static_cast<int>(block.bytes.size()));
        md5.addData(block.bytes.data(), static_cast<int>(block.bytes.size()));
    }
    std::string digest;
    const KeyKind kind = kindOfKey(key, &digest);
    if (kind == KeyKind::Content && md5.result().toHex().toStdString() != digest) {
        return errorReply(400, "the content does not match the key");
    }
    // The session token says which account uploads; an upload without one stores nothing that an account owns.
    const std::string uploader = server.userIdForToken(headerValue(request, "token"));
    QString path = QString::fromStdString(config.filesRoot) + QLatin1Char('/') + QString::fromStdString(key);
    std::lock_guard<std::mutex> storing(pending.storing);
    StoredObject existing;
    const bool stored = findStoredObject(server.database(), key, &existing) && QFile::exists(path);
    const std::string recorded = recordedOwner(server.database(), key);
    std::string owner = recorded;
    if (owner.empty() && kind == KeyKind::Named && !uploader.empty()) {
        // A mind map's name says whose it is; an upload without a session token still replaces a map that no
        // account has claimed, as uploads did before owners were recorded.
        owner = accountOfName(key);
    }
    // Stored before owners were recorded: the first account that uploads it claims it.
    const bool claims
        = !uploader.empty() && recorded.empty() && kind != KeyKind::Content && (owner.empty() || owner == uploader);
    bool ownCover = false;
    if (kind == KeyKind::Named && !owner.empty() && owner != uploader) {
        return errorReply(403, "the object belongs to another account");
    }
    if (kind == KeyKind::Cover && stored && !uploader.empty() && !owner.empty() && owner != uploader) {
        // Another account's cover of the same book stays; this account's own is kept beside it for it alone.
        path = accountCoverPath(config, uploader, key);
        ownCover = QDir().mkpath(QFileInfo(path).absolutePath());
        if (!ownCover) {
            return errorReply(500, "the object was not stored");
        }
    } else if (kind != KeyKind::Named && stored && !claims
               && !(kind == KeyKind::Cover && !uploader.empty() && owner == uploader)) {
        // Stored objects named by a digest are never replaced: the stored one answers.
        if (!uploader.empty()
            && !server.database().run("INSERT OR IGNORE INTO objectHolder (objectKey, userId) VALUES (?, ?)",
                                      {key, uploader})) {
            return errorReply(500, "the object was not stored");
        }
        return jsonReply(200,
                         QJsonObject {{QStringLiteral("hash"), QString::fromStdString(existing.hash)},
                                      {QStringLiteral("key"), QString::fromStdString(key)}});
    }
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    for (const PendingBlock& block : blocks) {
        written = written
            && file.write(block.bytes.data(), static_cast<qint64>(block.bytes.size()))
                == static_cast<qint64>(block.bytes.size());
    }
    written = written && file.commit();
    const std::string hex = hash.result().toHex().toStdString();
    const bool kept = written
        && (ownCover
            || server.database().run("INSERT INTO cloudObject (objectKey, size, hash, created) VALUES (?, ?, ?, ?) "
                                     "ON CONFLICT(objectKey) DO UPDATE SET size = excluded.size, hash = excluded.hash, "
                                     "created = excluded.created",
                                     {key, fileSize, hex, server.nowMilliseconds()}))
        && (uploader.empty()
            || server.database().run("INSERT OR IGNORE INTO objectHolder (objectKey, userId) VALUES (?, ?)",
                                     {key, uploader}))
        && (!claims
            || server.database().run("INSERT OR IGNORE INTO objectOwner (objectKey, userId) VALUES (?, ?)",
                                     {key, uploader}));
    if (!kept) {
        return errorReply(500, "the object was not stored");
    }
    return jsonReply(200,
                     QJsonObject {{QStringLiteral("hash"), QString::fromStdString(hex)},
                                  {QStringLiteral("key"), QString::fromStdString(key)}});
}

} // namespace

void addStorageEndpoints(LumivelServer& server)
{
    server.addTables({"CREATE TABLE IF NOT EXISTS cloudObject ("
                      " objectKey TEXT PRIMARY KEY NOT NULL,"
                      " size INTEGER NOT NULL,"
                      " hash TEXT NOT NULL,"
                      " created INTEGER NOT NULL)",
                      // The accounts that uploaded an object (each may download it).
                      "CREATE TABLE IF NOT EXISTS objectHolder ("
                      " objectKey TEXT NOT NULL,"
                      " userId TEXT NOT NULL,"
                      " PRIMARY KEY (objectKey, userId))",
                      // The account whose uploads replace a named object or a cover; other accounts' are refused
                      // (a cover of theirs is kept for them alone).
                      "CREATE TABLE IF NOT EXISTS objectOwner ("
                      " objectKey TEXT PRIMARY KEY NOT NULL,"
                      " userId TEXT NOT NULL)"});
    LumivelServer* const guarded = &server;
    server.setFileGuard([guarded](const std::string& relative, const std::multimap<std::string, std::string>& headers,
                                  int* status) -> std::string {
        if (relative.rfind(kAccountCovers, 0) == 0) {
            return std::string(); // reached only through the key it stands for
        }
        StoredObject object;
        if (!findStoredObject(guarded->database(), relative, &object)) {
            return relative; // a file the operator placed (not uploaded) is offered to all
        }
        const auto token = headers.find("token");
        const std::string userId = token == headers.end() ? std::string() : guarded->userIdForToken(token->second);
        if (userId.empty()) {
            *status = 401;
            return std::string();
        }
        if (!mayRead(guarded->database(), userId, relative)) {
            *status = 404; // the same answer as for a name that is not stored
            return std::string();
        }
        std::string digest;
        if (kindOfKey(relative, &digest) == KeyKind::Cover
            && QFile::exists(accountCoverPath(guarded->config(), userId, relative))) {
            return std::string(kAccountCovers) + "/" + userId + "/" + relative;
        }
        return relative;
    });
    auto pending = std::make_shared<PendingBlocks>();
    const auto postOnly = [](auto handler) {
        return [handler](const PlainRequest& request) {
            return request.method == "POST" ? handler(request) : errorReply(405, "POST only");
        };
    };
    LumivelServer* const host = &server;
    // A chunk is at most a whole block.
    server.addPlainEndpoint(kBlockPath, postOnly([host, pending](const PlainRequest& request) {
                                return startBlock(*host, *pending, request);
                            }),
                            static_cast<std::size_t>(kMaxBlockSize));
    server.addPlainEndpoint(kChunkPath, postOnly([host, pending](const PlainRequest& request) {
                                return continueBlock(*host, *pending, request);
                            }),
                            static_cast<std::size_t>(kMaxBlockSize));
    server.addPlainEndpoint(kFilePath, postOnly([host, pending](const PlainRequest& request) {
                                return makeFile(*host, *pending, request);
                            }));
}

bool findStoredObject(ServerDatabase& database, const std::string& key, StoredObject* object)
{
    std::vector<SqlRow> rows;
    if (!database.run("SELECT objectKey, size, hash FROM cloudObject WHERE objectKey = ?", {key}, &rows) || rows.empty()
        || rows.front().size() != 3) {
        return false;
    }
    const SqlRow& row = rows.front();
    object->key = sqlText(row[0]);
    object->size = std::holds_alternative<std::int64_t>(row[1]) ? std::get<std::int64_t>(row[1]) : 0;
    object->hash = sqlText(row[2]);
    return true;
}

std::string storedObjectUrl(const LumivelServer& server, const std::string& key)
{
    return server.baseUrl() + "/files/" + QUrl::toPercentEncoding(QString::fromStdString(key)).toStdString();
}
