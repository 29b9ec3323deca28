#ifndef READCORE_ENGINE_FOUNDATION_TEXT_PARAGRAPHADDRESSMAP_H
#define READCORE_ENGINE_FOUNDATION_TEXT_PARAGRAPHADDRESSMAP_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// Where the paragraphs of one block start in its block file: paragraph index -> byte offset of its first record,
// ordered by paragraph. A block of a large book has tens of thousands of paragraphs and a parse copies the map at
// every part of the block it publishes, so the pairs sit in one sorted array (16 bytes each) rather than in a tree
// of nodes (48 bytes each, one allocation apiece). Pagination records paragraphs in increasing order, which
// appends; any other order is kept sorted as well.
// A plain value; not thread-safe.
class ParagraphAddressMap
{
public:
    using Entry = std::pair<int64_t, int64_t>; // paragraph index, byte offset
    using const_iterator = std::vector<Entry>::const_iterator;
    using const_reverse_iterator = std::vector<Entry>::const_reverse_iterator;

    ParagraphAddressMap() = default;
    // The pairs given; of pairs with the same paragraph the first is kept.
    ParagraphAddressMap(std::initializer_list<Entry> entries);

    // Adds the offset of `paragraph` unless it has one already (then nothing changes); true when added.
    bool emplace(int64_t paragraph, int64_t offset);
    // The entry of `paragraph`, or end().
    const_iterator find(int64_t paragraph) const;
    // The entries of the paragraphs before `end` (an iterator of this map), as a map of their own.
    ParagraphAddressMap before(const_iterator end) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const_reverse_iterator rbegin() const { return m_entries.rbegin(); }
    const_reverse_iterator rend() const { return m_entries.rend(); }

    bool operator==(const ParagraphAddressMap& other) const { return m_entries == other.m_entries; }
    bool operator!=(const ParagraphAddressMap& other) const { return m_entries != other.m_entries; }

private:
    std::vector<Entry> m_entries; // ordered by paragraph, one entry per paragraph
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_PARAGRAPHADDRESSMAP_H
