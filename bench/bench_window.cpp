// The drawing run in a window against the same run without one: the window's share is the
// repainting of what changed at every event pass. Qt's offscreen platform paints as a screen
// would, without needing one.
#include "FormulaSet.h"
#include "app/FieldView.h"
#include "plot/DrawRun.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace kurvo::bench {
namespace {

// Made on first use and never destroyed: at static destruction Qt's own objects are gone.
QApplication& App() {
    static int argc = 1;
    static char name[] = "kurvo-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// range(0): the field's half width. The run in a window and the same run without one, taken in
// turns, so that a change in the machine's load falls on both alike; the least CPU time of each
// over the rounds is kept.
void Run(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const PlotState plot = FormulaState(-half, half);
    App();
    Surface shown(kFieldPixels, kFieldPixels), hidden(kFieldPixels, kFieldPixels);
    FieldView view(shown, nullptr);
    view.show();
    QApplication::processEvents();
    DrawHooks windowHooks;
    // As the main window passes events: the field's changes shown first.
    windowHooks.ProcessEvents = [&] {
        view.RefreshWhenDue();
        QApplication::processEvents();
        return true;
    };
    LeastTimes least;
    for (auto _ : state) {
        least.Take("window_ms", [&] {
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
}

[[maybe_unused]] const bool registered = [] {
    for (const int64_t half : {10, 1000})
        benchmark::RegisterBenchmark("Window", Run)
            ->Arg(half)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(half > 10 ? 12 : 1000)
            ->Repetitions(1);
    return true;
}();

} // namespace
} // namespace kurvo::bench
