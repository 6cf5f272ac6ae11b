#pragma once

// Counts the mutex locks taken between start and stop on the thread that
// called start, where the test binary can see them: on Linux every
// pthread_mutex_lock call of the code linked into it (JUCE's CriticalSection
// among them) goes through a counting version.
struct LockCounter
{
    static bool isAvailable() noexcept;
    static void start() noexcept;
    static long stop() noexcept; // locks taken since start
};
