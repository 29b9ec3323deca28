/*
 * Connects the reader's services to the engine's client interface. It forwards pagination
 * callbacks to the reading area's handler, builds cache paths from the book's folder and file
 * name, and hands out measuring services and clocks. The layout record is copied from the
 * configuration at construction and on each refresh. The font remembered by createLocalService is
 * later compared with the configured one to report outdated measuring services.
 */
#include "qtreader/src/service/text/ReaderClientService.h"

#include <QDebug>
#include <QString>

#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/service/FilePathHelpers.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/QTLocalService.h"
#include "qtreader/src/service/text/QTTimes.h"
#include "qtreader/src/service/text/ReaderHandler.h"

ReaderClientService::ReaderClientService(BookInfo* book, AbstractReadPaintService* readService,
                                         BookFontService* fontService, const std::string& cacheFolder)
    : m_tag("ReaderClientService ")
    , m_book(book)
    , m_cacheFolder(cacheFolder)
    , m_readService(readService)
    , m_fontService(fontService)
{
    // Takes the first snapshot, so getReadAreaConfig() has the configured layout from the start;
    // with no configuration the record stays default-constructed.
    refreshReadAreaConfig();
}

ReaderClientService::~ReaderClientService() = default;

void ReaderClientService::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    if (m_fontService != nullptr) {
        m_fontService->loadFonts(fontFaces, registeredFonts);
    }
}

void ReaderClientService::finishPart(const PageAddress& page)
{
    // The reading area may have no handler; the call then does nothing.
    ReaderHandler* handler = m_readService->getReaderHandler();
    if (handler != nullptr) {
        handler->finishPart(page);
    }
}

void ReaderClientService::finishParse(int32_t code)
{
    ReaderHandler* handler = m_readService->getReaderHandler();
    if (handler != nullptr) {
        handler->parseFinished(code);
    }
}

std::string ReaderClientService::getCachePath()
{
    return m_cacheFolder;
}

std::string ReaderClientService::getParagraphCachePath()
{
    // Adds a slash only when the folder lacks one: "cache/" and "cache" both give "cache/book.p"
    // for "/books/book.epub", and an empty folder gives "/book.p".
    const std::string separator = !m_cacheFolder.empty() && m_cacheFolder.back() == '/' ? "" : "/";
    return m_cacheFolder + separator + getFileBaseName(m_book != nullptr ? m_book->bookPath : std::string()) + ".p";
}

std::unique_ptr<LocalService> ReaderClientService::createLocalService()
{
    ConfigCoreService* config = m_readService->getConfigCoreService();
    // Records the font this service measures in for localServicesOutdated(); with no configuration
    // the empty name is recorded.
    m_localServiceFont = config != nullptr ? config->getFontName() : QString();
    return std::make_unique<QTLocalService>(m_readService->getTextWidthCache(), m_readService->getParseFinishData(),
                                            *m_localServiceFont, m_readService->getTextAheadQueue());
}

bool ReaderClientService::localServicesOutdated()
{
    ConfigCoreService* config = m_readService->getConfigCoreService();
    // False until the first createLocalService(); afterwards a missing configuration counts as the
    // empty name, so it reads as outdated unless the recorded font was empty too.
    return m_localServiceFont && *m_localServiceFont != (config != nullptr ? config->getFontName() : QString());
}

const ReadAreaConfig* ReaderClientService::getReadAreaConfig()
{
    qDebug().noquote() << QString::fromStdString(m_tag) + QStringLiteral("ReaderClientService::getReadAreaConfig() : ")
            + QString::number(m_readAreaConfig.screenWidth);
    qDebug().noquote() << QString::number(m_readAreaConfig.screenWidth);
    qDebug().noquote() << QString::number(m_readAreaConfig.readWidth);
    qDebug().noquote() << QString::number(m_readAreaConfig.readHeight);
    return &m_readAreaConfig;
}

std::string ReaderClientService::getFileBaseName(const std::string& path)
{
    return ::getFileBaseName(QString::fromStdString(path)).toStdString();
}

std::unique_ptr<Times> ReaderClientService::createTimes()
{
    return std::make_unique<QTTimes>();
}

void ReaderClientService::refreshReadAreaConfig()
{
    ConfigCoreService* config = m_readService->getConfigCoreService();
    if (config != nullptr) {
        // Without a configuration the previous record is kept.
        m_readAreaConfig = config->getReadAreaConfig();
    }
}
