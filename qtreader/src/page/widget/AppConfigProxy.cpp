/*
 * Forwards each application-setting query to the borrowed reader window on every call and keeps no
 * copy, so callers see current values.
 */
#include "qtreader/src/page/widget/AppConfigProxy.h"

#include "qtreader/src/page/widget/ReaderMainWindow.h"

// Every accessor dereferences this pointer, so it must be non-null.
AppConfigProxy::AppConfigProxy(ReaderMainWindow* mainWindow)
    : m_mainWindow(mainWindow)
{ }

QString AppConfigProxy::fontFamily() const
{
    return m_mainWindow->fontFamily();
}

bool AppConfigProxy::scrollBarIsShow() const
{
    return m_mainWindow->scrollBarIsShow();
}

int AppConfigProxy::scrollBarWidth() const
{
    return m_mainWindow->scrollBarWidth();
}
