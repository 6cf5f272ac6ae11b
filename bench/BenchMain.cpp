// Benchmark entry: runs every case, then prints each case's time as a ratio to
// the baseline of its group. A benchmark named "Group/baseline..." is the
// baseline of every other "Group/..." case.
//
// With --benchmark_repetitions=N (make bench), the ratio is taken per
// repetition, case against baseline of the same repetition, and reported as the
// median of the N ratios with their spread (lowest and highest). With random
// interleaving (make bench turns it on) the repetitions of all cases are run
// in a shuffled order, so a case and its baseline see the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
bool isBaseline(const std::string& name, std::string& group)
{
    const auto slash = name.find('/');
    if (slash == std::string::npos)
        return false;
    group = name.substr(0, slash);
    return name.compare(slash + 1, 8, "baseline") == 0;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The console shows the aggregates when there are repetitions.
        std::vector<Run> shown;
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                timesOf[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<std::string, const std::vector<double>*> baselines;
        std::string group;
        for (const auto& [name, times] : timesOf)
            if (isBaseline(name, group))
                baselines.emplace(group, &times);

        std::printf("\nEach case against the baseline of its group, measured in the same run\n"
                    "(median ratio over the repetitions, lowest and highest in brackets):\n");
        for (const auto& [name, times] : timesOf)
        {
            if (isBaseline(name, group) || group.empty())
                continue;
            const auto b = baselines.find(group);
            if (b == baselines.end())
            {
                std::printf("  %-62s (no baseline in this run)\n", name.c_str());
                continue;
            }
            std::vector<double> ratios;
            for (size_t r = 0; r < std::min(times.size(), b->second->size()); ++r)
                if ((*b->second)[r] > 0.0)
                    ratios.push_back(times[r] / (*b->second)[r]);
            if (ratios.empty())
                continue;
            std::sort(ratios.begin(), ratios.end());
            const size_t n = ratios.size();
            const double median = n % 2 == 1 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
            std::printf("  %-62s %7.2f x  [%.2f .. %.2f]  n=%zu\n", name.c_str(), median, ratios.front(), ratios.back(),
                        n);
        }
    }

private:
    // CPU time per iteration of each repetition, in the order they ran (CPU
    // time: a busy machine that takes the core away from a case must not
    // count against it).
    std::map<std::string, std::vector<double>> timesOf;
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
