/*
 * Makes the test process a child subreaper while a ProcessTree lives, starts programs with an
 * edited environment and redirected output, and reaps descendants with waitpid(-1) until none is
 * left. The constructor saves the earlier subreaper flag so that the destructor can restore it.
 * Once the limit is reached, waitForAll kills the remaining children before every further wait.
 */
#include "tests/support/ProcessTree.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

std::string variableName(const std::string& entry)
{
    // Without '=' find gives npos and substr keeps the whole text, so a bare "NAME" is its own
    // name.
    return entry.substr(0, entry.find('='));
}

// Sends SIGKILL to every child of this process (of any of its threads).
void killChildren()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return;
    }
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        // Each thread's children file lists the pids of the children that thread started; reading
        // stops at the end of the file.
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        long pid = 0;
        while (children >> pid) {
            kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    closedir(tasks);
}

} // namespace

ProcessTree::ProcessTree()
{
    int reaper = 0;
    // If the query fails, m_wasReaper stays false and the destructor clears the flag.
    if (prctl(PR_GET_CHILD_SUBREAPER, &reaper) == 0) {
        m_wasReaper = reaper != 0;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ProcessTree::~ProcessTree()
{
    prctl(PR_SET_CHILD_SUBREAPER, m_wasReaper ? 1 : 0);
}

pid_t ProcessTree::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& overrides, const std::string& logPath)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& change : overrides) {
            // Names are compared, so both "PATH=x" and a bare "PATH" drop the inherited PATH
            // entry.
            replaced = replaced || variableName(change) == variableName(text);
        }
        if (!replaced) {
            environment.push_back(text);
        }
    }
    for (const std::string& change : overrides) {
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(program);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of argumentTexts, so neither vector may change before
    // posix_spawn has returned.
    for (std::string& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in order in the child: stdout opens the log first, then stderr is made a
    // copy of it, so both append to the one file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : 0;
}

std::vector<ProcessTree::Ended> ProcessTree::waitForAll(std::size_t limit)
{
    std::vector<Ended> ended;
    for (;;) {
        if (ended.size() >= limit) {
            killChildren();
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // ECHILD: nothing is left
        }
        ended.push_back({pid, status});
    }
    return ended;
}
