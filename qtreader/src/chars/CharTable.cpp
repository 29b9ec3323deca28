#include "qtreader/src/chars/CharTable.h"

#include <exception>
#include <sstream>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <boost/optional.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/foundation/base/MutexLock.h"

namespace {

using boost::property_tree::ptree;

constexpr std::size_t kElements = 5;

void fillError(std::string* error, const std::string& why)
{
    if (error != nullptr) {
        *error = why;
    }
}

std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    if (text.empty()) {
        return items;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = text.find(',', start);
        if (comma == std::string::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Turns one member's value into an entry; false with the reason when it is not an array of five elements whose
// first three are texts and last two are numbers. The property tree cannot tell an array from an object except
// by its children's names (an array's are empty), nor a text from a number, so those are the checks made.
bool readEntry(ptree& value, CharData* entry, std::string* why)
{
    if (!value.data().empty() || value.size() != kElements) {
        *why = "is not an array of five elements";
        return false;
    }
    ptree* elements[kElements];
    std::size_t index = 0;
    for (auto& element : value) {
        if (!element.first.empty() || !element.second.empty()) {
            *why = "is not an array of five plain values";
            return false;
        }
        elements[index++] = &element.second;
    }
    const boost::optional<double> commonSimplified = elements[3]->get_value_optional<double>();
    const boost::optional<double> commonTraditional = elements[4]->get_value_optional<double>();
    if (!commonSimplified || !commonTraditional) {
        *why = "has a flag that is not a number";
        return false;
    }
    entry->pinyin.push_back(std::move(elements[0]->data()));
    entry->simplified.push_back(std::move(elements[1]->data()));
    entry->traditional = splitAtCommas(elements[2]->data());
    entry->commonSimplified = *commonSimplified != 0;
    entry->commonTraditional = *commonTraditional != 0;
    return true;
}

} // namespace

CharTable::CharTable() = default;

CharTable::~CharTable() = default;

CharTable& CharTable::instance()
{
    // Never destroyed: a pool thread or a late paint may still reach it while static objects are torn down.
    static CharTable* const table = new CharTable();
    return *table;
}

bool CharTable::load(const std::string& text, std::string* error)
{
    auto map = std::make_shared<Map>();
    try {
        ptree root;
        std::istringstream stream(text);
        boost::property_tree::read_json(stream, root);
        if (!root.data().empty()) {
            fillError(error, "the character table is not a JSON object");
            return false;
        }
        map->reserve(root.size());
        for (auto& member : root) {
            if (member.first.empty()) {
                fillError(error, "the character table is not a JSON object of named members");
                return false;
            }
            CharData entry;
            std::string why;
            if (!readEntry(member.second, &entry, &why)) {
                fillError(error, "the character table's member \"" + member.first + "\" " + why);
                return false;
            }
            // A name that repeats replaces the earlier entry.
            (*map)[member.first] = std::move(entry);
        }
    } catch (const std::exception& e) {
        fillError(error, std::string("the character table is not valid JSON: ") + e.what());
        return false;
    }
    // The new map is complete before anyone can see it; the flag goes up only after it is visible.
    std::atomic_store(&m_map, std::shared_ptr<const Map>(std::move(map)));
    m_loaded.store(true, std::memory_order_release);
#if defined(__GLIBC__)
    // The property tree of the document takes several times the memory of the table, in small blocks that the
    // allocator would otherwise keep for the rest of the process: about 45 MB of resident memory for nothing.
    malloc_trim(0);
#endif
    return true;
}

bool CharTable::loadOnce(const TextReader& read, std::string* error)
{
    if (isLoaded()) {
        return true;
    }
    {
        MutexLock lock(&m_mutex);
        if (isLoaded()) {
            return true;
        }
        if (m_loading) {
            // Share the load that is running rather than start a second one.
            const unsigned long awaited = m_loadsEnded + 1;
            ++m_waiting;
            while (m_loadsEnded < awaited) {
                m_loadEnded.wait();
            }
            --m_waiting;
            if (!m_lastLoadOk) {
                fillError(error, m_lastLoadError);
            }
            return m_lastLoadOk;
        }
        m_loading = true;
    }

    // Reading and parsing take a while: they run without the lock, and callers arriving meanwhile wait above.
    std::string text;
    std::string why;
    bool ok = false;
    try {
        ok = read(&text, &why) && load(text, &why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!ok && why.empty()) {
        why = "the character table could not be read";
    }
    {
        MutexLock lock(&m_mutex);
        m_loading = false;
        ++m_loadsEnded;
        m_lastLoadOk = ok;
        m_lastLoadError = why;
    }
    m_loadEnded.signalAll();
    if (!ok) {
        fillError(error, why);
    }
    return ok;
}

CharTable::Entry CharTable::find(const std::string& character) const
{
    const std::shared_ptr<const Map> map = std::atomic_load(&m_map);
    if (!map) {
        return nullptr;
    }
    const auto found = map->find(character);
    if (found == map->end()) {
        return nullptr;
    }
    // Shares ownership of the whole map, so the entry outlives a reload that replaces the table.
    return Entry(map, &found->second);
}

bool CharTable::isLoaded() const
{
    return m_loaded.load(std::memory_order_acquire);
}

std::size_t CharTable::size() const
{
    const std::shared_ptr<const Map> map = std::atomic_load(&m_map);
    return map ? map->size() : 0;
}

std::size_t CharTable::waitingLoadsForTest() const
{
    MutexLock lock(&m_mutex);
    return m_waiting;
}

bool loadCharsData(const std::string& text, std::string* error)
{
    return CharTable::instance().load(text, error);
}

CharTable::Entry findCharData(const std::string& character)
{
    return CharTable::instance().find(character);
}

bool isCharsDataLoaded()
{
    return CharTable::instance().isLoaded();
}
