#ifndef READCORE_ENGINE_FOUNDATION_BASE_FREEDMEMORY_H
#define READCORE_ENGINE_FOUNDATION_BASE_FREEDMEMORY_H

// Memory the program has freed but the allocator still keeps. The C library's allocator gives a freed block back
// to the system only when it lies at the top of its heap; a closed book frees megabytes spread between the blocks
// that stay (fonts, settings, the shelf), and those pages would count against the process until it ends.
//
// Thread-safety: may be called from any thread; the allocator locks each heap while it walks it. It costs a walk
// over the free blocks: call it after much has been freed at once (a book closed), not per block.
class FreedMemory
{
public:
    // Gives the whole free pages of every heap back to the system. What is in use stays where it is.
    static void returnToSystem();
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_FREEDMEMORY_H
