#ifndef READCORE_QTREADER_COMMON_SRC_UI_WINDOWSWINDOWMANGER_H
#define READCORE_QTREADER_COMMON_SRC_UI_WINDOWSWINDOWMANGER_H

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class SvgWidget;

// The minimise, maximise and close buttons of a frameless window, with icons that follow the style ("1" to "4"
// in the reader, "day" and "night" on the shelf), plus a help button that callers may place themselves.
//
// Maximising fills the available area of the window's screen (not the whole screen).
// Thread-safety: interface thread only.
// Ownership: the object is a child of the window; the buttons belong to the window until createButtonBar() puts
// three of them into the bar, which then belongs to the caller (or the widget the caller places it in).
class WindowsWindowManger : public QObject
{
    Q_OBJECT
public:
    // With `emitOnly` the minimise button emits min() and maxWindows() emits max() instead of acting.
    WindowsWindowManger(int barHeight, int buttonSize, QWidget* window, bool emitOnly);

    // A transparent strip of fixed height barHeight holding minimise, maximise and close (each
    // buttonSize x buttonSize, spacing 5). Close closes the window, maximise calls maxWindows(), minimise calls
    // minimize(). The help button is not placed.
    QWidget* createButtonBar();

    // The maximise button's icons only.
    void updateMaxButtonIcon(const QString& styleName);
    // The icons of all four buttons.
    void updateButtonIcons(const QString& styleName);

    SvgWidget* maxButton() const { return maxSvg; }
    SvgWidget* minButton() const { return minSvg; }
    SvgWidget* closeButton() const { return closeSvg; }
    SvgWidget* helpButton() const { return helpSvg; }

signals:
    void min();
    void max();

public slots:
    // Maximised windows become normal, others maximised.
    void maxOrRestoreWindow();
    // emit min() with emitOnly; otherwise minimises the window.
    void minimize();
    // emit max() with emitOnly; otherwise nothing.
    void maxWindows();

private:
    void setButtonIcons(SvgWidget* button, const QString& base, const QString& styleName);

    QPointer<QWidget> window;
    int barHeight;
    int buttonSize;
    bool emitOnly;
    SvgWidget* maxSvg;
    SvgWidget* minSvg;
    SvgWidget* closeSvg;
    SvgWidget* helpSvg;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_WINDOWSWINDOWMANGER_H
