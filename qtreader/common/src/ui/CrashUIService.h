#ifndef READCORE_QTREADER_COMMON_SRC_UI_CRASHUISERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_CRASHUISERVICE_H

#include <QObject>
#include <QString>

struct PageStyle;

// The crash notice: a small modal frameless dialog (icon, title, message, support contacts, close button) in
// the colours of the shelf window's current page style.
//
// The crash handler (platform/crash) never shows it itself: it starts the program again with the notice-mode
// argument, and main() of that process runs runCrashNotice() instead of the application. Without a page style
// (always so in the notice process) the notice uses the reader's default theme ("2").
// Thread-safety: interface thread only (the process-wide style pointer included).
class CrashUIService : public QObject
{
    Q_OBJECT
public:
    explicit CrashUIService(QObject* parent = nullptr);

    // Builds and runs the modal notice; returns when it is closed.
    void showCrashDialog(const QString& message, const QString& title);

    // The style the shelf window applied last (borrowed; it lives for the process). Null: theme "2".
    static void setShelfPageStyle(PageStyle* style);

    // "--crash-notice": the argument that starts the program in its notice-only mode.
    static QString noticeModeArgument();
    // True when the arguments hold noticeModeArgument().
    static bool isCrashNoticeMode(int argc, char** argv);
    // The notice-only mode (needs a QApplication): shows the notice with "软件遇到异常, 请联系客服" and
    // "温馨提示" and returns 0 once it is closed.
    static int runCrashNotice();

    // Installs the crash handler with the dump folder H/.lumivel/dmp/ (H: the home folder) and this program in
    // notice mode as the notice command; `argc` and `argv` are main()'s. In notice mode (the arguments hold
    // noticeModeArgument()) there is no notice command: a crash of the notice itself writes its dump and ends,
    // and never starts another notice. Call first in main(), before the application object exists. False when
    // the handler could not be installed (the program then runs without one).
    static bool installCrashHandler(int argc, char** argv);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_CRASHUISERVICE_H
