#include "editor/SystemShell.h"

#include <utility>

#if JUCE_LINUX || JUCE_BSD
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;
#endif

namespace SystemShell
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// JUCE's File::startAsProcess hands the path to "/bin/sh -c" with only its spaces escaped, so a
// folder name holding "$(...)", quotes or ";" is read as shell code, and it reports success as
// soon as the fork worked. Here the opener is started directly, the path being its own argument,
// and its exit status is the answer.

// Openers that outlived the wait; reaped once they have finished, at the next call.
// Message thread only.
std::vector<pid_t>& unfinishedOpeners()
{
    static std::vector<pid_t> pids;
    return pids;
}

void reapFinishedOpeners()
{
    auto& pids = unfinishedOpeners();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](pid_t pid)
                              {
                                  int status = 0;
                                  return waitpid(pid, &status, WNOHANG) != 0;
                              }),
               pids.end());
}

// Runs `program` (looked up on PATH) with `argument` as its only argument. True when it exits
// with status 0, or is still running after waitMs (some openers stay in the foreground with the
// file browser they started); false when it cannot be started or exits with another status.
bool runOpener(const char* program, const juce::String& argument, int waitMs)
{
    reapFinishedOpeners();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    // The opener reads nothing from the host's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // A host may block or ignore signals; the opener (and the file browser it starts) gets
    // the defaults back, as a program started from a desktop would.
    sigset_t noSignals, defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    for (const auto signal : { SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP })
        sigaddset(&defaultSignals, signal);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID; // not in the host's session: closing its terminal leaves the browser open
#endif
    posix_spawnattr_setflags(&attributes, flags);

    std::string programName(program);
    std::string argumentText(argument.toStdString());
    char* argv[] = { programName.data(), argumentText.data(), nullptr };

    pid_t pid = 0;
    const auto spawned = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    if (spawned != 0)
        return false; // no such program on PATH (where exec failures are reported here)

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;

    for (;;)
    {
        int status = 0;
        const auto result = waitpid(pid, &status, WNOHANG);

        // Where the spawn cannot report a failed exec, the child exits with 127: a failure too.
        if (result == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;

        if (result < 0 && errno != EINTR)
            return true; // the host reaps its children itself: the opener did start

        if (result == 0 && juce::Time::getMillisecondCounter() >= deadline)
        {
            unfinishedOpeners().push_back(pid);
            return true;
        }

        juce::Thread::sleep(5);
    }
}

bool showInFileBrowser(const juce::File& folder)
{
    // The path is absolute, so it cannot be taken for one of the opener's options.
    return runOpener("xdg-open", folder.getFullPathName(), folderOpenerWaitMs);
}
#else
// On Windows JUCE opens the folder with ShellExecute and on macOS through NSWorkspace: the path
// reaches the system as one value, with no command interpreter in between, and the result says
// whether the system took it.
bool showInFileBrowser(const juce::File& folder) { return folder.startAsProcess(); }
#endif
} // namespace

FolderOpener& folderOpener()
{
    static FolderOpener opener = showInFileBrowser;
    return opener;
}

PageOpener& pageOpener()
{
    static PageOpener opener = [](const juce::URL& page) { return page.launchInDefaultBrowser(); };
    return opener;
}

bool openFolder(const juce::File& folder)
{
    const auto& opener = folderOpener();
    return opener != nullptr && opener(folder);
}

bool openWebPage(const juce::URL& page)
{
    const auto& opener = pageOpener();
    return opener != nullptr && opener(page);
}

ScopedOverride::ScopedOverride(FolderOpener folder, PageOpener page)
    : previousFolder(std::exchange(folderOpener(), std::move(folder))),
      previousPage(std::exchange(pageOpener(), std::move(page)))
{
}

ScopedOverride::~ScopedOverride()
{
    folderOpener() = std::move(previousFolder);
    pageOpener() = std::move(previousPage);
}
} // namespace SystemShell
