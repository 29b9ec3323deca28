#ifndef READCORE_ENGINE_FOUNDATION_BASE_SYSTEMERROR_H
#define READCORE_ENGINE_FOUNDATION_BASE_SYSTEMERROR_H

#include <string>

// The system's text for an error number (as strerror gives it), safe to call from any thread.
std::string systemErrorText(int errorNumber);

#endif // READCORE_ENGINE_FOUNDATION_BASE_SYSTEMERROR_H
