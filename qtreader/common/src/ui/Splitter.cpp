/*
 * Each handle made by createHandle keeps a pointer to its splitter and raises that splitter's
 * signals from its own press and release handlers, in place of the base handling. createHandle
 * also records each new handle as the last one.
 */
#include "qtreader/common/src/ui/Splitter.h"

#include <QMouseEvent>

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
    , m_orientation(orientation)
    , m_parent(parent)
{ }

QSplitterHandle* Splitter::createHandle()
{
    auto* handle = new SplitterHandle(m_orientation, this);
    m_lastHandle = handle;
    return handle;
}

SplitterHandle::SplitterHandle(Qt::Orientation orientation, Splitter* splitter)
    : QSplitterHandle(orientation, splitter)
    , m_splitter(splitter)
{ }

void SplitterHandle::mousePressEvent(QMouseEvent* event)
{
    emit m_splitter->pressHandlerMouse(event);
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    emit m_splitter->releaseHandlerMouse(event);
}
