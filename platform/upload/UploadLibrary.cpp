/*
 * Implements the upload library's static operations over one process-wide state: useZone() and
 * setPutSettings() store the host and the sizes under a mutex, and putFile() copies both once at
 * its start. putFile() sends the local file block by block through putBlock(). The first chunk of
 * a block opens it, later chunks append to it by the context the host returned, and exchange()
 * checks every answer. The contexts of all blocks, joined by commas, go in a last request that
 * names the object and returns its hash. putPolicyToken() builds the token such an upload sends,
 * and warn() formats a failure for the error output.
 */
#include "platform/upload/UploadLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/upload/DefaultUploadLibrary.h"

namespace {

// The first chunk of each block goes here, with the block's size; the host answers with the
// context that later chunks must name.
const char* const kBlockPath = "/upload/block";
// Every later chunk of a block goes here, with the block's context and the offset inside the block
// where the chunk starts.
const char* const kChunkPath = "/upload/chunk";
// One last request per upload: its body is the comma-joined block contexts, and the host answers
// with the object's hash.
const char* const kFilePath = "/upload/file";
// Used by putPolicyToken() when the policy's deadline is 0.
const std::int64_t kDefaultTokenLifetimeSeconds = 3600;
// A host's reason longer than this is cut: it is meant for a log line, not for a page of HTML.
const std::size_t kMaxMessageBytes = 200;

// The zone and the put settings: process-wide, shared by every upload.
struct LibraryState
{
    std::mutex mutex;
    std::string zoneHost; // Guarded by mutex.
    bool useHttps = true; // Guarded by mutex.
    UploadPutSettings settings; // Guarded by mutex.
};

// Never destroyed: an upload still running on a pool thread at exit may read it.
LibraryState& state()
{
    static LibraryState* instance = new LibraryState;
    return *instance;
}

// URL-safe Base64 with '=' padding, three input bytes to four characters; for 4 bytes it reserves
// (4+2)/3*4 = 8 characters, and the last lone byte gives two alphabet characters and "==".
std::string base64Url(const unsigned char* bytes, std::size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < size ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? bytes[i + 2] : 0;
        const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        text += kAlphabet[(triple >> 18) & 0x3F];
        text += kAlphabet[(triple >> 12) & 0x3F];
        text += i + 1 < size ? kAlphabet[(triple >> 6) & 0x3F] : '=';
        text += i + 2 < size ? kAlphabet[triple & 0x3F] : '=';
    }
    return text;
}

std::string base64Url(const std::string& text)
{
    return base64Url(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

// Matches only an exact loopback name, alone or followed by ":port", so "localhost:9000" matches
// and "localhost2" does not.
bool isLoopbackHost(const std::string& hostAndPort)
{
    for (const char* loopback : {"127.0.0.1", "localhost", "[::1]"}) {
        const std::size_t length = std::strlen(loopback);
        if (hostAndPort.compare(0, length, loopback) == 0
            && (hostAndPort.size() == length || hostAndPort[length] == ':')) {
            return true;
        }
    }
    return false;
}

// "scheme://host[:port]" as useZone() describes it; empty for an empty host.
std::string normalisedHost(std::string host, bool useHttps)
{
    // Strips every trailing slash first, so "host//" and "host" give the same result, and a host
    // of only slashes comes out empty.
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    if (host.empty()) {
        return host;
    }
    const std::string http = "http://";
    const std::string https = "https://";
    if (host.compare(0, https.size(), https) == 0) {
        return host;
    }
    if (host.compare(0, http.size(), http) == 0) {
        const std::string rest = host.substr(http.size());
        return !useHttps || isLoopbackHost(rest) ? host : https + rest;
    }
    return (useHttps ? https : http) + host;
}

// The host's reason for a refusal: the "error" member of a JSON answer, else the answer itself, cut short.
std::string reasonOf(const std::string& body)
{
    try {
        std::istringstream stream(body);
        boost::property_tree::ptree reply;
        boost::property_tree::read_json(stream, reply);
        // A JSON answer without an "error" member gives an empty reason, not the body.
        return reply.get<std::string>("error", std::string());
    } catch (const std::exception&) {
        return body.substr(0, kMaxMessageBytes);
    }
}

// One answer of the host, read as JSON into *reply; an error for a failed request or a refusal.
bool exchange(httplib::Client& http, const char* path, const httplib::Headers& headers, const std::string& body,
              const char* contentType, UploadClient* client, boost::property_tree::ptree* reply, UploadError* error)
{
    // Blocks until the answer arrives or a timeout set on the client ends the request.
    const httplib::Result answer = http.Post(path, headers, body, contentType);
    if (!answer) {
        *error = {kUploadNetworkError, "network error: " + httplib::to_string(answer.error())};
        return false;
    }
    // The body is kept in the client's buffer, so a reply is copied into storage whose size
    // initMacClient() reserved.
    client->buffer.assign(answer->body);
    // Any status but 200 counts as a refusal, whatever its body says.
    if (answer->status != kUploadStored) {
        *error = {answer->status, reasonOf(client->buffer)};
        return false;
    }
    try {
        std::istringstream stream(client->buffer);
        boost::property_tree::read_json(stream, *reply);
    } catch (const std::exception&) {
        *error = {kUploadBadReply, "the upload host's answer is not JSON"};
        return false;
    }
    return true;
}

// Sends one block of `blockBytes` bytes starting at `fileOffset`, chunk by chunk; *context names it on the host.
bool putBlock(httplib::Client& http, UploadClient* client, const httplib::Headers& authorization, std::ifstream& file,
              std::int64_t fileOffset, std::int64_t blockBytes, int blockIndex, std::int64_t chunkSize,
              const UploadPutExtra& extra, std::string* context, UploadError* error)
{
    UploadBlockProgress progress;
    std::vector<char> chunk;
    // A block of 10 bytes with chunks of 4 goes out as requests for offsets 0, 4 and 8, of 4, 4
    // and 2 bytes.
    while (progress.offset < blockBytes) {
        const std::int64_t length = std::min(chunkSize, blockBytes - progress.offset);
        chunk.resize(static_cast<std::size_t>(length));
        // The seek happens before every read because the stream is shared by every block of the
        // upload, and each chunk must come from its own place in the file.
        file.seekg(fileOffset + progress.offset);
        file.read(chunk.data(), static_cast<std::streamsize>(length));
        if (file.gcount() != static_cast<std::streamsize>(length)) {
            *error = {kUploadLocalFileError, "the local file could not be read to its end"};
            return false;
        }
        httplib::Headers headers = authorization;
        const char* path = kBlockPath;
        // Only the first chunk opens the block; each later one must carry the context from the
        // previous answer, so chunks of one block go strictly in order.
        if (progress.offset == 0) {
            headers.emplace("Block-Size", std::to_string(blockBytes));
        } else {
            path = kChunkPath;
            headers.emplace("Block-Context", *context);
            headers.emplace("Block-Offset", std::to_string(progress.offset));
        }
        boost::property_tree::ptree reply;
        if (!exchange(http, path, headers, std::string(chunk.data(), chunk.size()), "application/octet-stream", client,
                      &reply, error)) {
            return false;
        }
        const std::int64_t stored = reply.get<std::int64_t>("offset", -1);
        *context = reply.get<std::string>("ctx", std::string());
        // The host must report exactly the bytes sent so far; an empty context or any other offset
        // stops the block.
        if (context->empty() || stored != progress.offset + length) {
            *error = {kUploadBadReply, "the upload host lost track of the block"};
            return false;
        }
        progress.offset = stored;
        if (extra.notify != nullptr) {
            extra.notify(extra.notifyReceiver, blockIndex, static_cast<int>(blockBytes), &progress);
        }
    }
    return true;
}

} // namespace

char* UploadLibrary::putPolicyToken(const UploadPutPolicy& policy, const UploadMac& mac)
{
    // A deadline of 0 means one hour from now, measured in seconds since the epoch.
    std::int64_t deadline = policy.deadline;
    if (deadline == 0) {
        deadline = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                       .count()
            + kDefaultTokenLifetimeSeconds;
    }
    const std::string encodedPolicy
        = base64Url("{\"scope\":" + jsonString(policy.scope) + ",\"deadline\":" + std::to_string(deadline) + "}");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // The signature covers the encoded policy text, not the raw JSON, so the host can check it
    // against the third part of the token exactly as sent.
    HMAC(EVP_sha1(), mac.secretKey.data(), static_cast<int>(mac.secretKey.size()),
         reinterpret_cast<const unsigned char*>(encodedPolicy.data()), encodedPolicy.size(), digest, &digestLength);
    const std::string token = mac.accessKey + ":" + base64Url(digest, digestLength) + ":" + encodedPolicy;
    // The token is copied into a new[] array, so it must be freed with releaseToken(), which uses
    // delete[].
    char* result = new char[token.size() + 1];
    std::memcpy(result, token.c_str(), token.size() + 1);
    return result;
}

void UploadLibrary::releaseToken(char* token)
{
    if (token != nullptr) {
        // The token authorises uploads: do not leave it in freed memory.
        std::fill(token, token + std::strlen(token), '\0');
    }
    delete[] token;
}

void UploadLibrary::useZone(bool useHttps, const std::string& host)
{
    // Normalised before the lock is taken, so the mutex covers only the two assignments.
    const std::string chosen = normalisedHost(host, useHttps);
    LibraryState& library = state();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.zoneHost = chosen;
    library.useHttps = useHttps;
}

std::string UploadLibrary::zoneHost()
{
    LibraryState& library = state();
    std::lock_guard<std::mutex> lock(library.mutex);
    return library.zoneHost;
}

void UploadLibrary::initMacClient(UploadClient* client, std::size_t bufferSize, const UploadMac& mac)
{
    // Copies the key pair into the client; the caller's UploadMac is not kept.
    client->mac = mac;
    client->buffer.clear();
    client->buffer.reserve(bufferSize);
    client->ready = true;
}

void UploadLibrary::cleanupClient(UploadClient* client)
{
    // The secret is overwritten before the member is replaced, so the old characters do not stay
    // in the freed string.
    std::fill(client->mac.secretKey.begin(), client->mac.secretKey.end(), '\0');
    client->mac = UploadMac();
    client->buffer.clear();
    client->buffer.shrink_to_fit();
    client->ready = false;
}

UploadError UploadLibrary::putFile(UploadClient* client, UploadPutResult* result, const char* uploadToken,
                                   const std::string& key, const std::string& localPath, const UploadPutExtra& extra)
{
    if (!DefaultUploadLibrary::isInitialised()) {
        return {kUploadNotReady, "the upload library is not initialised"};
    }
    if (client == nullptr || !client->ready || result == nullptr || uploadToken == nullptr || *uploadToken == '\0'
        || key.empty()) {
        return {kUploadNotReady, "no client, token or key"};
    }
    // Host and settings are copied under the lock once, so a useZone() or setPutSettings() made
    // during the upload changes only later uploads.
    std::string host;
    UploadPutSettings settings;
    {
        LibraryState& library = state();
        std::lock_guard<std::mutex> lock(library.mutex);
        // A host passed in extra is normalised with the zone's HTTPS choice, not stored into the
        // zone.
        host = extra.upHost.empty() ? library.zoneHost : normalisedHost(extra.upHost, library.useHttps);
        settings = library.settings;
    }
    if (host.empty()) {
        return {kUploadNotReady, "no upload host"};
    }

    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(localPath), sizeError);
    std::ifstream file(std::filesystem::u8path(localPath), std::ios::binary);
    // Either failure gives the same local-file error; a file that shrinks later is caught when
    // putBlock() reads too few bytes.
    if (sizeError || !file) {
        return {kUploadLocalFileError, "the local file cannot be read"};
    }
    const auto fileSize = static_cast<std::int64_t>(size);

    httplib::Client http(host);
    if (!http.is_valid()) {
        return {kUploadNotReady, "the upload host is not a valid address"};
    }
    const auto timeout = std::chrono::milliseconds(settings.timeoutMilliseconds);
    http.set_connection_timeout(timeout);
    http.set_read_timeout(timeout);
    http.set_write_timeout(timeout);
    http.set_keep_alive(true);
    // Headers and body go out in separate writes: without this, each request waits for a delayed acknowledgement.
    http.set_tcp_nodelay(true);
    // Every request names the account: the host counts the pending blocks against its share and records it as the
    // object's uploader.
    httplib::Headers authorization {{"Authorization", std::string("UpToken ") + uploadToken}};
    if (!extra.sessionToken.empty()) {
        authorization.emplace("token", extra.sessionToken);
    }

    std::string contexts;
    int blockIndex = 0;
    // A 10 MiB file with 4 MiB blocks gives blocks 0, 1 and 2 of 4, 4 and 2 MiB; an empty file
    // sends no block and only the final request with an empty body.
    for (std::int64_t offset = 0; offset < fileSize; offset += settings.blockSize, ++blockIndex) {
        const std::int64_t blockBytes = std::min(settings.blockSize, fileSize - offset);
        std::string context;
        UploadError error;
        if (!putBlock(http, client, authorization, file, offset, blockBytes, blockIndex, settings.chunkSize, extra,
                      &context, &error)) {
            // Only the failing block is reported, and nothing already stored is undone.
            if (extra.notifyError != nullptr) {
                extra.notifyError(extra.notifyReceiver, blockIndex, static_cast<int>(blockBytes), error);
            }
            return error;
        }
        // Contexts keep block order, which is the order the host needs to join the blocks into the
        // object.
        contexts += contexts.empty() ? context : "," + context;
    }

    httplib::Headers headers = authorization;
    headers.emplace("File-Size", std::to_string(fileSize));
    // The key travels as URL-safe Base64, so any UTF-8 key fits in a header value.
    headers.emplace("Object-Key", base64Url(key));
    boost::property_tree::ptree reply;
    UploadError error;
    if (!exchange(http, kFilePath, headers, contexts, "text/plain", client, &reply, &error)) {
        return error;
    }
    const std::string hash = reply.get<std::string>("hash", std::string());
    if (hash.empty()) {
        return {kUploadBadReply, "the upload host named no hash"};
    }
    result->hash = hash;
    // If the answer names no key, the requested key is reported.
    result->key = reply.get<std::string>("key", key);
    return {kUploadStored, "OK"};
}

void UploadLibrary::warn(const char* format, int number, const UploadError& error)
{
    std::string line;
    // Only %d, %E and %% are replaced; any other '%', including a final one, is copied as it
    // stands.
    for (const char* c = format; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            line += std::to_string(number);
            ++c;
        } else if (c[0] == '%' && c[1] == 'E') {
            line += std::to_string(error.code) + " " + error.message;
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            line += '%';
            ++c;
        } else {
            line += *c;
        }
    }
    line += '\n';
    // One write, so lines of concurrent uploads do not interleave.
    std::fputs(line.c_str(), stderr);
}

void UploadLibrary::setPutSettings(const UploadPutSettings& settings)
{
    const UploadPutSettings defaults;
    UploadPutSettings chosen;
    // Each value below 1 falls back on its own: {0, 512 KiB, -5} gives blocks of 4 MiB, chunks of
    // 512 KiB and a 30000 ms limit.
    chosen.blockSize = settings.blockSize > 0 ? settings.blockSize : defaults.blockSize;
    chosen.chunkSize = settings.chunkSize > 0 ? settings.chunkSize : defaults.chunkSize;
    chosen.timeoutMilliseconds
        = settings.timeoutMilliseconds > 0 ? settings.timeoutMilliseconds : defaults.timeoutMilliseconds;
    LibraryState& library = state();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.settings = chosen;
}

UploadPutSettings UploadLibrary::putSettings()
{
    LibraryState& library = state();
    std::lock_guard<std::mutex> lock(library.mutex);
    return library.settings;
}
