#ifndef READCORE_ENGINE_FOUNDATION_XML_UTF8TRANSCODER_H
#define READCORE_ENGINE_FOUNDATION_XML_UTF8TRANSCODER_H

#include <cstddef>
#include <iconv.h>
#include <string>

// Converts text in a legacy multi-byte encoding (named as iconv knows it, e.g. "GB18030", "BIG5") to UTF-8,
// piece by piece: a character cut off at the end of one piece is completed by the next. Bytes that are no
// character of the encoding become U+FFFD, so the output is always well-formed UTF-8.
// Thread-safety: one thread at a time.
class Utf8Transcoder
{
public:
    explicit Utf8Transcoder(const char* fromEncoding);
    ~Utf8Transcoder();
    Utf8Transcoder(const Utf8Transcoder&) = delete;
    Utf8Transcoder& operator=(const Utf8Transcoder&) = delete;

    // False when the system has no converter for the encoding; convert() then copies its input unchanged.
    bool isValid() const { return m_converter != reinterpret_cast<iconv_t>(-1); }

    // Appends the UTF-8 form of `size` bytes at `data` to `output`. The bytes of a character cut off at the
    // end wait for the next call; with `last`, they become U+FFFD instead.
    void convert(const char* data, std::size_t size, bool last, std::string& output);

private:
    iconv_t m_converter;
    std::string m_carry; // the start of a character cut off at the end of the previous piece
};

#endif // READCORE_ENGINE_FOUNDATION_XML_UTF8TRANSCODER_H
