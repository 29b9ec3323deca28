#include "qtreader/common/src/ui/SvgWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QSvgRenderer>
#include <QTest>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/ButtonIcon.h"
#include "qtreader/common/src/ui/IconSvgWidget.h"
#include "qtreader/common/src/ui/UiResources.h"

namespace {

const QString kNormal = QStringLiteral(":/newbookshelf/newbookshelf/windows_close_2.svg");
const QString kHover = QStringLiteral(":/newbookshelf/newbookshelf/windows_close_hover.svg");

void sendEnter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

class SvgWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { initCommonUiResources(); }
};

struct ReleaseCase
{
    QPoint release;
    bool click;
};

TEST_F(SvgWidgetTest, ClickWithinFourPixelsOfThePress)
{
    const ReleaseCase cases[] = {
        {QPoint(14, 6), true},   {QPoint(6, 14), true},   {QPoint(10, 10), true},
        {QPoint(15, 10), false}, {QPoint(10, 15), false}, {QPoint(5, 10), false},
    };
    SvgWidget widget;
    widget.resize(40, 40);
    QSignalSpy spy(&widget, qOverload<>(&SvgWidget::clicked));
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release.x() << "," << c.release.y());
        spy.clear();
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, c.release);
        EXPECT_EQ(spy.count(), c.click ? 1 : 0);
    }
}

TEST_F(SvgWidgetTest, ClickSignalsComeInOrderWithTheLastPayload)
{
    SvgWidget widget(QVariant(1), kNormal, kHover);
    widget.resize(20, 20);
    widget.setData(QVariant(QStringLiteral("row 7")));
    QStringList order;
    QVariant payload;
    SvgWidget* sender = nullptr;
    QObject::connect(&widget, qOverload<>(&SvgWidget::clicked), &widget, [&]() { order << "clicked()"; });
    QObject::connect(&widget, qOverload<QVariant, SvgWidget*>(&SvgWidget::clicked), &widget,
                     [&](QVariant data, SvgWidget* self) {
                         order << "clicked(data)";
                         payload = data;
                         sender = self;
                     });
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(order, QStringList({"clicked()", "clicked(data)"}));
    EXPECT_EQ(payload.toString(), QStringLiteral("row 7"));
    EXPECT_EQ(sender, &widget);
}

TEST_F(SvgWidgetTest, PressesDoNotReachTheParent)
{
    QPushButton parent;
    parent.resize(60, 60);
    auto* widget = new SvgWidget(&parent);
    widget->setGeometry(0, 0, 30, 30);
    QSignalSpy parentClicks(&parent, &QPushButton::clicked);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(parentClicks.count(), 0);
}

TEST_F(SvgWidgetTest, HoverSwapsPictureAndCursorAndLeavingRestoresThem)
{
    SvgWidget widget;
    widget.setSvgFiles(kNormal, kHover);
    EXPECT_TRUE(widget.renderer()->isValid());
    widget.setCursor(Qt::IBeamCursor);
    sendEnter(&widget);
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(widget.renderer()->isValid());
    sendLeave(&widget);
    EXPECT_EQ(widget.cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(widget.renderer()->isValid());
}

TEST_F(SvgWidgetTest, EmptyHoverFileKeepsTheNormalPicture)
{
    SvgWidget widget;
    widget.setSvgFiles(kNormal, QString());
    const QSize normalSize = widget.renderer()->defaultSize();
    sendEnter(&widget);
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(widget.renderer()->isValid());
    EXPECT_EQ(widget.renderer()->defaultSize(), normalSize);
}

TEST_F(SvgWidgetTest, MissingFilesShowNothing)
{
    SvgWidget byPayload(QVariant(3), QStringLiteral(":/missing/missing.svg"), QString());
    EXPECT_FALSE(byPayload.renderer()->isValid());
    EXPECT_EQ(byPayload.getData().toInt(), 3);

    SvgWidget bySetter;
    bySetter.setSvgFiles(kNormal, QString());
    ASSERT_TRUE(bySetter.renderer()->isValid());
    bySetter.setSvgFiles(QStringLiteral(":/missing/missing.svg"), QString());
    EXPECT_FALSE(bySetter.renderer()->isValid());
}

TEST_F(SvgWidgetTest, IconSvgWidgetHoversAndLetsClicksThroughToItsButton)
{
    ButtonIcon button(4);
    button.resize(60, 40);
    button.icon->setSvgFiles(kNormal, kHover);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    const QPoint inside = button.icon->geometry().center() - button.icon->pos();
    QTest::mouseClick(button.icon, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(clicks.count(), 1);

    sendEnter(button.icon);
    EXPECT_EQ(button.icon->cursor().shape(), Qt::PointingHandCursor);
    sendLeave(button.icon);
    EXPECT_NE(button.icon->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SvgWidgetTest, IconSvgWidgetLoadsOnlyAnExistingFileAtConstruction)
{
    IconSvgWidget existing(kNormal);
    EXPECT_TRUE(existing.renderer()->isValid());
    IconSvgWidget missing(QStringLiteral(":/missing/missing.svg"));
    EXPECT_FALSE(missing.renderer()->isValid());
    EXPECT_TRUE(missing.getHoverFile().isEmpty());
}

} // namespace
