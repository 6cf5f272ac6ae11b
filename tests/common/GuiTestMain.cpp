// Test entry for binaries that link the plug-in's shared code: the processor
// and the editor expect JUCE's message manager to exist, as in a host.
#include "common/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Before JUCE's first connection to X.
    const testdisplay::VirtualDisplay display(testdisplay::runSelectsRealWindowTests());
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
