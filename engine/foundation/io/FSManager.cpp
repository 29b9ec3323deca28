/*
 * Holds the process-wide manager in an atomic pointer and supplies the delimiter searches that
 * every implementation shares.
 */
#include "engine/foundation/io/FSManager.h"

#include <atomic>
#include <limits>

namespace {

std::atomic<FSManager*> s_instance {nullptr};

} // namespace

int FSManager::findLastNameDelimiter(const std::string& path)
{
    // The archive delimiter wins even when a "/" follows it: for "/b/a.epub?OEBPS/ch1.xhtml" this
    // returns 9, so the member name keeps its folders.
    const int archive = findArchiveDelimiter(path);
    if (archive != -1) {
        return archive;
    }
    return findLastOfAny(path, pathDelimiter());
}

FSManager* FSManager::getInstance()
{
    return s_instance.load(std::memory_order_acquire);
}

bool FSManager::setInstance(FSManager* manager)
{
    if (manager == nullptr) {
        return false;
    }
    FSManager* expected = nullptr;
    // Only a swap from null succeeds, so a second install changes nothing; release/acquire
    // ordering lets getInstance() on any thread see a fully built manager.
    return s_instance.compare_exchange_strong(expected, manager, std::memory_order_acq_rel);
}

FSManager* FSManager::replaceInstanceForTest(FSManager* manager)
{
    return s_instance.exchange(manager, std::memory_order_acq_rel);
}

int findLastOfAny(const std::string& text, const std::string& characters)
{
    if (text.empty() || characters.empty()) {
        return -1;
    }
    const std::size_t position = text.find_last_of(characters);
    // Engine paths stay far below 2 GiB; a longer text is not a path we can answer for.
    if (position == std::string::npos || position > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return -1;
    }
    return static_cast<int>(position);
}
