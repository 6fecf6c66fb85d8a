// The whole drawing run of the thirteen formulas on a 325 x 325 field, and its rasterising alone:
// the same grid, dots and lines replayed from points worked out beforehand.
#include "FormulaSet.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "plot/Grid.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace kurvo::bench {

Field FormulaState(int32_t minX, int32_t maxX) {
    Field state;
    state.MinX = minX;
    state.MaxX = maxX;
    for (size_t i = 0; i < kFormulaCount; ++i) {
        state.Slots[i].Text = kFormulas[i].Slot;
        state.Slots[i].Marked = true;
        state.Slots[i].Color = RGB(static_cast<int>(i * 19), 40, 255 - static_cast<int>(i * 19));
    }
    return state;
}

namespace {

struct Mark {
    bool IsLine;
    double X1, Y1, X2, Y2;
    std::optional<Colour> Pen;
};

// What the run draws for every slot, by the run's own rules: a dot where a curve starts, red
// when it starts outside, a line from the previous sample while the pen is down.
std::vector<std::vector<Mark>> RunMarks(const Field& state) {
    std::vector<std::vector<Mark>> slots;
    double prevX = 0, prevY = 0;
    const auto inside = [&](double y) { return !(y < state.MinY || y > state.MaxY); };
    for (size_t i = 0; i < kFormulaCount; ++i) {
        std::vector<Mark>& marks = slots.emplace_back();
        const CompiledFormula formula(state.Slots[i].Text);
        bool penDown = false;
        double sampleY = 0;
        for (double x : FieldSamples()) {
            const EvalResult r = formula.Evaluate(x);
            if (!r.Ok) {
                penDown = false;
            } else if (sampleY = r.Value; inside(sampleY) || inside(prevY)) {
                if (penDown)
                    marks.push_back({true, prevX, prevY, x, sampleY, {}});
                else if (inside(sampleY))
                    marks.push_back({false, x, sampleY, 0, 0, {}});
                else
                    marks.push_back({false, x, sampleY, 0, 0, RGB(255, 0, 0)});
                penDown = true;
            }
            prevX = x;
            prevY = sampleY;
        }
    }
    return slots;
}

void Replay(const Field& state, const std::vector<std::vector<Mark>>& slots, Surface& field) {
    field.SetAutoRedraw(true);
    field.Cls();
    DrawGrid(state, field);
    field.SetDrawWidth(2);
    for (size_t i = 0; i < slots.size(); ++i) {
        field.SetForeColor(state.Slots[i].Color);
        for (const Mark& m : slots[i]) {
            if (m.IsLine)
                field.Line(m.X1, m.Y1, m.X2, m.Y2);
            else
                field.PSet(m.X1, m.Y1, m.Pen);
        }
    }
    field.SetAutoRedraw(false);
    field.SetDrawWidth(1);
}

void WholeRun(benchmark::State& state) {
    const Field plot = FormulaState();
    Surface field(kFieldPixels, kFieldPixels);
    DrawHooks hooks;
    if (state.range(0) != 0) hooks.ProcessEvents = [] { return true; };
    for (auto _ : state) {
        DrawFormulas(plot, field, hooks);
        benchmark::ClobberMemory();
    }
}

void Rasterise(benchmark::State& state) {
    const Field plot = FormulaState();
    const auto marks = RunMarks(plot);
    Surface field(kFieldPixels, kFieldPixels);
    for (auto _ : state) {
        Replay(plot, marks, field);
        benchmark::ClobberMemory();
    }
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("DrawRun/empty_hooks", WholeRun)
        ->Arg(0)
        ->MinTime(0.1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("DrawRun/process_events", WholeRun)
        ->Arg(1)
        ->MinTime(0.1)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("Rasterise", Rasterise)->MinTime(0.1)->Repetitions(5);
    return true;
}();

} // namespace

bool ReplayMatchesRun() {
    const Field plot = FormulaState();
    Surface run(kFieldPixels, kFieldPixels), replay(kFieldPixels, kFieldPixels);
    DrawFormulas(plot, run, DrawHooks{});
    Replay(plot, RunMarks(plot), replay);
    return run.Image().Pixels == replay.Image().Pixels;
}

} // namespace kurvo::bench
