#pragma once

// Real pointer input for the window tests: moves and button presses made by the X server itself
// (the XTEST extension), so that they reach the plug-in's own window through its own event
// handling, exactly as a user's mouse does. The libraries are loaded at run time, like JUCE loads
// X11, so the test binary links nothing more.

#include <juce_graphics/juce_graphics.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace host
{
class FakePointer
{
public:
    FakePointer()
    {
#if JUCE_LINUX
        x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        xtst = ::dlopen("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(::dlsym(x11, "XCloseDisplay"));
        sync = reinterpret_cast<Sync>(::dlsym(x11, "XSync"));
        queryExtension = reinterpret_cast<QueryExtension>(::dlsym(xtst, "XTestQueryExtension"));
        fakeMotion = reinterpret_cast<FakeMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<FakeButton>(::dlsym(xtst, "XTestFakeButtonEvent"));
        if (openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr || queryExtension == nullptr
            || fakeMotion == nullptr || fakeButton == nullptr)
            return;

        display = openDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (display != nullptr && queryExtension(display, &event, &error, &major, &minor) == 0)
        {
            closeDisplay(display);
            display = nullptr;
        }
#endif
    }

    ~FakePointer()
    {
#if JUCE_LINUX
        if (display != nullptr)
            closeDisplay(display);
        if (xtst != nullptr)
            ::dlclose(xtst);
        if (x11 != nullptr)
            ::dlclose(x11);
#endif
    }

    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    // Why input cannot be sent, or empty when it can.
    juce::String unavailableReason() const
    {
#if JUCE_LINUX
        if (x11 == nullptr || xtst == nullptr)
            return "libX11.so.6 or libXtst.so.6 is missing (Debian: libxtst6)";
        if (display == nullptr)
            return "the X server does not offer the XTEST extension";
        return {};
#else
        return "synthetic X input exists on Linux only";
#endif
    }

    // Screen coordinates, in physical pixels.
    void moveTo(juce::Point<int> p)
    {
#if JUCE_LINUX
        if (display != nullptr)
        {
            fakeMotion(display, -1, p.x, p.y, 0);
            sync(display, 0);
        }
#else
        juce::ignoreUnused(p);
#endif
    }

    void press() { button(true); }
    void release() { button(false); }

private:
    void button(bool down)
    {
#if JUCE_LINUX
        if (display != nullptr)
        {
            fakeButton(display, 1, down ? 1 : 0, 0);
            sync(display, 0);
        }
#else
        juce::ignoreUnused(down);
#endif
    }

#if JUCE_LINUX
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*)(void*);
    using Sync = int (*)(void*, int);
    using QueryExtension = int (*)(void*, int*, int*, int*, int*);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned int, int, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    QueryExtension queryExtension = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
#endif
};
} // namespace host
