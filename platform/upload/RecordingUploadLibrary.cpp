/*
 * Records each upload-library call in order under one mutex and answers globalInit() with a
 * settable result. record() copies the observer while locked, so setObserver() from another thread
 * cannot change it mid-call.
 */
#include "platform/upload/RecordingUploadLibrary.h"

#include <utility>

int RecordingUploadLibrary::globalInit(long flags)
{
    // Recording comes first, so the observer runs before globalInit() returns its result.
    record({UploadLibraryCall::Kind::GlobalInit, flags});
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initResult;
}

void RecordingUploadLibrary::globalCleanup()
{
    record({UploadLibraryCall::Kind::GlobalCleanup, 0});
}

void RecordingUploadLibrary::setInitResult(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initResult = result;
}

void RecordingUploadLibrary::setObserver(std::function<void(const UploadLibraryCall&)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<UploadLibraryCall> RecordingUploadLibrary::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy, so the caller may read it while other threads keep recording.
    return m_calls;
}

void RecordingUploadLibrary::record(const UploadLibraryCall& call)
{
    std::function<void(const UploadLibraryCall&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        observer = m_observer;
    }
    // Called unlocked: the observer may look at anything, this object included.
    if (observer) {
        observer(call);
    }
}
