#include "engine/foundation/base/ProcessHeap.h"

#include <cstdlib> // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool ProcessHeap::shareOneArena()
{
#if defined(__GLIBC__)
    return mallopt(M_ARENA_MAX, 1) == 1;
#else
    return false;
#endif
}

void ProcessHeap::releaseFreePages()
{
#if defined(__GLIBC__)
    static_cast<void>(malloc_trim(0)); // 1 when pages were given back, 0 when none could be: either is fine
#endif
}
