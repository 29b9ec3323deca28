#include "engine/foundation/zip/ZipEntryCache.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/CondVar.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/zip/ZipEntryCacheBuilder.h"

namespace {

bool isAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The process-wide registry. `scanning` holds the archives whose scan is running; `scanned` is signalled
// whenever a scan ends, so threads waiting for the same archive look again.
struct Registry
{
    Mutex mutex;
    CondVar scanned {&mutex};
    std::map<std::string, std::shared_ptr<const ZipEntryCache>> caches GUARDED_BY(mutex);
    std::set<std::string> scanning GUARDED_BY(mutex);
};

Registry& registry()
{
    // Never destroyed: pagination and pool threads may still look up archives while the process exits.
    static Registry* const instance = new Registry;
    return *instance;
}

} // namespace

ZipEntryCache::ZipEntryCache(const std::string& archivePath)
    : m_archivePath(archivePath)
{ }

std::shared_ptr<const ZipEntryCache> ZipEntryCache::cache(const std::string& archivePath)
{
    Registry& reg = registry();
    {
        MutexLock lock(&reg.mutex);
        while (true) {
            const auto found = reg.caches.find(archivePath);
            if (found != reg.caches.end()) {
                return found->second;
            }
            if (reg.scanning.count(archivePath) == 0) {
                break;
            }
            reg.scanned.wait();
        }
        reg.scanning.insert(archivePath);
    }

    // The scan runs without the lock: it reads the whole archive, and the archive may itself be a member of
    // another archive whose cache has to be looked up on the way. This thread alone scans this path; the
    // others that want it wait above.
    std::shared_ptr<ZipEntryCache> built;
    bool ok = false;
    try {
        built = std::make_shared<ZipEntryCache>(archivePath);
        ok = ZipEntryCacheBuilder::build(*built);
    } catch (const std::exception& error) {
        LogInstanceProducer::getInstance()->getLogInstance()->error("ZipEntryCache::cache ",
                                                                    archivePath + " : " + error.what());
    }

    {
        MutexLock lock(&reg.mutex);
        reg.scanning.erase(archivePath);
        if (ok) {
            reg.caches.emplace(archivePath, built);
        }
    }
    reg.scanned.signalAll();
    if (!ok) {
        return nullptr;
    }
    return built;
}

void ZipEntryCache::remove(const std::string& archivePath)
{
    std::shared_ptr<const ZipEntryCache> removed;
    {
        Registry& reg = registry();
        MutexLock lock(&reg.mutex);
        const auto found = reg.caches.find(archivePath);
        if (found == reg.caches.end()) {
            return;
        }
        removed = std::move(found->second);
        reg.caches.erase(found);
    }
    // `removed` goes out of scope here, outside the lock; the table itself is freed by its last holder.
}

const ZipEntryInfo* ZipEntryCache::info(const std::string& entryName) const
{
    const auto found = m_entries.find(entryName);
    if (found != m_entries.end()) {
        return &found->second;
    }
    if (m_composedNames.empty() || isAscii(entryName)) {
        return nullptr;
    }
    const auto composed = m_composedNames.find(UnicodeUtil::composed(entryName));
    return composed == m_composedNames.end() ? nullptr : composed->second;
}

void ZipEntryCache::collectFileNames(std::vector<std::string>& names) const
{
    for (const auto& entry : m_entries) {
        names.push_back(entry.first);
    }
}

ZipEntryInfo* ZipEntryCache::insert(const std::string& entryName, const ZipEntryInfo& entry)
{
    const auto inserted = m_entries.emplace(entryName, entry);
    if (!inserted.second) {
        return nullptr;
    }
    // A name beyond ASCII is also found by its composed form (map entries stay where they are).
    if (!isAscii(entryName)) {
        m_composedNames.emplace(UnicodeUtil::composed(entryName), &inserted.first->second);
    }
    return &inserted.first->second;
}
