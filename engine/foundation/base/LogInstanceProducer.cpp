/*
 * Keeps the process-wide logging producer in one atomic pointer. getInstance() reads it and, while
 * it is still null, hands out a single static producer whose logger drops every line.
 * setInstance() installs a producer only once, and replaceInstanceForTest() swaps it
 * unconditionally.
 */
#include "engine/foundation/base/LogInstanceProducer.h"

#include <atomic>

#include "engine/foundation/base/AppLogger.h"

namespace {

// Null until setInstance succeeds; the acquire load in getInstance pairs with the acq_rel
// exchanges, so a reader sees the installed producer fully built.
std::atomic<LogInstanceProducer*> s_instance {nullptr};

// Stands in until the application installs its producer: drops every line.
class DiscardingLogger : public AppLogger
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

class DiscardingProducer : public LogInstanceProducer
{
public:
    AppLogger* getLogInstance() override { return &m_logger; }

private:
    DiscardingLogger m_logger;
};

LogInstanceProducer* discardingProducer()
{
    // Never destroyed: engine objects on other threads may still log while static destructors run.
    static DiscardingProducer* const producer = new DiscardingProducer();
    return producer;
}

} // namespace

LogInstanceProducer* LogInstanceProducer::getInstance()
{
    LogInstanceProducer* producer = s_instance.load(std::memory_order_acquire);
    return producer != nullptr ? producer : discardingProducer();
}

bool LogInstanceProducer::setInstance(LogInstanceProducer* producer)
{
    if (producer == nullptr) {
        return false;
    }
    LogInstanceProducer* expected = nullptr;
    // Only the first non-null producer sticks: once any producer is set, the compare-exchange
    // fails, returns false and leaves the old one in place; a null argument returns false at once.
    return s_instance.compare_exchange_strong(expected, producer, std::memory_order_acq_rel);
}

LogInstanceProducer* LogInstanceProducer::replaceInstanceForTest(LogInstanceProducer* producer)
{
    // Returns the previous producer, possibly null; passing null sends getInstance() back to the
    // discarding producer.
    return s_instance.exchange(producer, std::memory_order_acq_rel);
}
