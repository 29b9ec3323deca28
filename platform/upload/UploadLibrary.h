#ifndef READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H
#define READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H

// Result codes of the upload library.
constexpr int kUploadOk = 0;
// globalInit() was asked for parts the library does not have.
constexpr int kUploadInitBadFlags = 1;

// The process-wide part of the cloud upload library: set-up before the first upload and clean-up after the last.
// The program calls globalInit(kUploadInitAll) once before its event loop starts and globalCleanup() once after
// the loop has returned; the upload operations rely on the library being initialised in between.
//
// Thread-safety: each implementation says; the program calls both operations on its main thread.
class UploadLibrary
{
public:
    // Every part of the library.
    static constexpr long kUploadInitAll = -1;
    // The network part (the only one): connections to the storage host.
    static constexpr long kUploadInitNetwork = 1;

    virtual ~UploadLibrary() = default;

    // Prepares the parts that `flags` selects (kUploadInitAll: all of them). Returns kUploadOk, or
    // kUploadInitBadFlags (nothing changes) when `flags` names a part the library does not have. Calls nest:
    // every successful globalInit() is undone by one globalCleanup().
    virtual int globalInit(long flags) = 0;

    // Undoes one successful globalInit(); without one it does nothing.
    virtual void globalCleanup() = 0;
};

#endif // READCORE_PLATFORM_UPLOAD_UPLOADLIBRARY_H
