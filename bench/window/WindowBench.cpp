// The plug-in's editor measured in a real desktop window, from the outside. The built
// Uvo.vst3 is loaded through JUCE's VST3 hosting as a DAW loads it, its editor opened in a
// window on an X server (a private Xvfb when the run has no display), an audio thread plays it
// in real time at 120 BPM, and the operating system's CPU clocks say what the message thread
// (where the editor's timer, its painting and the window's repaints run) and the X server
// spend, with the pointer resting away from the window and with it moving over the window by
// real X motion events. Beside each window, in the same run, the baseline: a plain JUCE window
// of the same size whose 60 Hz timer redraws the curve view's area from one cached image.
//
// Linux and X11 only: the measure is the X window path itself.
//
// Usage: UvoWindowBench [--repetitions N] [--seconds S] [--warmup S]

#include "BaselineWindow.h"
#include "CpuClocks.h"
#include "PointerDriver.h"
#include "RealtimePlayback.h"
#include "host/HostedBundle.h"
#include "common/VirtualDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace windowbench;

struct Settings
{
    int repetitions = 5;
    double phaseSeconds = 5.0;
    double warmUpSeconds = 2.0;
};

bool parseArguments(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--repetitions") == 0 && hasValue)
            settings.repetitions = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            settings.phaseSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--warmup") == 0 && hasValue)
            settings.warmUpSeconds = std::atof(argv[++i]);
        else
            return false;
    }
    return settings.repetitions > 0 && settings.phaseSeconds > 0.0 && settings.warmUpSeconds >= 0.0;
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempo = 120.0;
constexpr int windowLeft = 40, windowTop = 40;

struct Size
{
    int width, height;
};
constexpr std::array<Size, 2> sizes { { { 920, 400 }, { 1840, 800 } } };

enum WindowKind
{
    editorWindow,
    baselineWindow,
    numWindowKinds
};
enum PointerState
{
    pointerAway,
    pointerMoving,
    numPointerStates
};

// Runs `work` on the message thread and waits for it, as the conductor does everything that
// touches JUCE's components or the plug-in's controller.
template <typename Work> void onMessageThread(Work&& work)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync(
        [&]
        {
            work();
            done.signal();
        });
    done.wait();
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Percentages of one core spent over one phase.
struct Load
{
    double messageThread = 0.0;
    double xServer = -1.0; // negative: the X server is not ours to read
};

class Meter
{
public:
    Meter(pthread_t messageThreadId, int xServerPid) : messageThread(messageThreadId), xServer(xServerPid) {}

    Load measure(double seconds) const
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const double thread0 = threadCpuSeconds(messageThread), server0 = processCpuSeconds(xServer);
        sleepFor(seconds);
        const double thread1 = threadCpuSeconds(messageThread), server1 = processCpuSeconds(xServer);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();

        Load load;
        load.messageThread = 100.0 * (thread1 - thread0) / wall;
        if (server0 >= 0.0 && server1 >= 0.0)
            load.xServer = 100.0 * (server1 - server0) / wall;
        return load;
    }

private:
    pthread_t messageThread;
    int xServer;
};

using Results = std::array<std::array<std::array<std::vector<Load>, numPointerStates>, numWindowKinds>, sizes.size()>;

class Conductor
{
public:
    Conductor(const Settings& s, const Meter& m, PointerDriver& p) : settings(s), meter(m), pointer(p) {}

    int run()
    {
        onMessageThread(
            [this]
            {
                juce::String error;
                plugin = host::loadBundle(sampleRate, blockSize, error);
                if (plugin == nullptr)
                {
                    std::fprintf(stderr, "Could not load %s: %s\n", host::bundle().getFullPathName().toRawUTF8(),
                                 error.toRawUTF8());
                    return;
                }
                playback = std::make_unique<RealtimePlayback>(*plugin, sampleRate, blockSize, tempo);
                const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
                restingPoint = screen.getBottomRight() - juce::Point<int>(4, 4);
            });
        if (plugin == nullptr)
            return 1;

        bool ok = true;
        for (int repetition = 0; repetition < settings.repetitions && ok; ++repetition)
            for (size_t size = 0; size < sizes.size() && ok; ++size)
            {
                // Alternating which window goes first, so neither always follows the other.
                const WindowKind order[] = { repetition % 2 == 0 ? editorWindow : baselineWindow,
                                             repetition % 2 == 0 ? baselineWindow : editorWindow };
                for (const auto kind : order)
                    ok = ok && measureWindow(kind, sizes[size], results[size][kind], repetition);
            }

        const long late = playback->lateBlocks(), blocks = playback->blocksProcessed();
        onMessageThread(
            [this]
            {
                playback.reset();
                plugin.reset();
            });
        if (ok)
            report(late, blocks);
        return ok ? 0 : 1;
    }

private:
    bool measureWindow(WindowKind kind, Size size, std::array<std::vector<Load>, numPointerStates>& out, int repetition)
    {
        pointer.park(restingPoint.x, restingPoint.y);
        std::unique_ptr<juce::Component> window;
        juce::Rectangle<int> bounds;
        onMessageThread(
            [&]
            {
                if (kind == editorWindow)
                    window.reset(plugin->createEditorIfNeeded());
                else
                    window = std::make_unique<BaselineWindow>(size.width, size.height);
                if (window == nullptr)
                    return;
                window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
                window->setTopLeftPosition(windowLeft, windowTop);
                window->setVisible(true);
                // The hosted editor asks the plug-in's view to take this size, as a host's
                // window frame does when the user drags it.
                window->setSize(size.width, size.height);
            });
        if (window == nullptr)
        {
            std::fprintf(stderr, "The plug-in has no editor\n");
            return false;
        }

        sleepFor(settings.warmUpSeconds);
        onMessageThread([&] { bounds = window->getScreenBounds(); });
        if (bounds.getWidth() != size.width || bounds.getHeight() != size.height)
            std::fprintf(stderr, "warning: asked for %d x %d, the window is %d x %d\n", size.width, size.height,
                         bounds.getWidth(), bounds.getHeight());

        out[pointerAway].push_back(meter.measure(settings.phaseSeconds));

        const auto over = bounds.reduced(bounds.getWidth() / 25, bounds.getHeight() / 25);
        pointer.sweep({ over.getX(), over.getY(), over.getWidth(), over.getHeight() });
        sleepFor(1.0); // the editor notices the pointer and settles into its pace
        const long events = pointer.eventsSent();
        out[pointerMoving].push_back(meter.measure(settings.phaseSeconds));
        movingEvents += pointer.eventsSent() - events;
        movingSeconds += settings.phaseSeconds;

        pointer.park(restingPoint.x, restingPoint.y);
        onMessageThread([&] { window.reset(); });
        sleepFor(0.5);

        std::fprintf(stderr, "  %d/%d  %4d x %-4d %-8s  away %5.1f %%  moving %5.1f %%\n", repetition + 1,
                     settings.repetitions, size.width, size.height, kind == editorWindow ? "editor" : "baseline",
                     out[pointerAway].back().messageThread, out[pointerMoving].back().messageThread);
        return true;
    }

    struct Spread
    {
        double median = 0.0, low = 0.0, high = 0.0;
    };

    static Spread spreadOf(std::vector<double> values)
    {
        Spread s;
        if (values.empty())
            return s;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
        s.low = values.front();
        s.high = values.back();
        return s;
    }

    void report(long lateBlocks, long blocks) const
    {
        std::printf("\nUvo's editor in a real window: the built bundle through JUCE's VST3 hosting, audio in "
                    "real time\n(%d-sample blocks at %.0f Hz, %.0f BPM playing), %d repetitions of %g s phases "
                    "after %g s of warm-up.\n",
                    blockSize, sampleRate, tempo, settings.repetitions, settings.phaseSeconds, settings.warmUpSeconds);
        std::printf("%% of one core: CPU time from the OS per second of wall time; median [lowest .. highest].\n"
                    "Ratio: the case over its baseline window (same size, same pointer) of the same "
                    "repetition, median [lowest .. highest].\n\n");
        std::printf("%-12s %-26s %-26s %-22s %s\n", "size", "case", "message thread %", "X server %",
                    "ratio to baseline");

        const char* pointerNames[] = { "pointer away", "pointer moving" };
        for (size_t size = 0; size < sizes.size(); ++size)
        {
            const auto sizeName = std::to_string(sizes[size].width) + " x " + std::to_string(sizes[size].height);
            for (const auto kind : { editorWindow, baselineWindow })
                for (const auto state : { pointerAway, pointerMoving })
                {
                    const auto& loads = results[size][kind][state];
                    const auto& floor = results[size][baselineWindow][state];
                    std::vector<double> thread, server, ratio;
                    for (size_t r = 0; r < loads.size(); ++r)
                    {
                        thread.push_back(loads[r].messageThread);
                        if (loads[r].xServer >= 0.0)
                            server.push_back(loads[r].xServer);
                        if (r < floor.size() && floor[r].messageThread > 0.0)
                            ratio.push_back(loads[r].messageThread / floor[r].messageThread);
                    }
                    const auto t = spreadOf(thread), x = spreadOf(server), q = spreadOf(ratio);
                    const auto caseName =
                        std::string(kind == editorWindow ? "editor, " : "baseline, ") + pointerNames[state];
                    char threadText[64], serverText[64], ratioText[64];
                    std::snprintf(threadText, sizeof(threadText), "%5.1f [%5.1f .. %5.1f]", t.median, t.low, t.high);
                    if (server.empty())
                        std::snprintf(serverText, sizeof(serverText), "  n/a");
                    else
                        std::snprintf(serverText, sizeof(serverText), "%5.1f [%4.1f .. %4.1f]", x.median, x.low,
                                      x.high);
                    if (kind == baselineWindow)
                        std::snprintf(ratioText, sizeof(ratioText), "   1");
                    else
                        std::snprintf(ratioText, sizeof(ratioText), "%5.2f x [%.2f .. %.2f]", q.median, q.low, q.high);
                    std::printf("%-12s %-26s %-26s %-22s %s\n", sizeName.c_str(), caseName.c_str(), threadText,
                                serverText, ratioText);
                }
        }

        std::printf("\nAudio: %ld blocks, %ld of them late. Pointer: %.0f motion events a second while moving.\n",
                    blocks, lateBlocks, movingSeconds > 0.0 ? (double) movingEvents / movingSeconds : 0.0);
    }

    const Settings& settings;
    const Meter& meter;
    PointerDriver& pointer;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<RealtimePlayback> playback;
    juce::Point<int> restingPoint;
    Results results;
    // Motion events sent while the pointer was measured moving, and for how long.
    long movingEvents = 0;
    double movingSeconds = 0.0;
};
} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parseArguments(argc, argv, settings))
    {
        std::fprintf(stderr, "Usage: %s [--repetitions N] [--seconds S] [--warmup S]\n", argv[0]);
        return 2;
    }

    // Before JUCE's first connection to X, which it never retries.
    const testdisplay::VirtualDisplay display(true);
    testdisplay::reportXErrorsInsteadOfExiting();
    const juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf(stderr, "No X server: DISPLAY is unset and Xvfb could not be started (install xvfb)\n");
        return 1;
    }

    PointerDriver pointer;
    if (!pointer.isConnected())
    {
        std::fprintf(stderr, "Could not open a second connection to the X server\n");
        return 1;
    }

    const char* where = std::getenv("DISPLAY");
    const int xServer = (int) display.getServerPid() > 0 ? (int) display.getServerPid() : findXServerProcess(where);
    if ((int) display.getServerPid() > 0)
        std::fprintf(stderr, "Xvfb started on %s (pid %d)\n", where, xServer);
    else if (xServer > 0)
        std::fprintf(stderr, "Display %s, X server pid %d\n", where, xServer);
    else
        std::fprintf(stderr, "Display %s: its X server's process is not found here, its CPU is not measured\n", where);

    const Meter meter(pthread_self(), xServer);
    Conductor conductor(settings, meter, pointer);
    int result = 1;
    std::thread conducting(
        [&]
        {
            result = conductor.run();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    // The host's event loop: the plug-in's timers, its X events and its repaints run here.
    juce::MessageManager::getInstance()->runDispatchLoop();
    conducting.join();
    return result;
}
