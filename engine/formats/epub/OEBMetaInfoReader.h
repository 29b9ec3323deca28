#ifndef READCORE_ENGINE_FORMATS_EPUB_OEBMETAINFOREADER_H
#define READCORE_ENGINE_FORMATS_EPUB_OEBMETAINFOREADER_H

#include <cstdint>
#include <string>

#include "engine/formats/epub/OPFReader.h"

class File;
struct BookInfo;

// Copies what an EPUB package document says about its book into a BookInfo: title, author (creator),
// publisher, language (cut at its first "-", then at its first "_": "en-US" -> "en") and the cover id of a
// <meta name="cover">. Dublin Core elements are recognised in either Dublin Core namespace; the metadata
// element in the OPF namespace (or as "dc-metadata"). Field texts are trimmed; a field given twice ends with
// its last non-empty value; any end tag inside a field closes it. The read stops at the end of the metadata.
//
// Construction empties the record's title and publisher; the author, language and cover id keep their values
// unless the package gives new ones.
// Lifetime: made for one read; the record is borrowed and must outlive it. Thread-safety: one thread.
class OEBMetaInfoReader : public OPFReader
{
public:
    explicit OEBMetaInfoReader(BookInfo* bookInfo);

    // Reads the OPF `file`. True when it was read (also when malformed, and when the read stopped at the end of
    // the metadata); false, logged as an error, when it has no stream, does not open or has a prolog that is not
    // UTF-8.
    bool readMetaInfo(const File& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, int length) override;

private:
    enum State { kOutside = 0, kMetadata = 1, kAuthor = 2, kPublisher = 4, kTitle = 5, kLanguage = 7, kMeta = 9 };

    bool isDublinCoreTag(const std::string& name, const std::string& tag) const;
    bool isMetadataTag(const std::string& tag) const;

    BookInfo* const m_bookInfo; // borrowed
    int32_t m_state = kOutside;
    std::string m_buffer;
};

#endif // READCORE_ENGINE_FORMATS_EPUB_OEBMETAINFOREADER_H
