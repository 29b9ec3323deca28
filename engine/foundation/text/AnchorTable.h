#ifndef READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H
#define READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
// Keys of one content file share the file's name, often longer than the id after it: a key "file#id" keeps the
// part up to its first '#' once per table, and each such key only that part's number before its id.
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
        // The bytes the key takes in m_keys; kWholePosition set: `position` is an index into m_wholePositions;
        // kSharedPart set: the key's part up to its first '#' is a shared one, whose number (seven bits a byte, the
        // lowest first, the high bit set on all but the last) comes before the rest of the key.
        uint32_t keyLength;
        int64_t position; // the position's number
        PageAddress page;
    };
    static_assert(sizeof(Entry) == 24, "a place takes 24 bytes");
    static constexpr uint32_t kWholePosition = uint32_t {1} << 31;
    static constexpr uint32_t kSharedPart = uint32_t {1} << 30;
    static constexpr uint32_t kLengthMask = kSharedPart - 1;

    // A key as its shared part (up to and with its first '#'; empty for a key without one) and the rest.
    struct Key
    {
        std::string_view shared;
        std::string_view rest;
        bool operator==(const Key& other) const { return shared == other.shared && rest == other.rest; }
    };
    static Key split(std::string_view key);
    static std::size_t hashOf(const Key& key);
    Key keyOf(const Entry& entry) const;
    // The number of the shared part `shared` (not empty), kept from now on when the table lacks it.
    uint32_t sharedNumber(std::string_view shared);
    Place placeOf(const Entry& entry) const;
    // The slot that holds `key`'s entry, or the empty slot where it would go.
    std::size_t slotOf(const Key& key, std::size_t hash) const;
    // Adds `key`, which the table lacks, with `place`; a failed allocation leaves the table as it was.
    void add(const Key& key, std::size_t hash, const Place& place);
    // Makes the index twice as large (or its first one) and places every entry again.
    void growIndex();

    std::string m_keys; // every key, one after another (a shared part as its number)
    std::vector<Entry> m_entries; // in the order the keys came
    std::vector<Position> m_wholePositions; // those their numbers do not give back
    std::vector<uint32_t> m_slots; // entry index + 1, 0 for none; a power of two, at most half taken
    std::vector<std::string> m_sharedParts; // by number
    std::unordered_map<std::string, uint32_t> m_sharedNumbers; // of m_sharedParts
    uint32_t m_lastShared = 0; // the number of the shared part added last, + 1; 0 for none
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_ANCHORTABLE_H
