// Replaces the global allocation functions with counting versions, so that a
// test can prove that a stretch of code allocates nothing. Counting is armed
// only between AllocationCounter::start and stop, on the thread that
// called start.

#include "alloc/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
// Only the thread that armed the counter counts: JUCE's timer thread may post
// messages (and so allocate) meanwhile without being part of the test.
thread_local bool armed = false;
std::atomic<long> allocations { 0 };

void* allocate(std::size_t size)
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    return std::malloc(size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    size = (size + align - 1) / align * align;
    return std::aligned_alloc(align, size == 0 ? align : size);
}
} // namespace

void AllocationCounter::start() noexcept
{
    allocations.store(0);
    armed = true;
}

long AllocationCounter::stop() noexcept
{
    armed = false;
    return allocations.load();
}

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

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
