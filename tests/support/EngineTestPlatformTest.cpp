#include "tests/support/EngineTestPlatform.h"

#include <gtest/gtest.h>

#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/io/FSManager.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/PlainFSManager.h"

namespace {

// Stands in for the application's log producer.
class ApplicationProducer : public LogInstanceProducer
{
public:
    AppLogger* getLogInstance() override { return &m_logger; }

private:
    CapturingLogger m_logger;
};

// What was installed before the first test below, and what it installed as the application's objects.
struct Installed
{
    bool recorded = false;
    LogInstanceProducer* earlierProducer = nullptr;
    FSManager* earlierManager = nullptr;
    LogInstanceProducer* producer = nullptr;
    FSManager* manager = nullptr;
};

Installed s_installed;

// Tests that run after the application's platform objects were installed (the reading area's tests install them)
// get the test platform all the same.
TEST(EngineTestPlatformTest, TakesThePlaceOfTheApplicationsObjectsForTheTest)
{
    // Never destroyed, like the application's.
    static ApplicationProducer* const producer = new ApplicationProducer();
    static PlainFSManager* const manager = new PlainFSManager();
    s_installed.earlierProducer = LogInstanceProducer::replaceInstanceForTest(producer);
    s_installed.earlierManager = FSManager::replaceInstanceForTest(manager);
    s_installed.producer = producer;
    s_installed.manager = manager;
    s_installed.recorded = true;

    CapturingLogger& log = installEngineTestPlatform();
    EXPECT_EQ(LogInstanceProducer::getInstance()->getLogInstance(), &log);
    EXPECT_NE(FSManager::getInstance(), manager);
    EXPECT_NE(FSManager::getInstance(), nullptr);
    EXPECT_EQ(&installEngineTestPlatform(), &log);
}

// ... and the tests after them get the application's objects back, as they installed them.
TEST(EngineTestPlatformTest, PutsTheApplicationsObjectsBackWhenTheTestEnds)
{
    if (!s_installed.recorded) {
        GTEST_SKIP() << "follows the test above in its process";
    }
    EXPECT_EQ(LogInstanceProducer::getInstance(), s_installed.producer);
    EXPECT_EQ(FSManager::getInstance(), s_installed.manager);
    static_cast<void>(LogInstanceProducer::replaceInstanceForTest(s_installed.earlierProducer));
    static_cast<void>(FSManager::replaceInstanceForTest(s_installed.earlierManager));
}

} // namespace
