// processBlock of 512-sample blocks at 48 kHz, transport playing at 120 BPM.
// Three groups, one per bus layout, since each layout changes the work no
// pump can avoid; every group's baseline does that work and nothing more:
//   Block512Stereo      side-chain bus disabled: copy the two input channels
//                       into the block, run the minimal pump over them
//   Block512QuietSide   the default layout, nothing routed to the side-chain:
//                       copy four channels, the minimal pump over two
//   Block512BusySide    the default layout with a busy side-chain: copy four
//                       channels, the minimal pump over two, and the kick
//                       detector over the side-chain's mono mix
#include "BenchSupport.h"

#include "engine/KickDetector.h"
#include "engine/UvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

enum class Layout
{
    stereo,    // the side-chain bus disabled
    quietSide, // the default layout: a stereo side-chain, here silent
    busySide,  // the default layout with noise on the side-chain
};

int channelsOf(Layout layout) { return layout == Layout::stereo ? 2 : 4; }

juce::AudioBuffer<float> sourceBlock(Layout layout)
{
    juce::AudioBuffer<float> source(channelsOf(layout), blockSize);
    bench::fillNoise(source);
    if (layout == Layout::quietSide)
        for (int ch = 2; ch < 4; ++ch)
            source.clear(ch, 0, blockSize);
    return source;
}

void runBaseline(benchmark::State& state, Layout layout)
{
    const auto source = sourceBlock(layout);
    juce::AudioBuffer<float> buffer(source.getNumChannels(), blockSize);
    bench::MinimalPump pump(Uvo::factoryTable(2));
    KickDetector detector;
    detector.prepare(sampleRate);
    const float threshold = 0.1f; // -20 dB
    int kicks = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        pump.apply(buffer.getWritePointer(0), buffer.getWritePointer(1), blockSize);
        if (layout == Layout::busySide)
        {
            const float* a = buffer.getReadPointer(2);
            const float* b = buffer.getReadPointer(3);
            for (int i = 0; i < blockSize; ++i)
                kicks += detector.processSample((a[i] + b[i]) * 0.5f, threshold) ? 1 : 0;
        }
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
        benchmark::DoNotOptimize(kicks);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

class SteadyPlayHead final : public juce::AudioPlayHead
{
public:
    SteadyPlayHead()
    {
        info.setIsPlaying(true);
        info.setBpm(120.0);
        info.setPpqPosition(0.0);
        info.setPpqPositionOfLastBarStart(0.0);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
    }

    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void advance(int samples)
    {
        info.setPpqPosition(*info.getPpqPosition() + samples * 120.0 / (60.0 * sampleRate));
        info.setPpqPositionOfLastBarStart(std::floor(*info.getPpqPosition() / 4.0) * 4.0);
    }

    PositionInfo info;
};

// The trigger parameter's choices.
enum Trigger
{
    triggerSync = 0,
    triggerMidi = 1,
    triggerAudio = 2,
};

void runProcessor(benchmark::State& state, Layout layout, Trigger trigger)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<UvoAudioProcessor>();
    SteadyPlayHead head;
    processor->setPlayHead(&head);
    if (layout == Layout::stereo)
    {
        auto buses = processor->getBusesLayout();
        buses.inputBuses.getReference(1) = juce::AudioChannelSet::disabled();
        processor->setBusesLayout(buses);
    }
    processor->prepareToPlay(sampleRate, blockSize);
    auto* triggerParameter = processor->apvts.getParameter("trigger");
    triggerParameter->setValueNotifyingHost(triggerParameter->convertTo0to1((float) trigger));

    const auto source = sourceBlock(layout);
    juce::AudioBuffer<float> buffer(source.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(64);
    long blocks = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        midi.clear();
        if (trigger == triggerMidi && blocks % 40 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 123);
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
        head.advance(blockSize);
        ++blocks;
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    processor->setPlayHead(nullptr);
}
} // namespace

BENCHMARK_CAPTURE(runBaseline, stereo, Layout::stereo)->Name("Block512Stereo/baseline_copy_2ch_minimal_pump");
BENCHMARK_CAPTURE(runProcessor, stereo_sync, Layout::stereo, triggerSync)->Name("Block512Stereo/processBlock_sync");
BENCHMARK_CAPTURE(runProcessor, stereo_midi, Layout::stereo, triggerMidi)->Name("Block512Stereo/processBlock_midi");

BENCHMARK_CAPTURE(runBaseline, quiet, Layout::quietSide)->Name("Block512QuietSide/baseline_copy_4ch_minimal_pump");
BENCHMARK_CAPTURE(runProcessor, quiet_sync, Layout::quietSide, triggerSync)
    ->Name("Block512QuietSide/processBlock_sync");
BENCHMARK_CAPTURE(runProcessor, quiet_midi, Layout::quietSide, triggerMidi)
    ->Name("Block512QuietSide/processBlock_midi");

BENCHMARK_CAPTURE(runBaseline, busy, Layout::busySide)
    ->Name("Block512BusySide/baseline_copy_4ch_minimal_pump_detector");
BENCHMARK_CAPTURE(runProcessor, busy_sync, Layout::busySide, triggerSync)->Name("Block512BusySide/processBlock_sync");
BENCHMARK_CAPTURE(runProcessor, busy_audio, Layout::busySide, triggerAudio)
    ->Name("Block512BusySide/processBlock_audio");
