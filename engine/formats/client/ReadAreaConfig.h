#ifndef READCORE_ENGINE_FORMATS_CLIENT_READAREACONFIG_H
#define READCORE_ENGINE_FORMATS_CLIENT_READAREACONFIG_H

#include <cstdint>

// The reader's layout settings as the reader side hands them to the engine: eleven 32-bit fields, all lengths in
// whole pixels. Page estimation reads readWidth, readHeight, textSize, lineSpace, wordSpace and density; image
// sizing reads readWidth, readHeight, textSize and density; the other fields are only logged.
// A plain value; the reader side owns the record it hands out (see ClientService::getReadAreaConfig).
struct ReadAreaConfig
{
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    float density = 1.0f; // the rounding step of em and pt lengths
    int32_t readWidth = 0; // screenWidth minus twice leftRightSpace
    int32_t readHeight = 0; // screenHeight minus twice upDownSpace
    int32_t textSize = 0; // the default font size
    int32_t constantValue = 25; // not read by the engine
    int32_t lineSpace = 0;
    int32_t leftRightSpace = 0;
    int32_t upDownSpace = 0;
    int32_t wordSpace = 1;
};

#endif // READCORE_ENGINE_FORMATS_CLIENT_READAREACONFIG_H
