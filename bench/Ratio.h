#pragma once
// A benchmark main that also prints ratios between benchmarks measured in the same run, so figures can
// be compared across machines: "runtime/plain = 1.8".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            double perIteration = r.GetAdjustedRealTime();
            // Per item when the benchmark counts items, so that batches of different sizes compare.
            if (auto it = r.counters.find("items"); it != r.counters.end() && it->second.value > 0)
                perIteration /= it->second.value / static_cast<double>(r.iterations);
            times[r.benchmark_name()] = perIteration;
        }
    }
    std::map<std::string, double> times;
};

// Runs every benchmark, then prints numerator/denominator for each pair.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (auto& [num, den] : pairs) {
        auto n = reporter.times.find(num), d = reporter.times.find(den);
        if (n == reporter.times.end() || d == reporter.times.end() || d->second <= 0) continue;
        std::printf("ratio %s / %s = %.2f\n", num.c_str(), den.c_str(), n->second / d->second);
    }
    benchmark::Shutdown();
    return 0;
}
