#pragma once
// Our code and its reference timed in turns inside one benchmark, so that
// the ratio is taken under the same load: the machine the benchmarks run on
// is shared, and a busy moment slows both sides of one iteration alike.
// Each iteration runs both (their order alternates) and times each by the
// thread's CPU clock; set-up work is left out of the times. The benchmark
// reports ours and the reference in milliseconds a run and their ratio
// (ours / reference, below 1 is faster); with repetitions, the median of
// the ratio is what RatioTable prints.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// prepare(): untimed set-up for the next run of ours and of the reference;
// ours() and reference(): the timed work. Register with UseManualTime():
// the benchmark's time is then both sides' CPU time.
template <class Prepare, class Ours, class Reference>
void sideBySide(benchmark::State& state, Prepare prepare, Ours ours, Reference reference)
{
    double oursTime = 0, referenceTime = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        prepare();
        double both = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool mine = (turn == 0) == oursFirst;
            const double t0 = threadSeconds();
            if (mine)
                ours();
            else
                reference();
            const double t = threadSeconds() - t0;
            (mine ? oursTime : referenceTime) += t;
            both += t;
        }
        state.SetIterationTime(both);
        oursFirst = !oursFirst;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursTime / n * 1e3;
    state.counters["ref_ms"] = referenceTime / n * 1e3;
    state.counters["ratio"] = referenceTime > 0 ? oursTime / referenceTime : 0;
}

// Keeps the ratio of each benchmark (the median with repetitions) for a
// table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const auto it = r.counters.find("ratio");
            if (it == r.counters.end())
                continue;
            const std::string name =
                r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.run_type == Run::RT_Iteration && !ratios.count(name))
                ratios[name] = it->second.value;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ratios[name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The ratio of benchmark `name` (with its arguments: "name/1920/1080"),
    // 0 when it did not run.
    double ratio(const std::string& name) const
    {
        const auto it = ratios.find(name);
        return it == ratios.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> ratios;
};

// Runs the benchmarks the command line selects; the reporter keeps their
// ratios for the table the program prints.
inline void runBenchmarks(int& argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

} // namespace bench
