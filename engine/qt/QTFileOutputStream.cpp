/*
 * Appends bytes to one file through a C stdio handle. open() first releases any earlier handle.
 * The text overloads pass their bytes to write(data, length). close() releases the handle and is
 * also called by the destructor.
 */
#include "engine/qt/QTFileOutputStream.h"

#include <cerrno>
#include <cstring>

#include <QDebug>
#include <QString>

#include "engine/foundation/base/SystemError.h"

QTFileOutputStream::~QTFileOutputStream()
{
    close();
}

bool QTFileOutputStream::open(const std::string& path)
{
    // Reopening an open stream releases the earlier handle first, so the old FILE is closed rather
    // than overwritten.
    close();
    m_file = std::fopen(path.c_str(), "ab");
    if (m_file == nullptr) {
        // errno is saved at once because the error lookup and logging below may change it.
        const int error = errno;
        const std::string reason = systemErrorText(error);
        qDebug() << QStringLiteral("QTFileOutputStream::open()");
        std::printf("open fail errno = %d reason = %s \n", error, reason.c_str());
        qDebug() << QString::fromUtf8(("open fail reason = " + reason + " errno = ").c_str());
        return false;
    }
    // Unbuffered: a write that cannot be completed fails right there (see the class comment).
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    return true;
}

void QTFileOutputStream::write(const char* text)
{
    if (text != nullptr) {
        static_cast<void>(write(text, static_cast<int>(std::strlen(text)))); // this overload reports nothing
    }
}

int QTFileOutputStream::write(const std::string& text)
{
    return write(text.data(), static_cast<int>(text.size()));
}

int QTFileOutputStream::write(const char* data, int length)
{
    if (m_file == nullptr || data == nullptr || length <= 0) {
        return 0;
    }
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), m_file);
    // Reports 1 only when every byte went out. A short write, say 3 of 5 bytes, gives 0, as do a
    // closed stream and empty or null input.
    return written == static_cast<std::size_t>(length) ? 1 : 0;
}

void QTFileOutputStream::close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        // Clearing the handle makes a second close, such as the destructor's after an explicit
        // close, do nothing.
        m_file = nullptr;
    }
}
