#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_READERCLIENTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_READERCLIENTSERVICE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/ReadAreaConfig.h"

class AbstractReadPaintService;
class BookFontService;
struct BookInfo;

// The engine's view of the reader for one open EPUB or TXT book: the cache locations, the layout settings, the
// book's embedded fonts, the two pagination callbacks (handed on to the reading area) and the engine's text
// measuring, which uses the reading core's own widths so that the engine and the page layout agree to the pixel.
//
// The layout settings are one record per opening: refreshReadAreaConfig() takes a new snapshot of the reader
// configuration, and the reading-core facade calls it only while no parse runs, so the record the engine holds
// never changes under a running pagination.
//
// Thread-safety: the engine calls it from the parse task's thread, which paginates forward, and from the backward
// thread (finishPart on the parse task's, maybe while it is inside a content file not laid out to the end); the calls
// read fixed state, the record and thread-safe services. Ownership: the book record,
// the reading service and the font service are borrowed and outlive the engine's book service, which keeps a
// pointer to this object; the engine owns what the factories return.
class ReaderClientService : public ClientService
{
public:
    // `cacheFolder`: the book's cache folder (UTF-8), ending with "/".
    ReaderClientService(BookInfo* book, AbstractReadPaintService* readService, BookFontService* fontService,
                        const std::string& cacheFolder);
    ~ReaderClientService() override;

    // Registers the book's embedded fonts (BookFontService::loadFonts).
    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override;
    // Hands the target page to the reading area (ReaderHandler::finishPart).
    void finishPart(const PageAddress& page) override;
    // Hands the end of a parse to the reading area (ReaderHandler::parseFinished).
    void finishParse(int32_t code) override;
    std::string getCachePath() override;
    // The cache folder, "/" and the book file's name without folder and last suffix, then ".p".
    std::string getParagraphCachePath() override;
    // A QTLocalService over the reading core's widths and parse results, in the configured font.
    std::unique_ptr<LocalService> createLocalService() override;
    // Whether the configured font is no longer the one the last createLocalService() measured in (the reader
    // picked another since). Reads the configuration: on the parse's own thread only.
    bool localServicesOutdated() override;
    // The record of the last refreshReadAreaConfig(); logged.
    const ReadAreaConfig* getReadAreaConfig() override;
    // The file name of `path` (UTF-8) without folder and without its last suffix.
    std::string getFileBaseName(const std::string& path) override;
    // The engine's thread count does not matter here.
    void setThreadsRunning(bool) override { }
    // A QTTimes.
    std::unique_ptr<Times> createTimes() override;

    // Takes the layout settings anew from the reader configuration. REQUIRES: no parse of this book runs.
    void refreshReadAreaConfig();

private:
    const std::string m_tag;
    BookInfo* const m_book; // borrowed
    const std::string m_cacheFolder;
    AbstractReadPaintService* const m_readService; // borrowed
    BookFontService* const m_fontService; // borrowed
    ReadAreaConfig m_readAreaConfig;
    // The configured font of the last createLocalService() (parse thread only); none before the first.
    std::optional<QString> m_localServiceFont;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_READERCLIENTSERVICE_H
