#include "plot/DrawRun.h"

#include "core/VbError.h"
#include "plot/Formula.h"
#include "plot/Grid.h"
#include "plot/RoundedXs.h"
#include "plot/SamplePrefetch.h"

#include <array>
#include <chrono>
#include <optional>

namespace kurvo {
namespace {

constexpr Colour kRed = RGB(255, 0, 0);

// Lets window events through while the run works, but not more often than every few
// milliseconds: an event pass costs far more than a sample.
class EventPacer {
  public:
    explicit EventPacer(const DrawHooks& hooks) : hooks_(hooks) {}

    // Gives false when the run must end.
    bool Now() {
        last_ = Clock::now();
        ++passes_;
        return !hooks_.ProcessEvents || hooks_.ProcessEvents();
    }
    bool MaybeNow() {
        // Reading the clock costs about as much as a sample, so look at it every 128 samples.
        if ((++count_ & 127) != 0) return true;
        if (Clock::now() - last_ < kInterval) return true;
        return Now();
    }

    // How many event passes have run; what a pass may change is looked at only after one.
    unsigned Passes() const { return passes_; }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(4);
    const DrawHooks& hooks_;
    Clock::time_point last_ = Clock::now();
    unsigned count_ = 0;
    unsigned passes_ = 0;
};

struct RunState {
    double SampleY = 0;
    double PrevX = 0, PrevY = 0;
    bool PenDown = false;
};

// The field's Y range as the samples are compared with it.
struct YRange {
    double Min, Max;
    explicit YRange(const Field& state) : Min(state.MinY), Max(state.MaxY) {}
};

void TreatSample(RunState& run, const EvalResult& y, double x, const YRange& range,
                 DrawSink& field) {
    if (!y.Ok) {
        run.PenDown = false;
        return;
    }
    run.SampleY = y.Value;
    const auto inside = [&](double v) { return !(v < range.Min || v > range.Max); };
    // A stretch wholly outside the field draws nothing and keeps the pen as it was, so the
    // segment that comes back in is drawn from the last outside sample.
    if (!inside(run.SampleY) && !inside(run.PrevY)) return;
    if (run.PenDown)
        field.Line(run.PrevX, run.PrevY, x, run.SampleY);
    else if (inside(run.SampleY))
        field.PSet(x, run.SampleY);
    else
        field.PSet(x, run.SampleY, kRed);
    run.PenDown = true;
}

} // namespace

bool IsDrawnSlot(const Field& state, int slot) {
    return state.Slots[slot].Marked &&
           state.Slots[slot].Text.find_first_not_of(' ') != std::string::npos;
}

// Out of line, so that the chain of additions stays in a register: inlined into the run, it
// went through memory at every sample.
[[gnu::noinline]] size_t TakeSamples(double& x, double maxX, double* out, size_t n) {
    double next = x;
    size_t taken = 0;
    for (; taken < n && next <= maxX; next += 0.005)
        out[taken++] = next;
    x = next;
    return taken;
}

std::vector<double> SampleXs(double minX, double maxX) {
    std::vector<double> xs;
    ForEachSample(minX, maxX, [&](double x) {
        xs.push_back(x);
        return true;
    });
    return xs;
}

void DrawFormulas(const Field& state, DrawSink& field, const DrawHooks& hooks) {
    auto status = [&](const std::string& text) {
        if (hooks.ShowStatus) hooks.ShowStatus(text);
    };
    EventPacer events(hooks);
    status("Kurvo :: Starting to draw...");

    field.SetAutoRedraw(true);
    field.Cls();
    std::optional<std::string> gridFailure;
    try {
        if (!DrawGrid(state, field, [&] { return events.MaybeNow(); })) return;
    } catch (const VbError& e) {
        // Without a grid the field has no plotting coordinates, so no curve can be placed.
        gridFailure = e.Description;
    }
    field.SetDrawWidth(2);

    RunState run;
    RoundedXs roundedXs;
    // Workers evaluate the blocks ahead; without them every block is evaluated here.
    SamplePrefetch prefetch;
    for (int i = 0; i < kSlotCount && !gridFailure; ++i) {
        run.PenDown = false;
        field.SetForeColor(state.Slots[i].Color);
        if (!IsDrawnSlot(state, i)) continue;
        status("Kurvo :: Drawing function " + std::to_string(i) + "...");
        if (!events.Now()) return;

        std::string compiledText = state.Slots[i].Text;
        CompiledFormula formula(compiledText);
        unsigned checkedAfter = events.Passes();
        YRange range(state);
        const SampleField sampled{static_cast<double>(state.MinX), static_cast<double>(state.MaxX)};
        prefetch.Follow(state, i, 0, sampled, compiledText);
        roundedXs.Start(state.MinX, state.MaxX);
        std::array<double, kSampleBlock> xs, seenXs;
        std::array<EvalResult, kSampleBlock> ownYs;
        double nextX = state.MinX;
        const double maxX = state.MaxX;
        bool goOn = true;
        size_t block = 0;
        while (goOn) {
            const size_t n = TakeSamples(nextX, maxX, xs.data(), kSampleBlock);
            if (n == 0) break;
            // The kept rounding steps follow the blocks one by one, so with workers a block
            // this thread evaluates is rounded afresh.
            const EvalResult* ys = prefetch.Take(i, block++, xs.data(), n, ownYs.data());
            const bool rounded = !ys;
            if (!ys) {
                if (prefetch.Active())
                    RoundEach(xs.data(), seenXs.data(), n);
                else
                    roundedXs.Next(xs.data(), seenXs.data(), n);
                formula.EvaluateRounded(seenXs.data(), ownYs.data(), n);
                ys = ownYs.data();
            }
            for (size_t k = 0; k < n; ++k) {
                // A dialog run inside an event pass may change the text or the bounds under a
                // running slot; every sample is treated with them as they are then.
                if (events.Passes() != checkedAfter) {
                    checkedAfter = events.Passes();
                    range = YRange(state);
                    if (state.Slots[i].Text != compiledText) {
                        compiledText = state.Slots[i].Text;
                        formula = CompiledFormula(compiledText);
                        if (!rounded) RoundEach(xs.data() + k, seenXs.data() + k, n - k);
                        formula.EvaluateRounded(seenXs.data() + k, ownYs.data() + k, n - k);
                        ys = ownYs.data();
                    }
                    prefetch.Follow(state, i, block, sampled, compiledText);
                }
                TreatSample(run, ys[k], xs[k], range, field);
                if (!events.MaybeNow()) {
                    goOn = false;
                    break;
                }
                run.PrevY = run.SampleY;
                run.PrevX = xs[k];
            }
        }
        if (!goOn) return;
        run.SampleY = 0;
    }

    field.SetAutoRedraw(false);
    field.SetDrawWidth(1);
    if (gridFailure) {
        status("Kurvo :: The field cannot be drawn: " + *gridFailure);
        return;
    }
    status("Kurvo :: Finished!");
    try {
        if (hooks.AgentSpeak) hooks.AgentSpeak("Finished Graphing All Functions!");
    } catch (const std::exception&) {
        // No character loaded, or the narrator gone: the run ends without the message.
    }
    if (!events.Now()) return;
    if (hooks.Beep) hooks.Beep(2000, 100);
}

} // namespace kurvo
