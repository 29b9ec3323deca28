#ifndef READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H
#define READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H

#include <cstddef>
#include <cstdint>
#include <string>

// Result codes of the upload library's set-up.
constexpr int kUploadOk = 0;
// globalInit() was asked for parts the library does not have.
constexpr int kUploadInitBadFlags = 1;

// Codes of an UploadError: the storage host's HTTP status (kUploadStored means the object is stored, any other
// status names the host's refusal), or one of these when the host gave no usable answer.
constexpr int kUploadStored = 200;
// The connection failed, broke off or stalled past the time limit.
constexpr int kUploadNetworkError = -1;
// The local file cannot be opened or read to its end.
constexpr int kUploadLocalFileError = -2;
// The library is not initialised, the client is not set up, or no token, key or upload host was given.
constexpr int kUploadNotReady = -3;
// The host answered success with a body that is not what the upload protocol says.
constexpr int kUploadBadReply = -4;

// The storage account's key pair: requests are authorised by tokens signed with the secret key. Both texts are
// secrets: never log them.
struct UploadMac
{
    std::string accessKey;
    std::string secretKey;
};

// What an upload token allows: storing objects in the bucket named by `scope` ("<bucket>" for any key,
// "<bucket>:<key>" for that key only) until `deadline` (seconds since the epoch; 0 gives one hour from now).
struct UploadPutPolicy
{
    std::string scope;
    std::int64_t deadline = 0;
};

// The outcome of an operation: `code` as above, `message` the host's reason (possibly empty) or the library's.
struct UploadError
{
    int code = 0;
    std::string message;
};

// Where the transfer of one block stands: `offset` bytes of the block have been stored by the host.
struct UploadBlockProgress
{
    std::int64_t offset = 0;
};

// Called after each chunk the host has stored, with the block's index (from 0), its size in bytes and its
// progress. The return value is ignored.
using UploadProgressNotify = int (*)(void* receiver, int blockIndex, int blockSize, UploadBlockProgress* progress);
// Called once for a block that failed, with the error that putFile() is about to return. The return value is
// ignored.
using UploadErrorNotify = int (*)(void* receiver, int blockIndex, int blockSize, const UploadError& error);

// The optional parts of a putFile(): who hears the progress and the errors, the host to upload to (empty: the
// zone's host, see useZone()), and the uploading account's session token, sent as header "token" with every request
// of the upload so that the host counts its blocks against the account's share and records the account as the
// object's owner (a secret: never logged).
struct UploadPutExtra
{
    void* notifyReceiver = nullptr;
    UploadProgressNotify notify = nullptr;
    UploadErrorNotify notifyError = nullptr;
    std::string upHost;
    std::string sessionToken;
};

// A stored object: the host's hash of its bytes (the SHA-1 in lower-case hex on the local stand-in host) and its
// key.
struct UploadPutResult
{
    std::string hash;
    std::string key;
};

// A client record: the key pair and the buffer that receives the host's answers. Set up with initMacClient(),
// released with cleanupClient(); one client serves one thread at a time.
struct UploadClient
{
    UploadMac mac;
    std::string buffer;
    bool ready = false;
};

// How putFile() cuts a file: blocks of `blockSize` bytes (the last one shorter), each sent in chunks of at most
// `chunkSize` bytes; a request that shows no progress for `timeoutMilliseconds` fails with kUploadNetworkError.
struct UploadPutSettings
{
    std::int64_t blockSize = 4 * 1024 * 1024;
    std::int64_t chunkSize = 1024 * 1024;
    int timeoutMilliseconds = 30000;
};

// The cloud upload library: the process-wide set-up and clean-up around the event loop (an interface with the
// program's own implementation and a recording one for tests), and the operations of one upload, in the order an
// upload calls them: a put-policy token and its release, the zone, the client set-up and clean-up, the block-wise
// put of a local file, and the warning output.
//
// The upload operations are process-wide, whatever instance started the library: putFile() refuses to work
// unless DefaultUploadLibrary::isInitialised(). The storage host's protocol is described in
// platform/server/StorageEndpoints.h.
//
// Thread-safety: globalInit() and globalCleanup() as each implementation says (the program calls them on its main
// thread); every upload operation may be called from any thread, several uploads at once, each with its own
// client; the zone and the put settings are guarded by an internal mutex.
class UploadLibrary
{
public:
    // Every part of the library.
    static constexpr long kUploadInitAll = -1;
    // The network part (the only one): connections to the storage host.
    static constexpr long kUploadInitNetwork = 1;
    // The buffer size a client is normally set up with.
    static constexpr std::size_t kDefaultClientBuffer = 1024;

    virtual ~UploadLibrary() = default;

    // Prepares the parts that `flags` selects (kUploadInitAll: all of them). Returns kUploadOk, or
    // kUploadInitBadFlags (nothing changes) when `flags` names a part the library does not have. Calls nest:
    // every successful globalInit() is undone by one globalCleanup().
    virtual int globalInit(long flags) = 0;

    // Undoes one successful globalInit(); without one it does nothing.
    virtual void globalCleanup() = 0;

    // A new upload token for `policy`, signed with `mac`: "<access key>:<sign>:<policy>", where policy is the
    // URL-safe Base64 (with padding) of {"scope":...,"deadline":...} and sign the URL-safe Base64 of its
    // HMAC-SHA1 under the secret key. The caller releases it with releaseToken(). A secret: never log it.
    static char* putPolicyToken(const UploadPutPolicy& policy, const UploadMac& mac);
    // Frees a token of putPolicyToken(); null is allowed.
    static void releaseToken(char* token);

    // Selects the storage zone whose upload host is `host`: "name[:port]" is reached over HTTPS when `useHttps`
    // is set (else HTTP); a host given with "https://" keeps it; "http://" is kept only for the loopback hosts
    // (127.0.0.1, localhost, [::1]: the local stand-in host) and becomes HTTPS for any other host when
    // `useHttps` is set. A trailing "/" is dropped. Every upload of the process uses the last zone selected.
    static void useZone(bool useHttps, const std::string& host);
    // The zone's upload host as useZone() left it ("scheme://host[:port]"); empty before the first useZone().
    static std::string zoneHost();

    // Sets the client up to act for `mac`, with a reply buffer of `bufferSize` bytes reserved.
    static void initMacClient(UploadClient* client, std::size_t bufferSize, const UploadMac& mac);
    // Forgets the client's keys and frees its buffer; the client may be set up again.
    static void cleanupClient(UploadClient* client);

    // Stores the file at `localPath` (UTF-8) as the object `key` (UTF-8) with `uploadToken`, block by block
    // (putSettings()), and blocks until the host has answered the last request. After every chunk the host
    // stored, `extra.notify` hears the block's progress; for a failed block `extra.notifyError` hears the error.
    // Returns {kUploadStored, "OK"} with *result filled when the object is stored; otherwise the error, and
    // *result stays empty. Nothing is retried.
    static UploadError putFile(UploadClient* client, UploadPutResult* result, const char* uploadToken,
                               const std::string& key, const std::string& localPath, const UploadPutExtra& extra);

    // Writes one line to the standard error output: `format` with "%d" replaced by `number`, "%E" by the error's
    // code and message and "%%" by "%". The error's message is the host's reason and holds no secret.
    static void warn(const char* format, int number, const UploadError& error);

    // The block and chunk sizes and the time limit of every later putFile(); values below 1 restore the default.
    static void setPutSettings(const UploadPutSettings& settings);
    static UploadPutSettings putSettings();
};

#endif // READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H
