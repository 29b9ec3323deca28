#ifndef READCORE_ENGINE_FOUNDATION_TEXT_TEXTMODEL_H
#define READCORE_ENGINE_FOUNDATION_TEXT_TEXTMODEL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/text/CachedMemory.h"
#include "engine/foundation/text/ParagraphAddressMap.h"

class AppLogger;
class BookModel;
class TextStyle;

// Writes the record stream of one block at a time into its block cache file, and records where each paragraph
// of the block starts. The format is read byte for byte by the block storage and the reader's paragraph
// decoder; every number is little-endian and every text is 16-bit units (UCS-2), two bytes each:
//
//   text              u16 1 (Entry::TEXT); u16 n; n bytes of text
//   image             u16 15 (Entry::IMAGE); u16 image number; u16 n; n bytes of the image's member path
//   text type begin   u8 30; u8 0; u8 text type; u8 0
//   text type end     u8 31; u8 0; u8 text type; u8 0
//   style             u16 60 (Entry::STYLE_CSS); u16 n; n bytes of style entries (see addTextStyle)
//   attribute marker  u8 flag (1: an attribute follows, 0: the list ends); u8 0
//   attribute         u8 key; u8 0; u16 value
//
// The file holds nothing but the records, in writing order. Records are collected in a 100 KiB buffer and
// appended to the file whenever more than 32 KiB are waiting, and by flush(): a large content file is never held
// whole in memory, and each pagination direction holds one such buffer while the book is open.
//
// Paragraph addresses (byte offsets of each paragraph's first record) are collected for the current block and
// published to the book model's address table by close(), only for a block that was written completely; the
// block's earlier addresses are removed when it starts. The book model also learns how far the block's file may be
// read (BookModel::beginBlockFile, endBlockFile): nothing from the start of a block until its close(), except what
// publishPart() hands out on the way, so that a reader never takes a file that is still growing for a whole one.
//
// Failures: a block fails when its file cannot be emptied or opened, or when a write fails. A failed block
// writes nothing more (it never appends to stale content), flush() and close() report false, and the block's
// addresses are not published. Over-long content never produces a record whose length field would overflow:
// long text is split into several text records, an image path of more than 65,535 bytes is left out and a
// style whose entries exceed 65,535 bytes is written without entries, each with a log line.
//
// Thread-safety: one instance per pagination direction, used by that direction's thread only. The book model
// is borrowed and must outlive this object.
class TextModel
{
public:
    static constexpr int64_t kBufferSize = 102400; // 100 KiB: the threshold and more than the longest record
    static constexpr int64_t kFlushThreshold = 32768; // 32 KiB
    static constexpr int64_t kMaxPayload = 65535; // what a u16 length field can hold
    static_assert(kBufferSize >= kFlushThreshold + kMaxPayload + 8, "a record past the threshold must still fit");

    // `bookModel` receives the paragraph addresses; it may be null (nothing is recorded then).
    explicit TextModel(BookModel* bookModel);
    // Neither flushes nor publishes: close() must have run for the last block.
    ~TextModel();
    TextModel(const TextModel&) = delete;
    TextModel& operator=(const TextModel&) = delete;

    // Prepares a new parse: paragraph index -1, nothing buffered or flushed.
    void init();

    // Starts block `blockIndex`, written to the file at `path` (UTF-8), which the caller has emptied (or which
    // does not exist yet): opens it for appending and removes the block's earlier paragraph addresses from the
    // book model. Returns false, with a log line, when the file could not be opened: the block has then failed.
    // Records are still accepted but never written.
    [[nodiscard]] bool startBlock(int32_t blockIndex, const std::string& path);
    // Starts block `blockIndex` as failed, without a file (its old file could not be emptied, and appending to
    // what an earlier parse left there would corrupt it): records are accepted but never written, and the
    // block's paragraph addresses are removed as by startBlock().
    void startFailedBlock(int32_t blockIndex);

    // The paragraph `paragraphIndex` of the block starts with the next record. Recorded only when the book
    // model has an address map for the block; an index recorded earlier in the block keeps its first address.
    void addParagraphAddress(int64_t paragraphIndex);

    // One text record holding the pieces (UTF-8) one after the other, converted to 16-bit units (one per
    // character, a surrogate pair for a character beyond U+FFFF). Text of more than 32,767 units goes into
    // consecutive text records of at most that many units, never splitting a pair. An empty list writes nothing.
    void addText(const std::vector<std::string>& pieces) { addText(pieces.data(), pieces.size()); }
    // The same for the first `count` strings at `pieces`. (None at all, as the reader hands over between
    // paragraphs, without a call.)
    void addText(const std::string* pieces, std::size_t count)
    {
        if (count != 0) {
            addPieces(pieces, count);
        }
    }

    // One image record for the block's image `imageIndex` (low 16 bits) at `path` (an archive member path).
    void addImage(int32_t imageIndex, const std::string& path);

    // Begin and end records of a text type (low 8 bits).
    void beginTextType(int32_t textType);
    void endTextType(int32_t textType);

    // An attribute-list marker: 1 when `flag`, else 0.
    void addIsExistAttribute(bool flag);
    // An attribute: the key's low 8 bits and the value's low 16 bits.
    void addAttribute(int32_t key, int32_t value);

    // One style record. Its entries are runs of 16-bit units "key ':' value ';'", in this order and only when
    // set: text alignment (0; not for justify), vertical alignment (4), font style (2), font weight (1),
    // decoration (3), list style type (5), list item number (6), column span (12), row span (11), font family
    // (50), colour (51), background colour (52), border colours (54-57), border styles (7-10), then each length
    // by ascending id (100-118). Integers are one unit holding their low 8 bits; texts one unit per UTF-8 byte
    // (bytes from 0x80 get 0xFF as high byte); lengths the "%f" text of the value cut after the first of its
    // trailing zeros ("12.50", "3.0"), then one unit with the unit code.
    void addTextStyle(const TextStyle& style);
    // The same record for a style its caller keeps: `keptStyle` (not 0) names fields that never change, so the
    // record made for the first call with a number is written again for the next calls with it (0: made anew).
    void addTextStyle(const TextStyle& style, uint64_t keptStyle);

    // Appends everything buffered to the file. False when the block has failed.
    [[nodiscard]] bool flush();

    // Publishes the part of the block written so far: appends what is buffered to the file, then hands the book
    // model the addresses of the paragraphs before the one that began last (those are complete) and the file
    // length up to that paragraph's first record, which may be read from then on. False, with nothing published,
    // when the block has failed, no file or address map is kept for it, or no paragraph began yet.
    [[nodiscard]] bool publishPart();

    // Closes the block's file and publishes the block's paragraph addresses when the block was flushed
    // completely and nothing failed (otherwise the block's address map stays empty), and with them the file's
    // size and check sum (blockCheckSum of every byte written), which the paragraph cache records. False when no
    // file was open or the block failed.
    bool close();

    // The check sum of a block file: `sum` (0 for none yet) extended by `size` bytes at `data` (CRC-32).
    static uint32_t blockCheckSum(uint32_t sum, const void* data, std::size_t size);

    // True once the current block has failed (see startBlock, flush).
    bool hasFailed() const { return m_failed; }
    // Bytes waiting in the buffer, and bytes of the current block already appended to its file.
    int64_t bufferedSize() const { return m_buffered; }
    int64_t flushedSize() const { return m_flushed; }

private:
    // addText() of at least one piece.
    void addPieces(const std::string* pieces, std::size_t count);
    // Counters and the block's paragraph addresses back to the start of block `blockIndex`.
    void resetBlock(int32_t blockIndex);
    void put8(uint8_t value);
    void put16(uint16_t value);
    // Ends a record: marks the block as not completely written and applies the flush rule.
    void endRecord();
    void writeBuffer();
    void writeTextRecord(const char16_t* units, std::size_t count);
    // Puts the style record of `style` into the buffer, without ending it.
    void writeStyleRecord(const TextStyle& style);
    // The number text of a length value in a style record, remembered by the value's bits.
    const std::string& lengthText(double value);

    AppLogger* const m_logger;
    const std::string m_tag;
    BookModel* const m_bookModel; // borrowed
    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_buffered = 0;
    int64_t m_flushed = 0;
    uint32_t m_checkSum = 0; // blockCheckSum of the m_flushed bytes appended to the block's file
    int32_t m_blockIndex = 0;
    int64_t m_paragraphIndex = -1;
    bool m_recordAddresses = false; // the model has an address map for the block
    bool m_fileOpen = false; // a block was started and not closed: the book model shows its file as being written
    bool m_failed = false;
    bool m_complete = false; // flushed since the last record
    ParagraphAddressMap m_addresses; // the current block's paragraph addresses
    CachedMemory m_cachedMemory;
    std::unordered_map<uint64_t, std::string> m_lengthTexts;
    // The style record made last for a kept style (see addTextStyle), and that style's number (0: none).
    std::vector<uint8_t> m_keptStyleRecord;
    uint64_t m_keptStyle = 0;
    // addText's room for the units of a piece and the record's worth before it, kept between paragraphs up to
    // kKeptUnitRoom units (a larger one, made for a long piece, goes when the paragraph is written).
    static constexpr std::size_t kKeptUnitRoom = 32768;
    std::unique_ptr<char16_t[]> m_units;
    std::size_t m_unitRoom = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_TEXTMODEL_H
