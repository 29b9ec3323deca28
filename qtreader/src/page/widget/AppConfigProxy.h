#ifndef READCORE_QTREADER_SRC_PAGE_WIDGET_APPCONFIGPROXY_H
#define READCORE_QTREADER_SRC_PAGE_WIDGET_APPCONFIGPROXY_H

#include <QString>

class ReaderMainWindow;

// The application settings that the reader's panels need (interface font family, side-panel scroll bars), read
// through the reader window each time they are asked for, so that a panel always sees the current values.
//
// Thread-safety: interface thread only.
// Ownership: the reader window is borrowed and must outlive the proxy; the reading area owns the proxy.
class AppConfigProxy
{
public:
    explicit AppConfigProxy(ReaderMainWindow* mainWindow);
    AppConfigProxy(const AppConfigProxy&) = delete;
    AppConfigProxy& operator=(const AppConfigProxy&) = delete;

    // The interface font family.
    QString fontFamily() const;
    // True when side-panel scroll bars always show.
    bool scrollBarIsShow() const;
    // The side-panel scroll-bar width in pixels.
    int scrollBarWidth() const;

private:
    ReaderMainWindow* const m_mainWindow; // borrowed
};

#endif // READCORE_QTREADER_SRC_PAGE_WIDGET_APPCONFIGPROXY_H
