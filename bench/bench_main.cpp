// Runs the benchmarks, then sets the ways side by side: per formula the nanoseconds per sample
// and the ratios with their geometric means, the whole run against its parts, the wide field's
// run against its limit, the longest wait for an event pass, the window's share, and the picture
// files: the recording's share, each format's export time and size.
#include "FormulaSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace kurvo::bench {
bool ReplayMatchesRun();
}

namespace {

using kurvo::bench::kFormulaCount;
using kurvo::bench::kFormulas;

// Keeps the CPU time of every finished benchmark, in nanoseconds per iteration, by name: the
// best of its repetitions, as the least disturbed by whatever else the machine runs. CPU time,
// since the machine is shared and a preempted run would otherwise count another's work.
// Counters are kept by name "benchmark.counter".
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const double perUnit = benchmark::GetTimeUnitMultiplier(r.time_unit);
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name.append("/").append(r.run_name.args);
            const double ns = r.GetAdjustedCPUTime() / perUnit * 1e9;
            const auto [it, added] = nanoseconds.emplace(name, ns);
            if (!added && ns < it->second) it->second = ns;
            for (const auto& [counter, value] : r.counters)
                counters[name + "." + counter] = value.value;
        }
    }
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> counters;
};

// A benchmark's time or counter by name, NaN where it did not run.
double Find(const std::map<std::string, double>& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? NAN : it->second;
}
double Find(const CollectingReporter& r, const std::string& name) {
    return Find(r.nanoseconds, name);
}
double Counter(const CollectingReporter& r, const std::string& name) {
    return Find(r.counters, name);
}

// The geometric mean of the ratios that could be measured.
class GeometricMean {
  public:
    void Add(double ratio) {
        if (!std::isfinite(ratio)) return;
        logSum_ += std::log(ratio);
        ++count_;
    }
    double Value() const { return count_ > 0 ? std::exp(logSum_ / count_) : NAN; }

  private:
    double logSum_ = 0;
    int count_ = 0;
};

void PrintComparison(const CollectingReporter& r) {
    if (std::isnan(Counter(r, "Formula/0.fast_ns"))) return; // left out by a filter
    const double samples = static_cast<double>(kurvo::bench::FieldSamples().size());
    std::printf("\nns per sample over %.0f samples; ratios to the fast path\n", samples);
    std::printf("%-14s %8s %8s %8s %9s %9s %11s %11s %12s %12s\n", "formula", "limit", "fast",
                "one/one", "muparser", "literal", "fast/limit", "one/limit", "muparser/fast",
                "literal/fast");
    GeometricMean fastLimit, oneLimit, muFast, literalFast;
    double worst = 0;
    double limitRun = 0; // all slots, NaN when one is missing
    for (size_t i = 0; i < kFormulaCount; ++i) {
        const auto time = [&](const char* way) {
            return Counter(r, "Formula/" + std::to_string(i) + "." + way);
        };
        const double limit = time("limit_ns"), fast = time("fast_ns"), one = time("one_by_one_ns"),
                     mu = time("muparser_ns"), literal = time("literal_ns");
        std::printf("%-14s %8.1f %8.1f %8.1f %9.1f %9.1f %11.2f %11.2f %13.2f %12.0f\n",
                    kFormulas[i].Slot, limit / samples, fast / samples, one / samples, mu / samples,
                    literal / samples, fast / limit, one / limit, mu / fast, literal / fast);
        fastLimit.Add(fast / limit);
        oneLimit.Add(one / limit);
        if (fast / limit > worst) worst = fast / limit;
        muFast.Add(mu / fast);
        literalFast.Add(literal / fast);
        limitRun += limit;
    }
    std::printf("geometric mean %47.2f %11.2f %13.2f %12.0f\n", fastLimit.Value(), oneLimit.Value(),
                muFast.Value(), literalFast.Value());
    std::printf("worst fast/limit %.2f; targets: fast/limit <= 1.1 on the mean and <= 1.25 for "
                "each, muparser/fast > 1\n(fast: all samples in one call, as the drawing run "
                "takes them; one/one: a call per sample)\n",
                worst);

    const double whole = Find(r, "DrawRun/empty_hooks/0"),
                 events = Find(r, "DrawRun/process_events/1"), raster = Find(r, "Rasterise");
    if (std::isnan(whole + events + raster + limitRun)) return;
    const double bound = limitRun + raster;
    std::printf("\nwhole run of the 13 slots: %.0f us (empty hooks), %.0f us (event hook)\n",
                whole / 1e3, events / 1e3);
    std::printf("limit evaluation %.0f us + rasterising %.0f us = %.0f us; "
                "whole run / that = %.2f (empty hooks), %.2f (event hook)\n",
                limitRun / 1e3, raster / 1e3, bound / 1e3, whole / bound, events / bound);
}

void PrintWideField(const CollectingReporter& r) {
    const double run = Counter(r, "WideField.run_ms"),
                 evaluation = Counter(r, "WideField.evaluation_ms"),
                 limit = Counter(r, "WideField.limit_ms");
    if (!std::isnan(run + limit + evaluation))
        std::printf(
            "\nfield -1000 to 1000, 13 slots (CPU, least of the rounds): whole run %.1f ms, "
            "its evaluation %.1f ms, limit %.1f ms;\n  run / limit = %.3f (target <= "
            "1.15), evaluation / limit = %.3f\n",
            run, evaluation, limit, run / limit, evaluation / limit);
    const double gap = Counter(r, "EventGaps.longest_gap_ms"),
                 passes = Counter(r, "EventGaps.passes");
    if (!std::isnan(gap + passes))
        std::printf("field -30000 to 30000, 13 slots: %.0f event passes, longest gap %.2f ms; "
                    "target <= 16 ms\n",
                    passes, gap);
    const double one = Counter(r, "Workers.one_ms"), all = Counter(r, "Workers.all_ms");
    if (!std::isnan(one + all))
        std::printf(
            "field -30000 to 30000, 13 slots (wall, least of the rounds): %.0f ms with %.0f "
            "workers, %.0f ms with one; %.0f / one = %.3f (targets: 4 cores <= 0.35, 2 "
            "cores <= 0.6);\n  longest gap between event passes %.2f ms (one: %.2f ms); "
            "pixels %s\n",
            all, Counter(r, "Workers.workers"), one, Counter(r, "Workers.workers"), all / one,
            Counter(r, "Workers.all_gap_ms"), Counter(r, "Workers.one_gap_ms"),
            Counter(r, "Workers.same_pixels") == 1 ? "identical" : "DIFFER");
    for (const char* half : {"10", "1000"}) {
        const std::string name = std::string("WheelNotch/") + half;
        const double median = Counter(r, name + ".median_ms");
        if (std::isnan(median)) continue;
        std::printf("field -%s to %s, a wheel notch to its last sample drawn, %.0f workers: "
                    "median %.2f ms (in %.2f, out %.2f), slowest %.2f ms; target <= %s ms\n",
                    half, half, Counter(r, name + ".workers"), median,
                    Counter(r, name + ".in_median_ms"), Counter(r, name + ".out_median_ms"),
                    Counter(r, name + ".slowest_ms"), half[2] ? "100" : "16");
    }
    for (const char* half : {"10", "1000"}) {
        const std::string name = std::string("Window/") + half;
        const double with = Counter(r, name + ".window_ms"),
                     without = Counter(r, name + ".without_ms");
        if (std::isnan(without + with)) continue;
        std::printf("field -%s to %s in a window (CPU, least of the rounds): %.2f ms, without "
                    "%.2f ms; window / without = %.3f; target <= 1.05\n",
                    half, half, with, without, with / without);
    }
}

void PrintPictureFiles(const CollectingReporter& r) {
    for (const char* half : {"10", "1000"}) {
        const std::string recording = std::string("Recording/") + half;
        const double raster = Counter(r, recording + ".raster_ms"),
                     tee = Counter(r, recording + ".tee_ms");
        if (!std::isnan(raster + tee))
            std::printf("\nfield -%s to %s, 13 slots (CPU, least of the rounds): run %.2f ms, "
                        "with the vector recording %.2f ms (%.2f times)\n",
                        half, half, raster, tee, tee / raster);
        const std::string exporting = std::string("Export/") + half;
        const double bmp = Counter(r, exporting + ".bmp_ms");
        if (std::isnan(bmp)) continue;
        std::printf("  export");
        for (const char* format : {"bmp", "png", "svg", "pdf"}) {
            const double ms = Counter(r, exporting + "." + format + "_ms");
            std::printf(" | %s %.2f ms (%.2f of bmp), %.0f KB", format, ms, ms / bmp,
                        Counter(r, exporting + "." + format + "_kb"));
        }
        std::printf("\n  drawn and written, as kurvo-cli render does:");
        const double vector = Counter(r, recording + ".vector_ms");
        const std::pair<const char*, double> drawn[] = {
            {"bmp", raster}, {"png", raster}, {"svg", vector}, {"pdf", vector}};
        for (const auto& [format, run] : drawn) {
            const double ms = run + Counter(r, exporting + "." + format + "_ms");
            std::printf(" | %s %.2f ms (%.2f of bmp)", format, ms, ms / (raster + bmp));
        }
        // The targets are on the export alone: the window has drawn the picture before Export.
        std::printf("\n  targets: svg and pdf exports within 3 times bmp's, under 4096 KB:");
        for (const char* format : {"svg", "pdf"}) {
            const double ratio = Counter(r, exporting + "." + format + "_ms") / bmp;
            const double kb = Counter(r, exporting + "." + format + "_kb");
            std::printf(" %s %s", format, ratio <= 3 && kb < 4096 ? "met" : "missed");
        }
        std::printf("\n");
    }
    if (std::isnan(Counter(r, "SlotFiles.svg_kb/0"))) return;
    std::printf("\neach formula alone on -1000 to 1000: SVG / PDF in KB (target: under 4096), "
                "strokes and points recorded (the grid's and axes' among them)\n");
    for (size_t i = 0; i < kFormulaCount; ++i) {
        const std::string slot = std::to_string(i);
        std::printf("  %-14s %8.1f %8.1f %8.0f %8.0f\n", kFormulas[i].Slot,
                    Counter(r, "SlotFiles.svg_kb/" + slot), Counter(r, "SlotFiles.pdf_kb/" + slot),
                    Counter(r, "SlotFiles.strokes/" + slot),
                    Counter(r, "SlotFiles.points/" + slot));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Repetitions of all benchmarks in random turns, so that a change in the load of the shared
    // machine falls on the ways alike; the environment or the command line may say otherwise.
    setenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true", 0);
    // The runs that set CPU time beside their limits evaluate on their own thread, as the
    // limits do; the workers' benchmark names its counts itself.
    setenv("KURVO_WORKERS", "1", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool comparable = kurvo::bench::LimitsMatchFastPath();
    if (!kurvo::bench::ReplayMatchesRun())
        std::fprintf(stderr,
                     "warning: the rasterising replay draws another picture than the run\n");
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintComparison(reporter);
    PrintWideField(reporter);
    PrintPictureFiles(reporter);
    if (!comparable) std::printf("(some C++ spellings differ from their slot, see above)\n");
    benchmark::Shutdown();
    return 0;
}
