#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace host
{
// Collects what the process writes to stderr while it lives: a debug build of the plug-in
// reports its assertions there. Set UVO_KEEP_STDERR to see the output live instead.
class StderrCapture
{
public:
    StderrCapture()
    {
#if JUCE_LINUX || JUCE_BSD
        if (std::getenv("UVO_KEEP_STDERR") != nullptr)
            return;
        std::fflush(stderr);
        saved = ::dup(2);
        if (auto* f = std::fopen(file.getFile().getFullPathName().toRawUTF8(), "w"))
        {
            ::dup2(::fileno(f), 2);
            std::fclose(f);
        }
#endif
    }

    ~StderrCapture() { restore(); }

    juce::String finish()
    {
        restore();
        return file.getFile().loadFileAsString();
    }

private:
    void restore()
    {
#if JUCE_LINUX || JUCE_BSD
        if (saved >= 0)
        {
            std::fflush(stderr);
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
#endif
    }

    juce::TemporaryFile file { ".log" };
    int saved = -1;
};

} // namespace host
