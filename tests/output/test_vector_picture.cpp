// The vector recording: the grid's lines and the run's curves as strokes in the coordinates they
// were drawn in, with their colours and widths; points merged only where the line drawn still
// passes them closely; what lies far outside cut at the field's margin.
#include "core/VbError.h"
#include "output/VectorPicture.h"
#include "plot/DrawRun.h"
#include "plot/Formula.h"
#include "plot/Grid.h"
#include "plot/Surface.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kurvo {
namespace {

constexpr int kField = 325;
constexpr Colour kBlue = RGB(0, 0, 255);

Field OneFormula(const std::string& formula, int32_t minX = -10, int32_t maxX = 10) {
    Field state;
    state.MinX = minX, state.MaxX = maxX;
    state.Slots[0].Text = formula;
    state.Slots[0].Marked = true;
    state.Slots[0].Color = kBlue;
    return state;
}

std::vector<const Stroke*> StrokesIn(const VectorPicture& v, Colour pen) {
    std::vector<const Stroke*> found;
    for (const Stroke& s : v.Strokes())
        if (s.Pen == pen) found.push_back(&s);
    return found;
}

TEST(VectorPicture, HoldsTheGridAndTheCurveAsTheRunDrewThem) {
    VectorPicture v(kField, kField);
    DrawFormulas(OneFormula("X"), v, DrawHooks{});
    const auto grid = StrokesIn(v, kGridColour);
    ASSERT_EQ(grid.size(), 21u + 21u + 2u);
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i]->Width, i < 42 ? 1 : 2) << i;
        EXPECT_EQ(grid[i]->Points.size(), 2u) << i;
    }
    // The grid's first line in its own, mirrored system: X = -10 there is the right edge.
    const VectorPoint right = v.Place(*grid[0], grid[0]->Points[0]);
    EXPECT_DOUBLE_EQ(right.X, kField - 0.5);

    // One dot at (-10, -10), then one straight line to the last sample: all one stroke, and a
    // straight run keeps no point between its ends.
    const auto curve = StrokesIn(v, kBlue);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0]->Width, 2);
    ASSERT_EQ(curve[0]->Points.size(), 2u);
    EXPECT_EQ(curve[0]->Points.front().X, -10);
    EXPECT_EQ(curve[0]->Points.front().Y, -10);
    EXPECT_DOUBLE_EQ(curve[0]->Points.back().X, 9.99500000000033);
    EXPECT_DOUBLE_EQ(curve[0]->Points.back().Y, 9.99500000000033);
    const VectorSystem& plotting = v.Systems()[curve[0]->System];
    EXPECT_EQ(plotting.X1, -10);
    EXPECT_EQ(plotting.Y1, 10);
}

TEST(VectorPicture, KeepsOnlyWhatTheFieldKeeps) {
    VectorPicture v(kField, kField);
    v.SetAutoRedraw(true);
    v.SetForeColor(kBlue);
    v.Line(0, 0, 100, 100);
    v.Cls();
    EXPECT_TRUE(v.Strokes().empty()) << "Cls clears the recording";
    v.SetAutoRedraw(false);
    v.Line(0, 0, 100, 100);
    v.PSet(5, 5);
    EXPECT_TRUE(v.Strokes().empty()) << "drawing with AutoRedraw off is not kept";
    EXPECT_THROW(v.Scale(1, 1, 1, 5), VbError);
}

// The distance in pixels from p to the segment a-b.
double ToSegment(VectorPoint p, VectorPoint a, VectorPoint b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, length = dx * dx + dy * dy;
    const double t =
        length == 0 ? 0 : std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length, 0.0, 1.0);
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

// Every sample the run joined lies within half a pixel of the stroke left in its place, though
// most samples are merged: steep zigzags whose turns a careless merge would cut off, a pole, and
// a gentle curve.
TEST(VectorPicture, MergedSamplesStayOnTheirStroke) {
    const struct {
        const char* Formula;
        int32_t Half;
    } cases[] = {{"Sin(X)*5", 100}, {"Sin(X)*5", 10}, {"1/X", 10}, {"Atn(X)*3", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Formula) + " on " + std::to_string(c.Half));
        const Field state = OneFormula(c.Formula, -c.Half, c.Half);
        VectorPicture v(kField, kField);
        DrawFormulas(state, v, DrawHooks{});
        const auto strokes = StrokesIn(v, kBlue);
        ASSERT_FALSE(strokes.empty());
        const CompiledFormula formula(state.Slots[0].Text);
        const std::vector<double> xs = SampleXs(state.MinX, state.MaxX);
        size_t kept = 0, samples = 0;
        double farthest = 0;
        for (const Stroke* s : strokes) {
            kept += s->Points.size();
            // The stroke's points are samples of the run (or its cuts at the margin), in order.
            const auto& points = s->Points;
            for (double x : xs) {
                if (x < points.front().X || x > points.back().X) continue;
                const EvalResult y = formula.Evaluate(x);
                if (!y.Ok || y.Value < -10 || y.Value > 10) continue;
                ++samples;
                const auto next =
                    std::lower_bound(points.begin(), points.end(), x,
                                     [](const VectorPoint& p, double at) { return p.X < at; });
                const auto from = next == points.begin() ? next : next - 1;
                const auto to = next == points.end() ? from : next;
                farthest = std::max(farthest, ToSegment(v.Place(*s, {x, y.Value}),
                                                        v.Place(*s, *from), v.Place(*s, *to)));
            }
        }
        EXPECT_LE(farthest, 0.5);
        EXPECT_LT(kept * 2, samples) << "most samples merge";
    }
}

// 1/X reaches 6e12 beside its pole: the strokes end at the margin around the field.
TEST(VectorPicture, CutsWhatLiesFarOutside) {
    VectorPicture v(kField, kField);
    DrawFormulas(OneFormula("1/X"), v, DrawHooks{});
    for (const Stroke* s : StrokesIn(v, kBlue))
        for (const VectorPoint& p : s->Points) {
            const VectorPoint at = v.Place(*s, p);
            EXPECT_TRUE(at.Y > -4 && at.Y < kField + 4) << at.Y;
        }
}

// The margin's edge runs between spots: a step past it within the spot of the sample before is
// cut there like any other, not merged into the stroke.
TEST(VectorPicture, AStepPastTheMarginWithinItsSpotIsCut) {
    VectorPicture v(10, 10); // pixels are units; a width of 1 leaves a margin of 2
    v.SetAutoRedraw(true);
    v.Line(0, 5, 6, 5, kBlue);
    v.Line(6, 5, 12, 5, kBlue); // on the edge
    v.Line(12, 5, 12.1, 5, kBlue);
    v.Line(12.1, 5, 12.2, 5, kBlue);
    ASSERT_EQ(v.Strokes().size(), 1u);
    const std::vector<VectorPoint>& points = v.Strokes()[0].Points;
    EXPECT_EQ(points.front().X, 0);
    EXPECT_EQ(points.back().X, 12);
}

// The run hands the sinks the stretches of a curve between event passes as one Curve, which
// must draw and record exactly what its lines one by one do: on a dense curve that mostly
// stays on its pixel and spot, runs along pixel edges, leaves the field far and comes back,
// and meets a NaN; the stretches cut at random places, some a single point long.
TEST(DrawSinks, ACurveDrawsAndRecordsWhatItsLinesDo) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 40000; ++i) {
        const double x = -10 + i * 0.0005;
        double y = std::sin(x * 3) * 4; // mostly on the spot of the sample before
        if (i >= 10000 && i < 20000) y = std::floor(x * 2) / 2;       // steps: corners after stays
        if (i % 5000 >= 4800 && i % 5000 < 4900) y = 1e13;            // far out, and back
        if (i % 5000 >= 4900 && i % 5000 < 4950) y = -11;             // just outside
        if (i >= 30000 && i < 33000) y = std::round(y * 16.2) / 16.2; // on edges of pixels
        if (i == 23456) y = std::numeric_limits<double>::quiet_NaN();
        if (i > 39900) y = 1; // ends in a stay
        xs.push_back(x), ys.push_back(y);
    }
    const auto draw = [&](DrawSink& sink, bool asCurve) {
        sink.Scale(-10, 10, 10, -10);
        sink.SetAutoRedraw(true);
        sink.SetDrawWidth(2);
        sink.SetForeColor(kBlue);
        sink.PSet(xs[0], ys[0]);
        std::mt19937 random(7);
        for (size_t k = 1; k < xs.size();) {
            // The last few samples, on the pixel of the one before them, in a new colour.
            constexpr size_t kRecolour = 39960;
            size_t n = std::min<size_t>(xs.size() - k, 1 + random() % 300);
            if (k < kRecolour) n = std::min(n, kRecolour - k);
            if (k == kRecolour) sink.SetForeColor(RGB(255, 0, 0));
            if (asCurve) {
                sink.Curve(xs[k - 1], ys[k - 1], &xs[k], &ys[k], n);
            } else {
                for (size_t i = k; i < k + n; ++i)
                    sink.Line(xs[i - 1], ys[i - 1], xs[i], ys[i]);
            }
            k += n;
        }
    };
    Surface lines(kField, kField), curve(kField, kField);
    VectorPicture linesVector(kField, kField), curveVector(kField, kField);
    DrawTee byLines(lines, linesVector), byCurve(curve, curveVector);
    draw(byLines, false);
    draw(byCurve, true);
    EXPECT_TRUE(lines.Image().Pixels == curve.Image().Pixels);
    ASSERT_EQ(linesVector.Strokes().size(), curveVector.Strokes().size());
    ASSERT_GT(linesVector.Strokes().size(), 3u);
    for (size_t s = 0; s < linesVector.Strokes().size(); ++s) {
        const auto& a = linesVector.Strokes()[s].Points;
        const auto& b = curveVector.Strokes()[s].Points;
        ASSERT_EQ(a.size(), b.size()) << s;
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].X == b[i].X && a[i].Y == b[i].Y) << s << " " << i;
    }
}

} // namespace
} // namespace kurvo
