#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "plot/SamplePrefetch.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace kurvo {
namespace {

constexpr int kWorkers = 4;

Field Slots(std::initializer_list<const char*> texts, int32_t minX, int32_t maxX) {
    Field state;
    state.MinX = minX, state.MaxX = maxX;
    int i = 0;
    for (const char* text : texts) {
        state.Slots[i].Text = text;
        state.Slots[i++].Marked = true;
    }
    return state;
}

SampleField FieldOf(const Field& state) {
    return {static_cast<double>(state.MinX), static_cast<double>(state.MaxX)};
}

bool SameBits(const EvalResult& a, const EvalResult& b) {
    return a.Ok == b.Ok && a.Error == b.Error && std::memcmp(&a.Value, &b.Value, 8) == 0;
}

// Takes every block of a slot as the drawing does and compares each Y, bit for bit, with the
// one-sample evaluation of `text`, and the Xs a worker hands over with the run's own; gives how
// many samples there were, and counts the blocks whose Xs a worker gave.
size_t ExpectSlotAsEvaluated(SamplePrefetch& prefetch, const Field& state, int slot,
                             const char* text, size_t* workerXs = nullptr) {
    const CompiledFormula formula(text);
    double xs[kSampleBlock];
    EvalResult own[kSampleBlock];
    double x = state.MinX;
    size_t samples = 0, wrong = 0;
    for (size_t block = 0;; ++block) {
        size_t given = 0;
        const double* theirs = prefetch.EvaluatedXs(slot, block, x, state.MaxX, given);
        const size_t n = TakeSamples(x, state.MaxX, xs, kSampleBlock);
        if (theirs) {
            EXPECT_EQ(given, n) << "block " << block;
            wrong += given != n || std::memcmp(theirs, xs, n * sizeof(double)) != 0;
            if (workerXs) ++*workerXs;
        }
        if (n == 0) break;
        const EvalResult* ys = prefetch.Take(slot, block, xs, n, own);
        EXPECT_NE(ys, nullptr) << "block " << block;
        if (!ys) return samples;
        for (size_t k = 0; k < n; ++k)
            wrong += !SameBits(ys[k], formula.Evaluate(xs[k]));
        samples += n;
    }
    EXPECT_EQ(wrong, 0u) << "slot " << slot << ", " << text;
    return samples;
}

// Past the 2^20 samples whose rounding steps are kept, on both sides of zero, and with slots
// that fail on part of the field: every block as one thread works it out.
TEST(SamplePrefetch, WorkersGiveEveryYBitForBitAsOneThread) {
    const Field state = Slots({"Sin(X)*5", "Sqr(X)*3", "1/X", "X^3/50-X"}, -3000, 3000);
    SamplePrefetch prefetch(kWorkers);
    ASSERT_TRUE(prefetch.Active());
    size_t workerXs = 0;
    for (int slot = 0; slot < 4; ++slot) {
        prefetch.Follow(state, slot, 0, FieldOf(state), state.Slots[slot].Text);
        EXPECT_EQ(
            ExpectSlotAsEvaluated(prefetch, state, slot, state.Slots[slot].Text.c_str(), &workerXs),
            SampleXs(state.MinX, state.MaxX).size());
    }
    EXPECT_GT(workerXs, 0u);
}

TEST(SamplePrefetch, AnEditDropsTheBlocksItMakesWrong) {
    struct Case {
        const char* name;
        void (*edit)(Field&);
        const char* slot1; // what slot 1 must then show
    };
    const Case cases[] = {
        {"text of a later slot", [](Field& s) { s.Slots[1].Text = "X*3"; }, "X*3"},
        {"X bounds", [](Field& s) { s.MinX = -4, s.MaxX = 6; }, "X*2"},
        {"a later slot unmarked, the next one marked",
         [](Field& s) { s.Slots[1].Marked = false, s.Slots[2].Marked = true; }, "Cos(X)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field state = Slots({"X", "X*2", "Cos(X)"}, -10, 10);
        state.Slots[2].Marked = false;
        SamplePrefetch prefetch(kWorkers);
        prefetch.Follow(state, 0, 0, FieldOf(state), "X");
        ExpectSlotAsEvaluated(prefetch, state, 0, "X");
        // Time for the workers to have evaluated the next slot as it was.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.edit(state);
        const int next = state.Slots[1].Marked ? 1 : 2;
        prefetch.Follow(state, next, 0, FieldOf(state), state.Slots[next].Text);
        ExpectSlotAsEvaluated(prefetch, state, next, c.slot1);
    }
}

TEST(SamplePrefetch, TheRestOfASlotEditedInTheMiddleIsEvaluatedAgain) {
    const Field state = Slots({"X"}, -100, 100); // 157 blocks
    SamplePrefetch prefetch(kWorkers);
    prefetch.Follow(state, 0, 0, FieldOf(state), "X");
    double xs[kSampleBlock];
    EvalResult own[kSampleBlock];
    double x = state.MinX;
    for (size_t block = 0; block < 10; ++block)
        prefetch.Take(0, block, xs, TakeSamples(x, state.MaxX, xs, kSampleBlock), own);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    prefetch.Follow(state, 0, 10, FieldOf(state), "-X");
    const CompiledFormula minus("-X");
    size_t wrong = 0;
    for (size_t block = 10;; ++block) {
        const size_t n = TakeSamples(x, state.MaxX, xs, kSampleBlock);
        if (n == 0) break;
        const EvalResult* ys = prefetch.Take(0, block, xs, n, own);
        ASSERT_NE(ys, nullptr);
        for (size_t k = 0; k < n; ++k)
            wrong += !SameBits(ys[k], minus.Evaluate(xs[k]));
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(SamplePrefetch, OneWorkerOrASlotOutsideThePlanLeavesTheBlockToTheCaller) {
    const Field state = Slots({"X", "X*2"}, -10, 10);
    double xs[kSampleBlock];
    EvalResult own[kSampleBlock];
    double x = state.MinX;
    const size_t n = TakeSamples(x, state.MaxX, xs, kSampleBlock);

    SamplePrefetch single(1);
    EXPECT_FALSE(single.Active());
    single.Follow(state, 0, 0, FieldOf(state), "X");
    EXPECT_EQ(single.Take(0, 0, xs, n, own), nullptr);

    // The slot's own field is no longer the state's: its rest is not evaluated ahead.
    SamplePrefetch several(kWorkers);
    several.Follow(state, 0, 0, SampleField{-20, 20}, "X");
    EXPECT_EQ(several.Take(0, 0, xs, n, own), nullptr);
}

TEST(SamplePrefetch, WorkerCountFollowsTheEnvironment) {
    const struct {
        const char* value;
        bool taken;
    } cases[] = {{"3", true}, {"1", true}, {"0", false}, {"-2", false}, {"4x", false}, {"", false}};
    setenv("KURVO_WORKERS", "1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("KURVO_WORKERS", c.value, 1);
        if (c.taken)
            EXPECT_EQ(WorkerCount(), std::atoi(c.value));
        else
            EXPECT_GE(WorkerCount(), 1);
    }
    unsetenv("KURVO_WORKERS");
}

} // namespace
} // namespace kurvo
