#ifndef READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"

// The places of a book's anchors by key ("file#id", or a content file name for the start of a file): the position
// of a key's first record and the page of its last one. A book may hold tens of thousands of ids, and each
// pagination direction keeps a table of them for the whole parse, so the keys sit one after another in one string
// and the places in one array, found through an open-addressing index of 32-bit slots, instead of a tree node and
// a string of its own per key. A place keeps its position as the position's number, from which the position is
// made again (24 bytes a place instead of 48); the rare position that its number does not give back (one set
// from a number that is not its own) is kept whole beside the places.
// A plain value; not thread-safe.
class AnchorTable
{
public:
    struct Place
    {
        Position position;
        PageAddress page;
    };

    // Records `key` at `page` and `position`: a new key takes both, a known one keeps its position and takes the
    // page.
    void record(std::string_view key, const PageAddress& page, const Position& position);
    // The place of `key`, or none.
    std::optional<Place> find(std::string_view key) const;
    // Adds every key of `other` this table lacks, with its place; the keys this table has keep theirs.
    void merge(const AnchorTable& other);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear();
    // Bytes the table holds for its keys, places and index.
    std::size_t bytes() const;

private:
    struct Entry
    {
        uint32_t keyOffset; // in m_keys
        uint32_t keyLength; // kWholePosition set: `position` is an index into m_wholePositions
        int64_t position; // the position's number
        PageAddress page;
    };
    static_assert(sizeof(Entry) == 24, "a place takes 24 bytes");
    static constexpr uint32_t kWholePosition = uint32_t {1} << 31;

    std::string_view keyOf(const Entry& entry) const;
    Place placeOf(const Entry& entry) const;
    // The slot that holds `key`'s entry, or the empty slot where it would go.
    std::size_t slotOf(std::string_view key, std::size_t hash) const;
    // Adds `key`, which the table lacks, with `place`; a failed allocation leaves the table as it was.
    void add(std::string_view key, std::size_t hash, const Place& place);
    // Makes the index twice as large (or its first one) and places every entry again.
    void growIndex();

    std::string m_keys; // every key, one after another
    std::vector<Entry> m_entries; // in the order the keys came
    std::vector<Position> m_wholePositions; // those their numbers do not give back
    std::vector<uint32_t> m_slots; // entry index + 1, 0 for none; a power of two, at most half taken
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H
