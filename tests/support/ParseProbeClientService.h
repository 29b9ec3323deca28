#ifndef READCORE_TESTS_SUPPORT_PARSEPROBECLIENTSERVICE_H
#define READCORE_TESTS_SUPPORT_PARSEPROBECLIENTSERVICE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/base/Mutex.h"
#include "tests/support/RecordingClientService.h"

class FixedWidthLocalService;

// A RecordingClientService that also tells a test where and when the engine calls it, and lets the test act at
// exactly those moments (cancel a parse from inside it, look at the book model while pagination runs):
// - the threads the callbacks and each local service's measuring run on;
// - the order of finishPart and finishParse;
// - hooks run inside finishPart, inside setThreadsRunning, and at the n-th measured character (counted over
//   all local services of this client, from 1).
// Hooks are set while no parse runs; they run on the engine's threads.
class ParseProbeClientService : public RecordingClientService
{
public:
    using PageHook = std::function<void(const PageAddress&)>;
    using FlagHook = std::function<void(bool)>;
    using CountHook = std::function<void(int64_t)>;

    ParseProbeClientService(const std::string& cacheFolder, const ReadAreaConfig& config, int32_t charWidth = -1,
                            const std::string& paragraphCacheName = "book");

    // A probe for the small test page: a 200 x 100 read area on a 240 x 140 screen, text size 20, no line
    // space, word space 1, every character 10 wide. It makes `cacheFolder` (with its parents) first.
    static std::unique_ptr<ParseProbeClientService> makeSmallPage(const std::string& cacheFolder);

    void setOnFinishPart(PageHook hook) { m_onFinishPart = std::move(hook); }
    void setOnThreadsRunning(FlagHook hook) { m_onThreadsRunning = std::move(hook); }
    // `hook` runs at every measured character with the running count.
    void setOnMeasure(CountHook hook) { m_onMeasure = std::move(hook); }

    void finishPart(const PageAddress& page) override;
    void finishParse(int32_t code) override;
    void setThreadsRunning(bool running) override;
    std::unique_ptr<LocalService> createLocalService() override;

    // "finishPart" and "finishParse" in the order they came.
    std::vector<std::string> events() const;
    std::vector<std::thread::id> finishPartThreads() const;
    std::vector<std::thread::id> finishParseThreads() const;
    // For each local service made so far (in order of creation), the threads that measured with it.
    std::vector<std::set<std::thread::id>> measuringThreads() const;
    // The local services made so far, in order (owned by whoever asked for them; valid while they live).
    std::vector<FixedWidthLocalService*> probeLocalServices() const;
    // Characters measured so far over all local services.
    int64_t measureCount() const { return m_measureCount.load(); }

private:
    class ProbeLocalService;
    void measured(std::size_t service);

    const int32_t m_charWidth;
    PageHook m_onFinishPart;
    FlagHook m_onThreadsRunning;
    CountHook m_onMeasure;
    std::atomic<int64_t> m_measureCount {0};
    mutable Mutex m_probeMutex;
    std::vector<std::string> m_events GUARDED_BY(m_probeMutex);
    std::vector<std::thread::id> m_finishPartThreads GUARDED_BY(m_probeMutex);
    std::vector<std::thread::id> m_finishParseThreads GUARDED_BY(m_probeMutex);
    std::vector<std::set<std::thread::id>> m_measuringThreads GUARDED_BY(m_probeMutex);
    std::vector<FixedWidthLocalService*> m_probeServices GUARDED_BY(m_probeMutex);
};

#endif // READCORE_TESTS_SUPPORT_PARSEPROBECLIENTSERVICE_H
