// One formula over every sample of the default field, five ways: the C++ limit, the compiled
// formula (all samples in one call, and a call per sample), muparser and the literal path. Each
// way rounds X and Y to 15 digits as the drawing run must, so the ways differ only in how they
// evaluate.
#include "FormulaSet.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <string>
#include <utility>

namespace kurvo::bench {

const std::vector<double>& FieldSamples() {
    static const std::vector<double> xs = SampleXs(-10, 10);
    return xs;
}

namespace {

template <size_t I> void LimitOver(const std::vector<double>& xs) {
    const auto& f = std::get<I>(kLimits);
    for (double x : xs) {
        double y = f(Round15(x));
        const bool ok = std::isfinite(y);
        if (ok) y = Round15(y);
        benchmark::DoNotOptimize(EvalResult{ok, 0, y});
    }
}

// The ways of one formula, each over every sample once. The compiled formula takes all
// samples in one call, as the drawing run does, or one call per sample.
class Ways {
  public:
    explicit Ways(size_t formula) : text_(kFormulas[formula].Slot), ys_(FieldSamples().size()) {
        parser_.DefineVar("x", &variable_);
        parser_.SetExpr(kFormulas[formula].MuParser);
    }

    void Fast() {
        const CompiledFormula formula(text_);
        formula.Evaluate(FieldSamples().data(), ys_.data(), ys_.size());
        benchmark::DoNotOptimize(ys_.data());
        benchmark::ClobberMemory();
    }
    void OneByOne() const {
        const CompiledFormula formula(text_);
        for (double x : FieldSamples())
            benchmark::DoNotOptimize(formula.Evaluate(x));
    }
    void MuParser() {
        for (double x : FieldSamples()) {
            variable_ = Round15(x);
            double y = parser_.Eval();
            const bool ok = std::isfinite(y);
            if (ok) y = Round15(y);
            benchmark::DoNotOptimize(EvalResult{ok, 0, y});
        }
    }
    void Literal() const {
        for (double x : FieldSamples())
            benchmark::DoNotOptimize(EvaluateFormulaLiteral(text_, x));
    }

  private:
    const char* text_;
    std::vector<EvalResult> ys_;
    double variable_ = 0;
    mu::Parser parser_;
};

// Formula by formula, the five ways in turns, so that a change in the load of the machine falls
// on all of them alike; the least CPU time of each over the rounds is kept, in nanoseconds for
// all samples. The slow literal path takes every eighth round.
template <size_t I> void Formula(benchmark::State& state) {
    Ways ways(I);
    LeastTimes least(1e6); // in nanoseconds
    int round = 0;
    for (auto _ : state) {
        least.Take("limit_ns", [] { LimitOver<I>(FieldSamples()); });
        least.Take("fast_ns", [&] { ways.Fast(); });
        least.Take("one_by_one_ns", [&] { ways.OneByOne(); });
        least.Take("muparser_ns", [&] { ways.MuParser(); });
        if (round++ % 8 == 0) least.Take("literal_ns", [&] { ways.Literal(); });
    }
    least.Report(state);
}

template <size_t... I> void LimitOverAll(const std::vector<double>& xs, std::index_sequence<I...>) {
    (LimitOver<I>(xs), ...);
}

// The ways are only comparable when they compute the same curves.
template <size_t I> bool LimitMatchesFastPath() {
    const CompiledFormula formula(kFormulas[I].Slot);
    for (double x : FieldSamples()) {
        const EvalResult fast = formula.Evaluate(x);
        const double y = std::get<I>(kLimits)(Round15(x));
        if (fast.Ok != std::isfinite(y) || (fast.Ok && fast.Value != Round15(y))) {
            std::fprintf(stderr, "warning: %s and its C++ spelling differ at X=%s\n",
                         kFormulas[I].Slot, FormatNumber15(x).c_str());
            return false;
        }
    }
    return true;
}

template <size_t... I> bool AllLimitsMatch(std::index_sequence<I...>) {
    return (LimitMatchesFastPath<I>() & ...);
}

template <size_t I> void RegisterFormula() {
    benchmark::RegisterBenchmark("Formula", Formula<I>)
        ->Arg(static_cast<int64_t>(I))
        ->Iterations(200)
        ->Repetitions(1);
}

template <size_t... I> void RegisterAll(std::index_sequence<I...>) {
    (RegisterFormula<I>(), ...);
}

[[maybe_unused]] const bool registered = [] {
    RegisterAll(std::make_index_sequence<kFormulaCount>());
    return true;
}();

} // namespace

bool LimitsMatchFastPath() {
    return AllLimitsMatch(std::make_index_sequence<kFormulaCount>());
}

void LimitOfAll(const std::vector<double>& xs) {
    LimitOverAll(xs, std::make_index_sequence<kFormulaCount>());
}
} // namespace kurvo::bench
