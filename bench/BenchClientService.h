#ifndef READCORE_BENCH_BENCHCLIENTSERVICE_H
#define READCORE_BENCH_BENCHCLIENTSERVICE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/QtMeasureLocalService.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/ReadAreaConfig.h"

// The benchmark's ClientService for one opening of a book: a cache folder, the layout settings, Qt text
// measuring, book fonts registered with Qt's font database, and the moments of finishPart and finishParse.
// Thread-safety: the callbacks may come from the pagination threads; the recorded moments are guarded.
class BenchClientService : public ClientService
{
public:
    using Clock = std::chrono::steady_clock;

    // `cacheFolder` ends with "/" and exists. `onMeasure` (may be empty) runs at every character a local service
    // measures, with that service's count.
    BenchClientService(const std::string& cacheFolder, const ReadAreaConfig& config,
                       QtMeasureLocalService::MeasureHook onMeasure = {});

    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override;
    void finishPart(const PageAddress& page) override;
    void finishParse(int32_t code) override;
    std::string getCachePath() override { return m_cacheFolder; }
    std::string getParagraphCachePath() override { return m_cacheFolder + "book.p"; }
    std::unique_ptr<LocalService> createLocalService() override;
    const ReadAreaConfig* getReadAreaConfig() override { return &m_config; }
    std::string getFileBaseName(const std::string& path) override;
    void setThreadsRunning(bool) override { }
    std::unique_ptr<Times> createTimes() override;

    // Runs inside the first finishPart, on the engine's thread (set before the parse).
    void setOnFirstPart(std::function<void()> hook) { m_onFirstPart = std::move(hook); }

    // The moment of the first finishPart; false when none came.
    bool firstPartTime(Clock::time_point* when) const;
    // Characters measured by the local services made so far. REQUIRES: no parse runs; the services live (the
    // engine keeps them while the book is open).
    int64_t measured() const;

private:
    const std::string m_cacheFolder;
    const ReadAreaConfig m_config;
    const QtMeasureLocalService::MeasureHook m_onMeasure;
    std::function<void()> m_onFirstPart;
    mutable std::mutex m_mutex;
    std::vector<QtMeasureLocalService*> m_services; // guarded by m_mutex; owned by the engine
    bool m_partFinished = false; // guarded by m_mutex
    Clock::time_point m_partTime; // guarded by m_mutex
};

#endif // READCORE_BENCH_BENCHCLIENTSERVICE_H
