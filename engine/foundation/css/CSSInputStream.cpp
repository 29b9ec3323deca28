/*
 * Strips CSS comments from a borrowed stream as it is read. fillOutput pulls chunks of up to
 * kChunkSize bytes into m_input and runs each byte through process, which appends the kept bytes
 * to m_output. read() copies out of m_output and refills it only once it is drained. m_state
 * carries the quote and comment state across chunks and calls, and open() must run first to reset
 * it and the buffer positions.
 */
#include "engine/foundation/css/CSSInputStream.h"

#include <algorithm>
#include <cstring>

namespace {

// One byte more than a chunk: a step may write a held-back slash and the byte after it.
constexpr int kBufferSize = CSSInputStream::kChunkSize + 1;

enum State { Text = 0, SingleQuoted = 1, DoubleQuoted = 2, AfterSlash = 3, InComment = 4, AfterCommentStar = 5 };

} // namespace

CSSInputStream::CSSInputStream(InputStream* stream)
    : m_stream(stream)
    , m_input(new char[kBufferSize])
    , m_output(new char[kBufferSize])
{ }

CSSInputStream::~CSSInputStream()
{
    close();
}

bool CSSInputStream::open()
{
    m_state = Text;
    m_inputPosition = 0;
    m_inputEnd = 0;
    m_outputPosition = 0;
    m_outputEnd = 0;
    return m_stream->open();
}

void CSSInputStream::close()
{
    m_stream->close();
}

void CSSInputStream::process(char byte)
{
    char* const out = m_output.get();
    switch (m_state) {
    case Text:
        if (byte == '/') {
            m_state = AfterSlash;
            return;
        }
        if (byte == '"') {
            m_state = DoubleQuoted;
        } else if (byte == '\'') {
            m_state = SingleQuoted;
        }
        out[m_outputEnd++] = byte;
        return;
    case SingleQuoted:
        if (byte == '\'') {
            m_state = Text;
        }
        out[m_outputEnd++] = byte;
        return;
    case DoubleQuoted:
        if (byte == '"') {
            m_state = Text;
        }
        out[m_outputEnd++] = byte;
        return;
    case AfterSlash:
        if (byte == '*') {
            m_state = InComment;
            return;
        }
        out[m_outputEnd++] = '/';
        if (byte == '/') {
            return; // the new slash is held back in its turn
        }
        // The byte after a slash is plain text, even a quote.
        out[m_outputEnd++] = byte;
        m_state = Text;
        return;
    case InComment:
        if (byte == '*') {
            m_state = AfterCommentStar;
        }
        return;
    case AfterCommentStar:
        if (byte == '/') {
            m_state = Text;
        } else if (byte != '*') {
            m_state = InComment;
        }
        return;
    default:
        return;
    }
}

void CSSInputStream::fillOutput()
{
    m_outputPosition = 0;
    m_outputEnd = 0;
    while (m_outputEnd < kChunkSize) {
        if (m_inputPosition >= m_inputEnd) {
            m_inputPosition = 0;
            // A negative return is clamped to 0 and so ends the input, and a count larger than
            // asked is cut to kChunkSize.
            m_inputEnd = std::clamp(m_stream->read(m_input.get(), kChunkSize), 0, kChunkSize);
            if (m_inputEnd == 0) {
                return;
            }
        }
        process(m_input[static_cast<std::size_t>(m_inputPosition++)]);
    }
}

int CSSInputStream::read(char* buffer, int maxSize)
{
    int delivered = 0;
    while (delivered < maxSize) {
        if (m_outputPosition >= m_outputEnd) {
            fillOutput();
            // fillOutput only leaves the buffer empty when the underlying stream returns nothing,
            // since a chunk made up entirely of comment just reads on.
            if (m_outputEnd == 0) {
                break;
            }
        }
        // For example, with maxSize 10000 and 8191 bytes buffered, 8191 are copied, and the loop
        // then refills and copies the remaining 1809.
        const int count = std::min(maxSize - delivered, m_outputEnd - m_outputPosition);
        if (buffer != nullptr) {
            std::memcpy(buffer + delivered, m_output.get() + m_outputPosition, static_cast<std::size_t>(count));
        }
        m_outputPosition += count;
        delivered += count;
    }
    return delivered;
}

void CSSInputStream::seek(int, bool) { }

int CSSInputStream::offset()
{
    return 0;
}

int CSSInputStream::size()
{
    return m_stream->size();
}
