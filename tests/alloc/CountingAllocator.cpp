// Replaces the global allocation functions with counting versions, so that a
// test can prove that a stretch of code allocates nothing. Counting is armed
// only between AllocationCounter::start and stop, on the thread that
// called start.
//
// With UVO_WRAP_C_ALLOCATOR (the test binary linked with
// --wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free), every call of the C
// allocator from the code linked into the binary (the plug-in's and JUCE's)
// lands in the __wrap_ functions below and is counted too.

#include "alloc/CountingAllocator.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h> // _aligned_malloc, _aligned_free
#endif

#ifndef UVO_WRAP_C_ALLOCATOR
#define UVO_WRAP_C_ALLOCATOR 0
#endif

#if UVO_WRAP_C_ALLOCATOR
extern "C"
{
    void* __real_malloc(std::size_t size);
    void* __real_calloc(std::size_t count, std::size_t size);
    void* __real_realloc(void* p, std::size_t size);
    void __real_free(void* p);
}
#endif

namespace
{
// Only the thread that armed the counter counts: JUCE's timer thread may post
// messages (and so allocate) meanwhile without being part of the test.
thread_local bool armed = false;
std::atomic<long> allocations { 0 };
std::atomic<long> releases { 0 };

inline void countAllocation() noexcept
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countRelease(void* p) noexcept
{
    if (armed && p != nullptr)
        releases.fetch_add(1, std::memory_order_relaxed);
}

// The allocator underneath, never counted itself.
inline void* rawMalloc(std::size_t size) noexcept
{
#if UVO_WRAP_C_ALLOCATOR
    return __real_malloc(size);
#else
    return std::malloc(size);
#endif
}

inline void rawFree(void* p) noexcept
{
#if UVO_WRAP_C_ALLOCATOR
    __real_free(p);
#else
    std::free(p);
#endif
}

void* allocate(std::size_t size) noexcept
{
    countAllocation();
    return rawMalloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    countAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    size = (size + align - 1) / align * align;
#if defined(_WIN32)
    // The Windows C runtime has no aligned_alloc: its aligned blocks come from
    // _aligned_malloc and go back through _aligned_free (releaseAligned).
    return _aligned_malloc(size == 0 ? align : size, align);
#else
    return std::aligned_alloc(align, size == 0 ? align : size); // released with free
#endif
}

void release(void* p) noexcept
{
    countRelease(p);
    rawFree(p);
}

// For the aligned forms of delete.
void releaseAligned(void* p) noexcept
{
#if defined(_WIN32)
    countRelease(p);
    _aligned_free(p);
#else
    release(p);
#endif
}
} // namespace

#if UVO_WRAP_C_ALLOCATOR
extern "C"
{
    void* __wrap_malloc(std::size_t size)
    {
        countAllocation();
        return __real_malloc(size);
    }

    void* __wrap_calloc(std::size_t count, std::size_t size)
    {
        countAllocation();
        return __real_calloc(count, size);
    }

    void* __wrap_realloc(void* p, std::size_t size)
    {
        countAllocation();
        return __real_realloc(p, size);
    }

    void __wrap_free(void* p)
    {
        countRelease(p);
        __real_free(p);
    }
}
#endif

void AllocationCounter::start() noexcept
{
    allocations.store(0);
    releases.store(0);
    armed = true;
}

AllocationCounter::Counts AllocationCounter::stopAndCount() noexcept
{
    armed = false;
    return { allocations.load(), releases.load() };
}

long AllocationCounter::stop() noexcept
{
    const auto counts = stopAndCount();
    return counts.allocations + counts.releases;
}

bool AllocationCounter::countsTheCAllocator() noexcept { return UVO_WRAP_C_ALLOCATOR != 0; }

void* operator new(std::size_t size)
{
    if (auto* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (auto* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void* operator new(std::size_t size, std::align_val_t al)
{
    if (auto* p = allocateAligned(size, al))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t al)
{
    if (auto* p = allocateAligned(size, al))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, al);
}

void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, al);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
