// A counting pthread_mutex_lock. Defined in the test binary, it takes the place
// of the C library's for the code linked into the binary, and hands every call
// on to the library's own, looked up once with dlsym.

#include "alloc/LockCounter.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UVO_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UVO_SANITIZED_BUILD 1
#endif

// Sanitizers put their own pthread_mutex_lock in front of the C library's:
// there the counter stays out of their way.
#if defined(__linux__) && !defined(UVO_SANITIZED_BUILD)
#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local bool armed = false;
std::atomic<long> locks { 0 };

using LockFunction = int (*)(pthread_mutex_t*);

// A plain pointer, not a function-local static: the guard of a static would
// itself take a lock, and come back here while being initialised.
LockFunction realLock = nullptr;
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (armed)
        locks.fetch_add(1, std::memory_order_relaxed);
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return realLock(mutex);
}

bool LockCounter::isAvailable() noexcept { return true; }

void LockCounter::start() noexcept
{
    locks.store(0);
    armed = true;
}

long LockCounter::stop() noexcept
{
    armed = false;
    return locks.load();
}
#else
bool LockCounter::isAvailable() noexcept { return false; }
void LockCounter::start() noexcept {}
long LockCounter::stop() noexcept { return 0; }
#endif
