#include "engine/foundation/xml/Utf8Transcoder.h"

#include <cerrno>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

} // namespace

Utf8Transcoder::Utf8Transcoder(const char* fromEncoding)
    : m_converter(iconv_open("UTF-8", fromEncoding))
{ }

Utf8Transcoder::~Utf8Transcoder()
{
    if (isValid()) {
        iconv_close(m_converter);
    }
}

void Utf8Transcoder::convert(const char* data, std::size_t size, bool last, std::string& output)
{
    if (!isValid()) {
        output.append(data, size);
        return;
    }
    std::string input;
    input.swap(m_carry);
    input.append(data, size);

    char* in = input.data();
    std::size_t inLeft = input.size();
    char piece[4096];
    while (inLeft > 0) {
        char* out = piece;
        std::size_t outLeft = sizeof(piece);
        const std::size_t result = iconv(m_converter, &in, &inLeft, &out, &outLeft);
        output.append(piece, sizeof(piece) - outLeft);
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        if (errno == EINVAL && !last) {
            m_carry.assign(in, inLeft);
            return;
        }
        // EILSEQ, or a character cut off by the end of the text: one byte becomes U+FFFD, and the rest is
        // converted again from the next byte.
        output.append(kReplacement, sizeof(kReplacement) - 1);
        ++in;
        --inLeft;
    }
}
