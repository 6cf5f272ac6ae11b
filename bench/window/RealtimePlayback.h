#pragma once

// A host's audio thread: the plug-in processes one block per block's worth of wall time, as a
// sound card asks for it, with a transport that plays at a steady tempo.

#include "host/HostedBundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace windowbench
{
class RealtimePlayback
{
public:
    // Prepares the plug-in; call on the message thread, as a host does.
    RealtimePlayback(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, double bpm);
    // Stops the audio thread, then releases the plug-in's resources.
    ~RealtimePlayback();

    RealtimePlayback(const RealtimePlayback&) = delete;
    RealtimePlayback& operator=(const RealtimePlayback&) = delete;

    // Blocks that finished after the moment the next one was due.
    long lateBlocks() const { return late.load(); }
    long blocksProcessed() const { return processed.load(); }

private:
    void run();

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    host::TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::atomic<bool> quit { false };
    std::atomic<long> late { 0 }, processed { 0 };
    std::thread thread;
};
} // namespace windowbench
