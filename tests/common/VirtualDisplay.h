#pragma once

// Which X server a test process talks to, decided once in the test's main before JUCE first
// connects to X (JUCE never retries that connection).
//
// - A run that opens no real window talks to no server at all. JUCE falls back to ":0.0" when
//   DISPLAY is unset, which may be a server another process started and stops at any moment
//   (Xlib then ends the whole process); so DISPLAY is set to a name that can never connect.
// - A run that selects a suite opening real windows (declared with UVO_REAL_WINDOW_SUITE) gets
//   an Xvfb of its own when Xvfb is installed, on a display number the server picks itself, and
//   stopped at the end of the run; whatever runs beside it cannot take it away. If it cannot
//   start, the window tests fail with the reason. Without Xvfb they use the DISPLAY the run was
//   given (a desktop), and skip when there is none.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>

#if JUCE_LINUX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testdisplay
{
inline juce::StringArray& realWindowSuites()
{
    static juce::StringArray suites;
    return suites;
}

inline bool registerRealWindowSuite(const char* suite)
{
    realWindowSuites().addIfNotAlreadyThere(suite);
    return true;
}

// Whether gtest's filter ("positive[-negative]", patterns split by ':') selects a test.
inline bool filterSelects(const juce::String& filter, const juce::String& fullName)
{
    const auto matchesAny = [&fullName](const juce::String& patterns)
    {
        for (const auto& pattern : juce::StringArray::fromTokens(patterns, ":", ""))
            if (fullName.matchesWildcard(pattern.trim(), false))
                return true;
        return false;
    };
    auto positive = filter.upToFirstOccurrenceOf("-", false, false);
    if (positive.trim().isEmpty())
        positive = "*";
    return matchesAny(positive) && !matchesAny(filter.fromFirstOccurrenceOf("-", false, false));
}

// Whether this run selects a test of a suite that opens real windows. Call after
// InitGoogleTest, which reads the filter and registers the parameterised suites.
inline bool runSelectsRealWindowTests()
{
    if (GTEST_FLAG_GET(list_tests))
        return false;
    const juce::String filter(GTEST_FLAG_GET(filter));
    const auto& unitTest = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unitTest.total_test_suite_count(); ++i)
    {
        const auto* suite = unitTest.GetTestSuite(i);
        const juce::String suiteName(suite->name());
        // A parameterised suite's name is "Instantiation/Suite".
        if (!realWindowSuites().contains(suiteName.fromLastOccurrenceOf("/", false, false)))
            continue;
        for (int j = 0; j < suite->total_test_count(); ++j)
            if (filterSelects(filter, suiteName + "." + suite->GetTestInfo(j)->name()))
                return true;
    }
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

inline bool xvfbInstalled()
{
    const juce::String path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
    for (const auto& dir : juce::StringArray::fromTokens(path, ":", ""))
        if (dir.isNotEmpty() && ::access((dir + "/Xvfb").toRawUTF8(), X_OK) == 0)
            return true;
    return false;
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
    enum class State
    {
        notWanted, // no window test selected: no X server at all
        own,       // an Xvfb of this process
        inherited, // Xvfb is not installed; the DISPLAY the run was given
        missing,   // Xvfb is not installed and the run has no DISPLAY
        failed     // Xvfb is installed but did not start
    };

    // Decides and prepares the display; call before JUCE starts.
    explicit VirtualDisplay(bool windowTestsSelected)
    {
        instance() = this;
#if JUCE_LINUX
        if (!windowTestsSelected)
        {
            pointNowhere();
            return;
        }
        if (!detail::xvfbInstalled())
        {
            const char* current = std::getenv("DISPLAY");
            state = current != nullptr && *current != 0 ? State::inherited : State::missing;
            if (state == State::missing)
                pointNowhere();
            else
                reportXErrorsInsteadOfExiting();
            return;
        }
        // A failed start is retried: under load a server can lose a display number to another
        // one starting at the same moment, or be slow to come up.
        for (int attempt = 1; attempt <= 3 && state != State::own; ++attempt)
            start();
        if (state != State::own)
        {
            state = State::failed;
            pointNowhere();
            std::fprintf(stderr, "Xvfb did not start: %s\n", problem.toRawUTF8());
            return;
        }
        reportXErrorsInsteadOfExiting();
#else
        // Windows and macOS have one display, the system's (under Wine, the X server Wine was
        // started on: cmake/windows-ctest.sh gives it an Xvfb). UVO_REQUIRE_REAL_DISPLAY fails
        // when it has no screen.
        state = windowTestsSelected ? State::inherited : State::notWanted;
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
        instance() = nullptr;
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    State getState() const { return state; }
#if JUCE_LINUX
    pid_t getServerPid() const { return pid; }
#endif
    const juce::String& getProblem() const { return problem; }

    // The one the test's main made, or nullptr.
    static VirtualDisplay*& instance()
    {
        static VirtualDisplay* current = nullptr;
        return current;
    }

private:
#if JUCE_LINUX
    // Has no ':', so Xlib rejects it without opening any connection.
    static void pointNowhere() { ::setenv("DISPLAY", "no-display-for-headless-tests", 1); }

    // Xvfb picks a free display number itself and writes it to a pipe once it accepts
    // connections (-displayfd), so parallel runs never race for a number. Its messages go to a
    // file, quoted when it fails.
    void start()
    {
        int ready[2] = { -1, -1 };
        if (::pipe(ready) != 0)
        {
            problem = "no pipe";
            return;
        }
        const juce::TemporaryFile log(".log");
        const auto logPath = log.getFile().getFullPathName();

        const auto fd = juce::String(ready[1]);
        // -noreset: the server keeps its atoms when its last client goes.
        const char* argv[] = { "Xvfb",    "-displayfd", fd.toRawUTF8(), "-screen",  "0", "2560x1440x24",
                               "-nolisten", "tcp",      "-noreset",     nullptr };

        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0)
        {
            // The server goes with the test run, however the run ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_RDONLY);
            const int out = ::open(logPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 0);
            ::dup2(out >= 0 ? out : null, 1);
            ::dup2(out >= 0 ? out : null, 2);
            ::execvp("Xvfb", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (child < 0)
        {
            ::close(ready[0]);
            problem = "fork failed";
            return;
        }

        // The display number, then a newline; nothing at all when Xvfb fails. A loaded machine
        // can take seconds to start it (it compiles its keymap with xkbcomp).
        constexpr int timeoutMs = 60000;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        std::string number;
        bool closed = false;
        while (number.find('\n') == std::string::npos && !closed)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                break;
            pollfd wait { ready[0], POLLIN, 0 };
            const int polled = ::poll(&wait, 1, (int) (deadline - now));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                break;
            char buffer[16];
            const auto n = ::read(ready[0], buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                closed = true;
            else
                number.append(buffer, (size_t) n);
        }
        ::close(ready[0]);

        const auto digits = juce::String(number).trim();
        if (number.find('\n') != std::string::npos && digits.isNotEmpty() && digits.containsOnly("0123456789"))
        {
            pid = child;
            state = State::own;
            ::setenv("DISPLAY", (":" + digits).toRawUTF8(), 1);
            return;
        }

        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        problem = closed ? "Xvfb exited" : "Xvfb reported no display within " + juce::String(timeoutMs / 1000) + " s";
        if (WIFEXITED(status))
            problem << " (status " << WEXITSTATUS(status) << ")";
        problem << ": " << log.getFile().loadFileAsString().trim().getLastCharacters(600);
    }

    pid_t pid = 0;
#endif
    State state = State::notWanted;
    juce::String problem;
};
} // namespace testdisplay

// Declares, at namespace scope in a test file, a suite whose tests open real windows: a run that
// selects one of them gets a display (see above).
#define UVO_REAL_WINDOW_SUITE(suite) \
    [[maybe_unused]] static const bool uvoRealWindowSuite_##suite = testdisplay::registerRealWindowSuite(#suite)

// First thing in a real-window fixture's SetUp: skips when this machine has no way to show a
// window, and fails when Xvfb is installed but did not start or the display has no screen.
// (Uses juce::Desktop: the test file includes juce_gui_basics.)
#define UVO_REQUIRE_REAL_DISPLAY()                                                                               \
    do                                                                                                           \
    {                                                                                                            \
        const auto* uvoDisplay = testdisplay::VirtualDisplay::instance();                                        \
        if (uvoDisplay == nullptr || uvoDisplay->getState() == testdisplay::VirtualDisplay::State::notWanted)   \
            FAIL() << "this suite opens real windows but is not declared with UVO_REAL_WINDOW_SUITE";            \
        if (uvoDisplay->getState() == testdisplay::VirtualDisplay::State::missing)                               \
            GTEST_SKIP() << "needs a display: install Xvfb (make deps), or run with DISPLAY set";                \
        if (uvoDisplay->getState() == testdisplay::VirtualDisplay::State::failed)                                \
            FAIL() << "Xvfb is installed but did not start: " << uvoDisplay->getProblem();                       \
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())                                       \
            FAIL() << "the display this run was given has no screen to open windows on";                         \
    } while (false)
