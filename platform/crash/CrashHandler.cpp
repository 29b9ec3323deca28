#include "platform/crash/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

const std::size_t kPathBuffer = 4096;
const std::size_t kMaxArguments = 15;
const std::size_t kAltStackSize = 128 * 1024;
const int kBacktraceFrames = 64;
const int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The notice process receives at most this many entries of the crashing process's environment, plus the marker.
const std::size_t kMaxEnvironment = 1024;

// Prepared at install time; read-only in the handler.
char s_dumpFolder[kPathBuffer];
char s_argumentStore[kPathBuffer];
char* s_noticeArguments[kMaxArguments + 1];
bool s_hasNotice = false;
// "LUMIVEL_CRASH_NOTICE_PROCESS=1", prepared at install time.
char s_noticeMarker[64];
// The notice process's environment, filled in the forked child (it must not allocate there).
char* s_noticeEnvironment[kMaxEnvironment + 2];
int s_logFd = 2;
long s_utcOffset = 0;
alignas(16) char s_altStack[kAltStackSize];

// The thread id of the first thread that entered the handler; 0 while none has.
std::atomic<long> s_handlingThread {0};

void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Lower-case hexadecimal without prefix; `out` holds at least 17 characters.
void formatHex(unsigned long long value, char* out)
{
    char digits[17];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = 0; i < count; ++i) {
        out[i] = digits[count - 1 - i];
    }
    out[count] = '\0';
}

void formatDecimal(long long value, char* out)
{
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long magnitude
        = negative ? static_cast<unsigned long long>(-(value + 1)) + 1 : static_cast<unsigned long long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int position = 0;
    if (negative) {
        out[position++] = '-';
    }
    for (int i = count - 1; i >= 0; --i) {
        out[position++] = digits[i];
    }
    out[position] = '\0';
}

void writeHexLine(int fd, const char* label, unsigned long long value)
{
    char number[20];
    formatHex(value, number);
    writeText(fd, label);
    writeText(fd, number);
    writeText(fd, "\n");
}

const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Copies `text` and a NUL into the store at `used`; false when it does not fit.
bool storeText(const std::string& text, char* store, std::size_t size, std::size_t* used)
{
    if (text.find('\0') != std::string::npos || *used + text.size() + 1 > size) {
        return false;
    }
    std::memcpy(store + *used, text.c_str(), text.size() + 1);
    *used += text.size() + 1;
    return true;
}

void appendTo(char* buffer, std::size_t size, const char* text)
{
    const std::size_t used = std::strlen(buffer);
    const std::size_t length = std::strlen(text);
    if (used + length + 1 <= size) {
        std::memcpy(buffer + used, text, length + 1);
    }
}

void startNoticeProcess()
{
    if (!s_hasNotice) {
        return;
    }
    // _Fork runs no fork handlers, so it is safe here even when the crash hit inside the allocator.
    const pid_t child = _Fork();
    if (child == 0) {
        // The crashing signal is blocked in the handler and the mask survives exec: clear it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The notice outlives this process: detach it, and let writes to a log pipe whose reader has gone fail
        // instead of killing it.
        setsid();
        signal(SIGPIPE, SIG_IGN);
        // This process's environment plus the marker that keeps the notice process from starting a notice of
        // its own when it crashes too. Entries past the table's room are dropped, never the marker.
        const std::size_t nameLength = std::strlen(kNoticeProcessVariable);
        std::size_t count = 0;
        for (char** entry = environ; entry != nullptr && *entry != nullptr && count < kMaxEnvironment; ++entry) {
            if (std::strncmp(*entry, kNoticeProcessVariable, nameLength) == 0 && (*entry)[nameLength] == '=') {
                continue;
            }
            s_noticeEnvironment[count++] = *entry;
        }
        s_noticeEnvironment[count++] = s_noticeMarker;
        s_noticeEnvironment[count] = nullptr;
        execve(s_noticeArguments[0], s_noticeArguments, s_noticeEnvironment);
        _exit(127);
    }
}

void writeDump(int fd, int signalNumber, int code, unsigned long long address)
{
    char number[24];
    writeText(fd, "Lumivel crash dump\nsignal: ");
    formatDecimal(signalNumber, number);
    writeText(fd, number);
    writeText(fd, " (");
    writeText(fd, signalName(signalNumber));
    writeText(fd, ")\ncode: ");
    formatDecimal(code, number);
    writeText(fd, number);
    writeText(fd, "\naddress: 0x");
    formatHex(address, number);
    writeText(fd, number);
    writeText(fd, "\nprocess: ");
    formatDecimal(static_cast<long long>(getpid()), number);
    writeText(fd, number);
    writeText(fd, "\nthread: ");
    formatDecimal(static_cast<long long>(syscall(SYS_gettid)), number);
    writeText(fd, number);
    writeText(fd, "\nbacktrace:\n");
    void* frames[kBacktraceFrames];
    const int count = backtrace(frames, kBacktraceFrames);
    backtrace_symbols_fd(frames, count, fd);
}

[[noreturn]] void terminateHandler()
{
    // Runs in normal context: name what escaped, then end through SIGABRT, whose handler writes the dump.
    writeText(s_logFd, "applicationCrashHandler terminate called");
    if (std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& error) {
            writeText(s_logFd, " after an exception: ");
            writeText(s_logFd, error.what());
        } catch (...) {
            writeText(s_logFd, " after an unknown exception");
        }
    }
    writeText(s_logFd, "\n");
    std::abort();
}

} // namespace

std::size_t formatDumpFileName(long long localSeconds, char* out, std::size_t size)
{
    // Days since the epoch to the civil date (proleptic Gregorian calendar).
    long long days = localSeconds / 86400;
    long long secondOfDay = localSeconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999) {
        if (size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    const long long fields[6] = {year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    char name[32];
    std::size_t position = 0;
    for (int i = 0; i < 6; ++i) {
        const int width = i == 0 ? 4 : 2;
        long long value = fields[i];
        for (int digit = width - 1; digit >= 0; --digit) {
            name[position + static_cast<std::size_t>(digit)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        position += static_cast<std::size_t>(width);
        name[position++] = i < 5 ? '_' : '.';
    }
    std::memcpy(name + position, "dmp", 4);
    position += 3;
    if (position + 1 > size) {
        if (size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    std::memcpy(out, name, position + 1);
    return position;
}

std::string currentProgramPath()
{
    char path[kPathBuffer];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::string();
    }
    return std::string(path, static_cast<std::size_t>(length));
}

void applicationCrashHandler(int signalNumber, siginfo_t* info, void* context)
{
    static_cast<void>(context);
    const long self = static_cast<long>(syscall(SYS_gettid));
    long expected = 0;
    if (!s_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside the handler itself: give up and let the default action end the process.
            signal(signalNumber, SIG_DFL);
            raise(signalNumber);
            return;
        }
        // Another thread is writing the dump and will end the process.
        for (;;) {
            pause();
        }
    }

    const int code = info != nullptr ? info->si_code : 0;
    // si_addr is meaningful only for signals raised by the processor (a positive code).
    const bool fromProcessor = code > 0 && signalNumber != SIGABRT;
    const unsigned long long address
        = fromProcessor && info != nullptr ? reinterpret_cast<unsigned long long>(info->si_addr) : 0;

    char path[kPathBuffer + 32];
    std::memcpy(path, s_dumpFolder, std::strlen(s_dumpFolder) + 1);
    mkdir(s_dumpFolder, 0700);
    char name[32];
    const bool named = formatDumpFileName(static_cast<long long>(time(nullptr)) + s_utcOffset, name, sizeof(name)) > 0;
    appendTo(path, sizeof(path), name);

    writeHexLine(s_logFd, "errCode: ", static_cast<unsigned long long>(signalNumber));
    writeHexLine(s_logFd, "errAddr: ", address);
    writeHexLine(s_logFd, "errFlag: ", static_cast<unsigned long long>(static_cast<unsigned int>(code)));
    writeHexLine(s_logFd, "errPara: ", fromProcessor ? 1 : 0);

    const int fd = named ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
        writeText(s_logFd, "hDumpFile == null\n");
    } else {
        writeDump(fd, signalNumber, code, address);
        close(fd);
    }

    startNoticeProcess();

    // End with the signal's default action: pending until the handler returns (it is blocked while the
    // handler runs), and a fault repeats on return anyway.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

bool installCrashHandler(const CrashHandlerConfig& config)
{
    std::string folder = config.dumpFolder;
    if (folder.empty() || folder.find('\0') != std::string::npos || folder.size() + 2 > kPathBuffer) {
        return false;
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    if (config.noticeCommand.size() > kMaxArguments) {
        return false;
    }
    char store[kPathBuffer];
    std::size_t used = 0;
    for (const std::string& argument : config.noticeCommand) {
        if (!storeText(argument, store, sizeof(store), &used)) {
            return false;
        }
    }

    std::memcpy(s_dumpFolder, folder.c_str(), folder.size() + 1);
    std::memcpy(s_argumentStore, store, used);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < config.noticeCommand.size(); ++i) {
        s_noticeArguments[i] = s_argumentStore + offset;
        offset += config.noticeCommand[i].size() + 1;
    }
    s_noticeArguments[config.noticeCommand.size()] = nullptr;
    // A process started as the notice of an earlier crash never starts a notice of its own: a crash in it would
    // otherwise start the next one, without end.
    const char* marker = std::getenv(kNoticeProcessVariable);
    const bool isNoticeProcess = marker != nullptr && marker[0] != '\0';
    s_hasNotice = !config.noticeCommand.empty() && !isNoticeProcess;
    std::memcpy(s_noticeMarker, kNoticeProcessVariable, std::strlen(kNoticeProcessVariable));
    std::memcpy(s_noticeMarker + std::strlen(kNoticeProcessVariable), "=1", 3);
    s_logFd = config.logFd;

    tzset();
    const time_t now = time(nullptr);
    struct tm local;
    s_utcOffset = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;

    // The first backtrace() loads the unwinder, which allocates: do it now, not during a crash.
    void* frames[4];
    static_cast<void>(backtrace(frames, 4));

    stack_t stack;
    stack.ss_sp = s_altStack;
    stack.ss_size = sizeof(s_altStack);
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = applicationCrashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kHandledSignals) {
        if (sigaction(signalNumber, &action, nullptr) != 0) {
            return false;
        }
    }
    std::set_terminate(terminateHandler);
    return true;
}
