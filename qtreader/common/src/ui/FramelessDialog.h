#ifndef READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSDIALOG_H
#define READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSDIALOG_H

#include <QPointer>
#include <QSize>
#include <QString>

class QDialog;
class QLayout;
class WindowCommonService;

// Turns a layout into a modal frameless dialog that can be dragged by its top band (y 3 to the given bottom).
// The style text is a rule body in braces without a selector; it is applied to the dialog as " QDialog " + text
// (on Windows to an inner shadowed widget as " QWidget " + text).
//
// A plain value class that its users hold as a member. Thread-safety: interface thread only.
// Ownership: the dialog is parentless and belongs to this object, which deletes it with itself (the layout and
// its widgets go with it); `windowService` is a child of the dialog.
class FramelessDialog
{
public:
    FramelessDialog() = default;
    ~FramelessDialog();
    FramelessDialog(const FramelessDialog&) = delete;
    FramelessDialog& operator=(const FramelessDialog&) = delete;

    // Builds the dialog around `layout` (which it takes over). `fixedSize` may be null: the dialog then sizes
    // itself from its layout. `unusedFlag` is passed on to the window service, which does not use it. A second
    // call replaces the first dialog.
    void create(QLayout* layout, const QString& styleSheet, const QSize* fixedSize, bool dragging, int bandBottom,
                bool unusedFlag);

    // Runs the dialog modally; true when it was accepted, false when it was closed or rejected (or not built).
    bool exec();

    QPointer<QDialog> dialog;
    WindowCommonService* windowService = nullptr;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_FRAMELESSDIALOG_H
