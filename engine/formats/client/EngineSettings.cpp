#include "engine/formats/client/EngineSettings.h"

#include <utility>

#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"

namespace {

struct Current
{
    Mutex mutex;
    std::shared_ptr<const EngineSettings> settings GUARDED_BY(mutex) = std::make_shared<const EngineSettings>();
};

Current& state()
{
    // Never destroyed: parse threads may still read the settings while the process ends.
    static Current* const instance = new Current();
    return *instance;
}

// Builds the next snapshot from the current one and swaps it in. The copy is made under the mutex so that two
// setters running at once never lose each other's change.
template<typename Change>
void replace(Change change)
{
    Current& shared = state();
    MutexLock lock(&shared.mutex);
    auto next = std::make_shared<EngineSettings>(*shared.settings);
    change(*next);
    shared.settings = std::move(next);
}

} // namespace

std::shared_ptr<const EngineSettings> EngineSettings::current()
{
    Current& shared = state();
    MutexLock lock(&shared.mutex);
    return shared.settings;
}

void EngineSettings::setLineBreakPunctuation(const std::vector<std::string>& noLineStart,
                                             const std::vector<std::string>& noLineEnd)
{
    replace([&](EngineSettings& settings) {
        settings.noLineStartChars = noLineStart;
        settings.noLineEndChars = noLineEnd;
    });
}

void EngineSettings::setTxtParseConfig(const std::string& firstWord, const std::vector<std::string>& measureWords,
                                       const std::vector<std::string>& startsWithWords)
{
    replace([&](EngineSettings& settings) {
        settings.txtParseConfig.firstWord = firstWord;
        settings.txtParseConfig.measureWords = measureWords;
        settings.txtParseConfig.startsWithWords = startsWithWords;
    });
}

void EngineSettings::setDebugTrace(int32_t block, int32_t from, int32_t to, int32_t verbose)
{
    replace([&](EngineSettings& settings) {
        settings.traceBlockIndex = block;
        settings.traceParagraphFrom = from;
        settings.traceParagraphTo = to;
        settings.traceVerbose = verbose;
    });
}
