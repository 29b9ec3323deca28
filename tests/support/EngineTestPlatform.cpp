#include "tests/support/EngineTestPlatform.h"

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

struct Installed
{
    CapturingProducer* producer = nullptr;
    bool producerInstalled = false;
    bool managerInstalled = false;
};

const Installed& installOnce()
{
    // Never destroyed, like the application's objects: engine threads may log until the process ends.
    static const Installed installed = [] {
        Installed result;
        result.producer = new CapturingProducer();
        result.producerInstalled = LogInstanceProducer::setInstance(result.producer);
        result.managerInstalled = FSManager::setInstance(new PlainFSManager());
        return result;
    }();
    return installed;
}

} // namespace

CapturingLogger& installEngineTestPlatform()
{
    const Installed& installed = installOnce();
    EXPECT_TRUE(installed.producerInstalled) << "another log producer was installed before the test platform";
    EXPECT_TRUE(installed.managerInstalled) << "another file-system manager was installed before the test platform";
    return installed.producer->logger();
}
