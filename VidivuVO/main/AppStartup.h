#ifndef READCORE_VIDIVUVO_MAIN_APPSTARTUP_H
#define READCORE_VIDIVUVO_MAIN_APPSTARTUP_H

#include <functional>

class MainWindow;
class QApplication;
class UploadLibrary;

// The start-up of the program, in the steps main() runs: process attributes before the application object,
// then the process-wide services, the upload library, the main window and the event loop.
//
// Thread-safety: main thread only; each step once per process.
class AppStartup
{
public:
    // The exit code of a start that could not open any display (no display named, a display that does not
    // answer, or no usable platform plugin); the reason is written to the standard error first.
    static constexpr int kNoDisplayExitCode = 3;

    // The whole program: one heap for every thread (ProcessHeap::shareOneArena()), the crash handler, the crash
    // notice when started in notice mode, the process attributes, the application object and run() with the
    // program's own upload library. Returns the exit code of the event loop (or of the notice). When the application object cannot open a display the
    // process ends with kNoDisplayExitCode instead of aborting, so no dump is written and no notice starts.
    static int main(int argc, char** argv);

    // What must be set before the application object exists: the environment variable "QT_MAC_WANTS_LAYER",
    // high-DPI scaling, OpenGL contexts shared with the web engine, and OpenGL ES on Windows only (it breaks
    // OpenGL and the web engine elsewhere).
    static void prepareProcess();

    // Everything after the application object exists, in this order: the application's resources, the native
    // event filter of frameless windows, the web engine's default settings (skipped as root unless the user
    // turned the web engine's sandbox off: the web engine would end the process), the first style the toolkit
    // offers, the language table, one pass of pending events, the engine's platform objects, the theme tables,
    // upload->globalInit(-1); then the main window is built and shown, `beforeLoop` (when set) is called with
    // it, and the event loop runs. When the loop returns: upload->globalCleanup(), then the window and the
    // filter are destroyed. Returns the loop's exit code. `upload` is borrowed.
    static int run(QApplication* application, UploadLibrary* upload,
                   const std::function<void(MainWindow*)>& beforeLoop = nullptr);
};

#endif // READCORE_VIDIVUVO_MAIN_APPSTARTUP_H
