/*
 * Keeps a position's three indices and its two derived numbers in step. Each setter changes the
 * indices and then recomputes both numbers through updateNumbers, while setCurrentNumber goes the
 * other way and decodes the indices from a stored number. The paragraph key helpers are a separate
 * int32 encoding that no Position member uses.
 */
#include "engine/foundation/text/Position.h"

void Position::setCurrentNumber(int64_t number)
{
    // The wide form covers kWideNumberBase up to, but not including, 2^53 (the base plus 2^49).
    // Example: kWideNumberBase + 3 * 2^37 + 5 * 2^22 + 100000 unpacks to block 3, paragraph 5,
    // element 100000.
    if (number >= kWideNumberBase && number < kWideNumberBase + (int64_t {1} << kWideNumberBits)) {
        const int64_t packed = number - kWideNumberBase;
        blockIndex = static_cast<int32_t>(packed >> (kWideParagraphBits + kWideElementBits));
        paragraphIndex
            = static_cast<int32_t>((packed >> kWideElementBits) & ((int64_t {1} << kWideParagraphBits) - 1));
        elementIndex = static_cast<int32_t>(packed & ((int64_t {1} << kWideElementBits) - 1));
        paragraphNumber = makeParagraphNumber(blockIndex, paragraphIndex);
        // The number is kept as given rather than recomputed from the unpacked indices.
        currentNumber = number;
        return;
    }
    // Truncating division keeps a negative number's rest negative: -1 gives block 0 and rest -1,
    // so paragraph 0 and element -1.
    const int64_t block = number / kBlockFactor;
    const int64_t rest = number - block * kBlockFactor;
    // |block| <= 2^63 / 10^11 and |rest| < 10^11, so every index fits in 32 bits.
    blockIndex = static_cast<int32_t>(block);
    paragraphIndex = static_cast<int32_t>(rest / kParagraphFactor);
    elementIndex = static_cast<int32_t>(rest % kParagraphFactor);
    paragraphNumber = makeParagraphNumber(blockIndex, paragraphIndex);
    currentNumber = number;
}

void Position::setBlockIndex(int32_t block)
{
    blockIndex = block;
    updateNumbers();
}

void Position::setParagraphIndex(int32_t paragraph)
{
    paragraphIndex = paragraph;
    updateNumbers();
}

void Position::setElementIndex(int32_t element)
{
    elementIndex = element;
    updateNumbers();
}

void Position::setPosition(const Position& other)
{
    blockIndex = other.blockIndex;
    paragraphIndex = other.paragraphIndex;
    elementIndex = other.elementIndex;
    updateNumbers();
}

void Position::setInvalid()
{
    setPosition(kInvalidPosition);
}

bool Position::isInvalid() const
{
    return blockIndex == -1 && paragraphIndex == -1 && elementIndex == -1;
}

int32_t Position::makeParagraphKey(int32_t block, int32_t paragraph)
{
    // Wraps like the numbers above for blocks beyond the key's range instead of being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(block) * 100000u + static_cast<uint32_t>(paragraph));
}

void Position::splitParagraphKey(int32_t key, int32_t* block, int32_t* paragraph)
{
    *block = key / 100000;
    *paragraph = key % 100000;
}

void Position::updateNumbers()
{
    paragraphNumber = makeParagraphNumber(blockIndex, paragraphIndex);
    currentNumber = makeCurrentNumber(blockIndex, paragraphIndex, elementIndex);
}
