/*
 * Checks how Position packs block, paragraph and element indices into one 64-bit current number
 * and back. It also checks the paragraph number, block × 10^11 + paragraph, and how setters and
 * setPosition keep both numbers in step. Elements of 100,000 or more get numbers outside the
 * formula, yet still decode and stay distinct. The file further covers invalid positions,
 * ordering, overflow at extreme values, paragraph keys and the default PageAddress.
 */
#include "engine/foundation/text/Position.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/foundation/text/PageAddress.h"

namespace {

constexpr int64_t kE11 = 100000000000LL;
constexpr int64_t kE5 = 100000LL;

TEST(PositionTest, NumbersEncodeTheIndicesAndDecodeBack)
{
    struct Case
    {
        int32_t block, paragraph, element;
        int64_t paragraphNumber, currentNumber;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {2, 3, 4, 2 * kE11 + 3, 2 * kE11 + 3 * kE5 + 4},
        {0, 0, 99999, 0, 99999},
        {0, 99999, 99999, 99999, 99999 * kE5 + 99999},
        {1, 0, 0, kE11, kE11},
        {5000, 12, 7, 5000 * kE11 + 12, 5000 * kE11 + 12 * kE5 + 7},
        {-1, -1, -1, -(kE11 + 1), -(kE11 + kE5 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.block << "/" << c.paragraph << "/" << c.element);
        const Position position(c.block, c.paragraph, c.element);
        EXPECT_EQ(position.getParagraphNumber(), c.paragraphNumber);
        EXPECT_EQ(position.getCurrentNumber(), c.currentNumber);

        Position decoded;
        decoded.setCurrentNumber(c.currentNumber);
        EXPECT_EQ(decoded.getBlockIndex(), c.block);
        EXPECT_EQ(decoded.getParagraphIndex(), c.paragraph);
        EXPECT_EQ(decoded.getElementIndex(), c.element);
        EXPECT_EQ(decoded.getParagraphNumber(), c.paragraphNumber);
        EXPECT_EQ(decoded.getCurrentNumber(), c.currentNumber);
    }
}

TEST(PositionTest, NegativeNumbersDecodeWithTruncatingDivision)
{
    Position position(7, 7, 7);
    // Decoding divides with truncation toward zero, so -1 leaves block and paragraph 0 and puts -1
    // in the element rather than borrowing from them.
    position.setCurrentNumber(-1);
    EXPECT_EQ(position.getBlockIndex(), 0);
    EXPECT_EQ(position.getParagraphIndex(), 0);
    EXPECT_EQ(position.getElementIndex(), -1);
    EXPECT_EQ(position.getCurrentNumber(), -1);

    position.setCurrentNumber(0);
    EXPECT_EQ(position.getCurrentNumber(), 0);
    EXPECT_EQ(position.getElementIndex(), 0);
}

TEST(PositionTest, SettersKeepTheNumbersInStep)
{
    Position position;
    EXPECT_EQ(position.getCurrentNumber(), 0);
    position.setBlockIndex(2);
    position.setParagraphIndex(3);
    position.setElementIndex(4);
    EXPECT_EQ(position.getParagraphNumber(), 2 * kE11 + 3);
    EXPECT_EQ(position.getCurrentNumber(), 2 * kE11 + 3 * kE5 + 4);

    Position copy(9, 9, 9);
    copy.setPosition(position);
    EXPECT_EQ(copy.getCurrentNumber(), position.getCurrentNumber());
    EXPECT_EQ(copy.getParagraphNumber(), position.getParagraphNumber());
}

TEST(PositionTest, OnlyAllThreeIndicesAtMinusOneAreInvalid)
{
    Position position(1, 2, 3);
    EXPECT_FALSE(position.isInvalid());
    position.setInvalid();
    EXPECT_TRUE(position.isInvalid());
    // The paragraph number of an invalid position is -1 × 10^11 + -1.
    EXPECT_EQ(position.getCurrentNumber(), kInvalidPosition.getCurrentNumber());
    EXPECT_EQ(position.getParagraphNumber(), -(kE11 + 1));
    EXPECT_TRUE(kInvalidPosition.isInvalid());

    // A position with only some indices at -1 is still valid.
    EXPECT_FALSE(Position(-1, 0, 0).isInvalid());
    EXPECT_FALSE(Position(-1, -1, 0).isInvalid());
    EXPECT_FALSE(Position(0, -1, -1).isInvalid());
}

TEST(PositionTest, ComparingNumbersFollowsReadingOrder)
{
    // 99999 × 10^5 + 99999 = 9999999999, below 10^11, so the largest paragraph and element of one
    // block still number below the next block.
    EXPECT_LT(Position(0, 99999, 99999).getCurrentNumber(), Position(1, 0, 0).getCurrentNumber());
    EXPECT_LT(Position(1, 2, 99999).getCurrentNumber(), Position(1, 3, 0).getCurrentNumber());
    EXPECT_LT(kInvalidPosition.getCurrentNumber(), Position().getCurrentNumber());
}

TEST(PositionTest, ElementsPastTheNumberFormulaGetNumbersOfTheirOwn)
{
    // Paragraphs of more than 100,000 elements (a TXT book that is one long line): the formula would give
    // (0, 1, 100000) the number of (0, 2, 0).
    const Position cases[] = {
        {0, 1, 100000}, {0, 2, 0}, {0, 0, 1234567}, {0, 12, 0}, {3, 7, 99999}, {3, 7, 100000}, {3, 8, 0},
        {4095, 32767, 4194303},
    };
    for (const Position& a : cases) {
        Position decoded;
        decoded.setCurrentNumber(a.getCurrentNumber());
        EXPECT_EQ(decoded, a) << a.getBlockIndex() << "/" << a.getParagraphIndex() << "/" << a.getElementIndex();
        EXPECT_EQ(decoded.getParagraphNumber(), a.getParagraphNumber());
        for (const Position& b : cases) {
            if (&a != &b) {
                EXPECT_NE(a.getCurrentNumber(), b.getCurrentNumber());
            }
        }
    }
    // The note service carries numbers in JSON, read back as doubles: every number stays exact as one.
    for (const Position& a : cases) {
        // Each number must come back unchanged after a round trip through double.
        const int64_t number = a.getCurrentNumber();
        EXPECT_EQ(static_cast<int64_t>(static_cast<double>(number)), number)
            << a.getBlockIndex() << "/" << a.getParagraphIndex() << "/" << a.getElementIndex();
    }
    // The stored format of every element below 100,000 stays the formula.
    EXPECT_EQ(Position(3, 7, 99999).getCurrentNumber(), 3 * kE11 + 7 * kE5 + 99999);
}

TEST(PositionTest, PositionsCompareIndexByIndex)
{
    struct Case
    {
        Position a, b;
        bool less, equal;
    };
    const Case cases[] = {
        {{0, 1, 100000}, {0, 2, 0}, true, false},
        {{0, 2, 0}, {0, 1, 100000}, false, false},
        {{0, 0, 150000}, {0, 0, 99999}, false, false},
        {{0, 99999, 99999}, {1, 0, 0}, true, false},
        {{1, 2, 3}, {1, 2, 3}, false, true},
        {kInvalidPosition, {0, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.getParagraphIndex() << "/" << c.a.getElementIndex() << " vs "
                                          << c.b.getParagraphIndex() << "/" << c.b.getElementIndex());
        // Comparison goes by block, then paragraph, then element, not by number. So (0, 0, 150000)
        // is not below (0, 0, 99999), and all six operators must agree.
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a >= c.b, !c.less);
        EXPECT_EQ(c.a > c.b, !c.less && !c.equal);
        EXPECT_EQ(c.a <= c.b, c.less || c.equal);
    }
}

TEST(PositionTest, HugeIndicesDoNotOverflowIntoUndefinedBehaviour)
{
    // Positions read back from settings may hold anything; UBSan stops the test on signed overflow.
    const Position huge(INT32_MAX, INT32_MAX, INT32_MAX);
    const Position tiny(INT32_MIN, INT32_MIN, INT32_MIN);
    // Extreme indices must still give two different numbers. INT64_MAX and INT64_MIN must survive
    // setCurrentNumber and getCurrentNumber unchanged.
    EXPECT_NE(huge.getCurrentNumber(), tiny.getCurrentNumber());

    Position decoded;
    decoded.setCurrentNumber(INT64_MAX);
    EXPECT_EQ(decoded.getCurrentNumber(), INT64_MAX);
    decoded.setCurrentNumber(INT64_MIN);
    EXPECT_EQ(decoded.getCurrentNumber(), INT64_MIN);
}

TEST(PositionTest, ParagraphKeySplitsBack)
{
    // The key is block × 10^5 + paragraph, so (2, 3) gives 200003. The largest paragraph, 99999,
    // still splits back to block 0.
    EXPECT_EQ(Position::makeParagraphKey(2, 3), 200003);
    // Both start at -1 so the checks below show that splitParagraphKey writes both outputs.
    int32_t block = -1;
    int32_t paragraph = -1;
    Position::splitParagraphKey(200003, &block, &paragraph);
    EXPECT_EQ(block, 2);
    EXPECT_EQ(paragraph, 3);

    Position::splitParagraphKey(Position::makeParagraphKey(0, 99999), &block, &paragraph);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(paragraph, 99999);
}

TEST(PageAddressTest, DefaultIsNoneAndFieldsKeepTheirOrder)
{
    const PageAddress none;
    // A default PageAddress is block -1 and page -1. The two-argument constructor takes the block
    // first, then the page.
    EXPECT_EQ(none.blockIndex, -1);
    EXPECT_EQ(none.pageIndex, -1);
    const PageAddress address(3, 0);
    EXPECT_EQ(address.blockIndex, 3);
    EXPECT_EQ(address.pageIndex, 0);
    EXPECT_NE(address, none);
    EXPECT_EQ(address, PageAddress(3, 0));
}

} // namespace
