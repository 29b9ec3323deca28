/*
 * Turns toolkit mouse and wheel events into the reading area's Actions calls. The event handlers
 * only pull out the button, point or delta and pass them to the value-based methods, which keep a
 * small press state across calls: press point, button held, drag started and double click seen.
 * The configuration supplies the top margin, page mode and page width for right clicks. The static
 * helpers compute resize decisions and page-button rectangles without any instance state.
 */
#include "qtreader/src/page/ReaderInputService.h"

#include <cstdlib>

#include <QMouseEvent>
#include <QWheelEvent>

#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/ConfigCoreService.h"

namespace {

// Pointer travel that still counts as standing still.
const int kClickSlop = 5;
// The smallest wheel step that turns a page (a notch is 120).
const int kWheelStep = 20;
// From this width on the setting's page mode applies; below it one page.
const int kTwoPageMinWidth = 600;

// Both bounds are inclusive. For a press at (100,100), a release at (105,97) counts as a click,
// while one at (106,100) ends a selection.
bool withinSlop(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) <= kClickSlop && std::abs(a.y() - b.y()) <= kClickSlop;
}

} // namespace

ReaderInputService::ReaderInputService(Actions actions, ConfigCoreService* config)
    : m_actions(std::move(actions))
    , m_config(config)
{ }

// Each lambda keeps the raw readService pointer, so the reading core must outlive the returned
// Actions and any service built from them.
ReaderInputService::Actions ReaderInputService::forReadService(AbstractReadService* readService,
                                                               std::function<bool()> interactionOn,
                                                               std::function<QString()> selectionColor,
                                                               std::function<void(int page)> toggle)
{
    Actions actions;
    actions.interactionOn = std::move(interactionOn);
    actions.press = [readService, selectionColor](int32_t x, int32_t y) {
        // The colour is read on every press, so a palette change applies to the next selection.
        // With no colour function, index "0" is used.
        readService->mousePressEvent(x, y, selectionColor ? selectionColor() : QStringLiteral("0"));
    };
    actions.move = [readService](int32_t x, int32_t y) { readService->mouseMoveEvent(x, y); };
    actions.click = [readService](int32_t x, int32_t y) { readService->mouseReleaseEvent(x, y); };
    actions.finishSelection = [readService](int32_t x, int32_t y) { readService->copySelection(x, y); };
    actions.doubleClick = [readService](int32_t x, int32_t y) { readService->mouseDoubleClickEvent(x, y); };
    actions.rightClick = [readService](int32_t x, int32_t y) { readService->rightPressEvent(x, y); };
    actions.previousPage = [readService]() { readService->previousPage(); };
    actions.nextPage = [readService]() { readService->nextPage(); };
    actions.toggleBookMark = std::move(toggle);
    return actions;
}

bool ReaderInputService::interactionOn() const
{
    // An unset interactionOn counts as off, which blocks every input except double clicks.
    return m_actions.interactionOn && m_actions.interactionOn();
}

void ReaderInputService::mousePress(QMouseEvent* event)
{
    pressAt(event->button(), event->pos());
}

void ReaderInputService::mouseRelease(QMouseEvent* event)
{
    releaseAt(event->button(), event->pos());
}

void ReaderInputService::mouseMove(QMouseEvent* event)
{
    moveTo(event->pos());
}

void ReaderInputService::mouseDoubleClick(QMouseEvent* event)
{
    doubleClickAt(event->pos());
}

void ReaderInputService::wheel(QWheelEvent* event)
{
    wheelBy(event->angleDelta().y());
}

void ReaderInputService::pressAt(Qt::MouseButton button, const QPoint& point)
{
    if (!interactionOn()) {
        return;
    }
    if (button == Qt::LeftButton) {
        // A new left press resets the drag state, so the next move beyond the slop sends the
        // anchor move again.
        m_pressPoint = point;
        m_pressHeld = true;
        m_dragStarted = false;
        if (m_actions.press) {
            m_actions.press(point.x(), point.y());
        }
        return;
    }
    if (button != Qt::RightButton) {
        return;
    }
    const int upDownSpace = m_config != nullptr ? m_config->getUpDownSpace() : 0;
    // The top margin is the band 0 <= y < upDownSpace. With no configuration it is 0 px wide, so
    // every right click goes to rightClick.
    if (point.y() < 0 || point.y() >= upDownSpace) {
        if (m_actions.rightClick) {
            m_actions.rightClick(point.x(), point.y());
        }
        return;
    }
    // The top margin: the bookmark of the page above which the click lies.
    if (m_config != nullptr && m_config->getIsShowBookMarkHelp()) {
        // The bookmark hint turns off at the first right click in the margin.
        m_config->setIsShowBookMarkHelp(false);
    }
    const bool onePage = m_config == nullptr || m_config->getPageNum() == 1;
    const int pageWidth = m_config != nullptr ? m_config->getReadAreaConfig().screenWidth : 0;
    // In two-page mode with screenWidth 500, x 480 toggles the left page (1) and x 620 the right
    // page (0). In one-page mode it is always 1.
    const int page = (onePage || point.x() <= pageWidth) ? 1 : 0;
    if (m_actions.toggleBookMark) {
        m_actions.toggleBookMark(page);
    }
}

void ReaderInputService::releaseAt(Qt::MouseButton button, const QPoint& point)
{
    // The release that follows a double click is swallowed whatever its button, before the
    // interaction check, and the held state is left as it was.
    if (m_doubleClicked) {
        m_doubleClicked = false;
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    // The hold ends even while interaction is off, so a later move does not start a drag from an
    // old press.
    m_pressHeld = false;
    if (!interactionOn()) {
        return;
    }
    if (withinSlop(point, m_pressPoint)) {
        if (m_actions.click) {
            m_actions.click(point.x(), point.y());
        }
    } else if (m_actions.finishSelection) {
        m_actions.finishSelection(point.x(), point.y());
    }
}

void ReaderInputService::moveTo(const QPoint& point)
{
    // Moves are also compared against the last press point when no button is held. Before any
    // press that point is (0,0).
    if (!interactionOn() || withinSlop(point, m_pressPoint)) {
        return;
    }
    if (!m_actions.move) {
        return;
    }
    // A drag begins where the button went down: the reading core anchors a selection at the first move it sees.
    if (m_pressHeld && !m_dragStarted) {
        m_dragStarted = true;
        m_actions.move(m_pressPoint.x(), m_pressPoint.y());
    }
    m_actions.move(point.x(), point.y());
}

void ReaderInputService::doubleClickAt(const QPoint& point)
{
    if (m_actions.doubleClick) {
        m_actions.doubleClick(point.x(), point.y());
    }
    // The flag is set even while interaction is off, because the double click itself ignores that
    // check.
    m_doubleClicked = true;
}

void ReaderInputService::wheelBy(int delta)
{
    if (!interactionOn()) {
        return;
    }
    // Deltas are not summed. One notch (+120) turns back a page, and a touchpad delta of 10 does
    // nothing however often it comes.
    if (delta >= kWheelStep) {
        if (m_actions.previousPage) {
            m_actions.previousPage();
        }
    } else if (delta <= -kWheelStep) {
        if (m_actions.nextPage) {
            m_actions.nextPage();
        }
    }
}

ReaderInputService::ResizeDecision ReaderInputService::decideResize(const QSize& size, int pageNum,
                                                                    const ReadAreaConfig& area,
                                                                    const QString& systemType, bool sizeChangeFlag)
{
    ResizeDecision decision;
    // For example, a width of 1200 with pageNum 2 gives 2, while a width of 590 gives 1 whatever
    // the setting.
    decision.pageMode = size.width() >= kTwoPageMinWidth ? pageNum : 1;
    const int laidOutWidth = decision.pageMode == 2 ? area.screenWidth * 2 : area.screenWidth;
    decision.sizeChanged
        = std::abs(size.width() - laidOutWidth) >= 2 || std::abs(size.height() - area.screenHeight) >= 2;
    if (!decision.sizeChanged) {
        return decision;
    }
    // On "MAC" the book is laid out again without touching the flag. Elsewhere a change without
    // the flag is reported but not laid out again.
    if (systemType == QStringLiteral("MAC")) {
        decision.relayout = true;
    } else if (sizeChangeFlag) {
        decision.relayout = true;
        decision.clearFlag = true;
    }
    return decision;
}

QRect ReaderInputService::previousPageButtonRect(const QSize& widgetSize)
{
    // For example, a height of 600 places the button at y 260.
    return QRect(0, (widgetSize.height() - kPageButtonHeight) / 2, kPageButtonWidth, kPageButtonHeight);
}

QRect ReaderInputService::nextPageButtonRect(const QSize& widgetSize)
{
    // For example, a width of 800 places the button at x 765.
    return QRect(widgetSize.width() - 35, (widgetSize.height() - kPageButtonHeight) / 2, kPageButtonWidth,
                 kPageButtonHeight);
}
