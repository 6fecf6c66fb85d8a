#include "plot/Trace.h"

#include "core/Text.h"
#include "plot/SlotSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kurvo {
namespace {

constexpr size_t kKeptEvery = 16 * kSampleBlock;
constexpr double kStep = 0.005; // the run's step between samples
// On a wide field thousands of samples fall on each pixel column; so that a look-up keeps up
// with the pointer, the hit test takes an evenly spread part of them, still dozens a pixel.
constexpr size_t kMostLooked = 16384;

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

std::string TracePoint::Text() const {
    return "f" + std::to_string(Slot) + "(" + FormatNumber15(SampleX) +
           ") = " + (Y.Ok ? FormatNumber15(Y.Value) : "fail");
}

RunSamples::RunSamples(double minX, double maxX) : minX_(minX), maxX_(maxX) {
    double block[kSampleBlock];
    double x = minX;
    for (;;) {
        if (count_ % kKeptEvery == 0) kept_.push_back(x);
        const size_t n = TakeSamples(x, maxX, block, kSampleBlock);
        count_ += n;
        if (n < kSampleBlock) break;
    }
}

std::vector<double> RunSamples::Range(size_t first, size_t n) const {
    // The run's own chain of additions from the nearest kept sample, so every X is the run's.
    double x = kept_[first / kKeptEvery];
    std::vector<double> skipped(first % kKeptEvery), out(n);
    if (!skipped.empty()) TakeSamples(x, maxX_, skipped.data(), skipped.size());
    out.resize(TakeSamples(x, maxX_, out.data(), n));
    return out;
}

double RunSamples::Nearest(double x) const {
    if (count_ == 0) return minX_;
    // The drift of the additions is far below a step, so the nearest is one of three.
    const double guess = std::nearbyint((x - minX_) / kStep);
    const auto k = static_cast<size_t>(std::clamp(guess, 1.0, static_cast<double>(count_)) - 1);
    const std::vector<double> around = Range(k, std::min<size_t>(3, count_ - k));
    double best = around.front();
    for (const double s : around)
        if (std::abs(s - x) < std::abs(best - x)) best = s;
    return best;
}

CurveTracer::CurveTracer(const Field& drawn, int width, int height)
    : bounds_(BoundsOf(drawn)), map_(bounds_, width, height), samples_(drawn.MinX, drawn.MaxX) {
    for (int i = 0; i < kSlotCount; ++i)
        if (drawn.Slots[i].Marked && !Trim(drawn.Slots[i].Text, " ").empty())
            slots_.push_back({i, drawn.Slots[i].Color, CompiledFormula(drawn.Slots[i].Text)});
}

// The curve as the run draws it near the point: a segment between two samples that both
// succeed with one of them inside the Y range (cut at its edge), a dot at a sample inside that
// follows a failed one. Distances in pixels, from the centre of the 2-pixel pen.
double CurveTracer::Distance(const Slot& slot, double px, double py, double radius) const {
    const double reach = radius + 2;
    const double xa = map_.X(px - reach), xb = map_.X(px + reach);
    const double lo = (std::min(xa, xb) - bounds_.MinX) / kStep - 1;
    const double hi = (std::max(xa, xb) - bounds_.MinX) / kStep + 1;
    const double count = static_cast<double>(samples_.Count());
    if (count == 0 || hi < 0 || lo >= count) return std::numeric_limits<double>::infinity();
    const auto first = static_cast<size_t>(std::max(0.0, std::floor(lo)));
    const auto last = static_cast<size_t>(std::min(count - 1, std::ceil(hi)));
    std::vector<double> xs = samples_.Range(first, last - first + 1);
    if (const size_t stride = xs.size() / kMostLooked + 1; stride > 1) {
        size_t kept = 0;
        for (size_t k = 0; k < xs.size(); k += stride)
            xs[kept++] = xs[k];
        xs.resize(kept);
    }
    std::vector<EvalResult> ys(xs.size());
    slot.Formula.Evaluate(xs.data(), ys.data(), xs.size());

    const double minY = std::min(bounds_.MinY, bounds_.MaxY);
    const double maxY = std::max(bounds_.MinY, bounds_.MaxY);
    const auto inside = [&](double y) { return y >= minY && y <= maxY; };
    const double cx = px - 0.5, cy = py - 0.5;
    double best = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < xs.size(); ++k) {
        if (!ys[k].Ok) continue;
        double bx = xs[k], by = ys[k].Value;
        const bool afterOk = k > 0 && ys[k - 1].Ok;
        if (!afterOk) {
            if (inside(by))
                best = std::min(best, std::hypot(cx - map_.PixelX(bx), cy - map_.PixelY(by)));
            continue;
        }
        double ax = xs[k - 1], ay = ys[k - 1].Value;
        if (!inside(ay) && !inside(by)) continue;
        // Cut the end outside at the edge it crosses.
        const auto cut = [&](double& x, double& y, double ox, double oy) {
            if (inside(y)) return;
            const double edge = y < minY ? minY : maxY;
            x = x + (ox - x) * ((edge - y) / (oy - y));
            y = edge;
        };
        cut(ax, ay, bx, by);
        cut(bx, by, ax, ay);
        best = std::min(best, SegmentDistance(cx, cy, map_.PixelX(ax), map_.PixelY(ay),
                                              map_.PixelX(bx), map_.PixelY(by)));
    }
    return best;
}

std::optional<TracePoint> CurveTracer::At(double px, double py, double radius) const {
    const Slot* nearest = nullptr;
    double nearestDistance = radius;
    for (const Slot& slot : slots_) {
        const double d = Distance(slot, px, py, radius);
        if (d <= nearestDistance) nearest = &slot, nearestDistance = d;
    }
    if (!nearest) return std::nullopt;
    TracePoint point{nearest->Index, nearest->SlotColour, samples_.Nearest(map_.X(px)), {}};
    point.Y = nearest->Formula.Evaluate(point.SampleX);
    return point;
}

} // namespace kurvo
