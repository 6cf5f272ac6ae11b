#pragma once

#include <atomic>

// Counts the calls of the heap functions between start and stop, on the thread
// that called start: the global operator new and delete in every form, and,
// where the test binary is linked with the C allocator wrapped (GCC or Clang on
// Linux), malloc, calloc, realloc and free too, which JUCE's HeapBlock (and so
// AudioBuffer, MidiBuffer and Array) calls directly. The counting versions are
// linked into UvoAllocTests only.
struct AllocationCounter
{
    struct Counts
    {
        long allocations = 0; // new, malloc, calloc, realloc
        long releases = 0;    // delete, free (of a non-null pointer)
    };

    static void start() noexcept;
    static long stop() noexcept; // allocations and releases since start
    static Counts stopAndCount() noexcept;

    // True when malloc, calloc, realloc and free are counted as well.
    static bool countsTheCAllocator() noexcept;
};
