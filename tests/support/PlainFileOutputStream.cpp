/*
 * Writes to a file opened for appending, unbuffered, so each write goes to the file at once.
 * open() closes any earlier file first, and close() is safe to call again.
 */
#include "tests/support/PlainFileOutputStream.h"

#include <cerrno>
#include <cstring>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/SystemError.h"

PlainFileOutputStream::~PlainFileOutputStream()
{
    close();
}

bool PlainFileOutputStream::open(const std::string& path)
{
    close();
    // "ab" appends without truncating and creates the file when it is missing.
    m_file = std::fopen(path.c_str(), "ab");
    if (m_file == nullptr) {
        // errno is saved at once, before the logging calls can change it.
        const int error = errno;
        LogInstanceProducer::getInstance()->getLogInstance()->debug(
            "PlainFileOutputStream", "open fail reason = " + systemErrorText(error) + " fileName : " + path, error);
        return false;
    }
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    return true;
}

void PlainFileOutputStream::write(const char* text)
{
    if (text != nullptr) {
        static_cast<void>(write(text, static_cast<int>(std::strlen(text)))); // this overload reports nothing
    }
}

int PlainFileOutputStream::write(const std::string& text)
{
    return write(text.data(), static_cast<int>(text.size()));
}

int PlainFileOutputStream::write(const char* data, int length)
{
    // Answers 0, writing nothing, when no file is open, for null data and for a length of zero or
    // less.
    if (m_file == nullptr || data == nullptr || length <= 0) {
        return 0;
    }
    // 1 only when all `length` bytes were written; a short write answers 0.
    return std::fwrite(data, 1, static_cast<std::size_t>(length), m_file) == static_cast<std::size_t>(length) ? 1 : 0;
}

void PlainFileOutputStream::close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
