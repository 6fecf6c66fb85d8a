// The window's recording on a thread of its own records what the recording records when it is
// drawn on directly, and what it gives at any moment holds everything drawn until then.
#include "core/VbError.h"
#include "output/VectorRecorder.h"
#include "plot/DrawRun.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

constexpr int kField = 325;

const char* const kStandardFormulas[kSlotCount] = {
    "Sin(X)*5", "X^2/10",   "Sqr(X)*3", "1/X",     "Cos(2X)*X",   "X^3/50-X",   "Tan(X)/4",
    "Abs(X)-5", "Atn(X)*3", "Log(X)*2", "2^(X/3)", "1/(1+X^2)*8", "Sin(X)/X*8",
};

Field Standard(int32_t half) {
    Field state;
    state.MinX = state.MinY = -half;
    state.MaxX = state.MaxY = half;
    for (int i = 0; i < kSlotCount; ++i) {
        state.Slots[i].Text = kStandardFormulas[i];
        state.Slots[i].Marked = true;
        state.Slots[i].Color = RGB(i * 19, 40, 255 - i * 19);
    }
    return state;
}

void ExpectSame(const VectorPicture& expected, const VectorPicture& got) {
    ASSERT_EQ(expected.Systems().size(), got.Systems().size());
    ASSERT_EQ(expected.Strokes().size(), got.Strokes().size());
    for (size_t s = 0; s < expected.Strokes().size(); ++s) {
        const Stroke &a = expected.Strokes()[s], &b = got.Strokes()[s];
        ASSERT_TRUE(a.Pen == b.Pen && a.Width == b.Width && a.System == b.System) << s;
        ASSERT_EQ(a.Points.size(), b.Points.size()) << s;
        for (size_t i = 0; i < a.Points.size(); ++i)
            ASSERT_TRUE(a.Points[i].X == b.Points[i].X && a.Points[i].Y == b.Points[i].Y)
                << s << " " << i;
    }
}

// At every event pass of runs on a narrow and a wide field, one after the other, the recorder
// gives what a recording drawn on directly holds, and after a wide run that nothing waits for
// until its end; on a thread of its own or, as with one core, at each call. A Scale without
// area is refused at the call.
TEST(VectorRecorder, GivesWhatADirectRecordingHoldsAtEveryEventPass) {
    for (const bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "own thread" : "at each call");
        Surface raster(kField, kField);
        VectorPicture direct(kField, kField);
        VectorRecorder recorder(kField, kField, kWhite, ownThread);
        DrawTee both(direct, recorder);
        DrawTee all(raster, both);
        int passes = 0;
        DrawHooks hooks;
        hooks.ProcessEvents = [&] {
            ++passes;
            ExpectSame(direct, recorder.Picture());
            return true;
        };
        for (const int32_t half : {10, 1000}) {
            DrawFormulas(Standard(half), all, hooks);
            ExpectSame(direct, recorder.Picture());
        }
        EXPECT_GT(passes, 28);
        // A wide run that nothing waits for until its end: the batches pile up.
        DrawFormulas(Standard(3000), all, DrawHooks{});
        ExpectSame(direct, recorder.Picture());
        EXPECT_GT(recorder.Picture().Strokes().size(), 100u);
        EXPECT_THROW(recorder.Scale(0, 0, 0, 1), VbError);
    }
}

} // namespace
} // namespace kurvo
