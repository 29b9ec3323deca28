/*
 * Stands between the engine and a test as a client that records where and when the engine calls
 * it. Each local service it makes is a ProbeLocalService with its own index, which it uses to
 * report every measured character back through measured(). finishPart, finishParse and measuring
 * each record their thread under m_probeMutex, and the accessors hand out copies taken under that
 * lock. Hooks run on the engine's threads after the lock is released, so a hook may call the
 * accessors.
 */
#include "tests/support/ParseProbeClientService.h"

#include <filesystem>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/MutexLock.h"
#include "tests/support/FixedWidthLocalService.h"

// Measures like FixedWidthLocalService and reports every character to its client. It does not keep the
// measured texts: a long book would make that list the slowest part of a parse.
class ParseProbeClientService::ProbeLocalService : public FixedWidthLocalService
{
public:
    // `index` is the service's slot in the client's m_measuringThreads, fixed at creation by
    // createLocalService().
    ProbeLocalService(ParseProbeClientService* client, std::size_t index, int32_t width)
        : FixedWidthLocalService(width)
        , m_client(client)
        , m_index(index)
        , m_width(width)
    { }

    // Ignores the text and counts one measured character per call.
    int32_t measureText(int32_t fontSize, const std::string& /*text*/, const std::string& /*fontFamily*/,
                        bool /*bold*/ = false, bool /*italic*/ = false, bool /*latinFace*/ = false) override
    {
        m_client->measured(m_index);
        // A negative width falls back to half the font size, e.g. fontSize 20 with width -1 gives
        // 10; makeSmallPage passes 10, so every character is 10 wide whatever the size.
        return m_width >= 0 ? m_width : fontSize / 2;
    }

private:
    ParseProbeClientService* const m_client;
    const std::size_t m_index;
    const int32_t m_width;
};

ParseProbeClientService::ParseProbeClientService(const std::string& cacheFolder, const ReadAreaConfig& config,
                                                 int32_t charWidth, const std::string& paragraphCacheName)
    : RecordingClientService(cacheFolder, config, charWidth, paragraphCacheName)
    , m_charWidth(charWidth)
{ }

std::unique_ptr<ParseProbeClientService> ParseProbeClientService::makeSmallPage(const std::string& cacheFolder)
{
    ReadAreaConfig config;
    config.screenWidth = 240;
    config.screenHeight = 140;
    config.readWidth = 200;
    config.readHeight = 100;
    config.textSize = 20;
    config.lineSpace = 0;
    config.wordSpace = 1;
    std::filesystem::create_directories(cacheFolder);
    return std::make_unique<ParseProbeClientService>(cacheFolder, config, 10);
}

void ParseProbeClientService::finishPart(const PageAddress& page)
{
    // The base class records first, so the probe's event follows what RecordingClientService
    // keeps.
    RecordingClientService::finishPart(page);
    {
        MutexLock lock(&m_probeMutex);
        m_events.push_back("finishPart");
        m_finishPartThreads.push_back(std::this_thread::get_id());
    }
    // The event is recorded before the hook runs, so a hook that reads events() already sees its
    // own "finishPart".
    if (m_onFinishPart) {
        m_onFinishPart(page);
    }
}

void ParseProbeClientService::finishParse(int32_t code)
{
    RecordingClientService::finishParse(code);
    MutexLock lock(&m_probeMutex);
    m_events.push_back("finishParse");
    m_finishParseThreads.push_back(std::this_thread::get_id());
}

void ParseProbeClientService::setThreadsRunning(bool running)
{
    RecordingClientService::setThreadsRunning(running);
    // The hook sees the same flag the base was given, after the base has handled it.
    if (m_onThreadsRunning) {
        m_onThreadsRunning(running);
    }
}

std::unique_ptr<LocalService> ParseProbeClientService::createLocalService()
{
    MutexLock lock(&m_probeMutex);
    // The index is the size before the new slot is added, so service n measures into
    // m_measuringThreads[n]; both happen under the lock, so services made at the same time get
    // different indices.
    auto service = std::make_unique<ProbeLocalService>(this, m_measuringThreads.size(), m_charWidth);
    m_measuringThreads.emplace_back();
    m_probeServices.push_back(service.get());
    return service;
}

void ParseProbeClientService::measured(std::size_t service)
{
    {
        MutexLock lock(&m_probeMutex);
        // A set, so a thread that measures many characters with one service is listed once.
        m_measuringThreads[service].insert(std::this_thread::get_id());
    }
    // The atomic count is outside the lock and starts from 1, so the hook gets 1 at the first
    // character across all services.
    const int64_t count = ++m_measureCount;
    if (m_onMeasure) {
        m_onMeasure(count);
    }
}

std::vector<std::string> ParseProbeClientService::events() const
{
    MutexLock lock(&m_probeMutex);
    return m_events;
}

std::vector<std::thread::id> ParseProbeClientService::finishPartThreads() const
{
    MutexLock lock(&m_probeMutex);
    return m_finishPartThreads;
}

std::vector<std::thread::id> ParseProbeClientService::finishParseThreads() const
{
    MutexLock lock(&m_probeMutex);
    return m_finishParseThreads;
}

std::vector<std::set<std::thread::id>> ParseProbeClientService::measuringThreads() const
{
    MutexLock lock(&m_probeMutex);
    return m_measuringThreads;
}

std::vector<FixedWidthLocalService*> ParseProbeClientService::probeLocalServices() const
{
    MutexLock lock(&m_probeMutex);
    return m_probeServices;
}
