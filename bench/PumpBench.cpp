// The pump engine's cost per 512-sample block at 48 kHz (the gains only, no
// buffer), beside a same-run baseline that computes gains the least any pump
// must: see bench::MinimalPump. Whole processBlock calls are in
// ProcessBlockBench.cpp.
//
// Also the message-thread cost of a curve edit: rendering the custom table,
// beside a plain copy of a table.

#include "BenchSupport.h"

#include "engine/PumpEngine.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void BM_Baseline_MinimalPump(benchmark::State& state)
{
    bench::MinimalPump pump(Uvo::factoryTable(2));
    float gains[blockSize];
    for (auto _ : state)
    {
        pump.gains(gains, blockSize);
        benchmark::DoNotOptimize(gains);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Baseline_MinimalPump)->Name("Pump/baseline_minimal_gains");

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
        benchmark::ClobberMemory();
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
    const int gesture = processor->beginShapeEdit(); // one undo entry for the whole run
    size_t next = 0;
    for (auto _ : state)
    {
        processor->updateShapeEdit(gesture, (*shapes)[next]);
        next ^= 1;
    }
    processor->endShapeEdit(gesture);
}
BENCHMARK(BM_RenderCustomTable)->Name("Curve/renderCustomTable");

} // namespace
