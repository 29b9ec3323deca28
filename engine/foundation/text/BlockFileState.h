#ifndef READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H

#include <cstdint>

// How far a block cache file may be read while pagination records it. A block that is not being written
// (recorded completely, failed, or never recorded in this opening) may be read whole. While its text model writes
// it, only its first `readable` bytes may be read: they hold the records of the block's paragraphs published so
// far, every one complete; the bytes after them may still be written. `generation` changes whenever a recording
// of the block starts, so that a reader that loaded the file before can tell that its copy is stale.
// A plain value.
struct BlockFileState
{
    uint64_t generation = 0;
    bool writing = false;
    int64_t readable = 0; // bytes that may be read while `writing`; meaningless otherwise
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H
