// The band path per stereo frame beside a baseline measured in the same run:
// juce::dsp::LinkwitzRileyFilter splitting the same block at the same
// crossover, plus the gain multiply of one band. Items are stereo frames.
#include "engine/BandSplitter.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int chunk = 1024;
constexpr double rate = 48000.0;

struct Block
{
    juce::AudioBuffer<float> source { 2, chunk };
    juce::AudioBuffer<float> work { 2, chunk };
    std::vector<float> gains = std::vector<float>(chunk);

    Block()
    {
        juce::Random random(7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < chunk; ++i)
                source.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
        for (int i = 0; i < chunk; ++i)
            gains[(size_t) i] = 0.3f + 0.7f * (float) i / chunk;
    }

    void refill()
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom(ch, 0, source, ch, 0, chunk);
    }
};

void BM_BandPath_Baseline(benchmark::State& state)
{
    Block block;
    juce::dsp::LinkwitzRileyFilter<float> filter;
    filter.setType(juce::dsp::LinkwitzRileyFilterType::allpass); // type unused by the two-output call
    filter.prepare({ rate, (juce::uint32) chunk, 2 });
    filter.setCutoffFrequency(150.0f);

    for (auto _ : state)
    {
        block.refill();
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = block.work.getWritePointer(ch);
            for (int i = 0; i < chunk; ++i)
            {
                float low = 0.0f, high = 0.0f;
                filter.processSample(ch, x[i], low, high);
                x[i] = low * block.gains[(size_t) i] + high;
            }
        }
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * chunk);
}

// Settled "Graves": the path every block takes while a band is chosen.
void BM_BandPath_Settled(benchmark::State& state)
{
    Block block;
    BandSplitter splitter;
    splitter.prepare(rate);
    splitter.settle(1, 150.0f);

    for (auto _ : state)
    {
        block.refill();
        splitter.processBandPath(block.work.getWritePointer(0), block.work.getWritePointer(1), block.gains.data(),
                                 chunk, 150.0f);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * chunk);
}

// A band crossfade and a crossover glide running through the whole chunk.
void BM_BandPath_CrossfadeAndGlide(benchmark::State& state)
{
    Block block;
    BandSplitter splitter;
    splitter.prepare(rate);
    bool up = true;

    for (auto _ : state)
    {
        block.refill();
        // From one settled band and crossover end to the other: a crossfade
        // and a glide over the whole range.
        splitter.settle(up ? 1 : 2, up ? 150.0f : 2000.0f);
        splitter.changeBand(up ? 2 : 1);
        up = !up;
        splitter.processBandPath(block.work.getWritePointer(0), block.work.getWritePointer(1), block.gains.data(),
                                 chunk, up ? 150.0f : 2000.0f);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * chunk);
}
} // namespace

BENCHMARK(BM_BandPath_Baseline)->Name("BandPath/baseline_LinkwitzRiley");
BENCHMARK(BM_BandPath_Settled)->Name("BandPath/settled_low_band");
BENCHMARK(BM_BandPath_CrossfadeAndGlide)->Name("BandPath/crossfade_and_glide");
