#ifndef READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H

#include <cstdint>

// How far a block cache file may be read while pagination records it. A block that is not being written
// (recorded completely, failed, or never recorded in this opening) may be read whole. While its text model writes
// it, only its first `readable` bytes may be read: they hold the records of the block's paragraphs published so
// far, every one complete; the bytes after them may still be written. `generation` changes whenever a recording
// of the block starts, so that a reader that loaded the file before can tell that its copy is stale.
// A block whose file its text model wrote completely in this model also carries the file's size and check sum
// (CRC-32 of every byte), which the paragraph cache records so that a later opening can tell whether the file
// still holds what was written.
// A plain value.
struct BlockFileState
{
    uint64_t generation = 0;
    bool writing = false;
    int64_t readable = 0; // bytes that may be read while `writing`; meaningless otherwise
    int64_t writtenSize = -1; // bytes of the file written completely in this model; -1: not so written
    uint32_t writtenCheckSum = 0; // CRC-32 of those bytes; meaningless while writtenSize is -1
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_BLOCKFILESTATE_H
