#ifndef READCORE_PLATFORM_UPLOAD_RECORDINGUPLOADLIBRARY_H
#define READCORE_PLATFORM_UPLOAD_RECORDINGUPLOADLIBRARY_H

#include <functional>
#include <mutex>
#include <vector>

#include "platform/upload/UploadLibrary.h"

// One call made on a RecordingUploadLibrary.
struct UploadLibraryCall
{
    enum class Kind { GlobalInit, GlobalCleanup };
    Kind kind;
    // The flags of a globalInit(); 0 for a globalCleanup().
    long flags;
};

// An upload library for tests: it prepares nothing, records every call in order and answers globalInit() with
// a chosen result. An observer, when set, is called at each call (after it was recorded), so that a test can
// note what else was true at that moment.
//
// Thread-safety: every operation may be called from any thread; the observer runs on the calling thread, outside
// the internal lock.
class RecordingUploadLibrary : public UploadLibrary
{
public:
    RecordingUploadLibrary() = default;
    RecordingUploadLibrary(const RecordingUploadLibrary&) = delete;
    RecordingUploadLibrary& operator=(const RecordingUploadLibrary&) = delete;

    int globalInit(long flags) override;
    void globalCleanup() override;

    // What globalInit() returns from now on (kUploadOk at first).
    void setInitResult(int result);
    void setObserver(std::function<void(const UploadLibraryCall&)> observer);
    // A copy of the calls so far, oldest first.
    std::vector<UploadLibraryCall> calls() const;

private:
    void record(const UploadLibraryCall& call);

    mutable std::mutex m_mutex;
    int m_initResult = kUploadOk; // Guarded by m_mutex.
    std::vector<UploadLibraryCall> m_calls; // Guarded by m_mutex.
    std::function<void(const UploadLibraryCall&)> m_observer; // Guarded by m_mutex.
};

#endif // READCORE_PLATFORM_UPLOAD_RECORDINGUPLOADLIBRARY_H
