/*
 * Implements the test ClientService. Paths and the layout record come from the constructor, engine
 * callbacks append to vectors under one mutex, and the getters return copies of those vectors
 * under the same mutex, so a test can read them while pagination threads still call in.
 * createLocalService hands out either the product of the test's factory or an equal-width service
 * whose raw pointer it keeps.
 */
#include "tests/support/RecordingClientService.h"

#include <utility>

#include "engine/foundation/base/MutexLock.h"
#include "tests/support/FakeTimes.h"
#include "tests/support/FixedWidthLocalService.h"

namespace {

std::string withSlash(const std::string& folder)
{
    // "cache" becomes "cache/", "cache/" stays as it is, and an empty folder becomes "/".
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

} // namespace

RecordingClientService::RecordingClientService(const std::string& cacheFolder, const ReadAreaConfig& config,
                                               int32_t charWidth, const std::string& paragraphCacheName)
    : m_cacheFolder(withSlash(cacheFolder))
    , m_paragraphCacheName(paragraphCacheName)
    , m_charWidth(charWidth)
    , m_config(config)
{ }

RecordingClientService::~RecordingClientService() = default;

void RecordingClientService::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    MutexLock lock(&m_mutex);
    for (const auto& face : fontFaces) {
        m_loadedFamilies.push_back(face.first);
        // emplace leaves an already registered family unchanged, yet the family is still appended
        // to the record on every call.
        registeredFonts.emplace(face.first, "Registered " + face.first);
    }
}

void RecordingClientService::finishPart(const PageAddress& page)
{
    MutexLock lock(&m_mutex);
    m_finishedParts.push_back(page);
}

void RecordingClientService::finishParse(int32_t code)
{
    MutexLock lock(&m_mutex);
    m_finishParseCodes.push_back(code);
}

std::string RecordingClientService::getCachePath()
{
    return m_cacheFolder;
}

std::string RecordingClientService::getParagraphCachePath()
{
    // With the folder "/tmp/c/" and the default name this gives "/tmp/c/book.p".
    return m_cacheFolder + m_paragraphCacheName + ".p";
}

void RecordingClientService::setLocalServiceFactory(std::function<std::unique_ptr<LocalService>()> make)
{
    m_makeLocalService = std::move(make);
}

std::unique_ptr<LocalService> RecordingClientService::createLocalService()
{
    if (m_makeLocalService) {
        return m_makeLocalService();
    }
    auto service = std::make_unique<FixedWidthLocalService>(m_charWidth);
    MutexLock lock(&m_mutex);
    // Only the push needs the lock; the service is built outside it.
    m_localServices.push_back(service.get());
    return service;
}

const ReadAreaConfig* RecordingClientService::getReadAreaConfig()
{
    return &m_config;
}

std::string RecordingClientService::getFileBaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Only the last dot is cut: "/books/a.b.epub" gives "a.b", and "README" stays whole.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

void RecordingClientService::setThreadsRunning(bool running)
{
    MutexLock lock(&m_mutex);
    m_threadsRunning.push_back(running);
}

std::unique_ptr<Times> RecordingClientService::createTimes()
{
    return std::make_unique<FakeTimes>();
}

// Each getter returns a copy taken under the lock, so the caller can iterate it while callbacks
// keep appending.
std::vector<PageAddress> RecordingClientService::finishedParts() const
{
    MutexLock lock(&m_mutex);
    return m_finishedParts;
}

std::vector<int32_t> RecordingClientService::finishParseCodes() const
{
    MutexLock lock(&m_mutex);
    return m_finishParseCodes;
}

std::vector<bool> RecordingClientService::threadsRunningCalls() const
{
    MutexLock lock(&m_mutex);
    return m_threadsRunning;
}

std::vector<std::string> RecordingClientService::loadedFontFamilies() const
{
    MutexLock lock(&m_mutex);
    return m_loadedFamilies;
}

std::vector<FixedWidthLocalService*> RecordingClientService::localServices() const
{
    MutexLock lock(&m_mutex);
    return m_localServices;
}
