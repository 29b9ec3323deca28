#ifndef READCORE_VIDIVUVO_SERVICE_APPVERSION_H
#define READCORE_VIDIVUVO_SERVICE_APPVERSION_H

// The version of this build: the code that the settings load and the upgrade check use, and the text that the help
// dialog shows.
struct AppVersion
{
    static constexpr int kCode = 74;
    static constexpr const char* kText = "v4.3.3";
};

#endif // READCORE_VIDIVUVO_SERVICE_APPVERSION_H
