#ifndef READCORE_ENGINE_FOUNDATION_BASE_PROCESSHEAP_H
#define READCORE_ENGINE_FOUNDATION_BASE_PROCESSHEAP_H

// How the program uses the C library's heap.
//
// With the GNU C library each new thread that allocates gets an arena of its own (up to eight per core), and
// memory freed in one arena serves only the threads of that arena. Each book paginates on two threads at once, both
// allocating and freeing the parse's working data, next to the thread that opened the book: each arena then
// keeps its own high-water mark, and the process holds their sum although the threads never need it all at
// once (some 2 MB more than one arena for a large textbook opened in its middle). The program asks for one
// arena at start; its threads keep their own caches of small blocks (tcache), so one arena costs little time.
//
// Elsewhere (another C library, or a sanitizer's allocator) neither call has any effect.
//
// Thread-safety: shareOneArena() on the main thread, before any other thread starts; releaseFreePages() from any
// thread.
class ProcessHeap
{
public:
    // Makes every thread allocate from the main thread's heap. Only threads that allocate for the first time
    // afterwards follow it, so the program calls it first thing in main(). Returns false when the C library
    // offers no such setting or refused it: nothing changed then.
    static bool shareOneArena();

    // Gives the system back the pages of the heap that hold only free memory, as after a book is closed: what a
    // parse freed stays mapped otherwise, in the middle of the heap where nothing shrinks it.
    static void releaseFreePages();
};

#endif // READCORE_ENGINE_FOUNDATION_BASE_PROCESSHEAP_H
