/*
 * Tests the hint window: a frameless, translucent dialog built once per service and owned by the
 * given parent, shown with its text ten pixels above a requested point, then faded and closed.
 * Each test drives the service through showHint and reads the dialog and label back.
 */
#include "qtreader/common/src/ui/HintService.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(HintServiceTest, HintWindowIsBuiltOnceAndHidden)
{
    QWidget parent;
    HintService hints(&parent);
    QDialog* dialog = hints.getHintDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), &parent);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(dialog->maximumHeight(), 40);
    EXPECT_EQ(dialog->minimumHeight(), 40);
    EXPECT_EQ(hints.getHintLabel()->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

TEST(HintServiceTest, HintSitsTenPixelsAboveThePointAndFadesOut)
{
    QWidget parent;
    HintService hints(&parent);
    QDialog* dialog = hints.getHintDialog();
    hints.showHint(QStringLiteral("Saved"), QPoint(100, 200), 5000);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog's top-left is the requested point raised by ten, so 200 becomes 190.
    EXPECT_EQ(dialog->pos(), QPoint(100, 190));
    EXPECT_EQ(hints.getHintLabel()->text(), QStringLiteral("Saved"));
    EXPECT_DOUBLE_EQ(dialog->windowOpacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([dialog]() { return dialog->windowOpacity() < 1.0; }, 10000));

    // A short hint closes the window when its fade ends.
    hints.showHint(QStringLiteral("Copied"), QPoint(30, 40), 30);
    EXPECT_EQ(dialog->pos(), QPoint(30, 30));
    EXPECT_EQ(hints.getHintLabel()->text(), QStringLiteral("Copied"));
    // A 30 ms hint fades quickly, so the dialog hides within the wait and ends below half opacity.
    ASSERT_TRUE(QTest::qWaitFor([dialog]() { return !dialog->isVisible(); }, 10000));
    EXPECT_LT(dialog->windowOpacity(), 0.5);
}

TEST(HintServiceTest, HintWithoutParentIsItsOwnWindow)
{
    HintService hints(nullptr);
    hints.showHint(QStringLiteral("Hello"), QPoint(10, 20));
    // With no parent the same offset holds: 20 becomes 10.
    EXPECT_EQ(hints.getHintDialog()->pos(), QPoint(10, 10));
}

} // namespace
