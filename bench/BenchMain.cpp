// Benchmark entry: runs every case, then prints each case's time as a ratio of
// the baseline of its group, measured in the same run. A benchmark named
// "Group/baseline..." is the baseline of every other "Group/..." case.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                timeOf.emplace_back(run.benchmark_name(), run.GetAdjustedRealTime());
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<std::string, double> baselines;
        for (const auto& [name, time] : timeOf)
            if (const auto slash = name.find('/');
                slash != std::string::npos && name.compare(slash + 1, 8, "baseline") == 0)
                baselines.emplace(name.substr(0, slash), time);

        std::printf("\nRatios to the same-run baseline of each group:\n");
        for (const auto& [name, time] : timeOf)
        {
            const auto slash = name.find('/');
            if (slash == std::string::npos || name.compare(slash + 1, 8, "baseline") == 0)
                continue;
            if (const auto b = baselines.find(name.substr(0, slash)); b != baselines.end() && b->second > 0.0)
                std::printf("  %-60s %8.2f x baseline\n", name.c_str(), time / b->second);
        }
    }

private:
    std::vector<std::pair<std::string, double>> timeOf;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
