#ifndef READCORE_PLATFORM_UPLOAD_DEFAULTUPLOADLIBRARY_H
#define READCORE_PLATFORM_UPLOAD_DEFAULTUPLOADLIBRARY_H

#include "platform/upload/UploadLibrary.h"

// The program's own upload library: the set-up state shared by the whole process. Every instance works on the
// same state, so the object that start-up initialises and the upload operations that check isInitialised()
// need not share an instance.
//
// Thread-safety: every operation may be called from any thread (internal mutex).
class DefaultUploadLibrary : public UploadLibrary
{
public:
    DefaultUploadLibrary() = default;
    DefaultUploadLibrary(const DefaultUploadLibrary&) = delete;
    DefaultUploadLibrary& operator=(const DefaultUploadLibrary&) = delete;

    int globalInit(long flags) override;
    void globalCleanup() override;

    // True between a successful globalInit() that prepared the network part and its globalCleanup(); uploads
    // are refused while it is false.
    static bool isInitialised();
};

#endif // READCORE_PLATFORM_UPLOAD_DEFAULTUPLOADLIBRARY_H
