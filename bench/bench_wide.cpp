// The drawing run on a wide field, where nearly every segment stays on the pixel of the last:
// the whole run of the thirteen formulas on -1000 to 1000 beside their C++ spellings over the
// same samples, and the longest wait between two event passes on -30000 to 30000, grid included.
#include "FormulaSet.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace kurvo::bench {
namespace {

constexpr int32_t kWide = 1000, kWidest = 30000;

// The whole run, its evaluation alone (every slot's compiled formula over the same samples) and
// the limit, taken in turns, so that a change in the machine's load falls on all three alike;
// the least time of each over the rounds is kept.
void WideField(benchmark::State& state) {
    const Field plot = FormulaState(-kWide, kWide);
    const std::vector<double> xs = SampleXs(-kWide, kWide);
    Surface field(kFieldPixels, kFieldPixels);
    const auto run = [&] {
        DrawFormulas(plot, field, DrawHooks{});
        benchmark::ClobberMemory();
    };
    std::vector<EvalResult> ys(xs.size());
    const auto evaluation = [&] {
        for (const FormulaSpelling& f : kFormulas) {
            const CompiledFormula formula(f.Slot);
            formula.Evaluate(xs.data(), ys.data(), xs.size());
            benchmark::DoNotOptimize(ys.data());
            benchmark::ClobberMemory();
        }
    };
    const auto limit = [&] { LimitOfAll(xs); };
    LeastTimes least;
    for (auto _ : state) {
        least.Take("run_ms", run);
        least.Take("evaluation_ms", evaluation);
        least.Take("limit_ms", limit);
    }
    least.Report(state);
}

// Milliseconds between the start of the run, each event pass and the end of the run.
void EventGaps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Field plot = FormulaState(-kWidest, kWidest);
    Surface field(kFieldPixels, kFieldPixels);
    Clock::time_point last;
    double longest = 0;
    int passes = 0;
    const auto pass = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++passes;
    };
    DrawHooks hooks;
    hooks.ProcessEvents = [&] {
        pass();
        return true;
    };
    for (auto _ : state) {
        longest = 0;
        passes = 0;
        last = Clock::now();
        DrawFormulas(plot, field, hooks);
        pass();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["passes"] = passes;
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("WideField", WideField)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(12)
        ->Repetitions(1);
    benchmark::RegisterBenchmark("EventGaps", EventGaps)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
    return true;
}();

} // namespace
} // namespace kurvo::bench
