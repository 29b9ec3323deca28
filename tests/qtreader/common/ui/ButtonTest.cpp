/*
 * Tests build each of the project's button widgets and inspect their children, layouts, style
 * sheets and signals. Factory functions are checked for the parent, size, text and tooltip they
 * give the button, and for the label they place inside it. Several constructors take a mode number
 * that selects the layout kind or the order of icon and text; the tests cover each shown mode,
 * including ones that build nothing. Widgets without a parent are owned by the test, on the stack
 * or through unique_ptr.
 */
#include "qtreader/common/src/ui/Button.h"

#include <memory>

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPair>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/ButtonIcon.h"
#include "qtreader/common/src/ui/ButtonIconText2.h"
#include "qtreader/common/src/ui/ButtonIconTextIcon.h"
#include "qtreader/common/src/ui/HBoxLayout.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"
#include "qtreader/common/src/ui/IconTextButton.h"
#include "qtreader/common/src/ui/SvgWidget.h"

namespace {

TEST(ButtonTest, ButtonReportsEnterAndLeaveAndOwnsItsMenu)
{
    QFont font;
    font.setPixelSize(17);
    Button button(QStringLiteral("Go"), font);
    EXPECT_EQ(button.text(), QStringLiteral("Go"));
    EXPECT_EQ(button.font().pixelSize(), 17);
    // The constructor creates an empty menu parented to the button, so it is deleted along with
    // the button.
    ASSERT_NE(button.menu, nullptr);
    EXPECT_EQ(button.menu->parent(), &button);
    EXPECT_TRUE(button.menu->actions().isEmpty());

    QSignalSpy enters(&button, &Button::enter);
    QSignalSpy leaves(&button, &Button::leave);
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the spies already hold one enter and one leave signal when
    // they are checked.
    QApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(leaves.count(), 1);
}

TEST(ButtonTest, FactoryFunctions)
{
    // A menu button is returned without a parent, so the unique_ptr owns it; its size is fixed to
    // the given size and it has no text.
    std::unique_ptr<Button> menuButton(createMenuButton(QSize(30, 20)));
    EXPECT_EQ(menuButton->parent(), nullptr);
    EXPECT_EQ(menuButton->minimumSize(), QSize(30, 20));
    EXPECT_EQ(menuButton->maximumSize(), QSize(30, 20));
    EXPECT_TRUE(menuButton->text().isEmpty());

    QWidget parent;
    // Parented to the local widget, which deletes it at the end of the test.
    Button* tool = createToolButton(QStringLiteral("Back"), QStringLiteral("Go back"), QSize(40, 22), &parent);
    EXPECT_EQ(tool->parent(), &parent);
    EXPECT_EQ(tool->text(), QStringLiteral("Back"));
    EXPECT_EQ(tool->toolTip(), QStringLiteral("Go back"));
    EXPECT_EQ(tool->maximumSize(), QSize(40, 22));

    // Only the pair is owned here: destroying a QPair of raw pointers leaves the button (owned by
    // parent) and the label (owned by the button) alone.
    std::unique_ptr<QPair<Button*, QLabel*>> pair(
        createIconLabelButton(QSize(24, 24), QStringLiteral("shelfButton"), QStringLiteral("Shelf"), &parent));
    Button* button = pair->first;
    QLabel* label = pair->second;
    EXPECT_EQ(button->parent(), &parent);
    EXPECT_EQ(button->objectName(), QStringLiteral("shelfButton"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Shelf"));
    EXPECT_EQ(button->styleSheet(), QStringLiteral("QPushButton { border : none;}"));
    EXPECT_EQ(label->parent(), button);
    EXPECT_EQ(label->maximumSize(), QSize(24, 24));
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(label->styleSheet(), QStringLiteral("QLabel { border : none;}"));
    ASSERT_NE(button->layout(), nullptr);
    // The label is the first item of a layout that the factory installs on the button.
    EXPECT_EQ(button->layout()->indexOf(label), 0);
}

TEST(ButtonTest, ButtonIconCentresItsIcon)
{
    ButtonIcon button(6);
    auto* layout = qobject_cast<QHBoxLayout*>(button.layout());
    ASSERT_NE(layout, nullptr);
    // The single argument becomes all four layout margins.
    EXPECT_EQ(layout->contentsMargins(), QMargins(6, 6, 6, 6));
    EXPECT_EQ(layout->count(), 3);
    // The icon is the middle one of the layout's three items.
    EXPECT_EQ(layout->indexOf(button.icon), 1);
}

TEST(ButtonTest, ButtonIconText2Modes)
{
    // The first argument is the grid's horizontal spacing and the third is the mode: 0 puts the
    // text in column 0 and the icon in column 1.
    ButtonIconText2 textFirst(7, 2, 0);
    textFirst.setText(QStringLiteral("Fonts"));
    EXPECT_EQ(textFirst.textButton->text(), QStringLiteral("Fonts"));
    EXPECT_EQ(textFirst.icon->getData().toInt(), 0);
    auto* grid = qobject_cast<QGridLayout*>(textFirst.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 7);
    EXPECT_EQ(grid->verticalSpacing(), 0);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(textFirst.textButton), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, 0);
    grid->getItemPosition(grid->indexOf(textFirst.icon), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, 1);

    // Mode 1 swaps the order, putting the icon in column 0.
    ButtonIconText2 iconFirst(7, 2, 1);
    grid = qobject_cast<QGridLayout*>(iconFirst.layout());
    grid->getItemPosition(grid->indexOf(iconFirst.icon), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, 0);

    ButtonIconText2 neither(7, 2, 5);
    // Mode 5 still gets a grid layout, but nothing is added to it.
    EXPECT_EQ(neither.layout()->count(), 0);
}

TEST(ButtonTest, ButtonIconTextIconKeepsItsLabelOutOfTheLayout)
{
    // The first argument becomes the spacing; only the two icons and one other item are laid out,
    // and the label is left without a parent.
    ButtonIconTextIcon button(3, 4);
    EXPECT_EQ(button.layout->count(), 3);
    EXPECT_EQ(button.layout->indexOf(button.leftIcon), 0);
    EXPECT_EQ(button.layout->indexOf(button.rightIcon), 2);
    EXPECT_EQ(button.layout->indexOf(button.label), -1);
    EXPECT_EQ(button.label->parent(), nullptr);
    EXPECT_EQ(button.layout->spacing(), 3);
}

TEST(ButtonTest, IconTextButtonModes)
{
    // The third argument picks the layout: 1 gives a horizontal box and 3 a vertical box, and both
    // icon and label get transparent backgrounds.
    IconTextButton horizontal(4, 2, 1);
    ASSERT_NE(horizontal.icon, nullptr);
    EXPECT_NE(qobject_cast<QHBoxLayout*>(horizontal.layout()), nullptr);
    EXPECT_EQ(horizontal.icon->styleSheet(), QStringLiteral("QWidget { background:transparent; }"));
    EXPECT_EQ(horizontal.label->styleSheet(), QStringLiteral("QLabel { background:transparent; }"));

    IconTextButton vertical(4, 2, 3);
    EXPECT_NE(qobject_cast<QVBoxLayout*>(vertical.layout()), nullptr);

    // Mode 2 builds nothing: no layout, no icon, no label and no child objects.
    IconTextButton empty(4, 2, 2);
    EXPECT_EQ(empty.layout(), nullptr);
    EXPECT_EQ(empty.icon, nullptr);
    EXPECT_EQ(empty.label, nullptr);
    EXPECT_TRUE(empty.children().isEmpty());
}

} // namespace
