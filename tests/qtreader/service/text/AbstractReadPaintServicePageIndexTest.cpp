#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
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
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/bookservice/StressServiceImpl.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "qtreader/src/service/text/PagePaintService.h"
#include "qtreader/src/service/text/PageIndexRecord.h"
#include "qtreader/src/service/text/ReaderServiceFinal.h"
#include "qtreader/src/service/text/Stress.h"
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
        m_opened = std::make_unique<OpenedReadService>(m_folder, QSize(kPageWidth, kPageHeight), GetParam());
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

    // The shown spread as laid out: each page's ends, height and overlays, each line's areas with their places
    // and highlight marks, and whether the area map finds every area.
    std::string describeSpread()
    {
        const TextPagePair& pair = *reader().getTextPagePair();
        std::ostringstream out;
        std::size_t areas = 0;
        for (const TextPage* page : {&pair.leftPage, &pair.rightPage}) {
            out << "page " << page->startPosition.getCurrentNumber() << " to " << page->endPosition.getCurrentNumber()
                << " height " << page->usedHeight << " overlays " << page->stresses.size() << "\n";
            for (const QPointer<TextLine>& line : page->lines) {
                for (const QPointer<ElementArea>& area : line->textElementAreaList) {
                    out << area->getCurrentNumber() << "@" << area->left << "," << area->top << "," << area->right
                        << "," << area->bottom << (area->stressMark != 0 ? "*" : "") << " ";
                    out << (pair.findArea(*area) == area ? "" : "(unmapped) ");
                    ++areas;
                }
                out << "\n";
            }
        }
        out << areas << " areas, " << pair.areaMap.size() << " mapped";
        return out.str();
    }
    QImage paintSpread()
    {
        QImage image(kPageWidth * 2, kPageHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterService adapter(&painter);
        reader().paintPage(&adapter, GetParam());
        return image;
    }
    // What the reader does when it is idle after a paint.
    void idle()
    {
        while (reader().prepareSpreadAhead()) {
        }
    }
    int32_t spreadsLaidOut() { return reader().getPagePaintService()->spreadsLaidOutForTest(); }

    static constexpr int kParagraphs = 7;
    static constexpr int kPageWidth = 320;
    static constexpr int kPageHeight = 400;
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

// Through the whole book forward and back again, the reader idle after each turn, stepping back once at every
// spread: every turn shows a spread laid out ahead or the spread it left the turn before (each without a layout),
// and that spread is what a preparation of the same pages shows, overlays and highlight marks included, down to
// the pixels. A highlight on each spread is there when the spread is left; every other one is deleted before the
// turn back to it.
TEST_P(AbstractReadPaintServicePageIndexTest, TurnsShowTheSpreadsLaidOutAheadAsAPreparationWould)
{
    ASSERT_TRUE(reader().setPageIndex(PageAddress(0, 0)));
    reader().preparePageByPageIndex();
    int checked = 0;
    int highlights = 0;
    int32_t idleLayouts = 0; // of the last turn's idle step
    int32_t turnLayouts = 0; // of the last turn
    // One idle step and one turn; false when the turn did not move.
    const auto turn = [&](bool forward) {
        const int32_t before = spreadsLaidOut();
        idle();
        idleLayouts = spreadsLaidOut() - before;
        const Spread shown = spread();
        if (forward) {
            reader().nextPageAndPrepare();
        } else {
            reader().previousPageAndPrepare();
        }
        turnLayouts = spreadsLaidOut() - before - idleLayouts;
        return !(spread() == shown);
    };
    // The shown spread against a preparation of the same pages (which leaves the spread prepared).
    const auto check = [&](const char* what) {
        SCOPED_TRACE(::testing::Message() << what << spread());
        ++checked;
        const std::string shown = describeSpread();
        const QImage picture = paintSpread();
        reader().preparePageByPageIndex();
        EXPECT_EQ(describeSpread(), shown);
        EXPECT_TRUE(paintSpread() == picture);
    };
    for (const bool forward : {true, false}) {
        for (;;) {
            // A highlight a few words into the shown spread, past the control element a page may open with (not
            // where the walk the other way put one).
            const Position start = reader().getTextPagePair()->leftPage.startPosition;
            const int32_t into = forward ? 2 : 3;
            QPointer<Stress> highlight = new Stress;
            highlight->stressType = 3;
            highlight->startPosition = Position(start.getBlockIndex(), start.getParagraphIndex(),
                                                start.getElementIndex() + into);
            highlight->endPosition = Position(start.getBlockIndex(), start.getParagraphIndex(),
                                              start.getElementIndex() + into + 4);
            reader().getStressService()->addTextStress(highlight);
            reader().preparePageByPageIndex();
            if (turn(!forward)) {
                if (++highlights % 2 == 0) {
                    EXPECT_GE(reader().getStressService()->deleteStressFromMemory(highlight), 0);
                    delete highlight.data();
                }
                ASSERT_TRUE(turn(forward));
                // The spread left is kept for the turn back: only the spread ahead the other way is laid out.
                EXPECT_LE(idleLayouts, 1);
                EXPECT_EQ(turnLayouts, 0);
                check(forward ? "forward again to " : "back again to ");
            }
            if (!turn(forward)) {
                break;
            }
            EXPECT_EQ(turnLayouts, 0);
            check(forward ? "forward to " : "back to ");
        }
    }
    EXPECT_EQ(checked, GetParam() == 2 ? 28 : 56);
}

// A spread laid out ahead and then turned to after something changed: what the turn shows is what a preparation
// shows then. A highlight added meanwhile is found on it; other changes have it laid out again, by the turn, or by
// the idle step when the reader is idle again before the turn.
TEST_P(AbstractReadPaintServicePageIndexTest, ATurnAfterAChangeShowsTheChange)
{
    ConfigCoreService& config = m_opened->config();
    const int textSize = config.getTextSize();
    const QString fontName = config.getFontName();
    QPointer<Stress> highlight;
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool laidOutAgain;
    };
    const std::vector<Case> cases = {
        {"a highlight on the next spread",
         [&]() {
             if (!highlight.isNull()) {
                 return; // one is enough
             }
             Position start;
             reader().getParseFinishData()->getPageStartPosition(record().thirdPage.blockIndex >= 0
                                                                     ? record().thirdPage
                                                                     : record().secondPage,
                                                                 &start);
             // A few words in, past the control element a page may open with.
             highlight = new Stress;
             highlight->stressType = 3;
             highlight->startPosition = Position(start.getBlockIndex(), start.getParagraphIndex(),
                                                 start.getElementIndex() + 2);
             highlight->endPosition = Position(start.getBlockIndex(), start.getParagraphIndex(),
                                               start.getElementIndex() + 6);
             reader().getStressService()->addTextStress(highlight);
         },
         false},
        {"the text size", [&]() { config.setTextSize(textSize + 4); }, true},
        {"the font", [&]() { config.setFontName(QStringLiteral("DejaVu Sans Mono")); }, true},
        {"the paragraph cache emptied", [&]() { reader().clearParagraphCache(); }, true},
        {"the parse finished", [&]() { reader().setParseFinished(true); }, true},
    };
    for (const Case& c : cases) {
        for (const bool idleAgain : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (idleAgain ? ", idle again" : ""));
            ASSERT_TRUE(reader().setPageIndex(PageAddress(1, 0)));
            reader().preparePageByPageIndex();
            idle();
            c.change();
            if (idleAgain) {
                idle();
            }
            const int32_t laidOut = spreadsLaidOut();
            reader().nextPageAndPrepare();
            EXPECT_EQ(spreadsLaidOut(), laidOut + (c.laidOutAgain && !idleAgain ? 1 : 0));
            const std::string shown = describeSpread();
            const QImage picture = paintSpread();
            reader().preparePageByPageIndex();
            EXPECT_EQ(describeSpread(), shown);
            EXPECT_TRUE(paintSpread() == picture);
            config.setTextSize(textSize);
            config.setFontName(fontName);
        }
    }
    ASSERT_FALSE(highlight.isNull());
    EXPECT_FALSE(reader().getStressStartArea(highlight).isNull()) << "the highlight was not on the spread";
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
