#include <memory>
#include <string>
#include <vector>

#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BlockPageMap.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/TextPagePair.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/qtreader/common/service/MessageCapture.h"
#include "tests/qtreader/service/text/OpenedReadService.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr PageAddress kNone;

// The record as (first, second, third).
struct Spread
{
    PageAddress first;
    PageAddress second;
    PageAddress third;
};

bool operator==(const Spread& a, const Spread& b)
{
    return a.first == b.first && a.second == b.second && a.third == b.third;
}

std::ostream& operator<<(std::ostream& out, const PageAddress& page)
{
    return out << "(" << page.blockIndex << ", " << page.pageIndex << ")";
}

std::ostream& operator<<(std::ostream& out, const Spread& spread)
{
    return out << spread.first << " " << spread.second << " " << spread.third;
}

// A three-chapter book whose chapters (blocks 0 to 2) take several small pages each; the last one five.
class AbstractReadPaintServicePageIndexTest : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(320, 400), GetParam());
        ASSERT_TRUE(m_opened->open(writeEpub(m_folder, "small.epub", smallBook(kParagraphs))));
        ASSERT_EQ(m_opened->pagesOfBlock(2), 5);
    }

    AbstractReadPaintService& reader() { return m_opened->reader(); }
    PageIndexRecord& record() { return *reader().getPageIndexRecord(); }
    Spread spread() { return {record().firstPage, record().secondPage, record().thirdPage}; }
    void setSpread(const Spread& spread)
    {
        record().firstPage = spread.first;
        record().secondPage = spread.second;
        record().thirdPage = spread.third;
    }
    PageAddress last() { return m_opened->address(reader().getParseFinishData()->getTotalPageCount()); }

    static constexpr int kParagraphs = 7;
    TempFolder m_folder;
    std::unique_ptr<OpenedReadService> m_opened;
};

TEST_P(AbstractReadPaintServicePageIndexTest, ANewServiceShowsNothingAndCannotMove)
{
    EXPECT_EQ(spread(), (Spread {kNone, kNone, kNone}));
    EXPECT_FALSE(reader().handleNextPageIndex());
    EXPECT_FALSE(reader().handlePreviousPageIndex());
    EXPECT_FALSE(reader().setPageIndex(kNone));
    EXPECT_EQ(spread(), (Spread {kNone, kNone, kNone}));
}

TEST_P(AbstractReadPaintServicePageIndexTest, StepsMoveTheSpreadForwardAndBack)
{
    enum class Step { Set, Next, Previous };
    struct Case
    {
        const char* name;
        int32_t mode;
        Spread before;
        Step step;
        PageAddress setTo; // for Step::Set
        bool result;
        Spread after;
    };
    const PageAddress end = last();
    ASSERT_EQ(end, PageAddress(2, 4));
    const std::vector<Case> cases = {
        {"one page: set", 1, {kNone, kNone, kNone}, Step::Set, {2, 0}, true, {{2, 0}, {2, 1}, kNone}},
        {"one page: next", 1, {{2, 0}, {2, 1}, kNone}, Step::Next, {}, true, {{2, 1}, {2, 2}, kNone}},
        {"one page: the last page has no second", 1, {kNone, kNone, kNone}, Step::Set, end, true, {end, kNone, kNone}},
        {"one page: nothing after the last page", 1, {end, kNone, kNone}, Step::Next, {}, false, {end, kNone, kNone}},
        {"one page: previous across a block",
         1,
         {{2, 0}, {2, 1}, kNone},
         Step::Previous,
         {},
         true,
         {{1, 4}, {2, 0}, kNone}},
        {"one page: nothing before the first page",
         1,
         {{0, 0}, {0, 1}, kNone},
         Step::Previous,
         {},
         false,
         {{0, 0}, {0, 1}, kNone}},
        {"two pages: set", 2, {kNone, kNone, kNone}, Step::Set, {2, 0}, true, {{2, 0}, {2, 1}, {2, 2}}},
        {"two pages: next", 2, {{2, 0}, {2, 1}, {2, 2}}, Step::Next, {}, true, {{2, 2}, {2, 3}, {2, 4}}},
        {"two pages: the last page as left keeps the third",
         2,
         {{2, 2}, {2, 3}, {2, 4}},
         Step::Next,
         {},
         true,
         {end, kNone, end}},
        {"two pages: a step from the lone last page shows it again",
         2,
         {end, kNone, end},
         Step::Next,
         {},
         true,
         {end, kNone, end}},
        {"two pages: previous", 2, {{2, 2}, {2, 3}, {2, 4}}, Step::Previous, {}, true, {{2, 0}, {2, 1}, {2, 2}}},
        {"two pages: previous across a block",
         2,
         {{1, 0}, {1, 1}, {1, 2}},
         Step::Previous,
         {},
         true,
         {{0, 3}, {0, 4}, {1, 0}}},
        {"two pages: one page before the spread",
         2,
         {{0, 1}, {0, 2}, {0, 3}},
         Step::Previous,
         {},
         true,
         {{0, 0}, {0, 1}, {0, 2}}},
        {"two pages: nothing before the first page",
         2,
         {{0, 0}, {0, 1}, {0, 2}},
         Step::Previous,
         {},
         false,
         {{0, 0}, {0, 1}, {0, 2}}},
        {"an invalid page is not set", 2, {{2, 0}, {2, 1}, {2, 2}}, Step::Set, kNone, false, {{2, 0}, {2, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        if (c.mode != GetParam()) {
            continue;
        }
        SCOPED_TRACE(c.name);
        setSpread(c.before);
        bool result = false;
        switch (c.step) {
        case Step::Set:
            result = reader().setPageIndex(c.setTo);
            break;
        case Step::Next:
            result = reader().handleNextPageIndex();
            break;
        case Step::Previous:
            result = reader().handlePreviousPageIndex();
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(spread(), c.after);
    }
}

TEST_P(AbstractReadPaintServicePageIndexTest, TurnsPrepareTheNewSpreadAndAskForARepaint)
{
    ASSERT_TRUE(reader().setPageIndex(PageAddress(1, 0)));
    reader().setUserSelectedCatalog(true);
    reader().nextPageAndPrepare();
    const Spread forward = spread();
    EXPECT_EQ(forward.first, GetParam() == 2 ? PageAddress(1, 2) : PageAddress(1, 1));
    EXPECT_FALSE(reader().getTextPagePair()->leftPage.lines.empty());
    EXPECT_EQ(m_opened->handler().calls, QStringList {QStringLiteral("repaintReader")});

    reader().previousPageAndPrepare();
    EXPECT_EQ(record().firstPage, PageAddress(1, 0));
    EXPECT_EQ(m_opened->handler().calls.size(), 2);

    // A step that cannot be made prepares nothing and asks for nothing.
    ASSERT_TRUE(reader().setPageIndex(PageAddress(0, 0)));
    m_opened->handler().calls.clear();
    reader().previousPageAndPrepare();
    EXPECT_EQ(record().firstPage, PageAddress(0, 0));
    EXPECT_TRUE(m_opened->handler().calls.isEmpty());
}

TEST_P(AbstractReadPaintServicePageIndexTest, JumpsFindPagesByNumberAndByPositionWithoutRepainting)
{
    ParseFinishData* results = reader().getParseFinishData();
    const int32_t total = results->getTotalPageCount();
    ASSERT_EQ(total, 15);
    for (int32_t number = 1; number <= total; ++number) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(reader().entryPageByPageIndex(number));
        EXPECT_EQ(record().firstPage, m_opened->address(number));
        EXPECT_FALSE(reader().getTextPagePair()->leftPage.lines.empty());
    }
    EXPECT_TRUE(reader().entryPageByNumber(Position(2, 3, 5).getCurrentNumber()));
    PageAddress holding;
    results->getPageAddressByNumber(Position(2, 3, 5).getCurrentNumber(), &holding);
    EXPECT_EQ(holding.blockIndex, 2);
    EXPECT_EQ(record().firstPage, holding);
    EXPECT_TRUE(m_opened->handler().calls.isEmpty());

    const Spread before = spread();
    for (const int32_t missing : {total + 1, 0, -3}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(reader().entryPageByPageIndex(missing));
        EXPECT_EQ(spread(), before);
    }
    EXPECT_FALSE(reader().entryPageByNumber(Position(9, 0, 0).getCurrentNumber()));
    EXPECT_EQ(spread(), before);
}

TEST_P(AbstractReadPaintServicePageIndexTest, JumpsWaitForThePageCount)
{
    // A book the engine has not paginated: no page count yet.
    BookInfo unknown;
    unknown.bookId = "never-paginated";
    ReaderServiceFinal fresh(&unknown, QString::fromStdString(m_folder.path()), nullptr, &m_opened->handler(),
                             &m_opened->config(), nullptr, nullptr, false);
    MessageCapture log;
    EXPECT_FALSE(fresh.entryPageByPageIndex(1));
    EXPECT_FALSE(fresh.entryPageByNumber(0));
    EXPECT_EQ(log.messages().count(QStringLiteral("totalPageSize == 0")), 2);
    EXPECT_EQ(fresh.getPageIndexRecord()->firstPage, kNone);
}

TEST_P(AbstractReadPaintServicePageIndexTest, OnlyADebuggingServiceLogsItsStepsBack)
{
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        BookInfo book;
        book.bookId = "steps-back";
        ReaderServiceFinal service(&book, QString::fromStdString(m_folder.path()), nullptr, &m_opened->handler(),
                                   &m_opened->config(), nullptr, nullptr, debug);
        service.getPageIndexRecord()->firstPage = PageAddress(0, 0);
        MessageCapture log;
        EXPECT_FALSE(service.handlePreviousPageIndex());
        EXPECT_EQ(log.messages().contains(QStringLiteral(" It's arrived final !!")), debug);
    }
}

TEST_P(AbstractReadPaintServicePageIndexTest, AFailedStepBackChangesNothing)
{
    // A parse started in block 2 whose backward direction has not laid out the blocks before it yet.
    const std::shared_ptr<BookModel> model = getBookModel(m_opened->book());
    model->setBlockPageMap(0, std::make_shared<BlockPageMap>());
    model->setBlockPageMap(1, std::make_shared<BlockPageMap>());
    ASSERT_TRUE(reader().setPageIndex(PageAddress(2, 0)));
    const Spread before = spread();

    EXPECT_FALSE(reader().handlePreviousPageIndex());
    EXPECT_EQ(spread(), before);
    // So the next step forward still starts from the spread on screen.
    EXPECT_TRUE(reader().handleNextPageIndex());
    EXPECT_EQ(record().firstPage, GetParam() == 2 ? PageAddress(2, 2) : PageAddress(2, 1));
}

// Block 2 while pagination still lays it out and has published its first three pages: a page is laid out up to
// the start of the page after it, so no spread may end on the third, whose end is not known yet; once the block
// is complete it may.
TEST_P(AbstractReadPaintServicePageIndexTest, NoSpreadEndsOnThePageWhoseEndIsNotLaidOutYet)
{
    const std::shared_ptr<BookModel> model = getBookModel(m_opened->book());
    const std::shared_ptr<const BlockPageMap> complete = model->getBlockPageMap(2);
    auto part = std::make_shared<BlockPageMap>();
    part->pages.insert(complete->pages.begin(), complete->pages.find(3));
    part->pageCount = 3;
    part->complete = false;
    model->setBlockPageMap(2, part);
    const bool twoPages = GetParam() == 2;

    ASSERT_TRUE(reader().setPageIndex(PageAddress(2, 0)));
    const Spread first = spread();
    EXPECT_EQ(first.first, PageAddress(2, 0));
    // The spread after it would end on page 2 (two pages) or be page 2 (one page): refused until it has an end.
    EXPECT_EQ(reader().handleNextPageIndex(), !twoPages);
    if (!twoPages) {
        EXPECT_EQ(spread(), (Spread {{2, 1}, {2, 2}, kNone}));
        EXPECT_FALSE(reader().handleNextPageIndex());
        EXPECT_EQ(spread(), (Spread {{2, 1}, {2, 2}, kNone}));
    } else {
        EXPECT_EQ(spread(), first);
    }
    const Spread before = spread();
    EXPECT_FALSE(reader().setPageIndex(PageAddress(2, 2)));
    EXPECT_EQ(spread(), before);

    model->setBlockPageMap(2, complete);
    EXPECT_TRUE(reader().handleNextPageIndex());
    EXPECT_EQ(record().firstPage, PageAddress(2, 2));
}

INSTANTIATE_TEST_SUITE_P(PageModes, AbstractReadPaintServicePageIndexTest, ::testing::Values(1, 2));

} // namespace
