#pragma once

// The window tests need an X server. When the run has none (no DISPLAY) and Xvfb is
// installed, one is started for the whole run before JUCE first connects to X, and stopped at
// the end; a run under xvfb-run or on a desktop uses the display it has.

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace host
{
// Test suites whose names contain this word open real windows.
inline constexpr const char* realWindowSuiteWord = "RealWindow";

// Whether a gtest filter can select a window test: no positive pattern, a pattern naming a
// window suite, or one that starts with a wildcard.
inline bool filterMaySelectWindowTests(const juce::String& filter)
{
    const auto positive = filter.upToFirstOccurrenceOf("-", false, false);
    if (positive.isEmpty() || positive.contains(realWindowSuiteWord))
        return true;
    for (const auto& pattern : juce::StringArray::fromTokens(positive, ":", ""))
        if (pattern.startsWithChar('*') || pattern.startsWithChar('?'))
            return true;
    return false;
}

#if JUCE_LINUX
namespace detail
{
struct XErrorEventHead // the leading fields of Xlib's XErrorEvent
{
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};

inline int reportXError(void*, XErrorEventHead* event)
{
    constexpr unsigned char badAtom = 5; // a window manager's atom that a bare server lacks
    if (event->error_code != badAtom)
        std::fprintf(stderr, "X error %d on request %d\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace detail
#endif

// A bare X server has no window manager, so some window properties that JUCE reads do not
// exist there; Xlib's default handler would end the whole run on the first such error. Errors
// are written to stderr instead, as a desktop application's handler does.
inline void reportXErrorsInsteadOfExiting()
{
#if JUCE_LINUX
    if (auto* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*)(void*, detail::XErrorEventHead*);
        using SetHandler = Handler (*)(Handler);
        if (auto* set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")))
            set(detail::reportXError);
    }
#endif
}

class VirtualDisplay
{
public:
    explicit VirtualDisplay(bool wanted)
    {
#if JUCE_LINUX
        const char* current = std::getenv("DISPLAY");
        if (!wanted || (current != nullptr && *current != 0))
            return;

        for (int number = 90; number < 160 && pid <= 0; ++number)
            tryStart(number);
#else
        juce::ignoreUnused(wanted);
#endif
    }

    ~VirtualDisplay()
    {
#if JUCE_LINUX
        if (pid > 0)
        {
            ::kill(pid, SIGTERM); // lets Xvfb remove its lock and socket
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
#endif
    }

    bool started() const noexcept { return pid > 0; }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

private:
#if JUCE_LINUX
    void tryStart(int number)
    {
        const auto name = ":" + juce::String(number);
        const auto socket = juce::File("/tmp/.X11-unix/X" + juce::String(number));
        if (socket.exists() || juce::File("/tmp/.X" + juce::String(number) + "-lock").exists())
            return;

        const juce::String args[] = { "Xvfb", name, "-screen", "0", "2560x1440x24", "-nolisten", "tcp" };
        char* argv[8] = {};
        for (size_t i = 0; i < 7; ++i)
            argv[i] = const_cast<char*>(args[i].toRawUTF8());

        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0)
            return;
        if (child == 0)
        {
            // The server goes with the test run, however the run ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvp("Xvfb", argv);
            ::_exit(127);
        }

        // Ready once its socket exists; gone at once when another server took the number.
        for (int waited = 0; waited < 5000; waited += 20)
        {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                return;
            if (socket.exists())
            {
                pid = child;
                ::setenv("DISPLAY", name.toRawUTF8(), 1);
                return;
            }
            juce::Thread::sleep(20);
        }
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }

    pid_t pid = 0;
#else
    int pid = 0;
#endif
};
} // namespace host
