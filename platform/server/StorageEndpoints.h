#ifndef READCORE_PLATFORM_SERVER_STORAGEENDPOINTS_H
#define READCORE_PLATFORM_SERVER_STORAGEENDPOINTS_H

#include <cstdint>
#include <string>

class LumivelServer;
class ServerDatabase;

// The stand-in of the cloud storage host: the upload library (platform/upload) puts a file block by block, and
// the blocks are joined into one object stored under ServerConfig::filesRoot, from where "/files/<key>" offers it
// for download. Objects are content-addressed by their key (the app names them by the MD5 of the content), so
// one object serves every user who stores the same content. Every install holds the account's secret, so the
// host trusts no uploader with what is stored already:
//   - a key "<32 hex digits>[.<suffix>]" names the MD5 of its content: an object whose joined blocks have another
//     MD5 is refused (400 "the content does not match the key"), and a stored object is never replaced (the upload
//     answers the stored object's hash and key, and its blocks are freed);
//   - such a key with an image suffix (png, jpg, jpeg, gif, bmp, webp, svg, tif, tiff) is a book's cover, named
//     after the book's digest: its content is not checked; the first account that uploads it owns it and may
//     replace it, another account's upload is kept for that account alone (below ".covers/<user>/"), and an upload
//     without a session token replaces nothing;
//   - any other key (a mind map's "<user>_<time>.mindz", saved again and again) is replaced by a new upload of the
//     account that owns it; another account's upload is refused with 403 "the object belongs to another account".
// The request to "/upload/file" may carry the uploader's session token in the header "token" (the app sends it with
// every upload request; for the blocks see below): the host records the account as one that uploaded the object
// and, for a cover or a named object that no account owns yet, as its owner. A map's name "<user>_<time>.mindz"
// reserves it for account <user>. Objects stored before owners were recorded (or uploaded without a session token) are
// claimed by the first account that uploads them with its session; until then an upload without a session token still
// replaces a named one, as before.
//
// Downloads of a stored object need the header "token" with the session token of an account that uploaded or owns
// it, whose shelf names it (a book's file or uploaded cover; mind maps are books too) or whose number a map's name
// carries: 401 without a valid session, 404 for another account (as for a name that is not stored). A cover is
// answered with the account's own where it has one. Files below the folder that no upload made (placed there by the
// operator) are offered to all.
//
// Every request carries "Authorization: UpToken <token>", the upload token that the app made from the storage
// account: "<access key>:<sign>:<policy>", where policy is the URL-safe Base64 of the put policy
// {"scope":"<bucket>[:<key>]","deadline":<seconds since the epoch>} and sign the URL-safe Base64 of the
// HMAC-SHA1 of the policy text under the secret key. The access key, the secret key and the bucket must be those
// of ServerConfig; the deadline must not have passed. Tokens, keys and block bytes are never logged.
//
// Requests (POST, plain HTTP; header names are case-insensitive):
//   /upload/block  "Block-Size": the block's size in bytes (1 to 16 MiB); body: the block's first chunk
//                  -> {"ctx": "<context>", "offset": <bytes of the block received>}
//   /upload/chunk  "Block-Context", "Block-Offset" (must equal the bytes received so far); body: the next chunk
//                  -> {"ctx", "offset"}
//   /upload/file   "File-Size": the object's size; "Object-Key": the URL-safe Base64 of the key's UTF-8 bytes;
//                  body: the contexts of the object's blocks in order, joined with ","; every block must be
//                  complete and named once -> {"hash": "<SHA-1 of the object, lower-case hex>", "key": "<key>"}
// Every block holds the bytes that have arrived of it (never the "Block-Size" it announces) until its object is
// made (or refused) by "/upload/file", or until it has not grown for ServerConfig::uploadIdleSeconds (an abandoned
// upload). Its bytes count against the share of its uploader: the account whose session token the "/upload/block"
// request carries in the header "token", or for a request without a valid one the peer address it comes from. The
// chunks of a block must come from the same uploader (else 404 "unknown block"). One uploader's pending bytes stay
// within ServerConfig::uploadShareKiB (128 MiB, at most half the pool): a block or chunk beyond that is refused with
// 413 "too many pending blocks of this uploader"; everyone's together within ServerConfig::uploadPoolKiB
// (256 MiB): beyond that 413 "too many pending blocks". So one account's pending blocks never refuse another's.
// A failure answers an HTTP error status with {"error": "<reason>"}: 400 a malformed request, 401 a bad or
// expired token (or no storage account configured), 404 an unknown context, 405 not a POST, 413 a block too
// large or too many pending bytes, 500 the object could not be written, 503 no storage folder.
//
// Table "cloudObject" (objectKey TEXT PRIMARY KEY, size INTEGER, hash TEXT, created INTEGER): the stored objects;
// "objectHolder" (objectKey, userId): the accounts that uploaded each; "objectOwner" (objectKey PRIMARY KEY,
// userId): the owner of a cover or named object.
void addStorageEndpoints(LumivelServer& server);

// A stored object as the table "cloudObject" holds it.
struct StoredObject
{
    std::string key;
    std::int64_t size = 0;
    std::string hash;
};

// Looks the object up; false when it is not stored (or the table cannot be read).
bool findStoredObject(ServerDatabase& database, const std::string& key, StoredObject* object);

// The address under which the server offers the stored object: baseUrl + "/files/" + the key, percent-encoded.
std::string storedObjectUrl(const LumivelServer& server, const std::string& key);

#endif // READCORE_PLATFORM_SERVER_STORAGEENDPOINTS_H
