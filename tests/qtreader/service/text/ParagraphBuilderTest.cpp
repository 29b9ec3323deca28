/*
 * Checks how ParagraphBuilder fills a ParagraphData from a Position: the block's bytes come from
 * its file 0.cache in the cache folder, and the paragraph's byte range comes from the addresses
 * the book model holds for that block. The fixture writes block 0 with three paragraphs through a
 * TextBlockWriter bound to the model, then creates the parse results the builder is given. The
 * tests cover each paragraph's range, a folder path with or without its final slash, missing or
 * invalid blocks, and a block whose paragraphs are published part by part while it is still
 * written.
 */
#include "qtreader/src/service/text/ParagraphBuilder.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class ParagraphBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_book.bookId = "paragraph-builder-test";
        // The model is looked up by this book; TearDown hands the same BookInfo to clearBookModel
        // to drop it.
        m_model = getBookModel(m_book);
        m_model->getHtmlFileNames() = {"ch0.xhtml", "ch1.xhtml"};
        // Two entries, but only block 0 gets a file below, so block 1 is known to the book yet has
        // no cache file.
        m_model->initBlockEntries(2);
        // Block 0 as pagination leaves it: three paragraphs, their addresses in the model.
        TextBlockWriter writer(m_model.get(), m_folder.filePath("0.cache"), 0);
        writer.paragraph(51, "first");
        writer.paragraph(31, "second");
        writer.paragraph(51, "third");
        m_bytes = writer.finish();
        // One byte offset per paragraph, in the order they were written; the cases below use them
        // as the expected starts and ends.
        m_addresses = writer.addresses();
        m_results = std::make_unique<QTBookParseFinishData>(m_book);
    }

    void TearDown() override
    {
        // The parse results go first, then this handle on the model, then the book's model itself.
        m_results.reset();
        m_model.reset();
        clearBookModel(m_book);
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::shared_ptr<BookModel> m_model;
    std::string m_bytes;
    std::vector<int64_t> m_addresses;
    std::unique_ptr<QTBookParseFinishData> m_results;
};

TEST_F(ParagraphBuilderTest, FindsEachParagraphsRangeInItsBlock)
{
    ASSERT_EQ(m_addresses.size(), 3u);
    ParagraphBuilder builder(m_results.get(), QString::fromStdString(m_folder.path() + "/"));
    const int32_t size = static_cast<int32_t>(m_bytes.size());
    struct Case
    {
        int32_t paragraph;
        int32_t start;
        int32_t end;
    };
    // Each paragraph ends where the next one starts; the element index 3 in the Position plays no
    // part in the range.
    const Case cases[] = {
        {0, 0, static_cast<int32_t>(m_addresses[1])},
        {1, static_cast<int32_t>(m_addresses[1]), static_cast<int32_t>(m_addresses[2])},
        {2, static_cast<int32_t>(m_addresses[2]), size}, // the last paragraph ends at the block's size
        {9, -1, size}, // unknown to the parse results
    };
    const char* blockBytes = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        ParagraphData data;
        builder.buildTextParagraph(&data, Position(0, c.paragraph, 3));
        ASSERT_NE(data.data, nullptr);
        // data points at the start of the whole block, not at the paragraph, so the full block
        // bytes must match.
        EXPECT_EQ(std::string(data.data, m_bytes.size()), m_bytes);
        EXPECT_EQ(data.blockIndex, 0);
        EXPECT_EQ(data.paragraphIndex, c.paragraph);
        EXPECT_EQ(data.start, c.start);
        EXPECT_EQ(data.end, c.end);
        EXPECT_EQ(data.blockSize, size);
        EXPECT_EQ(data.fileName, m_folder.filePath("0.cache"));
        // The block is read once and shared by its paragraphs.
        EXPECT_TRUE(blockBytes == nullptr || blockBytes == data.data);
        blockBytes = data.data;
    }
}

TEST_F(ParagraphBuilderTest, TheCacheFolderMayLackItsFinalSlash)
{
    // No trailing slash here, yet the builder must still find 0.cache and paragraph 1's start.
    ParagraphBuilder builder(m_results.get(), QString::fromStdString(m_folder.path()));
    ParagraphData data;
    builder.buildTextParagraph(&data, Position(0, 1, 0));
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(data.start, m_addresses[1]);
}

TEST_F(ParagraphBuilderTest, AMissingBlockLeavesNoBytes)
{
    ParagraphBuilder builder(m_results.get(), QString::fromStdString(m_folder.path() + "/"));
    for (int32_t block : {1, 2, -1}) { // no file, outside the book, invalid
        SCOPED_TRACE(block);
        // A fresh capture per block, so the exact list below means exactly one message for each
        // call.
        MessageCapture log;
        ParagraphData data;
        builder.buildTextParagraph(&data, Position(block, 0, 0));
        EXPECT_EQ(data.data, nullptr);
        EXPECT_EQ(MessageCapture::messages(), QStringList {"ParagraphBuilder::buildTextParagraph block == nullptr "});
    }
}

// A block laid out while it is read: each paragraph is built from the part published so far with the bytes a whole
// load gives, one not published yet is refused, and once pagination ends, reading on the loaded blocks takes the
// rest from the file then (what the file holds later is not read).
TEST_F(ParagraphBuilderTest, ParagraphsBuiltWhileTheirBlockGrowsAreTheSame)
{
    ASSERT_EQ(m_addresses.size(), 3u);
    const ParagraphAddressMap addresses = {{0, m_addresses[0]}, {1, m_addresses[1]}, {2, m_addresses[2]}};
    ParagraphBuilder builder(m_results.get(), QString::fromStdString(m_folder.path() + "/"));
    // Gives "refused" when the builder returns false or leaves no bytes, otherwise the paragraph's
    // bytes [start, end).
    const auto paragraph = [&](int32_t index) {
        ParagraphData data;
        if (!builder.buildTextParagraph(&data, Position(0, index, 0)) || data.data == nullptr) {
            return std::string("refused");
        }
        return std::string(data.data + data.start, static_cast<std::size_t>(data.end - data.start));
    };
    const auto whole = [&](int32_t index) {
        // The expected bytes, cut from the written block by the recorded addresses; paragraph 2
        // runs to the block's size.
        const std::size_t end = index + 1 < 3 ? static_cast<std::size_t>(m_addresses[index + 1]) : m_bytes.size();
        return m_bytes.substr(static_cast<std::size_t>(m_addresses[index]), end - m_addresses[index]);
    };

    m_model->beginBlockFile(0);
    // Publishes only paragraph 0, with the bytes up to paragraph 1's start; paragraph 1 is not in
    // the published map yet, so it must be refused.
    m_model->publishBlockPart(0, {{0, m_addresses[0]}}, m_addresses[1]);
    EXPECT_EQ(paragraph(0), whole(0));
    EXPECT_EQ(paragraph(1), "refused");
    m_model->publishBlockPart(0, {{0, m_addresses[0]}, {1, m_addresses[1]}}, m_addresses[2]);
    EXPECT_EQ(paragraph(1), whole(1));
    // Paragraph 0, built again after the block grew, must still give the same bytes.
    EXPECT_EQ(paragraph(0), whole(0));

    // Hands the model all three addresses; only after this is paragraph 2 expected to build.
    m_model->endBlockFile(0, &addresses);
    builder.readOnLoadedBlocks();
    // Same size as the original, so only the content differs and a read of the file now would give
    // 'x' bytes.
    m_folder.writeFile("0.cache", std::string(m_bytes.size(), 'x'));
    EXPECT_EQ(paragraph(2), whole(2));
    EXPECT_EQ(paragraph(0), whole(0));
}

} // namespace
