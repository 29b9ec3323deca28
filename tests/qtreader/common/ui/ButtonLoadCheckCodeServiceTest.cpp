/*
 * Tests a countdown service that disables a push button, shows the remaining seconds as its text
 * and restores a fixed text and the enabled state when the count reaches zero. The fixture
 * shortens the tick interval to 5 ms so a full countdown ends well inside the 20 s wait. Tests
 * either let the service's timer run or call the tick slot themselves to step the count.
 */
#include "qtreader/common/src/ui/ButtonLoadCheckCodeService.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records the button's texts as the countdown changes them.
class ButtonLoadCheckCodeServiceTest : public ::testing::Test
{
protected:
    // The button is declared before the service, so it is built first and already exists when its
    // address is handed over.
    ButtonLoadCheckCodeServiceTest()
        : service(&button)
    {
        // The button's size at start() becomes both its minimum and maximum size, so the tests
        // check for 90x24.
        button.resize(90, 24);
        service.setTickIntervalForTest(5);
    }

    // Waits until the button is enabled again.
    bool waitForEnd()
    {
        // qWaitFor keeps processing events, so the timer can fire; it returns false if the button
        // is still disabled after 20 s.
        return QTest::qWaitFor([this]() { return button.isEnabled(); }, 20000);
    }

    QPushButton button;
    ButtonLoadCheckCodeService service;
};

TEST_F(ButtonLoadCheckCodeServiceTest, ZeroOrNegativeCountsFrom120)
{
    // A count of 0 or below falls back to 120, and each run must end before the next start().
    for (int seconds : {0, -5}) {
        SCOPED_TRACE(seconds);
        service.start(seconds);
        EXPECT_EQ(service.getRemainingSeconds(), 120);
        EXPECT_EQ(button.text(), QStringLiteral("120"));
        EXPECT_FALSE(button.isEnabled());
        EXPECT_EQ(button.minimumSize(), QSize(90, 24));
        EXPECT_EQ(button.maximumSize(), QSize(90, 24));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(service.getRemainingSeconds(), 0);
        EXPECT_EQ(button.text(), QStringLiteral("loadInvitCode"));
    }
}

TEST_F(ButtonLoadCheckCodeServiceTest, CountsDownEverySecondThenReEnables)
{
    QStringList texts;
    // Connected after the service's own slot, so it sees the text each tick has set.
    auto* timer = service.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // Using the button as the context object disconnects this lambda when the button is destroyed.
    QObject::connect(timer, &QTimer::timeout, &button, [&]() { texts << button.text(); });
    service.start(3);
    EXPECT_EQ(button.text(), QStringLiteral("3"));
    ASSERT_TRUE(waitForEnd());
    // start(3) shows "3" at once; the three ticks then show 2, 1 and finally the idle text.
    EXPECT_EQ(texts, QStringList({"2", "1", "loadInvitCode"}));
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ButtonLoadCheckCodeServiceTest, OneSecondReEnablesAfterTheFirstTick)
{
    service.start(1);
    EXPECT_FALSE(button.isEnabled());
    // Calling the tick slot directly stands for one timer tick without waiting; with a count of 1
    // it ends the countdown.
    service.updateCheckCodeButtonText();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("loadInvitCode"));
}

TEST_F(ButtonLoadCheckCodeServiceTest, StartingAgainRestarts)
{
    // A 60 s interval keeps the timer from firing during the test, so only the direct call below
    // moves the count (10 to 9).
    service.setTickIntervalForTest(60000);
    service.start(10);
    service.updateCheckCodeButtonText();
    EXPECT_EQ(button.text(), QStringLiteral("9"));
    // A second start() resets the count to its own value instead of carrying on from 9.
    service.start(30);
    EXPECT_EQ(button.text(), QStringLiteral("30"));
    EXPECT_EQ(service.getRemainingSeconds(), 30);
}

TEST(ButtonLoadCheckCodeServiceDefaultTest, TicksEvery990Milliseconds)
{
    QPushButton button;
    ButtonLoadCheckCodeService service(&button);
    service.start(60);
    auto* timer = service.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 990);
    // The button passed to the constructor is not made the service's QObject parent.
    EXPECT_EQ(service.parent(), nullptr);
}

} // namespace
