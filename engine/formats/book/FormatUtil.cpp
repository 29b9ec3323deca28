/*
 * Formats numbers into stack buffers with snprintf and cuts paths at their last "." or "/" found
 * with rfind.
 */
#include "engine/formats/book/FormatUtil.h"

#include <cinttypes>
#include <cstdio>

std::string intToString(int32_t value)
{
    // 16 characters hold any 32-bit value with its sign and terminator: -2147483648 needs 12.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return text;
}

std::string longLongToString(int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return text;
}

std::string getFileSuffix(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string getFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A bare name such as "a.txt" has no "/" and gives "", so getFileBaseName gives "" for it too.
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string getFileBaseName(const std::string& path)
{
    const std::string name = getFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
