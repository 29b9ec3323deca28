#ifndef READCORE_ENGINE_FOUNDATION_TEXT_POSITION_H
#define READCORE_ENGINE_FOUNDATION_TEXT_POSITION_H

#include <cstdint>

// One place in the text of a book: a block (one content file, from 0 in reading order), a paragraph in the
// block and an element (character, word or image) in the paragraph, each from 0. Two derived numbers are kept
// in step with the indices; they are what settings and the database store, so their formula is a data format:
//
//     paragraphNumber = blockIndex * 10^11 + paragraphIndex
//     currentNumber   = blockIndex * 10^11 + paragraphIndex * 10^5 + elementIndex
//
// Positions are compared by currentNumber (earlier = smaller) while paragraph and element indices stay within
// 0..99999. The numbers are computed in 64 bits; indices so large that they leave the 64-bit range (blocks
// beyond about 92 million) wrap instead of being undefined.
// A value type; classes of laid-out elements derive from it. Thread-safety: none needed (a plain value).
class Position
{
public:
    static constexpr int64_t kBlockFactor = 100000000000LL; // 10^11
    static constexpr int64_t kParagraphFactor = 100000LL; // 10^5

    // (0, 0, 0), both numbers 0.
    constexpr Position() = default;
    constexpr Position(int32_t block, int32_t paragraph, int32_t element)
        : blockIndex(block)
        , paragraphIndex(paragraph)
        , elementIndex(element)
        , paragraphNumber(makeParagraphNumber(block, paragraph))
        , currentNumber(makeCurrentNumber(block, paragraph, element))
    { }

    // Decodes a number with truncating division: block = n / 10^11, paragraph = (n mod 10^11) / 10^5,
    // element = (n mod 10^11) mod 10^5. -1 decodes to (0, 0, -1); the invalid position's number to (-1, -1, -1).
    void setCurrentNumber(int64_t number);
    void setBlockIndex(int32_t block);
    void setParagraphIndex(int32_t paragraph);
    void setElementIndex(int32_t element);
    // Copies the three indices of `other`.
    void setPosition(const Position& other);
    // Becomes (-1, -1, -1).
    void setInvalid();
    // True when all three indices are -1.
    bool isInvalid() const;

    int32_t getBlockIndex() const { return blockIndex; }
    int32_t getParagraphIndex() const { return paragraphIndex; }
    int32_t getElementIndex() const { return elementIndex; }
    int64_t getParagraphNumber() const { return paragraphNumber; }
    int64_t getCurrentNumber() const { return currentNumber; }

    // The key of a paragraph in the paragraph cache file and the per-book paragraph tables:
    // block * 100000 + paragraph (int32; valid while block < 21475).
    static int32_t makeParagraphKey(int32_t block, int32_t paragraph);
    // The inverse: block = key / 100000, paragraph = key % 100000. Both outputs must be non-null.
    static void splitParagraphKey(int32_t key, int32_t* block, int32_t* paragraph);

private:
    // Unsigned arithmetic wraps where signed arithmetic would be undefined; inside the 64-bit range both give
    // the same number.
    static constexpr int64_t makeParagraphNumber(int32_t block, int32_t paragraph)
    {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(block))
                                        * static_cast<uint64_t>(kBlockFactor)
                                    + static_cast<uint64_t>(static_cast<int64_t>(paragraph)));
    }
    static constexpr int64_t makeCurrentNumber(int32_t block, int32_t paragraph, int32_t element)
    {
        return static_cast<int64_t>(
            static_cast<uint64_t>(static_cast<int64_t>(block)) * static_cast<uint64_t>(kBlockFactor)
            + static_cast<uint64_t>(static_cast<int64_t>(paragraph)) * static_cast<uint64_t>(kParagraphFactor)
            + static_cast<uint64_t>(static_cast<int64_t>(element)));
    }
    void updateNumbers();

    int32_t blockIndex = 0;
    int32_t paragraphIndex = 0;
    int32_t elementIndex = 0;
    int64_t paragraphNumber = 0;
    int64_t currentNumber = 0;
};

// The invalid position (-1, -1, -1): paragraphNumber -(10^11 + 1), currentNumber -(10^11 + 10^5 + 1).
inline constexpr Position kInvalidPosition {-1, -1, -1};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_POSITION_H
