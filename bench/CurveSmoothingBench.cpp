// Smoothing one table (what the engine does when the smooth amount or the
// curve changes) beside a baseline measured in the same run: a plain copy of
// the table. The running sums make the cost independent of the radius.
#include "shapes/CurveSmoothing.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct Tables
{
    Uvo::CurveTable destination {}, scratch {};
};

void BM_Baseline_CopyTable(benchmark::State& state)
{
    const auto& source = Uvo::factoryTable(2);
    auto tables = std::make_unique<Tables>();
    for (auto _ : state)
    {
        tables->destination = source;
        benchmark::DoNotOptimize(tables->destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_CopyTable)->Name("SmoothTable/baseline_copy");

void BM_SmoothCurveTable(benchmark::State& state)
{
    const auto& source = Uvo::factoryTable(2);
    auto tables = std::make_unique<Tables>();
    const auto radius = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        Uvo::smoothCurveTable(source, tables->destination, tables->scratch, radius);
        benchmark::DoNotOptimize(tables->destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmoothCurveTable)->Name("SmoothTable/radius")->Arg(1)->Arg(82)->Arg(655)->Arg(4095);

void BM_Baseline_FitStraight(benchmark::State& state)
{
    const auto& surge = Uvo::factoryTable(10); // a straight line: two points, no retry
    for (auto _ : state)
        benchmark::DoNotOptimize(Uvo::fitPointsToTable(surge, 8192, 0.006f));
}
BENCHMARK(BM_Baseline_FitStraight)->Name("FitPoints/baseline_straight");

void BM_FitPointsToTable(benchmark::State& state)
{
    const auto& table = Uvo::factoryTable(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Uvo::fitPointsToTable(table, 8192, 0.006f));
}
// Every factory curve but the straight one (10), which is the baseline.
BENCHMARK(BM_FitPointsToTable)->Name("FitPoints/curve")->DenseRange(0, 9)->Arg(11);
} // namespace
