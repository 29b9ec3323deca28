#ifndef READCORE_TESTS_SUPPORT_PROCESSTHREADS_H
#define READCORE_TESTS_SUPPORT_PROCESSTHREADS_H

#include <cstddef>

// The number of threads the process has right now (Linux: the entries of /proc/self/task). The first call
// starts and joins one thread before it counts, so that a helper thread a runtime starts with the process's
// first thread (the thread sanitizer's) is already there: compare counts before and after the code under test.
std::size_t processThreadCount();

// processThreadCount() once it has come down to `expected`, or its value after `timeoutMilliseconds`. A thread
// that was joined may still be listed for a moment while the system releases it; this waits for that.
std::size_t processThreadCountSettledAt(std::size_t expected, int timeoutMilliseconds = 10000);

#endif // READCORE_TESTS_SUPPORT_PROCESSTHREADS_H
