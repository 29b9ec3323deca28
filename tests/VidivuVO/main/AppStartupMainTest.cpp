// The program's main() as a user starts it, run as a separate process: a start that cannot open any display
// ends with a message and its own exit code, in the normal and in the notice mode alike; it neither aborts into
// the crash handler (no dump) nor starts a notice process.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "VidivuVO/main/AppStartup.h"
#include "tests/support/ProcessTree.h"
#include "tests/support/TestFiles.h"

namespace {

// A display number no X server of this machine serves.
std::string unusedDisplay()
{
    for (int number = 4093; number > 4000; --number) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            return ":" + std::to_string(number);
        }
    }
    return ":4093";
}

TEST(AppStartupMainTest, WithoutADisplayTheProgramEndsWithAMessageNotACrash)
{
    const struct
    {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"no display named", {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"}, {}},
        {"no display named, notice mode", {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"}, {"--crash-notice"}},
        {"a display that does not answer", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + unusedDisplay()}, {}},
        {"the platform plugin is missing", {"QT_QPA_PLATFORM=no-such-platform"}, {"--crash-notice"}},
    };
    for (const auto& start : kCases) {
        SCOPED_TRACE(start.name);
        TempFolder home;
        const std::string log = home.filePath("log.txt");
        std::vector<std::string> environment = start.environment;
        environment.push_back("HOME=" + home.path());
        environment.push_back("LUMIVEL_CRASH_NOTICE_PROCESS");
        ProcessTree tree;
        const pid_t child = tree.start(LUMIVEL_PROGRAM, start.arguments, environment, log);
        ASSERT_NE(child, 0);
        const std::vector<ProcessTree::Ended> ended = tree.waitForAll(5);

        const std::string output = readWholeFile(log);
        ASSERT_EQ(ended.size(), 1u) << output;
        ASSERT_TRUE(WIFEXITED(ended[0].status)) << output;
        EXPECT_EQ(WEXITSTATUS(ended[0].status), AppStartup::kNoDisplayExitCode) << output;
        EXPECT_NE(output.find("no display could be opened"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(home.filePath(".lumivel/dmp"))) << output;
    }
}

} // namespace
