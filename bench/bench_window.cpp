// The drawing run in a window against the same run without one: the window's share is the
// repainting of what changed at every event pass. Qt's offscreen platform paints as a screen
// would, without needing one.
#include "FormulaSet.h"
#include "app/FieldView.h"
#include "plot/DrawRun.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace kurvo::bench {
namespace {

constexpr int kFieldPixels = 325;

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

// range(0): the field's half width; range(1): 1 with a window, 0 without.
void Run(benchmark::State& state) {
    const int32_t half = static_cast<int32_t>(state.range(0));
    const PlotState plot = FormulaState(-half, half);
    Surface field(kFieldPixels, kFieldPixels);
    DrawHooks hooks;
    std::unique_ptr<FieldView> view;
    if (state.range(1) != 0) {
        App();
        view = std::make_unique<FieldView>(field, nullptr);
        view->show();
        QApplication::processEvents();
        // As the main window passes events: the field's changes shown first.
        hooks.ProcessEvents = [&] {
            view->RefreshWhenDue();
            QApplication::processEvents();
            return true;
        };
    }
    for (auto _ : state) {
        DrawFormulas(plot, field, hooks);
        if (view) {
            view->Refresh();
            QApplication::processEvents();
        }
    }
}

[[maybe_unused]] const bool registered = [] {
    for (const int64_t half : {10, 1000})
        for (const int64_t window : {0, 1})
            benchmark::RegisterBenchmark("Window", Run)
                ->Args({half, window})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(half > 10 ? 0.3 : 0.1)
                ->Repetitions(5);
    return true;
}();

} // namespace
} // namespace kurvo::bench
