#include "qtreader/common/src/ui/Splitter.h"

#include <memory>

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A shown splitter of three panes: two handles.
class SplitterTest : public ::testing::Test
{
protected:
    void build(Qt::Orientation orientation)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 600);
        m_splitter = new Splitter(orientation, m_window.get());
        m_splitter->setGeometry(0, 0, 600, 600);
        m_splitter->setHandleWidth(6);
        m_splitter->setChildrenCollapsible(false);
        for (int i = 0; i < 3; ++i) {
            auto* pane = new QWidget(m_splitter);
            pane->setMinimumSize(20, 20);
            m_splitter->addWidget(pane);
        }
        m_splitter->setSizes({200, 200, 188});
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Sends a mouse event at the screen point `global` to the handle, with the left button held for moves.
    static void send(QWidget* handle, QEvent::Type type, QPoint global)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const QPoint local = handle->mapFromGlobal(global);
        QMouseEvent event(type, local, handle->mapTo(handle->window(), local), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }

    // Presses at `from`, moves half-way and on to `to` when they differ, releases there; the splitter's signals
    // in the order they came, with the type of the event each carried.
    QStringList pressAndRelease(QWidget* handle, QPoint from, QPoint to)
    {
        QStringList heard;
        QObject context;
        QObject::connect(m_splitter, &Splitter::pressHandlerMouse, &context, [&](QMouseEvent* event) {
            heard << (event->type() == QEvent::MouseButtonPress ? QStringLiteral("press") : QStringLiteral("?"));
        });
        QObject::connect(m_splitter, &Splitter::releaseHandlerMouse, &context, [&](QMouseEvent* event) {
            heard << (event->type() == QEvent::MouseButtonRelease ? QStringLiteral("release") : QStringLiteral("?"));
        });
        send(handle, QEvent::MouseButtonPress, from);
        if (from != to) {
            send(handle, QEvent::MouseMove, (from + to) / 2);
            send(handle, QEvent::MouseMove, to);
        }
        send(handle, QEvent::MouseButtonRelease, to);
        return heard;
    }

    static QPoint centreOf(QWidget* handle) { return handle->mapToGlobal(handle->rect().center()); }

    std::unique_ptr<QWidget> m_window;
    Splitter* m_splitter = nullptr;
};

TEST_F(SplitterTest, PressAndReleaseOnAnyHandleReachTheOwnerOnceEachAndLeaveTheSizes)
{
    struct Case
    {
        const char* name;
        Qt::Orientation orientation;
        int handle;
    };
    const Case cases[] = {
        {"first handle, side by side", Qt::Horizontal, 1},
        {"newest handle, side by side", Qt::Horizontal, 2},
        {"first handle, stacked", Qt::Vertical, 1},
        {"newest handle, stacked", Qt::Vertical, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.orientation);
        EXPECT_EQ(m_splitter->lastHandle(), m_splitter->handle(2));
        QSplitterHandle* handle = m_splitter->handle(c.handle);
        ASSERT_NE(qobject_cast<SplitterHandle*>(handle), nullptr);
        const QList<int> sizes = m_splitter->sizes();

        const QStringList heard = pressAndRelease(handle, centreOf(handle), centreOf(handle));
        EXPECT_EQ(heard, (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
        EXPECT_EQ(m_splitter->sizes(), sizes);
    }
}

TEST_F(SplitterTest, AHandleAddedLaterReportsThroughTheSameSplitter)
{
    build(Qt::Horizontal);
    auto* pane = new QWidget(m_splitter);
    m_splitter->addWidget(pane);
    QSplitterHandle* added = m_splitter->handle(3);
    EXPECT_EQ(m_splitter->lastHandle(), added);

    EXPECT_EQ(pressAndRelease(added, centreOf(added), centreOf(added)),
              (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
}

TEST_F(SplitterTest, DraggingWithOpaqueResizeMovesTheDivider)
{
    build(Qt::Horizontal);
    m_splitter->setOpaqueResize(true);
    QSplitterHandle* handle = m_splitter->handle(1);
    const int before = m_splitter->sizes().at(0);
    // Grabbed at its leading edge, so that the divider's new place is where the pointer ends.
    const QPoint start = handle->mapToGlobal(QPoint(0, handle->height() / 2));
    EXPECT_EQ(pressAndRelease(handle, start, start + QPoint(60, 0)),
              (QStringList {QStringLiteral("press"), QStringLiteral("release")}));
    // The divider follows the pointer: the first pane grows by the distance moved.
    EXPECT_EQ(m_splitter->sizes().at(0), before + 60);
}

} // namespace
