// The pump's cost per 512-sample stereo block at 48 kHz, beside a same-run
// baseline that does, serially per sample, the least any pump must do: advance
// a phase and wrap it, read the curve table with linear interpolation, move the
// gain toward 1 - depth by at most 1/48 and multiply both channels.
//
// Also the message-thread costs of a curve edit: rendering the custom table and
// one smoothing at the largest radius, beside a plain copy of a table.

#include "engine/PumpEngine.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/ShapeData.h"
#include "tests/common/ProcessorTestSupport.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void fillNoise(juce::AudioBuffer<float>& buffer)
{
    juce::Random random(7);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
}

class SteadyPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void advance(int samples)
    {
        info.setPpqPosition(*info.getPpqPosition() + samples * 120.0 / (60.0 * sampleRate));
        const double ppq = *info.getPpqPosition();
        info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
    }

    PositionInfo info;
};

void BM_Baseline_MinimalPump(benchmark::State& state)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    fillNoise(buffer);
    const auto& table = Uvo::factoryTable(2);
    const double inc = 1.0 / 24000.0;
    double phase = 0.0;
    float gain = 1.0f;
    const float maxStep = 1.0f / 48.0f;

    for (auto _ : state)
    {
        float* left = buffer.getWritePointer(0);
        float* right = buffer.getWritePointer(1);
        for (int i = 0; i < blockSize; ++i)
        {
            phase += inc;
            if (phase >= 1.0)
                phase -= 1.0;
            const float pos = (float) phase * 8192.0f;
            const int j = (int) pos;
            const float depth = table[(size_t) j] + (table[(size_t) j + 1] - table[(size_t) j]) * (pos - (float) j);
            gain += juce::jlimit(-maxStep, maxStep, (1.0f - depth) - gain);
            left[i] *= gain;
            right[i] *= gain;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
        // Keep the signal from decaying into denormals over millions of blocks.
        if (std::abs(left[0]) < 1e-6f)
            fillNoise(buffer);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Baseline_MinimalPump)->Name("Pump/baseline_minimal");

enum class Sidechain
{
    off,    // the side-chain bus disabled
    silent, // the default layout: a stereo side-chain, here silent
    noise,  // the default layout with a busy side-chain
};

void runProcessor(benchmark::State& state, int trigger, Sidechain sidechainInput)
{
    const bool sidechain = sidechainInput != Sidechain::off;
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<UvoAudioProcessor>();
    SteadyPlayHead head;
    head.info.setIsPlaying(true);
    head.info.setBpm(120.0);
    head.info.setPpqPosition(0.0);
    head.info.setPpqPositionOfLastBarStart(0.0);
    head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
    processor->setPlayHead(&head);
    if (!sidechain)
    {
        auto layout = processor->getBusesLayout();
        layout.inputBuses.getReference(1) = juce::AudioChannelSet::disabled();
        processor->setBusesLayout(layout);
    }
    processor->prepareToPlay(sampleRate, blockSize);
    setRawParameter(*processor, ParamIds::trigger, (float) trigger);

    const int channels = sidechain ? 4 : 2;
    juce::AudioBuffer<float> source(channels, blockSize), buffer(channels, blockSize);
    fillNoise(source);
    if (sidechainInput == Sidechain::silent)
        for (int ch = 2; ch < channels; ++ch)
            source.clear(ch, 0, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(64);
    long blocks = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        if (trigger == 1 && blocks % 40 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 123);
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
        head.advance(blockSize);
        ++blocks;
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
    processor->setPlayHead(nullptr);
}

// The copy of the source block that each processBlock run starts with, so that
// it can be taken off the processBlock figures.
void BM_CopyOnly(benchmark::State& state)
{
    const int channels = (int) state.range(0);
    juce::AudioBuffer<float> source(channels, blockSize), buffer(channels, blockSize);
    fillNoise(source);
    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_CopyOnly)->Name("Pump/copy_of_the_input_only")->Arg(2);
BENCHMARK(BM_CopyOnly)->Name("Pump/copy_of_the_input_with_sidechain_only")->Arg(4);

void BM_ProcessBlockSync(benchmark::State& state) { runProcessor(state, 0, Sidechain::off); }
BENCHMARK(BM_ProcessBlockSync)->Name("Pump/processBlock_sync");

void BM_ProcessBlockMidi(benchmark::State& state) { runProcessor(state, 1, Sidechain::off); }
BENCHMARK(BM_ProcessBlockMidi)->Name("Pump/processBlock_midi");

// The plug-in's default layout: the stereo side-chain bus is on, and nothing
// is routed to it.
void BM_ProcessBlockSyncDefaultLayout(benchmark::State& state) { runProcessor(state, 0, Sidechain::silent); }
BENCHMARK(BM_ProcessBlockSyncDefaultLayout)->Name("Pump/processBlock_sync_default_layout_silent_sidechain");

void BM_ProcessBlockMidiDefaultLayout(benchmark::State& state) { runProcessor(state, 1, Sidechain::silent); }
BENCHMARK(BM_ProcessBlockMidiDefaultLayout)->Name("Pump/processBlock_midi_default_layout_silent_sidechain");

void BM_ProcessBlockSyncSidechain(benchmark::State& state) { runProcessor(state, 0, Sidechain::noise); }
BENCHMARK(BM_ProcessBlockSyncSidechain)->Name("Pump/processBlock_sync_with_sidechain");

// The engine alone (gains only, no buffer), to see where the time goes.
void runEngine(benchmark::State& state, int trigger, bool playing, float tension)
{
    auto engine = std::make_unique<PumpEngine>();
    engine->prepare(sampleRate);
    PumpBlockInput in;
    in.params.trigger = trigger;
    in.params.tension = tension;
    in.transport.isPlaying = playing;
    in.transport.hasBpm = true;
    in.transport.bpm = 120.0;
    in.transport.hasPpq = true;
    float gains[blockSize];
    const int32_t note = 123;
    long blocks = 0;

    for (auto _ : state)
    {
        in.numNoteOns = (trigger == 1 && blocks % 40 == 0) ? 1 : 0;
        in.noteOnOffsets = &note;
        engine->process(in, blockSize, gains);
        benchmark::DoNotOptimize(gains);
        in.transport.ppq += blockSize * 120.0 / (60.0 * sampleRate);
        in.transport.barStart = std::floor(in.transport.ppq / 4.0) * 4.0;
        ++blocks;
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_EngineSync(benchmark::State& state) { runEngine(state, 0, true, 0.0f); }
BENCHMARK(BM_EngineSync)->Name("Pump/engine_gains_sync");

void BM_EngineSyncTension(benchmark::State& state) { runEngine(state, 0, true, 0.5f); }
BENCHMARK(BM_EngineSyncTension)->Name("Pump/engine_gains_sync_tension");

void BM_EngineFree(benchmark::State& state) { runEngine(state, 0, false, 0.0f); }
BENCHMARK(BM_EngineFree)->Name("Pump/engine_gains_freerun");

void BM_EngineMidi(benchmark::State& state) { runEngine(state, 1, true, 0.0f); }
BENCHMARK(BM_EngineMidi)->Name("Pump/engine_gains_midi");

//==============================================================================
void BM_Baseline_CopyTable(benchmark::State& state)
{
    auto a = std::make_unique<Uvo::CurveTable>(Uvo::factoryTable(2));
    auto b = std::make_unique<Uvo::CurveTable>();
    for (auto _ : state)
    {
        *b = *a;
        benchmark::DoNotOptimize(b->data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_CopyTable)->Name("Curve/baseline_copy_table");

// One step of a curve drag: the store takes the curve and renders it into a
// new table. The default curve is bent: a power of two per entry on its first
// segment.
void BM_RenderCustomTable(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<UvoAudioProcessor>();
    auto shapes = std::make_unique<std::array<Uvo::ShapeData, 2>>();
    (*shapes)[0] = Uvo::defaultShape();
    (*shapes)[1] = Uvo::defaultShape();
    (*shapes)[1].points[1].x += 0.01f;
    processor->beginShapeEdit(); // one undo entry for the whole run
    size_t next = 0;
    for (auto _ : state)
    {
        processor->setCustomShape((*shapes)[next]);
        next ^= 1;
    }
    processor->endShapeEdit();
}
BENCHMARK(BM_RenderCustomTable)->Name("Curve/renderCustomTable");

void BM_SmoothLargest(benchmark::State& state)
{
    auto source = std::make_unique<Uvo::CurveTable>(Uvo::factoryTable(6));
    auto dest = std::make_unique<Uvo::CurveTable>();
    auto scratch = std::make_unique<Uvo::CurveTable>();
    for (auto _ : state)
    {
        Uvo::smoothCurveTable(*source, *dest, *scratch, 655);
        benchmark::DoNotOptimize(dest->data());
    }
}
BENCHMARK(BM_SmoothLargest)->Name("Curve/smoothCurveTable_radius655");
} // namespace
