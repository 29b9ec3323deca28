#ifndef READCORE_ENGINE_FORMATS_BOOK_FORMATUTIL_H
#define READCORE_ENGINE_FORMATS_BOOK_FORMATUTIL_H

#include <cstdint>
#include <string>

// Number and path texts the engine's log lines and file names use. Paths are UTF-8 with "/" between folders.
// Thread-safety: stateless.

// "%d" and "%lld" forms: intToString(-5) is "-5".
std::string intToString(int32_t value);
std::string longLongToString(int64_t value);

// The text after the last "." of `path`; "" when there is none.
std::string getFileSuffix(const std::string& path);
// The text after the last "/" of `path`; "" when there is none.
std::string getFileName(const std::string& path);
// The text after the last "/", cut before its last "."; "" when the path has no "/".
std::string getFileBaseName(const std::string& path);

#endif // READCORE_ENGINE_FORMATS_BOOK_FORMATUTIL_H
