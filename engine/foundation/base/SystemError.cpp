#include "engine/foundation/base/SystemError.h"

#include <string.h>

namespace {

// strerror_r comes in two shapes (XSI returns int and fills the buffer, GNU returns the text); take either.
[[maybe_unused]] const char* errorText(int result, const char* buffer)
{
    return result == 0 ? buffer : "Unknown error";
}

[[maybe_unused]] const char* errorText(const char* result, const char*)
{
    return result != nullptr ? result : "Unknown error";
}

} // namespace

std::string systemErrorText(int errorNumber)
{
    char buffer[256] = {};
    return std::string(errorText(strerror_r(errorNumber, buffer, sizeof(buffer)), buffer));
}
