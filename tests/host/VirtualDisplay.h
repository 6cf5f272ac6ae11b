#pragma once

// The window tests and the real-window benchmark need an X server. When the run has none (no DISPLAY) and Xvfb is
// installed, one is started for the whole run before JUCE first connects to X, and stopped at
// the end; a run under xvfb-run or on a desktop uses the display it has.

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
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
        if (wanted && (current == nullptr || *current == 0))
            start();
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
            ::waitpid(pid, nullptr, 0);
        }
#endif
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The process id of the X server started here, or 0 when the run uses the display it had.
    int serverProcess() const
    {
#if JUCE_LINUX
        return (int) pid;
#else
        return 0;
#endif
    }

private:
#if JUCE_LINUX
    // Xvfb picks a free display number itself and writes it to a pipe once it accepts
    // connections (-displayfd), so parallel runs never race for a number.
    void start()
    {
        int ready[2] = { -1, -1 };
        if (::pipe(ready) != 0)
            return;

        const auto fd = juce::String(ready[1]);
        const char* argv[] = { "Xvfb",         "-displayfd", fd.toRawUTF8(), "-screen", "0",
                               "2560x1440x24", "-nolisten",  "tcp",          nullptr };

        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0)
        {
            // The server goes with the test run, however the run ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvp("Xvfb", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (child < 0)
        {
            ::close(ready[0]);
            return;
        }

        // The display number, then a newline; nothing at all when Xvfb is missing or fails.
        std::string number;
        pollfd wait { ready[0], POLLIN, 0 };
        while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 10000) > 0)
        {
            char buffer[16];
            const auto n = ::read(ready[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            number.append(buffer, (size_t) n);
        }
        ::close(ready[0]);

        const auto digits = juce::String(number).trim();
        if (digits.isNotEmpty() && digits.containsOnly("0123456789"))
        {
            pid = child;
            ::setenv("DISPLAY", (":" + digits).toRawUTF8(), 1);
            return;
        }
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }

    pid_t pid = 0;
#endif
};
} // namespace host
