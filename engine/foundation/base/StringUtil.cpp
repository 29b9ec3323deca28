#include "engine/foundation/base/StringUtil.h"

#include <cmath>
#include <limits>

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// float -> int32 truncated toward zero; values outside the int32 range (possible only for degenerate boxes)
// are clamped instead of being undefined.
int32_t truncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter, bool dropEmpty)
{
    std::vector<std::string> parts;
    if (delimiter.empty()) {
        // Nothing to split at: the text is the one part, even an empty one.
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(delimiter, start);
        const std::size_t end = found == std::string::npos ? text.size() : found;
        if (!(dropEmpty && end == start)) {
            parts.push_back(text.substr(start, end - start));
        }
        if (found == std::string::npos) {
            break;
        }
        start = found + delimiter.size();
    }
    return parts;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void strip(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isAsciiSpace(text[end - 1])) {
        --end;
    }
    std::size_t start = 0;
    while (start < end && isAsciiSpace(text[start])) {
        ++start;
    }
    // In place: a line of a TXT book may be megabytes long.
    text.erase(end);
    text.erase(0, start);
}

void fitSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* outWidth, int32_t* outHeight)
{
    if (width > maxWidth) {
        height = truncateToInt(static_cast<float>(height) / (static_cast<float>(width) / static_cast<float>(maxWidth)));
        width = maxWidth;
    }
    if (height > maxHeight) {
        *outWidth
            = truncateToInt(static_cast<float>(width) / (static_cast<float>(height) / static_cast<float>(maxHeight)));
        *outHeight = maxHeight;
    } else {
        *outWidth = width;
        *outHeight = height;
    }
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

uint32_t readHexNumber(const std::string& text, std::size_t* at, std::size_t maxDigits)
{
    uint32_t value = 0;
    std::size_t i = *at;
    const std::size_t end = text.size() - i < maxDigits ? text.size() : i + maxDigits;
    for (; i < end && hexDigitValue(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint32_t>(hexDigitValue(text[i]));
    }
    *at = i;
    return value;
}
