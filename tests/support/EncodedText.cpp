/*
 * Converts UTF-8 to another encoding with one iconv call into a buffer sized four bytes per input
 * byte plus 16, then trims the unused tail.
 */
#include "tests/support/EncodedText.h"

#include <cerrno>
#include <iconv.h>

#include <gtest/gtest.h>

std::string encodedText(const std::string& text, const char* to)
{
    iconv_t converter = iconv_open(to, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter to " << to;
        return std::string();
    }
    std::string input = text;
    std::string output(text.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // On a conversion error the test fails, but the bytes converted before the error are still
    // returned.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        ADD_FAILURE() << "cannot convert to " << to << ": errno " << errno;
    }
    iconv_close(converter);
    output.resize(output.size() - outLeft);
    return output;
}
