// The reading area's pointer, wheel, resize and page-button rules.
#include "qtreader/src/page/ReaderInputService.h"

#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/support/TestFiles.h"

namespace {

// Each test gets a ConfigCoreService backed by an INI file in its own temporary folder, and an
// Actions set that records every call as text in m_calls.
class ReaderInputServiceTest : public ::testing::Test
{
protected:
    // Members initialize in declaration order (m_folder, m_settings, m_config), so the folder
    // exists before the settings file path is taken from it.
    ReaderInputServiceTest()
        : m_settings(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")), QSettings::IniFormat)
        , m_config(QStringLiteral("7"), &m_settings)
    {
        // The values are set after load. Upper and lower margin 40: the bookmark band is y from 0
        // to 39. Area 500 x 700: in two-page mode, x up to 500 is the left page.
        m_config.load();
        m_config.setUpDownSpace(40);
        m_config.setReaderAreaSize(QSize(500, 700));
        m_config.setIsShowBookMarkHelp(true);
    }

    // interactionOn reads m_interaction when it is called, so a test may change the flag before
    // building the service. Point actions log as "name(x,y)".
    ReaderInputService::Actions recording()
    {
        ReaderInputService::Actions actions;
        actions.interactionOn = [this]() { return m_interaction; };
        const auto point = [this](const char* name) {
            return
                [this, name](int32_t x, int32_t y) { m_calls << QStringLiteral("%1(%2,%3)").arg(name).arg(x).arg(y); };
        };
        actions.press = point("press");
        actions.move = point("move");
        actions.click = point("click");
        actions.finishSelection = point("finishSelection");
        actions.doubleClick = point("doubleClick");
        actions.rightClick = point("rightClick");
        actions.previousPage = [this]() { m_calls << QStringLiteral("previousPage"); };
        actions.nextPage = [this]() { m_calls << QStringLiteral("nextPage"); };
        actions.toggleBookMark = [this](int page) { m_calls << QStringLiteral("toggleBookMark(%1)").arg(page); };
        return actions;
    }

    TempFolder m_folder;
    QSettings m_settings;
    ConfigCoreService m_config;
    bool m_interaction = true;
    QStringList m_calls;
};

// A delta of 20 or more in size turns a page: positive means previousPage, negative means
// nextPage. Steps of 15 and -19 turn nothing.
TEST_F(ReaderInputServiceTest, WheelStepsTurnPagesOnlyFromTwentyEighths)
{
    const struct
    {
        int delta;
        const char* expected;
    } kCases[] = {
        {120, "previousPage"}, {-120, "nextPage"}, {20, "previousPage"}, {-20, "nextPage"}, {15, ""}, {-19, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.delta);
        m_calls.clear();
        // A fresh service per case, so nothing carries over from one delta to the next.
        ReaderInputService input(recording(), &m_config);
        input.wheelBy(c.delta);
        EXPECT_EQ(m_calls.join(QLatin1Char(' ')), QString::fromLatin1(c.expected));
    }
}

// A release within 5 px of the press on both axes is a click. 6 px away on either axis, as with
// (106,100) or (100,94), ends a selection.
TEST_F(ReaderInputServiceTest, AReleaseNearThePressIsAClickFartherTheEndOfASelection)
{
    const struct
    {
        QPoint release;
        const char* expected;
    } kCases[] = {
        {QPoint(105, 95), "press(100,100) click(105,95)"},
        {QPoint(100, 100), "press(100,100) click(100,100)"},
        {QPoint(106, 100), "press(100,100) finishSelection(106,100)"},
        {QPoint(100, 94), "press(100,100) finishSelection(100,94)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        m_calls.clear();
        ReaderInputService input(recording(), &m_config);
        input.pressAt(Qt::LeftButton, QPoint(100, 100));
        input.releaseAt(Qt::LeftButton, c.release);
        EXPECT_EQ(m_calls.join(QLatin1Char(' ')), QString::fromLatin1(c.expected));
    }
}

// Only the release right after doubleClickAt is dropped. The following press and release at
// (52,61), within 5 px, gives an ordinary click.
TEST_F(ReaderInputServiceTest, ADoubleClickSwallowsTheNextReleaseOnly)
{
    ReaderInputService input(recording(), &m_config);
    input.pressAt(Qt::LeftButton, QPoint(50, 60));
    input.doubleClickAt(QPoint(50, 60));
    input.releaseAt(Qt::LeftButton, QPoint(50, 60));
    input.pressAt(Qt::LeftButton, QPoint(50, 60));
    input.releaseAt(Qt::LeftButton, QPoint(52, 61));

    EXPECT_EQ(m_calls, QStringList({"press(50,60)", "doubleClick(50,60)", "press(50,60)", "click(52,61)"}));
}

// With interaction off, presses, right presses, moves, wheel steps and releases reach no action;
// only the double click does.
TEST_F(ReaderInputServiceTest, WithInteractionOffOnlyDoubleClicksGetThrough)
{
    m_interaction = false;
    ReaderInputService input(recording(), &m_config);
    input.pressAt(Qt::LeftButton, QPoint(10, 100));
    input.pressAt(Qt::RightButton, QPoint(10, 100));
    input.moveTo(QPoint(200, 200));
    input.wheelBy(-120);
    input.releaseAt(Qt::LeftButton, QPoint(10, 100));
    input.doubleClickAt(QPoint(10, 100));

    EXPECT_EQ(m_calls, QStringList({"doubleClick(10,100)"}));
}

// Moves before a press and after the release pass straight through. While the button is down,
// (104,105) is within 5 px of the press and is dropped. The first farther move, (106,100), is
// preceded by a move at the press point.
TEST_F(ReaderInputServiceTest, SmallMovesNearThePressAreIgnoredAndADragStartsAtThePress)
{
    ReaderInputService input(recording(), &m_config);
    input.moveTo(QPoint(300, 300)); // hovering before any press
    input.pressAt(Qt::LeftButton, QPoint(100, 100));
    input.moveTo(QPoint(104, 105));
    input.moveTo(QPoint(106, 100));
    input.moveTo(QPoint(140, 100));
    input.releaseAt(Qt::LeftButton, QPoint(140, 100));
    input.moveTo(QPoint(200, 100)); // hovering after the release

    // The first move that counts reaches the reading core at the press point first: a selection is anchored
    // where the button went down, not a few letters later.
    EXPECT_EQ(m_calls,
              QStringList({"move(300,300)", "press(100,100)", "move(100,100)", "move(106,100)", "move(140,100)",
                           "finishSelection(140,100)", "move(200,100)"}));
}

// A right press in the top 40 px band toggles a bookmark and clears the help flag. In one-page
// mode the page is always 1, even at x 900. In two-page mode x 500 gives 1 and x 501 gives 0.
// Elsewhere, including y -1, the press is a plain rightClick and the flag stays set.
TEST_F(ReaderInputServiceTest, ARightClickInTheTopMarginTogglesThePagesBookmark)
{
    const struct
    {
        const char* name;
        int pageNum;
        QPoint point;
        const char* expected;
        bool helpShown;
    } kCases[] = {
        {"one page: always the left page", 1, QPoint(900, 10), "toggleBookMark(1)", false},
        {"two pages, over the left page", 2, QPoint(500, 10), "toggleBookMark(1)", false},
        {"two pages, right of the page width", 2, QPoint(501, 10), "toggleBookMark(0)", false},
        {"below the margin: the picture or menu click", 2, QPoint(501, 40), "rightClick(501,40)", true},
        {"above the widget", 1, QPoint(20, -1), "rightClick(20,-1)", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_calls.clear();
        // The flag is set again for each case, because a toggle clears it.
        m_config.setIsShowBookMarkHelp(true);
        m_config.setPageNum(c.pageNum);
        ReaderInputService input(recording(), &m_config);
        input.pressAt(Qt::RightButton, c.point);
        EXPECT_EQ(m_calls.join(QLatin1Char(' ')), QString::fromLatin1(c.expected));
        EXPECT_EQ(m_config.getIsShowBookMarkHelp(), c.helpShown);
    }
}

// The area was laid out at 500 x 700 per page. Below 600 px wide the mode is 1 whatever pageNum
// says; from 600 it follows pageNum. A size within 1 px of the laid-out one (1000 x 700 for two
// pages) never relays out. Other changes relay out off "MAC" only when the flag is set, and then
// clear it. On "MAC" they relay out without the flag and leave it.
TEST_F(ReaderInputServiceTest, ResizeDecidesThePageModeAndWhetherTheBookIsLaidOutAgain)
{
    ReadAreaConfig area;
    area.screenWidth = 500;
    area.screenHeight = 700;
    const struct
    {
        const char* name;
        QSize size;
        int pageNum;
        const char* system;
        bool flag;
        int pageMode;
        bool relayout;
        bool clearFlag;
    } kCases[] = {
        {"599 px: one page whatever the setting", QSize(599, 700), 2, "UnKnow", true, 1, true, true},
        {"600 px: the setting's two pages", QSize(600, 700), 2, "UnKnow", true, 2, true, true},
        {"600 px, setting one page", QSize(600, 700), 1, "UnKnow", true, 1, true, true},
        {"1 px wider than laid out: no re-parse", QSize(1001, 700), 2, "UnKnow", true, 2, false, false},
        {"1 px on MAC: no re-parse either", QSize(1000, 701), 2, "MAC", false, 2, false, false},
        {"other systems without the flag: none", QSize(1200, 700), 2, "UnKnow", false, 2, false, false},
        {"other systems with the flag: one", QSize(1200, 700), 2, "UnKnow", true, 2, true, true},
        {"MAC: at once", QSize(1200, 700), 2, "MAC", false, 2, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ReaderInputService::ResizeDecision decision
            = ReaderInputService::decideResize(c.size, c.pageNum, area, QString::fromLatin1(c.system), c.flag);
        EXPECT_EQ(decision.pageMode, c.pageMode);
        EXPECT_EQ(decision.relayout, c.relayout);
        EXPECT_EQ(decision.clearFlag, c.clearFlag);
    }
}

// y 310 is (700 - 80) / 2, which centres both buttons vertically. The next button's left edge is
// 35 px from the widget's right edge.
TEST_F(ReaderInputServiceTest, PageButtonsSitAtBothEdgesCentred)
{
    const QSize widget(1000, 700);
    EXPECT_EQ(ReaderInputService::previousPageButtonRect(widget), QRect(0, 310, 40, 80));
    EXPECT_EQ(ReaderInputService::nextPageButtonRect(widget), QRect(965, 310, 40, 80));
}

} // namespace
