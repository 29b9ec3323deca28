/*
 * Implements the test helper by forwarding each record to the engine's TextModel. beginParagraph
 * hands the model the paragraph's ordinal and keeps the paragraph's byte offset in m_addresses at
 * that same position, so addresses()[n] belongs to paragraph n. Offsets count flushed and buffered
 * bytes together, so they are right before any flush. finish must come last: it flushes and closes
 * the model before reading the file back.
 */
#include "tests/qtreader/service/text/TextBlockWriter.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/foundation/text/TextModel.h"
#include "engine/foundation/text/TextStyle.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int32_t kLinkCode = 53;

} // namespace

TextBlockWriter::TextBlockWriter(BookModel* model, const std::string& path, int32_t blockIndex)
    : m_path(path)
    , m_textModel(std::make_unique<TextModel>(model))
{
    // The model is initialised before startBlock opens the block file.
    m_textModel->init();
    // The text model appends to the block file; like the book reader, empty what an earlier write left there.
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    // EXPECT rather than ASSERT, because a constructor cannot return early; a failure is reported
    // and the test goes on.
    EXPECT_TRUE(m_textModel->startBlock(blockIndex, path)) << path;
}

TextBlockWriter::~TextBlockWriter() = default;

int64_t TextBlockWriter::offset() const
{
    // Bytes already written to the file plus those still held in memory give the offset of the
    // next record.
    return m_textModel->flushedSize() + m_textModel->bufferedSize();
}

int64_t TextBlockWriter::beginParagraph(int32_t code, const TextStyle* paragraphStyle)
{
    // Taken before the begin record is written, so the address points at that record.
    const int64_t address = offset();
    // The ordinal is the count of paragraphs begun so far, starting at 0.
    m_textModel->addParagraphAddress(static_cast<int64_t>(m_addresses.size()));
    m_addresses.push_back(address);
    m_textModel->beginTextType(code);
    // A style record always follows the begin record; without a style, one with no properties is
    // written.
    if (paragraphStyle != nullptr) {
        style(*paragraphStyle);
    } else {
        emptyStyle();
    }
    return address;
}

void TextBlockWriter::endParagraph(int32_t code)
{
    m_textModel->endTextType(code);
}

int64_t TextBlockWriter::paragraph(int32_t code, const std::string& utf8, const TextStyle* paragraphStyle)
{
    const int64_t address = beginParagraph(code, paragraphStyle);
    text(utf8);
    endParagraph(code);
    return address;
}

void TextBlockWriter::text(const std::string& utf8)
{
    m_textModel->addText({utf8});
}

void TextBlockWriter::style(const TextStyle& textStyle)
{
    m_textModel->addTextStyle(textStyle);
}

void TextBlockWriter::emptyStyle()
{
    const TextStyle none;
    m_textModel->addTextStyle(none);
}

void TextBlockWriter::beginRegion(int32_t code)
{
    m_textModel->beginTextType(code);
}

void TextBlockWriter::beginLink(int32_t block, int32_t number, int32_t type)
{
    // Each attribute is preceded by a presence flag of true; a final false closes the list.
    m_textModel->beginTextType(kLinkCode);
    m_textModel->addIsExistAttribute(true);
    m_textModel->addAttribute(1, block);
    m_textModel->addIsExistAttribute(true);
    m_textModel->addAttribute(2, number);
    m_textModel->addIsExistAttribute(true);
    m_textModel->addAttribute(3, type);
    m_textModel->addIsExistAttribute(false);
}

void TextBlockWriter::endRegion(int32_t code)
{
    m_textModel->endTextType(code);
}

void TextBlockWriter::image(int32_t imageIndex, const std::string& path)
{
    m_textModel->addImage(imageIndex, path);
}

std::string TextBlockWriter::finish()
{
    // Close follows flush so every buffered byte is in the file before it is read back.
    EXPECT_TRUE(m_textModel->flush());
    EXPECT_TRUE(m_textModel->close());
    return readWholeFile(m_path);
}
