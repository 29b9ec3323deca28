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
// An element index of 100000 or more does not fit that formula (it would read as a later paragraph). Such a
// position gets a number of its own at or above kWideNumberBase, beyond the formula's numbers of every block a
// book has (blocks up to 84,442), and below 2^53:
//
//     currentNumber   = 2^53 - 2^49 + blockIndex * 2^37 + paragraphIndex * 2^22 + elementIndex
//
// for blocks below 2^12, paragraphs below 2^15 and elements below 2^22 (larger indices keep the formula). Every
// number stays exact as a double (JSON numbers reach the note service and come back as doubles). Numbers are
// not in reading order across the two forms: positions are compared with the operators below, index by index, never by number.
// The numbers are computed in 64 bits; indices so large that they leave the 64-bit range (blocks beyond about 92
// million) wrap instead of being undefined.
// A value type; classes of laid-out elements derive from it. Thread-safety: none needed (a plain value).
class Position
{
public:
    static constexpr int64_t kBlockFactor = 100000000000LL; // 10^11
    static constexpr int64_t kParagraphFactor = 100000LL; // 10^5
    // Numbers from here up to 2^53 hold positions whose element index is kParagraphFactor or more (see above).
    static constexpr int64_t kWideNumberBase = (int64_t {1} << 53) - (int64_t {1} << 49);
    static constexpr int32_t kWideBlockBits = 12;
    static constexpr int32_t kWideParagraphBits = 15;
    static constexpr int32_t kWideElementBits = 22;
    static constexpr int32_t kWideNumberBits = kWideBlockBits + kWideParagraphBits + kWideElementBits;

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
    // A number from kWideNumberBase up to 2^53 decodes by the second form.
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

    constexpr int32_t getBlockIndex() const { return blockIndex; }
    constexpr int32_t getParagraphIndex() const { return paragraphIndex; }
    constexpr int32_t getElementIndex() const { return elementIndex; }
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
    static constexpr bool needsWideNumber(int32_t block, int32_t paragraph, int32_t element)
    {
        return element >= kParagraphFactor && block >= 0 && block < (int32_t {1} << kWideBlockBits)
            && paragraph >= 0 && paragraph < (int32_t {1} << kWideParagraphBits)
            && element < (int32_t {1} << kWideElementBits);
    }
    static constexpr int64_t makeCurrentNumber(int32_t block, int32_t paragraph, int32_t element)
    {
        if (needsWideNumber(block, paragraph, element)) {
            return kWideNumberBase + (static_cast<int64_t>(block) << (kWideParagraphBits + kWideElementBits))
                + (static_cast<int64_t>(paragraph) << kWideElementBits) + element;
        }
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

// Reading order, index by index: block, then paragraph, then element. The invalid position comes before every
// position of a book.
constexpr bool operator==(const Position& a, const Position& b)
{
    return a.getBlockIndex() == b.getBlockIndex() && a.getParagraphIndex() == b.getParagraphIndex()
        && a.getElementIndex() == b.getElementIndex();
}
constexpr bool operator!=(const Position& a, const Position& b)
{
    return !(a == b);
}
constexpr bool operator<(const Position& a, const Position& b)
{
    if (a.getBlockIndex() != b.getBlockIndex()) {
        return a.getBlockIndex() < b.getBlockIndex();
    }
    if (a.getParagraphIndex() != b.getParagraphIndex()) {
        return a.getParagraphIndex() < b.getParagraphIndex();
    }
    return a.getElementIndex() < b.getElementIndex();
}
constexpr bool operator>(const Position& a, const Position& b)
{
    return b < a;
}
constexpr bool operator<=(const Position& a, const Position& b)
{
    return !(b < a);
}
constexpr bool operator>=(const Position& a, const Position& b)
{
    return !(a < b);
}

// The invalid position (-1, -1, -1): paragraphNumber -(10^11 + 1), currentNumber -(10^11 + 10^5 + 1).
inline constexpr Position kInvalidPosition {-1, -1, -1};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_POSITION_H
