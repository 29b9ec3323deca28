#ifndef READCORE_PLATFORM_CRASH_CRASHHANDLER_H
#define READCORE_PLATFORM_CRASH_CRASHHANDLER_H

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

// The process's last-resort crash handler: when a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// arrives or an exception escapes every handler (std::terminate, which ends in SIGABRT), it
//   1. creates the dump folder (one level) when it is missing;
//   2. logs four lines to the log descriptor, each value in lower-case hexadecimal: "errCode: " the signal
//      number, "errAddr: " the fault address (0 for a signal sent by software), "errFlag: " the signal's code
//      (si_code), "errPara: " the number of values the signal carries besides its code (1, the fault address,
//      for a signal raised by the processor; 0 for one sent by software such as abort or kill);
//   3. writes a text dump (signal, code, address, thread and backtrace) to the dump folder under the local
//      time of the crash, "yyyy_MM_dd_hh_mm_ss.dmp" (a second crash within the same second overwrites the
//      file); when the file cannot be created it logs "hDumpFile == null" and writes no dump;
//   4. starts the notice command (the program again, in its notice-only mode) as a new process in its own
//      session, with SIGPIPE ignored, the signal mask cleared and kNoticeProcessVariable set in its environment,
//      so that the crash notice is never shown from inside the handler; a process that was itself started that
//      way (the variable is set when the handler is installed) never starts another one, so a notice process
//      that crashes only writes its dump and ends;
//   5. ends the process with the signal's default action.
// Everything the handler does is async-signal-safe: paths and the notice command are prepared at install time,
// the local time is derived from the UTC offset in effect at install time, and the handler runs on an
// alternate stack (of the installing thread; other threads use their own stacks).
//
// Thread-safety: install once, early, on the main thread. When two threads crash at once the second waits
// while the first writes its dump and ends the process.

// The environment variable that marks a process started by the handler as the notice process ("1").
inline constexpr const char* kNoticeProcessVariable = "LUMIVEL_CRASH_NOTICE_PROCESS";

struct CrashHandlerConfig
{
    // Absolute path of the dump folder (with or without a final "/").
    std::string dumpFolder;
    // The program and arguments of the notice process; empty starts none. Ignored in a process whose
    // environment holds kNoticeProcessVariable.
    std::vector<std::string> noticeCommand;
    // Where the four log lines and the failure line go.
    int logFd = 2;
};

// Installs the handler for the five signals and std::terminate. False, with nothing installed, when the dump
// folder or the notice command does not fit the handler's fixed buffers (4096 bytes each, at most 15 arguments)
// or a signal handler cannot be installed.
[[nodiscard]] bool installCrashHandler(const CrashHandlerConfig& config);

// The signal handler installCrashHandler() installs.
void applicationCrashHandler(int signalNumber, siginfo_t* info, void* context);

// The dump file name for a local time given as seconds since 1970-01-01 00:00:00 (already shifted by the UTC
// offset): "yyyy_MM_dd_hh_mm_ss.dmp", zero-padded, 24-hour clock. Writes at most size - 1 characters and a final
// NUL into `out`; returns the length of the name (0 when it does not fit). Async-signal-safe.
std::size_t formatDumpFileName(long long localSeconds, char* out, std::size_t size);

// The absolute path of the running program (from /proc/self/exe); empty when it cannot be read.
std::string currentProgramPath();

#endif // READCORE_PLATFORM_CRASH_CRASHHANDLER_H
