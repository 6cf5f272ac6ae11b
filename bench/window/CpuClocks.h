#pragma once

// CPU time as the operating system counts it, read from outside the thread or process that
// spends it, so reading it costs the measured thread nothing; and the X server's process, to
// read its time apart. Linux only, as the whole real-window benchmark.

#include <pthread.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace windowbench
{
// Seconds of CPU the thread has used so far (its own clock, nanosecond resolution).
inline double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock {};
    timespec now {};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return 0.0;
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Seconds of CPU the process (all its threads, user and system) has used so far, from
// /proc/<pid>/stat in clock ticks; a negative value when it cannot be read.
inline double processCpuSeconds(int pid)
{
    if (pid <= 0)
        return -1.0;
    std::string stat;
    if (auto* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r"))
    {
        char buffer[1024];
        const auto n = std::fread(buffer, 1, sizeof(buffer) - 1, file);
        std::fclose(file);
        stat.assign(buffer, n);
    }
    // The command name in brackets may hold spaces: the fields are counted after its ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 skipped, then utime (14) and stime (15).
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime)
        != 2)
        return -1.0;
    return (double) (utime + stime) / (double) sysconf(_SC_CLK_TCK);
}

// The process id of the X server behind a display name such as ":1" or ":1.0": the process
// whose command is an X server's and whose arguments name that display. 0 when there is none
// this user may read (an X server on another machine, or another user's).
inline int findXServerProcess(const char* displayName)
{
    if (displayName == nullptr || displayName[0] != ':')
        return 0;
    std::string display = displayName;
    display = display.substr(0, display.find('.', 1)); // the screen does not name the server

    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return 0;
    int found = 0;
    while (auto* entry = readdir(processes))
    {
        if (found != 0 || !std::isdigit((unsigned char) entry->d_name[0]))
            continue;
        std::string commandLine;
        if (auto* file = std::fopen((std::string("/proc/") + entry->d_name + "/cmdline").c_str(), "r"))
        {
            char buffer[4096];
            const auto n = std::fread(buffer, 1, sizeof(buffer), file);
            std::fclose(file);
            commandLine.assign(buffer, n);
        }
        // NUL-separated arguments, the program's own name first.
        std::vector<std::string> arguments;
        for (size_t at = 0; at < commandLine.size();)
        {
            const auto end = std::min(commandLine.find('\0', at), commandLine.size());
            arguments.push_back(commandLine.substr(at, end - at));
            at = end + 1;
        }
        if (arguments.empty())
            continue;
        const auto name = arguments[0].substr(arguments[0].rfind('/') + 1);
        if (name != "Xvfb" && name != "Xorg" && name != "X" && name != "Xwayland")
            continue;
        if (std::find(arguments.begin() + 1, arguments.end(), display) != arguments.end())
            found = std::atoi(entry->d_name);
    }
    closedir(processes);
    return found;
}
} // namespace windowbench
