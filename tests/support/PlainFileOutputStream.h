#ifndef READCORE_TESTS_SUPPORT_PLAINFILEOUTPUTSTREAM_H
#define READCORE_TESTS_SUPPORT_PLAINFILEOUTPUTSTREAM_H

#include <cstdio>
#include <string>

#include "engine/foundation/io/OutputStream.h"

// The output stream of engine tests (no Qt): appends through the C runtime ("ab"), unbuffered, with the same
// results as the application's stream. A failed open logs one line with the tag "PlainFileOutputStream".
class PlainFileOutputStream : public OutputStream
{
public:
    PlainFileOutputStream() = default;
    ~PlainFileOutputStream() override;

    bool open(const std::string& path) override;
    void write(const char* text) override;
    int write(const std::string& text) override;
    int write(const char* data, int length) override;
    void close() override;

private:
    std::FILE* m_file = nullptr;
};

#endif // READCORE_TESTS_SUPPORT_PLAINFILEOUTPUTSTREAM_H
