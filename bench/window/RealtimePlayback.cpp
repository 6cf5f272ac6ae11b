/*
 * Plays a plug-in on its own thread as a sound card would: the constructor sets the play head and
 * prepares the plug-in before starting the thread, run feeds a 55 Hz tone block by block and
 * sleeps until each next block is due, and the destructor joins the thread before releasing
 * resources.
 */
#include "RealtimePlayback.h"

#include <chrono>
#include <cmath>

namespace windowbench
{
RealtimePlayback::RealtimePlayback(juce::AudioPluginInstance& p, double rate, int block, double bpm)
    : plugin(p), sampleRate(rate), blockSize(block)
{
    playHead.info = host::playingAt(bpm);
    plugin.setPlayHead(&playHead);
    plugin.prepareToPlay(sampleRate, blockSize);
    // At least two channels, since run always writes channels 0 and 1.
    buffer.setSize(juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    midi.ensureSize(256);
    thread = std::thread([this] { run(); });
}

RealtimePlayback::~RealtimePlayback()
{
    quit = true;
    thread.join();
    plugin.releaseResources();
    plugin.setPlayHead(nullptr);
}

void RealtimePlayback::run()
{
    using Clock = std::chrono::steady_clock;
    // For example, 512 samples at 48 kHz give about 10.67 ms.
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize / sampleRate));
    // A bass tone on the main input, silence on the side-chain.
    const double step = 2.0 * M_PI * 55.0 / sampleRate;
    double phase = 0.0;

    auto due = Clock::now();
    while (!quit)
    {
        buffer.clear();
        for (int i = 0; i < blockSize; ++i, phase += step)
        {
            const auto sample = (float) (0.25 * std::sin(phase));
            buffer.setSample(0, i, sample);
            buffer.setSample(1, i, sample);
        }
        // Wrapping keeps the phase small, so the sine stays precise over long runs.
        phase = std::fmod(phase, 2.0 * M_PI);
        midi.clear();
        plugin.processBlock(buffer, midi);
        playHead.advance(blockSize, sampleRate);
        ++processed;

        due += period;
        const auto now = Clock::now();
        if (now > due)
        {
            ++late;
            // Restarting from now stops a burst of catch-up blocks.
            due = now; // a card would have dropped out; carry on from here
        }
        std::this_thread::sleep_until(due);
    }
}
} // namespace windowbench
