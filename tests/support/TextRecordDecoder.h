#ifndef READCORE_TESTS_SUPPORT_TEXTRECORDDECODER_H
#define READCORE_TESTS_SUPPORT_TEXTRECORDDECODER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A small reference reader of the text model's block cache files, for tests of the writer and of the readers
// that lay the records out. It decodes records the way the page layout side does: by the first byte of each
// record; after the begin record of a hyperlink (text type 53) it reads the attribute list (marker 1 and a
// 4-byte attribute, repeated, then a 2-byte end marker); any byte it does not know starts a 2-byte record.
// Thread-safety: stateless.
class TextRecordDecoder
{
public:
    struct StyleEntry
    {
        uint16_t key = 0;
        std::u16string value; // the units between ':' and ';'
    };

    struct Record
    {
        enum class Kind { Text, Image, TextTypeBegin, TextTypeEnd, Style, Other };

        Kind kind = Kind::Other;
        std::size_t offset = 0; // of the record's first byte
        std::size_t size = 0; // bytes, attribute list included
        std::u16string text; // Text: the text; Image: the path
        int32_t imageNumber = -1; // Image
        int32_t textType = -1; // TextTypeBegin, TextTypeEnd
        std::map<int32_t, int32_t> attributes; // TextTypeBegin of a hyperlink: key -> value (signed 16 bits)
        std::vector<StyleEntry> styleEntries; // Style
        uint8_t firstByte = 0; // Other
    };

    TextRecordDecoder() = delete;

    // Decodes bytes[begin, end) (end clipped to the size) into *records. False, with a message in *error (when
    // not null), when a record runs past `end` or a style payload does not split into entries; the records
    // decoded before that stay in *records.
    static bool decode(const std::string& bytes, std::vector<Record>* records, std::string* error = nullptr,
                       std::size_t begin = 0, std::size_t end = std::string::npos);

    // Splits a style payload into entries: a key unit, ':' and the value up to the next ';'. Integer keys
    // (below 50) take exactly one value unit; text and length values run to the next ';' (a ';' inside a text
    // value cannot be told apart). False when the payload does not split.
    static bool decodeStyleEntries(const std::u16string& payload, std::vector<StyleEntry>* entries);

    // The UTF-8 bytes of a text entry (the low halves of its units).
    static std::string textValue(const StyleEntry& entry);
    // The integer of an integer entry (the low 8 bits of its unit, or the 6-bit groups of its six units).
    static int32_t integerValue(const StyleEntry& entry);
    // A length entry's number text and unit code.
    static std::string lengthNumber(const StyleEntry& entry);
    static int32_t lengthUnit(const StyleEntry& entry);

    // UTF-8 of 16-bit text (each unit one character; for reading text and image records in tests).
    static std::string toUtf8(const std::u16string& text);
};

#endif // READCORE_TESTS_SUPPORT_TEXTRECORDDECODER_H
