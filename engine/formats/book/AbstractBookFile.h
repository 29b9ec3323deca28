#ifndef READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H
#define READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H

#include <cstdint>
#include <memory>
#include <string>

// Makes a block's XHTML content file on demand, before a pagination direction parses the block (the TXT
// service writes chapter files; EPUB content files exist in the archive and need none). The make operations are
// called only while a parse records the text model.
// Thread-safety: makeXHtmlParseForward runs on the forward pagination thread and makeXHtmlParseBackward on the
// backward one, at the same time, always for different blocks; waitXHtmlFile and takeContentDocument run on the
// thread of the direction they name.
class AbstractBookFile
{
public:
    AbstractBookFile() = default;
    virtual ~AbstractBookFile() = default;
    AbstractBookFile(const AbstractBookFile&) = delete;
    AbstractBookFile& operator=(const AbstractBookFile&) = delete;

    // Makes the content file of `blockIndex` for the forward (backward) direction, or starts making it while the
    // block is parsed (waitXHtmlFile ends that); false when it cannot be made.
    virtual bool makeXHtmlParseForward(int32_t blockIndex) = 0;
    virtual bool makeXHtmlParseBackward(int32_t blockIndex) = 0;

    // Waits until the content file that the direction's last make of `blockIndex` started is there: false when it
    // could not be made after all (the block fails as when the make failed). Called after every make that
    // succeeded, however the block's parse ended, before the block counts. Nothing to wait for in the base: true.
    virtual bool waitXHtmlFile(int32_t blockIndex, bool forward)
    {
        static_cast<void>(blockIndex);
        static_cast<void>(forward);
        return true;
    }

    // The bytes of the content file of `blockIndex` when they can be had without reading the file and are plain
    // XML (see XmlTextReplay) (the parse then reads them instead of the file; called whether or not the parse
    // records the text model, from the direction `forward` names); null otherwise. They stay unchanged while the
    // caller holds them. None in the base.
    virtual std::shared_ptr<const std::string> takeContentDocument(int32_t blockIndex, bool forward)
    {
        static_cast<void>(blockIndex);
        static_cast<void>(forward);
        return nullptr;
    }
};

#endif // READCORE_ENGINE_FORMATS_BOOK_ABSTRACTBOOKFILE_H
