#ifndef READCORE_BENCH_BENCHARGUMENTS_H
#define READCORE_BENCH_BENCHARGUMENTS_H

#include <cstdlib>
#include <cstring>

// The "--name value" options of a bench's command line.
class BenchArguments
{
public:
    BenchArguments(int argc, char** argv)
        : m_argc(argc)
        , m_argv(argv)
    { }

    // The value after `name`, or `fallback` when the option is not given.
    const char* text(const char* name, const char* fallback) const
    {
        for (int i = 1; i + 1 < m_argc; ++i) {
            if (std::strcmp(m_argv[i], name) == 0) {
                return m_argv[i + 1];
            }
        }
        return fallback;
    }

    int number(const char* name, int fallback) const
    {
        const char* value = text(name, nullptr);
        return value != nullptr ? std::atoi(value) : fallback;
    }

private:
    int m_argc;
    char** m_argv;
};

#endif
