#pragma once

#include <atomic>

// Counts the calls of the global allocation functions between start and stop
// (on the thread that called start). The counting versions are linked into UvoAllocTests only.
struct AllocationCounter
{
    static void start() noexcept;
    static long stop() noexcept; // allocations since start
};
