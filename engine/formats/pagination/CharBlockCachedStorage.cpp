#include "engine/formats/pagination/CharBlockCachedStorage.h"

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
    const auto loaded = m_blocks.find(blockIndex);
    if (loaded != m_blocks.end()) {
        return loaded->second.get();
    }
    return loadBlockDataByIndex(blockIndex);
}

const BlockData* CharBlockCachedStorage::loadBlockDataByIndex(int32_t blockIndex)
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
    // Read to the end rather than trusting a size: the file is taken as it is at this moment.
    std::vector<char> bytes;
    char chunk[65536];
    int count = 0;
    bool tooLarge = false;
    while ((count = stream->read(chunk, static_cast<int>(sizeof(chunk)))) > 0) {
        if (bytes.size() + static_cast<std::size_t>(count)
            > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    stream->close();
    if (tooLarge) {
        m_logger->info(kTag, "CharBlockCachedStorage::loadBlockDataByIndex : block file too large: " + path);
        return nullptr;
    }

    auto block = std::make_unique<BlockData>();
    block->size = static_cast<int32_t>(bytes.size());
    block->fileName = path;
    block->data.reset(new char[bytes.size() + 1]);
    if (!bytes.empty()) {
        std::memcpy(block->data.get(), bytes.data(), bytes.size());
    }
    block->data[bytes.size()] = 0;
    const auto inserted = m_blocks.emplace(blockIndex, std::move(block));
    return inserted.first->second.get();
}
