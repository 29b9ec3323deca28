#include "engine/formats/pagination/BookDataCacheService.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>

#include "engine/formats/book/ByteOrderUtil.h"
#include "engine/formats/book/FormatUtil.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/SystemError.h"
#include "engine/foundation/io/FSManager.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/ParagraphAddressMap.h"
#include "engine/foundation/text/TextModel.h"

namespace {

const std::string kDashes(96, '-');

// Header offsets.
constexpr std::size_t kValidOffset = 0;
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kBookSizeOffset = 8;
constexpr std::size_t kBookModifiedOffset = 12;
constexpr std::size_t kBlockCountOffset = 16;
constexpr std::size_t kRecordCountOffset = 20;
constexpr std::size_t kCheckSumOffset = 24;

// The whole content of a plain file through the file-system manager; false when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(path);
    if (!stream || !stream->open()) {
        return false;
    }
    bytes->clear();
    char chunk[65536];
    int count = 0;
    while ((count = stream->read(chunk, static_cast<int>(sizeof(chunk)))) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + count);
    }
    stream->close();
    return true;
}

// Whether `name` is one of the temporary names of the file `baseName` (baseName + "." + six letters or digits).
bool isTemporaryName(const std::string& name, const std::string& baseName)
{
    constexpr std::size_t kUniqueLength = 6;
    if (name.size() != baseName.size() + 1 + kUniqueLength || name.compare(0, baseName.size(), baseName) != 0
        || name[baseName.size()] != '.') {
        return false;
    }
    for (std::size_t i = baseName.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// Whether the open `descriptor` is the regular file that `path` names now.
bool namesFile(int descriptor, const std::string& path)
{
    struct stat opened = {};
    struct stat named = {};
    return fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode)
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the temporary files of `path` that savers stopped before their rename (killed, or the system went down)
// left in its folder; nothing else would ever remove them. A saver holds a lock on its temporary file from just
// after creating it until after the rename, so a temporary file that can be locked has no saver any more.
void removeAbandonedTemporaries(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string baseName = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(directory)) {
        if (isTemporaryName(entry->d_name, baseName)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    for (const std::string& name : names) {
        const std::string temporary = folder + name;
        const int descriptor = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        // The name is checked again under the lock: its saver may have renamed it into place meanwhile.
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && namesFile(descriptor, temporary)) {
            static_cast<void>(unlink(temporary.c_str()));
        }
        close(descriptor);
    }
}

// Writes `bytes` to `path` under a unique temporary name and renames the file into place. On failure the
// temporary file is removed and *error names the cause. Temporary files of `path` left by savers that were
// stopped are removed first.
bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error)
{
    removeAbandonedTemporaries(path);
    // Unique per writer: two openings of one book may save its cache at the same time, and neither may empty or
    // rename the other's half-written file. The lock tells the removal above that the file still has its saver;
    // a file removed between its creation and the lock is given up for another name.
    int descriptor = -1;
    std::string temporary;
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts && descriptor < 0; ++attempt) {
        std::vector<char> pattern(path.begin(), path.end());
        const std::string suffix = ".XXXXXX";
        pattern.insert(pattern.end(), suffix.begin(), suffix.end());
        pattern.push_back('\0');
        descriptor = mkstemp(pattern.data());
        temporary = pattern.data();
        if (descriptor < 0) {
            *error = "open " + temporary + " : " + systemErrorText(errno);
            return false;
        }
        const bool taken = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !namesFile(descriptor, temporary)) {
            close(descriptor);
            descriptor = -1;
        }
    }
    if (descriptor < 0) {
        *error = "open " + temporary + " : removed while it was made";
        return false;
    }
    // The lock lasts while any descriptor of the opened file is open: this one keeps it through the rename.
    const int lockDescriptor = dup(descriptor);
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        *error = "open " + temporary + " : " + systemErrorText(errno);
        close(descriptor);
        std::remove(temporary.c_str());
        if (lockDescriptor >= 0) {
            close(lockDescriptor);
        }
        return false;
    }
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (written && std::fflush(file) != 0) {
        written = false;
    }
    // Not flushed to the disk: a file cut short by a crash is refused at load by its record count and check sum.
    const int writeError = errno;
    if (std::fclose(file) != 0) {
        written = false;
    }
    bool renamed = false;
    if (!written) {
        *error = "write " + temporary + " : " + systemErrorText(writeError);
    } else if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "rename " + temporary + " : " + systemErrorText(errno);
    } else {
        renamed = true;
    }
    if (!renamed) {
        std::remove(temporary.c_str());
    }
    if (lockDescriptor >= 0) {
        close(lockDescriptor);
    }
    return renamed;
}

} // namespace

BookDataCacheService::BookDataCacheService(BookModel* bookModel, const std::string& cacheFilePath,
                                           const std::string& blockFolder)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookDataCacheService ")
    , m_bookModel(bookModel)
    , m_cacheFilePath(cacheFilePath)
    , m_blockFolder(blockFolder)
{ }

bool BookDataCacheService::bookFileIdentity(const std::string& bookPath, uint32_t* size, uint32_t* modified)
{
    if (bookPath.empty()) {
        return false;
    }
    File book(bookPath);
    const FileInfo& info = book.info();
    if (!info.exists) {
        return false;
    }
    *size = info.size;
    *modified = info.lastModified;
    return true;
}

bool BookDataCacheService::headerMatchesBook(const unsigned char* header)
{
    uint32_t size = 0;
    uint32_t modified = 0;
    if (!bookFileIdentity(m_bookModel->getBookInfo().bookPath, &size, &modified)) {
        m_logger->info(m_tag, "cache file stale : the book file is missing");
        return false;
    }
    if (ByteOrderUtil::readUInt32LE(header + kBookSizeOffset) != size
        || ByteOrderUtil::readUInt32LE(header + kBookModifiedOffset) != modified) {
        m_logger->info(m_tag, "cache file stale : the book file changed");
        return false;
    }
    const uint32_t blockCount = static_cast<uint32_t>(m_bookModel->getHtmlFileCount());
    if (ByteOrderUtil::readUInt32LE(header + kBlockCountOffset) != blockCount) {
        m_logger->info(m_tag, "cache file stale : the block count differs");
        return false;
    }
    return blockFilesExist(m_bookModel->getHtmlFileCount());
}

bool BookDataCacheService::blockFilesExist(int32_t blockCount)
{
    for (int32_t block = 0; block < blockCount; ++block) {
        const std::string path = m_blockFolder + intToString(block) + ".cache";
        File blockFile(path);
        if (!blockFile.exists()) {
            m_logger->info(m_tag, "cache file stale : block file missing " + path);
            return false;
        }
    }
    return true;
}

BookDataCacheService::CheckResult BookDataCacheService::checkCache()
{
    CheckResult result;
    if (m_bookModel->isCacheLoaded()) {
        result.type = kCacheMemory;
        return result;
    }
    File cacheFile(m_cacheFilePath);
    if (!cacheFile.exists()) {
        m_logger->info(m_tag, "Cache file no exist !!");
        return result;
    }
    std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(m_cacheFilePath);
    if (!stream || !stream->open()) {
        m_logger->info(m_tag, "Cache file is null , reason : " + systemErrorText(errno));
        return result;
    }
    unsigned char header[kHeaderSize] = {};
    int headerBytes = 0;
    int count = 0;
    while (headerBytes < kHeaderSize
           && (count = stream->read(reinterpret_cast<char*>(header) + headerBytes,
                                    static_cast<int>(kHeaderSize) - headerBytes))
               > 0) {
        headerBytes += count;
    }
    stream->close();
    if (headerBytes < kHeaderSize) {
        m_logger->info(m_tag, "cache file size < 40");
        if (!cacheFile.remove()) {
            m_logger->info(m_tag, "cache file cannot be removed : " + m_cacheFilePath);
        }
        return result;
    }
    if (ByteOrderUtil::readUInt32LE(header + kValidOffset) != 1) {
        m_logger->info(m_tag, "cache file None");
        return result;
    }
    if (ByteOrderUtil::readUInt32LE(header + kVersionOffset) != kFormatVersion) {
        // Written by a build that parsed books differently: its block files hold other paragraphs and styles.
        m_logger->info(m_tag,
                       "cache file stale : version "
                           + intToString(static_cast<int32_t>(ByteOrderUtil::readUInt32LE(header + kVersionOffset))));
        return result;
    }
    if (!headerMatchesBook(header)) {
        return result;
    }
    m_logger->info(m_tag, "cache file success");
    result.type = kCacheFile;
    result.version = ByteOrderUtil::readUInt32LE(header + kVersionOffset);
    return result;
}

std::string BookDataCacheService::getCacheTypeName(int32_t type)
{
    switch (type) {
    case kCacheNone:
        return "None";
    case kCacheFile:
        return "file";
    case kCacheMemory:
        return "Memory";
    default:
        return "None_1";
    }
}

uint32_t BookDataCacheService::checkSum(const unsigned char* file, std::size_t size)
{
    uint32_t sum = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        if (i >= kCheckSumOffset && i < kCheckSumOffset + 4) {
            continue;
        }
        sum = (sum ^ file[i]) * 16777619u;
    }
    return sum;
}

bool BookDataCacheService::loadCache()
{
    File cacheFile(m_cacheFilePath);
    if (!cacheFile.exists()) {
        m_logger->info(m_tag, "loadCache Cache file no exist !!");
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!readWholeFile(m_cacheFilePath, &bytes)) {
        m_logger->info(m_tag, "cache file open fail, path :" + m_cacheFilePath);
        return false;
    }
    const std::size_t bodyBytes = bytes.size() >= kHeaderSize ? bytes.size() - kHeaderSize : 0;
    if (bytes.size() < kHeaderSize
        || (static_cast<uint64_t>(ByteOrderUtil::readUInt32LE(bytes.data() + kRecordCountOffset))
            + ByteOrderUtil::readUInt32LE(bytes.data() + kBlockCountOffset))
                * kRecordSize
            > bodyBytes
        || ByteOrderUtil::readUInt32LE(bytes.data() + kCheckSumOffset) != checkSum(bytes.data(), bytes.size())) {
        m_logger->info(m_tag, "cache file torn : fewer records than its header counts, or another check sum");
        return false;
    }
    // The file may have been replaced since it was checked: what is loaded is checked again.
    if (ByteOrderUtil::readUInt32LE(bytes.data() + kValidOffset) != 1
        || ByteOrderUtil::readUInt32LE(bytes.data() + kVersionOffset) != kFormatVersion
        || !headerMatchesBook(bytes.data())) {
        m_logger->info(m_tag, "cache file not trusted : not a complete cache of this book in this version");
        return false;
    }
    const std::size_t end = kHeaderSize
        + static_cast<std::size_t>(ByteOrderUtil::readUInt32LE(bytes.data() + kRecordCountOffset))
            * static_cast<std::size_t>(kRecordSize);
    // The writer gives a block's paragraphs in increasing order. Another order is not this writer's file, and
    // would cost a block's sorted addresses a move of all that follows at each paragraph (seconds for a block of
    // a hundred thousand paragraphs given backwards): checked before anything is loaded.
    std::map<uint32_t, uint32_t> lastParagraphs;
    for (std::size_t offset = kHeaderSize; offset + kRecordSize <= end; offset += kRecordSize) {
        const uint32_t key = ByteOrderUtil::readUInt32LE(bytes.data() + offset);
        const auto block = static_cast<uint32_t>(key / kParagraphKeyFactor);
        const auto paragraph = static_cast<uint32_t>(key % kParagraphKeyFactor);
        const auto last = lastParagraphs.emplace(block, paragraph);
        if (!last.second) {
            if (paragraph <= last.first->second) {
                m_logger->info(m_tag, "cache file not trusted : a block's paragraphs out of order");
                return false;
            }
            last.first->second = paragraph;
        }
    }
    if (!blockFilesHold(bytes.data() + end, m_bookModel->getHtmlFileCount())) {
        return false;
    }
    m_logger->info(m_tag, "readParagraph  : " + kDashes);
    for (std::size_t offset = kHeaderSize; offset + kRecordSize <= end; offset += kRecordSize) {
        const uint32_t key = ByteOrderUtil::readUInt32LE(bytes.data() + offset);
        const uint32_t address = ByteOrderUtil::readUInt32LE(bytes.data() + offset + 4);
        // Split in unsigned arithmetic: every key the writer produces fits, and any other key decodes into some
        // block that either has no map (skipped) or is the block the key names.
        const auto block = static_cast<int32_t>(key / kParagraphKeyFactor);
        const auto paragraph = static_cast<int64_t>(key % kParagraphKeyFactor);
        static_cast<void>(
            m_bookModel->insertParagraphAddress(block, paragraph, static_cast<int64_t>(static_cast<int32_t>(address))));
    }
    return true;
}

bool BookDataCacheService::blockFilesHold(const unsigned char* entries, int32_t blockCount)
{
    std::vector<char> chunk(65536);
    for (int32_t block = 0; block < blockCount; ++block) {
        const unsigned char* entry = entries + static_cast<std::size_t>(block) * kRecordSize;
        const uint32_t size = ByteOrderUtil::readUInt32LE(entry);
        const uint32_t sum = ByteOrderUtil::readUInt32LE(entry + 4);
        const std::string path = m_blockFolder + intToString(block) + ".cache";
        std::unique_ptr<InputStream> stream = FSManager::getInstance()->createPlainInputStream(path);
        if (!stream || !stream->open()) {
            m_logger->info(m_tag, "cache file not trusted : block file cannot be read " + path);
            return false;
        }
        // Read to its end (at most one byte past the recorded size): a file cut short or grown is refused too.
        uint64_t read = 0;
        uint32_t readSum = 0;
        int count = 0;
        while (
            read <= size
            && (count = stream->read(chunk.data(), static_cast<int>(std::min<uint64_t>(chunk.size(), size + 1 - read))))
                > 0) {
            readSum = TextModel::blockCheckSum(readSum, chunk.data(), static_cast<std::size_t>(count));
            read += static_cast<uint64_t>(count);
        }
        stream->close();
        if (read != size || readSum != sum) {
            m_logger->info(m_tag,
                           "cache file not trusted : block file " + path + " holds "
                               + longLongToString(static_cast<int64_t>(read)) + " bytes, not the "
                               + longLongToString(size) + " bytes recorded, or other bytes");
            return false;
        }
    }
    return true;
}

bool BookDataCacheService::saveToCache()
{
    m_logger->info(m_tag, "SaveToCache start cacheFilePath : " + m_cacheFilePath);

    // What each block file holds, as its text model wrote it in this opening: a block written otherwise (or not at
    // all) cannot be vouched for, and no cache is written.
    const int32_t blockCount = m_bookModel->getHtmlFileCount();
    std::vector<BlockFileState> blockFiles;
    blockFiles.reserve(static_cast<std::size_t>(std::max(blockCount, 0)));
    for (int32_t block = 0; block < blockCount; ++block) {
        blockFiles.push_back(m_bookModel->getBlockFileState(block));
        const int64_t size = blockFiles.back().writtenSize;
        if (size < 0 || size > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
            m_logger->info(
                m_tag, "saveToCache block file not written completely in this opening, block : " + intToString(block));
            return false;
        }
    }

    // The records are written straight from the model's table: a copy of it would be as large as the records.
    std::vector<unsigned char> bytes;
    std::size_t recordCount = 0;
    std::string refusal;
    m_bookModel->readAddressTable([&](const std::map<int32_t, ParagraphAddressMap>& table) {
        for (const auto& block : table) {
            recordCount += block.second.size();
        }
        bytes.assign(static_cast<std::size_t>(kHeaderSize) + (recordCount + blockFiles.size()) * kRecordSize, 0);
        std::size_t offset = kHeaderSize;
        for (const auto& block : table) {
            if (block.second.empty()) {
                continue;
            }
            // A key holds the paragraph in five decimal digits and the whole key in 32 bits: a table beyond that
            // would file paragraphs under the wrong block when it is read back, so it is not written at all.
            const int64_t lastParagraph = block.second.rbegin()->first;
            const int64_t lastKey = static_cast<int64_t>(block.first) * kParagraphKeyFactor + (kParagraphKeyFactor - 1);
            if (block.first < 0 || lastKey > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
                refusal = "saveToCache paragraph key overflow, block : " + intToString(block.first);
                return;
            }
            if (block.second.size() >= static_cast<std::size_t>(kParagraphKeyFactor)
                || lastParagraph >= kParagraphKeyFactor || block.second.begin()->first < 0) {
                refusal = "saveToCache paragraph key overflow, block : " + intToString(block.first)
                    + " paragraphs : " + longLongToString(static_cast<int64_t>(block.second.size()));
                return;
            }
            for (const auto& paragraph : block.second) {
                if (paragraph.second < 0 || paragraph.second > std::numeric_limits<int32_t>::max()) {
                    refusal = "saveToCache paragraph address out of range, block : " + intToString(block.first)
                        + " address : " + longLongToString(paragraph.second);
                    return;
                }
                const auto key = static_cast<uint32_t>(block.first * kParagraphKeyFactor + paragraph.first);
                ByteOrderUtil::writeUInt32LE(bytes.data() + offset, key);
                ByteOrderUtil::writeUInt32LE(bytes.data() + offset + 4, static_cast<uint32_t>(paragraph.second));
                offset += kRecordSize;
            }
        }
        for (const BlockFileState& blockFile : blockFiles) {
            ByteOrderUtil::writeUInt32LE(bytes.data() + offset, static_cast<uint32_t>(blockFile.writtenSize));
            ByteOrderUtil::writeUInt32LE(bytes.data() + offset + 4, blockFile.writtenCheckSum);
            offset += kRecordSize;
        }
    });
    if (!refusal.empty()) {
        m_logger->info(m_tag, refusal);
        return false;
    }
    m_logger->info(m_tag, "saveToCache write cache data ");
    m_logger->info(m_tag, "writeParagraph  : " + kDashes);

    uint32_t bookSize = 0;
    uint32_t bookModified = 0;
    if (!bookFileIdentity(m_bookModel->getBookInfo().bookPath, &bookSize, &bookModified)) {
        // Written all the same; without a book file to compare with, the check never trusts it.
        m_logger->info(m_tag, "saveToCache book file missing : " + m_bookModel->getBookInfo().bookPath);
    }
    ByteOrderUtil::writeUInt32LE(bytes.data() + kValidOffset, 1);
    ByteOrderUtil::writeUInt32LE(bytes.data() + kVersionOffset, kFormatVersion);
    ByteOrderUtil::writeUInt32LE(bytes.data() + kBookSizeOffset, bookSize);
    ByteOrderUtil::writeUInt32LE(bytes.data() + kBookModifiedOffset, bookModified);
    ByteOrderUtil::writeUInt32LE(bytes.data() + kBlockCountOffset,
                                 static_cast<uint32_t>(m_bookModel->getHtmlFileCount()));
    ByteOrderUtil::writeUInt32LE(bytes.data() + kRecordCountOffset, static_cast<uint32_t>(recordCount));
    ByteOrderUtil::writeUInt32LE(bytes.data() + kCheckSumOffset, checkSum(bytes.data(), bytes.size()));

    std::string error;
    if (!writeFileAtomically(m_cacheFilePath, bytes, &error)) {
        m_logger->info(m_tag, "Cache file can't open " + error);
        return false;
    }
    m_logger->info(m_tag, "write cache data finish !!");
    return true;
}
