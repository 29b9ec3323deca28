#ifndef READCORE_TESTS_SUPPORT_PROCESSTREE_H
#define READCORE_TESTS_SUPPORT_PROCESSTREE_H

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

// Runs a program as a child of the test and waits for it and for every process it starts, also those that
// detach themselves into a session of their own: while a ProcessTree lives, the test process is the reaper of
// its orphaned descendants, so each of them ends up as a child of the test and can be waited for. That makes
// "no further process appeared" a plain fact once waitForAll() returns, with no timeout involved.
//
// Thread-safety: one ProcessTree at a time, used by the test's thread only. Other children of the test process
// (a QProcess still running, for instance) would be waited for too: finish them first.
class ProcessTree
{
public:
    struct Ended
    {
        pid_t pid = 0;
        int status = 0; // as waitpid() reports it
    };

    ProcessTree();
    ~ProcessTree();
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    // Starts `program` with `arguments` (after the program name) and the test's environment in which each
    // "NAME=value" of `overrides` replaces or adds that variable and each plain "NAME" removes it. Standard
    // output and error go to `logPath`. The child's pid, or 0 when it could not be started.
    pid_t start(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& overrides, const std::string& logPath);

    // Waits until no child is left. Once `limit` processes have ended, every child still alive (and every one
    // that appears later) is killed, so that a program that keeps starting itself cannot hold the test up.
    // Returns the ended processes in the order they ended.
    std::vector<Ended> waitForAll(std::size_t limit);

private:
    bool m_wasReaper = false;
};

#endif // READCORE_TESTS_SUPPORT_PROCESSTREE_H
