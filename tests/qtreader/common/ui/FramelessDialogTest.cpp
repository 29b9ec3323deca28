/*
 * Tests FramelessDialog, which builds a frameless, translucent QDialog from a layout, a
 * style-sheet body, an optional fixed size and the bottom of a drag band, and whose exec() reports
 * whether the dialog was accepted. It also runs the GIF loading animation modally and checks that
 * FontDialog signals font changes. Each blocking call is ended by a zero-delay single-shot timer
 * queued just before it, which fires inside the modal event loop. Tests that move or show windows
 * depend on the QApplication that the test runner provides.
 */
#include "qtreader/common/src/ui/FramelessDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/FontDialog.h"
#include "qtreader/common/src/ui/GIFAnimation.h"
#include "qtreader/common/src/ui/UiResources.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

namespace {

QVBoxLayout* layoutWithLabel(const QString& text)
{
    // The label's fixed 150x60 size gives the dialog a lower bound for its size when it sizes
    // itself from the layout.
    auto* layout = new QVBoxLayout();
    auto* label = new QLabel(text);
    label->setFixedSize(150, 60);
    layout->addWidget(label);
    return layout;
}

TEST(FramelessDialogTest, ExecIsFalseWhenClosedAndTrueWhenAccepted)
{
    FramelessDialog closed;
    // The third argument is an optional fixed size (none here) and the fifth, 40, is where the
    // drag band ends, as the drag test shows.
    closed.create(layoutWithLabel("a"), QStringLiteral("{ background: #FFFFFF; }"), nullptr, false, 40, false);
    // Using the dialog as the context object ties the timer to it; close() rejects, so exec()
    // returns false.
    QTimer::singleShot(0, closed.dialog, [&closed]() { closed.dialog->close(); });
    EXPECT_FALSE(closed.exec());

    FramelessDialog accepted;
    accepted.create(layoutWithLabel("b"), QStringLiteral("{ background: #FFFFFF; }"), nullptr, false, 40, false);
    QTimer::singleShot(0, accepted.dialog, [&accepted]() { accepted.dialog->accept(); });
    EXPECT_TRUE(accepted.exec());

    FramelessDialog empty;
    // exec() on a wrapper whose create() was never called returns false.
    EXPECT_FALSE(empty.exec());
}

TEST(FramelessDialogTest, DialogIsFramelessTranslucentAndStyledWithoutASelector)
{
    FramelessDialog dialog;
    dialog.create(layoutWithLabel("c"), QStringLiteral("{ border-radius:5px; background: #F8F9F9; } "), nullptr, true,
                  40, false);
    ASSERT_NE(dialog.dialog, nullptr);
    EXPECT_EQ(dialog.dialog->parent(), nullptr);
    EXPECT_TRUE(dialog.dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.dialog->testAttribute(Qt::WA_TranslucentBackground));
    // The given body is prefixed with " QDialog " to make the selector.
    EXPECT_EQ(dialog.dialog->styleSheet(), QStringLiteral(" QDialog { border-radius:5px; background: #F8F9F9; } "));
    // Without a fixed size the dialog sizes itself from its layout.
    dialog.dialog->adjustSize();
    EXPECT_GE(dialog.dialog->width(), 150);
    EXPECT_GE(dialog.dialog->height(), 60);
    // Without a size argument the maximum width stays unlimited.
    EXPECT_EQ(dialog.dialog->maximumWidth(), QWIDGETSIZE_MAX);

    FramelessDialog fixed;
    const QSize size(320, 240);
    // A size pointer fixes both the minimum and the maximum to that size.
    fixed.create(layoutWithLabel("d"), QStringLiteral("{ }"), &size, false, 40, false);
    EXPECT_EQ(fixed.dialog->minimumSize(), size);
    EXPECT_EQ(fixed.dialog->maximumSize(), size);
}

TEST(FramelessDialogTest, DraggedByTheBandFromThreeToTheGivenBottom)
{
    FramelessDialog dialog;
    dialog.create(layoutWithLabel("e"), QStringLiteral("{ }"), nullptr, true, 40, false);
    ASSERT_NE(dialog.windowService, nullptr);
    dialog.dialog->move(100, 100);
    // Presses at y 10 and 39 start a drag, while 2 and 40 do not, so the band's given bottom is
    // excluded; each release ends any drag before the next row is tried.
    for (const auto& [y, drags] : {std::pair<int, bool> {2, false}, {10, true}, {39, true}, {40, false}}) {
        SCOPED_TRACE(y);
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(20, y), dialog.dialog->mapToGlobal(QPoint(20, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.dialog, &press);
        EXPECT_EQ(dialog.windowService->isDragging(), drags);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(20, y), dialog.dialog->mapToGlobal(QPoint(20, y)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.dialog, &release);
    }
}

TEST(FramelessDialogTest, GifAnimationRunsModallyUntilStopped)
{
    // Registers the resources that hold the GIF, so the resource path can be loaded.
    initCommonUiResources();
    GIFAnimation animation(QStringLiteral(":/newbookshelf/newbookshelf/loading.gif"));
    EXPECT_TRUE(animation.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(animation.autoFillBackground());
    ASSERT_TRUE(animation.getMovie()->isValid());
    EXPECT_EQ(animation.getMovie()->frameCount(), 8);
    bool runningWhileShown = false;
    // Runs inside the modal loop that start() enters; stop() halts the movie and ends the loop
    // with Accepted.
    QTimer::singleShot(0, &animation, [&]() {
        runningWhileShown = animation.isVisible() && animation.getMovie()->state() == QMovie::Running;
        animation.stop();
    });
    animation.start();
    EXPECT_TRUE(runningWhileShown);
    EXPECT_EQ(animation.getMovie()->state(), QMovie::NotRunning);
    EXPECT_EQ(animation.result(), QDialog::Accepted);
}

TEST(FramelessDialogTest, FontDialogReportsTheSelectedFontOnFontChange)
{
    FontDialog dialog;
    QSignalSpy changes(&dialog, &FontDialog::fontChange);
    QFont font = dialog.font();
    font.setPointSize(font.pointSize() + 5);
    // Setting the dialog's font emits fontChange exactly once, carrying the dialog's current font.
    dialog.setFont(font);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QFont>(), dialog.currentFont());
}

} // namespace
