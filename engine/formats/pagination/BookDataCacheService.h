#ifndef READCORE_ENGINE_FORMATS_PAGINATION_BOOKDATACACHESERVICE_H
#define READCORE_ENGINE_FORMATS_PAGINATION_BOOKDATACACHESERVICE_H

#include <cstddef>
#include <cstdint>
#include <string>

class AppLogger;
class BookModel;

// Keeps a book's paragraph address table (block -> paragraph -> byte offset in the block cache file) on disk
// between openings, so that a parse with a valid cache only lays out pages and records nothing.
//
// The paragraph cache file, little-endian throughout:
//
//   offset  size   field
//   0       4      u32 valid mark: 1 when the file is complete
//   4       4      u32 format version (kFormatVersion)
//   8       4      u32 size of the book file (low 32 bits) when the cache was written
//   12      4      u32 modification time of the book file (seconds since 1970) when the cache was written
//   16      4      u32 number of blocks of the book
//   20      4      u32 number of records (n)
//   24      4      u32 check sum of every other byte of the file, header and records (32-bit FNV-1a)
//   28      12     zeros
//   40      8 * n  records: u32 paragraph key (block * 100000 + paragraph), u32 byte address of the
//                  paragraph's first record in its block file; block by block in ascending order, each block's
//                  paragraphs in ascending order
//   40+8n   8 * b  block files, one per block in block order: u32 size in bytes, u32 check sum of every byte
//                  (TextModel::blockCheckSum), as the block's text model wrote the file
//
// A file is trusted (type kCacheFile) only when its mark is 1, its version is kFormatVersion, the book file's size
// and modification time and the block count match the header, and every block cache file (block folder + block
// index + ".cache") exists. Its records are loaded only when, besides, every block file holds exactly the bytes
// recorded for it (size and check sum): block files are not flushed to the disk either, so after a crash one may
// be cut short, or hold zeros where its records were, while the paragraph cache that vouches for it is whole.
// Files are written whole under a temporary name and renamed over the cache file, so a cache file is either
// complete or absent while the system runs. They are not flushed to the disk before the rename (that took longer
// than the rest of a small book's parse): after a crash the file may hold fewer bytes than written, or zeros in
// their place, so a load trusts the records only when the file holds all n of them and their check sum matches
// (otherwise it loads nothing and the parse records the book again). A save first removes the temporary files that
// stopped savers left (a saver holds its own locked until after the rename). A table that the format cannot hold
// exactly (a block of 100,000 paragraphs or more, a block index whose keys pass 32 bits, an address of 2 GiB or more)
// is not written at all.
//
// A short-lived object made per check, load or save. Thread-safety: none of its own; the parse runs it on the
// parse's own thread before the pagination threads start or after both have been joined.
class BookDataCacheService
{
public:
    // Cache types.
    static constexpr int32_t kCacheNone = 0; // no usable file
    static constexpr int32_t kCacheFile = 1; // a valid file
    static constexpr int32_t kCacheMemory = 2; // the book model already holds the table

    // The version this build writes and trusts. It grows whenever the parser's output for a book changes
    // (paragraphs, elements or styles of the block files), so that block files of an earlier build, which the
    // layout would read against pages counted anew, are made again. Version 1 is the first format; version 3
    // keeps HTML named entities, the text after a fault of a document that is not well-formed, bare text beside
    // blocks, the blocks that had no tag action of their own, the book's own text indents (0 and hanging ones) and
    // the reader's indent in character cells; version 4 writes tables as a table start, rows and cells instead of
    // one paragraph of text per row; version 5 gives a table start its left and right margins, and writes a table
    // inside a table cell or a list item as a table of its own instead of text; version 6 gives the start of a
    // table that stands for a list item (one that shows nothing before it) the item's marker and number, and fills
    // the first row of each part of a table split by a table in a cell with empty cells up to the table's columns;
    // version 7 writes no row before a table in a row's cell when nothing of the row shows before it; version 8
    // writes, in the row after such a table, an empty cell spanning the rows left for each cell of a row above
    // that spans into it; version 9 writes no row after such a table when the rest of the row shows nothing, counts
    // an item that shows nothing before the list nested in it and puts its marker and number on the nested list's
    // first item (the outer marker), and gives a table standing for a list item the item's first-line indent;
    // version 10 counts each item down a chain of items that show nothing before the lists nested in them;
    // version 11 writes a style's integer outside -128..127, or 58 or 59 (the separators' bytes), in six units;
    // version 12 writes negative list item numbers, counts reversed lists down and takes li values, numbers an
    // item whose nested list is wrapped in a block on the nested list's first line, and writes the markers of
    // items two and three levels up a chain of items showing nothing before their nested lists (style keys 15-18);
    // version 13 drops the blanks before a line break with the wrap they stand at (not only a blank right at it);
    // version 14 records the record count and check sum in the header (the file is no longer flushed to the disk
    // before its rename), the records themselves unchanged; version 15 writes no empty numbered paragraph before a
    // table that blocks wrap in a list item (the table's start carries the item's marker and number), and counts a
    // reversed list down from the items the parser itself numbers (an item hidden by a style sheet's class, holding
    // only an empty anchor or a missing picture is no longer counted); version 16 names on the start of a table
    // standing in a cell the cell's first column (style key 19) and span, and takes a cell's width attribute in per
    // cent as its width; version 17 records each block file's size and check sum after the records (the records
    // and block files unchanged); version 18 gives a cell that sets no width the width its column's col or colgroup
    // sets, writes no empty paragraph for empty blocks closed before a table that carries a list item's marker, and
    // gives the empty cells filling the first row of a part of a split table the widths the row's own cells there set;
    // version 19 takes no col or colgroup inside a table's caption for a column of the table; version 21 marks a run
    // floated right inside its line (style key 21), which the layout sets at the line's right edge; version 22
    // writes the weights from 600 on as bold (numbers were no weight) and no regular weight ("lighter" and
    // "inherit" were written as bold); a weight the element's own rules set is kept in b, strong, headings and
    // header cells; and a "}" in a string or a comment of a style sheet ends no rule; version 23 gives a
    // table's start the columns all its rows start cells in (style key 22); version 24 gives a picture that fails to
    // load a number of its own (the picture after it took its number and showed in its place); version 25 adds the
    // left and right margins of the blocks around a paragraph (the body's too) to its own, and reads text-align:
    // start as left; version 26 cascades every rule matching an element (sheets combined property by property,
    // rules ranked by specificity and order, important declarations first, a rule's font size only when it declares
    // one) and reads font-style and font-weight "inherit" before the italic or bold of the element's tag; version 27
    // writes the direction the book gives a paragraph or run (style key 23); version 28 adds the margins of the
    // blocks around a table (lists aside) to its start's; version 29 gives a heading the font size the book's CSS
    // sets it, ranks style sheets in the order of the document's link and style elements, and reads the sheets
    // "@import" rules name; version 30 writes the family of a list item whose paragraph opens in another family
    // (style key 60), which its marker is drawn in; version 31 keeps a font size the CSS gives in px (in rem of the
    // text size), applies the rules of selectors with the child combinator and the sheet a chapter links by a "./"
    // address; version 32 writes the item's family on a table standing for an item too, and marks the paragraphs of
    // an item its marker does not stand at (style key 24); version 33 no longer splits a text where a chunk the XML
    // reader read of its document ends (the text was written in two pieces there, and a run of white space there
    // could lose blanks); version 34 keeps the blanks of a run where the XML reader cuts a text of its own accord
    // (windows-1252 and UTF-16 chapters, chapters read leniently after a fault), and writes a line end of a chapter
    // read leniently as a blank between words, as in a well-formed one; version 35 marks the paragraph of an item
    // its marker stands at too (style key 24: all the item's lines start under its first line's text); version 36
    // gives a quotation top and bottom margins of 1 em where the book sets none (the paragraph after a quotation of
    // paragraphs takes the bottom one as its top margin), and a container's top margin inside a list item goes to
    // the item's first paragraph only, not to every paragraph after it; version 37 gives a list item's first
    // paragraph the top margin waiting for it (a quotation's bottom one before the list, the top one of a quotation
    // or other block the list opens), which the item's text dropped while the item was read.
    static constexpr uint32_t kFormatVersion = 37;

    static constexpr int64_t kHeaderSize = 40;
    static constexpr int64_t kRecordSize = 8;
    // Paragraph keys hold the paragraph in their low five decimal digits.
    static constexpr int64_t kParagraphKeyFactor = 100000;

    struct CheckResult
    {
        int32_t type = kCacheNone;
        uint32_t version = 0; // the u32 at offset 4 of a valid file, else 0
    };

    // `bookModel` (borrowed; must outlive this object): its book record names the book file, its content file
    // list gives the block count, and its address table is loaded or saved. `cacheFilePath`: the paragraph
    // cache file. `blockFolder`: the folder of the block cache files, ending with "/".
    BookDataCacheService(BookModel* bookModel, const std::string& cacheFilePath, const std::string& blockFolder);
    BookDataCacheService(const BookDataCacheService&) = delete;
    BookDataCacheService& operator=(const BookDataCacheService&) = delete;

    // kCacheMemory when the book model's isCacheLoaded is set; kCacheFile with the u32 at offset 4 for a file
    // that is trusted (see above); kCacheNone otherwise. A file shorter than 40 bytes is deleted.
    CheckResult checkCache();

    // "None", "file", "Memory", and "None_1" for any other value.
    static std::string getCacheTypeName(int32_t type);

    // Adds every record of the file to the book model's address table: only for blocks that have an address
    // map there, and never replacing an address a paragraph already has. True when the file was read; false,
    // with nothing added, when it cannot be read, is torn (shorter than its header says, or its check sum
    // differs), its header is not that of a trusted file (mark, version, book file, block count), or a block file
    // does not hold what the file recorded for it (every block file is read whole for that).
    bool loadCache();

    // The check sum the header carries (32-bit FNV-1a) of the `size` bytes of a whole file (at least the header):
    // every byte except the four of the check sum itself.
    static uint32_t checkSum(const unsigned char* file, std::size_t size);

    // Writes the book model's address table and what its block files hold (their states' written size and check
    // sum) to the cache file (through a temporary file and a rename). False, with a log line, when the table
    // cannot be held by the format or a block file was not written completely in this model (nothing is written
    // then), or a file operation failed (the cache file is then left as it was).
    [[nodiscard]] bool saveToCache();

    // The identity of the book file as the header records it: size (low 32 bits) and modification time.
    // False when the book file does not exist.
    static bool bookFileIdentity(const std::string& bookPath, uint32_t* size, uint32_t* modified);

private:
    bool headerMatchesBook(const unsigned char* header);
    bool blockFilesExist(int32_t blockCount);
    // Whether each of the block files holds the size and check sum that its 8-byte entry at `entries` records.
    bool blockFilesHold(const unsigned char* entries, int32_t blockCount);

    AppLogger* const m_logger;
    const std::string m_tag;
    BookModel* const m_bookModel; // borrowed
    const std::string m_cacheFilePath;
    const std::string m_blockFolder;
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_BOOKDATACACHESERVICE_H
