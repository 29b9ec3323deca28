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

#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParserFinishedData.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/TextWidthCache.h"

struct BookInfo;

// The benchmark's ClientService for one opening of a book: a cache folder, the layout settings, the reader's own
// text measuring (QTLocalService over one width cache per opening, as an open book has) and font loading
// (BookFontService), and the moments of finishPart and finishParse.
// Thread-safety: the callbacks may come from the pagination threads; the recorded moments are guarded.
class BenchClientService : public ClientService
{
public:
    using Clock = std::chrono::steady_clock;
    using MeasureHook = std::function<void(int64_t)>;

    // Measures, from now on, where a book names no face, in the reader's default face: the CJK face the program
    // ships, which the reader's settings choose before any book opens, with its Latin partner for Latin text.
    // Without it text is measured in the application's font, a face the reader never sets pages in. Needs the
    // font database (a QGuiApplication).
    static void useReaderFace();

    // `book` is the opened book's record (borrowed; it outlives this object). `cacheFolder` ends with "/" and
    // exists. `onMeasure` (may be empty) runs at every character a local service measures, with that service's
    // count.
    BenchClientService(const BookInfo& book, const std::string& cacheFolder, const ReadAreaConfig& config,
                       MeasureHook onMeasure = {});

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
    // Character pairs the width cache measured through Qt (TextWidthCache::shapedPairs).
    int64_t shapedPairs() { return static_cast<int64_t>(m_widths.shapedPairs()); }

private:
    // The reader's local service, counting the characters it measures.
    class CountingLocalService : public LocalService
    {
    public:
        CountingLocalService(std::unique_ptr<LocalService> service, MeasureHook onMeasure);
        std::optional<ImageSize> getImageSize(const BookInfo& book, const std::string& archivePath,
                                              const std::string& memberPath) override;
        int32_t measureText(int32_t fontSize, const std::string& text, const std::string& fontFamily, bool bold = false,
                            bool italic = false, bool latinFace = false) override;
        int32_t measureTextAfter(int32_t fontSize, const std::string& previous, const std::string& text,
                                 const std::string& fontFamily, bool bold = false, bool italic = false,
                                 bool latinFace = false) override;
        int32_t reserved3() override { return m_service->reserved3(); }
        bool reserved4(const std::string& a, const std::string& b) override { return m_service->reserved4(a, b); }
        void setMultiThreadMode(bool on) override { m_service->setMultiThreadMode(on); }
        // Characters measured so far; read once the parse that used the object has returned.
        int64_t measured() const { return m_measured; }

    private:
        const std::unique_ptr<LocalService> m_service;
        const MeasureHook m_onMeasure;
        int64_t m_measured = 0;
    };

    const std::string m_cacheFolder;
    const ReadAreaConfig m_config;
    const MeasureHook m_onMeasure;
    TextWidthCache m_widths;
    BookParserFinishedData m_results;
    BookFontService m_fonts;
    std::function<void()> m_onFirstPart;
    mutable std::mutex m_mutex;
    std::vector<CountingLocalService*> m_services; // guarded by m_mutex; owned by the engine
    bool m_partFinished = false; // guarded by m_mutex
    Clock::time_point m_partTime; // guarded by m_mutex
};

#endif // READCORE_BENCH_BENCHCLIENTSERVICE_H
