#ifndef READCORE_ENGINE_FOUNDATION_TEXT_PAGEADDRESS_H
#define READCORE_ENGINE_FOUNDATION_TEXT_PAGEADDRESS_H

#include <cstdint>

// A page of a paginated book: the block and the page within the block (from 0). (-1, -1) means none, and is
// what a default-constructed address holds. Global page numbers (from 1) are derived from it after a parse.
// A plain value.
struct PageAddress
{
    constexpr PageAddress() = default;
    constexpr PageAddress(int32_t block, int32_t page)
        : blockIndex(block)
        , pageIndex(page)
    { }

    int32_t blockIndex = -1;
    int32_t pageIndex = -1;
};

constexpr bool operator==(const PageAddress& a, const PageAddress& b)
{
    return a.blockIndex == b.blockIndex && a.pageIndex == b.pageIndex;
}

constexpr bool operator!=(const PageAddress& a, const PageAddress& b)
{
    return !(a == b);
}

#endif // READCORE_ENGINE_FOUNDATION_TEXT_PAGEADDRESS_H
