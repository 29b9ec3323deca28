#ifndef READCORE_ENGINE_FORMATS_PAGINATION_CHARBLOCKCACHEDSTORAGE_H
#define READCORE_ENGINE_FORMATS_PAGINATION_CHARBLOCKCACHEDSTORAGE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/foundation/text/BlockFileState.h"

class AppLogger;
class ParseFinishData;

// The bytes of one block cache file (the block's text-model records), loaded whole, or, while pagination still
// writes the file, the part of it that may be read.
struct BlockData
{
    std::unique_ptr<char[]> data;
    int32_t size = 0; // bytes
    std::size_t capacity = 0; // bytes allocated for data (at least size + 1: a 0 follows the bytes)
    std::string fileName; // the block cache file it was read from (UTF-8)
    bool complete = true; // false: only the readable part of a file that pagination still writes
    uint64_t generation = 0; // the block file's generation when it was read (BlockFileState)
};

// One paragraph handed to the page builder: its records are data[start .. end) of its block.
struct ParagraphData
{
    int32_t blockIndex = 0;
    int32_t paragraphIndex = 0;
    const char* data = nullptr; // the block's bytes; not owned
    int32_t start = 0; // byte offset of the paragraph's first record
    int32_t end = 0; // byte offset after its last record (exclusive)
    int32_t blockSize = 0;
    std::string fileName; // the block's cache file (UTF-8)
};

// The reading side of the block cache files for the page builder: loads a whole block file into memory on
// first use and keeps it until destruction. With the paragraph addresses of the parse results the page builder
// cuts one paragraph's records out of a block.
//
// A block file changes only while pagination records it (the first parse of an opening), and the parse results
// say how far it may be read then (getBlockFileState): while it is written only its readable part is loaded, and
// it is read on, as far as it may be read then, when a later use finds more of it readable or the file complete:
// the part loaded stays as it is in the file within one generation, so only the bytes after it are read. A file
// written anew (another generation) is loaded again from its start. A block loaded complete in the current
// generation is kept.
//
// Thread-safety: none; the page builder uses it under the reader's own lock (pagination writes the files on its
// own threads; the parse results' lock orders its writing before the states read here). The returned block data
// belongs to the storage and stays valid until the next getBlockData or loadBlockDataByIndex of the same block
// (which may load it again) or the storage's destruction.
class CharBlockCachedStorage
{
public:
    // `parseFinishData` (borrowed; must outlive the storage) gives the block count. `cacheFolder`: the folder
    // of the block files, ending with "/".
    CharBlockCachedStorage(ParseFinishData* parseFinishData, const std::string& cacheFolder);
    ~CharBlockCachedStorage();
    CharBlockCachedStorage(const CharBlockCachedStorage&) = delete;
    CharBlockCachedStorage& operator=(const CharBlockCachedStorage&) = delete;

    // The block's data, loaded on first use and again when the block's file state says the loaded data is
    // short or stale (see above); null when it cannot be loaded (a part of the current generation whose file
    // cannot be read on stays as it was).
    const BlockData* getBlockData(int32_t blockIndex);

    // Loads the block file cacheFolder + blockIndex + ".cache" and keeps it in place of earlier data of the
    // block: whole, or only its readable part while pagination writes it. Null, with a log line, for a block index
    // outside the book, a file that does not open or one of 2 GiB or more; null without a log line when there is
    // no file (earlier data of the block then stays).
    const BlockData* loadBlockDataByIndex(int32_t blockIndex);

    // Reads on every loaded part of a block whose file has grown or been completed since, as getBlockData would
    // on the block's next use: the reading moves from that use (a page turn) to the caller's moment.
    void readOnLoadedParts();

private:
    // Loads the block as far as `state` lets it be read; `part`, when not null, is the block's loaded part of
    // the same generation, which is kept and read on from its end.
    const BlockData* load(int32_t blockIndex, const BlockFileState& state, BlockData* part);

    AppLogger* const m_logger;
    ParseFinishData* const m_parseFinishData; // borrowed
    const std::string m_cacheFolder;
    std::map<int32_t, std::unique_ptr<BlockData>> m_blocks;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_CHARBLOCKCACHEDSTORAGE_H
