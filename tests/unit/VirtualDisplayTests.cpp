// The X server a test process reaches: none for a headless run, whatever other test processes
// start and stop beside it; an Xvfb of its own for a run that opens real windows.

#include "common/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace
{
using testdisplay::VirtualDisplay;

TEST(TestDisplayFilter, SelectsTheTestsGoogleTestRuns)
{
    struct Case
    {
        const char* filter;
        const char* test;
        bool selected;
    };
    const Case cases[] = {
        { "", "OverlayWindow.Opens", true },
        { "*", "OverlayWindow.Opens", true },
        { "OverlayWindow.*", "OverlayWindow.Opens", true },
        { "OverlayWindow.*", "MainPanel.Paints", false },
        { "Overlay?indow.Opens", "OverlayWindow.Opens", true },
        { "MainPanel.*:OverlayWindow.Opens", "OverlayWindow.Opens", true },
        { "MainPanel.*:OverlayWindow.Opens", "OverlayWindow.Closes", false },
        { "-OverlayWindow.*", "OverlayWindow.Opens", false },
        { "-OverlayWindow.*", "MainPanel.Paints", true },
        { "*Window*-OverlayWindow.Opens", "OverlayWindow.Opens", false },
        { "*Window*-OverlayWindow.Opens", "EditorRealWindow.Opens", true },
        { "Main*", "OverlayWindow.Opens", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(testdisplay::filterSelects(c.filter, c.test), c.selected) << c.filter << " / " << c.test;
}

#if JUCE_LINUX
// Whether Xlib can open the display this process's DISPLAY names (JUCE's own fallback when it is
// unset is ":0.0").
bool xCanConnect()
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*)(void*);
    auto* x11 = ::dlopen("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return false;
    auto* open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    auto* close = reinterpret_cast<CloseDisplay>(::dlsym(x11, "XCloseDisplay"));
    const char* name = std::getenv("DISPLAY");
    auto* connection = open != nullptr ? open(name != nullptr && *name != 0 ? name : ":0.0") : nullptr;
    if (connection != nullptr && close != nullptr)
        close(connection);
    return connection != nullptr;
}

// The process at the other end of a local socket.
pid_t serverPid(const juce::String& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socketPath.copyToUTF8(address.sun_path, sizeof(address.sun_path));
    ucred peer {};
    socklen_t size = sizeof(peer);
    const bool known = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                       && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? peer.pid : -1;
}
#endif

// Another test process's Xvfb may sit on ":0" for a while and go: a headless run that had
// connected to it would be ended by Xlib when it goes.
TEST(HeadlessRun, ReachesNoXServer)
{
    const auto* display = VirtualDisplay::instance();
    ASSERT_NE(display, nullptr);
    if (display->getState() != VirtualDisplay::State::notWanted)
        GTEST_SKIP() << "this run selected tests that open real windows, so it has a display";
#if JUCE_LINUX
    const char* name = std::getenv("DISPLAY");
    ASSERT_NE(name, nullptr);
    EXPECT_STRNE(name, "");
    EXPECT_FALSE(xCanConnect()) << name;
    EXPECT_TRUE(juce::Desktop::getInstance().getDisplays().displays.isEmpty());
#else
    GTEST_SKIP() << "only a Linux test process chooses its X server; elsewhere it has the system's display";
#endif
}

UVO_REAL_WINDOW_SUITE(VirtualDisplayWindow);

TEST(VirtualDisplayWindow, RunsOnAnXvfbOfItsOwn)
{
    UVO_REQUIRE_REAL_DISPLAY();
    const auto* display = VirtualDisplay::instance();
    EXPECT_FALSE(juce::Desktop::getInstance().getDisplays().displays.isEmpty());
#if JUCE_LINUX
    if (display->getState() != VirtualDisplay::State::own)
        GTEST_SKIP() << "Xvfb is not installed: the run uses the display it was given";

    // The server answering on the display's socket is the one this process started.
    const juce::String name(std::getenv("DISPLAY"));
    ASSERT_TRUE(name.startsWithChar(':')) << name;
    EXPECT_EQ(serverPid("/tmp/.X11-unix/X" + name.substring(1)), display->getServerPid()) << name;
    EXPECT_TRUE(xCanConnect());
#endif
}
} // namespace
