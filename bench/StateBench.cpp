// getStateInformation + setStateInformation round trip, beside a baseline
// measured in the same run: the same parameter tree saved and restored the
// plain way (copyState, createXml, copyXmlToBinary, getXmlFromBinary,
// replaceState), without the curve and the grid.
#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"

#include <benchmark/benchmark.h>

namespace
{
void setUp(UvoAudioProcessor& p)
{
    Uvo::ShapeData shape;
    shape.numPoints = 24;
    for (int i = 0; i < shape.numPoints; ++i)
        shape.points[(size_t) i] = { (float) i / 23.0f, 0.5f + 0.4f * std::sin((float) i), 0.1f * (float) (i % 5) };
    p.setCustomShape(shape);
    p.gridDivisions.store(16);
}

void BM_StateRoundTrip_Baseline(benchmark::State& state)
{
    UvoAudioProcessor p;
    setUp(p);
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        if (auto xml = p.apvts.copyState().createXml())
            juce::AudioProcessor::copyXmlToBinary(*xml, block);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize()))
            if (xml->getTagName().equalsIgnoreCase("UVO"))
                p.apvts.replaceState(juce::ValueTree::fromXml(*xml));
        benchmark::DoNotOptimize(block.getData());
    }
}

void BM_StateRoundTrip_Uvo(benchmark::State& state)
{
    UvoAudioProcessor p;
    setUp(p);
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        p.setStateInformation(block.getData(), (int) block.getSize());
        benchmark::DoNotOptimize(block.getData());
    }
}
} // namespace

BENCHMARK(BM_StateRoundTrip_Baseline)->Name("StateRoundTrip/baseline_tree_only");
BENCHMARK(BM_StateRoundTrip_Uvo)->Name("StateRoundTrip/uvo");
