#ifndef READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYINFO_H
#define READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYINFO_H

#include <cstdint>

#include "engine/foundation/zip/ZipHeader.h"

// One entry of a zip archive as the entry cache keeps it: the fields of its local file header, with the true
// uncompressed size for entries whose sizes follow their data, and where its data starts.
// Thread-safety: a plain value; the cache never changes it after the build.
struct ZipEntryInfo : public ZipHeader
{
    uint32_t dataOffset = 0; // archive stream offset of the entry's first data byte
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_ZIPENTRYINFO_H
