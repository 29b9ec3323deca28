/*
 * Checks that BookModelService still parses after a cancel. Each case cancels, confirms the
 * service reports itself over, then starts a parse from a different kind of start point. It
 * expects a zero result, the over flag cleared, and pages in the book model shared under the
 * book's id. SetUp writes a two-chapter text book into a temporary folder and installs the fixture
 * book service. It then prepares the service with init, initParseInfo and initParseComponent, in
 * that order. TearDown clears and destroys the service while the fixture service is still
 * installed, then drops the shared book model.
 */
#include "engine/formats/book/BookModelService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/Position.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/FixtureBookService.h"
#include "tests/support/ParseProbeClientService.h"
#include "tests/support/TestFiles.h"

namespace {

class BookModelServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_client = ParseProbeClientService::makeSmallPage(m_folder.path() + "/cache/");
        m_book.bookId = "book-model-service-test";
        m_book.bookPath = FixtureBookService::writeBook(
            m_folder, {FixtureBookService::chapter({"first chapter"}), FixtureBookService::chapter({"second"})});
        m_book.bookType = BookInfo::kTxtBook;
        FixtureBookService::install();
        // The service keeps the addresses of m_book, m_client and m_error; parse failures are
        // written to m_error, which the cases print when a parse returns non-zero.
        m_service = std::make_unique<BookModelService>(&m_book, "", m_client.get(), PlatformType::Mac, &m_error, false);
        std::string error;
        ASSERT_TRUE(m_service->init(&error)) << error;
        ASSERT_EQ(m_service->initParseInfo(), 0);
        m_service->initParseComponent();
    }

    void TearDown() override
    {
        m_service->clear();
        m_service.reset();
        FixtureBookService::uninstall();
        clearBookModel(m_book);
    }

    // Members are destroyed in reverse order, so m_service goes before m_client, m_error and
    // m_book, which it points to.
    TempFolder m_folder;
    BookInfo m_book;
    std::string m_error;
    std::unique_ptr<ParseProbeClientService> m_client;
    std::unique_ptr<BookModelService> m_service;
};

// A cancel stops the parse it was meant for, not every later one: a parse started through the book model
// service clears the cancel flag of earlier cancels, from a position and to an address alike.
TEST_F(BookModelServiceTest, OneCancelDoesNotFailEveryLaterParse)
{
    struct Case
    {
        const char* name;
        std::function<int32_t()> parse;
    };
    // Position(1, 0, 0) is the second chapter's start, folded by getCurrentNumber into the int64_t
    // key that the numeric startParse overload takes; the string overload starts from an address
    // instead.
    const Case cases[] = {
        {"from the beginning", [this]() { return m_service->startParse(int64_t {0}); }},
        {"from the middle", [this]() { return m_service->startParse(Position(1, 0, 0).getCurrentNumber()); }},
        {"to an address", [this]() { return m_service->startParse(std::string("ch1.xhtml")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case cancels first, so each parse starts with the cancel flag set; isOver being
        // true shows the cancel took hold.
        m_service->cancelReadModel();
        EXPECT_TRUE(m_service->isOver());
        EXPECT_EQ(c.parse(), 0) << m_error;
        EXPECT_FALSE(m_service->isOver());
        // A positive page count shows the parse built pages rather than only returning zero.
        EXPECT_GT(getBookModel(m_book)->getPageCount(), 0);
    }
}

} // namespace
