#include "host/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Before JUCE's first connection to X, which it never retries.
    const host::VirtualDisplay display(host::filterMaySelectWindowTests(GTEST_FLAG_GET(filter)));
    host::reportXErrorsInsteadOfExiting();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
