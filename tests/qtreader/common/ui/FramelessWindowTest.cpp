/*
 * Tests free functions and classes used by frameless windows: hit-testing a point against a
 * window's border, caption and client areas; caption margins held in global setters; fitting
 * geometry to the primary screen's available area; drop shadows; dragging by a top band through
 * WindowCommonService; the minimise, maximise and close buttons of WindowsWindowManger; and the
 * native message filter. Because the caption margins are shared by every window, the tests that
 * change them set left 0 and right 300 again before they finish. Expected geometry is computed
 * from availableGeometry, so it follows whatever screen the platform reports.
 */
#include "qtreader/common/src/ui/FramelessWindow.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WinMsgFilter.h"
#include "qtreader/common/src/ui/WindowCommonService.h"
#include "qtreader/common/src/ui/WindowsWindowManger.h"

namespace {

QRect availableArea()
{
    // The primary screen's geometry without reserved areas, which the screen-fitting functions
    // measure against.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct HitCase
{
    const char* what;
    // The expected hit code for that point.
    QPoint point; // relative to the window's top-left corner
    int code;
};

TEST(FramelessWindowTest, HitTestBandsOfA1200PixelWindow)
{
    setTitleBarLeftMargin(0);
    setTitleBarRightMargin(300);
    const QRect window(100, 50, 1200, 800);
    // The cases show the bands: the right border starts at x 1190 of 1200, caption rows run to y
    // 63, a top-left corner hit is only found at y 1 (at y 4 the caption comes first), and the
    // right 300 px of the caption rows are client area because of the right margin.
    const HitCase cases[] = {
        {"2 px below the top, 400 from the left: top border", QPoint(400, 2), FrameHitTop},
        {"10 px below the top: caption", QPoint(400, 10), FrameHitCaption},
        {"10 px below the top, 290 from the right: client", QPoint(1200 - 290, 10), FrameHitClient},
        {"1 px below the top, 5 from the left: top-left", QPoint(5, 1), FrameHitTopLeft},
        {"4 px below the top, 5 from the left: caption first", QPoint(5, 4), FrameHitCaption},
        {"63 px below the top: last caption row", QPoint(400, 63), FrameHitCaption},
        {"64 px below the top: client", QPoint(400, 64), FrameHitClient},
        {"top-right corner", QPoint(1195, 1), FrameHitTopRight},
        {"left border", QPoint(3, 400), FrameHitLeft},
        {"right border", QPoint(1190, 400), FrameHitRight},
        {"just inside the right border", QPoint(1189, 400), FrameHitClient},
        {"bottom border", QPoint(600, 795), FrameHitBottom},
        {"bottom-left", QPoint(9, 799), FrameHitBottomLeft},
        {"bottom-right", QPoint(1199, 799), FrameHitBottomRight},
        {"middle", QPoint(600, 400), FrameHitClient},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // frameHitTest takes the window's global rectangle and a global point, so each relative
        // point is shifted by the window's top-left corner.
        EXPECT_EQ(frameHitTest(window, window.topLeft() + c.point), c.code);
    }
}

TEST(FramelessWindowTest, CaptionInsetsApplyToEveryWindow)
{
    // With left 200 and right 100 on a 1000 px window, x 150 and x 905 fall in the client area and
    // x 250 in the caption.
    setTitleBarLeftMargin(200);
    setTitleBarRightMargin(100);
    const QRect window(0, 0, 1000, 600);
    EXPECT_EQ(frameHitTest(window, QPoint(150, 20)), FrameHitClient);
    EXPECT_EQ(frameHitTest(window, QPoint(250, 20)), FrameHitCaption);
    EXPECT_EQ(frameHitTest(window, QPoint(905, 20)), FrameHitClient);
    // Sets back the margins the hit-band test expects, since the values are global.
    setTitleBarLeftMargin(0);
    setTitleBarRightMargin(300);
    EXPECT_EQ(titleBarRightMargin(), 300);
}

TEST(FramelessWindowTest, BorderCodesMapToEdges)
{
    // A corner code maps to its two edges and a side code to one; caption and client codes map to
    // no edge.
    EXPECT_EQ(frameEdgesOfHitCode(FrameHitTopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(frameEdgesOfHitCode(FrameHitBottom), Qt::Edges(Qt::BottomEdge));
    EXPECT_EQ(frameEdgesOfHitCode(FrameHitRight), Qt::Edges(Qt::RightEdge));
    EXPECT_EQ(frameEdgesOfHitCode(FrameHitCaption), Qt::Edges());
    EXPECT_EQ(frameEdgesOfHitCode(FrameHitClient), Qt::Edges());
}

TEST(FramelessWindowTest, GeometryInScreen)
{
    const QRect area = availableArea();
    QWidget widget;
    // 50 px wider than the space to the right edge: shortened so that 10 px remain free.
    const int tooWide = area.width() - 100 + 50;
    setGeometryInScreen(100, 20, QSize(tooWide, 200), &widget);
    EXPECT_EQ(widget.geometry(), QRect(100, 20, area.width() - 110, 200));
    EXPECT_EQ(widget.geometry().right() + 1, area.width() - 10);

    // The 150 px height would pass the bottom, so it is cut to 90, again leaving 10 px free.
    setGeometryInScreen(10, area.height() - 100, QSize(300, 150), &widget);
    EXPECT_EQ(widget.geometry(), QRect(10, area.height() - 100, 300, 90));

    // A size wider than the whole area is replaced by the area less 100 px on every side, placed
    // at 100, 100.
    setGeometryInScreen(10, 10, QSize(area.width() + 1, 100), &widget);
    EXPECT_EQ(widget.geometry(), QRect(100, 100, area.width() - 200, area.height() - 200));

    EXPECT_TRUE(isLargerThanScreen(QSize(area.width() + 1, 10)));
    EXPECT_TRUE(isLargerThanScreen(QSize(10, area.height() + 1)));
    // A size exactly equal to the area does not count as larger.
    EXPECT_FALSE(isLargerThanScreen(area.size()));
}

TEST(FramelessWindowTest, InitialGeometryAndClientRect)
{
    const QRect area = availableArea();
    QWidget widget;
    // Without a saved rectangle, the minimum size is set and the window fills the area less 50 px
    // on each side.
    initWindowGeometry(&widget, QSize(300, 200), nullptr);
    EXPECT_EQ(widget.minimumSize(), QSize(300, 200));
    EXPECT_EQ(widget.size(), QSize(area.width() - 100, area.height() - 100));
    EXPECT_EQ(widget.pos(), QPoint(50, 50));

    const QRect saved(30, 40, 500, 400);
    // A saved rectangle is used as given.
    initWindowGeometry(&widget, QSize(300, 200), &saved);
    EXPECT_EQ(widget.geometry(), saved);

    const int t = widget.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The client rectangle is the frame's geometry inset by 6 on the left, by the title-bar height
    // plus 4 at the top, and is 13 narrower and t + 10 shorter.
    EXPECT_EQ(clientRectOfFrame(&widget), QRect(36, 40 + t + 4, 487, 400 - t - 10));
}

TEST(FramelessWindowTest, Shadows)
{
    QWidget widget;
    // The default shadow is a #414141 shadow with blur radius 5 and no offset, installed as the
    // widget's graphics effect.
    QGraphicsDropShadowEffect* effect = addDefaultShadow(&widget);
    EXPECT_EQ(widget.graphicsEffect(), effect);
    EXPECT_EQ(effect->color(), QColor(QStringLiteral("#414141")));
    EXPECT_EQ(effect->blurRadius(), 5);
    EXPECT_EQ(effect->offset(), QPointF(0, 0));
    // Installing another effect makes QWidget delete the one before, so only the new pointer is
    // used from here on.
    effect = addShadow(9, QColor(Qt::red), &widget);
    EXPECT_EQ(effect->blurRadius(), 9);
    EXPECT_EQ(effect->color(), QColor(Qt::red));
}

// Sends a mouse event at a widget-local point, with the matching global point.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // Move events carry no triggering button, only the held-button state.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(FramelessWindowTest, DragBandMovesTheWidget)
{
    QWidget widget;
    widget.setGeometry(100, 100, 300, 200);
    // The drag band runs between 3 and 40 px from the top; the constructor also turns on mouse
    // tracking for the widget.
    WindowCommonService service(&widget, 40, 3, true, false, QSize(300, 200));
    EXPECT_TRUE(widget.hasMouseTracking());
    QSignalSpy moved(&service, &WindowCommonService::windowChangePosOver);

    // The global points are computed before each move, from the position the widget had at the press.
    const QPoint pressGlobal = widget.mapToGlobal(QPoint(50, 20));
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(50, 20), pressGlobal, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    EXPECT_TRUE(service.isDragging());
    QMouseEvent move(QEvent::MouseMove, QPoint(80, 35), pressGlobal + QPoint(30, 15), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    // The move is 30, 15 from the press point, so the widget goes from 100, 100 to 130, 115.
    EXPECT_EQ(widget.pos(), QPoint(130, 115));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(80, 35), pressGlobal + QPoint(30, 15), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
    EXPECT_FALSE(service.isDragging());
    // The finished drag has emitted windowChangePosOver once.
    EXPECT_EQ(moved.count(), 1);

    // Outside the band (y must lie strictly between 3 and 40): no drag.
    for (int y : {3, 40, 100}) {
        SCOPED_TRACE(y);
        sendMouse(&widget, QEvent::MouseButtonPress, QPoint(50, y), Qt::LeftButton);
        EXPECT_FALSE(service.isDragging());
        sendMouse(&widget, QEvent::MouseMove, QPoint(90, y + 20), Qt::LeftButton);
        EXPECT_EQ(widget.pos(), QPoint(130, 115));
        sendMouse(&widget, QEvent::MouseButtonRelease, QPoint(90, y + 20), Qt::NoButton);
    }
    // Presses outside the band neither move the widget nor emit the signal.
    EXPECT_EQ(moved.count(), 1);
}

TEST(FramelessWindowTest, WindowButtonIconsFollowTheStyle)
{
    QWidget window;
    // 22 is the button bar's height and 20 the size of each button; false means the buttons act on
    // the window themselves rather than only emitting signals.
    WindowsWindowManger manager(22, 20, &window, false);
    const QString folder = QStringLiteral(":/newbookshelf/newbookshelf/");
    // The style name becomes part of each icon file name: "night" uses _night and _night_hover for
    // close.
    manager.updateButtonIcons(QStringLiteral("night"));
    EXPECT_EQ(manager.closeButton()->getNormalFile(), folder + "windows_close_night.svg");
    EXPECT_EQ(manager.closeButton()->getHoverFile(), folder + "windows_close_night_hover.svg");
    manager.updateButtonIcons(QStringLiteral("2"));
    EXPECT_EQ(manager.closeButton()->getNormalFile(), folder + "windows_close_2.svg");
    // Under style "2", close uses a shared hover file without the style name, and the help icons
    // ignore the style.
    EXPECT_EQ(manager.closeButton()->getHoverFile(), folder + "windows_close_hover.svg");
    EXPECT_EQ(manager.minButton()->getNormalFile(), folder + "windows_min_2.svg");
    EXPECT_EQ(manager.maxButton()->getNormalFile(), folder + "windows_max_2.svg");
    EXPECT_EQ(manager.helpButton()->getNormalFile(), folder + "help.svg");
    EXPECT_EQ(manager.helpButton()->getHoverFile(), folder + "help_hover.svg");
    manager.updateButtonIcons(QStringLiteral("4"));
    // Under "4", the minimise hover file does carry the style name.
    EXPECT_EQ(manager.minButton()->getHoverFile(), folder + "windows_min_4_hover.svg");
    EXPECT_EQ(manager.maxButton()->toolTip(), QStringLiteral("Max Window"));
    EXPECT_EQ(manager.closeButton()->toolTip(), QStringLiteral("Close Window"));
    EXPECT_TRUE(manager.helpButton()->toolTip().isEmpty());

    // Every icon the styles name exists.
    for (const char* style : {"1", "2", "3", "4", "day", "night"}) {
        manager.updateButtonIcons(QString::fromLatin1(style));
        for (SvgWidget* button : {manager.maxButton(), manager.minButton(), manager.closeButton()}) {
            EXPECT_TRUE(QFile::exists(button->getNormalFile())) << button->getNormalFile().toStdString();
            EXPECT_TRUE(QFile::exists(button->getHoverFile())) << button->getHoverFile().toStdString();
        }
    }
}

TEST(FramelessWindowTest, ButtonBarAndMaximiseToTheAvailableArea)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(400, 300);
    WindowsWindowManger manager(22, 20, &window, false);
    QWidget* bar = manager.createButtonBar();
    bar->setParent(&window);
    EXPECT_EQ(bar->maximumHeight(), 22);
    // The bar holds minimise, maximise and close in that order; the help button is not placed in
    // it.
    EXPECT_EQ(bar->layout()->indexOf(manager.minButton()), 0);
    EXPECT_EQ(bar->layout()->indexOf(manager.maxButton()), 1);
    EXPECT_EQ(bar->layout()->indexOf(manager.closeButton()), 2);
    EXPECT_EQ(bar->layout()->indexOf(manager.helpButton()), -1);
    EXPECT_EQ(manager.closeButton()->size(), QSize(20, 20));
    // The window must be shown and exposed before maximising can take effect.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    manager.maxOrRestoreWindow();
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    // The maximised geometry is applied asynchronously, so the test waits up to 5 s for it to
    // match the available area.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return window.geometry() == window.screen()->availableGeometry(); }, 5000));
    manager.updateMaxButtonIcon(QStringLiteral("day"));
    // While maximised the maximise button shows the restore icon; once restored it shows the
    // maximise icon again.
    EXPECT_TRUE(manager.maxButton()->getNormalFile().endsWith("window_normal_day.svg"));
    manager.maxOrRestoreWindow();
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
    manager.updateMaxButtonIcon(QStringLiteral("day"));
    EXPECT_TRUE(manager.maxButton()->getNormalFile().endsWith("windows_max_day.svg"));

    // Not emit-only: the maximise button does nothing; close closes the window.
    QTest::mouseClick(manager.maxButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMaximized));
    QTest::mouseClick(manager.closeButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The close button hides the window.
    EXPECT_FALSE(window.isVisible());
}

TEST(FramelessWindowTest, EmitOnlyButtonsEmit)
{
    QWidget window;
    // With true, clicks on minimise and maximise only emit the min and max signals and leave the
    // window's state unchanged.
    WindowsWindowManger manager(22, 20, &window, true);
    QWidget* bar = manager.createButtonBar();
    bar->setParent(&window);
    QSignalSpy mins(&manager, &WindowsWindowManger::min);
    QSignalSpy maxes(&manager, &WindowsWindowManger::max);
    QTest::mouseClick(manager.minButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(manager.maxButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(mins.count(), 1);
    EXPECT_EQ(maxes.count(), 1);
    EXPECT_FALSE(window.isMinimized());
}

// Records the presses a window receives.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    // Counts the presses that reach this widget.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        // Hands the event on so the base handling still runs.
        QWidget::mousePressEvent(event);
    }
};

TEST(FramelessWindowTest, FilterHandlesNoNativeMessagesAndPassesPressesWhenThePlatformCannotMove)
{
    WinMsgFilter filter;
    long result = 0;
    // A non-Windows event type is not handled, so the filter returns false.
    EXPECT_FALSE(filter.nativeEventFilter(QByteArray("xcb_generic_event_t"), nullptr, &result));
    // Installed on the application, the filter sees the native events of every window.
    filter.installOn(QCoreApplication::instance());

    PressCounter window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 800, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // In the caption zone; the offscreen platform has no window manager to move the window.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    EXPECT_EQ(window.presses, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // A press in the top-left corner zone also reaches the widget.
    EXPECT_EQ(window.presses, 2);
}

} // namespace
