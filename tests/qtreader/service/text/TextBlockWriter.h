#ifndef READCORE_TESTS_QTREADER_SERVICE_TEXT_TEXTBLOCKWRITER_H
#define READCORE_TESTS_QTREADER_SERVICE_TEXT_TEXTBLOCKWRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BookModel;
class TextModel;
class TextStyle;

// Writes one block of text-model records with the engine's own TextModel, exactly as pagination writes them, for
// the tests of paragraph decoding:
//
//     TextBlockWriter block(model, folder.filePath("0.cache"), 0);
//     block.beginParagraph(0, 51);           // begin record of p and an empty style record
//     block.text("abc");
//     block.endParagraph(51);
//     const std::string bytes = block.finish();
//
// With a book model (which must have the block's entries, see BookModel::initBlockEntries) the paragraph
// addresses are published to it by finish(), as after a parse; with none they are only kept here.
class TextBlockWriter
{
public:
    // `model` may be null; it is borrowed. `path`: the block file to write.
    TextBlockWriter(BookModel* model, const std::string& path, int32_t blockIndex);
    ~TextBlockWriter();
    TextBlockWriter(const TextBlockWriter&) = delete;
    TextBlockWriter& operator=(const TextBlockWriter&) = delete;

    // Starts the next paragraph (numbered from 0): records its address, then writes the begin record of `code`
    // and a style record of `style` (a style without properties when null). Returns the address.
    int64_t beginParagraph(int32_t code, const TextStyle* style = nullptr);
    // The end record of `code`.
    void endParagraph(int32_t code);
    // A whole paragraph of one text record: begin, style, text, end.
    int64_t paragraph(int32_t code, const std::string& text, const TextStyle* style = nullptr);

    // Records inside a paragraph (UTF-8 text; one text record).
    void text(const std::string& utf8);
    void style(const TextStyle& style);
    void emptyStyle();
    void beginRegion(int32_t code);
    // A link region's begin record with its attribute list (1 block, 2 number, 3 type).
    void beginLink(int32_t block, int32_t number, int32_t type);
    void endRegion(int32_t code);
    void image(int32_t imageIndex, const std::string& path);

    // The address of every paragraph begun so far, in order.
    const std::vector<int64_t>& addresses() const { return m_addresses; }
    // Byte offset of the next record.
    int64_t offset() const;

    // Flushes and closes the block (publishing its addresses to the model); the block file's bytes.
    std::string finish();

private:
    const std::string m_path;
    const std::unique_ptr<TextModel> m_textModel;
    std::vector<int64_t> m_addresses;
};

#endif // READCORE_TESTS_QTREADER_SERVICE_TEXT_TEXTBLOCKWRITER_H
