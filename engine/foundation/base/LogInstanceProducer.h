#ifndef READCORE_ENGINE_FOUNDATION_BASE_LOGINSTANCEPRODUCER_H
#define READCORE_ENGINE_FOUNDATION_BASE_LOGINSTANCEPRODUCER_H

class AppLogger;

// Hands out the engine's logger. The application installs one producer at start-up, before it creates any
// engine object; it is never replaced or destroyed. Every engine class that logs fetches its logger in its
// constructor:
//
//     m_logger = LogInstanceProducer::getInstance()->getLogInstance();
//
// Thread-safety: getInstance() and setInstance() may be called from any thread; implementations of
// getLogInstance() must be too.
class LogInstanceProducer
{
public:
    LogInstanceProducer() = default;
    virtual ~LogInstanceProducer() = default;
    LogInstanceProducer(const LogInstanceProducer&) = delete;
    LogInstanceProducer& operator=(const LogInstanceProducer&) = delete;

    // The producer's logger; never null. It belongs to the producer and lives as long as the process.
    virtual AppLogger* getLogInstance() = 0;

    // The installed producer. Before setInstance() has been called this is a built-in producer whose logger
    // drops every line, so an engine object made too early loses its lines instead of crashing. Never null.
    static LogInstanceProducer* getInstance();

    // Installs `producer` as the process-wide producer when none is installed yet and returns true; later
    // calls change nothing and return false. The producer is borrowed for the rest of the process: it must
    // never be destroyed. `producer` must not be null.
    static bool setInstance(LogInstanceProducer* producer);
    // Tests only: installs `producer` (null: none, so the built-in one answers) in place of whatever is
    // installed and returns the producer it replaced (null when none was), so that a test can log through a
    // producer of its own and put the earlier one back. Neither may be destroyed: engine objects keep their
    // loggers.
    static LogInstanceProducer* replaceInstanceForTest(LogInstanceProducer* producer);
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_LOGINSTANCEPRODUCER_H
