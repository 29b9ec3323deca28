/*
 * Checks that ReaderClientService derives cache paths from the book path and keeps one read-area
 * record that changes only on refresh. It also checks that the service measures text as the
 * reading core does and passes pagination callbacks on to the reader handler. The fixture builds
 * one BookInfo, plus a configuration over a temporary settings file, a recording handler, a
 * ReaderServiceFinal and a BookFontService. client() creates a fresh service over them each time
 * it is called.
 */
#include "qtreader/src/service/text/ReaderClientService.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/client/Times.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/PageAddress.h"
#include "qtreader/src/service/text/BookFontService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/support/RecordingReaderHandler.h"
#include "tests/support/TestFiles.h"

namespace {

class ReaderClientServiceTest : public ::testing::Test
{
protected:
    // Order matters here: the configuration needs its settings, and the handler and reader take
    // the configuration. The book's fields are set before the reader is built over it.
    void SetUp() override
    {
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
        m_config->load();
        m_config->setReaderAreaSize(QSize(600, 800));
        m_config->setFontName(QStringLiteral("DejaVu Sans"));
        m_handler.setConfig(m_config.get());
        m_book.bookId = "client-service-test";
        m_book.bookPath = "/books/My.Book.epub";
        m_reader = std::make_unique<ReaderServiceFinal>(&m_book, QStringLiteral("D:/c/"), nullptr, &m_handler,
                                                        m_config.get(), nullptr, nullptr, false);
        m_fonts = std::make_unique<BookFontService>(&m_book);
    }

    std::unique_ptr<ReaderClientService> client(const std::string& cacheFolder)
    {
        return std::make_unique<ReaderClientService>(&m_book, m_reader.get(), m_fonts.get(), cacheFolder);
    }

    // Members are destroyed in reverse order, so the fonts and reader go before the book, handler,
    // configuration and settings they point to.
    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    RecordingReaderHandler m_handler;
    BookInfo m_book;
    std::unique_ptr<ReaderServiceFinal> m_reader;
    std::unique_ptr<BookFontService> m_fonts;
};

TEST_F(ReaderClientServiceTest, TheParagraphCacheIsNamedAfterTheBookFileWithoutItsLastSuffix)
{
    struct Case
    {
        const char* bookPath;
        const char* cacheFolder;
        const char* expected;
    };
    // The cache folder works with or without a trailing slash, only the last suffix is dropped,
    // and a name without a suffix is kept whole. getCachePath returns the folder exactly as given.
    const std::vector<Case> cases = {
        {"/books/My.Book.epub", "D:/c", "D:/c/My.Book.p"},
        {"/books/My.Book.epub", "D:/c/", "D:/c/My.Book.p"},
        {"/home/u/.lumivel/reader/bp/sanguo.txt", "/data/bookdata/sanguo/", "/data/bookdata/sanguo/sanguo.p"},
        {"/books/noSuffix", "/c/", "/c/noSuffix.p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bookPath);
        m_book.bookPath = c.bookPath;
        // Each call to client() builds a separate service, so both paths come from a newly
        // constructed one.
        EXPECT_EQ(client(c.cacheFolder)->getParagraphCachePath(), c.expected);
        EXPECT_EQ(client(c.cacheFolder)->getCachePath(), c.cacheFolder);
    }
}

TEST_F(ReaderClientServiceTest, BaseNamesDropTheFolderAndTheLastSuffix)
{
    const std::unique_ptr<ReaderClientService> service = client("/c/");
    // A name that is all suffix, like ".hidden", and a path ending in "/" both give an empty base
    // name.
    const std::vector<std::pair<std::string, std::string>> cases
        = {{"/a/b/My.Book.epub", "My.Book"}, {"/a/b/book", "book"}, {"/a/b/.hidden", ""}, {"/a/b/", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(service->getFileBaseName(c.first), c.second);
    }
}

TEST_F(ReaderClientServiceTest, TheLayoutSettingsChangeOnlyWhenRefreshed)
{
    const std::unique_ptr<ReaderClientService> service = client("/c/");
    MessageCapture log;
    const ReadAreaConfig* record = service->getReadAreaConfig();
    EXPECT_EQ(record->screenWidth, 600);
    // The read width leaves the configured left/right space on both sides of the 600-pixel screen.
    EXPECT_EQ(record->readWidth, 600 - 2 * m_config->getLeftRightSpace());
    EXPECT_TRUE(
        log.messages().contains(QStringLiteral("ReaderClientService ReaderClientService::getReadAreaConfig() : 600")));

    // A parse holds the record: a new size reaches it with the next refresh only.
    m_config->setReaderAreaSize(QSize(900, 700));
    EXPECT_EQ(service->getReadAreaConfig()->screenWidth, 600);
    service->refreshReadAreaConfig();
    // Refresh rewrites the same record in place, so a pointer taken earlier sees the new size.
    EXPECT_EQ(service->getReadAreaConfig(), record);
    EXPECT_EQ(record->screenWidth, 900);
    EXPECT_EQ(record->screenHeight, 700);
}

TEST_F(ReaderClientServiceTest, TheEngineMeasuresWithTheReadingCoresWidths)
{
    const std::unique_ptr<ReaderClientService> service = client("/c/");
    const std::unique_ptr<LocalService> local = service->createLocalService();
    ASSERT_NE(local, nullptr);
    for (const char* text : {"a", ",", " ", "W", "\xE4\xB8\x89"}) {
        SCOPED_TRACE(text);
        // Measuring passes through to the reading core. With a family list, the second check
        // expects only the first family to reach the core.
        EXPECT_EQ(local->measureText(20, text, ""), m_reader->getTextWidth(20, QString::fromUtf8(text), QString()));
        EXPECT_EQ(local->measureText(20, text, "'DejaVu Serif', serif"),
                  m_reader->getTextWidth(20, QString::fromUtf8(text), QStringLiteral("'DejaVu Serif'")));
        // Bold and italic text in its own face, as the layout measures it; asked in turn, each face answers its
        // own width.
        for (const bool bold : {true, false}) {
            for (const bool italic : {true, false}) {
                EXPECT_EQ(local->measureText(20, text, "", bold, italic),
                          m_reader->getTextWidth(20, QString::fromUtf8(text), QString(), bold, italic));
            }
        }
    }
    // Bold "W" measures wider than regular, showing that the bold flag reaches the measurement.
    EXPECT_GT(local->measureText(20, "W", "", true, false), local->measureText(20, "W", ""));
    const std::unique_ptr<Times> times = service->createTimes();
    ASSERT_NE(times, nullptr);
    EXPECT_GT(times->now(), 0);
}

TEST_F(ReaderClientServiceTest, PaginationCallbacksReachTheReadingArea)
{
    const std::unique_ptr<ReaderClientService> service = client("/c/");
    service->finishPart(PageAddress(3, 7));
    // setThreadsRunning adds no entry, so the recorded calls are just the two callbacks, in order.
    service->finishParse(0);
    service->setThreadsRunning(true);
    EXPECT_EQ(m_handler.calls, QStringList({QStringLiteral("finishPart:3,7"), QStringLiteral("parseFinished:0")}));
}

} // namespace
