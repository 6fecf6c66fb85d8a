#include "plot/DrawRun.h"

#include "core/VbError.h"
#include "plot/Formula.h"
#include "plot/Grid.h"
#include "plot/RoundedXs.h"
#include "plot/SamplePrefetch.h"

#include <algorithm>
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
    // After `samples` more samples, at most SamplesBeforeLook().
    bool MaybeNow(unsigned samples = 1) {
        // Reading the clock costs about as much as a sample, so look at it every 128 samples.
        count_ += samples;
        if ((count_ & (kLookEvery - 1)) != 0) return true;
        if (Clock::now() - last_ < kInterval) return true;
        return Now();
    }
    // The samples up to and including the next one after which the clock is looked at: no
    // event pass comes before the last of them.
    unsigned SamplesBeforeLook() const { return kLookEvery - (count_ & (kLookEvery - 1)); }

    // How many event passes have run; what a pass may change is looked at only after one.
    unsigned Passes() const { return passes_; }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(4);
    static constexpr unsigned kLookEvery = 128;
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
    // NaN counts as inside: it is no number the bounds exclude.
    bool Inside(double v) const { return !(v < Min || v > Max); }
};

void TreatSample(RunState& run, const EvalResult& y, double x, const YRange& range,
                 DrawSink& field) {
    if (!y.Ok) {
        run.PenDown = false;
        return;
    }
    run.SampleY = y.Value;
    // A stretch wholly outside the field draws nothing and keeps the pen as it was, so the
    // segment that comes back in is drawn from the last outside sample.
    if (!range.Inside(run.SampleY) && !range.Inside(run.PrevY)) return;
    if (run.PenDown)
        field.Line(run.PrevX, run.PrevY, x, run.SampleY);
    else if (range.Inside(run.SampleY))
        field.PSet(x, run.SampleY);
    else
        field.PSet(x, run.SampleY, kRed);
    run.PenDown = true;
}

void ShowStatus(const DrawHooks& hooks, const std::string& text) {
    if (hooks.ShowStatus) hooks.ShowStatus(text);
}

// The samples of one block of a slot: their X, the X their formula sees, and their Y, which a
// worker may have taken and evaluated instead.
struct SampleBlock {
    std::array<double, kSampleBlock> OwnXs, SeenXs;
    std::array<EvalResult, kSampleBlock> OwnYs;
    std::array<double, kSampleBlock> Values; // the Ys of a stretch drawn as one curve
    const double* Xs = nullptr;
    const EvalResult* Ys = nullptr;
    size_t N = 0;
    bool Rounded = false; // SeenXs holds the Xs rounded by this thread
};

// A slot as the run draws it: its formula compiled from the text as it was when the slot began
// or at the last event pass that changed it, and the field its samples are taken on.
struct SlotFormula {
    int Slot;
    std::string Text;
    CompiledFormula Formula;
    unsigned CheckedAfter; // the event passes that the text and the Y bounds were looked at after
    YRange Range;
    SampleField Sampled;

    SlotFormula(const Field& state, int slot, unsigned passes)
        : Slot(slot), Text(state.Slots[slot].Text), Formula(Text), CheckedAfter(passes),
          Range(state), Sampled{static_cast<double>(state.MinX), static_cast<double>(state.MaxX)} {}
};

// The slots drawn one after the other. The pen and the last sample carry over from slot to
// slot, and so do the kept rounding steps and the workers that evaluate ahead.
class SlotRun {
  public:
    SlotRun(const Field& state, DrawSink& field, const DrawHooks& hooks, EventPacer& events)
        : state_(state), field_(field), hooks_(hooks), events_(events) {}

    // Draws slot `slot` if it is marked and not blank; false when the run must end.
    bool Draw(int slot) {
        run_.PenDown = false;
        field_.SetForeColor(state_.Slots[slot].Color);
        if (!IsDrawnSlot(state_, slot)) return true;
        ShowStatus(hooks_, "Kurvo :: Drawing function " + std::to_string(slot) + "...");
        if (!events_.Now()) return false;

        SlotFormula slotFormula(state_, slot, events_.Passes());
        prefetch_.Follow(state_, slot, 0, slotFormula.Sampled, slotFormula.Text);
        roundedXs_.Start(state_.MinX, state_.MaxX);
        if (!DrawSamples(slotFormula)) return false;
        run_.SampleY = 0;
        return true;
    }

  private:
    bool DrawSamples(SlotFormula& slot) {
        SampleBlock samples;
        double nextX = state_.MinX;
        const double maxX = state_.MaxX;
        for (size_t block = 0;; ++block) {
            samples.Xs = prefetch_.EvaluatedXs(slot.Slot, block, nextX, maxX, samples.N);
            if (samples.Xs) {
                nextX = SampleAfter(samples.Xs[samples.N - 1]);
            } else {
                samples.N = TakeSamples(nextX, maxX, samples.OwnXs.data(), kSampleBlock);
                samples.Xs = samples.OwnXs.data();
            }
            if (samples.N == 0) return true;
            Evaluate(slot, block, samples);
            if (!TreatBlock(slot, block + 1, samples)) return false;
        }
    }

    // The block's Y: a worker's where one has evaluated them, else worked out here.
    void Evaluate(const SlotFormula& slot, size_t block, SampleBlock& samples) {
        const size_t n = samples.N;
        samples.Ys = prefetch_.Take(slot.Slot, block, samples.Xs, n, samples.OwnYs.data());
        samples.Rounded = !samples.Ys;
        if (samples.Ys) return;
        // The kept rounding steps follow the blocks one by one, so with workers a block this
        // thread evaluates is rounded afresh.
        if (prefetch_.Active())
            RoundEach(samples.Xs, samples.SeenXs.data(), n);
        else
            roundedXs_.Next(samples.Xs, samples.SeenXs.data(), n);
        slot.Formula.EvaluateRounded(samples.SeenXs.data(), samples.OwnYs.data(), n);
        samples.Ys = samples.OwnYs.data();
    }

    // Draws the block's samples; false when the run must end. After an edit the workers go on
    // from nextBlock, the block after this one.
    bool TreatBlock(SlotFormula& slot, size_t nextBlock, SampleBlock& samples) {
        for (size_t k = 0; k < samples.N;) {
            if (events_.Passes() != slot.CheckedAfter) FollowEdits(slot, nextBlock, samples, k);
            // Up to the next event pass nothing can change under the samples.
            const size_t end = std::min(samples.N, k + events_.SamplesBeforeLook());
            TreatSamples(slot.Range, samples, k, end);
            if (!events_.MaybeNow(static_cast<unsigned>(end - k))) return false;
            k = end;
        }
        return true;
    }

    // TreatSample for samples k up to end, with the two most common stretches taken whole: a
    // curve inside the field with the pen down, one line after the other, and a stretch outside
    // it, which draws nothing.
    void TreatSamples(const YRange& range, SampleBlock& samples, size_t k, size_t end) {
        const double* xs = samples.Xs;
        const EvalResult* ys = samples.Ys;
        const auto stretchEnds = [&](size_t last) {
            run_.SampleY = run_.PrevY = ys[last].Value;
            run_.PrevX = xs[last];
        };
        while (k < end) {
            size_t j = k;
            if (!range.Inside(run_.PrevY)) {
                while (j < end && ys[j].Ok && !range.Inside(ys[j].Value))
                    ++j;
            }
            if (j == k && run_.PenDown) {
                for (; j < end && ys[j].Ok && range.Inside(ys[j].Value); ++j)
                    samples.Values[j] = ys[j].Value;
                if (j > k) field_.Curve(run_.PrevX, run_.PrevY, xs + k, &samples.Values[k], j - k);
            }
            if (j > k) {
                stretchEnds(j - 1);
                k = j;
                continue;
            }
            TreatSample(run_, ys[k], xs[k], range, field_);
            run_.PrevY = run_.SampleY;
            run_.PrevX = xs[k];
            ++k;
        }
    }

    // A dialog run inside an event pass may change the text or the bounds under a running slot;
    // the samples from sample k of the block on are treated with them as they are now.
    void FollowEdits(SlotFormula& slot, size_t nextBlock, SampleBlock& samples, size_t k) {
        slot.CheckedAfter = events_.Passes();
        slot.Range = YRange(state_);
        // The rest of the block is kept here: the workers may reuse what Follow drops.
        const auto keep = [&](const auto* from, auto& own) {
            if (from != own.data()) std::copy(from + k, from + samples.N, own.begin() + k);
            return own.data();
        };
        samples.Xs = keep(samples.Xs, samples.OwnXs);
        samples.Ys = keep(samples.Ys, samples.OwnYs);
        if (state_.Slots[slot.Slot].Text != slot.Text) {
            slot.Text = state_.Slots[slot.Slot].Text;
            slot.Formula = CompiledFormula(slot.Text);
            const size_t rest = samples.N - k;
            if (!samples.Rounded) RoundEach(&samples.Xs[k], &samples.SeenXs[k], rest);
            slot.Formula.EvaluateRounded(&samples.SeenXs[k], &samples.OwnYs[k], rest);
        }
        prefetch_.Follow(state_, slot.Slot, nextBlock, slot.Sampled, slot.Text);
    }

    const Field& state_;
    DrawSink& field_;
    const DrawHooks& hooks_;
    EventPacer& events_;
    RunState run_;
    RoundedXs roundedXs_;
    // Workers evaluate the blocks ahead; without them every block is evaluated here.
    SamplePrefetch prefetch_;
};

// After the last slot: the status, the narrator's word and the beep.
void Finish(const DrawHooks& hooks, EventPacer& events) {
    ShowStatus(hooks, "Kurvo :: Finished!");
    try {
        if (hooks.AgentSpeak) hooks.AgentSpeak("Finished Graphing All Functions!");
    } catch (const std::exception&) {
        // No character loaded, or the narrator gone: the run ends without the message.
    }
    if (!events.Now()) return;
    if (hooks.Beep) hooks.Beep(2000, 100);
}

} // namespace

void DrawFormulas(const Field& state, DrawSink& field, const DrawHooks& hooks) {
    EventPacer events(hooks);
    ShowStatus(hooks, "Kurvo :: Starting to draw...");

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

    SlotRun slots(state, field, hooks, events);
    for (int i = 0; i < kSlotCount && !gridFailure; ++i)
        if (!slots.Draw(i)) return;

    field.SetAutoRedraw(false);
    field.SetDrawWidth(1);
    if (gridFailure) {
        ShowStatus(hooks, "Kurvo :: The field cannot be drawn: " + *gridFailure);
        return;
    }
    Finish(hooks, events);
}

} // namespace kurvo
