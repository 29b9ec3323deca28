#ifndef READCORE_TESTS_SUPPORT_RECORDINGCLIENTSERVICE_H
#define READCORE_TESTS_SUPPORT_RECORDINGCLIENTSERVICE_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/base/Mutex.h"

class FixedWidthLocalService;

// A ClientService for engine tests: a cache folder and a layout settings record the test chooses, local
// services that measure every character equally wide (FixedWidthLocalService), a clock the test sets
// (FakeTimes), and a record of every callback. Font loading registers each CSS family as "Registered <family>".
// Thread-safe: the callbacks may arrive on pagination threads while the test reads the record.
class RecordingClientService : public ClientService
{
public:
    // `cacheFolder`: the book's cache folder (a "/" is added when missing). `charWidth`: the width the local
    // services give every measured character (-1: half the font size). `paragraphCacheName`: the base name of
    // the paragraph cache file (the file is cacheFolder + name + ".p").
    RecordingClientService(const std::string& cacheFolder, const ReadAreaConfig& config, int32_t charWidth = -1,
                           const std::string& paragraphCacheName = "book");
    ~RecordingClientService() override;

    // The record getReadAreaConfig hands out; change it only while no parse runs.
    ReadAreaConfig& config() { return m_config; }
    // From now on createLocalService hands out what `make` makes (for measuring in real fonts) instead of equal
    // widths; those services are not listed by localServices(). Set it only while no parse runs.
    void setLocalServiceFactory(std::function<std::unique_ptr<LocalService>()> make);

    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override;
    void finishPart(const PageAddress& page) override;
    void finishParse(int32_t code) override;
    std::string getCachePath() override;
    std::string getParagraphCachePath() override;
    std::unique_ptr<LocalService> createLocalService() override;
    const ReadAreaConfig* getReadAreaConfig() override;
    std::string getFileBaseName(const std::string& path) override;
    void setThreadsRunning(bool running) override;
    std::unique_ptr<Times> createTimes() override;

    std::vector<PageAddress> finishedParts() const;
    std::vector<int32_t> finishParseCodes() const;
    std::vector<bool> threadsRunningCalls() const;
    // The CSS families handed to loadBookFonts, over all calls, in order.
    std::vector<std::string> loadedFontFamilies() const;
    // The local services made so far (owned by whoever asked for them; valid while they live).
    std::vector<FixedWidthLocalService*> localServices() const;

private:
    const std::string m_cacheFolder;
    const std::string m_paragraphCacheName;
    const int32_t m_charWidth;
    ReadAreaConfig m_config;
    mutable Mutex m_mutex;
    std::vector<PageAddress> m_finishedParts GUARDED_BY(m_mutex);
    std::vector<int32_t> m_finishParseCodes GUARDED_BY(m_mutex);
    std::vector<bool> m_threadsRunning GUARDED_BY(m_mutex);
    std::vector<std::string> m_loadedFamilies GUARDED_BY(m_mutex);
    std::vector<FixedWidthLocalService*> m_localServices GUARDED_BY(m_mutex);
    std::function<std::unique_ptr<LocalService>()> m_makeLocalService; // fixed while a parse runs
};

#endif // READCORE_TESTS_SUPPORT_RECORDINGCLIENTSERVICE_H
