#include "engine/foundation/text/AnchorTable.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

std::size_t hashOf(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

} // namespace

void AnchorTable::record(std::string_view key, const PageAddress& page, const Position& position)
{
    const std::size_t hash = hashOf(key);
    if (!m_slots.empty()) {
        const uint32_t slot = m_slots[slotOf(key, hash)];
        if (slot != 0) {
            m_entries[slot - 1].place.page = page;
            return;
        }
    }
    add(key, hash, Place {position, page});
}

const AnchorTable::Place* AnchorTable::find(std::string_view key) const
{
    if (m_slots.empty()) {
        return nullptr;
    }
    const uint32_t slot = m_slots[slotOf(key, hashOf(key))];
    return slot == 0 ? nullptr : &m_entries[slot - 1].place;
}

void AnchorTable::merge(const AnchorTable& other)
{
    for (const Entry& entry : other.m_entries) {
        const std::string_view key = other.keyOf(entry);
        const std::size_t hash = hashOf(key);
        if (m_slots.empty() || m_slots[slotOf(key, hash)] == 0) {
            add(key, hash, entry.place);
        }
    }
}

void AnchorTable::clear()
{
    // Gives the room back too: a parse starts with no anchors, and a book model outlives many parses.
    std::string().swap(m_keys);
    std::vector<Entry>().swap(m_entries);
    std::vector<uint32_t>().swap(m_slots);
}

std::string_view AnchorTable::keyOf(const Entry& entry) const
{
    return std::string_view(m_keys).substr(entry.keyOffset, entry.keyLength);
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
    if (m_keys.size() + key.size() > kLimit || m_entries.size() + 1 >= kLimit / 2) {
        throw std::length_error("AnchorTable: too many anchors");
    }
    // Every step that may fail to allocate comes before the table takes the key, so that a failed one leaves no
    // entry the index lacks (a later record of the key would add it twice).
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        growIndex();
    }
    m_entries.push_back(Entry {static_cast<uint32_t>(m_keys.size()), static_cast<uint32_t>(key.size()), place});
    try {
        m_keys.append(key);
    } catch (...) {
        m_entries.pop_back();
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
