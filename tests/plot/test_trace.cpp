#include "plot/DrawRun.h"
#include "plot/Trace.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

constexpr int kSize = 325;

Field OneSlot(const char* formula, FieldBounds bounds = {-10, 10, -10, 10}) {
    Field s;
    s.Slots[3].Text = formula;
    s.Slots[3].Marked = true;
    s.Slots[3].Color = RGB(0, 0, 255);
    SetBounds(s, bounds);
    return s;
}

TEST(RunSamples, AreTheRunsOwnSamplesByNumber) {
    for (const auto& [minX, maxX] : {std::pair{-10.0, 10.0}, std::pair{-2000.0, 2000.0}}) {
        const std::vector<double> all = SampleXs(minX, maxX);
        const RunSamples samples(minX, maxX);
        ASSERT_EQ(samples.Count(), all.size());
        for (const size_t first : {size_t{0}, size_t{4095}, size_t{4096}, all.size() - 7}) {
            if (first + 7 > all.size()) continue;
            const std::vector<double> range = samples.Range(first, 7);
            EXPECT_EQ(range, std::vector<double>(all.begin() + static_cast<long>(first),
                                                 all.begin() + static_cast<long>(first) + 7))
                << first;
        }
        // The drift of the additions: the nearest sample is the run's, not MinX + k * 0.005.
        EXPECT_EQ(samples.Nearest(all[3001] + 0.001), all[3001]);
        EXPECT_EQ(samples.Nearest(minX - 5), all.front());
        EXPECT_EQ(samples.Nearest(maxX + 5), all.back());
    }
}

TEST(CurveTracer, FindsTheCurveNearThePointAndItsValueAtTheNearestSample) {
    const CurveTracer tracer(OneSlot("X/2"), kSize, kSize);
    const FieldMapping map({-10, 10, -10, 10}, kSize, kSize);
    // Pixel (200, 162 + 19) lies on X/2: X = 2.3457, Y = -1.17.
    const auto traced = tracer.At(200, map.PixelY(map.X(200) / 2) + 3);
    ASSERT_TRUE(traced);
    EXPECT_EQ(traced->Slot, 3);
    EXPECT_EQ(traced->SlotColour, RGB(0, 0, 255));
    EXPECT_EQ(traced->SampleX, RunSamples(-10, 10).Nearest(map.X(200)));
    EXPECT_EQ(traced->Text(),
              "f3(" + FormatNumber15(traced->SampleX) +
                  ") = " + FormatNumber15(EvaluateFormulaLiteral("X/2", traced->SampleX).Value));
    EXPECT_FALSE(tracer.At(200, map.PixelY(map.X(200) / 2) + 8)) << "8 pixels off the curve";
}

TEST(CurveTracer, FollowsTheCurveAsTheRunDrawsIt) {
    const FieldMapping map({-10, 10, -10, 10}, kSize, kSize);
    // A steep curve is near a point beside it, though its value at the point's X is far off.
    const CurveTracer steep(OneSlot("(X-1)*40"), kSize, kSize);
    EXPECT_TRUE(steep.At(map.PixelX(1) + 2, map.PixelY(5)));
    // The pole of 1/X leaves no line across the field, so the middle of the field is free.
    const CurveTracer pole(OneSlot("1/X"), kSize, kSize);
    EXPECT_FALSE(pole.At(map.PixelX(0), map.PixelY(0)));
    EXPECT_TRUE(pole.At(map.PixelX(0.2), map.PixelY(5)));
    // SQR(X) begins with a dot at the first sample above zero; just left of it the curve is
    // still near, and the value there fails.
    const CurveTracer root(OneSlot("SQR(X)"), kSize, kSize);
    const auto traced = root.At(map.PixelX(-0.04), map.PixelY(0));
    ASSERT_TRUE(traced);
    EXPECT_LT(traced->SampleX, 0);
    EXPECT_FALSE(traced->Y.Ok);
    EXPECT_TRUE(traced->Text().ends_with(") = fail")) << traced->Text();
    // Unmarked and blank slots draw nothing, so nothing is traced for them.
    Field off = OneSlot("X");
    off.Slots[3].Marked = false;
    off.Slots[5].Text = "   ";
    off.Slots[5].Marked = true;
    EXPECT_FALSE(CurveTracer(off, kSize, kSize).At(map.PixelX(0), map.PixelY(0)));
}

TEST(CurveTracer, NearestCurveWinsAndALaterSlotOnATie) {
    Field s = OneSlot("X");
    s.Slots[7].Text = "X";
    s.Slots[7].Marked = true;
    s.Slots[9].Text = "X+0.25";
    s.Slots[9].Marked = true;
    const CurveTracer tracer(s, kSize, kSize);
    const FieldMapping map({-10, 10, -10, 10}, kSize, kSize);
    EXPECT_EQ(tracer.At(map.PixelX(2), map.PixelY(2))->Slot, 7);
    EXPECT_EQ(tracer.At(map.PixelX(2), map.PixelY(2.25))->Slot, 9);
}

} // namespace
} // namespace kurvo
