#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTAHEADQUEUE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTAHEADQUEUE_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "engine/foundation/base/Mutex.h"

// The wide characters (three UTF-8 bytes: CJK text above all) of the text the engine is about to paginate, handed
// from its threads to the thread that paints, so that the painting thread, idle while a book opens, loads their
// glyphs before the first pages are laid out and painted. Loading a new glyph is most of the cost of painting a
// page of CJK text.
//
// Each character is handed once, in the order it is first met, with the font it is first met in (the pixel size,
// the family the reader measures that text in, bold, italic), at most as many as start() allows.
//
// Thread-safety: every operation may be called from any thread at the same time; `announce` is called on the
// thread that adds, under the queue's lock (it must not call back into the queue).
class TextAheadQueue
{
public:
    struct Character
    {
        int pixelSize = 0;
        QString family; // empty: the reader's font
        bool bold = false;
        bool italic = false;
        std::string text; // the character, UTF-8
    };

    // The text of the opening pages comes first: once this many bytes have been handed to add(), none are wanted
    // any more (the engine paginates the rest of the book without scanning it here, whatever is left of the limit).
    static constexpr std::size_t kTextBytes = 256 * 1024;

    TextAheadQueue() = default;
    TextAheadQueue(const TextAheadQueue&) = delete;
    TextAheadQueue& operator=(const TextAheadQueue&) = delete;

    // Wants characters from now on, at most `limit` of them, and calls `announce` whenever one is added while
    // none was waiting. Forgets what an earlier start() was handed.
    void start(std::size_t limit, std::function<void()> announce);
    // Wants nothing more and drops what waits; `announce` is not called once this returns.
    void stop();
    // Whether characters are wanted now (read without the lock).
    bool wanted() const { return m_wanted.load(std::memory_order_relaxed); }

    // Hands the wide characters of `utf8` not handed before, in that font; nothing when none are wanted. Counts
    // against kTextBytes.
    void add(int pixelSize, const QString& family, bool bold, bool italic, const std::string& utf8);
    // Up to `count` of the characters waiting, oldest first, taken off the queue.
    std::vector<Character> take(std::size_t count);

private:
    std::atomic<bool> m_wanted {false};
    Mutex m_mutex;
    std::size_t m_room GUARDED_BY(m_mutex) = 0; // how many more may be handed
    std::size_t m_bytesLeft GUARDED_BY(m_mutex) = 0; // of text add() may still scan
    std::vector<bool> m_seen GUARDED_BY(m_mutex); // by code point, U+0800 .. U+FFFF
    std::vector<Character> m_waiting GUARDED_BY(m_mutex);
    std::size_t m_taken GUARDED_BY(m_mutex) = 0; // of m_waiting, those taken already
    std::function<void()> m_announce GUARDED_BY(m_mutex);
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTAHEADQUEUE_H
