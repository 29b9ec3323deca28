// A test program that crashes on purpose after installing the crash handler.
//   crash_child <mode> <dump folder> <marker file>
// mode: segv, bus, fpe, ill, abort or terminate. The notice command is this program again in "notice" mode,
// which writes its arguments and the notice-process marker of its environment to the marker file and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <sys/mman.h>

#include "platform/crash/CrashHandler.h"

namespace {

int writeMarker(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += argv[i];
        text += '\n';
    }
    const char* marker = std::getenv(kNoticeProcessVariable);
    text += std::string(kNoticeProcessVariable) + "=" + (marker != nullptr ? marker : "") + "\n";
    const std::string markerFile = argv[argc - 1];
    const std::string part = markerFile + ".part";
    FILE* file = std::fopen(part.c_str(), "w");
    if (file == nullptr) {
        return 1;
    }
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return std::rename(part.c_str(), markerFile.c_str()) == 0 ? 0 : 1;
}

// Reads a page of a file mapped beyond its end: SIGBUS with a real fault address.
int busError()
{
    char path[] = "/tmp/crash-child-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return 4;
    }
    unlink(path);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) {
        return 5;
    }
    return *static_cast<volatile char*>(page);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "notice") == 0) {
        return writeMarker(argc, argv);
    }
    if (argc < 4) {
        return 2;
    }
    const std::string mode = argv[1];
    CrashHandlerConfig config;
    config.dumpFolder = argv[2];
    config.noticeCommand = {currentProgramPath(), "notice", "--crash-notice", argv[3]};
    if (!installCrashHandler(config)) {
        std::fprintf(stderr, "install failed\n");
        return 3;
    }
    if (mode == "segv") {
        // A store to the unmapped address 0x10, read through a volatile so that the optimiser cannot see (and
        // warn about, or drop) the bad write.
        volatile std::uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (mode == "bus") {
        return busError();
    } else if (mode == "fpe") {
        raise(SIGFPE);
    } else if (mode == "ill") {
        __builtin_trap();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "terminate") {
        throw std::runtime_error("boom");
    }
    return 6;
}
