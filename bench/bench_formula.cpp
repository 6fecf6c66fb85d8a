// One formula over every sample of the default field, four ways. Each way rounds X and Y to 15
// digits as the drawing run must, so the ways differ only in how they evaluate.
#include "FormulaSet.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <utility>

namespace kurvo::bench {

const std::vector<double>& FieldSamples() {
    static const std::vector<double> xs = SampleXs(-10, 10);
    return xs;
}

namespace {

void Fast(benchmark::State& state) {
    const char* text = kFormulas[state.range(0)].Slot;
    for (auto _ : state) {
        const CompiledFormula formula(text);
        for (double x : FieldSamples())
            benchmark::DoNotOptimize(formula.Evaluate(x));
    }
    state.SetItemsProcessed(state.iterations() * FieldSamples().size());
}

void Literal(benchmark::State& state) {
    const char* text = kFormulas[state.range(0)].Slot;
    for (auto _ : state)
        for (double x : FieldSamples())
            benchmark::DoNotOptimize(EvaluateFormulaLiteral(text, x));
    state.SetItemsProcessed(state.iterations() * FieldSamples().size());
}

void MuParser(benchmark::State& state) {
    double variable = 0;
    for (auto _ : state) {
        mu::Parser parser;
        parser.DefineVar("x", &variable);
        parser.SetExpr(kFormulas[state.range(0)].MuParser);
        for (double x : FieldSamples()) {
            variable = Round15(x);
            double y = parser.Eval();
            const bool ok = std::isfinite(y);
            if (ok) y = Round15(y);
            benchmark::DoNotOptimize(EvalResult{ok, 0, y});
        }
    }
    state.SetItemsProcessed(state.iterations() * FieldSamples().size());
}

template <size_t I> void LimitOver(const std::vector<double>& xs) {
    const auto& f = std::get<I>(kLimits);
    for (double x : xs) {
        double y = f(Round15(x));
        const bool ok = std::isfinite(y);
        if (ok) y = Round15(y);
        benchmark::DoNotOptimize(EvalResult{ok, 0, y});
    }
}

template <size_t I> void Limit(benchmark::State& state) {
    for (auto _ : state)
        LimitOver<I>(FieldSamples());
    state.SetItemsProcessed(state.iterations() * FieldSamples().size());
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

// Formula by formula, the four ways next to each other, so that a change in the load of the
// machine falls on all of them alike.
template <size_t I> void RegisterFormula() {
    const auto add = [](const char* way, void (*run)(benchmark::State&), double minTime) {
        benchmark::RegisterBenchmark(way, run)
            ->Arg(static_cast<int64_t>(I))
            ->MinTime(minTime)
            ->Repetitions(5);
    };
    add(
        "Limit", [](benchmark::State& state) { Limit<I>(state); }, 0.05);
    add("Fast", Fast, 0.05);
    add("MuParser", MuParser, 0.05);
    add("Literal", Literal, 0.03);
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
