#pragma once
// Keeps every finished run of a benchmark program, by family and argument
// ("BM_Frames/100": family "BM_Frames", argument 100; -1 without one), so
// that main can print the comparison with its anchor last. With
// --benchmark_repetitions the median of each is kept.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct RunResult {
    double realSeconds = 0; // per iteration
    double cpuSeconds = 0;  // per iteration, the main thread
    std::map<std::string, double> counters;
};

class RunTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median, reported after the runs, is kept.
            const bool median = run.aggregate_name == "median";
            if (run.error_occurred || run.iterations == 0 || (!run.aggregate_name.empty() && !median)) continue;
            std::string name = run.run_name.str();
            if (const size_t suffix = name.find("/real_time"); suffix != std::string::npos) name.erase(suffix);
            int argument = -1;
            if (const size_t slash = name.find('/'); slash != std::string::npos) {
                argument = std::stoi(name.substr(slash + 1));
                name.erase(slash);
            }
            RunResult& r = runs_[name][argument];
            const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
            r.realSeconds = run.GetAdjustedRealTime() / perSecond;
            r.cpuSeconds = run.GetAdjustedCPUTime() / perSecond;
            for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
        }
    }
    // The runs of one family by argument; empty when it did not run.
    const std::map<int, RunResult>& family(const std::string& name) { return runs_[name]; }
    // The run without an argument; nullptr when it did not run.
    const RunResult* single(const std::string& name) {
        const auto& f = family(name);
        const auto it = f.find(-1);
        return it == f.end() ? nullptr : &it->second;
    }

    // Runs the benchmarks the command line selects; false on unknown arguments.
    bool runAll(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        return true;
    }

private:
    std::map<std::string, std::map<int, RunResult>> runs_;
};

} // namespace bench
