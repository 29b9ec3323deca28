#include "engine/foundation/base/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

// Under AddressSanitizer the sanitizer's allocator serves every block: it keeps freed blocks aside for a while
// before using them again, and is asked to give them back in its own way.
#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEL_FREED_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEL_FREED_MEMORY_ASAN 1
#endif
#endif

#if defined(LUMIVEL_FREED_MEMORY_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::returnToSystem()
{
#if defined(LUMIVEL_FREED_MEMORY_ASAN)
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    static_cast<void>(malloc_trim(0));
#endif
}
