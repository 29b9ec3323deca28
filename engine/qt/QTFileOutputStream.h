#ifndef READCORE_ENGINE_QT_QTFILEOUTPUTSTREAM_H
#define READCORE_ENGINE_QT_QTFILEOUTPUTSTREAM_H

#include <cstdio>
#include <string>

#include "engine/foundation/io/OutputStream.h"

// Appends to a file through the C runtime (mode "ab": the file is created when missing, bytes are written
// untranslated). The stream is unbuffered, so every write reaches the file system at once and a failed write
// (a full disk) is reported by the write that failed, never lost in a buffer.
// A failed open writes "QTFileOutputStream::open()" and "open fail reason = <text> errno = " to Qt's debug
// stream and prints "open fail errno = <n> reason = <text> \n" to standard output.
// Thread-safety: one thread at a time.
class QTFileOutputStream : public OutputStream
{
public:
    QTFileOutputStream() = default;
    ~QTFileOutputStream() override;

    bool open(const std::string& path) override;
    void write(const char* text) override;
    int write(const std::string& text) override;
    int write(const char* data, int length) override;
    void close() override;

private:
    const std::string m_path; // always empty: the path is given to open()
    std::FILE* m_file = nullptr;
};

#endif // READCORE_ENGINE_QT_QTFILEOUTPUTSTREAM_H
