#ifndef READCORE_QTREADER_COMMON_SRC_UI_SPLITTER_H
#define READCORE_QTREADER_COMMON_SRC_UI_SPLITTER_H

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

class QMouseEvent;
class SplitterHandle;

// A splitter whose handles tell their splitter's owner when a drag of the divider starts and ends: a press on any
// handle emits pressHandlerMouse, a release emits releaseHandlerMouse, and the handle does nothing else with
// either. Moves with the left button held keep QSplitterHandle's handling, so with opaque resizing on the divider
// follows the pointer; a rubber-band (non-opaque) resize is never completed, since its completion belongs to the
// release.
//
// The events passed with the signals are the handle's own and live only while the signal is delivered.
// Thread-safety: interface thread only; the signals are delivered directly.
class Splitter : public QSplitter
{
    Q_OBJECT
public:
    Splitter(Qt::Orientation orientation, QWidget* parent);

    // The handle created last; null until the first one exists (one per widget after the first).
    SplitterHandle* lastHandle() const { return m_lastHandle; }

signals:
    void releaseHandlerMouse(QMouseEvent* event);
    void pressHandlerMouse(QMouseEvent* event);

protected:
    QSplitterHandle* createHandle() override;

private:
    const Qt::Orientation m_orientation;
    QWidget* const m_parent; // the parent given at construction; not owned
    QPointer<SplitterHandle> m_lastHandle;
};

// One handle of a Splitter: reports presses and releases to the splitter that created it.
class SplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    SplitterHandle(Qt::Orientation orientation, Splitter* splitter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Splitter* const m_splitter; // the parent; outlives the handle
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_SPLITTER_H
