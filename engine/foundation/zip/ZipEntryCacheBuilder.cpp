#include "engine/foundation/zip/ZipEntryCacheBuilder.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/File.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/io/InputStream.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "engine/foundation/zip/ZipHeader.h"

namespace {

bool isKnownSignature(const unsigned char* bytes)
{
    const uint32_t signature = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8)
        | (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return signature == ZipHeader::kLocalFileSignature || signature == ZipHeader::kCentralDirectorySignature
        || signature == ZipHeader::kEndOfCentralDirectorySignature || signature == ZipHeader::kDataDescriptorSignature;
}

// Steps on over four-byte groups that start no header, as reading them one by one as headers would, but a
// block at a time: leaves the stream on the first group that starts a header, or on the last bytes too few
// to form a group. Returns the number of groups stepped over.
int32_t skipJunk(InputStream& stream)
{
    constexpr int kBlock = 65536; // a multiple of four
    std::vector<unsigned char> block(kBlock);
    int32_t steps = 0;
    while (true) {
        const int count = stream.read(reinterpret_cast<char*>(block.data()), kBlock);
        if (count <= 0) {
            return steps;
        }
        int at = 0;
        while (at + 4 <= count && !isKnownSignature(block.data() + at)) {
            at += 4;
            ++steps;
        }
        if (at < count) {
            stream.seek(at - count, false);
            return steps;
        }
    }
}

} // namespace

bool ZipEntryCacheBuilder::build(ZipEntryCache& cache)
{
    AppLogger* const logger = LogInstanceProducer::getInstance()->getLogInstance();
    const std::string tag = "ZipEntryCacheBuilder::build ";

    File archive(cache.archivePath());
    std::unique_ptr<InputStream> stream = archive.inputStream();
    if (stream == nullptr) {
        return false;
    }
    if (!stream->open()) {
        logger->info(tag, std::string("z open fail ..."));
        return false;
    }

    int32_t junkSteps = 0;
    std::string name;
    while (true) {
        const int start = stream->offset();
        ZipHeader header;
        if (!header.readFrom(*stream)) {
            break;
        }
        ZipEntryInfo* created = nullptr;
        if (header.signature == ZipHeader::kLocalFileSignature) {
            name.resize(header.nameLength);
            const int count = stream->read(name.data(), header.nameLength);
            if (count == header.nameLength) {
                if (archiveNestingDepth(name) > 0) {
                    logger->info(tag, "entry name holds the archive delimiter, skipped : " + name);
                } else {
                    ZipEntryInfo entry;
                    static_cast<ZipHeader&>(entry) = header;
                    entry.dataOffset = static_cast<uint32_t>(stream->offset()) + header.extraLength;
                    created = cache.insert(name, entry);
                }
            }
        } else if (header.signature == ZipHeader::kCentralDirectorySignature
                   || header.signature == ZipHeader::kEndOfCentralDirectorySignature
                   || header.signature == ZipHeader::kDataDescriptorSignature) {
            logger->info(tag, std::string("entryName : "));
        } else {
            // Not a header: the scan steps on by four bytes. One line for the first step and a count at the end,
            // so a large file that is no archive does not write a line per step.
            if (junkSteps == 0) {
                logger->info(tag, std::string("entryName : "));
            }
            ++junkSteps;
            junkSteps += skipJunk(*stream);
        }
        ZipHeader::skipEntry(*stream, header);
        if (created != nullptr) {
            created->uncompressedSize = header.uncompressedSize;
        }
        // Offsets are ints: beyond the largest one the stream can no longer tell where it stands.
        if (stream->offset() <= start) {
            break;
        }
    }
    if (junkSteps > 0) {
        logger->info(tag, std::string("junk steps : "), junkSteps);
    }
    stream->close();
    return true;
}
