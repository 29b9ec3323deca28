/*
 * Tests the TextTraverser walkers over a three-block book, written to cache files in a temporary
 * folder and read through a FixedWidthReadService. TextBuildTraverser collects the text of the
 * word elements between two positions and ends each paragraph of a walk over several paragraphs
 * with a newline. WordCountTraverser counts the same words and builds no text. Positions are made
 * from word indices by scanning each paragraph's elements, so the cases name words, not element
 * indices.
 */
#include "qtreader/src/service/text/TextTraverser.h"

#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/TextBlockWriter.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// A word of the book: block, paragraph and the index of the word among the paragraph's word elements.
struct Word
{
    int32_t block;
    int32_t paragraph;
    int32_t word;
};

// Three blocks: "ab", "c d" (with a picture before "c"); none; "ef", "gh".
class TextTraverserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_book.bookId = "text-traverser-test";
        const std::shared_ptr<BookModel> model = getBookModel(m_book);
        model->getHtmlFileNames() = {"ch0.xhtml", "ch1.xhtml", "ch2.xhtml"};
        // Block 1 gets no cache file, so it holds no paragraphs and the walks must pass over it.
        model->initBlockEntries(3);
        {
            TextBlockWriter block(model.get(), m_folder.filePath("0.cache"), 0);
            block.paragraph(51, "ab");
            block.beginParagraph(51);
            block.emptyStyle();
            // The image comes before the words, so word 0 of this paragraph, "c", is not its first
            // element.
            block.image(0, "book.epub?a.png");
            block.text("c d");
            block.endParagraph(51);
            block.finish();
        }
        {
            TextBlockWriter block(model.get(), m_folder.filePath("2.cache"), 2);
            block.paragraph(51, "ef");
            block.paragraph(51, "gh");
            block.finish();
        }
        // Results, builder, settings and service are made in this order because each later one
        // takes earlier ones, and TearDown frees them in reverse before the book model is cleared.
        m_results = std::make_unique<QTBookParseFinishData>(m_book);
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_folder.path()));
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), 10);
        m_service->attachBook(m_results.get(), m_builder.get());
    }

    void TearDown() override
    {
        m_service.reset();
        m_builder.reset();
        m_results.reset();
        clearBookModel(m_book);
    }

    // The position of a word element.
    Position at(const Word& word)
    {
        TextParagraphService* paragraph = m_service->getTextParagraphService(Position(word.block, word.paragraph, 0));
        EXPECT_NE(paragraph, nullptr);
        int32_t words = 0;
        // Counts only non-null word elements in order, so {0, 1, 0} gives the element index of
        // "c", past the control, style and image.
        for (int32_t i = 0; paragraph != nullptr && i < paragraph->getParagraphElementCount(); ++i) {
            const QPointer<TextElement> element = paragraph->getParagraphElement(i);
            if (!element.isNull() && element->getKind() == TextElement::kWord && words++ == word.word) {
                return Position(word.block, word.paragraph, i);
            }
        }
        // When there are too few words, the failure is recorded and a default Position is returned
        // so that the case can go on.
        ADD_FAILURE() << "no word " << word.word << " in " << word.block << "/" << word.paragraph;
        return Position();
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
};

TEST_F(TextTraverserTest, CollectsTheWordsBetweenTwoPositionsInReadingOrder)
{
    struct Case
    {
        const char* name;
        Word start;
        Word end;
        const char* text;
        int32_t words;
    };
    // Ends are inclusive: the same word at both ends gives that word, and an end before the start
    // gives nothing. Every character, blanks included, is its own word element here, so the whole
    // book counts 9: a, b, c, blank, d, e, f, g, h. A walk within one paragraph adds no newline,
    // while one that crosses paragraphs ends each of them with one, "c" included.
    const std::vector<Case> cases = {
        {"a few characters of one paragraph, no paragraph end", {0, 0, 0}, {0, 0, 1}, "ab", 2},
        {"one character", {0, 0, 1}, {0, 0, 1}, "b", 1},
        {"blanks are words, pictures are passed over", {0, 1, 0}, {0, 1, 2}, "c d", 3},
        {"backwards inside a paragraph", {0, 0, 1}, {0, 0, 0}, "", 0},
        {"last of one paragraph to the first of the next", {0, 0, 1}, {0, 1, 0}, "b\nc\n", 2},
        {"across a block without paragraphs", {0, 1, 2}, {2, 0, 0}, "d\ne\n", 2},
        {"the whole book", {0, 0, 0}, {2, 1, 1}, "ab\nc d\nef\ngh\n", 9},
        {"backwards across blocks", {2, 0, 0}, {0, 1, 0}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuildTraverser text(m_service.get());
        text.traverse(at(c.start), at(c.end));
        EXPECT_EQ(text.getText(), QString::fromUtf8(c.text));

        WordCountTraverser count(m_service.get());
        count.traverse(at(c.start), at(c.end));
        EXPECT_EQ(count.count, c.words);
        // The counting walk leaves its text null, not merely empty.
        EXPECT_TRUE(count.getText().isNull());
    }
}

TEST_F(TextTraverserTest, AParagraphThatCannotBeHadEndsTheWalk)
{
    // The service gives no paragraph for block 0, paragraph 1, so the walk stops there with
    // "ab\n", though the end, taken directly as a position in block 2, lies further on.
    m_service->refuseParagraph(0, 1);
    TextBuildTraverser text(m_service.get());
    text.traverse(at({0, 0, 0}), Position(2, 1, 3));
    EXPECT_EQ(text.getText(), QStringLiteral("ab\n"));
}

} // namespace
