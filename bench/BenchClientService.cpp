#include "bench/BenchClientService.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>

#include "engine/formats/client/Times.h"
#include "engine/formats/images/ResourceDataService.h"
#include "engine/foundation/io/FilePath.h"

namespace {

class SteadyTimes : public Times
{
public:
    int64_t start() override { return m_start = now(); }
    std::string elapsed(const std::string& prefix) override { return prefix + std::to_string(now() - m_start); }
    int64_t now() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

private:
    int64_t m_start = 0;
};

// Qt's font database is process-wide; book fonts are registered one at a time.
std::mutex& fontDatabaseMutex()
{
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

} // namespace

BenchClientService::BenchClientService(const std::string& cacheFolder, const ReadAreaConfig& config,
                                       QtMeasureLocalService::MeasureHook onMeasure)
    : m_cacheFolder(cacheFolder)
    , m_config(config)
    , m_onMeasure(std::move(onMeasure))
{ }

void BenchClientService::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    std::lock_guard<std::mutex> lock(fontDatabaseMutex());
    for (const auto& face : fontFaces) {
        if (registeredFonts.count(face.first) != 0) {
            continue;
        }
        const std::string archive = getArchivePath(face.second);
        const std::string entry = getArchiveEntryName(face.second);
        if (archive.empty() || entry.empty()) {
            continue;
        }
        ResourceDataService resources(archive);
        int32_t size = 0;
        const std::unique_ptr<char[]> bytes = resources.getData2(&size, archive, entry);
        if (!bytes) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFontFromData(QByteArray(bytes.get(), size));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            registeredFonts.emplace(face.first, families.front().toStdString());
            QtMeasureLocalService::fontsChanged();
        }
    }
}

void BenchClientService::finishPart(const PageAddress& /*page*/)
{
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_partFinished) {
            return;
        }
        m_partFinished = true;
        m_partTime = now;
    }
    if (m_onFirstPart) {
        m_onFirstPart();
    }
}

void BenchClientService::finishParse(int32_t /*code*/) { }

std::unique_ptr<LocalService> BenchClientService::createLocalService()
{
    auto service = std::make_unique<QtMeasureLocalService>(m_onMeasure);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services.push_back(service.get());
    return service;
}

int64_t BenchClientService::measured() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t total = 0;
    for (const QtMeasureLocalService* service : m_services) {
        total += service->measured();
    }
    return total;
}

std::string BenchClientService::getFileBaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::unique_ptr<Times> BenchClientService::createTimes()
{
    return std::make_unique<SteadyTimes>();
}

bool BenchClientService::firstPartTime(Clock::time_point* when) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_partFinished) {
        *when = m_partTime;
    }
    return m_partFinished;
}
