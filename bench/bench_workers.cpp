// The drawing run of the thirteen formulas on -30000 to 30000 with every core this process may
// run on, against the same run with one worker (KURVO_WORKERS=1), in wall time: the pictures
// must be the same pixel for pixel, and the longest wait between two event passes is kept for
// both, grid included. Run it under `taskset -c 0-3` for four cores, `taskset -c 0,1` for two.
#include "FormulaSet.h"
#include "plot/DrawRun.h"
#include "plot/SamplePrefetch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace kurvo::bench {

double WallMilliseconds() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WorkersSet::WorkersSet(int workers) {
    if (const char* set = std::getenv("KURVO_WORKERS")) before_ = set;
    setenv("KURVO_WORKERS", std::to_string(workers).c_str(), 1);
}

WorkersSet::~WorkersSet() {
    if (before_)
        setenv("KURVO_WORKERS", before_->c_str(), 1);
    else
        unsetenv("KURVO_WORKERS");
}

int Cores() {
    const std::optional<std::string> set =
        std::getenv("KURVO_WORKERS") ? std::optional<std::string>(std::getenv("KURVO_WORKERS"))
                                     : std::nullopt;
    unsetenv("KURVO_WORKERS");
    const int cores = WorkerCount();
    if (set) setenv("KURVO_WORKERS", set->c_str(), 1);
    return cores;
}

namespace {

using Clock = std::chrono::steady_clock;

// One run with `workers` threads; gives the longest gap between event passes in milliseconds.
double TimedRun(const Field& plot, Surface& field, int workers) {
    const WorkersSet set(workers);
    Clock::time_point last = Clock::now();
    double longest = 0;
    const auto pass = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    DrawHooks hooks;
    hooks.ProcessEvents = [&] {
        pass();
        return true;
    };
    DrawFormulas(plot, field, hooks);
    pass();
    return longest;
}

void Workers(benchmark::State& state) {
    const Field plot = FormulaState(-30000, 30000);
    const int cores = Cores();
    Surface one(kFieldPixels, kFieldPixels), all(kFieldPixels, kFieldPixels);
    LeastTimes least(1, WallMilliseconds);
    double gapOne = 0, gapAll = 0;
    for (auto _ : state) {
        least.Take("one_ms", [&] { gapOne = std::max(gapOne, TimedRun(plot, one, 1)); });
        least.Take("all_ms", [&] { gapAll = std::max(gapAll, TimedRun(plot, all, cores)); });
    }
    least.Report(state);
    state.counters["workers"] = cores;
    state.counters["one_gap_ms"] = gapOne;
    state.counters["all_gap_ms"] = gapAll;
    state.counters["same_pixels"] = one.Image().Pixels == all.Image().Pixels;
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("Workers", Workers)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(1);
    return true;
}();

} // namespace
} // namespace kurvo::bench
