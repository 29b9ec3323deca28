/*
 * Scans UTF-8 text for three-byte characters and marks each new code point in a 65536-entry table.
 * It appends the character with its font to a waiting list that take() reads from the offset
 * m_taken. The list is emptied only once fully taken, and announce fires when an add finds it
 * caught up. add stops wanting text once the count limit or the byte budget runs out.
 */
#include "qtreader/src/service/text/TextAheadQueue.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/base/MutexLock.h"

void TextAheadQueue::start(std::size_t limit, std::function<void()> announce)
{
    MutexLock lock(&m_mutex);
    m_room = limit;
    m_bytesLeft = kTextBytes;
    // One flag per 16-bit code point, indexed directly by the decoded value.
    m_seen.assign(0x10000, false);
    m_waiting.clear();
    m_taken = 0;
    m_announce = std::move(announce);
    // A limit of zero leaves nothing wanted, so add returns at once.
    m_wanted.store(limit > 0, std::memory_order_relaxed);
}

void TextAheadQueue::stop()
{
    MutexLock lock(&m_mutex);
    m_wanted.store(false, std::memory_order_relaxed);
    m_room = 0;
    m_bytesLeft = 0;
    // Assigning fresh vectors frees their storage, not just their contents.
    m_seen = std::vector<bool>();
    m_waiting = std::vector<Character>();
    m_taken = 0;
    m_announce = nullptr;
}

void TextAheadQueue::add(int pixelSize, const QString& family, bool bold, bool italic, const std::string& utf8)
{
    if (!wanted()) {
        return;
    }
    MutexLock lock(&m_mutex);
    for (std::size_t i = 0; i < utf8.size() && m_room > 0; ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Only a lead byte 1110xxxx with two bytes after it starts a candidate; ASCII, other lead
        // bytes and continuation bytes are passed over one byte at a time.
        if ((lead & 0xF0) != 0xE0 || utf8.size() - i < 3) {
            continue;
        }
        const auto second = static_cast<unsigned char>(utf8[i + 1]);
        const auto third = static_cast<unsigned char>(utf8[i + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) {
            continue;
        }
        // For example, E4 B8 AD gives (4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D.
        const uint32_t code = (uint32_t(lead & 0x0F) << 12) | (uint32_t(second & 0x3F) << 6) | (third & 0x3F);
        // Skips the two continuation bytes; the substr below reaches back to i - 2.
        i += 2;
        if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || m_seen[code]) {
            continue; // an overlong form or a surrogate is no character
        }
        m_seen[code] = true;
        --m_room;
        // The list counts as empty when every entry has been taken, even before it is cleared.
        const bool wasEmpty = m_taken == m_waiting.size();
        m_waiting.push_back(Character {pixelSize, family, bold, italic, utf8.substr(i - 2, 3)});
        if (wasEmpty && m_announce) {
            m_announce();
        }
    }
    // The whole string counts against the byte budget, even when the loop stopped early at the
    // limit.
    m_bytesLeft -= std::min(m_bytesLeft, utf8.size());
    if (m_room == 0 || m_bytesLeft == 0) {
        m_wanted.store(false, std::memory_order_relaxed);
    }
}

std::vector<TextAheadQueue::Character> TextAheadQueue::take(std::size_t count)
{
    MutexLock lock(&m_mutex);
    const std::size_t from = m_taken;
    // count is capped at what waits untaken: 5 waiting and 2 taken with count 10 gives 3.
    const std::size_t to = from + std::min(count, m_waiting.size() - from);
    std::vector<Character> batch(m_waiting.begin() + static_cast<std::ptrdiff_t>(from),
                                 m_waiting.begin() + static_cast<std::ptrdiff_t>(to));
    m_taken = to;
    // Once all are taken, the list is emptied and the offset reset, so the next add announces
    // again.
    if (m_taken == m_waiting.size()) {
        m_waiting.clear();
        m_taken = 0;
    }
    return batch;
}
