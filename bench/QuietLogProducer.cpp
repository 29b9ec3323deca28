/*
 * Supplies a logger whose every override does nothing, handed out by a producer that install
 * registers process-wide; both are function-local statics made on the first call and never
 * deleted, so the pointers stay valid for the whole run.
 */
#include "bench/QuietLogProducer.h"

#include "engine/foundation/AppLogger.h"

namespace {

class QuietLogger : public AppLogger
{
public:
    void debug(const std::string&) override { }
    void info(const std::string&) override { }
    void debug(const std::string&, const std::string&, int32_t) override { }
    void info(const std::string&, const std::string&, int32_t) override { }
    void info(const std::string&, const char*, int32_t) override { }
    void info(const std::string&, const char*) override { }
    void info(const std::string&, const std::string&) override { }
    void error(const std::string&, const std::string&) override { }
    void warn(const std::string&, const std::string&) override { }
    void debug(const std::string&, const std::string&) override { }
};

} // namespace

AppLogger* QuietLogProducer::getLogInstance()
{
    // A function-local static is initialised once even when several threads make the first call
    // together, so every call returns the same logger.
    static QuietLogger* const logger = new QuietLogger();
    return logger;
}

void QuietLogProducer::install()
{
    static QuietLogProducer* const producer = new QuietLogProducer();
    // The result of setInstance is discarded, so install gives its caller no sign of whether the
    // producer took effect.
    static_cast<void>(LogInstanceProducer::setInstance(producer));
}
