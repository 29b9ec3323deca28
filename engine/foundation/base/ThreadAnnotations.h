#ifndef READCORE_ENGINE_FOUNDATION_BASE_THREADANNOTATIONS_H
#define READCORE_ENGINE_FOUNDATION_BASE_THREADANNOTATIONS_H

// Lock annotations for Clang's thread-safety analysis (-Wthread-safety). With other compilers every macro
// expands to nothing, so the annotations document the locking rules and cost nothing.

#if defined(__clang__)
#define LUMIVEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LUMIVEL_THREAD_ANNOTATION(x)
#endif

// The field may only be read or written while the given mutex is held.
#ifndef GUARDED_BY
#define GUARDED_BY(x) LUMIVEL_THREAD_ANNOTATION(guarded_by(x))
#endif

// The data the pointer points to may only be touched while the given mutex is held.
#ifndef PT_GUARDED_BY
#define PT_GUARDED_BY(x) LUMIVEL_THREAD_ANNOTATION(pt_guarded_by(x))
#endif

// Lock order: this mutex is taken after (or before) the given ones.
#ifndef ACQUIRED_AFTER
#define ACQUIRED_AFTER(...) LUMIVEL_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#endif
#ifndef ACQUIRED_BEFORE
#define ACQUIRED_BEFORE(...) LUMIVEL_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#endif

// The caller must hold the given mutexes (exclusively or shared).
#ifndef EXCLUSIVE_LOCKS_REQUIRED
#define EXCLUSIVE_LOCKS_REQUIRED(...) LUMIVEL_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
#endif
#ifndef SHARED_LOCKS_REQUIRED
#define SHARED_LOCKS_REQUIRED(...) LUMIVEL_THREAD_ANNOTATION(shared_locks_required(__VA_ARGS__))
#endif

// The caller must not hold the given mutexes (the function takes them itself).
#ifndef LOCKS_EXCLUDED
#define LOCKS_EXCLUDED(...) LUMIVEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#endif

// The function returns a reference to the given mutex.
#ifndef LOCK_RETURNED
#define LOCK_RETURNED(x) LUMIVEL_THREAD_ANNOTATION(lock_returned(x))
#endif

// The class is a lock (Mutex) or a scoped holder of one (MutexLock).
#ifndef LOCKABLE
#define LOCKABLE LUMIVEL_THREAD_ANNOTATION(lockable)
#endif
#ifndef SCOPED_LOCKABLE
#define SCOPED_LOCKABLE LUMIVEL_THREAD_ANNOTATION(scoped_lockable)
#endif

// The function acquires, releases or tries to acquire the given mutexes (this object when none is named).
#ifndef EXCLUSIVE_LOCK_FUNCTION
#define EXCLUSIVE_LOCK_FUNCTION(...) LUMIVEL_THREAD_ANNOTATION(exclusive_lock_function(__VA_ARGS__))
#endif
#ifndef UNLOCK_FUNCTION
#define UNLOCK_FUNCTION(...) LUMIVEL_THREAD_ANNOTATION(unlock_function(__VA_ARGS__))
#endif
#ifndef EXCLUSIVE_TRYLOCK_FUNCTION
#define EXCLUSIVE_TRYLOCK_FUNCTION(...) LUMIVEL_THREAD_ANNOTATION(exclusive_trylock_function(__VA_ARGS__))
#endif

// Tells the analysis that the mutex is held from here on (checked at run time by nothing).
#ifndef ASSERT_EXCLUSIVE_LOCK
#define ASSERT_EXCLUSIVE_LOCK(...) LUMIVEL_THREAD_ANNOTATION(assert_exclusive_lock(__VA_ARGS__))
#endif

// Turns the analysis off for one function; every use says why in a comment.
#ifndef NO_THREAD_SAFETY_ANALYSIS
#define NO_THREAD_SAFETY_ANALYSIS LUMIVEL_THREAD_ANNOTATION(no_thread_safety_analysis)
#endif

#endif // READCORE_ENGINE_FOUNDATION_BASE_THREADANNOTATIONS_H
