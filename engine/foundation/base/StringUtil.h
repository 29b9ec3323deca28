#ifndef READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H
#define READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H

#include <cstdint>
#include <string>
#include <vector>

// Byte-string helpers of the engine. Texts are UTF-8 byte strings; every comparison is byte for byte.
// Thread-safety: stateless.

// Splits `text` at every occurrence of the whole `delimiter` text, left to right; the bytes after the last
// occurrence form the last part. Empty parts are kept unless `dropEmpty`. An empty delimiter gives the whole
// text as the only part. ("a??b" at "?" gives "a", "", "b"; with dropEmpty "a", "b".)
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter, bool dropEmpty);

// True when `text` ends with (starts with) `suffix` (`prefix`); an empty suffix or prefix gives true, a text
// shorter than it false.
bool endsWith(const std::string& text, const std::string& suffix);
bool startsWith(const std::string& text, const std::string& prefix);

// Removes the ASCII whitespace bytes (space, tab, line feed, vertical tab, form feed, carriage return) from both
// ends of `text`, in place. Non-ASCII whitespace such as U+3000 stays.
void strip(std::string& text);

// Shrinks a width and height (pixels) to fit a box of maxWidth x maxHeight, keeping the proportions, in
// single-precision arithmetic truncated toward zero: first to the box width when wider, then to the box height
// when still taller. A size that already fits is returned as it is. A box with a zero or negative side is a
// caller's mistake; the result is then meaningless but always a defined int. Both outputs must be non-null.
void fitSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth, int32_t* outHeight);

#endif // READCORE_ENGINE_FOUNDATION_BASE_STRINGUTIL_H
