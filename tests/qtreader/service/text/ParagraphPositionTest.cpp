/*
 * Checks ParagraphPosition, which pairs a pointer to a decoded TextParagraphService with block,
 * paragraph and element indices. The tests cover its default state, when it reports a paragraph's
 * end, how set and copyFrom take their indices from the paragraph, and how it reads once that
 * paragraph is deleted.
 */
#include "qtreader/src/service/text/ParagraphPosition.h"

#include <memory>

#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// A decoded paragraph of `count` word elements.
std::unique_ptr<TextParagraphService> paragraphOf(int32_t count, int32_t block = 0, int32_t index = 0)
{
    auto paragraph = std::make_unique<TextParagraphService>();
    // hasText is set only when there are words; hasImage is false and both pointer arguments are
    // null.
    paragraph->init(block, index, count > 0, false, nullptr, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        // Empty word elements: only their count matters to these tests.
        paragraph->elements.emplace_back(new TextWordElement);
    }
    return paragraph;
}

TEST(ParagraphPositionTest, ANewPositionIsTheZeroPositionWithoutParagraph)
{
    const ParagraphPosition position;
    EXPECT_EQ(position.getCurrentNumber(), 0);
    EXPECT_FALSE(position.isInvalid());
    EXPECT_TRUE(position.paragraph.isNull());
    EXPECT_EQ(position.paragraphElementCount(), 0);
}

TEST(ParagraphPositionTest, ParagraphEndDependsOnTheElementCount)
{
    const std::unique_ptr<TextParagraphService> empty = paragraphOf(0);
    const std::unique_ptr<TextParagraphService> three = paragraphOf(3);
    const struct
    {
        const char* name;
        TextParagraphService* paragraph;
        int32_t element;
        bool end;
    } cases[] = {
        {"no paragraph", nullptr, 5, false},
        {"0 of 0", empty.get(), 0, true},
        {"1 of 0", empty.get(), 1, true},
        {"3 of 3", three.get(), 3, true},
        {"2 of 3", three.get(), 2, false},
        {"0 of 3", three.get(), 0, false},
        {"-1 counts as past the end", three.get(), -1, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ParagraphPosition position;
        position.set(test.paragraph, test.element);
        EXPECT_EQ(position.isParagraphEnd(), test.end);
    }
}

TEST(ParagraphPositionTest, SetAndCopyTakeTheIndicesOfTheParagraph)
{
    const std::unique_ptr<TextParagraphService> paragraph = paragraphOf(4, 2, 5);
    ParagraphPosition position;
    position.set(paragraph.get(), 3);
    // Block 2 and paragraph 5 come from the paragraph's init, element 3 from set.
    EXPECT_EQ(position.getCurrentNumber(), Position(2, 5, 3).getCurrentNumber());
    EXPECT_EQ(position.paragraphElementCount(), 4);
    EXPECT_EQ(position.dump(), "blockIndex : 2 pIndex : 5 eIndex : 3");

    // The copy's paragraph index comes from the paragraph, not from the other position's own index.
    ParagraphPosition other = position;
    other.setParagraphIndex(9);
    ParagraphPosition copy;
    copy.copyFrom(other);
    EXPECT_EQ(copy.getCurrentNumber(), Position(2, 5, 3).getCurrentNumber());
    EXPECT_EQ(copy.paragraph.data(), paragraph.get());

    // With its paragraph cleared, copyFrom keeps block 2 and element 3 but gives paragraph index
    // 0, not the 9 held by other.
    ParagraphPosition loose(other);
    loose.paragraph = nullptr;
    copy.copyFrom(loose);
    EXPECT_EQ(copy.getCurrentNumber(), Position(2, 0, 3).getCurrentNumber());
    EXPECT_EQ(copy.dump(), "blockIndex : 2 pIndex : 0 eIndex : 3");
}

TEST(ParagraphPositionTest, ADeletedParagraphReadsAsNone)
{
    std::unique_ptr<TextParagraphService> paragraph = paragraphOf(2);
    ParagraphPosition position;
    position.set(paragraph.get(), 2);
    EXPECT_TRUE(position.isParagraphEnd());
    // Deleting the paragraph nulls the pointer, so isParagraphEnd answers as it does with no
    // paragraph.
    paragraph.reset();
    EXPECT_TRUE(position.paragraph.isNull());
    EXPECT_FALSE(position.isParagraphEnd());
}

} // namespace
