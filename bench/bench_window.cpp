// The drawing run in a window against the same run without one: the window's share is the
// repainting of what changed at every event pass. Qt's offscreen platform paints as a screen
// would, without needing one.
#include "FormulaSet.h"
#include "app/FieldView.h"
#include "app/ShellPrompts.h"
#include "app/frmMain.h"
#include "plot/DrawRun.h"
#include "plot/FieldNavigation.h"

#include <QApplication>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <vector>

namespace kurvo::bench {
namespace {

// Made on first use and never destroyed: at static destruction Qt's own objects are gone.
QApplication& App() {
    static int argc = 1;
    static char name[] = "kurvo-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// range(0): the field's half width. The run in a window and the same run without one, taken in
// turns, so that a change in the machine's load falls on both alike; the least CPU time of each
// over the rounds is kept, and the window's least wall time with one worker and with every
// core, to be set beside the same run on another platform (QT_QPA_PLATFORM) and, with every
// core, beside the same run without a window in this process.
void Run(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const Field plot = FormulaState(-half, half);
    App();
    Surface shown(kFieldPixels, kFieldPixels), hidden(kFieldPixels, kFieldPixels);
    FieldView view(shown, nullptr);
    view.show();
    QApplication::processEvents();
    DrawHooks windowHooks;
    // As the main window passes events: the field's changes shown first, at most once a frame
    // from the run's start.
    // The time the run spends in its event passes, least over the rounds with every core.
    double inPasses = 0, leastInPasses = INFINITY;
    windowHooks.ProcessEvents = [&] {
        const double start = WallMilliseconds();
        view.RefreshWhenDue();
        QApplication::processEvents();
        inPasses += WallMilliseconds() - start;
        return true;
    };
    LeastTimes least, wall(1, WallMilliseconds);
    const int cores = Cores();
    for (auto _ : state) {
        wall.Take("window_wall_ms", [&] {
            view.StartFrames();
            DrawFormulas(plot, shown, windowHooks);
            view.Refresh();
            QApplication::processEvents();
        });
        inPasses = 0;
        wall.Take("window_all_wall_ms", [&] {
            const WorkersSet all(cores);
            view.StartFrames();
            DrawFormulas(plot, shown, windowHooks);
            view.Refresh();
            QApplication::processEvents();
        });
        leastInPasses = std::min(leastInPasses, inPasses);
        wall.Take("without_all_wall_ms", [&] {
            const WorkersSet all(cores);
            DrawFormulas(plot, hidden, DrawHooks{});
            benchmark::ClobberMemory();
        });
        least.Take("window_ms", [&] {
            view.StartFrames();
            DrawFormulas(plot, shown, windowHooks);
            view.Refresh();
            QApplication::processEvents();
        });
        least.Take("without_ms", [&] {
            DrawFormulas(plot, hidden, DrawHooks{});
            benchmark::ClobberMemory();
        });
    }
    least.Report(state);
    wall.Report(state);
    state.counters["all_passes_ms"] = leastInPasses;
}

// range(0): the field's half width. A wheel notch on the main window's field, in at its centre
// and out again in turns, each from the same bounds, with every core evaluating: wall time from
// the wheel event to the end of the run it starts (the last sample drawn, the closing event
// pass and the status line's Finished). The median and the slowest notch are kept.
void WheelNotch(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const WorkersSet workers(Cores());
    // The closing beep would wait for a sound server to play it; it comes after the picture.
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    App();
    std::string folder = (std::filesystem::temp_directory_path() / "kurvo-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return state.SkipWithError("no temporary folder");
    std::vector<double> in, out;
    {
        ShellPrompts prompts;
        frmMain window(prompts, folder);
        window.Load();
        const Field formulas = FormulaState(-half, half);
        Field& plot = window.State();
        for (int i = 0; i < kSlotCount; ++i) {
            plot.Slots[i].Text = formulas.Slots[i].Text;
            plot.Slots[i].Marked = formulas.Slots[i].Marked;
            plot.Slots[i].Color = formulas.Slots[i].Color;
        }
        const FieldBounds from = BoundsOf(formulas);
        QWidget& view = *window.FieldWidget();
        const QPointF centre = QRectF(view.contentsRect()).center();
        const auto notch = [&](int notches, std::vector<double>& taken) {
            SetBounds(plot, from);
            QApplication::processEvents();
            QWheelEvent wheel(centre, view.mapToGlobal(centre), {}, {0, notches * 120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            const double start = WallMilliseconds();
            QApplication::sendEvent(&view, &wheel);
            taken.push_back(WallMilliseconds() - start);
        };
        window.DrawFormulas();
        for (auto _ : state) {
            notch(1, in);
            notch(-1, out);
        }
        if (window.StatusText() != "Kurvo :: Finished!")
            state.SkipWithError("the notch's run did not finish");
    }
    std::filesystem::remove_all(folder);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> both = in;
    both.insert(both.end(), out.begin(), out.end());
    state.counters["median_ms"] = median(both);
    state.counters["in_median_ms"] = median(in);
    state.counters["out_median_ms"] = median(out);
    state.counters["slowest_ms"] = *std::max_element(both.begin(), both.end());
    state.counters["workers"] = Cores();
}

[[maybe_unused]] const bool registered = [] {
    for (const int64_t half : {10, 1000})
        benchmark::RegisterBenchmark("Window", Run)
            ->Arg(half)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(half > 10 ? 12 : 1000)
            ->Repetitions(1);
    for (const int64_t half : {10, 1000})
        benchmark::RegisterBenchmark("WheelNotch", WheelNotch)
            ->Arg(half)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(half > 10 ? 15 : 100)
            ->Repetitions(1);
    return true;
}();

} // namespace
} // namespace kurvo::bench
