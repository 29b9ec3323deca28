/*
 * Starts every reader counter at zero, so none() first answers true.
 */
#include "engine/foundation/base/LockFreeReaders.h"

LockFreeReaders::LockFreeReaders()
{
    for (Counter& counter : m_counters) {
        counter.readers.store(0, std::memory_order_relaxed);
    }
}
