/*
 * Keeps the paragraph-to-offset pairs in one vector sorted by paragraph and searches it with
 * std::lower_bound through paragraphBefore. Adding a paragraph past the last one appends; any
 * other paragraph is inserted at its sorted place.
 */
#include "engine/foundation/text/ParagraphAddressMap.h"

#include <algorithm>

namespace {

bool paragraphBefore(const ParagraphAddressMap::Entry& entry, int64_t paragraph)
{
    return entry.first < paragraph;
}

} // namespace

ParagraphAddressMap::ParagraphAddressMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(entries.size());
    for (const Entry& entry : entries) {
        // A repeated paragraph makes emplace return false, so the first pair given for it is the
        // one kept.
        static_cast<void>(emplace(entry.first, entry.second));
    }
}

bool ParagraphAddressMap::emplace(int64_t paragraph, int64_t offset)
{
    // Increasing paragraphs take this path, so no search or shifting is done.
    if (m_entries.empty() || m_entries.back().first < paragraph) {
        m_entries.emplace_back(paragraph, offset);
        return true;
    }
    // This is the first entry not before `paragraph`; an equal key means it is already recorded
    // and is left as it is.
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), paragraph, paragraphBefore);
    if (place != m_entries.end() && place->first == paragraph) {
        return false;
    }
    m_entries.emplace(place, paragraph, offset);
    return true;
}

ParagraphAddressMap::const_iterator ParagraphAddressMap::find(int64_t paragraph) const
{
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), paragraph, paragraphBefore);
    return place != m_entries.end() && place->first == paragraph ? place : m_entries.end();
}

ParagraphAddressMap ParagraphAddressMap::before(const_iterator end) const
{
    ParagraphAddressMap part;
    // `end` must come from this map, and the entries before it are copied in order.
    part.m_entries.assign(m_entries.begin(), end);
    return part;
}
