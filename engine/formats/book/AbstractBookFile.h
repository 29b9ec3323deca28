#ifndef READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H
#define READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H

#include <cstdint>
#include <string>

// Makes a block's XHTML content file on demand, before a pagination direction parses the block (the TXT
// service writes chapter files; EPUB content files exist in the archive and need none). The make operations are
// called only while a parse records the text model.
// Thread-safety: makeXHtmlParseForward runs on the forward pagination thread and makeXHtmlParseBackward on the
// backward one, at the same time, always for different blocks.
class AbstractBookFile
{
public:
    AbstractBookFile() = default;
    virtual ~AbstractBookFile() = default;
    AbstractBookFile(const AbstractBookFile&) = delete;
    AbstractBookFile& operator=(const AbstractBookFile&) = delete;

    // Makes the content file of `blockIndex` for the forward (backward) direction; false when it cannot be made.
    virtual bool makeXHtmlParseForward(int32_t blockIndex) = 0;
    virtual bool makeXHtmlParseBackward(int32_t blockIndex) = 0;

    // Moves the bytes of the content file of `blockIndex` into *document when they can be had without reading the
    // file and are plain XML (see XmlTextReplay) (the parse then reads them instead of the file; called whether or not
    // the parse records the text model, from the direction `forward` names); false (nothing moved) otherwise. None in
    // the base.
    virtual bool takeContentDocument(int32_t blockIndex, bool forward, std::string* document)
    {
        static_cast<void>(blockIndex);
        static_cast<void>(forward);
        static_cast<void>(document);
        return false;
    }
};

#endif // READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H
