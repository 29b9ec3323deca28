/*
 * Drives the reader's small widgets with synthetic events and checks what they emit. Signal spies
 * record each emission, and the tests read arguments by position: label and widget signals carry
 * the name field and the numeric id, but not always in the same order. The popup menu and line
 * edit tests show real windows and wait for them, because placement and focus only take effect on
 * a shown, active window.
 */
#include "qtreader/common/src/ui/LabelWidget.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/LineEdit.h"
#include "qtreader/common/src/ui/PopupMenu.h"
#include "qtreader/common/src/ui/Widget.h"

namespace {

TEST(LabelWidgetTest, RowSignalsCarryNameAndId)
{
    // The constructor argument is the id that the row signals report; name is a plain field set
    // afterwards.
    LabelWidget label(42);
    label.name = QStringLiteral("catalog");
    label.resize(50, 20);
    QSignalSpy enters(&label, &LabelWidget::enter);
    QSignalSpy presses(&label, &LabelWidget::mousePress);
    QSignalSpy doubles(&label, &LabelWidget::doubleClick);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    ASSERT_EQ(enters.count(), 1);
    EXPECT_EQ(enters.at(0).at(0).toString(), QStringLiteral("catalog"));
    EXPECT_EQ(enters.at(0).at(1).toLongLong(), 42);

    // For a press only the second argument, the id, is checked.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(1).toLongLong(), 42);

    QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(doubles.count(), 1);
    // The double click carries no name: the id comes first.
    EXPECT_EQ(doubles.at(0).at(0).toLongLong(), 42);
}

TEST(LabelWidgetTest, WidgetSignalsAndMenu)
{
    Widget widget(7, nullptr);
    widget.name = QStringLiteral("note");
    widget.resize(50, 20);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_StyledBackground));
    // The menu exists from construction and is a QObject child of the widget, so the widget's
    // destruction also deletes it.
    ASSERT_NE(widget.menu, nullptr);
    EXPECT_EQ(widget.menu->parent(), &widget);
    widget.setMenuStyleSheet(QStringLiteral("QMenu { color: red; }"));
    EXPECT_EQ(widget.menu->styleSheet(), QStringLiteral("QMenu { color: red; }"));

    QSignalSpy doubles(&widget, &Widget::doubleClick);
    QSignalSpy leaves(&widget, &Widget::leave);
    QTest::mouseDClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toString(), QStringLiteral("note"));
    EXPECT_EQ(doubles.at(0).at(1).toLongLong(), 7);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    EXPECT_EQ(leaves.count(), 1);

    // A default-constructed widget has id 0 and still gets the styled background attribute.
    Widget plain;
    EXPECT_EQ(plain.id, 0);
    EXPECT_TRUE(plain.testAttribute(Qt::WA_StyledBackground));
}

TEST(LabelWidgetTest, PopupMenuOpensBesideItsAnchor)
{
    QWidget anchor;
    anchor.resize(120, 30);
    PopupMenu menu(&anchor);
    menu.addAction(QStringLiteral("Rename"));
    // Asked to pop up at (300, 100) beside an anchor 120 wide, the menu opens at x 400 with y
    // unchanged; its position is read only once the window is exposed.
    menu.popup(QPoint(300, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.pos().x(), 400);
    EXPECT_EQ(menu.pos().y(), 100);
    menu.close();
}

TEST(LabelWidgetTest, LineEditReportsPressesAndFocus)
{
    QWidget window;
    auto* edit = new LineEdit(&window);
    auto* other = new LineEdit(&window);
    other->move(0, 40);
    edit->setText(QStringLiteral("abcdef"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(edit->hasMouseTracking());

    QSignalSpy presses(edit, &LineEdit::mousePress);
    QSignalSpy focusIns(edit, &LineEdit::focusIn);
    QSignalSpy focusOuts(edit, &LineEdit::focusOut);
    // The cursor is placed at the end, 6, so a press at x 3 handled by the base class would move
    // it near the start.
    edit->setCursorPosition(6);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_EQ(presses.count(), 1);
    // The line edit's own press handling does not run: the cursor stays.
    EXPECT_EQ(edit->cursorPosition(), 6);

    other->setFocus();
    // Focusing other first may already take focus from edit; clearing drops that emission so only
    // the focus change below is counted.
    focusOuts.clear();
    edit->setFocus();
    EXPECT_EQ(focusIns.count(), 1);
    other->setFocus();
    EXPECT_EQ(focusOuts.count(), 1);
}

} // namespace
