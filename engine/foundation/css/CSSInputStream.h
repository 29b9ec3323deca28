#ifndef READCORE_ENGINE_FOUNDATION_CSS_CSSINPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_CSS_CSSINPUTSTREAM_H

#include <cstdint>
#include <memory>

#include "engine/foundation/io/InputStream.h"

// Reads a style sheet through another stream and removes its comments (from "/*" to the next "*/"). Quotes are
// tracked so that "/*" inside a single- or double-quoted string passes unchanged; there is no escape character,
// and a quote inside a comment or right after a slash opens no string. A slash still held back when the input
// ends is dropped. The comment state carries across read() calls, so a comment may span any number of reads.
//
// Works in chunks of kChunkSize bytes through two fixed buffers, with no allocation per byte.
// seek() does nothing, offset() is always 0 and size() is the underlying stream's size, comments included.
// Thread-safety: one thread at a time, like every stream. The underlying stream is borrowed: it must outlive
// this stream; destroying this stream closes it but does not delete it.
class CSSInputStream : public InputStream
{
public:
    // The most bytes asked of the underlying stream in one read, and the most output held at once.
    static constexpr int kChunkSize = 8191;

    explicit CSSInputStream(InputStream* stream); // `stream` not null, not yet open; borrowed
    ~CSSInputStream() override;

    // Opens the underlying stream and starts with an empty buffer outside any comment; false when it fails.
    [[nodiscard]] bool open() override;
    // Closes the underlying stream.
    void close() override;
    // Delivers up to maxSize comment-free bytes; fewer (0 at the end) only when the input is exhausted. A null
    // buffer discards the bytes. 0 for maxSize <= 0.
    int read(char* buffer, int maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    int offset() override;
    int size() override;

private:
    // Refills the empty output buffer with up to kChunkSize bytes (one step may add two).
    void fillOutput();
    // Runs one input byte through the comment state machine.
    void process(char byte);

    InputStream* const m_stream; // not owned
    const std::unique_ptr<char[]> m_input;
    const std::unique_ptr<char[]> m_output;
    int32_t m_inputPosition = 0;
    int32_t m_inputEnd = 0;
    int32_t m_outputPosition = 0;
    int32_t m_outputEnd = 0;
    // 0 text, 1 in single quotes, 2 in double quotes, 3 after a held-back slash, 4 in a comment,
    // 5 after an asterisk in a comment.
    int m_state = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_CSS_CSSINPUTSTREAM_H
