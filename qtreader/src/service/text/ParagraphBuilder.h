#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHBUILDER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHBUILDER_H

#include <memory>

#include <QString>

class CharBlockCachedStorage;
class ParseFinishData;
class Position;
struct ParagraphData;

// Finds the bytes of one paragraph: the block cache file of its block (read whole on first use and kept, or,
// while pagination still writes it, as far as it may be read) and the paragraph's byte range in it from the parse
// results' paragraph addresses.
//
// Thread-safety: none; used under the reading core's lock, while pagination may still write blocks. Ownership:
// owns the block store and with it every block it has loaded; the bytes handed out in a ParagraphData stay valid
// until the next buildTextParagraph (which may load the block again) or the builder's destruction.
class ParagraphBuilder
{
public:
    // `parseResults` is borrowed and must outlive the builder. `cacheFolder`: the book's cache folder, where
    // the block files "<block>.cache" lie (a "/" is added when it does not end with one).
    ParagraphBuilder(ParseFinishData* parseResults, const QString& cacheFolder);
    ~ParagraphBuilder();
    ParagraphBuilder(const ParagraphBuilder&) = delete;
    ParagraphBuilder& operator=(const ParagraphBuilder&) = delete;

    // Fills *data for the paragraph of `position`: block and paragraph index, the block's bytes, size and file
    // name, and the byte range [start, end) of the paragraph: start is the paragraph's address (-1 when the
    // parse results do not know it), end the next paragraph's address, or the block's size for the block's last
    // paragraph. When the block cannot be loaded, *data keeps no bytes. The offsets are taken as recorded; the
    // decoder checks them against the block. False, with *data unchanged, while pagination still writes the block
    // and the paragraph is not in the part published so far (it may be later); true otherwise.
    bool buildTextParagraph(ParagraphData* data, const Position& position);

    // Reads on the blocks loaded only in part while pagination wrote them, as far as they may be read now (whole
    // once pagination is done), so that the next paragraphs built from them read no file.
    void readOnLoadedBlocks();

private:
    ParseFinishData* const m_parseResults; // borrowed
    const std::unique_ptr<CharBlockCachedStorage> m_storage;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_PARAGRAPHBUILDER_H
