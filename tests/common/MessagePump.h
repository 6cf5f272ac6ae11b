#pragma once

// Runs JUCE's message loop for a while from a test, as a host's event loop would: timers fire,
// posted calls run. (Modal loops are off in this build, so runDispatchLoopUntil is missing.)

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatch step (juce_events' platform messaging); it is not in a public header.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

inline void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}
