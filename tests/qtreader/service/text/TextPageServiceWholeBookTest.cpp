// Whole books laid out page by page. The book services are the real ones (no chapter-list stand-in is installed
// in this program), so that TXT books are read as the reader reads them.
#include <cctype>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include <QSettings>
#include <QSize>
#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ParagraphBuilder.h"
#include "qtreader/src/service/text/QTBookParseFinishData.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "qtreader/src/service/text/TextPageService.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "tests/qtreader/service/text/FixedWidthReadService.h"
#include "tests/qtreader/service/text/PageLayoutTest.h"
#include "tests/qtreader/service/text/PaginatedBook.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

struct WholeBookCase
{
    const char* book;
    int32_t pageMode;
    // When not 0: the TXT book's first oneLine bytes with their line ends turned into blanks, one paragraph (of
    // more elements than a position number's element part holds).
    std::size_t oneLine = 0;
};

void PrintTo(const WholeBookCase& test, std::ostream* out)
{
    *out << test.book << (test.oneLine != 0 ? " as one line" : "") << " in page mode " << test.pageMode;
}

// The first `bytes` bytes of a TXT book as one line, written into `folder`.
std::string oneLineCopy(const TempFolder& folder, const std::string& book, std::size_t bytes)
{
    std::string text = readWholeFile(testDataPath(book)).substr(0, bytes);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return folder.writeFile("one-line.txt", text);
}

// A real book paginated by the engine and laid out page by page (or spread by spread) as the reader turns the
// pages: every page prepares, and the pages together show every paragraph's text once, in order.
class TextPageServiceWholeBookTest : public ::testing::TestWithParam<WholeBookCase>
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_service = std::make_unique<FixedWidthReadService>(m_settings.get(), 9);
        m_service->config().setReaderAreaSize(QSize(600, 800));
        const std::string path
            = GetParam().oneLine != 0 ? oneLineCopy(m_folder, GetParam().book, GetParam().oneLine) : m_folder.copyTestBook(GetParam().book);
        m_book = std::make_unique<PaginatedBook>(path, m_folder.filePath("cache"),
                                                 m_service->config().getReadAreaConfig(), "whole-book");
        std::string error;
        ASSERT_EQ(m_book->paginate(&error), BookDataService::kParseSucceeded) << error;
        m_results = std::make_unique<QTBookParseFinishData>(m_book->book());
        m_builder = std::make_unique<ParagraphBuilder>(m_results.get(), QString::fromStdString(m_book->cacheFolder()));
        m_service->attachBook(m_results.get(), m_builder.get());
        m_layout = std::make_unique<TextPageService>(m_service.get());
    }

    void TearDown() override
    {
        m_service->getTextPagePair()->clear();
        m_layout.reset();
        m_service->attachBook(nullptr, nullptr);
        m_builder.reset();
        m_results.reset();
        m_book.reset();
        m_service.reset();
    }

    PageAddress address(int32_t globalPage)
    {
        PageAddress page;
        if (globalPage <= m_results->getTotalPageCount()) {
            m_results->getPageAddressByPageIndex(globalPage, &page);
        }
        return page;
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FixedWidthReadService> m_service;
    std::unique_ptr<PaginatedBook> m_book;
    std::unique_ptr<QTBookParseFinishData> m_results;
    std::unique_ptr<ParagraphBuilder> m_builder;
    std::unique_ptr<TextPageService> m_layout;
};

TEST_P(TextPageServiceWholeBookTest, PagesShowEveryParagraphOnceInOrder)
{
    QString expected;
    for (int32_t block = 0; block < m_results->getHtmlFileCount(); ++block) {
        for (int32_t index = 0; index < m_results->getParagraphCount(block); ++index) {
            TextParagraphService* paragraph = m_service->getTextParagraphService(Position(block, index, 0));
            ASSERT_NE(paragraph, nullptr);
            expected += nonBlank(paragraph->getText());
        }
        m_service->clearParagraphCache();
    }
    ASSERT_FALSE(expected.isEmpty());

    const int32_t mode = GetParam().pageMode;
    const int32_t pages = m_results->getTotalPageCount();
    ASSERT_GT(pages, 2);
    TextPagePair& spread = *m_service->getTextPagePair();
    PageIndexRecord& record = *m_service->getPageIndexRecord();
    QString laidOut;
    for (int32_t page = 1; page <= pages; page += mode) {
        record.setFirstPage(address(page));
        record.setSecondPage(address(page + 1));
        record.setThirdPage(address(page + 2));
        spread.clear();
        const bool prepared = mode == 1 ? m_layout->prepareSinglePage(&spread) : m_layout->prepareDoublePage(&spread);
        ASSERT_TRUE(prepared) << "page " << page;
        // A page that failed is cleared, which leaves its start invalid.
        ASSERT_FALSE(spread.leftPage.startPosition.isInvalid()) << "page " << page;
        const QString left = pageText(spread.leftPage);
        if (GetParam().oneLine != 0) {
            ASSERT_FALSE(left.isEmpty()) << "page " << page << " is blank";
        }
        laidOut += left;
        if (mode == 2 && page < pages) {
            ASSERT_FALSE(spread.rightPage.startPosition.isInvalid()) << "page " << page + 1;
            laidOut += pageText(spread.rightPage);
        }
        spread.clear();
        if (GetParam().oneLine == 0) {
            m_service->clearParagraphCache(); // (one paragraph is decoded once)
        }
    }
    expectSameText(expected, laidOut);
}

INSTANTIATE_TEST_SUITE_P(Books, TextPageServiceWholeBookTest,
                         ::testing::Values(WholeBookCase {"epub/wasteland.epub", 1},
                                           WholeBookCase {"epub/wasteland.epub", 2},
                                           WholeBookCase {"epub/childrens-literature.epub", 1},
                                           WholeBookCase {"epub/childrens-literature.epub", 2},
                                           WholeBookCase {"txt/sanguo-utf8.txt", 1},
                                           WholeBookCase {"txt/sanguo-utf8.txt", 2},
                                           WholeBookCase {"txt/moby-dick.txt", 1, 160000}),
                         [](const ::testing::TestParamInfo<WholeBookCase>& info) {
                             std::string name = info.param.book;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name + (info.param.oneLine != 0 ? "_oneLine" : "")
                                 + (info.param.pageMode == 1 ? "_onePage" : "_spreads");
                         });

} // namespace
