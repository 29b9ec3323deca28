#include "engine/foundation/text/AnchorTable.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

std::size_t hashOf(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

// Whether the position made from `position`'s number is `position`, numbers included.
bool numberGivesBack(const Position& position)
{
    Position made;
    made.setCurrentNumber(position.getCurrentNumber());
    return made == position && made.getCurrentNumber() == position.getCurrentNumber()
        && made.getParagraphNumber() == position.getParagraphNumber();
}

} // namespace

void AnchorTable::record(std::string_view key, const PageAddress& page, const Position& position)
{
    const std::size_t hash = hashOf(key);
    if (!m_slots.empty()) {
        const uint32_t slot = m_slots[slotOf(key, hash)];
        if (slot != 0) {
            m_entries[slot - 1].page = page;
            return;
        }
    }
    add(key, hash, Place {position, page});
}

std::optional<AnchorTable::Place> AnchorTable::find(std::string_view key) const
{
    if (m_slots.empty()) {
        return std::nullopt;
    }
    const uint32_t slot = m_slots[slotOf(key, hashOf(key))];
    if (slot == 0) {
        return std::nullopt;
    }
    return placeOf(m_entries[slot - 1]);
}

void AnchorTable::merge(const AnchorTable& other)
{
    for (const Entry& entry : other.m_entries) {
        const std::string_view key = other.keyOf(entry);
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
}

std::size_t AnchorTable::bytes() const
{
    return m_keys.capacity() + m_entries.capacity() * sizeof(Entry) + m_wholePositions.capacity() * sizeof(Position)
        + m_slots.capacity() * sizeof(uint32_t);
}

std::string_view AnchorTable::keyOf(const Entry& entry) const
{
    return std::string_view(m_keys).substr(entry.keyOffset, entry.keyLength & ~kWholePosition);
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

std::size_t AnchorTable::slotOf(std::string_view key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t index = m_slots[slot];
        if (index == 0 || keyOf(m_entries[index - 1]) == key) {
            return slot;
        }
    }
}

void AnchorTable::add(std::string_view key, std::size_t hash, const Place& place)
{
    constexpr std::size_t kLimit = std::numeric_limits<uint32_t>::max();
    if (m_keys.size() + key.size() > kLimit || key.size() >= kWholePosition || m_entries.size() + 1 >= kLimit / 2) {
        throw std::length_error("AnchorTable: too many anchors");
    }
    // Every step that may fail to allocate comes before the table takes the key, so that a failed one leaves no
    // entry the index lacks (a later record of the key would add it twice).
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        growIndex();
    }
    Entry entry {static_cast<uint32_t>(m_keys.size()), static_cast<uint32_t>(key.size()),
                 place.position.getCurrentNumber(), place.page};
    const bool whole = !numberGivesBack(place.position);
    if (whole) {
        m_wholePositions.push_back(place.position);
        entry.keyLength |= kWholePosition;
        entry.position = static_cast<int64_t>(m_wholePositions.size() - 1);
    }
    const std::size_t entries = m_entries.size();
    try {
        m_entries.push_back(entry);
        m_keys.append(key);
    } catch (...) {
        m_entries.resize(entries); // undoes the push when the key's append failed
        if (whole) {
            m_wholePositions.pop_back();
        }
        throw;
    }
    m_slots[slotOf(key, hash)] = static_cast<uint32_t>(m_entries.size());
}

void AnchorTable::growIndex()
{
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
