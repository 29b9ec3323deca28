#include "engine/formats/pagination/CharBlockCachedStorage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"

namespace {

const char kTag[] = "CharBlockCachedStorage";

} // namespace

CharBlockCachedStorage::CharBlockCachedStorage(ParseFinishData* parseFinishData, const std::string& cacheFolder)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_parseFinishData(parseFinishData)
    , m_cacheFolder(cacheFolder)
{ }

CharBlockCachedStorage::~CharBlockCachedStorage() = default;

const BlockData* CharBlockCachedStorage::getBlockData(int32_t blockIndex)
{
    const BlockFileState state = m_parseFinishData->getBlockFileState(blockIndex);
    const auto loaded = m_blocks.find(blockIndex);
    if (loaded != m_blocks.end()) {
        BlockData& block = *loaded->second;
        if (block.generation == state.generation) {
            if (state.writing ? !block.complete && block.size >= state.readable : block.complete) {
                return &block;
            }
            // A part of this generation: the file holds it unchanged still, so only the bytes after it are read.
            // A file that cannot be read any more (its folder cleaned while the book is open) leaves the part as it
            // was: its paragraphs are whole, and the ones after it are not taken from it.
            if (!block.complete) {
                const BlockData* read = load(blockIndex, state, &block);
                const auto kept = m_blocks.find(blockIndex);
                return read != nullptr || kept == m_blocks.end() ? read : kept->second.get();
            }
        }
    }
    return load(blockIndex, state, nullptr);
}

const BlockData* CharBlockCachedStorage::loadBlockDataByIndex(int32_t blockIndex)
{
    return load(blockIndex, m_parseFinishData->getBlockFileState(blockIndex), nullptr);
}

void CharBlockCachedStorage::readOnLoadedParts()
{
    std::vector<int32_t> parts;
    for (const auto& [index, block] : m_blocks) {
        if (!block->complete) {
            parts.push_back(index);
        }
    }
    for (const int32_t index : parts) {
        static_cast<void>(getBlockData(index));
    }
}

const BlockData* CharBlockCachedStorage::load(int32_t blockIndex, const BlockFileState& state, BlockData* part)
{
    const int32_t blockCount = m_parseFinishData->getHtmlFileCount();
    if (blockIndex < 0 || static_cast<int64_t>(blockIndex) + 1 > blockCount) {
        m_logger->info(kTag,
                       "CharBlockCachedStorage loadBlockData blockIndex + 1 > blockCount blockIndex : "
                           + intToString(blockIndex) + " blockCount :" + intToString(blockCount));
        return nullptr;
    }
    const std::string path = m_cacheFolder + intToString(blockIndex) + ".cache";
    File blockFile(path);
    if (!blockFile.exists()) {
        return nullptr;
    }
    std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(path);
    if (!stream || !stream->open()) {
        m_logger->info(kTag, "CharBlockCachedStorage::loadBlockDataByIndex : Cannot open file for reading: " + path);
        return nullptr;
    }
    constexpr std::size_t kLimit = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (state.writing && static_cast<uint64_t>(std::max<int64_t>(state.readable, 0)) >= kLimit) {
        m_logger->info(kTag, "CharBlockCachedStorage::loadBlockDataByIndex : block file too large: " + path);
        return nullptr;
    }
    // While pagination writes the file, its bytes after the readable part may still change: they are not read.
    const std::size_t readable = state.writing ? static_cast<std::size_t>(std::max<int64_t>(state.readable, 0)) : 0;
    const std::size_t fileSize = static_cast<std::size_t>(std::max(stream->size(), 0));
    // The part kept is read on from its end; a file shorter than it (it cannot be, in one generation) or one that
    // does not seek there is read from its start.
    std::size_t size = 0;
    if (part != nullptr && part->size > 0 && fileSize >= static_cast<std::size_t>(part->size)) {
        stream->seek(part->size, true);
        if (stream->offset() == part->size) {
            size = static_cast<std::size_t>(part->size);
        }
    }
    // Read to the end rather than trusting a size: the file is taken as it is at this moment. The size it has now
    // sizes the buffer, so that a block of megabytes is read into one allocation, not copied from buffer to buffer
    // as it grows (every new buffer's pages are faulted in anew), and a small block holds no more than it needs
    // while the book is open (a stream that cannot tell its size starts with a few pages). A part read on keeps its
    // buffer when the new bytes fit; a larger one is at least twice as large, so that a part read on many times is
    // copied seldom.
    constexpr std::size_t kUnknownSize = 4096;
    std::size_t wanted
        = state.writing ? readable + 1 : std::min<std::size_t>(fileSize > 0 ? fileSize : kUnknownSize, kLimit) + 1;
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    if (size > 0) {
        bytes = std::move(part->data);
        capacity = part->capacity;
        if (wanted > capacity) {
            // A file no longer written will not grow: its size is all the room needed.
            const std::size_t larger = state.writing ? std::min(std::max(wanted, capacity * 2), kLimit + 1) : wanted;
            std::unique_ptr<char[]> grown(new char[larger]);
            std::memcpy(grown.get(), bytes.get(), size);
            bytes = std::move(grown);
            capacity = larger;
        }
    } else {
        bytes.reset(new char[wanted]);
        capacity = wanted;
    }
    bool tooLarge = false;
    for (;;) {
        if (state.writing && size >= readable) {
            break;
        }
        if (size + 1 >= capacity) { // full (one byte stays for the closing 0): more only when the file grew since
            char next = 0;
            if (stream->read(&next, 1) <= 0) {
                break;
            }
            if (capacity > kLimit) {
                tooLarge = true;
                break;
            }
            const std::size_t larger = std::min(capacity * 2, kLimit + 1);
            std::unique_ptr<char[]> grown(new char[larger]);
            std::memcpy(grown.get(), bytes.get(), size);
            bytes = std::move(grown);
            capacity = larger;
            bytes[size++] = next;
            continue;
        }
        const std::size_t room = (state.writing ? std::min(readable + 1, capacity) : capacity) - 1 - size;
        const int count = stream->read(bytes.get() + size, static_cast<int>(std::min<std::size_t>(room, 1 << 30)));
        if (count <= 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    stream->close();
    if (tooLarge) {
        m_logger->info(kTag, "CharBlockCachedStorage::loadBlockDataByIndex : block file too large: " + path);
        m_blocks.erase(blockIndex);
        return nullptr;
    }

    // Pagination may have started writing the file anew (emptying it first) after its state was taken: then what
    // was read is no whole file and no published part. It is kept as an empty part of the earlier generation, so
    // that no paragraph is cut out of it and the next use loads the file again.
    const bool rewritten = m_parseFinishData->getBlockFileState(blockIndex).generation != state.generation;
    if (rewritten) {
        size = 0;
    }
    // A block read on to its end may keep the room it was given for later parts: the store holds its blocks while
    // the book is open, so the bytes move to a buffer of their size.
    constexpr std::size_t kSpareRoom = 4096;
    if (part != nullptr && !state.writing && capacity > size + 1 + kSpareRoom) {
        std::unique_ptr<char[]> fitted(new char[size + 1]);
        std::memcpy(fitted.get(), bytes.get(), size);
        bytes = std::move(fitted);
        capacity = size + 1;
    }
    auto block = std::make_unique<BlockData>();
    block->size = static_cast<int32_t>(size);
    block->capacity = capacity;
    block->fileName = path;
    block->data = std::move(bytes);
    block->data[size] = 0;
    block->complete = !state.writing && !rewritten;
    block->generation = state.generation;
    std::unique_ptr<BlockData>& entry = m_blocks[blockIndex];
    entry = std::move(block);
    return entry.get();
}
