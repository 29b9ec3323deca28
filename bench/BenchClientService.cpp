/*
 * Adapts the reader's Qt text measuring and font loading to the engine's ClientService callbacks
 * for a benchmark run. createLocalService wraps each new QTLocalService in a CountingLocalService
 * that counts measure calls and registers it under the mutex, so measured() can later add up every
 * service's count. finishPart records only the first moment a part finishes, which firstPartTime
 * reports. useReaderFace changes the face handed to services made after it runs.
 */
#include "bench/BenchClientService.h"

#include <QString>

#include "engine/formats/client/Times.h"
#include "qtreader/common/src/ui/InterfaceFont.h"

namespace {

class SteadyTimes : public Times
{
public:
    // start() returns the system clock's milliseconds since the epoch and stores them; elapsed()
    // appends to `prefix` the milliseconds since the last start().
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

// The face text is measured in where the book names none (empty: the application's font).
QString& readerFamily()
{
    // Stays empty until useReaderFace runs, and every later createLocalService passes its current
    // value to the new QTLocalService.
    static QString family;
    return family;
}

} // namespace

void BenchClientService::useReaderFace()
{
    readerFamily() = InterfaceFont::cjkFamily();
}

BenchClientService::BenchClientService(const BookInfo& book, const std::string& cacheFolder,
                                       const ReadAreaConfig& config, MeasureHook onMeasure)
    : m_cacheFolder(cacheFolder)
    , m_config(config)
    , m_onMeasure(std::move(onMeasure))
    , m_results(book)
    , m_fonts(&book)
{ }

void BenchClientService::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    m_fonts.loadFonts(fontFaces, registeredFonts);
}

void BenchClientService::finishPart(const PageAddress& /*page*/)
{
    // Taken before the lock, so time spent waiting for the mutex is not part of the recorded
    // moment.
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Later calls return here, so the moment and the hook belong to the first part only.
        if (m_partFinished) {
            return;
        }
        m_partFinished = true;
        m_partTime = now;
    }
    // Runs outside the lock: the hook may call measured() or firstPartTime(), which take the same
    // non-recursive mutex and would deadlock inside it.
    if (m_onFirstPart) {
        m_onFirstPart();
    }
}

void BenchClientService::finishParse(int32_t /*code*/) { }

std::unique_ptr<LocalService> BenchClientService::createLocalService()
{
    auto service = std::make_unique<CountingLocalService>(
        std::make_unique<QTLocalService>(&m_widths, &m_results, readerFamily()), m_onMeasure);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A raw pointer: the returned unique_ptr owns the service, so measured() reads valid objects
    // only while the engine keeps them.
    m_services.push_back(service.get());
    return service;
}

int64_t BenchClientService::measured() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t total = 0;
    for (const CountingLocalService* service : m_services) {
        total += service->measured();
    }
    return total;
}

std::string BenchClientService::getFileBaseName(const std::string& path)
{
    // Takes the last path component, then drops its last extension. For "/books/a.tar.gz" this
    // gives "a.tar", for "dir.x/name" it gives "name", and for ".rc" it gives "".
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
    // `*when` is left untouched when no part has finished.
    if (m_partFinished) {
        *when = m_partTime;
    }
    return m_partFinished;
}

BenchClientService::CountingLocalService::CountingLocalService(std::unique_ptr<LocalService> service,
                                                               MeasureHook onMeasure)
    : m_service(std::move(service))
    , m_onMeasure(std::move(onMeasure))
{ }

std::optional<ImageSize> BenchClientService::CountingLocalService::getImageSize(const BookInfo& book,
                                                                                const std::string& archivePath,
                                                                                const std::string& memberPath)
{
    return m_service->getImageSize(book, archivePath, memberPath);
}

int32_t BenchClientService::CountingLocalService::measureText(int32_t fontSize, const std::string& text,
                                                              const std::string& fontFamily, bool bold, bool italic,
                                                              bool latinFace)
{
    // Counted before the hook runs, so the first call passes 1. The cancel benchmark relies on an
    // exact count match to fire exactly once.
    ++m_measured;
    if (m_onMeasure) {
        m_onMeasure(m_measured);
    }
    return m_service->measureText(fontSize, text, fontFamily, bold, italic, latinFace);
}

int32_t BenchClientService::CountingLocalService::measureTextAfter(int32_t fontSize, const std::string& previous,
                                                                   const std::string& text,
                                                                   const std::string& fontFamily, bool bold,
                                                                   bool italic, bool latinFace)
{
    ++m_measured;
    if (m_onMeasure) {
        m_onMeasure(m_measured);
    }
    return m_service->measureTextAfter(fontSize, previous, text, fontFamily, bold, italic, latinFace);
}
