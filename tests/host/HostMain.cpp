#include "common/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace
{
// A debug build of the plug-in reports the objects it leaked from its module's static
// destructors, when the process exits. Those messages are collected from stderr after the tests
// and turn the exit code into a failure.
struct LeakWatch
{
    std::string path;
    int savedStderr = -1;
};
LeakWatch leakWatch;

void startLeakWatch()
{
#if JUCE_LINUX || JUCE_BSD
    leakWatch.path = juce::File::createTempFile(".log").getFullPathName().toStdString();
    std::fflush(stderr);
    leakWatch.savedStderr = ::dup(2);
    if (auto* f = std::fopen(leakWatch.path.c_str(), "w"))
    {
        ::dup2(::fileno(f), 2);
        std::fclose(f);
    }
#endif
}

// Registered before the plug-in's module is loaded, so it runs after the module's destructors.
void finishLeakWatch()
{
#if JUCE_LINUX || JUCE_BSD
    if (leakWatch.savedStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(leakWatch.savedStderr, 2);
    ::close(leakWatch.savedStderr);

    std::string log;
    if (auto* f = std::fopen(leakWatch.path.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;)
            log.append(buffer, n);
        std::fclose(f);
    }
    std::remove(leakWatch.path.c_str());
    std::fputs(log.c_str(), stderr);

    if (log.find("Leaked objects") != std::string::npos)
    {
        std::fputs("FAILED: the plug-in leaked objects (reported above)\n", stderr);
        std::fflush(stderr);
        ::_exit(1);
    }
#endif
}
} // namespace

int main(int argc, char** argv)
{
    std::atexit(finishLeakWatch);
    testing::InitGoogleTest(&argc, argv);
    // Before JUCE's first connection to X, which it never retries.
    const testdisplay::VirtualDisplay display(testdisplay::runSelectsRealWindowTests());

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit(std::in_place);
    const int result = RUN_ALL_TESTS();
    juceInit.reset();

    startLeakWatch();
    return result;
}
