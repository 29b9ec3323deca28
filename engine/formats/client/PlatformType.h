#ifndef READCORE_ENGINE_FORMATS_CLIENT_PLATFORMTYPE_H
#define READCORE_ENGINE_FORMATS_CLIENT_PLATFORMTYPE_H

#include <cstdint>

// The platform a reader runs on, as an int32 handed through the book services to every BookParser. Only
// Android changes behaviour (characters are then not measured); the desktop reader passes Mac, the metadata
// reader Windows.
struct PlatformType
{
    static constexpr int32_t NonePlatformType = 0;
    static constexpr int32_t Android = 1;
    static constexpr int32_t Iphone = 2;
    static constexpr int32_t Mac = 3;
    static constexpr int32_t Windows = 4;
    static constexpr int32_t Linux = 5;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_PLATFORMTYPE_H
