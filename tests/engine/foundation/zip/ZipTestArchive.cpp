/*
 * Builds zip archives byte by byte for tests and reads them back by a separate route.
 * ZipTestArchive::add appends a local header, the member's data and an optional data descriptor to
 * m_bytes, and remembers a Central entry for each member; addBytes appends loose bytes between
 * entries. finish copies m_bytes and appends a central directory built from the remembered
 * entries, followed by the end record. referenceMembers walks the same structure the other way:
 * from the end record, through the central directory, to each local header, inflating deflated
 * data with rawInflate. All multi-byte fields are little-endian, written by put16/put32 and read
 * by get16/get32.
 */
#include "tests/engine/foundation/zip/ZipTestArchive.h"

#include <cstring>
#include <zlib.h>

#include <gtest/gtest.h>

namespace {

// Appends the low 16 bits least significant byte first: 0x1234 becomes the bytes 0x34 then 0x12,
// and bits above 16 are dropped.
void put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Writes the low half first, so 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Reads two bytes at `at` as little-endian; the casts through unsigned char keep bytes above 0x7F
// from sign-extending. The caller must pass an index with at least two bytes left in `in`.
uint32_t get16(const std::string& in, std::size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(in[at]))
        | (static_cast<uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8);
}

uint32_t get32(const std::string& in, std::size_t at)
{
    return get16(in, at) | (get16(in, at + 2) << 16);
}

// CRC-32 as stored in zip headers, started from 0; for empty data it is 0.
uint32_t crcOf(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Inflates raw deflate data: negative window bits mean no zlib or gzip wrapper. If init fails, the
// test gets a non-fatal failure and the result is empty.
std::string rawInflate(const std::string& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        ADD_FAILURE() << "inflateInit2";
        return std::string();
    }
    std::string out;
    std::string buffer(65536, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // Each round gives zlib the whole 64 KiB buffer again and appends what it filled; the loop
    // ends on the first result other than Z_OK, which is expected to be the end of the stream.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

} // namespace

// Counterpart of rawInflate with the same negative window bits, so the output has no header or
// trailer and can serve as a method-8 member's data as is.
std::string rawDeflate(const std::string& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2";
        return std::string();
    }
    // deflateBound sizes the string to hold the whole output, so a single Z_FINISH call is
    // expected to finish the stream; total_out then trims the string to what was actually written.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Adding 16 to the window bits makes zlib wrap the deflate data in a gzip header and trailer;
// otherwise this matches rawDeflate.
std::string gzipData(const std::string& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2";
        return std::string();
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Flags, descriptor, size overrides, explicit data and extra keep their defaults, so the member
// gets a header consistent with its content.
ZipTestMember zipMember(const std::string& name, const std::string& content, uint16_t method)
{
    ZipTestMember member;
    member.name = name;
    member.content = content;
    member.method = method;
    return member;
}

// Writes one local entry at the current end of m_bytes and returns where its data begins. For a
// first member named "a" with no extra field, that is 0 + 30 + 1 = 31, the same sum
// referenceMembers computes.
uint32_t ZipTestArchive::add(const ZipTestMember& member)
{
    std::string data;
    // Explicit data wins over content, so a test can write bytes that do not match the content;
    // method 8 deflates content, and any other method writes content unchanged.
    if (member.data.has_value()) {
        data = *member.data;
    } else if (member.method == 8) {
        data = rawDeflate(member.content);
    } else {
        data = member.content;
    }
    // CRC and uncompressed size always come from content, even when explicit data replaced the
    // written bytes, so a test can build a member whose checksum or size disagrees with its data.
    const uint32_t crc = crcOf(member.content);
    const auto compressedSize = static_cast<uint32_t>(data.size());
    const auto uncompressedSize = static_cast<uint32_t>(member.content.size());
    // Bit 0x8 is added whenever a data descriptor follows, on top of any flags the member asks
    // for.
    const uint16_t flags = static_cast<uint16_t>(member.flags | (member.dataDescriptor ? 0x8 : 0));

    // Offset of this local header, kept for the central directory entry.
    const auto offset = static_cast<uint32_t>(m_bytes.size());
    put32(m_bytes, 0x04034b50);
    put16(m_bytes, 20);
    put16(m_bytes, flags);
    put16(m_bytes, member.method);
    put16(m_bytes, 0); // time
    put16(m_bytes, 0x21); // date
    // With a data descriptor, the local CRC and sizes are written as 0; explicit local size
    // overrides still take precedence over both that 0 and the real size.
    put32(m_bytes, member.dataDescriptor ? 0 : crc);
    put32(m_bytes, member.localCompressedSize.value_or(member.dataDescriptor ? 0 : compressedSize));
    put32(m_bytes, member.localUncompressedSize.value_or(member.dataDescriptor ? 0 : uncompressedSize));
    put16(m_bytes, static_cast<uint32_t>(member.name.size()));
    put16(m_bytes, static_cast<uint32_t>(member.extra.size()));
    m_bytes += member.name;
    m_bytes += member.extra;
    // The data starts after the 30 fixed header bytes, the name and the extra field.
    const auto dataOffset = static_cast<uint32_t>(m_bytes.size());
    m_bytes += data;
    // The descriptor carries the real CRC and sizes, preceded by its signature.
    if (member.dataDescriptor) {
        put32(m_bytes, 0x08074b50);
        put32(m_bytes, crc);
        put32(m_bytes, compressedSize);
        put32(m_bytes, uncompressedSize);
    }
    // The central entry always records the real values and no extra field, so a reader going
    // through the central directory does not see the local overrides.
    m_central.push_back({member.name, member.method, flags, crc, compressedSize, uncompressedSize, offset});
    return dataOffset;
}

// Loose bytes shift the offsets of later members and of the central directory; add takes offsets
// from the current size, so these stay correct.
void ZipTestArchive::addBytes(const std::string& bytes)
{
    m_bytes += bytes;
}

// Works on a copy, so finish can be called more than once and members can still be added
// afterwards.
std::string ZipTestArchive::finish() const
{
    std::string out = m_bytes;
    // The directory starts right after everything added so far, loose bytes included.
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    for (const Central& entry : m_central) {
        put32(out, 0x02014b50);
        put16(out, 20); // made by
        put16(out, 20); // needed
        put16(out, entry.flags);
        put16(out, entry.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, entry.crc);
        put32(out, entry.compressedSize);
        put32(out, entry.uncompressedSize);
        put16(out, static_cast<uint32_t>(entry.name.size()));
        // Central entries carry no extra field or comment, even when the local header had an extra
        // field.
        put16(out, 0); // extra
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, entry.offset);
        out += entry.name;
    }
    // Total size of the central entries: 46 fixed bytes plus the name for each.
    const auto directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count goes in twice, once for this disk and once in total; put16 keeps only its
    // low 16 bits.
    put16(out, static_cast<uint32_t>(m_central.size()));
    put16(out, static_cast<uint32_t>(m_central.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0); // comment
    return out;
}

// Locates each member's data from its local header's name and extra lengths, then cuts it to the
// central compressed size; local CRCs and sizes are never read. If two members share a name, the
// later one's content is kept.
std::map<std::string, std::string> referenceMembers(const std::string& archive)
{
    std::map<std::string, std::string> members;
    if (archive.size() < 22) {
        ADD_FAILURE() << "too short for a zip archive";
        return members;
    }
    // 22 is the size of an end record without a comment; the scan steps back one byte at a time
    // until the signature matches, which skips a comment or trailing bytes.
    std::size_t end = archive.size() - 22;
    while (get32(archive, end) != 0x06054b50) {
        if (end == 0) {
            ADD_FAILURE() << "no end of central directory record";
            return members;
        }
        --end;
    }
    // The entry count is at offset 10 of the end record, and the directory start is at offset 16.
    const uint32_t count = get16(archive, end + 10);
    std::size_t at = get32(archive, end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        if (get32(archive, at) != 0x02014b50) {
            ADD_FAILURE() << "bad central directory record " << i;
            return members;
        }
        const uint32_t method = get16(archive, at + 10);
        const uint32_t compressedSize = get32(archive, at + 20);
        const uint32_t nameLength = get16(archive, at + 28);
        const uint32_t extraLength = get16(archive, at + 30);
        const uint32_t commentLength = get16(archive, at + 32);
        const uint32_t localOffset = get32(archive, at + 42);
        const std::string name = archive.substr(at + 46, nameLength);
        // The data starts after the 30-byte local header plus that header's own name and extra
        // lengths, which may differ from the central ones.
        const std::size_t data = localOffset + 30 + get16(archive, localOffset + 26) + get16(archive, localOffset + 28);
        const std::string compressed = archive.substr(data, compressedSize);
        // Stored data is taken as is and deflated data is inflated; any other method fails the
        // test and leaves the name out of the result.
        if (method == 0) {
            members[name] = compressed;
        } else if (method == 8) {
            members[name] = rawInflate(compressed);
        } else {
            ADD_FAILURE() << "method " << method << " of " << name;
        }
        // Moves to the next central entry: 46 fixed bytes plus its name, extra field and comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return members;
}
