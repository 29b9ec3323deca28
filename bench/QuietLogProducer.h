#ifndef READCORE_BENCH_QUIETLOGPRODUCER_H
#define READCORE_BENCH_QUIETLOGPRODUCER_H

#include "engine/foundation/LogInstanceProducer.h"

// The benchmarks' log producer: its logger drops every line, so that timings measure the engine and not the
// terminal. install() makes it the process-wide producer (once; never destroyed).
// Thread-safety: any thread.
class QuietLogProducer : public LogInstanceProducer
{
public:
    AppLogger* getLogInstance() override;

    // Installs the quiet producer when no producer is installed yet.
    static void install();
};

#endif // READCORE_BENCH_QUIETLOGPRODUCER_H
