#ifndef READCORE_QTREADER_SRC_PAGE_READERINPUTSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_READERINPUTSERVICE_H

#include <cstdint>
#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "engine/formats/client/ReadAreaConfig.h"

class AbstractReadService;
class ConfigCoreService;
class QMouseEvent;
class QWheelEvent;

// The EPUB/TXT reading area's pointer and wheel rules, and its resize and page-button geometry rules: the toolkit's
// events become calls of the reading core (press, move, click, end of a selection, double click, right click,
// page turns), a right click in the top margin toggles a page's bookmark, and a size change decides the page mode
// and whether the book is laid out again.
//
// Pointer rules: a left press remembers its point; a release within 5 px of it in both directions is a click,
// farther a selection end; a double click reaches the reading core always and swallows the release that follows;
// moves within 5 px of the last press are ignored; the first move beyond them while the left button is held reaches
// the reading core at the press point first, so that a selection starts where the button went down. A wheel step of 20
// or more (eighths of a degree) turns back, of -20 or less forward; smaller steps do nothing. Input other than double
// clicks is ignored while interaction is off.
//
// The calls go through Actions, so that the reading area hands in its reading core (forReadService) and tests a
// record.
// Thread-safety: interface thread only.
class ReaderInputService
{
public:
    struct Actions
    {
        // True while the prepared page is shown and input reaches the reading core.
        std::function<bool()> interactionOn;
        std::function<void(int32_t x, int32_t y)> press;
        std::function<void(int32_t x, int32_t y)> move;
        std::function<void(int32_t x, int32_t y)> click;
        std::function<void(int32_t x, int32_t y)> finishSelection;
        std::function<void(int32_t x, int32_t y)> doubleClick;
        std::function<void(int32_t x, int32_t y)> rightClick;
        std::function<void()> previousPage;
        std::function<void()> nextPage;
        // Toggles the bookmark of the left (1) or right (0) page of the spread.
        std::function<void(int page)> toggleBookMark;
    };

    // What a resize does.
    struct ResizeDecision
    {
        // The page mode the reading core takes: the setting's pageNum from 600 px on, else 1.
        int pageMode = 1;
        // The size differs from the laid-out one by 2 px or more in width or height.
        bool sizeChanged = false;
        // The book is laid out again (readerSizeChangeConfig).
        bool relayout = false;
        // The size-change flag was used and is cleared.
        bool clearFlag = false;
    };

    // `config` is borrowed and outlives the service.
    ReaderInputService(Actions actions, ConfigCoreService* config);

    // The actions of a reading area over its reading core; `selectionColor` gives the decimal palette index of new
    // marks, `pageMode` the reading core's page mode (1 or 2).
    static Actions forReadService(AbstractReadService* readService, std::function<bool()> interactionOn,
                                  std::function<QString()> selectionColor, std::function<void(int page)> toggle);

    void mousePress(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void wheel(QWheelEvent* event);

    // The same rules on plain values (the event handlers above call them).
    void pressAt(Qt::MouseButton button, const QPoint& point);
    void releaseAt(Qt::MouseButton button, const QPoint& point);
    void moveTo(const QPoint& point);
    void doubleClickAt(const QPoint& point);
    void wheelBy(int delta);

    // The resize rule: `size` the area's new size, `pageNum` the setting, `area` the laid-out page geometry,
    // `systemType` as AppConfigService::systemType gives it ("MAC" lays out at once; elsewhere only with
    // `sizeChangeFlag`, set by the reader window before a size change of its own).
    static ResizeDecision decideResize(const QSize& size, int pageNum, const ReadAreaConfig& area,
                                       const QString& systemType, bool sizeChangeFlag);

    // The page buttons (40 x 80): the previous one at x 0, the next one at x width - 35, both centred vertically.
    static QRect previousPageButtonRect(const QSize& widgetSize);
    static QRect nextPageButtonRect(const QSize& widgetSize);
    static const int kPageButtonWidth = 40;
    static const int kPageButtonHeight = 80;

private:
    bool interactionOn() const;

    Actions m_actions;
    ConfigCoreService* const m_config;
    QPoint m_pressPoint;
    bool m_pressHeld = false;
    bool m_dragStarted = false;
    bool m_doubleClicked = false;
};

#endif // READCORE_QTREADER_SRC_PAGE_READERINPUTSERVICE_H
