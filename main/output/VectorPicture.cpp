#include "output/VectorPicture.h"

#include "core/VbError.h"
#include "plot/ClipSegment.h"

#include <algorithm>
#include <cmath>

namespace kurvo {
namespace {

// How far a merged point may lie from the line drawn in its place, in pixels: half a spot.
constexpr double kTolerance = 0.5 / VectorPicture::kSpotsPerPixel;

double Cross(VectorPoint a, VectorPoint b) {
    return a.X * b.Y - a.Y * b.X;
}

// The directions from the anchor that pass the point v (relative to the anchor, farther than the
// tolerance) within the tolerance, as the two bounds: v turned either way by the angle whose
// sine is the tolerance over v's length, each left longer by that length, since only their
// directions count.
struct Cone {
    VectorPoint Low, High;
};
Cone ConeOf(VectorPoint v, double squared) {
    const double along = std::sqrt(squared - kTolerance * kTolerance), across = kTolerance;
    return {{v.X * along + v.Y * across, v.Y * along - v.X * across},
            {v.X * along - v.Y * across, v.Y * along + v.X * across}};
}

bool Finite(VectorPoint p) {
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

} // namespace

VectorPicture::VectorPicture(int width, int height, Colour background)
    : width_(width), height_(height), background_(background) {
    SetNear();
    SetSystem({0, 0, static_cast<double>(width - 1), static_cast<double>(height - 1)});
}

void VectorPicture::Scale(double x1, double y1, double x2, double y2) {
    if (!SpansArea(x1, y1, x2, y2)) RaiseError(kErrInvalidCall, "VectorPicture.Scale");
    const VectorSystem& now = systems_.back();
    if (x1 == now.X1 && y1 == now.Y1 && x2 == now.X2 && y2 == now.Y2) return;
    SetSystem({x1, y1, x2, y2});
    open_ = false;
}

void VectorPicture::Cls() {
    strokes_.clear();
    systems_.erase(systems_.begin(), systems_.end() - 1);
    open_ = false;
}

void VectorPicture::SetDrawWidth(int w) {
    drawWidth_ = std::max(w, 1);
    SetNear();
    open_ = false;
}

void VectorPicture::SetNear() {
    const double margin = drawWidth_ + 1.0;
    near_ = {-margin, width_ + margin, height_ + margin};
}

void VectorPicture::SetAutoRedraw(bool on) {
    autoRedraw_ = on;
    open_ = false;
}

VectorPicture::Spot VectorPicture::SpotOf(VectorPoint pixel) {
    // floor without the library call, which costs more than the rest of a sample; the places
    // lie within the margin around the area.
    const auto floorOf = [](double v) {
        const auto i = static_cast<double>(static_cast<int64_t>(v));
        return v < i ? i - 1 : i;
    };
    return {floorOf(pixel.X * kSpotsPerPixel), floorOf(pixel.Y * kSpotsPerPixel)};
}

VectorPoint VectorPicture::FromPixel(VectorPoint p) const {
    const VectorSystem& s = systems_.back();
    return {s.X1 + p.X / toPixelX_, s.Y1 + p.Y / toPixelY_};
}

void VectorPicture::SetSystem(const VectorSystem& s) {
    systems_.push_back(s);
    toPixelX_ = (width_ - 1) / (s.X2 - s.X1);
    toPixelY_ = (height_ - 1) / (s.Y2 - s.Y1);
}

VectorPoint VectorPicture::Place(const Stroke& stroke, VectorPoint p) const {
    const VectorSystem& s = systems_[stroke.System];
    const double middle = stroke.Width / 2.0;
    return {(p.X - s.X1) / (s.X2 - s.X1) * (width_ - 1) + middle,
            (p.Y - s.Y1) / (s.Y2 - s.Y1) * (height_ - 1) + middle};
}

void VectorPicture::NewSpotLine(double x1, double y1, double x2, double y2, Colour colour) {
    if (!autoRedraw_) return;
    const bool extends =
        open_ && x1 == lastEnd_.X && y1 == lastEnd_.Y && colour == strokes_.back().Pen;
    lastEnd_ = {x2, y2};
    const VectorPoint to = ToPixel(x2, y2);
    // Most segments of a curve go on from the last one and stay near the field: no cutting.
    if (extends && IsNear(to)) {
        Add({x2, y2}, to);
        lastEndPixel_ = to;
        return;
    }
    open_ = false;
    const VectorPoint from = extends ? lastEndPixel_ : ToPixel(x1, y1);
    if (!Finite(from) || !Finite(to)) return;
    VectorPoint a = from, b = to;
    if (!ClipSegment(a.X, a.Y, b.X, b.Y, near_.Low, near_.Right, near_.Bottom)) return;
    // An end cut at the margin is no sample of the curve: nothing goes on from there.
    const bool cutA = a.X != from.X || a.Y != from.Y, cutB = b.X != to.X || b.Y != to.Y;
    if (!extends || cutA) Begin(colour, cutA ? FromPixel(a) : VectorPoint{x1, y1}, a);
    Add(cutB ? FromPixel(b) : VectorPoint{x2, y2}, b);
    open_ = !cutB;
    lastEndPixel_ = b;
}

void VectorPicture::CurveIn(Colour colour, double x, double y, const double* xs, const double* ys,
                            size_t n) {
    for (size_t i = 0; i < n;) {
        if (GoesOn(x, y, colour)) {
            i += StayInSpot(xs + i, ys + i, n - i);
            if (i == n) return;
            x = lastEnd_.X, y = lastEnd_.Y;
        }
        NewSpotLine(x, y, xs[i], ys[i], colour);
        x = xs[i], y = ys[i], ++i;
    }
}

size_t VectorPicture::StayInSpot(const double* xs, const double* ys, size_t n) {
    const Spot spot = lastSpot_;
    size_t i = 0;
    VectorPoint to{};
    for (; i < n; ++i) {
        const VectorPoint p = ToPixel(xs[i], ys[i]);
        const double spotX = p.X * kSpotsPerPixel, spotY = p.Y * kSpotsPerPixel;
        if (!(IsNear(p) && spotX >= spot.X && spotX < spot.X + 1 && spotY >= spot.Y &&
              spotY < spot.Y + 1))
            break;
        to = p;
    }
    if (i == 0) return 0;
    lastEnd_ = {xs[i - 1], ys[i - 1]};
    if (hasCandidate_) strokes_.back().Points.back() = lastEnd_;
    lastEndPixel_ = to;
    return i;
}

void VectorPicture::PSet(double x, double y, std::optional<Colour> colour) {
    if (!autoRedraw_) return;
    lastEnd_ = {x, y};
    open_ = false;
    const VectorPoint p = ToPixel(x, y);
    // Where the raster draws no dot either.
    if (!Finite(p) || p.X < -drawWidth_ - 1.0 || p.X > width_ + 1.0 || p.Y < -drawWidth_ - 1.0 ||
        p.Y > height_ + 1.0)
        return;
    Begin(colour.value_or(foreColor_), {x, y}, p);
    open_ = true;
    lastEndPixel_ = p;
}

void VectorPicture::Begin(Colour pen, VectorPoint at, VectorPoint pixel) {
    strokes_.push_back({pen, drawWidth_, systems_.size() - 1, {at}});
    anchor_ = pixel;
    hasCandidate_ = false;
    lastSpot_ = SpotOf(pixel);
}

void VectorPicture::StartRun(VectorPoint pixel) {
    const VectorPoint v{pixel.X - anchor_.X, pixel.Y - anchor_.Y};
    const double squared = v.X * v.X + v.Y * v.Y;
    const Cone cone = ConeOf(v, squared);
    lowest_ = cone.Low;
    highest_ = cone.High;
    reach_ = std::sqrt(squared);
    candidate_ = pixel;
    hasCandidate_ = true;
}

void VectorPicture::Add(VectorPoint at, VectorPoint pixel) {
    std::vector<VectorPoint>& points = strokes_.back().Points;
    const Spot spot = SpotOf(pixel);
    if (spot == lastSpot_) {
        // A corner stays where it is; the run's end moves on within its spot.
        if (hasCandidate_) points.back() = at;
        return;
    }
    lastSpot_ = spot;
    const VectorPoint v{pixel.X - anchor_.X, pixel.Y - anchor_.Y};
    if (hasCandidate_) {
        // Within the directions, and not short of a point merged before by more than the
        // tolerance: then the line from the anchor to here passes every merged point closely.
        const double squared = v.X * v.X + v.Y * v.Y;
        const double shortest = reach_ - kTolerance;
        // The turns either way from the bounds leave out, on a cone narrowed to one direction,
        // the direction opposite it, which points away from both bounds.
        const bool inCone =
            Cross(lowest_, v) >= 0 && Cross(v, highest_) >= 0 &&
            (v.X * lowest_.X + v.Y * lowest_.Y > 0 || v.X * highest_.X + v.Y * highest_.Y > 0);
        if (inCone && (shortest <= 0 || squared >= shortest * shortest)) {
            // The run goes on to this point; its directions narrow to those that keep it too
            // (all do for a point within the tolerance of the anchor).
            if (squared > kTolerance * kTolerance) {
                const Cone cone = ConeOf(v, squared);
                if (Cross(lowest_, cone.Low) > 0) lowest_ = cone.Low;
                if (Cross(cone.High, highest_) > 0) highest_ = cone.High;
            }
            if (squared > reach_ * reach_) reach_ = std::sqrt(squared);
            candidate_ = pixel;
            points.back() = at;
            return;
        }
        // The candidate becomes a corner, and the next run starts there.
        anchor_ = candidate_;
        hasCandidate_ = false;
    }
    // A point this close to the corner lies within the tolerance of every line from there.
    if (v.X * v.X + v.Y * v.Y <= kTolerance * kTolerance) return;
    points.push_back(at);
    StartRun(pixel);
}

} // namespace kurvo
