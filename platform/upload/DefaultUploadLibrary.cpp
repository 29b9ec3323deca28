#include "platform/upload/DefaultUploadLibrary.h"

#include <mutex>
#include <vector>

namespace {

// One entry per successful globalInit() not yet cleaned up: the parts it prepared. Never destroyed, so that a
// late clean-up during static destruction still finds it.
struct InitState
{
    std::mutex mutex;
    std::vector<long> inits;
};

InitState& initState()
{
    static InitState* state = new InitState;
    return *state;
}

} // namespace

int DefaultUploadLibrary::globalInit(long flags)
{
    if (flags != kUploadInitAll && (flags & ~kUploadInitNetwork) != 0) {
        return kUploadInitBadFlags;
    }
    InitState& state = initState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.inits.push_back(flags == kUploadInitAll ? kUploadInitNetwork : flags);
    return kUploadOk;
}

void DefaultUploadLibrary::globalCleanup()
{
    InitState& state = initState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.inits.empty()) {
        state.inits.pop_back();
    }
}

bool DefaultUploadLibrary::isInitialised()
{
    InitState& state = initState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (long parts : state.inits) {
        if ((parts & kUploadInitNetwork) != 0) {
            return true;
        }
    }
    return false;
}
