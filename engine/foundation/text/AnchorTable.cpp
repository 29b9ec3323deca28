/*
 * Stores anchor keys as shared-part numbers plus id bytes in one string, with fixed 24-byte
 * entries found through a linear-probing index whose slots hold entry index + 1. record() and
 * find() split a key at its first '#', hash both halves and probe with slotOf(). add() encodes the
 * shared part's number as a varint, appends the entry and the key bytes, and only then stores the
 * slot. growIndex() doubles the index before it would pass half full, so a probe always meets an
 * empty slot. merge() adds the other table's missing keys in their order there.
 */
#include "engine/foundation/text/AnchorTable.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// Whether the position made from `position`'s number is `position`, numbers included.
bool numberGivesBack(const Position& position)
{
    // A position passes only if equality and both numbers match after the round trip through its
    // number; otherwise add() keeps it whole in m_wholePositions.
    Position made;
    made.setCurrentNumber(position.getCurrentNumber());
    return made == position && made.getCurrentNumber() == position.getCurrentNumber()
        && made.getParagraphNumber() == position.getParagraphNumber();
}

} // namespace

void AnchorTable::record(std::string_view text, const PageAddress& page, const Position& position)
{
    const Key key = split(text);
    const std::size_t hash = hashOf(key);
    // An empty index means an empty table; slotOf() needs a non-empty, power-of-two index to form
    // its mask.
    if (!m_slots.empty()) {
        const uint32_t slot = m_slots[slotOf(key, hash)];
        if (slot != 0) {
            m_entries[slot - 1].page = page;
            return;
        }
    }
    add(key, hash, Place {position, page});
}

std::optional<AnchorTable::Place> AnchorTable::find(std::string_view text) const
{
    if (m_slots.empty()) {
        return std::nullopt;
    }
    const Key key = split(text);
    const uint32_t slot = m_slots[slotOf(key, hashOf(key))];
    if (slot == 0) {
        return std::nullopt;
    }
    return placeOf(m_entries[slot - 1]);
}

void AnchorTable::merge(const AnchorTable& other)
{
    // Keys are rebuilt through the other table's own shared-part numbers, which differ between
    // tables, and numbered again here by add().
    for (const Entry& entry : other.m_entries) {
        const Key key = other.keyOf(entry);
        const std::size_t hash = hashOf(key);
        if (m_slots.empty() || m_slots[slotOf(key, hash)] == 0) {
            add(key, hash, other.placeOf(entry));
        }
    }
}

void AnchorTable::clear()
{
    // Gives the room back too: a parse starts with no anchors, and a book model outlives many parses.
    std::string().swap(m_keys);
    std::vector<Entry>().swap(m_entries);
    std::vector<Position>().swap(m_wholePositions);
    std::vector<uint32_t>().swap(m_slots);
    std::vector<std::string>().swap(m_sharedParts);
    std::unordered_map<std::string, uint32_t>().swap(m_sharedNumbers);
    m_lastShared = 0;
}

std::size_t AnchorTable::bytes() const
{
    std::size_t shared = m_sharedParts.capacity() * sizeof(std::string) + m_sharedNumbers.bucket_count() * sizeof(void*);
    for (const std::string& part : m_sharedParts) {
        // The part, its copy in the numbers' node, and the node's links and number.
        shared += 2 * (part.capacity() + 1) + sizeof(std::string) + 4 * sizeof(void*);
    }
    return m_keys.capacity() + m_entries.capacity() * sizeof(Entry) + m_wholePositions.capacity() * sizeof(Position)
        + m_slots.capacity() * sizeof(uint32_t) + shared;
}

AnchorTable::Key AnchorTable::split(std::string_view key)
{
    // Example: "ch1.xhtml#note3" splits into "ch1.xhtml#" and "note3", while "ch1.xhtml" has no
    // '#' and is all rest, so the two keys never compare equal.
    const std::size_t mark = key.find('#');
    if (mark == std::string_view::npos) {
        return Key {std::string_view(), key};
    }
    return Key {key.substr(0, mark + 1), key.substr(mark + 1)};
}

std::size_t AnchorTable::hashOf(const Key& key)
{
    // A key without a shared part hashes like its rest alone; otherwise the shared part's hash is
    // multiplied by a constant before the XOR, so equal hashes of the two parts do not cancel out.
    const std::size_t rest = std::hash<std::string_view>()(key.rest);
    if (key.shared.empty()) {
        return rest;
    }
    return rest ^ (std::hash<std::string_view>()(key.shared) * static_cast<std::size_t>(0x9E3779B97F4A7C15ull));
}

AnchorTable::Key AnchorTable::keyOf(const Entry& entry) const
{
    // The low 30 bits give the stored length, which counts the varint bytes too.
    std::string_view stored = std::string_view(m_keys).substr(entry.keyOffset, entry.keyLength & kLengthMask);
    if ((entry.keyLength & kSharedPart) == 0) {
        return Key {std::string_view(), stored};
    }
    uint32_t number = 0;
    std::size_t used = 0;
    // Example: number 300 is stored as bytes 0xAC 0x02 (44 with the high bit, then 2), giving 44 +
    // 2 * 128 = 300; the bytes after them are the rest of the key.
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(stored[used++]);
        number |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    return Key {m_sharedParts[number], stored.substr(used)};
}

uint32_t AnchorTable::sharedNumber(std::string_view shared)
{
    // The keys of a content file come one after another: most find the part of the key before them.
    if (m_lastShared != 0 && m_sharedParts[m_lastShared - 1] == shared) {
        return m_lastShared - 1;
    }
    std::string part(shared);
    const auto known = m_sharedNumbers.find(part);
    if (known != m_sharedNumbers.end()) {
        m_lastShared = known->second + 1;
        return known->second;
    }
    const auto number = static_cast<uint32_t>(m_sharedParts.size());
    m_sharedParts.push_back(part);
    // If the map insertion throws, the part pushed just before is taken back, so m_sharedParts and
    // m_sharedNumbers keep the same numbers.
    try {
        m_sharedNumbers.emplace(std::move(part), number);
    } catch (...) {
        m_sharedParts.pop_back();
        throw;
    }
    m_lastShared = number + 1;
    return number;
}

AnchorTable::Place AnchorTable::placeOf(const Entry& entry) const
{
    Place place;
    if ((entry.keyLength & kWholePosition) != 0) {
        place.position = m_wholePositions[static_cast<std::size_t>(entry.position)];
    } else {
        place.position.setCurrentNumber(entry.position);
    }
    place.page = entry.page;
    return place;
}

std::size_t AnchorTable::slotOf(const Key& key, std::size_t hash) const
{
    // The mask works because the index size is a power of two (16, then doubled); with 16 slots a
    // hash of 37 starts at slot 5.
    const std::size_t mask = m_slots.size() - 1;
    const uint32_t sharedFlag = key.shared.empty() ? 0 : kSharedPart;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t index = m_slots[slot];
        if (index == 0) {
            return slot;
        }
        // The rest of the key ends what the entry keeps: most other keys differ there, without reading the number
        // of their shared part.
        const Entry& entry = m_entries[index - 1];
        const std::size_t length = entry.keyLength & kLengthMask;
        if ((entry.keyLength & kSharedPart) == sharedFlag && length >= key.rest.size()
            && std::string_view(m_keys).substr(entry.keyOffset + length - key.rest.size(), key.rest.size()) == key.rest
            && keyOf(entry) == key) {
            return slot;
        }
    }
}

void AnchorTable::add(const Key& key, std::size_t hash, const Place& place)
{
    constexpr std::size_t kLimit = std::numeric_limits<uint32_t>::max();
    constexpr std::size_t kNumberBytes = 5; // the most a shared part's number takes
    const std::size_t size = key.rest.size() + kNumberBytes;
    // Key bytes must stay within the 32-bit range of keyOffset, a key's length must fit the 30-bit
    // length field, and the entry count stays under half the 32-bit range.
    if (m_keys.size() + size > kLimit || size > kLengthMask || m_entries.size() + 1 >= kLimit / 2) {
        throw std::length_error("AnchorTable: too many anchors");
    }
    // Every step that may fail to allocate comes before the table takes the key, so that a failed one leaves no
    // entry the index lacks (a later record of the key would add it twice). A shared part kept for a key that then
    // fails stays, unused.
    char number[kNumberBytes];
    std::size_t numberBytes = 0;
    if (!key.shared.empty()) {
        // Example: number 5 is the one byte 0x05; number 200 is 0xC8 then 0x01 (72 with the high
        // bit, then 1).
        for (uint32_t left = sharedNumber(key.shared);; left >>= 7) {
            const auto low = static_cast<char>(left & 0x7F);
            if (left < 0x80) {
                number[numberBytes++] = low;
                break;
            }
            number[numberBytes++] = static_cast<char>(low | 0x80);
        }
    }
    // Grows before the add so that n entries never take more than half the slots: 8 entries fit in
    // 16 slots, and the 9th turns them into 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        growIndex();
    }
    Entry entry {static_cast<uint32_t>(m_keys.size()), static_cast<uint32_t>(numberBytes + key.rest.size()),
                 place.position.getCurrentNumber(), place.page};
    if (numberBytes != 0) {
        entry.keyLength |= kSharedPart;
    }
    const bool whole = !numberGivesBack(place.position);
    if (whole) {
        m_wholePositions.push_back(place.position);
        entry.keyLength |= kWholePosition;
        entry.position = static_cast<int64_t>(m_wholePositions.size() - 1);
    }
    const std::size_t entries = m_entries.size();
    const std::size_t keyBytes = m_keys.size();
    try {
        m_entries.push_back(entry);
        m_keys.append(number, numberBytes);
        m_keys.append(key.rest);
    } catch (...) {
        m_entries.resize(entries); // undoes the push when an append failed
        m_keys.resize(keyBytes);
        if (whole) {
            m_wholePositions.pop_back();
        }
        throw;
    }
    // The slot is looked up again only after the entry is stored, since growIndex() above may have
    // rebuilt the slots; the key is not indexed yet, so slotOf() stops at its empty slot.
    m_slots[slotOf(key, hash)] = static_cast<uint32_t>(m_entries.size());
}

void AnchorTable::growIndex()
{
    // Entries are placed again in their order by hashing their decoded keys; no key comparison is
    // needed since every stored key is different.
    std::vector<uint32_t> slots(m_slots.empty() ? 16 : m_slots.size() * 2, 0);
    m_slots.swap(slots);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::size_t slot = hashOf(keyOf(m_entries[i])) & mask;
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = static_cast<uint32_t>(i + 1);
    }
}
