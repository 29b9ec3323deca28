#ifndef QTREADER_SRC_CHARS_CHARTABLE_H
#define QTREADER_SRC_CHARS_CHARTABLE_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/ThreadAnnotations.h"
#include "qtreader/src/chars/CharData.h"

// The character table: each Chinese character (one code point as UTF-8) with its readings and its simplified
// and traditional forms, read from a JSON document of one member per character,
//
//     {"发":["fā,fà","","發,髮",1,0], ...}
//
// whose five elements are the readings, the simplified form, the traditional forms joined by ",", and the 0/1
// flags of the common simplified and the common traditional sets.
//
// The reader keeps one table for the whole process (instance()); the page painter looks characters up in it
// while another thread may be loading it.
//
// Thread-safety: every member function may be called from any thread at the same time. A load builds a complete
// new map and publishes it with one atomic swap of a shared pointer, and only then raises the loaded flag: a
// lookup sees either the previous table or the new one, never one under construction, and an entry it was handed
// stays valid for as long as the caller holds it, even after a reload replaced the table.
class CharTable
{
public:
    using Entry = std::shared_ptr<const CharData>;
    // Reads the whole document as UTF-8 into *text; on failure returns false and may describe why in *error.
    using TextReader = std::function<bool(std::string* text, std::string* error)>;

    CharTable();
    ~CharTable();
    CharTable(const CharTable&) = delete;
    CharTable& operator=(const CharTable&) = delete;

    // The process-wide table. It is never destroyed, so lookups stay safe while the process shuts down.
    static CharTable& instance();

    // Replaces the table with the members of `text` (a UTF-8 JSON document) in document order; a name that
    // repeats replaces the earlier entry. Returns true and raises the loaded flag on success. A text that is not
    // such a document (not JSON, not an object, a member that is not an array of five elements, a flag that is
    // not a number) gives false with the reason in *error when it is given, and leaves the table as it was.
    bool load(const std::string& text, std::string* error = nullptr);

    // Loads the table at most once: returns true at once when it is loaded; otherwise, when another thread is
    // loading it, waits for that load and returns its result; otherwise reads the document with `read` and
    // loads it. So two callers that ask at the same time share one load. After a failed load the next call tries
    // again. On false, *error (when given) holds the reason.
    bool loadOnce(const TextReader& read, std::string* error = nullptr);

    // The entry of `character` (one character as UTF-8), or null when the table holds none.
    Entry find(const std::string& character) const;

    // True once a load has succeeded; it never falls back to false.
    bool isLoaded() const;

    // Members of the current table (0 before the first load).
    std::size_t size() const;

    // Callers of loadOnce() now waiting for another thread's load. For tests that need a caller to be waiting.
    std::size_t waitingLoadsForTest() const;

private:
    using Map = std::unordered_map<std::string, CharData>;

    // Read and replaced with std::atomic_load/std::atomic_store only; null until the first load.
    std::shared_ptr<const Map> m_map;
    // Raised after m_map holds a complete table.
    std::atomic<bool> m_loaded {false};

    mutable Mutex m_mutex;
    CondVar m_loadEnded {&m_mutex};
    bool m_loading GUARDED_BY(m_mutex) = false;
    // Counts the loads run by loadOnce(), so that a waiter knows when the one it waited for has ended.
    unsigned long m_loadsEnded GUARDED_BY(m_mutex) = 0;
    bool m_lastLoadOk GUARDED_BY(m_mutex) = false;
    std::string m_lastLoadError GUARDED_BY(m_mutex);
    std::size_t m_waiting GUARDED_BY(m_mutex) = 0;
};

// The process-wide table (CharTable::instance()): load(text), find(character) and isLoaded().
bool loadCharsData(const std::string& text, std::string* error = nullptr);
CharTable::Entry findCharData(const std::string& character);
bool isCharsDataLoaded();

#endif // QTREADER_SRC_CHARS_CHARTABLE_H
