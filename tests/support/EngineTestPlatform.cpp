#include "tests/support/EngineTestPlatform.h"

#include <mutex>

#include <gtest/gtest.h>

#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/PlainFSManager.h"

namespace {

class CapturingProducer : public LogInstanceProducer
{
public:
    AppLogger* getLogInstance() override { return &m_logger; }
    CapturingLogger& logger() { return m_logger; }

private:
    CapturingLogger m_logger;
};

// Where an installation lasts: the test that asked for it, the suite (asked for outside its tests), or the rest
// of the process (asked for outside any suite).
enum class Scope {
    Test,
    Suite,
    Process,
};

struct Platform
{
    std::mutex mutex;
    // Never destroyed, like the application's objects: engine threads may log until the process ends.
    CapturingProducer* const producer = new CapturingProducer();
    PlainFSManager* const manager = new PlainFSManager();
    bool installed = false; // Guarded by mutex.
    Scope scope = Scope::Test; // Guarded by mutex.
    LogInstanceProducer* earlierProducer = nullptr; // Guarded by mutex.
    FSManager* earlierManager = nullptr; // Guarded by mutex.
};

Platform& platform()
{
    static Platform* const instance = new Platform();
    return *instance;
}

// Puts back what was installed before the test platform, when the installation's scope has ended.
void restore(Scope ended)
{
    Platform& p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.installed || p.scope != ended) {
        return;
    }
    static_cast<void>(LogInstanceProducer::replaceInstanceForTest(p.earlierProducer));
    static_cast<void>(FSManager::replaceInstanceForTest(p.earlierManager));
    p.installed = false;
}

class Restorer : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo& /*test*/) override { restore(Scope::Test); }
    void OnTestSuiteEnd(const ::testing::TestSuite& /*suite*/) override { restore(Scope::Suite); }
};

} // namespace

CapturingLogger& installEngineTestPlatform()
{
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new Restorer());
        return true;
    }();
    static_cast<void>(listening);
    Platform& p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.installed) {
        ::testing::UnitTest* tests = ::testing::UnitTest::GetInstance();
        p.scope = tests->current_test_info() != nullptr ? Scope::Test
            : tests->current_test_suite() != nullptr    ? Scope::Suite
                                                        : Scope::Process;
        p.earlierProducer = LogInstanceProducer::replaceInstanceForTest(p.producer);
        p.earlierManager = FSManager::replaceInstanceForTest(p.manager);
        p.installed = true;
    }
    return p.producer->logger();
}
