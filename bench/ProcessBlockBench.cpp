// processBlock of one 512-sample stereo block at 48 kHz, beside a baseline
// measured in the same run: a plain copy of the block.
#include "engine/UvoAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

void fillNoise(juce::AudioBuffer<float>& buffer)
{
    juce::Random random(1);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
}

void BM_Baseline_CopyBlock(benchmark::State& state)
{
    juce::AudioBuffer<float> source(2, blockSize), dest(2, blockSize);
    fillNoise(source);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            dest.copyFrom(ch, 0, source, ch, 0, blockSize);
        benchmark::DoNotOptimize(dest.getWritePointer(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Baseline_CopyBlock)->Name("Block512/baseline_copy");

void BM_ProcessBlock(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    UvoAudioProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> source(4, blockSize), buffer(4, blockSize);
    fillNoise(source);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf(source, true);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_ProcessBlock)->Name("Block512/processBlock_default");
} // namespace
